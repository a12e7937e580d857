// Saved games: five named slots in "games.dat", and the slot screen.
#pragma once
#include <array>
#include <cstdint>

constexpr int kSavedRecords = 10;   // records in the file
constexpr int kSavedSlots = 5;      // records the game shows
constexpr int kSavedRecordBytes = 36;
constexpr int kSavedFileBytes = kSavedRecords * kSavedRecordBytes;  // 360
constexpr int kSlotNameBytes = 20;
constexpr int kSlotNameMax = 12;    // characters a player can type

struct SavedGameSlot {
    char name[kSlotNameBytes] = {};
    int32_t gameType = 0;
    int32_t level = 0;  // 0: empty slot
    int32_t score = 0;
    int32_t lives = 0;
};

// What a save stores: the state when the current level began.
struct LevelSnapshot {
    int32_t gameType = 0;
    int32_t level = 0;
    int32_t score = 0;
    int32_t lives = 0;
};

extern LevelSnapshot LevelStartSnapshot;
extern std::array<SavedGameSlot, kSavedRecords> SavedGames;
extern int LoadMode;    // 1 load, 0 save
extern int SlotTyping;  // 1 while a slot's name is typed
extern int TypingSlot;  // 0..4

void EncodeSavedGames(uint8_t out[kSavedFileBytes]);
void DecodeSavedGames(const uint8_t in[kSavedFileBytes]);
int ReadSavedGames();
int WriteSavedGames();

// The slot screen, drawn and fed by the shell on SCREEN_SLOTS.
void DrawSlotScreen();
void SlotScreenMessage(uint32_t message, uint32_t p1, int32_t p2);
