// Level records and the mission file reader.
//
// A mission file ("mission%d.dat" with the game type) is plain text: blocks of
// a "LEVEL (n)" header, a "MAP{" section of 289 cell codes, a "TEXT..." section
// of three (file name, repeat) pairs, "BONUSES{", "BRIDGES{" and "ENEMIES{"
// sections of one entry per line, each closed by a line starting with "}",
// and a "PLAYER (c, r)" line.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/fixed_text.h"

constexpr int GRID_SIZE = 17;        // columns and rows of a board
constexpr int MAX_LEVELS = 51;       // records, indexed by level number 0..50
constexpr int MAX_LEVEL_ENTRIES = 20;  // entries per section (bonuses, bridges, enemies)
constexpr int MISSION_LINE_MAX = 79;   // characters of a line (a buffer of 80)

// Cell codes; any other value is an empty cell (a gap bridges may span).
constexpr uint32_t CELL_BLOCK = 0;
constexpr uint32_t CELL_PATH = 1;

// One timed appearance of a bonus or an enemy.
struct SpawnEntry {
    float time = 0;           // appears when the level time is strictly above this
    int32_t kind = 0;         // bonuses: pickup kind 2..6; enemies: type 1..5
    int32_t spawned = 0;      // 1 once it appeared in the current run
    int32_t column = 0;
    int32_t row = 0;
    int32_t randomPlace = 0;  // bonuses only: 1 = on a random free path cell
};

// A bridge between two end cells of one row or one column, ends included.
struct BridgeDef {
    int32_t column1 = 0;
    int32_t column2 = 0;
    int32_t row1 = 0;
    int32_t row2 = 0;
    int32_t buttonColumn = 0;
    int32_t buttonRow = 0;
    int32_t lowered = 0;    // 1 = down, its cells walkable
    int32_t hasButton = 0;  // 1 = a button lowers it
};

struct LevelTexture {
    FixedText<256> name;  // file name in the graphics folder
    float repeat = 0;
};

struct LevelData {
    uint32_t map[GRID_SIZE][GRID_SIZE] = {};  // [column][row], row 0 at the top
    std::array<SpawnEntry, MAX_LEVEL_ENTRIES> bonuses{};
    uint32_t bonusCount = 0;
    std::array<BridgeDef, MAX_LEVEL_ENTRIES> bridges{};
    uint32_t bridgeCount = 0;
    std::array<SpawnEntry, MAX_LEVEL_ENTRIES> enemies{};
    uint32_t enemyCount = 0;
    std::array<LevelTexture, 3> textures{};  // [0] backdrop, [1] slab, [2] block
    int32_t playerColumn = 0;
    int32_t playerRow = 0;
};

extern std::array<LevelData, MAX_LEVELS> Levels;
extern uint32_t LevelCount;    // level headers read by the last load, at most 50
extern uint32_t CurrentLevel;  // level being played (after a load: the last number read)

// The record of CurrentLevel; an empty record (no cells, no entries) when
// CurrentLevel lies outside the table.
LevelData& ActiveLevel();

// What the last load skipped or where it stopped.
struct MissionLoadReport {
    int opened = 0;             // 1 when the file could be opened
    int stoppedEarly = 0;       // 1 when reading ended before the end of the file
    int stopLine = 0;           // line (1-based) where reading stopped, 0 if it did not
    int longLines = 0;          // lines over 79 characters (reading stops at the first)
    int badNumbers = 0;         // map or texture values that were not numbers (stops too)
    int badLevelNumbers = 0;    // level headers outside 0..50 (their blocks are not stored); also a
                                // header without a number while CurrentLevel is outside 0..50
    int skippedEntries = 0;     // section entries beyond the 20th (not stored)
    int extraLevels = 0;        // headers beyond the 50th counted one (their blocks are stored, not counted)
    FixedText<256> fileName;
};

// The game path of a game type's mission file: "mission%d.dat" for the
// shipped campaigns (1 to 3), the campaign being played's own mission file
// for a player's campaign (game/campaign.h), "" for any other type.
std::string MissionFilePath(int gameType);

// Reads "mission%d.dat" for GameType (or the given game type) from the
// current directory into Levels (a player's campaign: its mission file). Returns 1 when the whole file was read, 0
// when it could not be opened or reading stopped early; what was read is kept.
int LoadMissionFile();
int LoadMissionFile(int gameType);
// The same reader on any file (the mission checker uses it).
int LoadMissionFileFrom(const char* path);
const MissionLoadReport& LastMissionLoadReport();
// The LevelCount a load of "mission%d.dat" for gameType would give now (0 when
// the file is missing), read without changing Levels, LevelCount,
// CurrentLevel or the last load's report, and without logging.
uint32_t MissionLevelCount(int gameType);
