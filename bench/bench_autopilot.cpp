// The autopilot: the time to play one level with its enemies (a whole run,
// from the drop to the last crystal or the last life), on shipped levels of
// each campaign, and the static check of a level, which must cost far less
// than a frame. Counters: frames played and plans made per run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/autopilot.h"
#include "game/level_check.h"

namespace {

// The game's loader logs what it cannot read; keep that out of the caller's folder.
void EnterScratchFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv_bench_XXXXXX";
    if (mkdtemp(pattern.data()) && chdir(pattern.c_str()) == 0) return;
}

const std::vector<LevelData>& Campaign(int number) {
    static std::vector<LevelData> loaded[4];
    if (loaded[number].empty()) {
        EnterScratchFolder();
        const std::string file = std::string(QV_GAME_DIR) + "/mission" + std::to_string(number) + ".dat";
        loaded[number] = CheckMissionFile(file.c_str()).levels;
    }
    return loaded[number];
}

// One run of a level per iteration, each with the next seed.
void BM_AutopilotPlaysLevel(benchmark::State& state) {
    const std::vector<LevelData>& levels = Campaign(static_cast<int>(state.range(0)));
    const size_t level = static_cast<size_t>(state.range(1));
    if (level > levels.size()) {
        state.SkipWithError("the campaign has no such level");
        return;
    }
    const LevelData& L = levels[level - 1];
    uint32_t seed = 1;
    const AutopilotCounters before = AutopilotTotals();
    for (auto _ : state) {
        AutopilotResult r = PlayLevelByAutopilot(L, seed++);
        benchmark::DoNotOptimize(r);
    }
    const AutopilotCounters& after = AutopilotTotals();
    const double runs = static_cast<double>(after.runs - before.runs);
    state.counters["frames"] = static_cast<double>(after.frames - before.frames) / runs;
    state.counters["plans"] = static_cast<double>(after.plans - before.plans) / runs;
}
// Baby Trip 1 and 7, Nice Journey 2 and 14, Big Adventure 3 and 20 (the finale, six creatures)
BENCHMARK(BM_AutopilotPlaysLevel)
    ->Args({1, 1})
    ->Args({1, 7})
    ->Args({2, 2})
    ->Args({2, 14})
    ->Args({3, 3})
    ->Args({3, 20})
    ->Unit(benchmark::kMillisecond);

// Every level of a campaign once, per iteration.
void BM_AutopilotPlaysCampaign(benchmark::State& state) {
    const std::vector<LevelData>& levels = Campaign(static_cast<int>(state.range(0)));
    uint32_t seed = 1;
    for (auto _ : state) {
        for (const LevelData& L : levels) {
            AutopilotResult r = PlayLevelByAutopilot(L, seed);
            benchmark::DoNotOptimize(r);
        }
        ++seed;
    }
    state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_AutopilotPlaysCampaign)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The static check of one level (walk, reachability, findings), no textures looked up.
void BM_StaticCheckOfALevel(benchmark::State& state) {
    const std::vector<LevelData>& levels = Campaign(3);
    const LevelData& L = levels[static_cast<size_t>(state.range(0)) - 1];
    LevelCheckOptions o;
    o.levelNumber = static_cast<int>(state.range(0));
    for (auto _ : state) {
        LevelCheck c = CheckLevel(L, o);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_StaticCheckOfALevel)->Arg(12)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
