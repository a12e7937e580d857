// Players' campaigns as the rules know them: each read and checked whole,
// the list the select screen shows (the player's first, then the installed
// ones, an id once), and the one being played, whose files stand in front
// of the game's and whose mission file GameType 4 plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/campaign.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "platform/files.h"
#include "support/campaigns.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// QV_FIXTURES is wrapped in std::string so that + joins text, and the closing slash lets callers
// pass a bare file name.
const std::string kFixtures = std::string(QV_FIXTURES) + "/tools/";

// Reads in binary so that line ends and byte counts reach the mission reader unchanged. A file
// that cannot be opened gives an empty string, not an error, and the helper's campaign would then
// be judged as one without a mission.
std::string FixtureText(const std::string& name) {
    std::ifstream f(kFixtures + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The platform's folders, the entered campaign and the change hook are global and outlive a test,
// so the fixture sets them up and puts them back around each one.
class CampaignTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UsePortableFolder();
        fs::create_directories(dir.File("campaigns"));
        // create_symlink makes no parent folders, so Graphics has to exist before the links below.
        fs::create_directories(dir.File("Graphics"));
        // the shipped pictures the levels name, so that no level misses a texture
        for (const char* t : {"sky_aurora.bmp", "slab_grass.bmp", "block_hedge.bmp"})
            fs::create_symlink(std::string(QV_GAME_DIR) + "/Graphics/" + t, dir.File("Graphics/" + std::string(t)));
    }
    // Also runs when an ASSERT ends a test early, with a campaign still entered or the installed
    // folders still in use. The campaign is left before the hook is cleared, so a hook set by a
    // test may be called once more from here.
    void TearDown() override {
        LeaveCampaign();
        CampaignFilesChangedHook = nullptr;
        plat::UsePortableFolder();
    }
    // Gives a full path for the campaign helpers. dir.Write takes a path relative to the temporary
    // folder instead, so its calls spell out campaigns/ themselves.
    std::string In(const std::string& name) const { return dir.File("campaigns/" + name); }

    // Destroyed after TearDown has run, so no campaign is still being played from it by then.
    qvtest::TempDir dir;
};

TEST_F(CampaignTest, AFolderAndAZipAreReadWholeAndCheckedLevelByLevel) {
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("rings"), "rings", "Rings", qvtest::FairMission()));
    ASSERT_TRUE(qvtest::WriteCampaignZip(In("rings2.zip"), "rings-two", "Rings Two", qvtest::FairMission(), "rings2"));
    for (const char* name : {"rings", "rings2.zip"}) {
        SCOPED_TRACE(name);
        const Campaign c = ReadCampaign(In(name));
        EXPECT_TRUE(c.Playable()) << CampaignProblemText(c);
        EXPECT_EQ(c.fileName, name);
        // The expected flag comes from the name: "rings" has no ".zip", so find gives npos and
        // false is expected; "rings2.zip" has it at position 6, so true is.
        EXPECT_EQ(c.zip, std::string(name).find(".zip") != std::string::npos);
        EXPECT_EQ(c.levelCount, 2u);
        EXPECT_EQ(c.verdict, LevelVerdict::Fair);
        EXPECT_EQ(c.missionSize, qvtest::FairMission().size());
        EXPECT_EQ(c.ini.author, "A Tester");
    }
    // nothing of the game's changed meanwhile
    EXPECT_EQ(plat::CampaignFiles(), nullptr);
    // Reading only inspects a campaign; EnterCampaign is what puts its files in front.
    EXPECT_FALSE(CampaignEntered());
}

TEST_F(CampaignTest, EachProblemIsToldWithWhatItConcerns) {
    // The broken campaigns that are not about the mission itself carry this sound one, so the
    // fault under test is the only reason to refuse them.
    const std::string fair = qvtest::FairMission();
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("no-mission"), "nm", "No Mission", ""));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("snake"), "snake", "Snake", FixtureText("snake.dat")));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("tight"), "tight", "Tight", FixtureText("tight.dat")));
    // The file exists but holds only a comment, which must be told as a bad mission and not as a
    // missing one.
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("empty"), "empty", "Empty", "; no level at all\r\n"));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("unreachable"), "unr", "Unreachable", FixtureText("unreachable.dat")));
    fs::create_directories(In("no-ini"));
    ASSERT_TRUE(dir.Write("campaigns/no-ini/mission.dat", fair));
    ASSERT_TRUE(dir.Write("campaigns/bad-id/campaign.ini", "[Campaign]\r\nId=../../scores\r\nName=X\r\n"));
    ASSERT_TRUE(dir.Write("campaigns/bad-id/mission.dat", fair));
    // 4 << 20 is 4,194,304 zero bytes, which pack down to almost nothing. One such entry makes the
    // whole zip unreadable, though its ini and mission are sound.
    ASSERT_TRUE(qvtest::WriteZip(In("bomb.zip"), {{"campaign.ini", qvtest::CampaignIniText("b", "B")},
                                                  {"mission.dat", fair},
                                                  {"Graphics/slab_grass.bmp", std::string(4 << 20, '\0')}}));
    ASSERT_TRUE(qvtest::WriteZip(In("escape.zip"), {{"campaign.ini", qvtest::CampaignIniText("e", "E")},
                                                    {"mission.dat", fair},
                                                    {"../../home/player/.bashrc", "echo"}}));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("link-out"), "lo", "Link Out", fair));
    // The link's target lies outside the campaign's folder, and that alone refuses the campaign
    // whatever the file is used for.
    fs::create_symlink("/etc/passwd", In("link-out/readme.txt"));
    struct Case {
        const char* name;
        CampaignProblem problem;
        const char* text;  // part of CampaignProblemText
    } cases[] = {
        {"no-mission", CampaignProblem::NoMission, "it has no mission.dat"},
        {"no-ini", CampaignProblem::NoIni, "it has no campaign.ini"},
        {"bad-id", CampaignProblem::BadIni, "../../scores"},
        {"empty", CampaignProblem::BadMission, "holds no level"},
        {"snake", CampaignProblem::CannotBeFinished, "level 1 cannot be finished: an enemy on the only way"},
        {"unreachable", CampaignProblem::CannotBeFinished, "cannot be reached"},
        {"bomb.zip", CampaignProblem::Unreadable, "a zip bomb: Graphics/slab_grass.bmp"},
        {"escape.zip", CampaignProblem::Unreadable, "leads out of it: ../../home/player/.bashrc"},
        {"link-out", CampaignProblem::Unreadable, "a link in it leads out of it: readme.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Campaign read = ReadCampaign(In(c.name));
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_FALSE(read.Playable());
        EXPECT_NE(CampaignProblemText(read).find(c.text), std::string::npos) << CampaignProblemText(read);
    }
    // the reasons as the list tells a player
    EXPECT_EQ(ReadCampaign(In("snake")).verdictReason, CampaignLevelReason::BlockedWay);
    // Both campaigns report CannotBeFinished, so only the reason tells a blocked way from an
    // unreachable place.
    EXPECT_EQ(ReadCampaign(In("unreachable")).verdictReason, CampaignLevelReason::Unreachable);
    // a tight level is a mark, not a refusal
    const Campaign tight = ReadCampaign(In("tight"));
    EXPECT_TRUE(tight.Playable()) << CampaignProblemText(tight);
    EXPECT_EQ(tight.verdict, LevelVerdict::Tight);
    // Levels are counted from 1 here, as in the problem text.
    EXPECT_EQ(tight.verdictLevel, 1);
    EXPECT_EQ(tight.verdictReason, CampaignLevelReason::LittleTime);
}

// Within each folder the order follows the file name, not the title: a-sample ("Sample") comes
// before b-shipped ("Installed").
TEST_F(CampaignTest, ThePlayersCampaignsFirstThenTheInstalledOnesAndEachIdOnce) {
    ASSERT_TRUE(dir.Write("data/language.ini", "[ENGLISH]\r\n"));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir.File("data/campaigns/b-shipped"), "shared", "Installed", qvtest::FairMission()));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir.File("data/campaigns/a-sample"), "sample", "Sample", qvtest::FairMission()));
    std::string error;
    ASSERT_TRUE(plat::UseInstalledFolders(dir.File("data"), dir.File("player"), error)) << error;
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir.File("player/campaigns/mine"), "shared", "Mine", qvtest::FairMission()));
    ASSERT_TRUE(qvtest::WriteCampaignZip(dir.File("player/campaigns/another.zip"), "another", "Another",
                                         qvtest::FairMission()));
    ASSERT_TRUE(dir.Write("player/campaigns/notes.txt", "not a campaign: neither a folder nor a zip"));
    // Six entries lie in the two folders; the loose text file and this dot folder are passed over,
    // which leaves four.
    ASSERT_TRUE(dir.Write("player/campaigns/.hidden/campaign.ini", "hidden"));
    const std::vector<Campaign> list = ListCampaigns();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].fileName, "another.zip");
    EXPECT_EQ(list[1].fileName, "mine");
    EXPECT_EQ(list[2].fileName, "a-sample");
    EXPECT_TRUE(list[2].inDataFolder);
    EXPECT_EQ(list[3].fileName, "b-shipped");
    // A repeated id stays in the list, marked as a problem, and its detail names the file that
    // holds the id.
    EXPECT_EQ(list[3].problem, CampaignProblem::SameId);  // the player's own comes first
    EXPECT_EQ(list[3].detail, "mine");
    // The result points into the list, so it is good only while the vector lives unchanged.
    // Entries 1 and 3 share the id, and the playable one is returned.
    EXPECT_EQ(FindCampaign(list, "shared"), &list[1]);
    EXPECT_EQ(FindCampaign(list, "nothing"), nullptr);
    plat::UsePortableFolder();
}

TEST_F(CampaignTest, ThePlayedCampaignsFilesAndMissionStandInFrontAndGoAgain) {
    const std::string mission = qvtest::FairMission();
    ASSERT_TRUE(qvtest::WriteCampaignZip(In("rings.zip"), "rings", "Rings", mission, "rings",
                                         {{"Graphics/slab_grass.bmp", "its own floor"}, {"Sound/collect.wav", "ding"}}));
    const Campaign c = ReadCampaign(In("rings.zip"));
    ASSERT_TRUE(c.Playable()) << CampaignProblemText(c);
    // Static so that the lambda can reach them without a capture. They keep their values between
    // runs, hence the separate reset of the count.
    static int changes;
    static CampaignOverrides seen;
    changes = 0;
    CampaignFilesChangedHook = [](const plat::CampaignSource& s) {
        ++changes;
        seen = OverridesOf(s);
    };
    std::string why;
    ASSERT_TRUE(EnterCampaign(c, why)) << why;
    // The hook runs once on entering and once on leaving, which makes 2 further down.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(seen.graphics);
    EXPECT_FALSE(seen.meshes);
    EXPECT_TRUE(seen.sounds);
    EXPECT_FALSE(seen.music);
    EXPECT_TRUE(CampaignEntered());
    EXPECT_EQ(CurrentCampaign.Id(), "rings");
    // GameType 4 plays its mission file, and a replay names it by its checksum
    GameType = kCampaignGameType;
    EXPECT_EQ(MissionFilePath(kCampaignGameType), "campaign:mission.dat");
    ASSERT_EQ(LoadMissionFile(kCampaignGameType), 1);
    EXPECT_EQ(LevelCount, 2u);
    uint64_t checksum = 0;
    uint32_t size = 0;
    ASSERT_TRUE(MissionFileChecksum(kCampaignGameType, checksum, size));
    // The checksum taken when the campaign was read must equal the one taken while it is played,
    // or a replay could not be matched to it.
    EXPECT_EQ(checksum, c.missionChecksum);
    EXPECT_EQ(size, mission.size());
    std::vector<uint8_t> bytes;
    // The backslash path must find the zip entry stored with a forward slash.
    ASSERT_TRUE(plat::ReadWholeFile("Graphics\\slab_grass.bmp", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "its own floor");
    LeaveCampaign();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(CampaignEntered());
    ASSERT_TRUE(plat::ReadWholeFile("Graphics\\slab_grass.bmp", bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()), "its own floor");  // the shipped one
    EXPECT_FALSE(MissionFileChecksum(kCampaignGameType, checksum, size));
    // GameType outlives the test, so it is set back to a type that needs no campaign.
    GameType = 1;
}

TEST_F(CampaignTest, ACampaignChangedOrGoneSinceItWasListedIsNotEntered) {
    ASSERT_TRUE(qvtest::WriteCampaignFolder(In("rings"), "rings", "Rings", qvtest::FairMission()));
    std::vector<Campaign> list{ReadCampaign(In("rings"))};
    bool gone = false;
    EXPECT_EQ(MatchCampaign(list, "rings", list[0].missionChecksum, list[0].missionSize, gone), &list[0]);
    EXPECT_FALSE(gone);
    // Flipping the lowest bit gives a checksum that surely differs while id and size still match.
    // No match with gone false means changed; an unknown id sets gone.
    EXPECT_EQ(MatchCampaign(list, "rings", list[0].missionChecksum ^ 1, list[0].missionSize, gone), nullptr);
    EXPECT_FALSE(gone);  // changed
    EXPECT_EQ(MatchCampaign(list, "other", list[0].missionChecksum, list[0].missionSize, gone), nullptr);
    EXPECT_TRUE(gone);
    // its mission file edited after the list was read
    ASSERT_TRUE(dir.Write("campaigns/rings/mission.dat", qvtest::FairMission() + "; edited\r\n"));
    std::string why;
    // list[0] still holds the old checksum and size, so entering has to compare them with the file
    // as it is now.
    EXPECT_FALSE(EnterCampaign(list[0], why));
    EXPECT_NE(why.find("changed"), std::string::npos) << why;
    fs::remove_all(In("rings"));
    EXPECT_FALSE(EnterCampaign(list[0], why));
    // Neither refusal may leave a campaign half entered.
    EXPECT_FALSE(CampaignEntered());
}

}  // namespace
