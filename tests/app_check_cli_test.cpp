// `quorvale --check FILE`, run as the program it is in a folder of its own
// with the shipped data set: the report, its exit codes, and the option.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/campaigns.h"
#include "support/data_set.h"
#include "support/temp_dir.h"

namespace {

const std::string kGame = std::string(QV_GAME_DIR) + "/quorvale";
const std::string kFixtures = std::string(QV_FIXTURES) + "/tools/";

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

class CheckCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(kGame.c_str(), X_OK), 0) << "the game is not built";
        ASSERT_TRUE(qvtest::LayOutDataSet(dir_.Path(), true));
    }
    Outcome Quorvale(const std::string& args) {
        Outcome r;
        const std::string cmd = "cd '" + dir_.Path() + "' && SDL_AUDIODRIVER=dummy '" + kGame + "' " + args +
                                " 2>'" + dir_.File("stderr.txt") + "'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = dir_.Read("stderr.txt");
        return r;
    }
    qvtest::TempDir dir_;
};

TEST_F(CheckCli, NamesTheLevelThatCannotBeFinishedAndWhy) {
    const Outcome r = Quorvale("--check '" + kFixtures + "snake.dat'");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (const char* line :
         {"snake.dat: 2 levels\n",
          "level 1: cannot be finished: an enemy on the only way: the blob that drops at 10 s onto (15, 15) walks "
          "the level's one path, which has no side branch to let it pass and no shield to get through it\n",
          "  127 crystals, walk 36.9 s of 60 s (38 % spare); with its enemies won without losing a life in 0 of 16 "
          "tries, finished in 0\n",
          "level 2: fair\n", "with its enemies won without losing a life in 16 of 16 tries, finished in 16\n",
          "1 level cannot be finished; 1 error(s), 0 warning(s)\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // a report writes nothing into the folder it runs in (not even the log)
    EXPECT_FALSE(dir_.Exists("config.ini"));
    EXPECT_FALSE(dir_.Exists("scores.ini"));
    EXPECT_FALSE(dir_.Exists("applog.htm"));
}

// The shipped campaign: every level can be finished; the textures are found
// where the game finds them.
TEST_F(CheckCli, TheShippedCampaignPasses) {
    const Outcome r = Quorvale("--check mission1.dat");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("0 levels cannot be finished; 0 error(s)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("texture"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cannot be finished:"), std::string::npos) << r.out;
}

TEST_F(CheckCli, ErrorsOfTheFileAndOfTheCommandLine) {
    // textures the data set does not have: errors, though the levels can be played
    ASSERT_TRUE(dir_.Write("odd.dat", [] {
        FILE* f = std::fopen((kFixtures + "tight.dat").c_str(), "rb");
        std::string s;
        char buf[4096];
        size_t n;
        while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        if (f) std::fclose(f);
        return s;
    }()));
    const Outcome odd = Quorvale("--check odd.dat");
    EXPECT_EQ(odd.exitCode, 1) << odd.out;
    EXPECT_NE(odd.out.find("  error: backdrop texture 'sky.bmp' is not in Graphics"), std::string::npos) << odd.out;
    EXPECT_NE(odd.out.find("0 levels cannot be finished; 3 error(s)"), std::string::npos) << odd.out;
    const Outcome missing = Quorvale("--check no_such.dat");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no_such.dat: cannot be opened"), std::string::npos) << missing.err;
    const Outcome both = Quorvale("--check odd.dat --replay x.qvr");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("--check goes alone"), std::string::npos) << both.err;
}

std::string Fixture(const std::string& name) {
    FILE* f = std::fopen((kFixtures + name).c_str(), "rb");
    std::string s;
    char buf[4096];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    if (f) std::fclose(f);
    return s;
}

// A campaign's folder or zip: what it is, then its levels, read from it; one
// that cannot be read is refused with the reason. Nothing is written where
// it runs, not even the log (it used to append the loader's warnings to
// applog.htm).
TEST_F(CheckCli, ACampaignFolderOrZipIsCheckedWholeAndNothingIsWritten) {
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir_.File("camps/rings"), "rings", "Rings", qvtest::FairMission()));
    ASSERT_TRUE(qvtest::WriteCampaignZip(dir_.File("camps/rings.zip"), "rings", "Rings", qvtest::FairMission(), "rings"));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir_.File("camps/snake"), "snake", "Snake", Fixture("snake.dat")));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir_.File("camps/none"), "none", "None", ""));
    ASSERT_TRUE(qvtest::WriteZip(dir_.File("camps/bomb.zip"), {{"campaign.ini", qvtest::CampaignIniText("b", "B")},
                                                               {"big.bmp", std::string(4 << 20, '\0')}}));
    ASSERT_TRUE(qvtest::WriteZip(dir_.File("camps/link.zip"), {{"campaign.ini", qvtest::CampaignIniText("l", "L")},
                                                               {"Graphics/sky.bmp", "/etc/passwd", 0120777}}));
    ASSERT_TRUE(dir_.Write("camps/badid/campaign.ini", "[Campaign]\r\nId=../up\r\nName=X\r\n"));
    struct Case {
        const char* path;
        int exitCode;
        const char* out;  // part of the report
        const char* err;  // part of standard error
    } cases[] = {
        {"camps/rings", 0, "campaign \"Rings\" (id rings, version 1, by A Tester)", ""},
        {"camps/rings.zip", 0, "rings.zip/mission.dat: 2 levels", ""},
        {"camps/snake", 1, "level 1: cannot be finished: an enemy on the only way", ""},
        {"camps/none", 2, "", "the campaign has no mission.dat"},
        {"camps/bomb.zip", 2, "", "a zip bomb: big.bmp"},
        {"camps/link.zip", 2, "", "the zip holds a link: Graphics/sky.bmp"},
        {"camps/badid", 2, "", "campaign.ini's Id is not one a campaign can have: ../up"},
        {"camps/missing.zip", 2, "", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome r = Quorvale(std::string("--check ") + c.path);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_FALSE(dir_.Exists("applog.htm"));
    EXPECT_FALSE(dir_.Exists("config.ini"));
    EXPECT_FALSE(dir_.Exists("campaign-scores"));
}

// --campaign plays a campaign at once; one that cannot be played is refused
// before a window opens, and the option goes alone with --check and --replay.
TEST_F(CheckCli, CampaignOptionRefusesWhatCannotBePlayed) {
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir_.File("snake"), "snake", "Snake", Fixture("snake.dat")));
    const Outcome r = Quorvale("--campaign snake");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("the campaign cannot be played: level 1 cannot be finished"), std::string::npos) << r.err;
    const Outcome both = Quorvale("--campaign snake --replay x.qvr");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("one at a time"), std::string::npos) << both.err;
    const Outcome check = Quorvale("--campaign snake --check snake");
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_NE(check.err.find("--check goes alone"), std::string::npos) << check.err;
}

// --check and --campaign each take a path (a mission file, or a campaign's
// folder or zip), made absolute at once, and are named in the usage.
TEST(CheckOption, ReadIntoItsFieldAndNamedInTheUsage) {
    qvtest::TempDir dir;
    struct Case {
        const char* option;
        const char* path;
        std::string CommandLine::*field;
    } cases[] = {{"--check", "campaigns/mine.dat", &CommandLine::checkFile},
                 {"--campaign", "campaigns/castle.zip", &CommandLine::campaign}};
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    PrintUsage(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    std::fclose(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const char* args[] = {"quorvale", c.option, c.path};
        CommandLine out;
        std::string error;
        ASSERT_EQ(ParseCommandLine(3, args, out, error), ParseResult::Run) << error;
        EXPECT_EQ(out.*c.field, dir.Path() + "/" + c.path);  // made absolute at once
        const char* bare[] = {"quorvale", c.option};
        EXPECT_EQ(ParseCommandLine(2, bare, out, error), ParseResult::Usage);
        EXPECT_NE(error.find(std::string("'") + c.option + "' needs a value (PATH)"), std::string::npos) << error;
        EXPECT_NE(text.find(std::string(c.option) + " PATH"), std::string::npos) << text;
    }
}

}  // namespace
