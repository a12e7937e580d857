// Bridges over gaps, their arch, and the buttons that lower them.
#pragma once
#include <cstdint>

#include "game/player.h"

extern int32_t FoundBridge;  // bridge found by the last successful FindLoweredBridge

bool FindLoweredBridge(int column, int row);
// Height on the arch of FoundBridge.
float BridgeHeight(const Actor& actor);
// Lowers the bridges whose button is the cell (pc, pr) the player stood on.
void PressButtons(int pc, int pr);
