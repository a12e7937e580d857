// Board coordinates, grid operations, the player's movement and controls.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/game/level_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

// A plus-shaped crossing at (4, 4) with arms of three cells, and a dead-end
// corridor along row 8 from column 1 to 6.
void PlusLevel() {
    // The start cell is the crossing. The west, north and east arms are dead ends, but the south
    // arm runs on into row 8 at column 4.
    MakeLevel(1,
              {
                  "#################",
                  "####.############",
                  "####.############",
                  "####.############",
                  "#.......#########",
                  "####.############",
                  "####.############",
                  "####.############",
                  "#......##########",
              },
              4, 4);
}

class PlayerTest : public ::testing::Test {
protected:
    qvtest::TempDir dir_;  // the log and any file the game writes go here
    void SetUp() override {
        ResetAll();
        PlusLevel();
        StartOn();
        // Most tests call MovePlayer() directly, without a frame to set the time step, so it is
        // fixed at 0.1 s here. The player has not landed yet; tests that walk put it on the floor
        // first.
        FrameDelta = 0.1f;
    }
};

TEST(Board, CellOfAndCellCentre) {
    for (int c = 0; c < 17; ++c)
        for (int r = 0; r < 17; ++r) {
            BoardPoint p = CellCentre(c, r);
            Cell back = CellOf(p.x, p.y);
            ASSERT_EQ(back.column, c);
            ASSERT_EQ(back.row, r);
        }
    // The board spans 0.1 to 0.9 on both axes and has 17 cells a side: 0.8 / 17 = 0.0470588.
    EXPECT_NEAR(CellSize, 0.0470588f, 1e-6f);
    EXPECT_NEAR(StandHeight, 0.228f, 1e-6f);
    BoardPoint top = CellCentre(0, 0);
    EXPECT_NEAR(top.x, 0.1f + CellSize / 2, 1e-7f);
    EXPECT_NEAR(top.y, 0.9f - CellSize / 2, 1e-7f);  // row 0 at the top
    // Index 17 is one past the last cell. A point exactly on the right or bottom edge gets it for
    // that axis alone, while a point outside gets it for both. For 0.5 the index is 0.4 /
    // 0.0470588 = 8.5, cut to 8.
    struct { float x, y; int c, r; } cases[] = {
        {BoardMax, 0.5f, 17, 8},     // x exactly BoardMax: column 17
        {0.5f, BoardMin, 8, 17},
        {0.0999f, 0.5f, 17, 17},     // off the board
        {0.5f, 0.9001f, 17, 17},
        {BoardMin, BoardMax, 0, 0},
    };
    for (auto& k : cases) {
        Cell c = CellOf(k.x, k.y);
        EXPECT_EQ(c.column, k.c) << k.x << "," << k.y;
        EXPECT_EQ(c.row, k.r) << k.x << "," << k.y;
    }
    ResetAll();
    // Column 17 has no cell behind it, so CanOccupy() has to refuse the point and not look it up
    // in the map.
    EXPECT_FALSE(CanOccupy(BoardMax, CellCentre(16, 3).y));
}

// Only horizontal and vertical segments count, with both ends included and in either order.
// Movement uses this kind of test to notice that a step passes a cell centre.
TEST(Board, LiesOnSegment) {
    struct { BoardPoint p, a, b; bool on; } cases[] = {
        {{1, 1}, {1, 1}, {1, 1}, true},
        {{2, 1}, {1, 1}, {3, 1}, true},
        {{2, 1}, {3, 1}, {1, 1}, true},   // either order
        {{3, 1}, {1, 1}, {3, 1}, true},   // ends included
        {{4, 1}, {1, 1}, {3, 1}, false},
        {{1, 2}, {1, 1}, {1, 3}, true},
        {{1, 2}, {1, 3}, {1, 1}, true},
        {{2, 2}, {1, 1}, {3, 3}, false},  // diagonals are not segments here
        {{2, 1.5f}, {1, 1}, {3, 1}, false},
        {{1, 1}, {1, 1}, {2, 1}, true},   // a player standing at a centre passes it
    };
    for (auto& k : cases) EXPECT_EQ(LiesOnSegment(k.p, k.a, k.b), k.on) << k.p.x << "," << k.p.y;
}

TEST(Board, TurnTowards) {
    // Turning runs at one full turn per second, so 0.1 s allows about 0.628 rad; a target 0.1 rad
    // away is nearer than that and is taken exactly. In the fourth row -0.5 first becomes about
    // 5.78; from there the short way to 1.0 leads up across the full turn.
    struct { float angle, target, delta, expected; } cases[] = {
        {0, kPi / 2, 0.1f, kTwoPi * 0.1f},           // the short way up
        {0, 3 * kPi / 2, 0.1f, -kTwoPi * 0.1f},      // the short way is down, across 0 (normalised next time)
        {kPi, kPi + 0.1f, 0.1f, kPi + 0.1f},         // closer than one step: snaps
        {-0.5f, 1.0f, 0.01f, -0.5f + kTwoPi + kTwoPi * 0.01f},  // normalised first, then the short way up
        {kHeadingDown, kHeadingDown, 0.1f, kHeadingDown},
        {1, 2, 0, 1},                                // no time, no turn
    };
    for (auto& k : cases) {
        ResetAll();
        FrameDelta = k.delta;
        float a = k.angle;
        TurnTowards(a, k.target);
        EXPECT_NEAR(a, k.expected, 1e-5f) << k.angle << " -> " << k.target;
    }
}

TEST(Board, SmallOperations) {
    EXPECT_EQ(OppositeDirection(DIR_LEFT), DIR_RIGHT);
    EXPECT_EQ(OppositeDirection(DIR_DOWN), DIR_UP);
    EXPECT_EQ(OppositeDirection(DIR_NONE), DIR_NONE);
    // A value that is no direction gives DIR_NONE, the same as standing still.
    EXPECT_EQ(OppositeDirection(7), DIR_NONE);
    BoardPoint v = DirectionVector(DIR_DOWN, 0.5f);
    EXPECT_EQ(v.x, 0);
    // The y axis points up, although row numbers grow downwards, so moving down lowers y.
    EXPECT_EQ(v.y, -0.5f);
    ResetAll();
    FrameDelta = 1;
    // A second of free fall from 0.5 would end at 0.2, which is below the floor at about 0.228, so
    // the expected value comes out as StandHeight.
    EXPECT_FLOAT_EQ(FallStep(0.5f), 0.2f > StandHeight ? 0.2f : StandHeight);
    EXPECT_EQ(FallStep(StandHeight + 0.01f), StandHeight);  // never below the floor
}

TEST_F(PlayerTest, CanOccupyCentreLinesOfOpenCells) {
    BoardPoint c = CellCentre(4, 4);
    EXPECT_TRUE(CanOccupy(c.x, c.y));
    // An offset of 0.01 stays within the cell, whose half width is about 0.0235. What decides is
    // whether the neighbour on that side is open.
    EXPECT_TRUE(CanOccupy(c.x + 0.01f, c.y));   // towards an open neighbour
    EXPECT_TRUE(CanOccupy(c.x, c.y + 0.01f));
    EXPECT_FALSE(CanOccupy(c.x + 0.01f, c.y + 0.01f));  // off both centre lines
    BoardPoint end = CellCentre(7, 4);  // the east arm's last cell
    EXPECT_TRUE(CanOccupy(end.x, end.y));
    EXPECT_TRUE(CanOccupy(end.x - 0.01f, end.y));
    EXPECT_FALSE(CanOccupy(end.x + 0.01f, end.y));  // the half towards the block
    EXPECT_FALSE(CanOccupy(end.x, end.y + 0.001f));
    BoardPoint block = CellCentre(5, 5);
    EXPECT_FALSE(CanOccupy(block.x, block.y));
    // a lowered bridge opens cells whatever their code
    AddBridge(1, 5, 5, 5, 6, false);
    EXPECT_TRUE(CanOccupy(block.x, block.y));
}

TEST_F(PlayerTest, WalksToADeadEndAndStopsAtTheLastCentre) {
    PutPlayer(4, 4);
    Player.wantDir = DIR_RIGHT;
    // More steps than the three cells need, so the later calls also show that a player at rest
    // stays put.
    for (int i = 0; i < 20; ++i) MovePlayer();
    BoardPoint end = CellCentre(7, 4);
    // Compared exactly: on stopping the player is set onto the centre itself, so rounding from the
    // steps does not pile up.
    EXPECT_EQ(Player.x, end.x);
    EXPECT_EQ(Player.y, end.y);
    EXPECT_EQ(Player.dir, DIR_NONE);
    EXPECT_EQ(Player.wantDir, DIR_NONE);  // the wish is dropped
}

TEST_F(PlayerTest, TurnMovesByStepTimesLeftoverDistance) {
    BoardPoint c = CellCentre(4, 4);
    // Just short of the crossing, so that a single call passes the centre, the place where a wish
    // is taken.
    Player.x = c.x - 0.01f;
    Player.y = c.y;
    Player.height = StandHeight;
    Player.dir = DIR_RIGHT;
    Player.wantDir = DIR_UP;
    MovePlayer();
    const float step = PlayerSpeed * FrameDelta;
    // Written out in the same float arithmetic instead of using 0.01, because the subtraction
    // rounds and the position below is compared exactly.
    const float d = std::sqrt((c.x - (c.x - 0.01f)) * (c.x - (c.x - 0.01f)));
    EXPECT_EQ(Player.x, c.x);
    EXPECT_EQ(Player.y, c.y + step * (step - d));
    EXPECT_LT(Player.y - c.y, step - d);  // far shorter than the leftover distance
    EXPECT_EQ(Player.dir, DIR_UP);
    EXPECT_EQ(Player.wantDir, DIR_NONE);
}

// A wish for the opposite direction gets no special treatment: like a turn, it is kept until the
// player passes a centre.
TEST_F(PlayerTest, ReversalWaitsForTheNextCentre) {
    PutPlayer(1, 4);
    Player.dir = DIR_RIGHT;
    MovePlayer();  // leaves the centre
    float x = Player.x;
    Player.wantDir = DIR_LEFT;
    MovePlayer();
    EXPECT_GT(Player.x, x);  // still going right
    EXPECT_EQ(Player.dir, DIR_RIGHT);
    EXPECT_EQ(Player.wantDir, DIR_LEFT);
    // The limit of 20 makes a missing turn fail the check below instead of looping forever.
    for (int i = 0; i < 20 && Player.dir == DIR_RIGHT; ++i) MovePlayer();
    EXPECT_EQ(Player.dir, DIR_LEFT);
    EXPECT_EQ(CellOf(Player.x, Player.y).column, 2);  // turned back at the centre of column 2
}

TEST_F(PlayerTest, WishTowardsAClosedSideWaitsForAnOpening) {
    PutPlayer(1, 4);
    Player.dir = DIR_RIGHT;
    Player.wantDir = DIR_DOWN;  // closed at columns 1..3, open at the crossing
    for (int i = 0; i < 40 && Player.dir == DIR_RIGHT; ++i) {
        MovePlayer();
        if (Player.dir == DIR_RIGHT) {
            // Checked only while the player still walks right, since taking the turn clears the
            // wish.
            EXPECT_EQ(Player.wantDir, DIR_DOWN);
        }
    }
    EXPECT_EQ(Player.dir, DIR_DOWN);
    // The turn has to put x exactly on the column's centre line: off both centre lines,
    // CanOccupy() refuses every position.
    EXPECT_EQ(Player.x, CellCentre(4, 4).x);
}

TEST_F(PlayerTest, StopKeyStopsAtTheNextCentre) {
    PutPlayer(4, 7);
    Player.dir = DIR_UP;
    // Leaves the centre of row 7 first, so the next centre on the way up is that of row 6.
    MovePlayer();
    Player.stopRequested = 1;
    for (int i = 0; i < 10 && Player.dir != DIR_NONE; ++i) MovePlayer();
    EXPECT_EQ(Player.dir, DIR_NONE);
    EXPECT_EQ(Player.stopRequested, 0);
    BoardPoint c = CellCentre(4, 6);
    EXPECT_EQ(Player.x, c.x);
    EXPECT_EQ(Player.y, c.y);
    // pressed while standing: nothing visible
    Player.stopRequested = 1;
    MovePlayer();
    EXPECT_EQ(Player.x, c.x);
    EXPECT_EQ(Player.y, c.y);
    // The request is used up even while standing; left set, it would end the next walk at its
    // first centre.
    EXPECT_EQ(Player.stopRequested, 0);
}

TEST_F(PlayerTest, MoveKeysSetTheWishLaterKeysWin) {
    // Zeros fill unused places. "Later" means the order in which the function checks the keys, not
    // the order of pressing: up is held down before right in the last row and still wins. Space
    // sets only the stop request and leaves the wish alone. Vk::Clear is what the 5 on the numeric
    // keypad sends with Num Lock off.
    struct { int keys[3]; int wantDir; int stop; } cases[] = {
        {{Vk::Left, 0, 0}, DIR_LEFT, 0},
        {{Vk::Numpad0 + 4, 0, 0}, DIR_LEFT, 0},
        {{Vk::Right, 0, 0}, DIR_RIGHT, 0},
        {{Vk::Numpad0 + 6, 0, 0}, DIR_RIGHT, 0},
        {{Vk::Up, 0, 0}, DIR_UP, 0},
        {{Vk::Numpad0 + 8, 0, 0}, DIR_UP, 0},
        {{Vk::Down, 0, 0}, DIR_DOWN, 0},
        {{Vk::Numpad0 + 2, 0, 0}, DIR_DOWN, 0},
        {{Vk::Space, 0, 0}, DIR_NONE, 1},
        {{Vk::Numpad0 + 5, 0, 0}, DIR_NONE, 1},
        {{Vk::Clear, 0, 0}, DIR_NONE, 1},
        {{Vk::Left, Vk::Down, 0}, DIR_DOWN, 0},
        {{Vk::Up, Vk::Right, Vk::Space}, DIR_UP, 1},
    };
    for (auto& k : cases) {
        // Releases the keys of the case before, which would otherwise count as held in this one.
        plat::script::Reset();
        Player.wantDir = DIR_NONE;
        Player.stopRequested = 0;
        for (int key : k.keys)
            if (key) plat::script::SetKeyHeld(key, true);
        ReadMoveKeys();
        EXPECT_EQ(Player.wantDir, k.wantDir) << k.keys[0];
        EXPECT_EQ(Player.stopRequested, k.stop) << k.keys[0];
    }
    // releasing keeps the wish
    plat::script::Reset();
    Player.wantDir = DIR_LEFT;
    ReadMoveKeys();
    EXPECT_EQ(Player.wantDir, DIR_LEFT);
}

TEST_F(PlayerTest, PauseKeysAndTheRightButtonPause) {
    // Key messages carry virtual key codes, where a letter has its capital's value, so 'P' covers
    // both cases. The character message that follows a key press must not pause a second time.
    struct { uint32_t message, p1; bool pauses; } cases[] = {
        {Msg::KeyDown, Vk::Escape, true},
        {Msg::KeyDown, Vk::Pause, true},
        {Msg::KeyDown, 'P', true},
        {Msg::RButtonDown, kMouseRButton, true},
        {Msg::KeyDown, Vk::Space, false},
        {Msg::KeyUp, Vk::Escape, false},
        {Msg::Char, 'p', false},
        {Msg::LButtonDown, kMouseLButton, false},
    };
    for (auto& k : cases) {
        // A case that pauses leaves the pause screen open, and the next one needs the playing
        // screen again.
        SwitchScreen(SCREEN_PLAYING);
        AppTime = 42.5f;
        PauseStartTime = -100;
        PlayingScreenMessage(k.message, k.p1, 0);
        EXPECT_EQ(CurrentScreen == SCREEN_PAUSE, k.pauses) << k.message << " " << k.p1;
        // The pause stores the moment it began; a message that does not pause must leave the old
        // value of -100 in place.
        EXPECT_EQ(PauseStartTime, k.pauses ? 42.5f : -100.0f);
    }
}

TEST_F(PlayerTest, JoystickTranslationAndSteering) {
    // The axes rest at 32767, and small values mean left or up. A deflection of 12767 (20000) is
    // still ignored, one of 22767 (10000) counts. With both axes out, the larger one decides: at
    // (60000, 5000) it is 27233 against 27767, so up.
    struct { int x, y; int key; } moves[] = {
        {32767, 32767, 0},
        {32767, 10000, Vk::Up},
        {32767, 60000, Vk::Down},
        {60000, 32767, Vk::Right},
        {5000, 32767, Vk::Left},
        {40000, 20000, 0},       // inside the dead zone on both axes
        {60000, 5000, Vk::Up},   // y deflection larger: vertical
        {5000, 62000, Vk::Down},
        {60000, 60000, Vk::Right},  // equal deflections count as horizontal
    };
    for (auto& m : moves) {
        // The position packs x into the low 16 bits and y into the high ones. The shift is done
        // unsigned because a y of 60000 would not fit a signed 32-bit value.
        int32_t pos = static_cast<int32_t>((static_cast<uint32_t>(m.y) << 16) | static_cast<uint32_t>(m.x));
        EXPECT_EQ(TranslateJoystickMessage(Msg::Joy1Move, 0, pos), m.key) << m.x << "," << m.y;
    }
    EXPECT_EQ(TranslateJoystickMessage(Msg::Joy1ButtonDown, kJoyButton1 | kJoyButton1Changed, 0), Vk::Space);

    const int32_t left = static_cast<int32_t>((32767u << 16) | 1000u);
    Player.wantDir = DIR_NONE;
    PlayingScreenMessage(Msg::Joy1Move, 0, left);
    EXPECT_EQ(Player.wantDir, DIR_NONE);  // joystick off: ignored
    JoystickEnabled = 1;
    JoystickPresent = 1;
    PlayingScreenMessage(Msg::Joy1Move, 0, left);
    EXPECT_EQ(Player.wantDir, DIR_LEFT);
    PlayingScreenMessage(Msg::Joy1ButtonDown, kJoyButton1 | kJoyButton1Changed, 0);
    EXPECT_EQ(Player.stopRequested, 1);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);  // no joystick code pauses
    // The stick is still enabled, so this shows that both flags are needed, not just the setting.
    JoystickPresent = 0;
    Player.wantDir = DIR_NONE;
    PlayingScreenMessage(Msg::Joy1Move, 0, left);
    EXPECT_EQ(Player.wantDir, DIR_NONE);
}

TEST_F(PlayerTest, DropsInAndIgnoresKeysUntilLanded) {
    EXPECT_EQ(Player.height, DropHeight);
    plat::script::SetKeyHeld(Vk::Right, true);
    Frame(100);
    Frame(100);
    EXPECT_LT(Player.height, DropHeight);
    EXPECT_EQ(Player.dir, DIR_NONE);
    BoardPoint start = CellCentre(4, 4);
    int frames = 0;
    // An exact comparison works because the fall is cut off at StandHeight itself. The limit of
    // 100 frames ends the loop if the player never lands.
    while (Player.height != StandHeight && frames < 100) {
        EXPECT_EQ(Player.x, start.x);
        Frame(100);
        ++frames;
    }
    // The two frames before the loop are not counted, which makes the result up to 0.2 s short;
    // the tolerance covers that.
    EXPECT_NEAR(frames * 0.1f, (DropHeight - StandHeight) / FALL_SPEED, 0.25f);
    Frame(100);  // the wish read at the end of the landing frame is taken now
    EXPECT_EQ(Player.dir, DIR_RIGHT);
    EXPECT_GT(Player.x, start.x);
}

TEST_F(PlayerTest, HeadingFollowsTheDirection) {
    PutPlayer(4, 4);
    // Starts away from the new heading, so that the model really has to turn.
    Player.angle = Player.targetAngle = kHeadingDown;
    plat::script::SetKeyHeld(Vk::Right, true);
    Frame(100);  // reads the key
    // The target heading jumps to the new direction at once, while the drawn angle follows at its
    // own rate. A quarter turn takes 0.25 s, so the ten further frames are ample.
    Frames(3, 100);
    EXPECT_EQ(Player.targetAngle, 0.0f);
    Frames(10, 100);
    EXPECT_NEAR(Player.angle, 0.0f, 1e-5f);
}

}  // namespace
