// The game as a whole: new game, whole-level runs, deaths and the return
// flight, time limit, completion, fades, pause, and the order of one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fixtures/game/level_builder.h"

#include "support/temp_dir.h"

namespace {

using namespace gametest;

std::string MapLine(const char* row) {
    std::string s;
    for (int c = 0; c < 17; ++c) {
        char ch = row[c];
        s += ch == '.' ? "1" : ch == '#' ? "0" : "2";
        s += c < 16 ? " " : "\n";
    }
    return s;
}

// Level 1: three path cells in row 1; level 2: five cells in row 3 and a
// crossing column. The player starts at the left end of each.
std::string TwoLevelMission() {
    std::string s;
    const char* blank = "#################";
    s += "LEVEL (1)\nMAP{\n";
    for (int r = 0; r < 17; ++r) s += MapLine(r == 1 ? "#...#############" : blank);
    s += "}\nTEXTURES{\nsky.bmp 2\nslab.bmp 4\nblock.bmp 1\n}\nBONUSES{\n}\nBRIDGES{\n}\nENEMIES{\n}\nPLAYER (1, 1)\n\n";
    s += "LEVEL (2)\nMAP{\n";
    for (int r = 0; r < 17; ++r) s += MapLine(r == 3 ? "#.....###########" : r == 4 ? "###.#############" : blank);
    s += "}\nTEXTURES{\nsky.bmp 2\nslab.bmp 4\nblock.bmp 1\n}\nBONUSES{\n}\nBRIDGES{\n}\nENEMIES{\n}\nPLAYER (1, 3)\n";
    return s;
}

class SessionTest : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        ResetAll();
        dir.Write("mission2.dat", TwoLevelMission());
        GameType = 2;
    }
};

TEST_F(SessionTest, NewGameStartsLevelOne) {
    Score = 99;
    EXPECT_EQ(NewGame(), 1);
    EXPECT_EQ(LevelCount, 2u);
    EXPECT_EQ(CurrentLevel, 1u);
    EXPECT_EQ(Player.lives, 3u);
    EXPECT_EQ(Score, 0u);
    EXPECT_EQ(TimeLimit, 60.0f);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(Played("arrive.wav"), 1);
    EXPECT_EQ(CrystalsTotal, 3u);
    EXPECT_EQ(Player.height, DropHeight);
    EXPECT_EQ(Player.x, CellCentre(1, 1).x);
    EXPECT_EQ(Player.angle, kHeadingDown);
    EXPECT_EQ(LevelIntro, 0.0f);
    EXPECT_EQ(LevelOutro, 1.0f);
    EXPECT_EQ(LevelStartSnapshot.gameType, 2);
    EXPECT_EQ(LevelStartSnapshot.level, 1);
    EXPECT_EQ(LevelStartSnapshot.score, 0);
    EXPECT_EQ(LevelStartSnapshot.lives, 3);
    EXPECT_EQ(EndFade, 1.0f);
    EXPECT_EQ(GameCompleted, 0);
}

// A mission file that gives no level starts no game: the screen stays and
// nothing of the game in progress (paused behind the load screen) is touched.
TEST_F(SessionTest, NewGameWithoutLevelsDoesNotStart) {
    std::string bare = "LEVEL\nMAP{\n";  // counts no level but refills the current record
    for (int i = 0; i < 289; ++i) bare += "2 ";
    bare += "\n}\nPLAYER (9, 9)\n";
    struct {
        const char* name;
        std::string text;
        bool file;
    } cases[] = {{"missing file", "", false},
                 {"no level header", "MAP{\n}\nPLAYER (1, 1)\n", true},
                 {"empty file", "", true},
                 {"bare level header", bare, true}};
    for (auto& k : cases) {
        ResetAll();
        GameType = 2;
        ASSERT_EQ(NewGame(), 1);  // two levels
        Land(40);
        PauseGame();
        ClearGameSampleLog();
        const LevelData before = Levels[1];
        GameType = 3;
        if (k.file) dir.Write("mission3.dat", k.text);
        else std::remove(dir.File("mission3.dat").c_str());
        Score = 77;
        Player.lives = 1;
        EXPECT_EQ(NewGame(), 0) << k.name;
        EXPECT_EQ(CurrentScreen, SCREEN_PAUSE) << k.name;
        EXPECT_EQ(Score, 77u) << k.name;
        EXPECT_EQ(Player.lives, 1u) << k.name;
        EXPECT_EQ(LevelCount, 2u) << k.name;
        EXPECT_EQ(CurrentLevel, 1u) << k.name;
        EXPECT_EQ(std::memcmp(&Levels[1].map, &before.map, sizeof before.map), 0) << k.name;
        EXPECT_EQ(Levels[1].playerColumn, before.playerColumn) << k.name;
        EXPECT_EQ(Played("arrive.wav"), 0) << k.name;
        EXPECT_NE(dir.Read("applog.htm").find("mission3.dat holds no level"), std::string::npos) << k.name;
    }
}

struct RunResult {
    uint32_t score;
    float timeLeft;
    uint32_t level;
    int frames;
    float x, y;
};

// From the drop to the level bonus and the start of level 2, holding Right.
RunResult PlayLevelOne() {
    ResetAll();
    GameType = 2;
    NewGame();
    plat::script::SetKeyHeld(Vk::Right, true);
    RunResult r{};
    int frames = 0;
    Frame(40);  // the first frame of the run moves nothing
    EXPECT_EQ(FrameDelta, 0.0f);
    EXPECT_EQ(Player.height, DropHeight);
    while (LevelOutro == 1 && frames < 2000) {
        Frame(40);
        ++frames;
    }
    EXPECT_EQ(Score, 3u);
    EXPECT_EQ(CrystalsLeft, 0u);
    EXPECT_EQ(Played("level.wav"), 1);
    EXPECT_EQ(Played("collect.wav"), 3);
    float lastHeight = Player.height;
    while (CurrentLevel == 1 && frames < 4000) {
        Frame(40);
        ++frames;
        if (CurrentLevel == 1) {
            EXPECT_GE(Player.height, lastHeight);  // rises out of the level
            lastHeight = Player.height;
            EXPECT_NEAR(CameraLift, LevelOutro / 2, 1e-6f);
        }
    }
    r.score = Score;
    r.timeLeft = TimeLeft;  // the value the bonus used (recomputed next frame)
    r.level = CurrentLevel;
    r.frames = frames;
    r.x = Player.x;
    r.y = Player.y;
    return r;
}

TEST_F(SessionTest, DeterministicRunFromTheDropToTheNextLevel) {
    RunResult a = PlayLevelOne();
    EXPECT_EQ(a.level, 2u);
    EXPECT_EQ(a.score, 3u + 30u + static_cast<uint32_t>(a.timeLeft));
    EXPECT_GT(a.timeLeft, 50.0f);
    EXPECT_EQ(Played("arrive.wav"), 2);
    EXPECT_EQ(CrystalsTotal, 6u);
    EXPECT_EQ(LevelStartSnapshot.level, 2);
    EXPECT_EQ(LevelStartSnapshot.score, static_cast<int32_t>(a.score));
    EXPECT_EQ(Player.height, DropHeight);
    EXPECT_EQ(TimeLimit, 60.0f);
    // the fade-in of the new level runs alongside play
    Frame(40);
    Frame(400);
    EXPECT_GT(LevelIntro, 0.0f);
    EXPECT_LT(LevelIntro, 1.0f);
    EXPECT_NEAR(SceneBrightness, LevelIntro, 1e-6f);
    EXPECT_NEAR(LevelCaptionAlpha, 1 - LevelIntro, 1e-6f);
    // the same inputs give the same game
    dir.Write("mission2.dat", TwoLevelMission());
    RunResult b = PlayLevelOne();
    EXPECT_EQ(b.score, a.score);
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_EQ(b.timeLeft, a.timeLeft);
    EXPECT_EQ(b.x, a.x);
}

TEST_F(SessionTest, LastLevelCompletesTheGame) {
    NewGame();
    StartLevel(2);
    Score = 100;
    Player.lives = 2;
    for (uint32_t i = 1; i < PickupCount;) RemovePickup(i);  // only the start cell's crystal is left
    Land(40);
    EXPECT_EQ(GameCompleted, 1);
    EXPECT_EQ(EndFade, 0.0f);
    EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
    EXPECT_EQ(EndScreenStart, AppTime);
    EXPECT_EQ(Played("gamecomp.wav"), 1);
    EXPECT_EQ(Score, 101u + 20u + static_cast<uint32_t>(TimeLeft));
    // the game stands still on the end screen
    float x = Player.x;
    Frames(10, 40);
    EXPECT_EQ(Player.x, x);
}

TEST_F(SessionTest, DeathFlightAndReturn) {
    NewGame();
    AddEnemy(1, 0, 5, 3, 1);  // a hunter at the far end of the row
    Land(40);
    const uint32_t crystalsBefore = CrystalsLeft;
    int frames = 0;
    while (Respawn == 1 && frames++ < 500) Frame(40);
    ASSERT_LT(Respawn, 1.0f);
    EXPECT_EQ(Player.lives, 2u);
    EXPECT_EQ(Played("death.wav"), 1);
    const float deathTime = AppTime;
    const float dx = DeathPosition[0], dh = DeathPosition[2];
    EXPECT_GT(Respawn, 0.0f);  // the flight started in the frame of the death
    // half-way: a straight line from the death point to the start
    while (Respawn < 0.5f) Frame(40);
    EXPECT_NEAR(Player.x, Respawn * SpawnPosition[0] + (1 - Respawn) * dx, 1e-6f);
    EXPECT_NEAR(Player.height, Respawn * DropHeight + (1 - Respawn) * dh, 1e-6f);
    ASSERT_EQ(EnemyCount, 1u);
    float ex = Enemies[0].x;
    Frame(40);
    EXPECT_EQ(Enemies[0].x, ex);  // enemies hold still while the player returns
    while (Respawn != 1) Frame(40);
    EXPECT_NEAR(AppTime - deathTime, 1 / 0.3f, 0.1f);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(EnemyCount, 0u);
    EXPECT_EQ(Levels[1].enemies[0].spawned, 0);
    EXPECT_EQ(Player.height, DropHeight);
    EXPECT_EQ(Player.x, CellCentre(1, 1).x);
    EXPECT_EQ(CrystalsLeft, crystalsBefore);  // taken crystals stay taken
    EXPECT_EQ(TimeLimit, 60.0f);
    Frame(40);
    EXPECT_EQ(EnemyCount, 1u);  // back on its schedule
}

TEST_F(SessionTest, LastLifeEndsTheGameAfterTheFlight) {
    NewGame();
    Player.lives = 1;
    Land(40);
    ClearGameSampleLog();
    KillPlayer();
    const float deathTime = AppTime;
    int frames = 0;
    while (CurrentScreen == SCREEN_PLAYING && frames++ < 500) Frame(40);
    EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
    EXPECT_NEAR(AppTime - deathTime, 1 / 0.3f, 0.1f);
    EXPECT_EQ(GameCompleted, 0);
    EXPECT_EQ(EndFade, 0.0f);
    EXPECT_EQ(EndScreenStart, AppTime);
    EXPECT_EQ(Played("gameover.wav"), 1);
    EXPECT_EQ(Played("arrive.wav"), 0);
    EXPECT_EQ(Player.lives, 0u);
}

TEST_F(SessionTest, TimeWarningsAndTimeOut) {
    NewGame();
    Land(40);
    ClearGameSampleLog();
    LevelStartTime = AppTime - 49.5f;  // 10.5 s left
    int perFrameMax = 0;
    while (Respawn == 1) {
        uint32_t before = GameSampleCount;
        Frame(100);
        int n = 0;
        for (uint32_t i = before; i < GameSampleCount; ++i)
            if (std::string(GameSampleLog[i % kGameSampleLogSize]) == "timeout.wav") ++n;
        perFrameMax = std::max(perFrameMax, n);
        ASSERT_LT(LevelTime, 62.0f);
    }
    EXPECT_EQ(Played("timeout.wav"), 10);
    EXPECT_EQ(perFrameMax, 1);
    EXPECT_EQ(TimeLeft, 0.0f);
    EXPECT_EQ(Player.lives, 2u);
    EXPECT_EQ(Played("death.wav"), 1);
}

TEST_F(SessionTest, TimeBonusAndTheResetAfterDeath) {
    NewGame();
    Land(40);
    LevelStartTime = AppTime - 55;
    PickupCount = 0;
    AddPickup(1, 1, StandHeight, PICKUP_TIME);
    AddPickup(3, 1, StandHeight, PICKUP_CRYSTAL);
    Frame(0);
    EXPECT_NEAR(TimeLeft, 35.0f, 0.01f);
    KillPlayer();
    while (Respawn != 1) Frame(100);
    EXPECT_EQ(TimeLimit, 60.0f);
}

TEST_F(SessionTest, PauseDoesNotShortenTheTimeLeft) {
    NewGame();
    Land(40);
    Frame(40);
    const float levelTime = LevelTime;
    PauseGame();
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
    EXPECT_EQ(PauseStartTime, AppTime);
    for (int i = 0; i < 300; ++i) Frame(100);  // 30 s on the pause menu: nothing runs
    // resume as the pause menu does
    SwitchScreen(SCREEN_PLAYING);
    LevelStartTime += AppTime - PauseStartTime;
    PauseStartTime = -100;
    ClockPrev = -100;
    float x = Player.x, h = Player.height;
    Frame(0);
    EXPECT_EQ(FrameDelta, 0.0f);  // the first frame after a pause moves nothing
    EXPECT_EQ(Player.x, x);
    EXPECT_EQ(Player.height, h);
    EXPECT_NEAR(LevelTime, levelTime, 1e-3f);
}

TEST_F(SessionTest, LongFrameMovesItsWholeDistanceAtOnce) {
    NewGame();
    StartLevel(2);
    Land(40);
    plat::script::SetKeyHeld(Vk::Right, true);
    Frame(40);  // reads the key
    Frame(40);  // the turn out of the centre: a displacement of step x step
    EXPECT_EQ(Player.dir, DIR_RIGHT);
    float x = Player.x;
    Frame(500);
    EXPECT_NEAR(Player.x - x, 0.18f * 0.5f, 1e-4f);
}

TEST_F(SessionTest, LastCrystalAsTimeRunsOutCompletesWithTheLifeLost) {
    NewGame();
    StartLevel(2);
    Land(40);
    // leave one crystal, under the player, taken in the frame the time runs out
    PickupCount = 0;
    AddPickup(2, 3, StandHeight, PICKUP_CRYSTAL);
    PutPlayer(2, 3);
    Score = 0;
    LevelStartTime = AppTime + 0.1f - 60;
    Frame(100);
    EXPECT_EQ(TimeLeft, 0.0f);
    EXPECT_EQ(Player.lives, 2u);
    EXPECT_EQ(GameCompleted, 1);
    EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
    EXPECT_EQ(Score, 1u + 20u);
}

TEST_F(SessionTest, CompletionNeedsTheLevelNumbersToAddUp) {
    NewGame();
    // a level number past LevelCount can never complete
    MakeLevel(5, {"#################", "#.###############"}, 1, 1);
    StartLevel(5);
    Land(40);
    Frames(10, 40);
    EXPECT_EQ(CrystalsLeft, 0u);
    EXPECT_EQ(LevelOutro, 1.0f);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    // a level without path cells is complete at once
    MakeLevel(1, {}, 1, 1);
    StartLevel(1);
    Frame(40);
    EXPECT_EQ(LevelOutro, 0.0f);
    // a level outside the table (a damaged saved game) plays as an empty board
    StartLevel(77);
    Frames(5, 40);
    EXPECT_EQ(PickupCount, 0u);
}

TEST_F(SessionTest, LevelBonusArithmetic) {
    Score = 500;
    Player.lives = 2;
    TimeLeft = 17.8f;
    AddLevelBonus();
    EXPECT_EQ(Score, 537u);
}

TEST_F(SessionTest, FadeSteps) {
    FrameDelta = 0.5f;
    LevelIntro = 0;
    LevelIntroStep();
    EXPECT_EQ(LevelIntro, 0.25f);
    EXPECT_EQ(SceneBrightness, 0.25f);
    EXPECT_EQ(CameraLift, 0.375f);
    EXPECT_EQ(LevelCaptionAlpha, 0.75f);
    FrameDelta = 2;
    LevelIntroStep();
    EXPECT_EQ(LevelIntro, 1.0f);
    EXPECT_EQ(SceneBrightness, 0.25f);  // the last step's values stay
    FrameDelta = 0.5f;
    EndFade = 0;
    EndFadeStep();
    EXPECT_EQ(EndFade, 0.25f);
    EXPECT_EQ(CameraLift, 0.125f);
    EXPECT_EQ(SceneBrightness, 0.875f);
    FrameDelta = 10;
    EndFadeStep();
    EXPECT_EQ(EndFade, 1.0f);
}

// The end fade takes 2 s of drawn frames, whatever the frame that ended the
// game: one of no length (a last level without path cells ends in its first
// frame), a long one (a half-second hitch), or game frames longer than the
// drawn ones.
TEST_F(SessionTest, EndFadeLastsTwoSecondsOfDrawnFrames) {
    struct {
        const char* name;
        bool blocksOnly;
        bool gameOver;
        uint32_t gameFrameMs;
    } cases[] = {
        {"completed in a frame of no length", true, false, 40},
        {"completed after a half-second frame", false, false, 500},
        {"game over after 40 ms frames", false, true, 40},
    };
    for (auto& k : cases) {
        ResetAll();
        // one path cell: landing on it takes the only crystal; two: one stays
        if (k.blocksOnly) MakeLevel(1, {}, 1, 1);
        else MakeLevel(1, {"#################", k.gameOver ? "#..##############" : "#.###############"}, 1, 1);
        StartOn(1, k.gameOver ? 1 : 3);
        if (k.gameOver) {
            Land(40);
            KillPlayer();
        }
        int frames = 0;
        while (CurrentScreen == SCREEN_PLAYING && frames++ < 500) Frame(k.gameFrameMs);
        ASSERT_EQ(CurrentScreen, SCREEN_GAME_END) << k.name;
        ASSERT_EQ(GameCompleted, k.gameOver ? 0 : 1) << k.name;
        ASSERT_EQ(EndFade, 0.0f) << k.name;
        // drawn end-screen frames, 16 ms apart
        for (int i = 0; i < 62; ++i) {
            SetTime(NowMs + 16);
            EndFadeStep();
        }
        EXPECT_NEAR(EndFade, 0.496f, 0.01f) << k.name;  // 0.992 s
        EXPECT_NEAR(CameraLift, EndFade / 2, 1e-6f) << k.name;
        EXPECT_NEAR(SceneBrightness, 1 - EndFade / 2, 1e-6f) << k.name;
        for (int i = 0; i < 62; ++i) {
            SetTime(NowMs + 16);
            EndFadeStep();
        }
        EXPECT_LT(EndFade, 1.0f) << k.name;  // 1.984 s
        for (int i = 0; i < 2; ++i) {
            SetTime(NowMs + 16);
            EndFadeStep();
        }
        EXPECT_EQ(EndFade, 1.0f) << k.name;
    }
}

TEST_F(SessionTest, EndScreenInput) {
    struct { uint32_t message, p1; bool confirms; } cases[] = {
        {Msg::LButtonDown, kMouseLButton, true}, {Msg::RButtonDown, kMouseRButton, true},
        {Msg::KeyDown, Vk::Return, true},        {Msg::KeyDown, Vk::Space, true},
        {Msg::KeyDown, Vk::Escape, true},        {Msg::KeyDown, 'A', false},
        {Msg::KeyUp, Vk::Return, false},         {Msg::MouseMove, 0, false},
    };
    for (auto& k : cases) {
        ClearGameSampleLog();
        SceneBrightness = 0.5f;
        EndScreenMessage(k.message, k.p1, 0);
        EXPECT_EQ(Played("choose.wav"), k.confirms ? 1 : 0) << k.message << " " << k.p1;
        EXPECT_EQ(SceneBrightness, k.confirms ? 1.0f : 0.5f);
    }
}

}  // namespace
