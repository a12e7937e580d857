// Enemies: appearing, the four behaviours, collisions, contact and debris.
#include <gtest/gtest.h>

#include <cmath>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

// Row 2: a corridor from column 1 to 9 with a side arm down column 5 to row
// 6; column 12: a corridor from row 1 to row 9. The player waits at (14, 12).
class EnemyTest : public ::testing::Test {
protected:
    qvtest::TempDir dir_;  // the log and any file the game writes go here
    void SetUp() override {
        ResetAll();
        MakeLevel(1,
                  {
                      "#################",
                      "############.####",
                      "#.........##.####",
                      "#####.######.####",
                      "#####.######.####",
                      "#####.######.####",
                      "#####.######.####",
                      "############.####",
                      "############.####",
                      "############.####",
                      "#################",
                      "#################",
                      "##############.##",
                  },
                  14, 12);
        StartOn();
        Land();
        ClearGameSampleLog();
        FrameDelta = 0.05f;
    }
    Actor& Place(int type, int column, int row, int dir = DIR_NONE) {
        Actor& e = Enemies[EnemyCount++];
        e = Actor{};
        BoardPoint c = CellCentre(column, row);
        e.x = c.x;
        e.y = c.y;
        e.height = StandHeight;
        e.presence = 1;
        e.type = type;
        e.dir = dir;
        e.angle = e.targetAngle = kHeadingDown;
        return e;
    }
};

TEST_F(EnemyTest, AppearsOnScheduleDropsThenDecides) {
    AddEnemy(1, LevelTime + 1.0f, 1, 3, 2);
    const float due = LevelTime + 1.0f;
    while (LevelTime <= due) {
        EXPECT_EQ(EnemyCount, 0u);
        Frame(50);
    }
    ASSERT_EQ(EnemyCount, 1u);
    const Actor& e = Enemies[0];
    EXPECT_EQ(e.x, CellCentre(3, 2).x);
    EXPECT_EQ(e.y, CellCentre(3, 2).y);
    EXPECT_LT(e.height, DropHeight);  // dropping from the frame it appeared
    EXPECT_EQ(e.presence, 1.0f);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.angle, kHeadingDown);
    while (Enemies[0].height > StandHeight) {
        EXPECT_EQ(Enemies[0].dir, DIR_NONE);  // no decision while dropping
        Frame(50);
    }
    EXPECT_NE(Enemies[0].dir, DIR_NONE);
    EXPECT_EQ(Levels[1].enemies[0].spawned, 1);
}

TEST_F(EnemyTest, RoamerStopsInADeadEndThenDrawsAgain) {
    Place(1, 8, 2, DIR_RIGHT);
    for (int i = 0; i < 40 && Enemies[0].dir == DIR_RIGHT; ++i) Frame(50);
    EXPECT_EQ(Enemies[0].dir, DIR_NONE);
    EXPECT_EQ(Enemies[0].x, CellCentre(9, 2).x);
    EXPECT_EQ(Enemies[0].y, CellCentre(9, 2).y);
    RandomSeed(99);
    const int expected = [] {
        RandomSeed(99);
        int d = RandomInt(0, 3);
        RandomSeed(99);
        return d;
    }();
    EnemyDecisions();
    EXPECT_EQ(Enemies[0].dir, expected);
}

TEST_F(EnemyTest, GridEnemiesMeetingTurnBack) {
    Place(1, 2, 2, DIR_RIGHT);
    Place(4, 5, 2, DIR_LEFT);
    bool turned = false;
    for (int i = 0; i < 60 && !turned; ++i) {
        Frame(50);
        turned = Enemies[0].dir == DIR_LEFT;
    }
    ASSERT_TRUE(turned);
    EXPECT_GE(Played("monsters.wav"), 1);
    float gap = Enemies[1].x - Enemies[0].x;
    EXPECT_LT(gap, CellSize + 0.02f);
    EXPECT_GT(gap, 0);  // they never pass through each other
}

TEST_F(EnemyTest, FreezeHoldsEveryoneAndTheirHeadings) {
    Actor& a = Place(1, 2, 2, DIR_RIGHT);
    a.angle = 0.3f;
    a.targetAngle = 0.3f;
    Actor& h = Place(3, 5, 5);
    h.targetAngle = 1.0f;
    h.angle = 1.0f;
    FreezeStart = LevelTime;
    BoardPoint before0{Enemies[0].x, Enemies[0].y}, before1{Enemies[1].x, Enemies[1].y};
    Frames(20, 50);
    EXPECT_EQ(Enemies[0].x, before0.x);
    EXPECT_EQ(Enemies[0].y, before0.y);
    EXPECT_EQ(Enemies[1].x, before1.x);
    EXPECT_EQ(Enemies[0].targetAngle, 0.3f);  // not set from the direction while frozen
    EXPECT_EQ(Enemies[1].targetAngle, 1.0f);  // homing does not retarget while frozen
    EXPECT_EQ(EnemySpeed[0], 0.0f);
    Frames(90, 50);  // the freeze ends after 5 s
    EXPECT_EQ(Frozen, 0);
    EXPECT_NE(Enemies[0].x, before0.x);
}

TEST_F(EnemyTest, HunterTurnsAtOnceOnSight) {
    PutPlayer(2, 2);
    Actor& e = Place(5, 8, 2, DIR_UP);
    AppTime += 0;  // decisionTime updated to the current AppTime
    EnemyHunt(e);
    EXPECT_EQ(e.dir, DIR_LEFT);
    EXPECT_EQ(e.decisionTime, AppTime);
    // column sight on column 12
    PutPlayer(12, 9);
    Actor& f = Place(5, 12, 2, DIR_NONE);
    EnemyHunt(f);
    EXPECT_EQ(f.dir, DIR_DOWN);
    PutPlayer(12, 1);
    EnemyHunt(f);
    EXPECT_EQ(f.dir, DIR_UP);
}

TEST_F(EnemyTest, BridgeBreaksTheHuntersSight) {
    Levels[1].map[5][2] = 2;  // a gap, spanned by a lowered bridge
    AddBridge(1, 5, 2, 5, 2, false);
    PutPlayer(2, 2);
    Actor& e = Place(5, 8, 2, DIR_RIGHT);
    e.decisionTime = AppTime;  // no wander turn for a second
    EnemyHunt(e);
    EXPECT_EQ(e.dir, DIR_RIGHT);  // wandered on instead
    EXPECT_EQ(e.decisionTime, AppTime);
}

TEST_F(EnemyTest, WandererTurnsAtJunctionsAtMostOncePerSecond) {
    // find a seed whose first draw is a hit (at most 5)
    uint32_t seed = 1;
    for (;; ++seed) {
        RandomSeed(seed);
        if (RandomInt(1, 10) <= 5) break;
    }
    Actor& e = Place(2, 5, 2, DIR_RIGHT);
    BoardPoint c = CellCentre(5, 2);
    e.x = c.x - 0.001f;  // passes the junction's centre this frame
    e.decisionTime = AppTime - 5;
    EnemySpeed[1] = EnemyBaseSpeed[1];
    RandomSeed(seed);
    EnemyWander(e);
    // up is closed (row 1 is a block), down is open: the first try (up) fails
    // at the cell test, so the down try decides with the second draw
    RandomSeed(seed);
    RandomInt(1, 10);
    bool secondHit = RandomInt(1, 10) <= 5;
    if (secondHit) {
        EXPECT_EQ(e.dir, DIR_DOWN);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y - EnemyBaseSpeed[1] * FrameDelta);  // a whole step from the centre
        EXPECT_EQ(e.decisionTime, AppTime);
    } else {
        EXPECT_EQ(e.dir, DIR_RIGHT);
    }
    // within the second after a turn: no further turn whatever the draws
    Actor& g = Place(2, 5, 2, DIR_RIGHT);
    g.x = c.x - 0.001f;
    g.decisionTime = AppTime - 0.5f;
    for (uint32_t s = 1; s < 20; ++s) {
        RandomSeed(s);
        EnemyWander(g);
        EXPECT_EQ(g.dir, DIR_RIGHT);
    }
}

TEST_F(EnemyTest, HomerAimsAtThePlayer) {
    struct { int pc, pr; float angle; } cases[] = {
        {14, 12, 0}, {2, 12, kPi}, {8, 2, kPi / 2}, {8, 14, 3 * kPi / 2},
    };
    for (auto& k : cases) {
        EnemyCount = 0;
        Actor& e = Place(3, 8, 12);
        e.decisionTime = AppTime - 3;
        BoardPoint p = CellCentre(k.pc, k.pr);
        Player.x = p.x;
        Player.y = p.y;
        EnemyHome(e);
        EXPECT_NEAR(e.targetAngle, k.angle, 1e-5f) << k.pc << "," << k.pr;
    }
    // within 2 s of a bounce, and exactly on the player's point: heading kept
    Actor& e = Place(3, 8, 12);
    e.targetAngle = 1.25f;
    e.decisionTime = AppTime - 1;
    EnemyHome(e);
    EXPECT_EQ(e.targetAngle, 1.25f);
    e.decisionTime = AppTime - 3;
    Player.x = e.x;
    Player.y = e.y;
    EnemyHome(e);
    EXPECT_EQ(e.targetAngle, 1.25f);
    EXPECT_FALSE(std::isnan(e.angle));
}

TEST_F(EnemyTest, HomerCrossesBlocksButStaysOnTheBoard) {
    PutPlayer(14, 12);
    Actor& e = Place(3, 1, 12);  // on a block cell, heading right over blocks
    e.angle = e.targetAngle = 0;
    e.decisionTime = AppTime;
    float x0 = e.x;
    Frames(20, 50);
    EXPECT_GT(Enemies[0].x, x0);
    // at the edge heading off the board: it stays
    EnemyCount = 0;
    Actor& f = Place(3, 0, 16);
    f.x = BoardMin + 0.001f;
    f.angle = f.targetAngle = kPi;
    f.decisionTime = AppTime + 100;  // no retargeting
    Frames(10, 50);
    EXPECT_GE(Enemies[0].x, BoardMin);
    Cell c = CellOf(Enemies[0].x, Enemies[0].y);
    EXPECT_LE(c.column, 16);
}

TEST_F(EnemyTest, TwoHomersMeetingOnlyTheLowerIndexTurns) {
    Actor& a = Place(3, 8, 12);
    Actor& b = Place(3, 9, 12);
    a.x = CellCentre(8, 12).x;
    b.x = a.x + 1.2f * CellSize;
    a.angle = a.targetAngle = 0;       // towards b
    b.angle = b.targetAngle = kPi;     // towards a
    a.decisionTime = b.decisionTime = AppTime + 100;
    FrameDelta = 0.05f;
    UpdateEnemySpeeds();
    EXPECT_TRUE(EnemyBlocked(0, StepAtAngle(Enemies[0], 0, SpeedOfType(3))));
    EXPECT_NEAR(Enemies[0].targetAngle, kPi, 1e-6f);
    EXPECT_EQ(Enemies[0].decisionTime, AppTime);
    EXPECT_FALSE(EnemyBlocked(1, StepAtAngle(Enemies[1], kPi, SpeedOfType(3))));
    EXPECT_EQ(Enemies[1].targetAngle, kPi);
}

TEST_F(EnemyTest, TouchKillsWithoutShield) {
    PutPlayer(3, 2);
    Place(1, 3, 2);
    const uint32_t lives = Player.lives;
    TouchEnemies();
    EXPECT_EQ(Respawn, 0.0f);
    EXPECT_EQ(Player.lives, lives - 1);
    EXPECT_EQ(Played("death.wav"), 1);
    EXPECT_EQ(DeathPosition[0], Player.x);
    // a second enemy touching in the same loop does not kill again
    Respawn = 0;
    Place(1, 3, 2);
    TouchEnemies();
    EXPECT_EQ(Player.lives, lives - 1);
}

TEST_F(EnemyTest, ShieldedTouchBurstsTheEnemy) {
    PutPlayer(3, 2);
    Place(1, 3, 2);
    ShieldStart = LevelTime;
    const uint32_t score = Score;
    TouchEnemies();
    EXPECT_EQ(Respawn, 1.0f);
    EXPECT_EQ(Score, score + 25);
    EXPECT_EQ(Played("mondeath.wav"), 1);
    EXPECT_LT(Enemies[0].presence, 1.0f);
    for (auto& v : Enemies[0].debrisVel) {
        EXPECT_GE(v[0], -0.2f - 1e-6f);
        EXPECT_LE(v[2], 0.2f + 1e-6f);
    }
    // 2 s of debris, then removed
    FrameDelta = 0.1f;
    int steps = 0;
    while (EnemyCount > 0 && steps < 100) {
        TouchEnemies();
        ++steps;
    }
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(Score, score + 25);
}

TEST_F(EnemyTest, DroppingEnemyDoesNotKillThePlayerBelow) {
    PutPlayer(3, 2);
    Actor& e = Place(1, 3, 2);
    e.height = DropHeight;
    TouchEnemies();
    EXPECT_EQ(Respawn, 1.0f);
}

TEST_F(EnemyTest, RemovalPassesOverTheMovedRecord) {
    Actor& a = Place(1, 2, 2);
    Actor& b = Place(1, 8, 2);
    a.presence = 0.99f;
    b.presence = 0.99f;
    FrameDelta = 0.1f;
    TouchEnemies();
    ASSERT_EQ(EnemyCount, 1u);
    EXPECT_EQ(Enemies[0].presence, 0.99f);
    EXPECT_EQ(Enemies[0].x, CellCentre(8, 2).x);
}

TEST_F(EnemyTest, WhileReturningEnemiesHoldStill) {
    Place(1, 2, 2, DIR_RIGHT);
    KillPlayer();
    float x = Enemies[0].x;
    Frame(50);
    EXPECT_EQ(Enemies[0].x, x);
}

TEST_F(EnemyTest, UnknownTypesStandStill) {
    Place(0, 2, 2, DIR_RIGHT);
    Place(9, 8, 2, DIR_NONE);
    Frames(10, 50);
    EXPECT_EQ(Enemies[0].x, CellCentre(2, 2).x);
    EXPECT_EQ(Enemies[1].dir, DIR_NONE);
    EXPECT_EQ(SpeedOfType(0), 0.0f);
    EXPECT_EQ(SpeedOfType(6), 0.0f);
}

TEST_F(EnemyTest, NoMoreThanTheTableHolds) {
    for (int i = 0; i < MAX_ENEMIES; ++i) Place(1, 2, 2);
    AddEnemy(1, 0, 1, 3, 2);
    SpawnEnemies();
    EXPECT_EQ(EnemyCount, static_cast<uint32_t>(MAX_ENEMIES));
}

}  // namespace
