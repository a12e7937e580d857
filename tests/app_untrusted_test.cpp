// The whole application (scripted window, recording device) with files and
// folders that were not the game's own: damaged menus, the player's damaged
// copy of a menu, a start that fails halfway, a close asked for during the
// loading, temporary files a killed game left among its replays, replays and
// their links that cannot be written, names from files that lead out of the
// game's folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/command_line.h"
#include "app/game_application.h"
#include "core/log.h"
#include "core/shell.h"
#include "fixtures/app/app_driver.h"
#include "fixtures/game/replay_bot.h"
#include "game/replay.h"
#include "game/session.h"
#include "gfx/textures.h"
#include "persist/replay_file.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "scene/meshes.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The ways a menu file was found damaged: empty, cut in half, random bytes,
// and 50 MB (more than any menu holds).
std::vector<std::pair<std::string, std::string>> DamagedMenus(const std::string& good) {
    std::mt19937 random(23);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string huge = good;
    huge.resize(size_t{50} << 20, ' ');
    return {{"empty", ""}, {"half", good.substr(0, good.size() / 2)}, {"random", noise}, {"50 MB", huge}};
}

class AppUntrustedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path()));
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
    }
    void TearDown() override {
        apptest::CloseApplication(app);
        ReplayFinishedHook = nullptr;
        NameConfirmedHook = nullptr;
        LevelStartedHook = nullptr;
    }
    // The application object and its start, without the driver's check that
    // it succeeds.
    HResult TryStart() {
        plat::script::Reset();
        plat::script::SetClock(0);
        ResetShellGlobals();
        ResetGameSession();
        GameType = 1;
        HighScores.nameEntry = 0;
        app = std::make_unique<Game_Application>();
        app->SetDeviceFactory(apptest::MakeRecorder);
        return app->CreateWindowAndDevice();
    }
    void Start() {
        apptest::StartApplication(app);
        ms_ = 1000;
        Frame();
    }
    void Frame(uint32_t step = 16) {
        ms_ += step;
        plat::script::SetClock(ms_);
        app->OnUpdate(static_cast<float>(ms_ / 1000.0));
        if (app->GetDevice()) app->OnRender();
    }
    void Send(uint32_t message, uint32_t p1 = 0, int32_t p2 = 0) {
        app->HandleMessage(app->GetWindow(), message, p1, p2);
    }
    void Key(int vk) { Send(Msg::KeyDown, static_cast<uint32_t>(vk), 0); }
    void Click(const CMenu& menu, const char* action) {
        const MenuButton* b = apptest::Driver::Find(menu, action);
        ASSERT_NE(b, nullptr) << action;
        const int x = static_cast<int>(b->xc * 800), y = static_cast<int>(b->yc * 600);
        plat::script::MoveMouse(x, y);
        plat::ClearMessages();
        Send(Msg::MouseMove, 0, MakePointParam(x, y));
        Send(Msg::LButtonDown, kMouseLButton, MakePointParam(x, y));
    }
    // A game of type 1 played by the bot for some points, then ended from
    // the pause menu: its score enters the empty table.
    void PlayAndEndAGame() {
        CurrentScreen = SCREEN_SELECT_GAME;
        Click(MenuSelectGame, "procStart1");
        ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
        for (int i = 0; i < 3000 && Score < 8 && CurrentScreen == SCREEN_PLAYING; ++i) {
            gametest::HoldDirection(gametest::BotStep());
            Frame(15 + i % 4);
        }
        gametest::HoldDirection(DIR_NONE);
        ASSERT_GE(Score, 8u);
        Key(Vk::Escape);
        Click(MenuPause, "procEnd");
        Click(MenuMessageBox, "procYes");  // "End this game?"
        for (int i = 0; i < 400 && CurrentScreen == SCREEN_GAME_END; ++i) Frame();  // the end screen
        ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    }
    std::string Log() const { return dir.Read("applog.htm"); }

    qvtest::TempDir dir;
    std::unique_ptr<Game_Application> app;
    uint32_t ms_ = 0;
};

// A damaged menu of the game's own (portable: the only copy there is) ends
// the start with a message naming the file; before, the game went on with
// that screen empty (with the main menu: a turning board and nothing to
// click).
TEST_F(AppUntrustedTest, ADamagedMenuEndsTheStartNamingTheFile) {
    for (const char* menu : {"menu-main.xml", "menu-pause.xml", "menu-save.xml"}) {
        const std::string good = dir.Read(menu);
        ASSERT_FALSE(good.empty());
        for (const auto& [how, bytes] : DamagedMenus(good)) {
            SCOPED_TRACE(std::string(menu) + ", " + how);
            fs::remove(dir.File(menu));
            ASSERT_TRUE(dir.Write(menu, bytes));
            EXPECT_LT(TryStart(), 0);
            EXPECT_EQ(app->GetDevice(), nullptr);
            EXPECT_EQ(MeshCount, 0u) << "nothing was loaded";
            EXPECT_TRUE(Contains(Log(), std::string("FAIL: the menu file ") + menu + " cannot be read")) << Log();
            EXPECT_TRUE(Contains(Log(), "; the game's data is damaged"));
            app.reset();
        }
        fs::remove(dir.File(menu));
        ASSERT_TRUE(dir.Write(menu, good));
    }
    EXPECT_EQ(TryStart(), kOk);  // whole again, it starts
}

// Installed: a menu dropped into the player's folder that cannot be read
// gives way to the shipped one, and the log says so; the screen is whole.
TEST_F(AppUntrustedTest, APlayersDamagedMenuGivesWayToTheShippedOne) {
    const std::string data = dir.Path(), user = dir.File("player");
    std::string error;
    ASSERT_TRUE(plat::UseInstalledFolders(data, user, error)) << error;
    ASSERT_TRUE(plat::ReplaceFile("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n", 26));
    CMenu shipped;
    ASSERT_TRUE(shipped.Load((data + "/menu-main.xml").c_str()));
    for (const auto& [how, bytes] : DamagedMenus(dir.Read("menu-main.xml"))) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(plat::ReplaceFile("menu-main.xml", bytes.data(), bytes.size()));
        ASSERT_EQ(TryStart(), kOk) << app->LastError();
        EXPECT_EQ(MenuMain.buttonCount, shipped.buttonCount);
        EXPECT_GT(MenuMain.buttonCount, 0);
        EXPECT_TRUE(Contains(dir.Read("player/applog.htm"),
                             "WARNING: the menu file menu-main.xml in your folder cannot be read"));
        apptest::CloseApplication(app);
    }
    plat::UsePortableFolder();
    plat::SetCurrentDirectory(dir.Path().c_str());
}

// A start that fails once the loading has begun (here the window cannot be
// made) waits for the loading's workers and drops what they read before it
// returns; before, they were joined only by a static destructor, after the
// program's own strings were gone.
TEST_F(AppUntrustedTest, AStartThatFailsLeavesNoLoadingBehind) {
    plat::script::Reset();
    plat::script::SetClock(0);
    ResetShellGlobals();
    ResetGameSession();
    plat::script::SetWindowCreationFails(true);
    app = std::make_unique<Game_Application>();
    app->SetDeviceFactory(apptest::MakeRecorder);
    EXPECT_LT(app->CreateWindowAndDevice(), 0);
    plat::script::SetWindowCreationFails(false);
    EXPECT_EQ(PrefetchWorkers(), 0u);
    FinishLoadingMeshes();  // a load still pending would register its meshes here
    EXPECT_EQ(MeshCount, 0u);
    app.reset();
}

// A close asked for during the loading (SIGTERM, Ctrl+C) is not held back by
// the loading screen's two seconds: the wait ends at once and the first
// messages close the game (measured on the scripted clock, which the wait
// moves on).
TEST_F(AppUntrustedTest, ACloseSignalDuringTheLoadingCutsItsWaitShort) {
    plat::script::Reset();
    plat::script::SetClock(0);
    ResetShellGlobals();
    ResetGameSession();
    app = std::make_unique<Game_Application>();  // its framework catches the signals
    app->SetDeviceFactory(apptest::MakeRecorder);
    ::raise(SIGTERM);
    ASSERT_EQ(app->CreateWindowAndDevice(), kOk);
    EXPECT_LT(plat::Milliseconds(), 2000u) << "the loading waited its whole two seconds";
    EXPECT_EQ(app->RunMessageLoop(), 0);  // closed by the signal's message
    EXPECT_EQ(app->GetDevice(), nullptr);
    plat::ClearMessages();
}

// What a killed game left between its temporary replay and the rename goes
// at the next start, as in the game's own folder; another process's stays.
TEST_F(AppUntrustedTest, StaleTemporaryReplaysAreRemovedAtStart) {
    pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    ASSERT_EQ(::mkdir("replays", 0755), 0);
    const std::string stale = "replays/.20250101-120000-00-t1-s10.qvr.tmp" + std::to_string(ended) + "_0";
    const std::string index = "replays/.scores.idx.tmp" + std::to_string(ended) + "_1";
    ASSERT_TRUE(dir.Write(stale, "half a replay"));
    ASSERT_TRUE(dir.Write(index, "half an index"));
    ASSERT_TRUE(dir.Write("replays/keep.qvr", "the player's"));
    Start();
    EXPECT_FALSE(dir.Exists(stale));
    EXPECT_FALSE(dir.Exists(index));
    EXPECT_TRUE(dir.Exists("replays/keep.qvr"));
    EXPECT_TRUE(Contains(Log(), "Removed 2 temporary file(s) left by an interrupted write"));
}

// A game's replay that cannot be written (here a file stands where the
// folder goes) is told on screen once the game is over, as a save that
// cannot be written is; before, it was only logged.
TEST_F(AppUntrustedTest, AReplayThatCannotBeWrittenIsTold) {
    ASSERT_TRUE(dir.Write("replays", "not a folder"));
    Start();
    PlayAndEndAGame();
    Frame();
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "The replay of this game could not be saved.");
    EXPECT_STREQ(MessageBoxLine(1), "The game's log tells the cause.");
    EXPECT_TRUE(Contains(Log(), "the folder for replays cannot be made"));
    EXPECT_EQ(dir.Read("replays"), "not a folder");
}

// The link of a new high score to its replay ("replays\scores.idx") that
// cannot be written is told when the name is confirmed: the score stands,
// its replay has no Watch.
TEST_F(AppUntrustedTest, AHighScoresReplayLinkThatCannotBeWrittenIsTold) {
    ASSERT_EQ(::mkdir("replays", 0755), 0);
    ASSERT_EQ(::mkdir("replays/scores.idx", 0755), 0);  // a folder where the file goes
    Start();
    PlayAndEndAGame();
    Frame();
    EXPECT_FALSE(MessageBoxShown()) << "the replay itself was written";
    for (const char* c = "Ann"; *c; ++c) Send(Msg::Char, static_cast<unsigned char>(*c), 0);
    Key(Vk::Return);
    Frame();
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "The replay of this high score could not be kept.");
    EXPECT_STREQ(HighScores.Entry(0, 0).name, "Ann");
    EXPECT_TRUE(Contains(Log(), "the replay of the new high score could not be linked to it: Is a directory"));
}

// Names from files that lead out of the game's folders are never opened: a
// menu's or a mission's image ("..\..\x", "\etc\x"), a sound list's sound,
// the language's loading picture. The files are there (outside), so the
// old lookup found them.
TEST_F(AppUntrustedTest, NamesFromFilesThatLeadOutsideAreNotOpened) {
    const std::string outside = dir.Path() + "_outside.bmp";
    {
        std::ifstream in(dir.File("Graphics/particle.bmp"), std::ios::binary);
        std::ofstream out(outside, std::ios::binary);
        out << in.rdbuf();
    }
    const std::string up = "..\\" + fs::path(outside).filename().string();
    Start();
    EXPECT_EQ(Sprites.GetTexture(up.c_str()), nullptr);
    EXPECT_EQ(Sprites.GetTexture(outside.c_str()), nullptr);  // an absolute name
    EXPECT_NE(Sprites.GetTexture("Graphics\\particle.bmp"), nullptr);
    EXPECT_TRUE(Contains(Log(), "Loading image: '" + up + "' ... FAILED (the name leads outside the game's folders)"));
    fs::remove(outside);
}

}  // namespace
