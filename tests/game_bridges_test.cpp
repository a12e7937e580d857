// Bridges over gaps, the arch, and the buttons.
#include <gtest/gtest.h>

#include "fixtures/game/level_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

// Row 4: path at columns 1..4 and 10..14, a gap at 5..9 spanned by a bridge
// lowered by the button at (2, 4).
class BridgeTest : public ::testing::Test {
protected:
    qvtest::TempDir dir_;  // the log and any file the game writes go here
    void SetUp() override {
        ResetAll();
        MakeLevel(1,
                  {
                      "#################",
                      "#################",
                      "#################",
                      "#################",
                      "#....     .....##",
                  },
                  1, 4);
        AddBridge(1, 5, 4, 9, 4, true, 2, 4);
        StartOn();
        Land();
        ClearGameSampleLog();
    }
};

TEST_F(BridgeTest, RaisedBridgeIsClosed) {
    EXPECT_FALSE(FindLoweredBridge(6, 4));
    EXPECT_FALSE(CanOccupy(CellCentre(5, 4).x, CellCentre(5, 4).y));
    PutPlayer(3, 4);
    Player.dir = DIR_RIGHT;
    for (int i = 0; i < 40; ++i) MovePlayer();
    EXPECT_EQ(Player.x, CellCentre(4, 4).x);
    EXPECT_EQ(Player.dir, DIR_NONE);
}

TEST_F(BridgeTest, ButtonLowersOnceWithOneSoundUsingTheCellBeforeTheMove) {
    plat::script::SetKeyHeld(Vk::Right, true);
    Frame(50);  // reads the key
    int frames = 0;
    while (PlayerCell().column != 2 && frames++ < 100) Frame(50);
    ASSERT_EQ(PlayerCell().column, 2);
    // the frame that entered the button's cell tested the cell before it
    EXPECT_EQ(Levels[1].bridges[0].lowered, 0);
    Frame(50);
    EXPECT_EQ(Levels[1].bridges[0].lowered, 1);
    EXPECT_EQ(Played("bridge.wav"), 1);
    plat::script::SetKeyHeld(Vk::Right, false);
    Player.stopRequested = 1;
    Frames(20, 50);
    EXPECT_EQ(Played("bridge.wav"), 1);  // standing on it plays nothing more
    EXPECT_TRUE(FindLoweredBridge(7, 4));
}

TEST_F(BridgeTest, OneButtonLowersEveryBridgeItServes) {
    AddBridge(1, 12, 4, 12, 8, true, 2, 4);
    AddBridge(1, 13, 4, 13, 8, true, 3, 4);
    PutPlayer(2, 4);
    PressButtons(2, 4);
    EXPECT_EQ(Levels[1].bridges[0].lowered, 1);
    EXPECT_EQ(Levels[1].bridges[1].lowered, 1);
    EXPECT_EQ(Levels[1].bridges[2].lowered, 0);
    EXPECT_EQ(Played("bridge.wav"), 2);
}

TEST_F(BridgeTest, NoPressAboveTheFloor) {
    PutPlayer(2, 4);
    Player.height = StandHeight + 0.01f;
    PressButtons(2, 4);
    EXPECT_EQ(Levels[1].bridges[0].lowered, 0);
}

TEST_F(BridgeTest, ArchHeights) {
    Levels[1].bridges[0].lowered = 1;
    Actor a;
    struct { float x; float expected; } cases[] = {
        {CellCentre(7, 4).x, StandHeight + 2 * CellSize},  // crest of a five-cell bridge
        {CellCentre(5, 4).x, StandHeight},                  // end-cell centre
        {CellCentre(5, 4).x - CellSize / 4, StandHeight},   // outer half of an end cell
        {CellCentre(9, 4).x + CellSize / 4, StandHeight},
    };
    for (auto& k : cases) {
        a.x = k.x;
        a.y = CellCentre(7, 4).y;
        Cell c = CellOf(a.x, a.y);
        ASSERT_TRUE(FindLoweredBridge(c.column, c.row));
        if (k.expected == StandHeight) EXPECT_EQ(BridgeHeight(a), StandHeight) << k.x;
        else EXPECT_NEAR(BridgeHeight(a), k.expected, 1e-6f);
    }
    // between: on the arch, rising towards the middle
    a.x = CellCentre(6, 4).x;
    float h6 = BridgeHeight(a);
    EXPECT_GT(h6, StandHeight);
    EXPECT_LT(h6, StandHeight + 2 * CellSize);
}

TEST_F(BridgeTest, SameCellBridgeAndOverlaps) {
    // both ends on one cell: no arch
    AddBridge(1, 3, 4, 3, 4, false);
    Actor a;
    a.x = CellCentre(3, 4).x + 0.01f;
    a.y = CellCentre(3, 4).y;
    ASSERT_TRUE(FindLoweredBridge(3, 4));
    EXPECT_EQ(FoundBridge, 1);
    EXPECT_EQ(BridgeHeight(a), StandHeight);
    // two lowered bridges on one cell: the first in the list decides
    Levels[1].bridges[0].lowered = 1;
    AddBridge(1, 7, 0, 7, 8, false);
    ASSERT_TRUE(FindLoweredBridge(7, 4));
    EXPECT_EQ(FoundBridge, 0);
    // off the grid: never a bridge
    EXPECT_FALSE(FindLoweredBridge(-1, 4));
    EXPECT_FALSE(FindLoweredBridge(17, 4));
}

TEST_F(BridgeTest, WalkingOverTheArch) {
    Levels[1].bridges[0].lowered = 1;
    PutPlayer(4, 4);
    plat::script::SetKeyHeld(Vk::Right, true);
    Frame(50);
    float highest = 0;
    for (int i = 0; i < 200 && PlayerCell().column < 11; ++i) {
        Frame(50);
        if (Player.height > highest) highest = Player.height;
    }
    EXPECT_EQ(PlayerCell().column, 11);
    EXPECT_NEAR(highest, StandHeight + 2 * CellSize, 0.002f);
    EXPECT_EQ(Player.height, StandHeight);  // back on the floor beyond the bridge
}

TEST_F(BridgeTest, BridgesStayDownThroughADeath) {
    Levels[1].bridges[0].lowered = 1;
    KillPlayer();
    Frames(80, 50);
    EXPECT_EQ(Respawn, 1.0f);
    EXPECT_EQ(Levels[1].bridges[0].lowered, 1);
}

}  // namespace
