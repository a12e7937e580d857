// Saved games: five named slots in "games.dat".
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

extern std::array<SavedGameSlot, kSavedRecords> SavedGames;

void EncodeSavedGames(uint8_t out[kSavedFileBytes]);
void DecodeSavedGames(const uint8_t in[kSavedFileBytes]);
int ReadSavedGames();
int WriteSavedGames();
