// Program entry: the one application object, its window and its loop.
#include "app/game_application.h"

int main() {
    static Game_Application app;
    HResult hr = app.CreateWindowAndDevice();
    // the framework has already told the player why (standard error and a box)
    if (Failed(hr)) return 1;
    return app.RunMessageLoop();
}
