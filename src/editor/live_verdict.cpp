/*
 * Merges two checks of one level into a single verdict: the static check and then, unless that
 * already found the level impossible, an enemy check on the map and schedule. The worse verdict
 * supplies the reason, while errors, warnings and cells are gathered from both. JudgeEnemies runs
 * the enemy check alone, with the caller's number of tries.
 */
#include "editor/live_verdict.h"

namespace editor {

LiveVerdict JudgeLevel(const LevelData& level, int number,
                       const std::shared_ptr<const plat::CampaignSource>& files) {
    LiveVerdict v;
    LevelCheckOptions options;
    options.levelNumber = number;
    options.gameGraphics = true;
    if (files) {
        // as the campaign's reading checks it: its files in front for the check
        const std::shared_ptr<const plat::CampaignSource> kept = plat::CampaignFiles();
        // The campaign files are a shared setting that outlives this call, so the previous one is
        // put back right after the check.
        plat::UseCampaignFiles(files);
        v.check = CheckLevel(level, options);
        plat::UseCampaignFiles(kept);
    } else {
        v.check = CheckLevel(level, options);
    }
    v.verdict = v.check.verdict;
    v.reason = v.check.reason;
    v.errors = v.check.errors;
    v.warnings = v.check.warnings;
    for (const LevelFinding& f : v.check.findings) v.cells.insert(v.cells.end(), f.cells.begin(), f.cells.end());
    if (v.check.verdict != LevelVerdict::CannotBeFinished) {
        // as the checker does with no tries: the map and the schedule alone
        EnemyCheckOptions eo;
        eo.tries = 0;
        eo.levelNumber = number;
        const EnemyFairness e = CheckLevelEnemies(level, eo);
        v.enemyWayBlocked = e.blockedWay;
        if (e.blockedWay) v.cells.insert(v.cells.end(), e.cells.begin(), e.cells.end());
        if (e.verdict == LevelVerdict::CannotBeFinished) ++v.errors;
        else if (e.verdict == LevelVerdict::Tight) ++v.warnings;
        // Relies on the values of LevelVerdict rising with severity; on a tie the static check's
        // reason stays.
        if (static_cast<int>(e.verdict) > static_cast<int>(v.verdict)) {
            v.verdict = e.verdict;
            v.reason = e.reason;
        }
    }
    return v;
}

EnemyFairness JudgeEnemies(const LevelData& level, int number, uint32_t tries) {
    EnemyCheckOptions eo;
    eo.tries = tries;
    eo.levelNumber = number;
    return CheckLevelEnemies(level, eo);
}

}  // namespace editor
