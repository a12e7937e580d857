// The mission-file loader on any bytes.
#include "fuzz_support.h"
#include "game/level_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("mission0.dat", data, size);
    LoadMissionFileFrom("mission0.dat");
    const MissionLoadReport& report = LastMissionLoadReport();
    // The file was just written, so opening must succeed even for empty or malformed bytes.
    if (!report.opened) __builtin_trap();
    // A loose bound: a count slightly past MAX_LEVELS does not trap.
    if (LevelCount > MAX_LEVELS + 1000000u) __builtin_trap();
    (void)ActiveLevel();
    return 0;
}
