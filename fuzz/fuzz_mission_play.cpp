// A mission file on any bytes, loaded and played: a new game, then frames
// on the scripted clock with the arrow keys turning now and then (the
// input's bytes choose them), so whatever the loader lets through reaches
// the level set-up, enemies, bridges and pickups.
#include "fixtures/game/level_builder.h"
#include "fuzz_support.h"
#include "platform/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("mission2.dat", data, size);
    gametest::ResetAll();
    GameType = 2;
    NewGame();
    const int keys[] = {Vk::Left, Vk::Up, Vk::Right, Vk::Down};
    for (int frame = 0; frame < 200 && CurrentScreen == SCREEN_PLAYING; ++frame) {
        if (size > 0 && frame % 10 == 0) {
            int vk = keys[data[(frame / 10) % size] & 3];
            PlayingScreenMessage(Msg::KeyDown, static_cast<uint32_t>(vk), 0);
        }
        gametest::Frame(40);
    }
    return 0;
}
