// The order of one frame and its two clocks.
#include <gtest/gtest.h>

#include "fixtures/game/level_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

class UpdateTest : public ::testing::Test {
protected:
    qvtest::TempDir dir_;  // the log and any file the game writes go here
    void SetUp() override {
        ResetAll();
        MakeLevel(1, {"#################", "#.......#########", "#.#####.#########", "#.......#########"}, 1, 1);
        MakeLevel(2, {"#################", "#################", "#################", "#.....###########"}, 1, 3);
        StartOn(2);
        Land();
        ClearGameSampleLog();
    }
};

TEST_F(UpdateTest, KeysReadNowActInTheNextFrame) {
    Frame(50);
    const float x = Player.x;
    plat::script::SetKeyHeld(Vk::Right, true);
    Frame(50);
    EXPECT_EQ(Player.x, x);  // polled at the end of this frame
    EXPECT_EQ(Player.wantDir, DIR_RIGHT);
    Frame(50);
    EXPECT_EQ(Player.dir, DIR_RIGHT);
    EXPECT_GT(Player.x, x);
}

TEST_F(UpdateTest, DroppingClearsTheWishEveryFrame) {
    StartLevel(1);
    plat::script::SetKeyHeld(Vk::Down, true);
    while (Player.height > StandHeight) {
        Frame(50);
        EXPECT_EQ(Player.dir, DIR_NONE);
        EXPECT_EQ(Player.x, CellCentre(1, 1).x);
        EXPECT_EQ(Player.y, CellCentre(1, 1).y);
    }
}

TEST_F(UpdateTest, TwoClocks) {
    // the system clock moves things; AppTime drives the level time
    PutPlayer(1, 1);
    Player.dir = DIR_RIGHT;
    const float levelTime = LevelTime;
    plat::script::AdvanceClock(100);  // AppTime stands still
    NowMs += 100;
    UpdateGame();
    EXPECT_NEAR(FrameDelta, 0.1f, 1e-4f);
    EXPECT_GT(Player.x, CellCentre(1, 1).x);
    EXPECT_EQ(LevelTime, levelTime);
    // AppTime alone: the level time runs, nothing moves
    const float px = Player.x;
    AppTime += 1;
    UpdateGame();
    EXPECT_EQ(FrameDelta, 0.0f);
    EXPECT_EQ(Player.x, px);
    EXPECT_NEAR(LevelTime, levelTime + 1, 1e-5f);
}

TEST_F(UpdateTest, OutroStartsTheNextLevelAndTheFrameGoesOnWithIt) {
    // the last crystal of level 1 is taken: the outro begins in the same frame
    PickupCount = 0;
    AddPickup(1, 1, StandHeight, PICKUP_CRYSTAL);
    PutPlayer(1, 1);
    Frame(50);
    EXPECT_NEAR(LevelOutro, 0.5f * FrameDelta, 1e-6f);  // set to 0, then its first step in the same frame
    EXPECT_EQ(Played("level.wav"), 1);
    // no death during the outro, even with an enemy on the player
    Actor& e = Enemies[EnemyCount++];
    e = Actor{};
    e.x = Player.x;
    e.y = Player.y;
    e.height = Player.height;
    e.presence = 1;
    e.type = 1;
    Frame(50);
    EXPECT_EQ(Respawn, 1.0f);
    plat::script::SetKeyHeld(Vk::Right, true);
    while (CurrentLevel == 1) Frame(50);
    EXPECT_EQ(CurrentLevel, 2u);
    EXPECT_EQ(EnemyCount, 0u);
    EXPECT_EQ(Player.wantDir, DIR_RIGHT);  // the keys of that frame were read on the new level
    EXPECT_EQ(LevelIntro, 0.0f);
}

}  // namespace
