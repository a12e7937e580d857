// The head-up display over the game, the level caption and the end screen.
#pragma once
#include "platform/gfx.h"

constexpr Color HudWhite = 0xFFFFFFFFu;
constexpr Color HudWarningRed = 0xFFFF2222u;
constexpr Color HudYellow = 0xFFFFFF00u;

// Time left as "m:ss.s".
void FormatHudTime(float timeLeft, char* out, unsigned capacity);
// Text size of the end screen for a fade value.
float EndTextSize(float endFade);

void DrawHud(Device* device);
void DrawEndScreen(Device* device);
