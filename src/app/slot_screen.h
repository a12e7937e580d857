// The save and load screen: five slots over the board, a name typed into one.
#pragma once
#include <cstdint>

extern int LoadMode;    // 1 load, 0 save
extern int SlotTyping;  // 1 while a slot's name is typed
extern int TypingSlot;  // 0..4
// 1 while the name a slot had when it was clicked is selected: the first
// letter typed replaces it, Backspace clears it, Enter keeps it.
extern int SlotNameSelected;

// Drawn and fed by the shell on SCREEN_SLOTS.
void DrawSlotScreen();
void SlotScreenMessage(uint32_t message, uint32_t p1, int32_t p2);
// Reads games.dat and its side file (the time of each save).
void ReadSlots();
// What a slot holds, for its row and the questions: campaign, level, score,
// lives; and when it was saved ("" when not known).
void DescribeSlot(int slot, char* out, unsigned capacity);
void DescribeSlotTime(int slot, char* out, unsigned capacity);
