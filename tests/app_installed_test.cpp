// The whole application run as an installed game: the shipped data set in a
// data folder of its own, the player's files in a separate folder. The game's
// own code (menus, settings, scores, saves, log) reads drop-ins first and
// writes only to the player's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/game_application.h"
#include "core/settings.h"
#include "core/shell.h"
#include "fixtures/app/app_driver.h"
#include "game/session.h"
#include "gfx/device_record.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/menus.h"

namespace fs = std::filesystem;

namespace {

// Each test builds an installed layout in a temporary folder, starts the application over it and
// checks what lands in the player's folder. The fixture lays out three separate folders and
// records the data folder through Snapshot, one entry per path with size and modification time.
// TearDown closes the application and compares the record again, so every test also fails on a
// changed data folder or a file left in the starting folder. Nothing may touch the data folder
// between the record and that comparison.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        ::lstat(e.path().c_str(), &st);
        // The nanoseconds let a rewrite of the same length within one second still show as a
        // change.
        out[e.path().string()] = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
}

// The first test expects this text back whole with only btnMusic changed, so an edit here must be
// made there too.
const char kDefaults[] = "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\nbtnPlayer=1\r\n\r\n[LANGUAGE]\r\nName=ENGLISH\r\n";

class InstalledAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = dir.Path() + "/share/games/quorvale";
        user = dir.Path() + "/home/.local/share/quorvale";
        cwd = dir.Path() + "/somewhere";
        fs::create_directories(data);
        fs::create_directories(cwd);
        // the shipped data, linked, without what a run writes; the defaults as installed
        ASSERT_TRUE(qvtest::LayOutDataSet(data, true));
        dir.Write("share/games/quorvale/config.ini", kDefaults);
        // A third folder, neither data nor user, so that a file written relative to the starting
        // folder turns up in the check for an empty cwd.
        ASSERT_TRUE(plat::SetCurrentDirectory(cwd.c_str()));
        plat::FolderRequest r = GameFolderRequest(CommandLine());
        // The first candidate does not exist, so the setup has to pass over it and settle on the
        // second.
        r.dataCandidates = {dir.Path() + "/nothing", data};
        r.userFolder = user;
        std::string error;
        ASSERT_TRUE(plat::SetUpGameFolders(r, error)) << error;
        // Taken last, because the config.ini written above would otherwise count as a change.
        before = Snapshot(data);
    }
    void TearDown() override {
        // Closing comes first so that anything written on the way out is part of the comparison.
        // The pointer may already be empty, as after the full-screen test.
        apptest::CloseApplication(app);
        plat::UsePortableFolder();
        EXPECT_EQ(Snapshot(data), before) << "the data folder was written to";
        EXPECT_TRUE(fs::is_empty(cwd)) << "the current folder of the start was written to";
    }
    void Start(const CommandLine& options = CommandLine()) {
        apptest::StartApplication(app, [&](Game_Application& a) { ApplyCommandLine(options, a); });
    }
    std::string UserFile(const std::string& name) const { return dir.Read("home/.local/share/quorvale/" + name); }

    // Declared before app and so destroyed after it: the folder object outlives the application
    // using it.
    qvtest::TempDir dir;
    std::string data, user, cwd;
    std::map<std::string, std::string> before;
    std::unique_ptr<Game_Application> app;
};

TEST_F(InstalledAppTest, AFirstRunReadsTheShippedDataAndWritesThePlayersFiles) {
    Start();
    EXPECT_EQ(plat::CurrentDirectory(), user);
    EXPECT_EQ(PlayerModel, 1);  // from the shipped defaults
    EXPECT_EQ(SoundEnabled, 1);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    EXPECT_GT(MenuMain.buttonCount, 0);
    EXPECT_GT(LevelCount, 0u);

    // the log's first line after the banner names the version and both folders
    std::string log = UserFile("applog.htm");
    // The log is expected to give the data folder with links resolved, but the player's folder
    // exactly as it was requested.
    std::string line = std::string(" : Quorvale ") + GameVersion() + "; data in " + fs::canonical(data).string() +
                       "; files in " + user + "<BR>";
    size_t banner = log.find("*** SESSION STARTED ***<BR>");
    ASSERT_NE(banner, std::string::npos);
    size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 400);
    // The inner find stops at the <BR> ending the banner, the outer one at the next. With the
    // banner at 0 its <BR> is at 23; if the next is at 60, the text must start at 60 + 4 + 8 = 72.
    EXPECT_EQ(log.find("<BR>", log.find("<BR>", banner) + 4) + 4 + 8, at) << "not the line after the banner";
    EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
    EXPECT_FALSE(UserFile("scores.ini").empty());

    // an option, a high score and a saved game land in the player's folder
    ASSERT_EQ(WriteSetting("OPTIONS", "btnMusic", "1"), 1);
    EXPECT_EQ(UserFile("config.ini"),
              "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=1\r\nbtnPlayer=1\r\n\r\n[LANGUAGE]\r\nName=ENGLISH\r\n");
    SavedGames[0] = SavedGameSlot{};
    std::snprintf(SavedGames[0].name, sizeof SavedGames[0].name, "%s", "Mine");
    SavedGames[0].gameType = 1;
    SavedGames[0].level = 2;
    SavedGames[0].lives = 3;
    ASSERT_EQ(WriteSavedGames(), 1);
    // Only one slot was filled, yet the file has its full fixed size.
    EXPECT_EQ(UserFile("games.dat").size(), static_cast<size_t>(kSavedFileBytes));
    // Emptied in memory so that the name checked below can only come from the file.
    SavedGames[0] = SavedGameSlot{};
    ASSERT_EQ(ReadSavedGames(), 1);
    EXPECT_STREQ(SavedGames[0].name, "Mine");
}

TEST_F(InstalledAppTest, AFileDroppedIntoThePlayersFolderOverridesTheShippedOne) {
    // a menu with another label, named in other letters
    std::string menu = dir.Read("share/games/quorvale/menu-main.xml");
    size_t at = menu.find("text=\"New Game\"");
    ASSERT_NE(at, std::string::npos);
    // 15 counts text="New Game" with its quotes.
    menu.replace(at, 15, "text=\"Play Now\"");
    fs::create_directories(user);
    ASSERT_TRUE(dir.Write("home/.local/share/quorvale/Menu-Main.XML", menu));
    // and the player's own options
    ASSERT_TRUE(dir.Write("home/.local/share/quorvale/config.ini", "[OPTIONS]\r\nbtnPlayer=0\r\nbtnSound=0\r\n"));
    Start();
    bool found = false;
    for (int i = 0; i < MenuMain.buttonCount; ++i) found |= MenuMain.buttons[i].text == "Play Now";
    EXPECT_TRUE(found);
    // The shipped defaults hold 1 for both options, so 0 proves the player's file was read.
    EXPECT_EQ(PlayerModel, 0);
    EXPECT_EQ(SoundEnabled, 0);
    // the shipped menus still load where nothing overrides them
    EXPECT_GT(MenuOptions.buttonCount, 0);
    EXPECT_EQ(UserFile("applog.htm").find("FAILED"), std::string::npos);
}

TEST_F(InstalledAppTest, FullScreenOrWindowFromTheCommandLineHoldsForThisRunOnly) {
    struct Case {
        int option;   // -1 none, 0 --window, 1 --fullscreen
        int saved;    // btnFullScreen in config.ini
        // Equals option when that is 0 or 1, and saved when it is -1: {0, 1, false} is a window
        // despite a saved full screen.
        bool fullScreen;
    } cases[] = {{-1, 0, false}, {-1, 1, true}, {1, 0, true}, {0, 1, false}, {1, 1, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.option) + " over " + std::to_string(c.saved));
        std::string config = "[OPTIONS]\r\nbtnFullScreen=" + std::to_string(c.saved) +
                             "\r\nbtnSound=1\r\n[LANGUAGE]\r\nName=ENGLISH\r\n";
        ASSERT_TRUE(dir.Write("home/.local/share/quorvale/config.ini", config));
        CommandLine options;
        options.fullScreen = c.option;
        Start(options);
        EXPECT_EQ(app->Windowed, c.fullScreen ? 0 : 1);
        EXPECT_EQ(plat::IsFullScreen(), c.fullScreen);
        // The application is closed and destroyed before config.ini is read, so an option saved on
        // exit would show as a difference.
        app->HandleMessage(app->GetWindow(), Msg::Close, 0, 0);
        app.reset();
        EXPECT_EQ(UserFile("config.ini"), config);
    }
}

}  // namespace
