// The high-score tables: ten places for each game type, kept in "scores.ini".
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "base/types.h"

constexpr int kScoreTables = 10;
constexpr int kScoreEntries = 10;
constexpr int kScoreEntryBytes = 36;
constexpr int kScoreNameBytes = 32;
constexpr int kScoreNameMax = 16;  // characters a player can type
constexpr int kScoreBlockBytes = kScoreTables * kScoreEntries * kScoreEntryBytes;  // 3600

struct ScoreEntry {
    char name[kScoreNameBytes] = {};
    uint32_t score = 0;
};

constexpr uint32_t kNameCursorColour = 0xFFFFFFFFu;

// The table of a player's campaign: not one of scores.ini's ten, but a table
// of the same shape kept in a file of its own by the campaign's id
// (persist/campaign_scores.h). SetTable never selects it; UseCampaignTable
// in campaign_scores.h does.
constexpr int kCampaignTable = kScoreTables;

class CScores {
public:
    CScores();
    virtual ~CScores();

    bool Load();
    // Both false when scores.ini could not be written (the cause is logged,
    // saveFailures counts it); a Clear that could not be saved leaves the
    // tables as they were, like the file.
    bool Save();
    bool Clear();
    void SetTable(unsigned table);
    bool Insert(unsigned score);
    void HandleMessage(WindowHandle window, uint32_t message, uint32_t code, int32_t lParam, uint32_t reserved,
                       int32_t x, int32_t y);
    // The ten rows; the row being named in light red, with a white text
    // cursor after the name (on for half of each second of AppTime).
    void Draw(float y0, float size, float xPlace, float xName, float xScore);

    // The block as stored: entries field by field, little-endian.
    void Encode(uint8_t out[kScoreBlockBytes]) const;
    void Decode(const uint8_t in[kScoreBlockBytes]);

    ScoreEntry& Entry(int table, int place) { return table == kCampaignTable ? campaign[place] : tables[table][place]; }
    // The places shown and edited now: those of currentTable.
    std::array<ScoreEntry, kScoreEntries>& Current() {
        return currentTable == kCampaignTable ? campaign : tables[currentTable];
    }

    std::array<std::array<ScoreEntry, kScoreEntries>, kScoreTables> tables;
    // The campaign table (kCampaignTable): its places, whose they are (the
    // campaign's id, "" when none is loaded), and for each place the
    // checksum of the mission file it was played on (0: not known).
    std::array<ScoreEntry, kScoreEntries> campaign{};
    std::string campaignId;
    std::array<uint64_t, kScoreEntries> campaignMissions{};
    uint64_t campaignMission = 0;  // of the campaign as it is now: what a new place gets
    int currentTable = 0;
    int nameEntry = 0;
    int insertPos = 10;
    // Saves that failed since the shell last looked (it tells the player and
    // sets this back to 0).
    int saveFailures = 0;
};

extern CScores HighScores;

// Called when the name of a new entry is confirmed with Enter and the table
// saved: the table and place of the entry (the application links the game's
// replay to it). Null: nothing.
extern void (*NameConfirmedHook)(int table, int place);

// The entries of scores.ini's stored block that still read when the block as
// a whole does not (every entry whose bytes are all there and whose name ends
// in its field; the rest zero); the number of entries kept.
int RecoverScoreBlock(uint8_t out[kScoreBlockBytes]);
