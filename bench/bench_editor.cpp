// What the level editor pays after every change: the live verdict of a level
// (the static checks and the enemy on the only way, as the edit screen
// shows them after each change; a frame is 16.7 ms), one change and its
// undo, the mission text of a whole campaign, and the recovery file written
// (replaced atomically, as after every change). The autopilot's tries are
// bench_autopilot's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/campaign_store.h"
#include "editor/edit_model.h"
#include "editor/live_verdict.h"
#include "editor/mission_writer.h"
#include "platform/files.h"

namespace {

// The shipped levels (the three journeys), read once; a scratch folder
// holding the data set's pictures (the checks look the textures up).
const std::vector<LevelData>& Shipped() {
    static std::vector<LevelData> all;
    if (!all.empty()) return all;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv_bench_XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
    std::filesystem::create_directory_symlink(std::string(QV_GAME_DIR) + "/Graphics", pattern + "/Graphics");
    plat::UsePortableFolder();
    for (int t = 1; t <= 3; ++t) {
        std::vector<LevelData> levels;
        std::string why;
        const std::string file = std::string(QV_GAME_DIR) + "/mission" + std::to_string(t) + ".dat";
        if (!editor::ReadMissionLevels(file.c_str(), levels, why)) std::abort();
        all.insert(all.end(), levels.begin(), levels.end());
    }
    return all;
}

// Every shipped level in turn (45), judged as the edit screen judges it.
void BM_LiveVerdict(benchmark::State& state) {
    const std::vector<LevelData>& levels = Shipped();
    size_t i = 0;
    for (auto _ : state) {
        const editor::LiveVerdict v = editor::JudgeLevel(levels[i], static_cast<int>(i % 20) + 1);
        benchmark::DoNotOptimize(v.verdict);
        i = (i + 1) % levels.size();
    }
}
BENCHMARK(BM_LiveVerdict)->Unit(benchmark::kMicrosecond);

// The largest shipped level's verdict (the one with most path cells).
void BM_LiveVerdictLargest(benchmark::State& state) {
    const std::vector<LevelData>& levels = Shipped();
    size_t best = 0;
    int most = -1;
    for (size_t i = 0; i < levels.size(); ++i) {
        int n = 0;
        for (const auto& column : levels[i].map)
            for (uint32_t cell : column) n += cell == CELL_PATH;
        if (n > most) most = n, best = i;
    }
    for (auto _ : state) benchmark::DoNotOptimize(editor::JudgeLevel(levels[best], 5).verdict);
}
BENCHMARK(BM_LiveVerdictLargest)->Unit(benchmark::kMicrosecond);

// A change of a record (a bonus added) and taking it back.
void BM_ChangeAndUndo(benchmark::State& state) {
    editor::EditedCampaign c;
    c.levels = Shipped();
    c.levels.resize(editor::kMaxEditorLevels);
    editor::EditSession s(c);
    for (auto _ : state) {
        s.AddBonus(3, SpawnEntry{10, 4, 0, 5, 5, 0});
        s.Undo();
    }
}
BENCHMARK(BM_ChangeAndUndo)->Unit(benchmark::kMicrosecond);

// The mission text of a campaign of 45 levels.
void BM_MissionText(benchmark::State& state) {
    const std::vector<LevelData>& levels = Shipped();
    for (auto _ : state) benchmark::DoNotOptimize(editor::MissionText(levels).size());
}
BENCHMARK(BM_MissionText)->Unit(benchmark::kMicrosecond);

// The recovery file of that campaign, replaced as after every change.
void BM_WriteRecovery(benchmark::State& state) {
    editor::EditedCampaign c;
    c.ini.id = "bench";
    c.ini.common.name = "Bench";
    c.levels = Shipped();
    for (auto _ : state) benchmark::DoNotOptimize(editor::WriteRecovery("bench", 3, c));
}
BENCHMARK(BM_WriteRecovery)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
