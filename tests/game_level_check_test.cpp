// The level checks as a library: verdicts and findings on level records in
// memory, the enemy part's figures and reasons, and a mission file read
// without disturbing the game's own records.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/game/level_builder.h"
#include "game/level_check.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

LevelData Built(uint32_t record = 1) {
    LevelData L = Levels[record];
    Levels[record] = LevelData{};
    return L;
}

bool Has(const LevelCheck& c, const std::string& text, bool error) {
    for (const LevelFinding& f : c.findings)
        if (f.error == error && f.text.find(text) != std::string::npos) return true;
    return false;
}

// A square ring of open board `size` cells across, from (1, 1).
void Ring(int size) {
    std::vector<std::string> rows(17, std::string(17, '#'));
    for (int i = 1; i <= size; ++i) rows[1][i] = rows[size][i] = rows[i][1] = rows[i][size] = '.';
    MakeLevel(1, {rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), rows[3].c_str(), rows[4].c_str(), rows[5].c_str(),
                  rows[6].c_str(), rows[7].c_str(), rows[8].c_str(), rows[9].c_str(), rows[10].c_str(),
                  rows[11].c_str(), rows[12].c_str(), rows[13].c_str(), rows[14].c_str(), rows[15].c_str(),
                  rows[16].c_str()},
              1, 1);
}

class LevelCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    qvtest::TempDir dir_;
};

// Every cell of a block of the board `width` columns wide and 15 rows high.
void Filled(int width) {
    std::vector<std::string> rows(17, std::string(17, '#'));
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= width; ++c) rows[r][c] = '.';
    MakeLevel(1, {rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), rows[3].c_str(), rows[4].c_str(), rows[5].c_str(),
                  rows[6].c_str(), rows[7].c_str(), rows[8].c_str(), rows[9].c_str(), rows[10].c_str(),
                  rows[11].c_str(), rows[12].c_str(), rows[13].c_str(), rows[14].c_str(), rows[15].c_str(),
                  rows[16].c_str()},
              1, 1);
}

// The plain verdict from the walk against the 60 s: a short walk is fair, a
// long one tight (a first level sooner), one longer than the clock or with
// crystals out of reach cannot be finished.
TEST_F(LevelCheckTest, VerdictsFromTheWalk) {
    struct Case {
        const char* name;
        int width;  // of the filled block; 0: the cut-off board below
        int levelNumber;
        LevelVerdict verdict;
        const char* reason;
    } cases[] = {
        {"a walk of 27 s", 6, 0, LevelVerdict::Fair, ""},
        {"the same as a first level", 6, 2, LevelVerdict::Fair, ""},
        {"a walk of 56 s", 13, 0, LevelVerdict::Tight, "takes 56 s of the 60 s, 6 % to spare"},
        {"a walk of 44 s as a first level", 10, 1, LevelVerdict::Tight, "takes 44 s of the 60 s, 27 % to spare"},
        {"the same later in the campaign", 10, 4, LevelVerdict::Fair, ""},
        {"a walk of 60.4 s", 14, 0, LevelVerdict::CannotBeFinished, "takes 60 s, more than the 60 s"},
        {"crystals cut off", 0, 0, LevelVerdict::CannotBeFinished, "9 crystals cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        if (c.width) {
            Filled(c.width);
        } else {
            MakeLevel(1, {"#########", "#.....#.#", "#######.#", "#.......#", "#########"}, 1, 1);
        }
        LevelCheckOptions o;
        o.levelNumber = c.levelNumber;
        const LevelCheck check = CheckLevel(Built(), o);
        EXPECT_EQ(check.verdict, c.verdict) << check.reason;
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
        if (c.verdict == LevelVerdict::Fair) {
            EXPECT_TRUE(check.reason.empty()) << check.reason;
        }
    }
}

// A board of 225 crystals takes longer to walk than the level's clock.
TEST_F(LevelCheckTest, AWalkLongerThanTheClockCannotBeFinished) {
    Filled(15);
    const LevelCheck c = CheckLevel(Built());
    EXPECT_EQ(c.crystals, 225);
    EXPECT_TRUE(c.walked);
    EXPECT_GT(c.walkSeconds, 60.0f);
    EXPECT_LT(c.sparePercent, 0.0f);
    EXPECT_EQ(c.verdict, LevelVerdict::CannotBeFinished);
    EXPECT_TRUE(Has(c, "longer than the 60 s the level gives", true));
}

// Findings name the cells they are about, for a screen that marks them.
TEST_F(LevelCheckTest, FindingsNameTheirCells) {
    MakeLevel(1, {"#########", "#.....#.#", "#######.#", "#.......#", "#########"}, 1, 1);
    AddEnemy(1, 5, 1, 4, 2);  // in a wall
    AddBonus(1, 5, PICKUP_SHIELD, 2, 2);
    const LevelCheck c = CheckLevel(Built());
    EXPECT_EQ(c.unreachable, 9);
    bool cut = false, enemy = false, bonus = false;
    for (const LevelFinding& f : c.findings) {
        if (f.text.find("9 of 14 crystals cannot be reached from the start: (7, 1) (7, 2) (1, 3) (2, 3)") !=
            std::string::npos) {
            cut = f.error && f.cells.size() == 9 && f.cells[0].column == 7 && f.cells[2].row == 3;
        }
        if (f.text == "enemy 1 at (4, 2) is not on a path cell")
            enemy = f.cells.size() == 1 && f.cells[0].column == 4 && f.cells[0].row == 2;
        if (f.text == "bonus 1 at (2, 2) is not on a path cell") bonus = f.cells.size() == 1;
    }
    EXPECT_TRUE(cut);
    EXPECT_TRUE(enemy);
    EXPECT_TRUE(bonus);
    EXPECT_EQ(c.errors, 3);
}

// The start itself off the paths: nothing else can be judged.
TEST_F(LevelCheckTest, AStartInAWallCannotBeFinished) {
    MakeLevel(1, {"#####", "#...#", "#####"}, 2, 2);
    const LevelCheck c = CheckLevel(Built());
    EXPECT_EQ(c.verdict, LevelVerdict::CannotBeFinished);
    EXPECT_FALSE(c.walked);
    EXPECT_TRUE(Has(c, "player start (2, 2) is not on a path cell", true));
}

// Textures are looked for in a folder when one is given, and a name that
// would leave the folder is refused.
TEST_F(LevelCheckTest, TexturesInTheGivenFolder) {
    ASSERT_TRUE(dir_.Write("gfx/sky.bmp", "x"));
    ASSERT_TRUE(dir_.Write("gfx/slab.bmp", "x"));
    ASSERT_TRUE(dir_.Write("secret.bmp", "x"));
    Ring(4);
    Levels[1].textures[2].name = "../secret.bmp";
    LevelData L = Built();
    LevelCheckOptions o;
    EXPECT_EQ(CheckLevel(L, o).errors, 0) << "no folder, no look";
    o.graphicsFolder = dir_.File("gfx");
    const LevelCheck c = CheckLevel(L, o);
    EXPECT_EQ(c.errors, 1);
    EXPECT_TRUE(Has(c, "block texture '../secret.bmp' names a file outside", true));
    L.textures[2].name = "block.bmp";
    EXPECT_TRUE(Has(CheckLevel(L, o), "block texture 'block.bmp' is not in", true));
}

// The enemy part: a level the autopilot wins is fair; the figures add up.
TEST_F(LevelCheckTest, EnemyFiguresAndVerdict) {
    Ring(9);
    AddEnemy(1, 4, 4, 9, 9);
    const LevelData L = Built();
    EnemyCheckOptions o;
    o.tries = 6;
    const EnemyFairness e = CheckLevelEnemies(L, o);
    EXPECT_EQ(e.tries, 6u);
    EXPECT_LE(e.clean, e.finished);
    EXPECT_GE(e.clean, 5u);
    EXPECT_FLOAT_EQ(e.cleanRate, static_cast<float>(e.clean) / 6);
    EXPECT_GT(e.meanSeconds, 5.0f);
    EXPECT_LE(e.meanSeconds, e.maxSeconds);
    EXPECT_EQ(e.verdict, LevelVerdict::Fair) << e.reason;
    // no tries: only the map and the schedule are judged
    o.tries = 0;
    const EnemyFairness none = CheckLevelEnemies(L, o);
    EXPECT_EQ(none.tries, 0u);
    EXPECT_EQ(none.verdict, LevelVerdict::Fair);
}

// A level never finished in its tries is named as one that cannot be
// finished, with what took the lives.
TEST_F(LevelCheckTest, NeverFinishedSaysWhatTookTheLives) {
    // a ring of eight cells, three hunters dropping onto it at once
    MakeLevel(1, {"#####", "#...#", "#.#.#", "#...#", "#####"}, 1, 1);
    AddEnemy(1, 0.5f, 5, 3, 1);
    AddEnemy(1, 0.5f, 5, 3, 3);
    AddEnemy(1, 0.5f, 5, 1, 3);
    EnemyCheckOptions o;
    o.tries = 3;
    const EnemyFairness e = CheckLevelEnemies(Built(), o);
    ASSERT_EQ(e.finished, 0u);
    EXPECT_EQ(e.verdict, LevelVerdict::CannotBeFinished);
    EXPECT_FALSE(e.blockedWay) << "a ring is no one-way path";
    EXPECT_NE(e.reason.find("not finished in any of 3 tries, most lives lost to the hunters (9 of 9)"),
              std::string::npos)
        << e.reason;
    EXPECT_EQ(e.livesLost, 9u);
    EXPECT_EQ(e.lostToEnemy[4], 9u);
}

// A first level must be won without a loss three times in four; below that
// it is tight, the same level later in a campaign is not.
TEST_F(LevelCheckTest, AFirstLevelWantsCleanWins) {
    MakeLevel(1,
              {"#################", "#...............#", "#.#############.#", "#...............#",
               "#################"},
              1, 1);
    AddEnemy(1, 3, 2, 8, 3);
    AddEnemy(1, 4, 2, 15, 1);
    AddEnemy(1, 5, 5, 1, 3);
    const LevelData L = Built();
    EnemyCheckOptions o;
    o.tries = 8;
    o.levelNumber = 0;
    const EnemyFairness later = CheckLevelEnemies(L, o);
    ASSERT_LT(later.clean * 4, later.tries * 3) << "the level must be hard enough for this test";
    ASSERT_GE(later.finished * 2, later.tries);
    EXPECT_EQ(later.verdict, LevelVerdict::Fair);
    o.levelNumber = 2;
    const EnemyFairness first = CheckLevelEnemies(L, o);
    EXPECT_EQ(first.verdict, LevelVerdict::Tight);
    EXPECT_NE(first.reason.find("without losing a life"), std::string::npos) << first.reason;
}

// The creature names a player knows from the instructions.
TEST(LevelCheckNames, EnemiesAndVerdicts) {
    const char* names[] = {"enemy", "blob", "hopper", "ghost", "beetle", "hunter", "enemy"};
    for (int t = 0; t <= 6; ++t) EXPECT_STREQ(EnemyKindName(t), names[t]) << t;
    EXPECT_STREQ(VerdictName(LevelVerdict::Fair), "fair");
    EXPECT_STREQ(VerdictName(LevelVerdict::Tight), "tight");
    EXPECT_STREQ(VerdictName(LevelVerdict::CannotBeFinished), "cannot be finished");
    EXPECT_EQ(WorseVerdict(LevelVerdict::Tight, LevelVerdict::Fair), LevelVerdict::Tight);
    EXPECT_EQ(WorseVerdict(LevelVerdict::Tight, LevelVerdict::CannotBeFinished), LevelVerdict::CannotBeFinished);
}

// Reading a file to check it leaves the game's own records and its game
// running: the select screen and the editor check files while a game is loaded.
TEST_F(LevelCheckTest, AMissionFileIsCheckedBesideTheGamesRecords) {
    Ring(5);
    Levels[1].playerColumn = 1;
    LevelCount = 1;
    CurrentLevel = 1;
    Levels[7].enemyCount = 3;
    const LevelData before1 = Levels[1];
    const std::string file = std::string(QV_FIXTURES) + "/tools/snake.dat";
    const MissionCheck m = CheckMissionFile(file.c_str());
    ASSERT_TRUE(m.opened);
    EXPECT_EQ(m.levelCount, 2u);
    ASSERT_EQ(m.levels.size(), 2u);
    EXPECT_EQ(m.present, (std::vector<bool>{true, true}));
    EXPECT_EQ(m.checks[0].crystals, 127);
    EXPECT_EQ(m.levels[0].enemies[0].column, 15);
    EXPECT_EQ(m.levels[1].enemies[0].column, 1);
    EXPECT_EQ(m.errors, 0);
    // the game's records as they were
    EXPECT_EQ(LevelCount, 1u);
    EXPECT_EQ(CurrentLevel, 1u);
    EXPECT_EQ(std::memcmp(Levels[1].map, before1.map, sizeof before1.map), 0);
    EXPECT_EQ(Levels[7].enemyCount, 3u);
    // a missing file
    const MissionCheck none = CheckMissionFile((file + ".missing").c_str());
    EXPECT_FALSE(none.opened);
    EXPECT_EQ(none.errors, 1);
    EXPECT_EQ(LevelCount, 1u);
}

// The file's own checks: the numbering the records cannot show.
TEST_F(LevelCheckTest, TheFilesNumbering) {
    const std::string file = std::string(QV_FIXTURES) + "/tools/gap.dat";
    const MissionCheck m = CheckMissionFile(file.c_str());
    bool gap = false, never = false;
    for (const LevelFinding& f : m.findings) {
        gap |= f.text.find("is numbered 3, expected 2") != std::string::npos;
        never |= f.text.find("level 3 is never played") != std::string::npos;
    }
    EXPECT_TRUE(gap);
    EXPECT_TRUE(never);
    ASSERT_EQ(m.present.size(), 2u);
    EXPECT_FALSE(m.present[1]);
    EXPECT_EQ(m.checks[1].verdict, LevelVerdict::CannotBeFinished);
}

}  // namespace
