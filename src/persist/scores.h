// The high-score tables: ten places for each game type, kept in "scores.ini".
#pragma once
#include <array>
#include <cstdint>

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

    ScoreEntry& Entry(int table, int place) { return tables[table][place]; }

    std::array<std::array<ScoreEntry, kScoreEntries>, kScoreTables> tables;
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
