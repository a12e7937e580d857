// The checker's word on the level being edited, after every change: the
// static checks (game/level_check.h CheckLevel) and, from the map and the
// schedule alone, an enemy on the only way (CheckLevelEnemies without
// tries), judged as the mission checker judges them. The autopilot's tries
// cost milliseconds each and run only when asked (JudgeEnemies).
#pragma once
#include <string>
#include <vector>

#include "game/level_check.h"
#include "platform/campaign_files.h"

namespace editor {

struct LiveVerdict {
    LevelCheck check;
    bool enemyWayBlocked = false;
    LevelVerdict verdict = LevelVerdict::Fair;
    std::string reason;        // the checker's words when not fair
    std::vector<Cell> cells;   // every cell a finding names, and the blocked way
    int errors = 0, warnings = 0;
};

// `number` is the level's place in its campaign (1..50): the first three
// want more time to spare. Textures are looked up as the game finds them
// while the campaign is played: in `files` (the campaign's own, when given)
// first, then the game's.
LiveVerdict JudgeLevel(const LevelData& level, int number,
                       const std::shared_ptr<const plat::CampaignSource>& files = nullptr);

// The autopilot's tries on the level (a few milliseconds each).
EnemyFairness JudgeEnemies(const LevelData& level, int number, uint32_t tries);

}  // namespace editor
