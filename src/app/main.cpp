// Program entry: the one application object, its window and its loop.
#include "app/game_application.h"
#include "app/replay_cli.h"
#include "app/replay_screen.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    // --replay FILE [--verify] (app/replay_cli.h)
    ReplayCommand replay;
    const int code = ParseReplayCommand(argc, argv, replay);
    if (code >= 0) return code;
    if (replay.given && replay.verify) return VerifyReplay(replay.file.c_str());
    if (replay.given && !CheckReplayFile(replay.file.c_str())) return 2;
    WatchOnlyRun = replay.given;

    static Game_Application app;
    HResult hr = app.CreateWindowAndDevice();
    // the framework has already told the player why (standard error and a box)
    if (Failed(hr)) return 1;
    if (replay.given && !WatchReplayFile(replay.file.c_str())) {
        app.HandleMessage(app.GetWindow(), Msg::Close, 0, 0);
        return 2;
    }
    return app.RunMessageLoop();
}
