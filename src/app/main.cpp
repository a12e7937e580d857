// Program entry: the command line, the folders of the run, then the one
// application object, its window and its loop.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/game_application.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (ParseCommandLine(argc, argv, options, error) != ParseResult::Run) {
        std::fprintf(stderr, "quorvale: %s\n", error.c_str());
        PrintUsage(stderr);
        return 2;
    }
    if (options.help) {
        PrintUsage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quorvale %s\n", GameVersion());
        return 0;
    }
    if (!plat::SetUpGameFolders(GameFolderRequest(options), error)) {
        std::fprintf(stderr, "quorvale: %s\n", error.c_str());
        return 1;
    }
    // the first run of an installed game gives the player the default options to edit
    plat::CopyToWrittenFiles("config.ini");

    static Game_Application app;
    ApplyCommandLine(options, app);
    HResult hr = app.CreateWindowAndDevice();
    // the framework has already told the player why (standard error and a box)
    if (Failed(hr)) return 1;
    return app.RunMessageLoop();
}
