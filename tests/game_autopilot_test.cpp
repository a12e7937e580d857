// The autopilot: every shipped level played with its enemies over a fixed set
// of seeds (each level its own test, so they run side by side), and on small
// hand-made levels the things a careful player does, the keys as its only
// way into the rules, and the game it leaves as it found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"
#include "game/autopilot.h"
#include "game/level_check.h"
#include "game/replay.h"
#include "game/state_hash.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

// ---- the shipped levels -------------------------------------------------------

// The bars every shipped level meets over seeds 1 to kTries: finished (lives
// allowed) in at least half of them, and the first three levels of each
// campaign won without losing a life in at least three quarters.
constexpr uint32_t kTries = 16;

struct Campaign {
    int number;
    const char* name;
    uint32_t levels;
};
const Campaign kCampaigns[] = {{1, "BabyTrip", 10}, {2, "NiceJourney", 15}, {3, "BigAdventure", 20}};

struct ShippedLevel {
    int campaign;
    uint32_t level;
};

std::vector<ShippedLevel> AllShippedLevels() {
    std::vector<ShippedLevel> out;
    for (const Campaign& c : kCampaigns)
        for (uint32_t n = 1; n <= c.levels; ++n) out.push_back(ShippedLevel{c.number, n});
    return out;
}

std::string MissionFile(int campaign) {
    return std::string(QV_GAME_DIR) + "/mission" + std::to_string(campaign) + ".dat";
}

class ShippedLevelWithEnemies : public ::testing::TestWithParam<ShippedLevel> {
protected:
    qvtest::TempDir dir_;  // the loader's log goes here
};

TEST_P(ShippedLevelWithEnemies, IsFinishedByTheAutopilot) {
    const ShippedLevel p = GetParam();
    const MissionCheck m = CheckMissionFile(MissionFile(p.campaign).c_str());
    ASSERT_TRUE(m.opened);
    ASSERT_GE(m.levels.size(), p.level);
    EnemyCheckOptions options;
    options.tries = kTries;
    options.levelNumber = static_cast<int>(p.level);
    const EnemyFairness e = CheckLevelEnemies(m.levels[p.level - 1], options);
    const std::string where = "campaign " + std::to_string(p.campaign) + " level " + std::to_string(p.level) + ": ";
    EXPECT_NE(e.verdict, LevelVerdict::CannotBeFinished) << where << e.reason;
    EXPECT_FALSE(e.blockedWay) << where << e.reason;
    EXPECT_GE(e.finished * 2, e.tries) << where << "finished in " << e.finished << " of " << e.tries;
    if (p.level <= 3) {
        EXPECT_GE(e.clean * 4, e.tries * 3) << where << "a first level, won without a loss in " << e.clean << " of "
                                            << e.tries;
    }
    if (std::getenv("QV_SHOW_FAIRNESS"))
        std::printf("mission %d level %2u: won without a loss %2u, finished %2u of %u\n", p.campaign, p.level, e.clean,
                    e.finished, e.tries);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLevelWithEnemies, ::testing::ValuesIn(AllShippedLevels()),
                         [](const ::testing::TestParamInfo<ShippedLevel>& info) {
                             char name[48];
                             std::snprintf(name, sizeof name, "%s_%02u", kCampaigns[info.param.campaign - 1].name,
                                           info.param.level);
                             return std::string(name);
                         });

// The table above names every level the files hold.
TEST(ShippedLevels, EveryLevelOfTheFilesIsPlayed) {
    qvtest::TempDir dir;
    for (const Campaign& c : kCampaigns) {
        const MissionCheck m = CheckMissionFile(MissionFile(c.number).c_str());
        EXPECT_EQ(m.levelCount, c.levels) << c.name;
    }
}

// ---- hand-made levels -------------------------------------------------------

// A level built with the fixture's helpers in record 1, taken out as a record.
LevelData Built() {
    LevelData L = Levels[1];
    Levels[1] = LevelData{};
    return L;
}

// One corridor along row 1 from column 1 to `last`, with one-cell side
// branches below it at the given columns; the player starts at its left end.
LevelData Corridor(int last, std::initializer_list<int> branches) {
    ResetAll();
    std::string top(17, '#'), row(17, '#'), below(17, '#');
    for (int c = 1; c <= last; ++c) row[c] = '.';
    for (int c : branches) below[c] = '.';
    MakeLevel(1, {top.c_str(), row.c_str(), below.c_str()}, 1, 1);
    return Built();
}

struct Rates {
    int clean = 0, finished = 0, tries = 0;
    uint32_t destroyed = 0, shields = 0, timeBonuses = 0, lostToTime = 0;
};

Rates Play(const LevelData& level, int tries, uint32_t firstSeed = 1) {
    Rates r;
    for (int i = 0; i < tries; ++i) {
        const AutopilotResult a = PlayLevelByAutopilot(level, firstSeed + static_cast<uint32_t>(i));
        r.clean += a.clean ? 1 : 0;
        r.finished += a.finished ? 1 : 0;
        r.destroyed += a.enemiesDestroyed;
        r.shields += a.bonusesTaken[PICKUP_SHIELD];
        r.timeBonuses += a.bonusesTaken[PICKUP_TIME];
        r.lostToTime += a.lostToTime;
        ++r.tries;
    }
    return r;
}

class AutopilotTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    qvtest::TempDir dir_;
};

// A roamer goes straight on until a wall: on a corridor the player cannot get
// by it, but a one-cell side branch lets it pass. The autopilot waits in one
// while the roamer goes by, and finishes; without the branches no one can.
struct SideBranchWatch {
    int passes = 0;  // frames with the player in a branch and the roamer beside it
};
void WatchSideBranch(uint32_t, uint32_t, void* context) {
    auto* w = static_cast<SideBranchWatch*>(context);
    const Cell p = CellOf(Player.x, Player.y);
    if (p.row != 2) return;
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        const Cell e = CellOf(Enemies[i].x, Enemies[i].y);
        if (e.row == 1 && std::abs(e.column - p.column) <= 1) ++w->passes;
    }
}

TEST_F(AutopilotTest, LetsARoamerPassFromASideBranch) {
    LevelData open = Corridor(15, {4, 8, 12});
    LevelData closed = Corridor(15, {});
    for (LevelData* L : {&open, &closed}) {
        Levels[1] = *L;
        AddEnemy(1, 2, 1, 15, 1);  // drops at the far end, before the player gets there
        *L = Built();
    }
    const Rates withBranches = Play(open, 8);
    EXPECT_GE(withBranches.clean, 7) << "won without a loss";
    int sawAPass = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SideBranchWatch w;
        AutopilotSettings s;
        s.onFrame = WatchSideBranch;
        s.context = &w;
        if (PlayLevelByAutopilot(open, seed, s).clean && w.passes > 0) ++sawAPass;
    }
    EXPECT_GE(sawAPass, 3) << "the roamer went by while the player stood in a branch";
    // the corridor alone: the way is blocked, and the check says why
    const Rates without = Play(closed, 4);
    EXPECT_EQ(without.finished, 0);
    EnemyCheckOptions o;
    o.tries = 2;
    const EnemyFairness e = CheckLevelEnemies(closed, o);
    EXPECT_TRUE(e.blockedWay);
    EXPECT_EQ(e.verdict, LevelVerdict::CannotBeFinished);
    EXPECT_NE(e.reason.find("an enemy on the only way: the blob that drops at 2 s onto (15, 1)"), std::string::npos)
        << e.reason;
    EXPECT_EQ(e.cells.size(), 15u);
    EXPECT_FALSE(CheckLevelEnemies(open, o).blockedWay);
}

// With the shield up a touch destroys the enemy: the autopilot fetches the
// shield and walks into the roamer that blocks its corridor.
TEST_F(AutopilotTest, TakesTheShieldAndWalksIntoTheEnemyWithIt) {
    Levels[1] = Corridor(11, {});
    AddBonus(1, 0.1f, PICKUP_SHIELD, 2, 1);
    AddEnemy(1, 1, 1, 11, 1);
    const LevelData L = Built();
    const Rates r = Play(L, 6);
    EXPECT_EQ(r.clean, 6);
    EXPECT_EQ(r.shields, 6u);
    EXPECT_EQ(r.destroyed, 6u);
    EnemyCheckOptions o;
    o.tries = 1;
    EXPECT_FALSE(CheckLevelEnemies(L, o).blockedWay) << "a shield gets the player through";
}

// A board whose walk is longer than its 60 s: the autopilot takes the time
// bonus that lies there and finishes on its first life; without the bonus
// the clock takes a life first.
TEST_F(AutopilotTest, FetchesATimeBonusWhenTheWalkIsLongerThanTheClock) {
    ResetAll();
    std::vector<std::string> rows(17, std::string(17, '#'));
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 15; ++c) rows[r][c] = '.';
    MakeLevel(1, {rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), rows[3].c_str(), rows[4].c_str(),
                  rows[5].c_str(), rows[6].c_str(), rows[7].c_str(), rows[8].c_str(), rows[9].c_str(),
                  rows[10].c_str(), rows[11].c_str(), rows[12].c_str(), rows[13].c_str(), rows[14].c_str(),
                  rows[15].c_str(), rows[16].c_str()},
              1, 1);
    const LevelData bare = Built();
    ASSERT_GT(CheckLevel(bare).walkSeconds, 60.0f);
    Levels[1] = bare;
    AddBonus(1, 20, PICKUP_TIME, 8, 8);
    const LevelData withTime = Built();
    const Rates slow = Play(bare, 2);
    EXPECT_EQ(slow.clean, 0);
    EXPECT_EQ(slow.finished, 2) << "the crystals taken stay taken";
    EXPECT_EQ(slow.lostToTime, 2u);
    const Rates fast = Play(withTime, 2);
    EXPECT_EQ(fast.clean, 2);
    EXPECT_EQ(fast.timeBonuses, 2u);
}

// A ghost flies at the player over the walls, slower than the player runs:
// on a ring the autopilot keeps away from it and takes every crystal.
TEST_F(AutopilotTest, KeepsAwayFromAGhostOnARing) {
    MakeLevel(1,
              {"#################", "#...............#", "#.#############.#", "#.#############.#",
               "#.#############.#", "#.#############.#", "#.#############.#", "#.#############.#",
               "#.#############.#", "#.#############.#", "#.#############.#", "#.#############.#",
               "#.#############.#", "#.#############.#", "#.#############.#", "#...............#",
               "#################"},
              1, 1);
    AddEnemy(1, 3, 3, 8, 8);
    const Rates r = Play(Built(), 8);
    EXPECT_GE(r.clean, 7);
}

TEST_F(AutopilotTest, ALevelWithoutCrystalsIsFinishedAtOnce) {
    MakeLevel(1, {"###", "#~#", "###"}, 1, 1);
    const AutopilotResult r = PlayLevelByAutopilot(Built(), 1);
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(r.frames, 0u);
    EXPECT_EQ(r.crystalsTotal, 0u);
}

// A run depends on the level and the seed alone; the seed reaches the
// enemies' choices.
TEST_F(AutopilotTest, SameSeedSameRunOtherSeedOtherRun) {
    MakeLevel(1,
              {"#################", "#.......#.......#", "#.#####.#.#####.#", "#...............#",
               "#.#####.#.#####.#", "#.......#.......#", "#################"},
              1, 1);
    AddEnemy(1, 2, 2, 15, 5);
    AddEnemy(1, 4, 1, 8, 3);
    AddBonus(1, 3, PICKUP_POINTS, 0, 0, true);
    const LevelData L = Built();
    const AutopilotResult a = PlayLevelByAutopilot(L, 7);
    const AutopilotResult b = PlayLevelByAutopilot(L, 7);
    EXPECT_EQ(a.endHash, b.endHash);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.livesLost, b.livesLost);
    EXPECT_EQ(a.seconds, b.seconds);
    int differ = 0;
    for (uint32_t seed = 8; seed < 12; ++seed) differ += PlayLevelByAutopilot(L, seed).endHash != a.endHash ? 1 : 0;
    EXPECT_GE(differ, 3);
}

// Everything the autopilot does goes through the movement keys: its keys
// played back without it give the very same game.
TEST_F(AutopilotTest, TheKeysAloneReplayTheRun) {
    MakeLevel(1,
              {"#################", "#...#.......#...#", "#.#.#.#####.#.#.#", "#.#...........#.#",
               "#.###.#####.###.#", "#...............#", "#################"},
              8, 3);
    AddEnemy(1, 2, 2, 1, 1);
    AddEnemy(1, 5, 5, 15, 5);
    AddBonus(1, 4, PICKUP_SHIELD, 0, 0, true);
    AddBonus(1, 6, PICKUP_FREEZE, 0, 0, true);
    const LevelData L = Built();
    for (uint32_t seed : {3u, 4u}) {
        std::vector<uint8_t> keys;
        AutopilotSettings s;
        s.keysOut = &keys;
        const AutopilotResult run = PlayLevelByAutopilot(L, seed, s);
        ASSERT_EQ(keys.size(), run.frames);
        const AutopilotResult again = PlayLevelKeys(L, seed, keys);
        EXPECT_EQ(again.endHash, run.endHash) << seed;
        EXPECT_EQ(again.frames, run.frames);
        EXPECT_EQ(again.finished, run.finished);
        EXPECT_EQ(again.livesLost, run.livesLost);
        // and they are not just any keys: without them the player stands still
        const AutopilotResult idle = PlayLevelKeys(L, seed, std::vector<uint8_t>(keys.size(), 0));
        EXPECT_NE(idle.endHash, run.endHash);
    }
}

// A run in the middle of a game leaves the game as it was: its values, its
// random generator, its recording, its hooks and its sound switch.
int g_levelStarts = 0;
void CountLevelStart(const LevelData&) { ++g_levelStarts; }

TEST_F(AutopilotTest, LeavesTheGameItRunsInAsItWas) {
    // the level the autopilot plays, made first
    MakeLevel(3,
              {"#################", "#...............#", "#.#############.#", "#...............#",
               "#################"},
              1, 1);
    AddEnemy(3, 1, 2, 15, 3);
    const LevelData other = Levels[3];
    Levels[3] = LevelData{};
    // a game under way: enemies and a bonus on the board, the player walking
    MakeLevel(1, {"#########", "#.......#", "#.#####.#", "#.......#", "#########"}, 1, 1);
    AddEnemy(1, 0.5f, 2, 7, 3);
    AddBonus(1, 0.5f, PICKUP_POINTS, 3, 3);
    MakeLevel(2, {"#####", "#...#", "#####"}, 1, 1);
    StartOn(2);
    RandomSeed(1234);
    PlayingScreenMessage(Msg::KeyDown, Vk::Right, 0);
    plat::script::SetKeyHeld(Vk::Right, true);
    Frames(150, 16);
    plat::script::SetKeyHeld(Vk::Right, false);
    ASSERT_GT(EnemyCount, 0u);
    ASSERT_GT(PickupCount, 0u);
    GameRecorder.Begin(0);
    Frames(10, 16);
    const size_t events = GameRecorder.Current().events.size();
    LevelStartedHook = CountLevelStart;
    g_levelStarts = 0;
    SoundEnabled = 1;
    const uint64_t before = GameStateHash();
    const uint32_t random = RandomState();
    const float appTime = AppTime;
    const LevelData record = Levels[1];

    const AutopilotResult r = PlayLevelByAutopilot(other, 5);
    EXPECT_TRUE(r.finished);
    EXPECT_GT(r.frames, 100u);

    EXPECT_EQ(GameStateHash(), before);
    EXPECT_EQ(RandomState(), random);
    EXPECT_EQ(AppTime, appTime);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(std::memcmp(Levels[1].map, record.map, sizeof record.map), 0);
    EXPECT_EQ(Levels[1].enemyCount, record.enemyCount);
    EXPECT_TRUE(GameRecorder.Active());
    EXPECT_EQ(GameRecorder.Current().events.size(), events) << "the run is no part of the game's recording";
    EXPECT_EQ(LevelStartedHook, &CountLevelStart);
    EXPECT_EQ(g_levelStarts, 0) << "the run builds no scene";
    EXPECT_EQ(SoundEnabled, 1);
    // and the game goes on
    Frames(10, 16);
    EXPECT_EQ(GameRecorder.Current().events.size(), events + 10);
    GameRecorder.Cancel();
    LevelStartedHook = nullptr;
}

}  // namespace
