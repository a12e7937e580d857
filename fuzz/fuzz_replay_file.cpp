// A replay file on any bytes: read as it is, then read again with its
// trailing checksum made right (so the checks behind it are reached), and
// when it reads, played through the rules on a small mission file of its
// game type (the replay's mission checksum taken as that file's), at most
// 3000 frames. Nothing may crash, hang or read out of bounds; a replay that
// does not fit must stop with a reason.
#include <cstring>
#include <string>
#include <vector>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"
#include "fuzz_support.h"
#include "game/replay.h"
#include "persist/replay_file.h"

namespace {

// Two levels: paths, a bridge with its button, every enemy type and bonus kind.
const char kMission[] =
    "LEVEL (1)\nMAP{\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 1 1 1 1 1 2 2 2 2 2 1 1 1 1 1 0\n0 1 0 0 0 1 0 0 0 0 0 1 0 0 0 1 0\n"
    "0 1 0 0 0 1 0 0 0 0 0 1 0 0 0 1 0\n0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1 0\n"
    "0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1 0\n0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1 0\n"
    "0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1 0\n0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n0 1 0 0 0 1 0 0 0 0 0 1 0 0 0 1 0\n"
    "0 1 0 0 0 1 0 0 0 0 0 1 0 0 0 1 0\n0 1 0 0 0 1 0 0 0 0 0 1 0 0 0 1 0\n0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n"
    "0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n}\n"
    "TEXTURES{\nsky.bmp 1.0\nslab.bmp 1.0\nblock.bmp 1.0\n}\n"
    "BONUSES{\n1 5 POS (5, 4)\n2 6 RND (0, 0)\n3 2 RND (0, 0)\n4 3 POS (8, 10)\n5 4 RND (0, 0)\n}\n"
    "BRIDGES{\n(6, 1)-(10, 1) BUTTON (3, 4)\n}\n"
    "ENEMIES{\n0.5 1 (15, 14)\n1 2 (1, 14)\n1.5 3 (15, 1)\n2 4 (8, 7)\n2.5 5 (8, 10)\n}\n"
    "PLAYER (1, 1)\n\n"
    "LEVEL (2)\nMAP{\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n}\n"
    "TEXTURES{\nsky.bmp 1.0\nslab.bmp 1.0\nblock.bmp 1.0\n}\n"
    "BONUSES{\n}\nBRIDGES{\n}\nENEMIES{\n0 5 (15, 1)\n}\nPLAYER (1, 1)\n";

void Play(Replay replay) {
    for (int t = 1; t <= 3; ++t) {
        std::string name = "mission" + std::to_string(t) + ".dat";
        qvfuzz::PutFile(name.c_str(), reinterpret_cast<const uint8_t*>(kMission), sizeof kMission - 1);
    }
    gametest::ResetAll();
    if (!MissionFileChecksum(replay.start.gameType >= 1 && replay.start.gameType <= 3 ? replay.start.gameType : 1,
                             replay.start.missionChecksum, replay.start.missionSize))
        abort();
    CReplayPlayback playback;
    std::string why;
    if (!playback.Begin(replay, why)) {
        if (why.empty()) abort();  // a refusal always says why
        return;
    }
    while (!playback.Done() && playback.Frames() < 3000)
        if (!playback.Step(why) && why.empty()) abort();
    playback.Reproduced(why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    Replay replay;
    std::string why;
    if (!DecodeReplay(data, size, replay, why) && why.empty()) abort();
    std::vector<uint8_t> sealed(data, data + size);
    if (sealed.size() >= 8) {
        const uint64_t h = Fnv1a64(sealed.data(), sealed.size() - 8);
        for (int i = 0; i < 8; ++i) sealed[sealed.size() - 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (8 * i));
    }
    why.clear();
    if (!DecodeReplay(sealed.data(), sealed.size(), replay, why)) {
        if (why.empty()) abort();
        return 0;
    }
    // what it reads, it writes so that it reads the same again
    const std::vector<uint8_t> again = EncodeReplay(replay);
    Replay back;
    if (!DecodeReplay(again.data(), again.size(), back, why) || EncodeReplay(back) != again) abort();
    Play(replay);
    return 0;
}
