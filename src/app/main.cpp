// Program entry: the one application object, its window and its loop.
#include <cstdio>

#include "app/game_application.h"

int main() {
    static Game_Application app;
    HResult hr = app.CreateWindowAndDevice();
    if (Failed(hr)) {
        std::fprintf(stderr, "Quorvale 3.0 could not start: %s\n", app.LastError());
        return 1;
    }
    return app.RunMessageLoop();
}
