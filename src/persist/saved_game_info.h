// What a slot of "games.dat" has no room for: when it was saved. Kept in a
// side file, "games.ini" beside games.dat (section "SAVED GAMES", one key
// "Slot1".."Slot5" each: the save time in seconds since 1970 UTC and a check
// of the 36-byte record it belongs to). games.dat itself keeps its layout; a
// slot without a matching key (saved by a version without this file, or
// saved over by one) simply shows no date.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "persist/saved_games.h"

extern const char* const kSavedInfoFile;  // "games.ini"

struct SavedGameFacts {
    int64_t savedAt = 0;  // seconds since 1970 UTC; 0: not known
    // A game of a player's campaign (game type 4): which campaign, and its
    // mission file's checksum and size when it was saved ("Campaign1" ..
    // "Campaign5": "<id> <16 hex digits> <size> <check of the record>").
    // Empty: not known (such a slot cannot be loaded).
    std::string campaignId;
    uint64_t campaignMission = 0;
    uint32_t campaignMissionSize = 0;
};
extern std::array<SavedGameFacts, kSavedSlots> SavedGameInfo;

// A check of a record's 36 bytes as stored (FNV-1a, 32 bits).
uint32_t SavedRecordCheck(const SavedGameSlot& slot);
// The facts of every slot from the side file, for the records now in
// SavedGames (call after ReadSavedGames); a slot whose key is missing, does
// not parse or belongs to another record gets no facts.
void ReadSavedGameInfo();
// Records slot (0..4) as saved at `savedAt`, for its record now in
// SavedGames (call after WriteSavedGames). False when the side file could
// not be written (logged with the cause); the saved game is not affected.
bool WriteSavedGameInfo(int slot, int64_t savedAt);
// Records which player's campaign the game of slot (0..4) was saved in, for
// its record now in SavedGames (call after WriteSavedGames); an empty id
// removes the key (a shipped campaign's game saved over it). False when the
// side file could not be written (logged): the slot then cannot be loaded.
bool WriteSavedGameCampaign(int slot, const std::string& id, uint64_t mission, uint32_t missionSize);
