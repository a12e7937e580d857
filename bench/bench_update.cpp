// UpdateGame per frame on a busy level: 20 enemies of every type, 150
// crystals and 5 bonuses, 16 ms frames on the scripted clock.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"

namespace {

using namespace gametest;

// Holds copies of the slots in use only, so a board can be put back after play has changed it.
struct Snapshot {
    std::vector<Actor> enemies;
    std::vector<Pickup> pickups;
    Actor player;
};

// The game logs what it cannot load; keep that out of the caller's folder.
void EnterScratchFolder() {
    // The benchmark function may be run several times in one process; the flag is set before the
    // attempt, so a single folder is made and a failure is not retried.
    static bool done = false;
    if (done) return;
    done = true;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv_bench_XXXXXX";
    if (mkdtemp(pattern.data()) && chdir(pattern.c_str()) == 0) return;
}

// Lays out the level, starts it, then replaces its enemies and adds the bonuses. Returns the
// number of path cells, which the benchmark checks.
uint32_t BuildBusyLevel() {
    EnterScratchFolder();
    ResetAll();
    LevelData& L = Levels[1];
    L = LevelData{};
    for (auto& column : L.map)
        for (auto& cell : column) cell = CELL_BLOCK;
    uint32_t paths = 0;
    // Counts a cell only when it first becomes a path. The eight long rows give 8 * 15 = 120, the
    // links between them 7 * 4 = 28 and the two single cells 2, in all 150.
    auto path = [&](int c, int r) {
        if (L.map[c][r] != CELL_PATH) {
            L.map[c][r] = CELL_PATH;
            ++paths;
        }
    };
    for (int r = 1; r <= 15; r += 2)
        for (int c = 1; c <= 15; ++c) path(c, r);
    for (int r = 2; r <= 14; r += 2)
        for (int c : {1, 5, 9, 13}) path(c, r);
    path(3, 2);
    path(7, 2);
    L.playerColumn = 1;
    L.playerRow = 1;
    L.bridgeCount = 1;
    L.bridges[0] = BridgeDef{3, 3, 4, 4, 1, 1, 1, 0};  // one lowered bridge to look through
    LevelCount = 1;
    Player.lives = 0;  // contacts do not kill: the board stays full
    StartOn(1, 0);
    Player.height = StandHeight;
    // 20 enemies of each type on path cells, standing, with a direction
    RandomSeed(7);
    std::vector<Cell> cells;
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 17; ++c)
            if (L.map[c][r] == CELL_PATH && !(c == 1 && r == 1)) cells.push_back(Cell{c, r});
    EnemyCount = 0;
    for (int type = 1; type <= 5; ++type)
        for (int k = 0; k < 20; ++k) {
            // Without the player's cell there are 149 cells, a prime number, so the 100
            // consecutive values of type * 20 + k land on 100 different cells. The first is 20 * 7
            // % 149 = 140, the third 154 % 149 = 5.
            const Cell& cell = cells[static_cast<size_t>((type * 20 + k) * 7) % cells.size()];
            Actor& e = Enemies[EnemyCount++];
            e = Actor{};
            BoardPoint p = CellCentre(cell.column, cell.row);
            e.x = p.x;
            e.y = p.y;
            e.height = StandHeight;
            e.presence = 1;
            e.type = type;
            e.dir = RandomInt(0, 3);
            e.angle = e.targetAngle = kHeadingDown;
        }
    // 5 bonuses on the floor
    const int kinds[5] = {PICKUP_POINTS, PICKUP_LIVES, PICKUP_TIME, PICKUP_SHIELD, PICKUP_FREEZE};
    // Column 15, rows 1, 3, 5, 7 and 9, all of them path cells.
    for (int k = 0; k < 5; ++k) AddPickup(15, 1 + 2 * k, StandHeight, kinds[k]);
    return paths;
}

Snapshot Take() {
    Snapshot s;
    s.enemies.assign(Enemies.begin(), Enemies.begin() + EnemyCount);
    s.pickups.assign(Pickups.begin(), Pickups.begin() + PickupCount);
    s.player = Player;
    return s;
}

// Puts the board back but not the clock, which runs on; the level's start time moves up to the
// present instead.
void Restore(const Snapshot& s) {
    EnemyCount = static_cast<uint32_t>(s.enemies.size());
    for (uint32_t i = 0; i < EnemyCount; ++i) Enemies[i] = s.enemies[i];
    PickupCount = static_cast<uint32_t>(s.pickups.size());
    for (uint32_t i = 0; i < PickupCount; ++i) Pickups[i] = s.pickups[i];
    Player = s.player;
    LevelStartTime = AppTime;
    // Times before the start of the clock, so no freeze or shield from the last stretch carries
    // over.
    ClockPrev = -100;
    FreezeStart = ShieldStart = -100;
    // Play may have left this screen during the last stretch.
    CurrentScreen = SCREEN_PLAYING;
    LevelOutro = 1;
}

void BM_UpdateGame(benchmark::State& state) {
    const uint32_t paths = BuildBusyLevel();
    if (paths != 150 || PickupCount != 155 || EnemyCount != 100) {
        state.SkipWithError("level set-up does not have 150 crystals, 5 bonuses and 100 enemies");
        return;
    }
    const Snapshot start = Take();
    // One update outside the timing takes any first-use work.
    Restore(start);
    UpdateGame();
    int frames = 0;
    for (auto _ : state) {
        // A stretch is 600 frames of 16 ms, 9.6 s; copying the board back is kept out of the
        // timing.
        if (++frames == 600) {  // ten seconds of play, then the same board again
            state.PauseTiming();
            Restore(start);
            frames = 0;
            state.ResumeTiming();
        }
        // The three clocks must move together: NowMs = 2000 gives AppTime = 2.0.
        NowMs += 16;
        plat::script::SetClock(NowMs);
        AppTime = static_cast<float>(NowMs) * 0.001f;
        UpdateGame();
    }
    // Read after the last frame, so pickups can be below the 155 at the start.
    state.counters["enemies"] = static_cast<double>(EnemyCount);
    state.counters["pickups"] = static_cast<double>(PickupCount);
}
BENCHMARK(BM_UpdateGame);

}  // namespace

BENCHMARK_MAIN();
