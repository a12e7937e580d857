// Replays of the whole game: the bot's run of every shipped level plays back
// to the same state at every frame; games played through the application
// (menus, pause, save and load, the window closed) are recorded and written;
// the high-score screen's Watch plays them in the real loop and drawing and
// changes none of the player's files; the command line checks a replay
// without a window (and with one).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/replay_screen.h"
#include "core/shell.h"
#include "core/utility.h"
#include "fixtures/app/app_driver.h"
#include "fixtures/game/replay_bot.h"
#include "fixtures/game/replay_check.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/state_hash.h"
#include "game/update.h"
#include "gfx/device_record.h"
#include "persist/replay_file.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/texts.h"

namespace fs = std::filesystem;

namespace {

Replay g_captured;
void Capture(const Replay& r) { g_captured = r; }

// The frame loop's time from whole milliseconds.
float LoopTime(uint32_t ms) { return static_cast<float>(ms / 1000.0); }

void CopyMissions() {
    for (int t = 1; t <= 3; ++t) {
        const std::string name = "mission" + std::to_string(t) + ".dat";
        fs::copy_file(std::string(QV_GAME_DIR) + "/" + name, name, fs::copy_options::overwrite_existing);
    }
}

// ---- the bot on every shipped level ----------------------------------------

class CampaignReplay : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        CopyMissions();
        ReplayFinishedHook = Capture;
    }
    void TearDown() override {
        ReplayFinishedHook = nullptr;
        GameRecorder.Cancel();
    }

    void Reset() {
        plat::script::Reset();
        ResetShellGlobals();
        ResetGameSession();
        for (auto& L : Levels) L = LevelData{};
    }

    qvtest::TempDir dir_;
};

TEST_P(CampaignReplay, EveryLevelPlaysBackAsTheBotPlayedIt) {
    const int type = GetParam();
    Reset();
    ASSERT_EQ(LoadMissionFile(type), 1);
    const uint32_t levels = LevelCount;
    ASSERT_GE(levels, 10u);
    std::mt19937 rnd(static_cast<uint32_t>(type));
    int finished = 0;
    for (uint32_t level = 1; level <= levels; ++level) {
        SCOPED_TRACE("mission " + std::to_string(type) + " level " + std::to_string(level));
        // the level as a saved game loads it, with every enemy and bonus
        Reset();
        uint32_t ms = 20000 + 1000 * level;
        plat::script::SetClock(ms + 7);
        AppTime = LoopTime(ms);
        RandomSeed(level * 7919u);
        GameType = type;
        ASSERT_EQ(NewGame(), 1);
        StartLevel(level);
        Score = 100 * level;
        Player.lives = 3;
        LevelStartSnapshot.score = static_cast<int32_t>(Score);
        LevelStartSnapshot.lives = 3;
        GameRecorder.Begin(1);
        std::vector<uint64_t> hashes;
        // until the next level has begun, the game ended, or 3 minutes of play
        while (hashes.size() < 9000 && CurrentScreen == SCREEN_PLAYING && CurrentLevel == level) {
            gametest::HoldDirection(gametest::BotStep());
            const uint32_t step = 12 + rnd() % 25;
            ms += step;
            plat::script::SetClock(ms + 7 + (rnd() % 8 == 0));  // the clock read a millisecond late now and then
            AppTime = LoopTime(ms);
            UpdateGame();
            hashes.push_back(GameStateHash());
        }
        if (CurrentLevel != level) ++finished;
        gametest::HoldDirection(DIR_NONE);
        GameRecorder.Finish(REPLAY_END_QUIT);

        // through the file's bytes, then played after another game
        const std::vector<uint8_t> bytes = EncodeReplay(g_captured);
        EXPECT_LT(bytes.size(), 200 + 4 * hashes.size());
        Replay replay;
        std::string why;
        ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), replay, why)) << why;
        Reset();
        plat::script::SetClock(123);
        RandomSeed(1);
        plat::script::SetKeyHeld(Vk::Up, true);
        gametest::ExpectPlaybackMatches(replay, hashes);
        plat::script::SetKeyHeld(Vk::Up, false);
    }
    if (std::getenv("QV_SHOW_TIMES")) std::printf("mission %d: %d of %u levels finished\n", type, finished, levels);
    // the bot minds no enemy, yet it gets through a good part of the levels
    // (the others end by its deaths or the clock: replayed just the same)
    EXPECT_GE(finished, static_cast<int>(levels) / 4);
}

INSTANTIATE_TEST_SUITE_P(Shipped, CampaignReplay, ::testing::Values(1, 2, 3));

// ---- through the application ------------------------------------------------

std::map<std::string, std::string> FilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().filename() == "applog.htm") continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().lexically_relative(folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class AppReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path()));
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
    }
    void TearDown() override {
        if (Watching()) StopWatching();
        apptest::CloseApplication(app);
        ReplayFinishedHook = nullptr;
        NameConfirmedHook = nullptr;
        LevelStartedHook = nullptr;
    }
    void Start() {
        apptest::StartApplication(app);
        ms_ = 1000;
        Frame();  // the main menu's first frame
    }
    // One frame of the loop, `step` ms after the last.
    void Frame(uint32_t step = 16) {
        ms_ += step;
        plat::script::SetClock(ms_);
        app->OnUpdate(LoopTime(ms_));
        if (app->GetDevice()) app->OnRender();
    }
    void Send(uint32_t message, uint32_t p1 = 0, int32_t p2 = 0) {
        app->HandleMessage(app->GetWindow(), message, p1, p2);
    }
    void Key(int vk) { Send(Msg::KeyDown, static_cast<uint32_t>(vk), 0); }
    void Type(const char* text) {
        for (; *text; ++text) Send(Msg::Char, static_cast<unsigned char>(*text), 0);
    }
    static const MenuButton* Find(const CMenu& menu, const char* actionOrName) {
        for (int i = 0; i < menu.buttonCount; ++i)
            if (menu.buttons[i].action == actionOrName || menu.buttons[i].name == actionOrName)
                return &menu.buttons[i];
        return nullptr;
    }
    void Click(const CMenu& menu, const char* action) {
        const MenuButton* b = Find(menu, action);
        ASSERT_NE(b, nullptr) << action;
        const int x = static_cast<int>(b->xc * 800), y = static_cast<int>(b->yc * 600);
        plat::script::MoveMouse(x, y);
        plat::ClearMessages();
        Send(Msg::MouseMove, 0, MakePointParam(x, y));
        Send(Msg::LButtonDown, kMouseLButton, MakePointParam(x, y));
    }
    void StartGame(int type) {
        CurrentScreen = SCREEN_SELECT_GAME;
        Click(MenuSelectGame, ("procStart" + std::to_string(type)).c_str());
    }
    // The end screen's 3 seconds, frame by frame.
    void EndScreenToItsEnd() {
        for (int i = 0; i < 400 && CurrentScreen == SCREEN_GAME_END; ++i) Frame();
    }
    // Plays with the bot until the score has grown by `points` (or 3000 frames).
    void PlayFor(uint32_t points) {
        const uint32_t until = Score + points;
        for (int i = 0; i < 3000 && Score < until && CurrentScreen == SCREEN_PLAYING; ++i) {
            gametest::HoldDirection(gametest::BotStep());
            Frame(15 + i % 4);
        }
        gametest::HoldDirection(DIR_NONE);
    }
    std::vector<std::string> Replays() {
        std::vector<std::string> names;
        if (fs::is_directory("replays"))
            for (const auto& e : fs::directory_iterator("replays"))
                if (e.path().extension() == ".qvr") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    Replay ReadBack(const std::string& name) {
        Replay r;
        std::string why;
        EXPECT_TRUE(ReadReplayFile(ReplayPath(name).c_str(), r, why)) << why;
        return r;
    }
    bool WatchShown(int place) {
        const MenuButton* b = Find(MenuHighScores, ("btnWatch" + std::to_string(place)).c_str());
        return b && !b->hidden;
    }
    // Plays a replay in this process, no window: does it reproduce its game?
    void ExpectReproduces(const Replay& r) {
        CReplayPlayback playback;
        std::string why;
        ASSERT_TRUE(playback.Begin(r, why)) << why;
        while (!playback.Done()) ASSERT_TRUE(playback.Step(why)) << why;
        EXPECT_TRUE(playback.Reproduced(why)) << why;
    }

    qvtest::TempDir dir;
    std::unique_ptr<Game_Application> app;
    uint32_t ms_ = 0;
};

TEST_F(AppReplayTest, AGameEndedFromThePauseMenuIsWatchedFromItsHighScore) {
    Start();
    StartGame(1);
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_TRUE(GameRecorder.Active());
    PlayFor(8);
    Key('P');
    for (int i = 0; i < 30; ++i) Frame();  // the pause menu a while
    Click(MenuPause, "procResume");
    PlayFor(4);
    const uint32_t score = Score;
    ASSERT_GE(score, 12u);
    Key(Vk::Escape);
    Click(MenuPause, "procEnd");
    EXPECT_TRUE(GameRecorder.Active());  // until the player says Yes
    Click(MenuMessageBox, "procYes");
    EXPECT_FALSE(GameRecorder.Active());
    EndScreenToItsEnd();
    ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    const std::vector<std::string> written = Replays();
    ASSERT_EQ(written.size(), 1u);
    const Replay recorded = ReadBack(written[0]);
    EXPECT_EQ(recorded.end.reason, REPLAY_END_QUIT);
    EXPECT_EQ(recorded.end.score, score);

    // while the name is typed no Watch is offered; once it stands, place 1 has one
    Frame();
    for (int p = 1; p <= 10; ++p) EXPECT_FALSE(WatchShown(p)) << p;
    Type("Ann");
    Key(Vk::Return);
    Frame();
    EXPECT_TRUE(WatchShown(1));
    for (int p = 2; p <= 10; ++p) EXPECT_FALSE(WatchShown(p)) << p;

    const auto before = FilesOf(dir.Path());
    const uint32_t randomBefore = RandomState();
    int countsBefore[5];
    std::copy(TrackPlayCounts, TrackPlayCounts + 5, countsBefore);

    Click(MenuHighScores, "procWatch1");
    ASSERT_TRUE(Watching()) << WatchProblem();
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(Score, 0u);
    Frame();
    EXPECT_EQ(app->CursorInWindow, 0);  // the pointer is hidden as in play
    // its keys: Space pauses, the right arrow plays four times as fast
    for (int i = 0; i < 60; ++i) Frame();
    Key(Vk::Space);
    EXPECT_TRUE(WatchPaused());
    const uint64_t held = GameStateHash();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(GameStateHash(), held);
    Key(Vk::Space);
    EXPECT_FALSE(WatchPaused());
    // the live keyboard does not steer the replay, and a lost focus does not pause its game
    plat::script::SetKeyHeld(Vk::Left, true);
    Key('P');
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    Send(Msg::KillFocus);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_FALSE(WatchPaused());
    Send(Msg::SetFocus);
    const uint32_t f0 = WatchFramesPlayed();
    for (int i = 0; i < 20; ++i) Frame();
    const uint32_t normal = WatchFramesPlayed() - f0;
    EXPECT_NEAR(normal, 19, 3);  // recorded frames of 15 to 18 ms, drawn every 16 ms
    Key(Vk::Right);
    EXPECT_EQ(WatchSpeed(), 4);
    const uint32_t f1 = WatchFramesPlayed();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_NEAR(static_cast<double>(WatchFramesPlayed() - f1) / normal, 4.0, 0.6);
    plat::script::SetKeyHeld(Vk::Left, false);
    // to its end: the recorded pause goes by at once, then back to the table
    for (int i = 0; i < 5000 && Watching(); ++i) Frame();
    EXPECT_FALSE(Watching());
    EXPECT_EQ(Score, score);  // the game stood where it ended
    EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    EXPECT_EQ(GameType, 1);
    EXPECT_STREQ(WatchProblem(), "");

    // nothing of the player's files changed: no score, no save, no replay
    EXPECT_EQ(FilesOf(dir.Path()), before);
    EXPECT_EQ(RandomState(), randomBefore);
    EXPECT_TRUE(std::equal(countsBefore, countsBefore + 5, TrackPlayCounts));
    EXPECT_EQ(HighScores.tables[0][0].score, score);
    EXPECT_EQ(HighScores.nameEntry, 0);

    // Esc stops it at once
    Frame();
    Click(MenuHighScores, "procWatch1");
    ASSERT_TRUE(Watching());
    for (int i = 0; i < 10; ++i) Frame();
    Key(Vk::Escape);
    EXPECT_FALSE(Watching());
    EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    EXPECT_EQ(FilesOf(dir.Path()), before);
}

// A game played over a save and its load made the score: Watch plays it
// whole, from the new game through the saved level's start into the loaded
// game. With the first part's replay gone it starts at the load, saying so.
TEST_F(AppReplayTest, AHighScoreOfAGameOverASaveAndItsLoadIsWatchedWhole) {
    Start();
    StartGame(1);
    // the bot plays level 1 to its end; level 2 begins
    for (int i = 0; i < 20000 && CurrentLevel < 2 && CurrentScreen == SCREEN_PLAYING; ++i) {
        gametest::HoldDirection(gametest::BotStep());
        Frame(15 + i % 4);
    }
    gametest::HoldDirection(DIR_NONE);
    ASSERT_EQ(CurrentLevel, 2u) << "the bot did not finish level 1";
    const uint32_t framesToLevel2 = GameRecorder.Current().end.frames;
    PlayFor(3);
    const uint32_t savedScore = static_cast<uint32_t>(LevelStartSnapshot.score);
    // saved, played on, then loaded (asked first)
    Key(Vk::Escape);
    Click(MenuPause, "procSave");
    Click(MenuSave, "procSlot1");
    for (int k : {'A', 'N', 'N'}) Key(k);
    Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    Click(MenuPause, "procResume");
    PlayFor(4);
    Key(Vk::Escape);
    Click(MenuPause, "procLoad");
    Click(MenuLoad, "procSlot1");
    Click(MenuMessageBox, "procYes");
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    ASSERT_EQ(CurrentLevel, 2u);
    ASSERT_EQ(Score, savedScore);
    PlayFor(5);
    const uint32_t finalScore = Score;
    Key(Vk::Escape);
    Click(MenuPause, "procEnd");
    Click(MenuMessageBox, "procYes");
    EndScreenToItsEnd();
    ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    Type("Ann");
    Key(Vk::Return);
    Frame();
    ASSERT_TRUE(WatchShown(1));
    const std::vector<std::string> files = Replays();
    ASSERT_EQ(files.size(), 2u);  // the game up to the load, and the loaded game
    EXPECT_EQ(ReadBack(files[0]).saves.size(), 1u);
    EXPECT_EQ(ReadBack(files[1]).start.fromSave, 1);

    Click(MenuHighScores, "procWatch1");
    ASSERT_TRUE(Watching()) << WatchProblem();
    EXPECT_EQ(CurrentLevel, 1u);  // from the game's start, not from the load
    EXPECT_EQ(Score, 0u);
    EXPECT_STREQ(WatchNote(), "");
    Key(Vk::Right);  // four times as fast
    bool sawLevel2Start = false;
    for (int i = 0; i < 20000 && Watching(); ++i) {
        Frame();
        if (CurrentLevel == 2 && Score == savedScore && WatchFramesPlayed() >= framesToLevel2) sawLevel2Start = true;
    }
    EXPECT_FALSE(Watching());
    EXPECT_TRUE(sawLevel2Start);
    EXPECT_STREQ(WatchProblem(), "");  // it went as recorded, through the join
    EXPECT_EQ(Score, finalScore);
    EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);

    // the first part gone: it starts at the load and says so
    fs::remove("replays/" + files[0]);
    Frame();
    Click(MenuHighScores, "procWatch1");
    ASSERT_TRUE(Watching()) << WatchProblem();
    EXPECT_EQ(CurrentLevel, 2u);
    EXPECT_EQ(Score, savedScore);
    Frame();
    EXPECT_STREQ(WatchNote(), "This replay begins with a loaded game: the part before it is not kept.");
    for (int i = 0; i < 20000 && Watching(); ++i) Frame();
    EXPECT_EQ(Score, finalScore);
    EXPECT_STREQ(WatchNote(), "");
}

// Watching, the band with the caption lies between the HUD's bar and the
// board, at every frame of the game: the board, and its nearest rows where
// the player mostly is, stay in sight. On the high-score screen the Watch
// button shows the keys' focus as the pointer's hover, its label lit and
// within the button in both languages.
TEST_F(AppReplayTest, TheReplayBandLeavesTheBoardInSightAndWatchShowsItsFocus) {
    Start();
    StartGame(1);
    PlayFor(6);
    Key(Vk::Escape);
    Click(MenuPause, "procEnd");
    Click(MenuMessageBox, "procYes");
    EndScreenToItsEnd();
    ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    Type("Bo");
    Key(Vk::Return);
    Frame();
    const MenuButton* watch = Find(MenuHighScores, "btnWatch1");
    ASSERT_TRUE(watch && !watch->hidden);
    EXPECT_GE(watch->width, 0.11f);
    auto* dev = static_cast<RecordingDevice*>(app->GetDevice());
    // the colours of the label's glyphs
    auto labelColours = [&]() {
        dev->draws.clear();
        Frame();
        std::vector<Color> colours;
        for (const RecordedDraw& d : dev->draws) {
            if (d.screen.size() != 4 || d.colours.empty()) continue;
            const float x = (d.screen[0].x + d.screen[3].x) / 2 / 800, y = (d.screen[0].y + d.screen[3].y) / 2 / 600;
            // (the button's own image is not a glyph)
            if (std::abs(y - watch->yc) < watch->height / 3 && std::abs(x - watch->xc) < watch->width / 3 &&
                d.texture && static_cast<RecordedTexture*>(d.texture)->name.find("button") == std::string::npos)
                colours.push_back(d.colours[0]);
        }
        return colours;
    };
    std::vector<Color> plain = labelColours();
    ASSERT_FALSE(plain.empty());
    for (Color c : plain) EXPECT_EQ(c, 0xFFFFFFFFu);
    for (int i = 0; i < 4 && apptest::Driver::Focused(MenuHighScores) != "btnWatch1"; ++i) Key(Vk::Down);
    ASSERT_EQ(apptest::Driver::Focused(MenuHighScores), "btnWatch1");
    for (Color c : labelColours()) EXPECT_EQ(c, kWatchLabelLit);
    for (const char* language : {"ENGLISH", "DEUTSCH"}) {
        LanguageName = language;
        const float size = WatchLabelSize(*watch);
        EXPECT_GE(size, watch->height * 0.6f) << language;
        EXPECT_LE(TextWidth("Watch", size), watch->width - watch->height * 0.9f + 1e-4f) << language;
    }
    LanguageName = "ENGLISH";

    Key(Vk::Return);
    ASSERT_TRUE(Watching());
    const WatchBand band = WatchBandPlace();
    const float bandTop = (band.y - band.height / 2) * 600, bandBottom = (band.y + band.height / 2) * 600;
    // the board: the slab and the blocks, drawn as meshes of hundreds of vertices
    float boardTop = 600;
    int frames = 0;
    while (Watching() && frames < 5000) {
        dev->draws.clear();
        Frame();
        ++frames;
        // the view of play (the camera of a level's start and end looks from
        // higher up; a life lost, the player comes back through the air)
        if (CurrentScreen != SCREEN_PLAYING || LevelIntro != 1 || LevelOutro != 1 || CameraLift > 0.01f ||
            Respawn != 1)
            continue;
        for (const RecordedDraw& d : dev->draws) {
            if (d.format != VertexFormat::Mesh) continue;
            for (const Vec4& v : d.screen) {
                if (v.x < 0 || v.x >= 800 || v.y < 0 || v.z < 0 || v.z > 1 || v.w <= 0) continue;  // in sight
                if (d.screen.size() >= 300) boardTop = std::min(boardTop, v.y);
            }
        }
    }
    ASSERT_GT(frames, 10);
    ASSERT_LT(boardTop, 600.0f) << "no board drawn";
    EXPECT_LE(bandBottom, boardTop) << "the band covers the board";
    EXPECT_GE(bandTop, 0.075f * 600);  // below the HUD's values
}

TEST_F(AppReplayTest, ADamagedOrForeignReplayIsNotWatched) {
    Start();
    StartGame(1);
    PlayFor(3);
    Key(Vk::Escape);
    Click(MenuPause, "procEnd");
    Click(MenuMessageBox, "procYes");
    EndScreenToItsEnd();
    ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    Type("Bo");
    Key(Vk::Return);
    const std::string file = "replays/" + Replays().at(0);
    const std::string good = dir.Read(file);
    const std::string mission = dir.Read("mission1.dat");
    struct Case {
        const char* what;
        std::string replay, mission;
        const char* message;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2), mission,
         "The replay is damaged or from another version of the game."},
        {"one byte changed", std::string(good).replace(100, 1, 1, static_cast<char>(good[100] ^ 4)), mission,
         "The replay is damaged or from another version of the game."},
        {"other levels", good, mission + "\n", "The replay was recorded with other levels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write(file, c.replay);
        dir.Write("mission1.dat", c.mission);
        Frame();
        ASSERT_TRUE(WatchShown(1));
        Click(MenuHighScores, "procWatch1");
        EXPECT_FALSE(Watching());
        EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
        EXPECT_STREQ(WatchProblem(), c.message);
        Frame();  // the message is drawn over the table
    }
    dir.Write(file, good);
    dir.Write("mission1.dat", mission);
    Click(MenuHighScores, "procWatch1");
    EXPECT_TRUE(Watching());
}

TEST_F(AppReplayTest, SavingLoadingAndClosingEachEndARecordingThatReproducesItsGame) {
    Start();
    StartGame(2);
    PlayFor(3);
    // a save and its name in between change nothing of the game
    Key(Vk::Escape);
    Click(MenuPause, "procSave");
    Click(MenuSave, "procSlot1");
    for (const char* k = "ZED"; *k; ++k) Key(*k);
    Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    Click(MenuPause, "procResume");
    PlayFor(3);
    // the saved game loaded over it
    Key(Vk::Escape);
    Click(MenuPause, "procLoad");
    Click(MenuLoad, "procSlot1");
    ASSERT_TRUE(MessageBoxIsQuestion());  // over the running game
    Click(MenuMessageBox, "procYes");
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    ASSERT_EQ(Replays().size(), 1u);
    EXPECT_EQ(ReadBack(Replays()[0]).end.reason, REPLAY_END_LOADED);
    EXPECT_TRUE(GameRecorder.Active());
    EXPECT_EQ(GameRecorder.Current().start.fromSave, 1);
    PlayFor(2);
    // the window closed during play
    app->HandleMessage(app->GetWindow(), Msg::Close, 0, 0);
    const std::vector<std::string> files = Replays();
    ASSERT_EQ(files.size(), 2u);
    const Replay first = ReadBack(files[0]), second = ReadBack(files[1]);
    EXPECT_EQ(second.end.reason, REPLAY_END_CLOSED);
    EXPECT_EQ(second.start.fromSave, 1);
    EXPECT_EQ(second.start.gameType, 2);
    int pauses = 0;
    for (const ReplayEvent& e : first.events) pauses += e.kind == REPLAY_PAUSE;
    EXPECT_EQ(pauses, 2);
    app.reset();
    LevelStartedHook = nullptr;  // no scene without the application
    plat::script::Reset();
    ExpectReproduces(first);
    ExpectReproduces(second);
}

TEST(ReplayTexts, EveryTextIsTranslatedAndOnTheFontSheet) {
    const std::string lang = std::string(QV_GAME_DIR) + "/language.ini";
    for (const std::string& name : plat::ProfileSectionNames(lang.c_str())) {
        const char* section = name.c_str();
        std::string symbols;
        ASSERT_TRUE(plat::ProfileGetString(section, "SymbolList", symbols, lang.c_str()));
        for (const char* text : ReplayScreenTexts()) {
            std::string shown = text, v;
            const bool found = plat::ProfileGetString(section, text, v, lang.c_str()) && !v.empty();
            if (name != "ENGLISH") {
                EXPECT_TRUE(found) << section << ": no translation of '" << text << "'";
            }
            if (found) shown = v;
            for (char ch : shown) EXPECT_NE(symbols.find(ch), std::string::npos) << section << ": '" << ch << "' of " << text;
        }
    }
}

TEST_F(AppReplayTest, TheMusicDrawsNoNumberOfTheGame) {
    Start();
    MusicEnabled = 1;
    const uint32_t before = RandomState();
    for (int i = 0; i < 7; ++i) PlayNextTrack();
    EXPECT_EQ(RandomState(), before);
    MusicEnabled = 0;
}

// ---- the command line -------------------------------------------------------

int RunGame(const std::string& args, std::string* out = nullptr) {
    // a run that would not end is stopped (and fails): no test waits for ever
    const std::string cmd = "timeout 120 " + std::string(QV_GAME_DIR) + "/quorvale " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    const int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The data set laid out in the current folder, so the game runs portable
// there (the folders are linked, the files copied so a test may change them).
void LayOutDataSet() {
    ASSERT_TRUE(qvtest::LayOutDataSet(fs::current_path().string()));
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        LayOutDataSet();
        ReplayFinishedHook = Capture;
        plat::script::Reset();
        ResetShellGlobals();
        ResetGameSession();
        uint32_t ms = 5000;
        plat::script::SetClock(ms);
        AppTime = LoopTime(ms);
        GameType = 1;
        ASSERT_EQ(NewGame(), 1);
        GameRecorder.Begin(0);
        for (int i = 0; i < 150; ++i) {  // about 2.5 seconds
            gametest::HoldDirection(gametest::BotStep());
            ms += 16 + i % 2;
            plat::script::SetClock(ms);
            AppTime = LoopTime(ms);
            UpdateGame();
        }
        gametest::HoldDirection(DIR_NONE);
        GameRecorder.Finish(REPLAY_END_QUIT);
        recorded = g_captured;
        ASSERT_TRUE(WriteReplayFile("game.qvr", recorded));
    }
    void TearDown() override { ReplayFinishedHook = nullptr; }
    qvtest::TempDir dir;
    Replay recorded;
};

TEST_F(CommandLineTest, VerifyPlaysWithoutWindowAndSaysWhetherItReproduces) {
    std::string out;
    ASSERT_EQ(RunGame("--replay game.qvr --verify", &out), 0) << out;
    char expected[128];
    std::snprintf(expected, sizeof expected, "score %u level %u lives %u frames %u state %016llx", recorded.end.score,
                  recorded.end.level, recorded.end.lives, recorded.end.frames,
                  static_cast<unsigned long long>(recorded.end.stateHash));
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_NE(out.find("reproduced"), std::string::npos) << out;
    EXPECT_FALSE(dir.Exists("replays"));  // nothing recorded, nothing written
    EXPECT_FALSE(dir.Exists("scores.ini"));
    EXPECT_FALSE(dir.Exists("config.ini"));

    Replay other = recorded;
    other.end.stateHash ^= 0x10;
    ASSERT_TRUE(WriteReplayFile("other.qvr", other));
    EXPECT_EQ(RunGame("--replay other.qvr --verify", &out), 1) << out;
    EXPECT_NE(out.find("does not reproduce"), std::string::npos) << out;

    struct Case {
        const char* what;
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"no such file", "--replay none.qvr --verify", 2, "cannot be read"},
        {"cut short", "--replay cut.qvr --verify", 2, "cut short"},
        {"other levels", "--replay game.qvr --verify", 2, "another mission file"},
        {"no file named", "--replay", 2, "needs a value (FILE)"},
        {"verify alone", "--verify", 2, "--verify needs --replay FILE"},
        {"an unknown option", "--replay game.qvr --fast", 2, "unknown option"},
    };
    const std::string bytes = dir.Read("game.qvr");
    dir.Write("cut.qvr", bytes.substr(0, bytes.size() - 9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "other levels") {
            std::string m = dir.Read("mission1.dat");
            m[m.find("PLAYER")] = 'p';
            dir.Write("mission1.dat", m);
        }
        EXPECT_EQ(RunGame(c.args, &out), c.code) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST_F(CommandLineTest, ReplayPlaysInTheWindowAndEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const auto before = FilesOf(dir.Path());
    std::string out;
    EXPECT_EQ(RunGame("--replay game.qvr", &out), 0) << out;
    const std::string log = dir.Read("applog.htm");
    EXPECT_EQ(log.find("replay stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not end as recorded"), std::string::npos) << log;
    EXPECT_EQ(FilesOf(dir.Path()), before);  // no replay, score or option written
    // refused before a window opens
    dir.Write("bad.qvr", "QVRP");
    EXPECT_EQ(RunGame("--replay bad.qvr", &out), 2) << out;
}

}  // namespace
