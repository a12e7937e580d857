// Checks of levels and mission files: what would stop a level from being
// played, or played well, and a plain verdict.
//
// Two parts. The static part (CheckLevel) works on one level record in
// memory and costs far less than a frame: the start, the spawn cells, the
// kinds, the bridges and buttons, the textures (when a folder is given),
// which crystals can be reached, and a collecting walk (always on to the
// nearest crystal, or to a button when none can be reached) timed against
// the level's own 60 seconds. The enemy part (CheckLevelEnemies) plays the
// level with its enemies by the autopilot (game/autopilot.h) over a number
// of seeds, and says how often it is won without losing a life and finished
// at all; it takes a few milliseconds a try. CheckMissionFile reads a whole
// file with the game's loader and adds the checks only the file can show
// (what the loader skipped, the numbering of the levels).
//
// Used by the mission checker (tools/mission_check) and `quorvale --check`;
// made for the campaign select screen and a level editor as well, so
// nothing here prints, and nothing changes the game's own records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/level_data.h"
#include "game/player.h"

enum class LevelVerdict : uint8_t {
    Fair,              // finished with time and lives to spare
    Tight,             // can be finished, but leaves little room
    CannotBeFinished,  // no one finishes it as it is
};
// "fair", "tight", "cannot be finished"
const char* VerdictName(LevelVerdict verdict);
// The worse of two verdicts.
LevelVerdict WorseVerdict(LevelVerdict a, LevelVerdict b);

struct LevelFinding {
    bool error = false;       // an error; otherwise a warning
    std::string text;         // one sentence, without the level's number
    std::vector<Cell> cells;  // the cells it concerns, if any
};

struct LevelCheckOptions {
    // The level's place in its campaign (1..50), 0 when it has none; levels
    // 1 to 3 are the first a new player meets and want more time to spare.
    int levelNumber = 0;
    // Folder that must hold the level's textures (a native path); empty:
    // not looked for, unless gameGraphics asks to look them up as the game
    // does ("Graphics\name" in the folders of the run).
    std::string graphicsFolder;
    bool gameGraphics = false;
    // A walk that leaves less than this share of the 60 s (percent) is an
    // error; 0: only a walk longer than 60 s is.
    float minSpare = 0;
};

// The level's own time, and what a time bonus adds.
constexpr float kCheckTimeLimit = 60;
constexpr float kCheckTimeBonus = 30;
// A level is tight below this share of its time to spare (percent), and a
// first level (1 to 3) below the second.
constexpr float kTightSpare = 10;
constexpr float kFirstLevelSpare = 30;
constexpr int kFirstLevels = 3;

struct LevelCheck {
    std::vector<LevelFinding> findings;
    int errors = 0;
    int warnings = 0;
    int crystals = 0;     // path cells
    int unreachable = 0;  // crystals the player cannot get to
    int timeBonuses = 0;  // scheduled before the 60th second
    // The collecting walk (when the start is usable and every crystal can be reached).
    bool walked = false;
    int walkCells = 0;
    int walkTurns = 0;        // turns and reversals
    int walkLeft = 0;         // crystals the walk could not take
    float walkSeconds = 0;    // the drop, the cells walked and a moment per turn
    float sparePercent = 0;   // of the 60 s
    LevelVerdict verdict = LevelVerdict::Fair;
    std::string reason;  // why, in a player's words, when the verdict is not fair
};

LevelCheck CheckLevel(const LevelData& level, const LevelCheckOptions& options = {});

// ---- with the enemies -----------------------------------------------------

struct EnemyCheckOptions {
    uint32_t tries = 16;     // seeds played
    uint32_t firstSeed = 1;  // seeds firstSeed, firstSeed + 1, ...
    uint32_t lives = 3;
    int levelNumber = 0;     // as in LevelCheckOptions
};

// The name a player knows an enemy type by ("blob", "hopper", "ghost",
// "beetle", "hunter"), "enemy" for another type.
const char* EnemyKindName(int type);

struct EnemyFairness {
    uint32_t tries = 0;
    uint32_t clean = 0;     // won without losing a life
    uint32_t finished = 0;  // finished with the lives given
    float cleanRate = 0;    // 0..1
    float finishRate = 0;
    uint32_t livesLost = 0;
    uint32_t lostToTime = 0;
    uint32_t lostToEnemy[5] = {};  // by enemy type 1..5
    float meanSeconds = 0;   // level time of the finishing runs
    float maxSeconds = 0;
    // From the map and the schedule alone: an enemy that must be passed
    // where no one can pass it (set whether or not any try finished).
    bool blockedWay = false;
    std::vector<Cell> cells;  // the way it blocks
    LevelVerdict verdict = LevelVerdict::Fair;
    std::string reason;  // why, in a player's words, when not fair
};

EnemyFairness CheckLevelEnemies(const LevelData& level, const EnemyCheckOptions& options = {});

// ---- a mission file ---------------------------------------------------------

struct MissionCheck {
    bool opened = false;
    std::vector<LevelFinding> findings;  // of the file as a whole
    int errors = 0;    // of the file and all its levels
    int warnings = 0;
    uint32_t levelCount = 0;  // the levels a game of this file plays
    // Per level 1..levelCount, at [n - 1]: the record as loaded, whether a
    // block of the file is numbered n, and its static check.
    std::vector<LevelData> levels;
    std::vector<bool> present;
    std::vector<LevelCheck> checks;
};

// Reads a mission file (any path) with the game's loader and checks it
// (`options.levelNumber` is set for each level). The game's level records
// are left as they were; the loader's report (LastMissionLoadReport) is
// this file's.
MissionCheck CheckMissionFile(const char* path, const LevelCheckOptions& options = {});
