// Program entry: the command line, the folders of the run, then the one
// application object, its window and its loop.
#include <cstdio>
#include <string>

#include "app/campaign_play.h"
#include "app/check_cli.h"
#include "app/command_line.h"
#include "app/game_application.h"
#include "app/replay_cli.h"
#include "app/replay_screen.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    plat::UseOneHeap();  // before the loading's workers, the rasterizer and the mixer start threads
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
    if (options.verify && options.replayFile.empty()) {
        std::fprintf(stderr, "quorvale: --verify needs --replay FILE\n");
        PrintUsage(stderr);
        return 2;
    }
    if (!options.checkFile.empty() && (!options.replayFile.empty() || options.verify || !options.campaign.empty())) {
        std::fprintf(stderr, "quorvale: --check goes alone, without --replay, --verify or --campaign\n");
        PrintUsage(stderr);
        return 2;
    }
    if (!options.campaign.empty() && !options.replayFile.empty()) {
        std::fprintf(stderr, "quorvale: --campaign and --replay go one at a time\n");
        PrintUsage(stderr);
        return 2;
    }
    if (!plat::SetUpGameFolders(GameFolderRequest(options), error)) {
        std::fprintf(stderr, "quorvale: %s\n", error.c_str());
        return 1;
    }
    // --check FILE (app/check_cli.h): a report, no window
    if (!options.checkFile.empty())
        return IsCampaignPath(options.checkFile.c_str()) ? CheckCampaignCli(options.checkFile.c_str())
                                                          : CheckMissionCli(options.checkFile.c_str());
    // --campaign PATH: that campaign, read and checked before the window opens
    Campaign direct;
    if (!options.campaign.empty()) {
        direct = ReadCampaign(options.campaign);
        if (!direct.Playable()) {
            std::fprintf(stderr, "quorvale: %s: the campaign cannot be played: %s\n", options.campaign.c_str(),
                         CampaignProblemText(direct).c_str());
            return 2;
        }
    }
    // --replay FILE [--verify] (app/replay_cli.h): a run that only watches writes nothing
    const bool replay = !options.replayFile.empty();
    if (replay && options.verify) return VerifyReplay(options.replayFile.c_str());
    if (replay && !CheckReplayFile(options.replayFile.c_str())) return 2;
    WatchOnlyRun = replay;
    if (!replay) {
        // One game at a time writes a folder's scores, saves and options: a
        // second one would drop what the first saved when it writes its own.
        long other = 0;
        if (plat::LockWrittenFiles(other) == 0) {
            std::string message = "Quorvale is already running with the files in " + plat::WrittenFilesFolder();
            if (other > 0) message += " (process " + std::to_string(other) + ")";
            message +=
                ".\nOnly one game at a time can keep its high scores, saved games and options there.\n"
                "Close the other game first.";
            plat::ShowError("Quorvale 3.0", message.c_str());
            return 1;
        }
        // the first run of an installed game gives the player the default options to edit
        plat::CopyToWrittenFiles("config.ini");
    }

    static Game_Application app;
    ApplyCommandLine(options, app);
    HResult hr = app.CreateWindowAndDevice();
    // the framework has already told the player why (standard error and a box)
    if (Failed(hr)) return 1;
    if (replay && !WatchReplayFile(options.replayFile.c_str())) {
        app.HandleMessage(app.GetWindow(), Msg::Close, 0, 0);
        return 2;
    }
    if (!options.campaign.empty()) StartCampaignGame(direct);  // its first level at once
    return app.RunMessageLoop();
}
