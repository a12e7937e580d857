// A mission file on any bytes, checked as the checker and `quorvale --check`
// check it: the file's checks, every level's static checks, and the first
// levels played once by the autopilot (one life), so whatever the loader
// lets through reaches the walk, the one-way test and the autopilot's
// forecast of the enemies.
#include "fuzz_support.h"
#include "game/level_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("checked.dat", data, size);
    const MissionCheck m = CheckMissionFile("checked.dat");
    if (m.levels.size() != m.checks.size() || m.levels.size() != m.present.size()) abort();
    for (size_t i = 0; i < m.levels.size() && i < 2; ++i) {
        EnemyCheckOptions o;
        o.tries = 1;
        o.lives = 1;
        o.levelNumber = static_cast<int>(i) + 1;
        const EnemyFairness e = CheckLevelEnemies(m.levels[i], o);
        if (e.clean > e.finished || e.finished > e.tries) abort();
    }
    return 0;
}
