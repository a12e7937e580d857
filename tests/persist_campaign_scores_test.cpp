// What the game keeps of players' campaigns: each campaign's high scores in
// a file of its own (scores.ini not touched), the links of their entries to
// their replays, the campaign a saved game was played in (games.ini; games.dat
// keeps its 360 bytes), and replays that name the campaign (format 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/campaign.h"
#include "persist/campaign_scores.h"
#include "persist/replay_file.h"
#include "persist/saved_game_info.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void TypeName(CScores& s, const char* name) {
    for (const char* p = name; *p; ++p) s.HandleMessage(nullptr, Msg::Char, static_cast<unsigned char>(*p), 0, 0, 0, 0);
    s.HandleMessage(nullptr, Msg::KeyDown, 13, 0, 0, 0, 0);
}

class CampaignScoresTest : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        plat::UsePortableFolder();
        HighScores = CScores{};
        HighScores.Save();
        HighScores.SetTable(0);
        ASSERT_TRUE(HighScores.Insert(300));
        TypeName(HighScores, "Ann");  // a shipped table's entry, saved
        shipped = dir.Read("scores.ini");
        ASSERT_FALSE(shipped.empty());
    }
    void TearDown() override {
        NameConfirmedHook = nullptr;
        HighScores = CScores{};
    }
    std::string shipped;
};

TEST_F(CampaignScoresTest, ACampaignKeepsItsOwnTableAndScoresIniStaysAsItWas) {
    UseCampaignTable(HighScores, "rings", 0x1111222233334444ull);
    EXPECT_EQ(HighScores.currentTable, kCampaignTable);
    EXPECT_EQ(HighScores.Current()[0].score, 0u);  // none yet
    ASSERT_TRUE(HighScores.Insert(500));
    TypeName(HighScores, "Bea");
    ASSERT_TRUE(HighScores.Insert(700));
    TypeName(HighScores, "Cid");
    EXPECT_EQ(HighScores.saveFailures, 0);
    // its own file, named by the id; scores.ini byte for byte as it was
    ASSERT_TRUE(dir.Exists("campaign-scores/rings.ini"));
    EXPECT_EQ(dir.Read("scores.ini"), shipped);
    EXPECT_EQ(BestCampaignScore("rings"), 700u);
    EXPECT_EQ(BestCampaignScore("other"), 0u);
    // read back elsewhere: the places, and the mission file each was played on
    CampaignTable t;
    ASSERT_TRUE(ReadCampaignTable("rings", t));
    EXPECT_STREQ(t.entries[0].name, "Cid");
    EXPECT_EQ(t.entries[1].score, 500u);
    EXPECT_EQ(t.missions[0], 0x1111222233334444ull);
    EXPECT_EQ(t.missions[2], 0u);
    // the shipped table is where it was, the campaign's is not in scores.ini
    CScores fresh;
    ASSERT_TRUE(fresh.Load());
    EXPECT_EQ(fresh.Entry(0, 0).score, 300u);
    for (int table = 1; table < kScoreTables; ++table) EXPECT_EQ(fresh.Entry(table, 0).score, 0u) << table;
    // Esc drops an entry not yet named, from the campaign's file
    ASSERT_TRUE(HighScores.Insert(900));
    HighScores.HandleMessage(nullptr, Msg::KeyDown, 27, 0, 0, 0, 0);
    EXPECT_EQ(HighScores.Current()[0].score, 700u);
    // the shipped tables are shown again by SetTable as ever
    HighScores.SetTable(0);
    EXPECT_EQ(HighScores.Current()[0].score, 300u);
}

TEST_F(CampaignScoresTest, ClearOnACampaignsTableClearsThatTableAlone) {
    UseCampaignTable(HighScores, "rings", 1);
    ASSERT_TRUE(HighScores.Insert(500));
    TypeName(HighScores, "Bea");
    UseCampaignTable(HighScores, "other", 2);
    ASSERT_TRUE(HighScores.Insert(50));
    TypeName(HighScores, "Dan");
    UseCampaignTable(HighScores, "rings", 1);
    ASSERT_TRUE(HighScores.Clear());
    EXPECT_EQ(BestCampaignScore("rings"), 0u);
    EXPECT_EQ(BestCampaignScore("other"), 50u);
    EXPECT_EQ(dir.Read("scores.ini"), shipped);
}

TEST_F(CampaignScoresTest, ADamagedTableIsKeptBesideItAndAnIdThatIsNoNameWritesNothing) {
    ASSERT_TRUE(dir.Write("campaign-scores/rings.ini", "[HIGH SCORES]\r\nData=12\r\n"));
    UseCampaignTable(HighScores, "rings", 1);
    EXPECT_EQ(HighScores.Current()[0].score, 0u);
    ASSERT_TRUE(HighScores.Insert(40));
    TypeName(HighScores, "Eve");
    EXPECT_EQ(dir.Read("campaign-scores/rings.ini.damaged"), "[HIGH SCORES]\r\nData=12\r\n");
    EXPECT_EQ(BestCampaignScore("rings"), 40u);
    // a table of no campaign: never a file
    EXPECT_EQ(CampaignScoresPath("../scores"), "");
    UseCampaignTable(HighScores, "../scores", 1);
    ASSERT_TRUE(HighScores.Insert(40));
    HighScores.HandleMessage(nullptr, Msg::Char, 'x', 0, 0, 0, 0);
    HighScores.HandleMessage(nullptr, Msg::KeyDown, 13, 0, 0, 0, 0);
    EXPECT_EQ(HighScores.nameEntry, 1);  // not saved
    EXPECT_EQ(dir.Read("scores.ini"), shipped);
    EXPECT_FALSE(dir.Exists("campaign-scores/../scores.ini.ini"));
}

Replay Finished(int type, uint32_t score, const std::string& campaign = "") {
    Replay r;
    r.start.gameType = type;
    r.start.campaignId = campaign;
    r.end.reason = REPLAY_END_OVER;
    r.end.score = score;
    ReplayEvent e;
    e.kind = REPLAY_FRAME;
    e.appTime = 1.0f;
    e.clockMs = 1000;
    r.events.push_back(e);
    r.end.frames = 1;
    return r;
}

TEST_F(CampaignScoresTest, ACampaignEntrysReplayIsLinkedAndKeptByItsCampaign) {
    NameConfirmedHook = NoteEntryNamed;
    // a shipped entry and a campaign's, each linked to its game's replay
    HighScores.Clear();
    HighScores.SetTable(0);
    const std::string shippedReplay = SaveGameReplay(Finished(1, 100));
    ASSERT_TRUE(HighScores.Insert(100));
    NoteScoreOffered(0, HighScores.insertPos, 100);
    TypeName(HighScores, "Ann");
    UseCampaignTable(HighScores, "rings", 7);
    const std::string campaignReplay = SaveGameReplay(Finished(kCampaignGameType, 100, "rings"));
    ASSERT_TRUE(HighScores.Insert(100));
    NoteScoreOffered(kCampaignTable, HighScores.insertPos, 100);
    TypeName(HighScores, "Ann");
    const std::string index = dir.Read("replays/scores.idx");
    EXPECT_NE(index.find("0 100 " + shippedReplay + " Ann\n"), std::string::npos) << index;
    EXPECT_NE(index.find("c:rings 100 " + campaignReplay + " Ann\n"), std::string::npos) << index;
    EXPECT_EQ(ReplayOfEntry(kCampaignTable, 0), ReplayPath(campaignReplay));
    HighScores.SetTable(0);
    EXPECT_EQ(ReplayOfEntry(0, 0), ReplayPath(shippedReplay));
    // twenty more games: both entries' replays stay, the campaign's by its table's file
    for (int i = 0; i < 21; ++i) SaveGameReplay(Finished(1, 0));
    EXPECT_TRUE(fs::exists("replays/" + campaignReplay));
    EXPECT_TRUE(fs::exists("replays/" + shippedReplay));
    // the campaign's table cleared: its replay goes with the next game's
    UseCampaignTable(HighScores, "rings", 7);
    ASSERT_TRUE(HighScores.Clear());
    HighScores.SetTable(0);
    SaveGameReplay(Finished(1, 0));
    EXPECT_FALSE(fs::exists("replays/" + campaignReplay));
    EXPECT_TRUE(fs::exists("replays/" + shippedReplay));
    EXPECT_EQ(dir.Read("replays/scores.idx").find("c:rings"), std::string::npos);
}

TEST_F(CampaignScoresTest, ASavedGameNamesItsCampaignBesideGamesDat) {
    SavedGames.fill(SavedGameSlot{});
    SavedGames[1] = SavedGameSlot{"Castle", kCampaignGameType, 2, 150, 3};
    SavedGames[2] = SavedGameSlot{"Baby", 1, 4, 90, 2};
    ASSERT_EQ(WriteSavedGames(), 1);
    ASSERT_TRUE(WriteSavedGameCampaign(1, "rings", 0xABCDEF0123456789ull, 1234));
    ASSERT_TRUE(WriteSavedGameCampaign(2, "", 0, 0));  // a shipped game: no key, nothing written
    EXPECT_EQ(fs::file_size("games.dat"), static_cast<uintmax_t>(kSavedFileBytes));
    EXPECT_EQ(dir.Read("games.ini").find("Campaign3"), std::string::npos);
    ASSERT_EQ(ReadSavedGames(), 1);
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[1].campaignId, "rings");
    EXPECT_EQ(SavedGameInfo[1].campaignMission, 0xABCDEF0123456789ull);
    EXPECT_EQ(SavedGameInfo[1].campaignMissionSize, 1234u);
    EXPECT_EQ(SavedGameInfo[2].campaignId, "");
    // the record saved over by another game (or by an older version): the key is not its
    SavedGames[1].score = 151;
    ASSERT_EQ(WriteSavedGames(), 1);
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[1].campaignId, "");
    // a key no campaign can have is no campaign
    SavedGames[1].score = 150;
    ASSERT_EQ(WriteSavedGames(), 1);
    const std::string good = dir.Read("games.ini");
    std::string bad = good;
    bad.replace(bad.find("rings"), 5, "../xx");
    ASSERT_TRUE(dir.Write("games.ini", bad));
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[1].campaignId, "");
    ASSERT_TRUE(dir.Write("games.ini", good));
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[1].campaignId, "rings");
}

TEST(CampaignReplays, AreFormatThreeNamingTheirCampaignAndTheOthersStayAsTheyWere) {
    Replay r = Finished(kCampaignGameType, 420, "moss-garden");
    r.start.missionChecksum = 0x0102030405060708ull;
    r.start.missionSize = 2842;
    const std::vector<uint8_t> three = EncodeReplay(r);
    EXPECT_EQ(three[4], 3);
    Replay back;
    std::string why;
    ASSERT_TRUE(DecodeReplay(three.data(), three.size(), back, why)) << why;
    EXPECT_EQ(back.start.campaignId, "moss-garden");
    EXPECT_EQ(back.start.gameType, kCampaignGameType);
    EXPECT_EQ(back.start.missionChecksum, 0x0102030405060708ull);
    EXPECT_EQ(EncodeReplay(back), three);
    // a shipped campaign's game is written as before: format 1
    EXPECT_EQ(EncodeReplay(Finished(2, 420))[4], 1);
    // what no recording makes is refused, behind a sound checksum
    struct Case {
        const char* what;
        Replay replay;
    } cases[] = {
        {"a player's campaign without its id", Finished(kCampaignGameType, 1, "")},
        {"a shipped campaign with an id", Finished(2, 1, "rings")},
        {"an id no campaign.ini gives", Finished(kCampaignGameType, 1, "../../x")},
        {"a game type beyond", Finished(5, 1, "rings")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> b = EncodeReplay(c.replay);
        EXPECT_FALSE(DecodeReplay(b.data(), b.size(), back, why));
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    }
    for (size_t n = 0; n < three.size(); ++n) EXPECT_FALSE(DecodeReplay(three.data(), n, back, why)) << n;
}

}  // namespace
