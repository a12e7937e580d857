// The save and load screen: five slots over the board, a name typed into one.
#pragma once
#include <cstdint>

extern int LoadMode;    // 1 load, 0 save
extern int SlotTyping;  // 1 while a slot's name is typed
extern int TypingSlot;  // 0..4

// Drawn and fed by the shell on SCREEN_SLOTS.
void DrawSlotScreen();
void SlotScreenMessage(uint32_t message, uint32_t p1, int32_t p2);
