// What recording a game costs per frame, against UpdateGame itself: the
// same frames of the fixture's level with and without the recorder, the
// recorder's note alone (with its state check every 256 frames), and
// writing a recording's bytes at the game's end (per recorded frame).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"
#include "fixtures/game/replay_bot.h"
#include "game/replay.h"
#include "game/state_hash.h"
#include "persist/replay_file.h"

namespace {

using namespace gametest;

// A scratch folder holding the replay tests' two-level mission file.
void EnterScratchFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    std::ifstream in(std::string(QV_FIXTURES) + "/game/replay_mission.dat", std::ios::binary);
    const std::string mission((std::istreambuf_iterator<char>(in)), {});
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv_bench_XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) return;
    std::ofstream("mission1.dat", std::ios::binary) << mission;
}

// A new game of the fixture with 50 lives, so the frames go on; the bot's keys.
void StartGame() {
    EnterScratchFolder();
    ResetAll();
    RandomSeed(5);
    GameType = 1;
    NewGame();
    Player.lives = 50;
}

// The bot's keys for 3000 frames of that game, worked out once, so the
// timed frames hold a key and run UpdateGame and nothing else.
const std::vector<int>& BotKeys() {
    static std::vector<int> keys;
    if (!keys.empty()) return keys;
    StartGame();
    for (int i = 0; i < 3000; ++i) {
        keys.push_back(CurrentScreen == SCREEN_PLAYING ? BotStep() : DIR_NONE);
        HoldDirection(keys.back());
        Frame(16 + i % 2);
    }
    return keys;
}

void PlayFrames(benchmark::State& state, bool recording) {
    const std::vector<int>& keys = BotKeys();
    StartGame();
    if (recording) GameRecorder.Begin(0);
    size_t frame = 0;
    for (auto _ : state) {
        if (frame == keys.size() || CurrentScreen != SCREEN_PLAYING) {  // the same game again
            state.PauseTiming();
            GameRecorder.Cancel();
            StartGame();
            if (recording) GameRecorder.Begin(0);
            frame = 0;
            state.ResumeTiming();
        }
        HoldDirection(keys[frame]);
        Frame(16 + frame % 2);
        ++frame;
    }
    GameRecorder.Cancel();
}

void BM_UpdateGameNotRecorded(benchmark::State& state) { PlayFrames(state, false); }
BENCHMARK(BM_UpdateGameNotRecorded);

void BM_UpdateGameRecorded(benchmark::State& state) { PlayFrames(state, true); }
BENCHMARK(BM_UpdateGameRecorded);

// The recorder's note of one frame, alone (UpdateGame calls it last).
void BM_RecorderNoteFrame(benchmark::State& state) {
    StartGame();
    Frames(200, 16);  // enemies and pickups on the board for the state checks
    GameRecorder.Begin(0);
    uint32_t n = 0;
    for (auto _ : state) {
        if (++n == 1000000) {
            state.PauseTiming();
            GameRecorder.Cancel();
            GameRecorder.Begin(0);
            n = 0;
            state.ResumeTiming();
        }
        AppTime += 0.016f;
        GameRecorder.NoteFrame();
    }
    GameRecorder.Cancel();
}
BENCHMARK(BM_RecorderNoteFrame);

// The state hash (every 256 frames while recording, every frame in the tests).
void BM_GameStateHash(benchmark::State& state) {
    StartGame();
    Frames(200, 16);
    for (auto _ : state) benchmark::DoNotOptimize(GameStateHash());
    state.counters["enemies"] = EnemyCount;
    state.counters["pickups"] = PickupCount;
}
BENCHMARK(BM_GameStateHash);

Replay g_recorded;
void Keep(const Replay& r) { g_recorded = r; }

// Writing the bytes of a recording at the game's end, per recorded frame.
void BM_EncodePerFrame(benchmark::State& state) {
    StartGame();
    ReplayFinishedHook = Keep;
    GameRecorder.Begin(0);
    for (int i = 0; i < 36000 && CurrentScreen == SCREEN_PLAYING; ++i) {  // ten minutes at 60 frames a second
        HoldDirection(BotStep());
        NowMs += 16 + i % 2;
        plat::script::SetClock(NowMs);
        AppTime = static_cast<float>(NowMs / 1000.0);
        UpdateGame();
    }
    GameRecorder.Finish(REPLAY_END_QUIT);
    ReplayFinishedHook = nullptr;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> b = EncodeReplay(g_recorded);
        bytes = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * g_recorded.end.frames);
    state.counters["frames"] = g_recorded.end.frames;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / g_recorded.end.frames;
}
BENCHMARK(BM_EncodePerFrame);

}  // namespace

BENCHMARK_MAIN();
