// Writes of scores and saved games that fail say so and lose nothing: a
// folder an ordinary user may not write, and the time side file of the saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/shell.h"
#include "persist/saved_game_info.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void Key(CScores& s, uint32_t vk) { s.HandleMessage(nullptr, Msg::KeyDown, vk, 0, 0, 0, 0); }

class WriteFailure : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        // a table with one score and a saved game, written while the folder may be written
        scores.SetTable(0);
        scores.Entry(0, 0).score = 500;
        std::strcpy(scores.Entry(0, 0).name, "Old");
        ASSERT_TRUE(scores.Save());
        SavedGames.fill(SavedGameSlot{});
        SavedGames[0] = {"kept", 2, 4, 900, 2};
        ASSERT_EQ(WriteSavedGames(), 1);
        scoresBefore = Read("scores.ini");
        gamesBefore = Read("games.dat");
        // the log may be written; nothing else
        std::ofstream("applog.htm").close();
        ::chmod("applog.htm", 0666);
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
        LanguageName = "ENGLISH";
    }
    void TearDown() override { ::chmod(dir.Path().c_str(), 0700); }

    CScores scores;
    std::string scoresBefore, gamesBefore;
};

TEST_F(WriteFailure, AReadOnlyFolderKeepsEveryFileAndSaysWhy) {
    qvtest::RunAsOrdinaryUser([&] {
        // Save and a new name: false, counted, and the name stays in entry to try again
        ASSERT_TRUE(scores.Insert(700));
        std::strcpy(scores.Entry(0, 0).name, "New");
        Key(scores, 13);
        EXPECT_EQ(scores.nameEntry, 1);
        EXPECT_EQ(scores.saveFailures, 1);
        scores.nameEntry = 0;
        scores.Load();
        EXPECT_EQ(scores.Entry(0, 0).score, 500u);

        // Clear: the tables stay as the file still has them
        EXPECT_FALSE(scores.Clear());
        EXPECT_EQ(scores.Entry(0, 0).score, 500u);
        EXPECT_STREQ(scores.Entry(0, 0).name, "Old");
        EXPECT_EQ(scores.saveFailures, 2);

        // a saved game
        SavedGames[1] = {"new", 1, 2, 10, 3};
        EXPECT_EQ(WriteSavedGames(), 0);
        EXPECT_FALSE(WriteSavedGameInfo(1, 1700000000));
        EXPECT_EQ(SavedGameInfo[1].savedAt, 0);
    });
    EXPECT_EQ(Read("scores.ini"), scoresBefore);
    EXPECT_EQ(Read("games.dat"), gamesBefore);
    std::string log = Read("applog.htm");
    EXPECT_NE(log.find("FAIL: the high scores could not be written to scores.ini: Permission denied"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("FAIL: the saved games could not be written to games.dat: Permission denied"),
              std::string::npos);
    EXPECT_NE(log.find("the time of saved game 2 could not be written to games.ini: Permission denied"),
              std::string::npos);
}

// ---- the side file of the saves

class SideFile : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        SavedGames.fill(SavedGameSlot{});
        SavedGames[0] = {"ann", 2, 3, 4200, 1};
        SavedGames[2] = {"bob", 1, 7, 100, 3};
        ASSERT_EQ(WriteSavedGames(), 1);
    }
};

TEST_F(SideFile, TheTimeOfEachSaveComesBackWithItsRecord) {
    ASSERT_TRUE(WriteSavedGameInfo(0, 1700000000));
    ASSERT_TRUE(WriteSavedGameInfo(2, 1700000999));
    std::string dat = Read("games.dat");
    ASSERT_EQ(dat.size(), 360u);  // games.dat keeps its layout
    SavedGameInfo.fill(SavedGameFacts{});
    ASSERT_EQ(ReadSavedGames(), 1);
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[0].savedAt, 1700000000);
    EXPECT_EQ(SavedGameInfo[1].savedAt, 0);
    EXPECT_EQ(SavedGameInfo[2].savedAt, 1700000999);
    EXPECT_EQ(Read("games.dat"), dat);
    std::string v;
    ASSERT_TRUE(plat::ProfileGetString("SAVED GAMES", "Slot1", v, kSavedInfoFile));
    char expected[64];
    std::snprintf(expected, sizeof expected, "1700000000 %08X", SavedRecordCheck(SavedGames[0]));
    EXPECT_EQ(v, expected);
}

TEST_F(SideFile, ASaveWithoutItOrNotMatchingItHasNoTime) {
    // a games.dat from a version without the side file
    ASSERT_EQ(ReadSavedGames(), 1);
    ReadSavedGameInfo();
    for (const SavedGameFacts& f : SavedGameInfo) EXPECT_EQ(f.savedAt, 0);

    ASSERT_TRUE(WriteSavedGameInfo(0, 1700000000));
    ASSERT_TRUE(WriteSavedGameInfo(2, 1700000000));
    // slot 1 saved over by such a version: another record, the old time no longer fits
    SavedGames[0].score = 4300;
    ASSERT_EQ(WriteSavedGames(), 1);
    ReadSavedGames();
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[0].savedAt, 0);
    EXPECT_EQ(SavedGameInfo[2].savedAt, 1700000000);
    // an emptied slot has no time whatever the file says
    SavedGames[2] = SavedGameSlot{};
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[2].savedAt, 0);
}

TEST_F(SideFile, DamagedValuesAreNoTime) {
    char good[16];
    std::snprintf(good, sizeof good, "%08X", SavedRecordCheck(SavedGames[0]));
    const std::string g = good;
    const std::vector<std::string> values = {"", "1700000000", "abc " + g, "-5 " + g, "0 " + g,
                                     "1700000000  " + g, "1700000000 " + g + "0", "1700000000 " + g.substr(0, 7) + "G",
                                     std::string(300, '9') + " " + g, "99999999999999 " + g};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(plat::ProfileWriteString("SAVED GAMES", "Slot1", value.c_str(), kSavedInfoFile));
        ReadSavedGameInfo();
        EXPECT_EQ(SavedGameInfo[0].savedAt, 0);
    }
    ASSERT_TRUE(plat::ProfileWriteString("SAVED GAMES", "Slot1", ("1700000000 " + g).c_str(), kSavedInfoFile));
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[0].savedAt, 1700000000);
}

TEST(SavedRecordCheckTest, EveryByteOfTheRecordCounts) {
    SavedGameSlot a{"ann", 2, 3, 4200, 1};
    const uint32_t base = SavedRecordCheck(a);
    SavedGameSlot b = a;
    b.name[19] = 1;  // even a byte after the name's end
    EXPECT_NE(SavedRecordCheck(b), base);
    for (int field = 0; field < 4; ++field) {
        SavedGameSlot c = a;
        int32_t* f[] = {&c.gameType, &c.level, &c.score, &c.lives};
        *f[field] += 1 << 24;  // the top byte
        EXPECT_NE(SavedRecordCheck(c), base) << field;
    }
    EXPECT_EQ(SavedRecordCheck(a), base);
}

}  // namespace
