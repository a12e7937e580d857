// Crystals and bonuses: placing, appearing, dropping, collecting, smashing,
// and the shield and freeze timers.
#include <gtest/gtest.h>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

// A 5 x 3 room of path cells at columns 1..5, rows 1..3.
class PickupTest : public ::testing::Test {
protected:
    qvtest::TempDir dir_;  // the log and any file the game writes go here
    // The tests run on level 1 with the player's start at (1, 1). EffectOfEachKind also calls this
    // between its cases, so it has to rebuild the whole state and not rely on a new fixture.
    void SetUp() override {
        ResetAll();
        MakeLevel(1,
                  {
                      "#################",
                      "#.....###########",
                      "#.....###########",
                      "#.....###########",
                  },
                  1, 1);
    }
    // Runs the level until the player has landed, which already collects the crystal of the start
    // cell: 14 crystals and a score of 1 remain. Tests that need exact figures therefore reset
    // Score and PickupCount afterwards. The sample log is cleared last so that Played() counts
    // only sounds the test itself causes.
    void Start() {
        StartOn();
        Land();
        ClearGameSampleLog();
    }
    // Gives the first record of the kind, or -1 when there is none, so a result must be checked
    // before it is used as an index.
    int IndexOfKind(int kind) {
        for (uint32_t i = 0; i < PickupCount; ++i)
            if (Pickups[i].kind == kind) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(PickupTest, CrystalsOnEveryPathCellRowByRow) {
    StartOn();
    ASSERT_EQ(PickupCount, 15u);
    EXPECT_EQ(CrystalsTotal, 15u);
    // The order is by row, then by column: with five cells in a row, index 5 is the first cell of
    // row 2.
    EXPECT_EQ(Pickups[0].column, 1);
    EXPECT_EQ(Pickups[0].row, 1);
    EXPECT_EQ(Pickups[1].column, 2);
    EXPECT_EQ(Pickups[5].row, 2);
    for (uint32_t i = 0; i < PickupCount; ++i) {
        EXPECT_EQ(Pickups[i].kind, PICKUP_CRYSTAL);
        EXPECT_EQ(Pickups[i].height, StandHeight);
        EXPECT_EQ(Pickups[i].presence, 1.0f);
    }
}

TEST_F(PickupTest, LandingOnTheStartCellCollectsItsCrystal) {
    StartOn();
    Land();
    EXPECT_EQ(Score, 1u);
    EXPECT_EQ(CrystalsLeft, 14u);
    EXPECT_EQ(PickupCount, 14u);
}

TEST_F(PickupTest, EffectOfEachKind) {
    struct { int kind; uint32_t score; uint32_t lives; float limit; bool shield, freeze; const char* sample; } cases[] = {
        {PICKUP_CRYSTAL, 1, 3, 60, false, false, "collect.wav"},
        {PICKUP_POINTS, 50, 3, 60, false, false, "getbonus.wav"},
        {PICKUP_LIVES, 0, 4, 60, false, false, "getbonus.wav"},
        {PICKUP_TIME, 0, 3, 90, false, false, "getbonus.wav"},
        {PICKUP_SHIELD, 0, 3, 60, true, false, "getbonus.wav"},
        {PICKUP_FREEZE, 0, 3, 60, false, true, "getbonus.wav"},
    };
    for (auto& k : cases) {
        // Lives, time limit and the timer starts would carry over from the case before, so each
        // case begins from a fresh level.
        SetUp();
        Start();
        Score = 0;
        PutPlayer(3, 2);
        PickupCount = 0;
        AddPickup(3, 2, StandHeight, k.kind);
        // A collected shield or freeze stores the level time as its start. Seven differs from
        // -100, the value both hold while idle, so the checks below can tell a started timer from
        // an untouched one.
        LevelTime = 7;
        // Collecting requires a finished respawn; at 0.5 the next test sees the pickup stay.
        Respawn = 1;
        CollectPickups();
        EXPECT_EQ(PickupCount, 0u) << k.kind;
        EXPECT_EQ(Score, k.score) << k.kind;
        EXPECT_EQ(Player.lives, k.lives) << k.kind;
        EXPECT_EQ(TimeLimit, k.limit) << k.kind;
        EXPECT_EQ(ShieldStart, k.shield ? 7.0f : -100.0f) << k.kind;
        EXPECT_EQ(FreezeStart, k.freeze ? 7.0f : -100.0f) << k.kind;
        EXPECT_EQ(Played(k.sample), 1) << k.kind;
    }
}

TEST_F(PickupTest, NotCollectedWhenAnyConditionFails) {
    Start();
    // Each row breaks one condition and leaves the others fulfilled, so a pickup that vanishes
    // points to the condition that was not checked. Kind 9 has no effect and has to stay in the
    // table as well.
    struct { const char* what; float pickupHeight, playerHeight, respawn, presence; int kind; } cases[] = {
        {"bonus still dropping", StandHeight + 0.1f, StandHeight, 1, 1, PICKUP_POINTS},
        {"player above the floor", StandHeight, StandHeight + 0.01f, 1, 1, PICKUP_POINTS},
        {"player returning", StandHeight, StandHeight, 0.5f, 1, PICKUP_POINTS},
        {"bonus being destroyed", StandHeight, StandHeight, 1, 0.5f, PICKUP_POINTS},
        {"unknown kind", StandHeight, StandHeight, 1, 1, 9},
    };
    for (auto& k : cases) {
        // The pickup of the case before is still there, since nothing collected it, and would make
        // the count 2.
        PickupCount = 0;
        AddPickup(3, 2, k.pickupHeight, k.kind);
        Pickups[0].presence = k.presence;
        PutPlayer(3, 2);
        Player.height = k.playerHeight;
        Respawn = k.respawn;
        Score = 0;
        CollectPickups();
        EXPECT_EQ(PickupCount, 1u) << k.what;
        EXPECT_EQ(Score, 0u) << k.what;
    }
}

// One call takes at most one pickup, even with two on the player's cell: 1 point after the first
// call, 1 + 50 = 51 after the second.
TEST_F(PickupTest, CrystalFirstThenTheBonusNextFrame) {
    Start();
    PickupCount = 0;
    AddPickup(3, 2, StandHeight, PICKUP_CRYSTAL);
    AddPickup(3, 2, StandHeight, PICKUP_POINTS);
    PutPlayer(3, 2);
    Score = 0;
    CollectPickups();
    EXPECT_EQ(Score, 1u);
    // The count goes from 14 after the landing straight to 0, so it follows the records in the
    // table and is not merely lowered by one.
    EXPECT_EQ(CrystalsLeft, 0u);  // bonuses left do not count as crystals
    CollectPickups();
    EXPECT_EQ(Score, 51u);
}

TEST_F(PickupTest, BonusAppearsWhenLevelTimeFirstExceedsItsTime) {
    AddBonus(1, 3.0f, PICKUP_POINTS, 4, 3);
    Start();  // about 1.9 s of dropping
    // If the landing took longer than the bonus time, the checks for its absence would prove
    // nothing.
    ASSERT_LT(LevelTime, 3.0f);
    int before = IndexOfKind(PICKUP_POINTS);
    EXPECT_EQ(before, -1);
    while (LevelTime <= 3.0f) {
        // Checked before the frame runs, so the last pass covers a level time of at most 3 and the
        // frame after it is the one that crosses the limit.
        EXPECT_EQ(IndexOfKind(PICKUP_POINTS), -1);
        Frame(50);
    }
    int i = IndexOfKind(PICKUP_POINTS);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Pickups[i].column, 4);
    EXPECT_EQ(Pickups[i].row, 3);
    EXPECT_LT(Pickups[i].height, DropHeight);  // dropping in the same frame
    EXPECT_EQ(Levels[1].bonuses[0].spawned, 1);
}

// The number of random draws is part of the rules: a fixed bonus uses up a draw it does not need.
// Dropping that draw would shift every later random value of the game.
TEST_F(PickupTest, EveryEntryDrawsARandomCellFixedOrNot) {
    AddBonus(1, 0, PICKUP_POINTS, 4, 3);
    AddBonus(1, 0, PICKUP_TIME, 0, 0, true);
    Start();
    PickupCount = 0;
    // Both entries have time 0 and appeared during Start(). Clearing the marks lets SpawnBonuses()
    // handle them again, now from a known seed.
    for (auto& b : Levels[1].bonuses) b.spawned = 0;
    LevelTime = 1;
    RandomSeed(1234);
    SpawnBonuses();
    // The next value serves as a fingerprint: it matches the one drawn by hand below only if the
    // game used the same number of draws.
    const int nextAfterGame = RandomNext();
    // the same draws made by hand: a cell for the first entry (unused), then
    // one for the second that the fixed bonus does not hold
    RandomSeed(1234);
    auto draw = [] {
        for (;;) {
            // Column first, then row; swapping the two would give other cells from the same seed.
            // Cells that are not path are drawn again.
            int c = RandomInt(0, 16), r = RandomInt(0, 16);
            if (IsPathCell(c, r)) return Cell{c, r};
        }
    };
    draw();
    Cell second = draw();
    while (second.column == 4 && second.row == 3) second = draw();
    EXPECT_EQ(RandomNext(), nextAfterGame);
    ASSERT_EQ(PickupCount, 2u);
    EXPECT_EQ(Pickups[0].column, 4);
    EXPECT_EQ(Pickups[0].row, 3);
    EXPECT_EQ(Pickups[1].column, second.column);
    EXPECT_EQ(Pickups[1].row, second.row);
}

// Both entries are due at once and want (4, 3). That cell also holds a crystal, which does not
// block the first bonus; only another bonus does. The second entry is still marked as spawned, so
// it is not tried again later.
TEST_F(PickupTest, FixedBonusOnATakenCellIsLostForTheRun) {
    AddBonus(1, 0, PICKUP_POINTS, 4, 3);
    AddBonus(1, 0, PICKUP_FREEZE, 4, 3);
    Start();
    int points = IndexOfKind(PICKUP_POINTS);
    EXPECT_GE(points, 0);
    EXPECT_EQ(IndexOfKind(PICKUP_FREEZE), -1);
    EXPECT_EQ(Levels[1].bonuses[1].spawned, 1);
}

TEST_F(PickupTest, NoFreePathCellMeansNoBonus) {
    MakeLevel(1, {"#################", "#.###############"}, 1, 1);
    AddBonus(1, 0, PICKUP_POINTS, 0, 0, true);
    AddBonus(1, 0, PICKUP_TIME, 0, 0, true);
    StartOn();
    LevelTime = 1;
    SpawnBonuses();  // the first takes the only cell
    SpawnBonuses();
    // Index 0 is the crystal of the only cell, which the bonus shares.
    EXPECT_EQ(IndexOfKind(PICKUP_POINTS), 1);
    EXPECT_EQ(IndexOfKind(PICKUP_TIME), -1);
    EXPECT_EQ(Levels[1].bonuses[1].spawned, 1);
    // a level without any path cell at all
    MakeLevel(2, {}, 1, 1);
    AddBonus(2, 0, PICKUP_TIME, 0, 0, true);
    StartLevel(2);
    LevelTime = 1;
    // Drawing until a path cell turns up would not end here, so returning at all is part of what
    // is tested.
    SpawnBonuses();
    EXPECT_EQ(PickupCount, 0u);
}

TEST_F(PickupTest, TableFullMeansNoBonus) {
    std::initializer_list<const char*> all = {
        ".................", ".................", ".................", ".................", ".................",
        ".................", ".................", ".................", ".................", ".................",
        ".................", ".................", ".................", ".................", ".................",
        ".................", "................."};
    MakeLevel(1, all, 8, 8);
    AddBonus(1, 0, PICKUP_POINTS, 3, 3);
    // No landing here: it would collect the start cell's crystal and free a slot. All 17 x 17 =
    // 289 cells hold a crystal, which fills the table.
    StartOn();
    EXPECT_EQ(PickupCount, 289u);
    LevelTime = 1;
    SpawnBonuses();
    EXPECT_EQ(PickupCount, 289u);
    EXPECT_EQ(IndexOfKind(PICKUP_POINTS), -1);
}

TEST_F(PickupTest, EnemyOnTheFloorSmashesABonusNotACrystal) {
    Start();
    PickupCount = 0;
    AddPickup(4, 3, StandHeight, PICKUP_CRYSTAL);
    AddPickup(4, 3, StandHeight + 0.1f, PICKUP_POINTS);  // still dropping
    AddPickup(4, 3, StandHeight, PICKUP_LIVES);
    EnemyCount = 1;
    Enemies[0] = Actor{};
    BoardPoint c = CellCentre(4, 3);
    Enemies[0].x = c.x;
    Enemies[0].y = c.y;
    Enemies[0].height = StandHeight;
    Enemies[0].presence = 1;
    // No frame runs in this test, so the time step that moves the debris is set by hand.
    FrameDelta = 0.1f;
    SmashBonuses();
    EXPECT_EQ(Pickups[0].presence, 1.0f);
    EXPECT_EQ(Pickups[1].presence, 1.0f);
    // Smashing sets the presence to 0, and it then climbs by half the time step: 0.1 s gives 0.05.
    // At 1 the record is removed.
    EXPECT_NEAR(Pickups[2].presence, 0.05f, 1e-6f);  // destroyed, and its debris flew one step
    EXPECT_EQ(Played("killbonus.wav"), 1);
    for (auto& v : Pickups[2].debrisVel) {
        EXPECT_GE(v[0], -0.2f - 1e-6f);
        EXPECT_LE(v[0], 0.2f + 1e-6f);
        EXPECT_GE(v[1], 0.0f);
        EXPECT_LE(v[1], 0.4f + 1e-6f);
    }
    // a destroyed bonus cannot be taken
    PutPlayer(4, 3);
    Pickups[0].kind = PICKUP_TIME;  // make the first one a bonus too, taken normally
    Score = 0;
    CollectPickups();
    // The first call takes the time bonus; the second would reach the smashed extra life if it
    // could still be taken.
    CollectPickups();
    EXPECT_EQ(Player.lives, 3u);
    // two seconds of debris, then it is gone
    Enemies[0].x = CellCentre(1, 1).x;
    Enemies[0].y = CellCentre(1, 1).y;
    // Twenty steps of 0.05 fill the presence; the five extra ones absorb rounding.
    for (int i = 0; i < 25; ++i) SmashBonuses();
    EXPECT_EQ(IndexOfKind(PICKUP_LIVES), -1);
}

// A removed record is replaced by the last one, and the loop goes on with the next slot. The moved
// record thus misses one step, which delays its own removal by a frame.
TEST_F(PickupTest, RemovalPassesOverTheMovedRecordUntilNextFrame) {
    Start();
    PickupCount = 0;
    AddPickup(1, 1, StandHeight, PICKUP_POINTS);
    AddPickup(2, 1, StandHeight, PICKUP_TIME);
    // One step adds 0.05, so either record would be finished by a single step.
    Pickups[0].presence = 0.99f;
    Pickups[1].presence = 0.99f;
    EnemyCount = 0;
    FrameDelta = 0.1f;
    SmashBonuses();
    ASSERT_EQ(PickupCount, 1u);
    EXPECT_EQ(Pickups[0].kind, PICKUP_TIME);
    EXPECT_EQ(Pickups[0].presence, 0.99f);  // moved into slot 0 and not stepped this frame
    SmashBonuses();
    EXPECT_EQ(PickupCount, 0u);
}

TEST_F(PickupTest, ShieldAndFreezeRunOnTheirOwnTimers) {
    Start();
    // shield at 10 s, freeze at 13 s: the shield still ends at 15 s
    ShieldStart = 10;
    // Three seconds after the shield, so a timer shared by both would keep the shield up past 15
    // s.
    FreezeStart = 13;
    LevelTime = 14.9f;
    EXPECT_LT(LevelTime - ShieldStart, static_cast<float>(ShieldDuration));
    LevelTime = 15;
    EXPECT_GE(LevelTime - ShieldStart, static_cast<float>(ShieldDuration));
    // a second freeze 4 s after the first gives five full seconds again
    PickupCount = 0;
    AddPickup(3, 2, StandHeight, PICKUP_FREEZE);
    AddPickup(5, 3, StandHeight, PICKUP_CRYSTAL);  // keeps the level going
    PutPlayer(3, 2);
    LevelTime = 17;
    CollectPickups();
    // The start is overwritten, not extended: the freeze now ends at 17 + 5 = 22 s instead of 18
    // s.
    EXPECT_EQ(FreezeStart, 17.0f);
    // the frame computes Frozen from the level time
    LevelStartTime = AppTime - 21.9f;
    // A frame of 0 ms leaves the clock alone, so the level time is 21.9 s and the freeze is 4.9 s
    // old. Moving the level start back by 0.2 s makes it 5.1 s.
    Frame(0);
    EXPECT_EQ(Frozen, 1);
    LevelStartTime -= 0.2f;
    Frame(0);
    EXPECT_EQ(Frozen, 0);
}

}  // namespace
