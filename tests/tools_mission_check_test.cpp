// The mission checker, run as the program it is: on the three campaigns the
// build ships, and on small broken files, one for each kind of problem.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

const std::string kChecker = std::string(QV_GAME_DIR) + "/../mission_check";
const std::string kFixtures = std::string(QV_FIXTURES) + "/tools/";

struct CheckRun {
    int exitCode = -1;
    std::string output;
};

CheckRun Check(const std::string& args) {
    CheckRun r;
    std::string cmd = "'" + kChecker + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every occurrence of `what` in `text` replaced by `with`.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

// Every walk fits the level's own 60 s with a tenth to spare, and the first
// levels of each campaign leave the 30 % a new player needs (no warning).
// The levels with their enemies are played by game_autopilot_test.
TEST(MissionCheck, ShippedCampaignsHaveNoErrorsAndTimeToSpare) {
    struct Campaign {
        const char* file;
        int minLevels;
    } campaigns[] = {{"mission1.dat", 10}, {"mission2.dat", 15}, {"mission3.dat", 20}};
    for (const Campaign& c : campaigns) {
        std::string path = std::string(QV_GAME_DIR) + "/" + c.file;
        CheckRun r = Check("--tries 0 --min-spare 10 " + Quoted(path));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("0 error(s), 0 warning(s)"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(" s of 90 s"), std::string::npos) << r.output;
        unsigned levels = 0;
        size_t at = r.output.find(" levels\n");
        ASSERT_NE(at, std::string::npos) << r.output;
        size_t start = r.output.rfind(' ', at - 1);
        levels = unsigned(std::stoul(r.output.substr(start + 1, at - start - 1)));
        EXPECT_GE(levels, unsigned(c.minLevels)) << c.file;
        // every level was walked and timed
        size_t walks = 0;
        for (size_t pos = 0; (pos = r.output.find(" spare)", pos)) != std::string::npos; ++pos) ++walks;
        EXPECT_EQ(walks, levels) << r.output;
    }
}

TEST(MissionCheck, ReportsEachKindOfProblem) {
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"gap.dat", "is numbered 3, expected 2"},
        {"gap.dat", "level 3 is never played"},
        {"repeat.dat", "is numbered 1, expected 2"},
        {"capacity.dat", "entries beyond the 20 a section holds were skipped"},
        {"long_line.dat", "longer than 79 characters"},
        {"long_line.dat", "reading stopped early"},
        {"unreachable.dat", "3 of 59 crystals cannot be reached from the start: (7, 8) (8, 8) (9, 8)"},
        {"locked_button.dat", "cannot be reached"},
        {"locked_button.dat", "bridge 1 is never lowered"},
        {"diagonal_bridge.dat", "not in one row or one column"},
        {"one_cell_bridge.dat", "both ends are the same cell"},
        {"spawn_off.dat", "enemy 1 at (17, 4) is off the board"},
        {"spawn_block.dat", "bonus 1 at (5, 5) is not on a path cell"},
        {"start_block.dat", "player start (5, 5) is not on a path cell"},
        {"bad_kind.dat", "bonus 1 has kind 7"},
        {"bad_kind.dat", "enemy 1 has type 6"},
        {"slow.dat", "longer than the 60 s the level gives"},
    };
    for (const Case& c : cases) {
        CheckRun r = Check(Quoted(kFixtures + c.file));
        EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.file << "\n" << r.output;
    }
}

TEST(MissionCheck, AskedSpareIsAnErrorOnlyWhenAsked) {
    CheckRun loose = Check(Quoted(kFixtures + "tight.dat"));
    EXPECT_EQ(loose.exitCode, 0) << loose.output;
    CheckRun strict = Check("--min-spare 25 " + Quoted(kFixtures + "tight.dat"));
    EXPECT_EQ(strict.exitCode, 1) << strict.output;
    EXPECT_NE(strict.output.find("to spare (at least 25 % asked)"), std::string::npos) << strict.output;
}

TEST(MissionCheck, CrystalsBehindAReachableButtonCount) {
    // the ring's bottom row is cut by a gap; the bridge over it is lowered by
    // a button on the ring, so every crystal can be taken
    CheckRun r = Check("--min-spare 25 " + Quoted(kFixtures + "ok_bridge.dat"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("53 crystals"), std::string::npos) << r.output;
    // its time bonus is not counted
    EXPECT_NE(r.output.find("of 60 s (72 % spare), not counting its time bonuses"), std::string::npos) << r.output;
}

// A time bonus may be smashed before the player reaches it: a walk longer
// than 60 s is an error however many time bonuses the level schedules, and
// the asked spare is a share of the 60 s.
TEST(MissionCheck, TimeBonusesDoNotLengthenTheWalkingTime) {
    qvtest::TempDir dir;
    const std::string bonuses = "BONUSES{\n5 4 RND (0, 0)\n10 4 RND (0, 0)\n";
    std::string slow = Replaced(ReadText(kFixtures + "slow.dat"), "BONUSES{\n", bonuses);
    ASSERT_NE(slow.find("10 4 RND"), std::string::npos);
    dir.Write("slow_bonus.dat", slow);
    CheckRun r = Check(Quoted(dir.File("slow_bonus.dat")));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("64.7 s, longer than the 60 s the level gives without its time bonuses"),
              std::string::npos)
        << r.output;
    dir.Write("tight_bonus.dat", Replaced(ReadText(kFixtures + "tight.dat"), "BONUSES{\n", bonuses));
    CheckRun t = Check("--min-spare 25 " + Quoted(dir.File("tight_bonus.dat")));
    EXPECT_EQ(t.exitCode, 1) << t.output;
    EXPECT_NE(t.output.find("49.0 s of 60 s: only 18 % to spare (at least 25 % asked)"), std::string::npos)
        << t.output;
}

// The first three levels of a campaign warn when they leave less than 30 %
// of the 60 s; the same level later in the campaign does not.
TEST(MissionCheck, FirstLevelsWithLittleSpareAreWarnedAbout) {
    qvtest::TempDir dir;
    const std::string level = ReadText(kFixtures + "tight.dat");  // 49.0 s of 60 s
    ASSERT_NE(level.find("LEVEL (1)"), std::string::npos);
    std::string campaign;
    for (int n = 1; n <= 4; ++n) campaign += Replaced(level, "LEVEL (1)", "LEVEL (" + std::to_string(n) + ")");
    dir.Write("campaign.dat", campaign);
    CheckRun r = Check(Quoted(dir.File("campaign.dat")));
    EXPECT_EQ(r.exitCode, 0) << r.output;  // a warning, not an error
    for (int n = 1; n <= 4; ++n) {
        std::string line = "level " + std::to_string(n) + ": warning: a first level of the campaign: the collecting "
                                                          "walk takes 49.0 s of 60 s, only 18 % to spare";
        EXPECT_EQ(r.output.find(line) != std::string::npos, n <= 3) << n << "\n" << r.output;
    }
    EXPECT_NE(r.output.find("0 error(s), 3 warning(s)"), std::string::npos) << r.output;
}

TEST(MissionCheck, LeavesNoFileInTheCurrentFolder) {
    // the game's loader logs into the current folder; the checker keeps that to itself
    qvtest::TempDir dir;
    CheckRun r = Check(Quoted(kFixtures + "ok_bridge.dat") + " " + Quoted(kFixtures + "long_line.dat"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(plat::ListFiles("*.htm").empty());
    EXPECT_TRUE(plat::ListFiles("*.ini").empty());
}

// With its enemies: the autopilot's figures for every level, a level that
// cannot be finished with them is an error that says why, and each level's
// plain verdict. A one-way level with its creature on the way is judged from
// the map alone too (--tries 0).
TEST(MissionCheck, JudgesEveryLevelWithItsEnemies) {
    const std::string snake = Quoted(kFixtures + "snake.dat");
    CheckRun r = Check("--tries 4 " + snake);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const char* line :
         {"snake.dat: level 1: with its enemies, 4 tries: won without losing a life in 0, finished in 0 (0 %, 0 %)",
          "snake.dat: level 1: error: cannot be finished with its enemies: an enemy on the only way: the blob that "
          "drops at 10 s onto (15, 15) walks the level's one path",
          "snake.dat: level 1: verdict: cannot be finished: an enemy on the only way",
          "snake.dat: level 2: with its enemies, 4 tries: won without losing a life in 4, finished in 4 (100 %, 100 %)",
          "snake.dat: level 2: verdict: fair", "1 error(s), 0 warning(s)"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    CheckRun map = Check("--tries 0 " + snake);
    EXPECT_EQ(map.exitCode, 1) << map.output;
    EXPECT_EQ(map.output.find("with its enemies,"), std::string::npos) << map.output;
    EXPECT_NE(map.output.find("level 1: error: cannot be finished with its enemies: an enemy on the only way"),
              std::string::npos)
        << map.output;
    CheckRun quiet = Check("--quiet --tries 2 " + snake);
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.output.find("verdict"), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("level 1: error: cannot be finished with its enemies"), std::string::npos)
        << quiet.output;
}

TEST(MissionCheck, UsageAndMissingFiles) {
    EXPECT_EQ(Check("").exitCode, 2);
    EXPECT_EQ(Check("--bogus x").exitCode, 2);
    EXPECT_EQ(Check("--tries").exitCode, 2);
    CheckRun r = Check(Quoted(kFixtures + "no_such_file.dat"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("cannot be opened"), std::string::npos) << r.output;
}

}  // namespace
