// Damaged files of scores and saves: what can be read is kept, and the old
// bytes of a file that does not read are kept beside it before it is
// written over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#include "persist/saved_games.h"
#include "persist/scores.h"

namespace {

// Cases are built by having the game write a good scores.ini, then damaging that text at offsets
// counted from DataStart. Kept and Range give the surviving and expected entries as ascending
// lists of numbers, so one comparison shows both lost and invented entries.
class DamagedFilesTest : public qvtest::TempDirTest {
protected:
    // A scores.ini with 30 named entries (tables 0 to 2 full), as the game writes it.
    std::string GoodScores() {
        // Saving leaves a real scores.ini in the test folder as a side effect, so callers clear
        // the folder before they write their own content.
        CScores s;
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < 10; ++i) {
                std::snprintf(s.Entry(t, i).name, kScoreNameBytes, "T%dP%d", t, i);
                // The score follows from the slot, so a kept entry that moved to another place
                // shows up. Table 1, place 3 gets 2000 - 3 = 1997, and none of the 30 scores is 0,
                // which Kept would read as empty.
                s.Entry(t, i).score = static_cast<unsigned>(1000 * (t + 1) - i);
            }
        s.Save();
        return dir.Read("scores.ini");
    }
    void ClearFolder() {
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove_all(e.path());
    }
    // Offset of the first hex digit, just past the five characters of "Data=". The text must
    // contain that key.
    static size_t DataStart(const std::string& text) { return text.find("Data=") + 5; }
    // Entries kept, by (table * 10 + place).
    static std::vector<int> Kept(CScores& s) {
        std::vector<int> kept;
        for (int t = 0; t < 10; ++t)
            for (int i = 0; i < 10; ++i)
                if (s.Entry(t, i).score != 0 || s.Entry(t, i).name[0]) kept.push_back(t * 10 + i);
        return kept;
    }
    // Half-open: Range(0, 12) gives 0 to 11, the entries before a cut inside entry 12.
    static std::vector<int> Range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i) v.push_back(i);
        return v;
    }
};

TEST_F(DamagedFilesTest, ScoresKeepEveryWholeEntryAndTheOldBytes) {
    const std::string good = GoodScores();
    const size_t data = DataStart(good);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::string noise(400, 0);
    for (char& c : noise) c = static_cast<char>(random());

    struct Case {
        const char* what;
        std::string content;
        std::vector<int> kept;
    };
    // An entry takes 72 hex digits, 36 bytes. The 100 entries fill 7200 digits and the checksum
    // follows, so a cut at 7201 leaves one checksum digit and costs no entry.
    std::vector<Case> cases = {
        {"cut inside entry 12", good.substr(0, data + 12 * 72 + 30), Range(0, 12)},
        {"cut inside the checksum", good.substr(0, data + 7201), Range(0, 30)},
        {"cut at an entry's end, line end lost", good.substr(0, data + 25 * 72), Range(0, 25)},
        {"random bytes", noise, {}},
        {"a section of something else", "[HIGH SCORES]\r\nOther=1\r\n", {}},
    };
    {
        std::string wrongSum = good;
        size_t end = wrongSum.find('\r', data);
        // Swapping between '0' and '1' changes the last checksum digit whatever it was. The
        // entries themselves are untouched, so all 30 are expected back although Load reports
        // failure.
        wrongSum[end - 1] = wrongSum[end - 1] == '0' ? '1' : '0';
        cases.push_back({"wrong checksum", wrongSum, Range(0, 30)});
        std::string oneBad = good;
        oneBad[data + 7 * 72 + 5] = 'x';  // inside entry 7's name
        std::vector<int> all = Range(0, 30);
        // In a list that starts at 0 the index equals the entry number, so this takes out entry 7
        // alone; its neighbours must survive.
        all.erase(all.begin() + 7);
        cases.push_back({"a character that is no hex digit in entry 7", oneBad, all});
        std::string noEnd = good;
        // Writes hex 41, the letter A, into the first 32 bytes of entry 3, which leaves no
        // terminating zero in the name.
        for (int i = 0; i < 32; ++i) noEnd[data + 3 * 72 + 2 * i] = '4', noEnd[data + 3 * 72 + 2 * i + 1] = '1';
        std::vector<int> no3 = Range(0, 30);
        no3.erase(no3.begin() + 3);
        cases.push_back({"a name that does not end in its field", noEnd, no3});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a copy left by the case before would push the new one to a numbered name,
        // and old log lines could satisfy the log check.
        ClearFolder();
        ASSERT_TRUE(dir.Write("scores.ini", c.content));
        CScores s;
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(Kept(s), c.kept);
        for (int e : c.kept) {
            int t = e / 10, i = e % 10;
            EXPECT_EQ(s.Entry(t, i).score, static_cast<unsigned>(1000 * (t + 1) - i));
            EXPECT_EQ(std::string(s.Entry(t, i).name), "T" + std::to_string(t) + "P" + std::to_string(i));
        }
        // as the game does at start when the file does not read
        s.Save();
        EXPECT_EQ(dir.Read("scores.ini.damaged"), c.content);
        CScores again;
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(Kept(again), c.kept);
        EXPECT_NE(dir.Read("applog.htm").find("scores.ini.damaged"), std::string::npos);
        // a good file is written over without a copy
        std::filesystem::remove("scores.ini.damaged");
        again.Save();
        EXPECT_FALSE(dir.Exists("scores.ini.damaged"));
    }
}

TEST_F(DamagedFilesTest, EmptyOrMissingScoresNeedNoCopy) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        std::filesystem::remove("scores.ini");
        if (present) {
            ASSERT_TRUE(dir.Write("scores.ini", ""));
        }
        CScores s;
        EXPECT_FALSE(s.Load());
        EXPECT_TRUE(Kept(s).empty());
        s.Save();
        // A new object reads the file back, so the result cannot come from what s still holds in
        // memory.
        EXPECT_TRUE(CScores().Load());
        EXPECT_FALSE(dir.Exists("scores.ini.damaged"));  // no bytes were lost
    }
}

TEST_F(DamagedFilesTest, EveryDamageKeepsItsOwnCopy) {
    for (int round = 0; round < 12; ++round) {
        // Each round puts damaged text over the good file that the last Save left, so every Save
        // has something to keep.
        ASSERT_TRUE(dir.Write("scores.ini", "damaged " + std::to_string(round)));
        CScores s;
        s.Load();
        s.Save();
    }
    EXPECT_EQ(dir.Read("scores.ini.damaged"), "damaged 0");
    for (int i = 1; i < 9; ++i) EXPECT_EQ(dir.Read("scores.ini.damaged." + std::to_string(i)), "damaged " + std::to_string(i));
    // Round 0 takes the plain name and rounds 1 to 8 the numbers 1 to 8. Rounds 9, 10 and 11 all
    // go to number 9, which ends up with round 11.
    EXPECT_EQ(dir.Read("scores.ini.damaged.9"), "damaged 11");  // the last one takes the newest
    EXPECT_FALSE(dir.Exists("scores.ini.damaged.10"));
}

TEST_F(DamagedFilesTest, ScoresThatCannotBeCopiedAreNotWrittenOver) {
    ASSERT_TRUE(dir.Write("scores.ini", "[HIGH SCORES]\r\nData=00\r\n"));
    ASSERT_EQ(::mkdir("scores.ini.damaged", 0755), 0);  // the copy cannot be made
    CScores s;
    s.Entry(0, 0).score = 5;
    // No Load comes first, so Save itself has to find out that the file on disk is damaged.
    s.Save();
    EXPECT_EQ(dir.Read("scores.ini"), "[HIGH SCORES]\r\nData=00\r\n");
    EXPECT_NE(dir.Read("applog.htm").find("FAILED to keep a copy of the damaged scores.ini"), std::string::npos);
}

// games.dat: ten records of 36 bytes.
std::vector<uint8_t> SavedFile(int records) {
    // Starting from zeros ends the names and clears the upper bytes of the four-byte numbers. The
    // values stay below 256, so setting the lowest byte of each is enough.
    std::vector<uint8_t> b(static_cast<size_t>(records) * 36, 0);
    for (int r = 0; r < records; ++r) {
        uint8_t* p = b.data() + r * 36;
        std::snprintf(reinterpret_cast<char*>(p), 20, "GAME%d", r);
        p[20] = 1 + r % 3;   // game type
        p[24] = 2 + r;       // level
        p[28] = 100 + r;     // score
        p[32] = 3;           // lives
    }
    return b;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST_F(DamagedFilesTest, AShortGamesFileKeepsItsWholeRecords) {
    const std::vector<uint8_t> full = SavedFile(10);
    struct Case {
        size_t size;
        int whole;
    };
    // Sizes on and just beside record borders: 200 is five records and 20 stray bytes, while 71,
    // 35 and 359 are each one byte short of a further record.
    for (Case c : {Case{180, 5}, Case{200, 5}, Case{36, 1}, Case{71, 1}, Case{35, 0}, Case{359, 9}}) {
        SCOPED_TRACE(c.size);
        ClearFolder();
        const std::string old = Bytes(full).substr(0, c.size);
        ASSERT_TRUE(dir.Write("games.dat", old));
        // A stale value in the global table. With 35 bytes no record is whole, and slot 0 must
        // still come back as 0, not 99.
        SavedGames[0].level = 99;
        EXPECT_EQ(ReadSavedGames(), c.whole > 0 ? 1 : 0);
        for (int r = 0; r < 10; ++r) {
            if (r < c.whole) {
                EXPECT_EQ(std::string(SavedGames[r].name), "GAME" + std::to_string(r));
                EXPECT_EQ(SavedGames[r].level, 2 + r);
                EXPECT_EQ(SavedGames[r].score, 100 + r);
            } else {
                EXPECT_EQ(SavedGames[r].level, 0) << r;
                EXPECT_EQ(SavedGames[r].name[0], 0) << r;
            }
        }
        // the next save writes the whole table and no zeros over a kept slot
        std::snprintf(SavedGames[4].name, 20, "NEW");
        SavedGames[4].level = 9;
        ASSERT_EQ(WriteSavedGames(), 1);
        std::string now = dir.Read("games.dat");
        ASSERT_EQ(now.size(), 360u);
        // Stops before slot 4, which now holds the new save and differs from the old file on
        // purpose.
        for (int r = 0; r < std::min(c.whole, 4); ++r)
            EXPECT_EQ(now.substr(r * 36, 36), Bytes(full).substr(r * 36, 36)) << r;
        EXPECT_EQ(now.substr(4 * 36, 3), "NEW");
        // The copy holds the whole old file, including the torn record that could not be read.
        EXPECT_EQ(dir.Read("games.dat.damaged"), old);
        EXPECT_NE(dir.Read("applog.htm").find("games.dat holds " + std::to_string(c.size) + " bytes"), std::string::npos);
    }
}

TEST_F(DamagedFilesTest, WholeOrLongerGamesFilesNeedNoCopy) {
    std::vector<uint8_t> longer = SavedFile(10);
    // The 40 extra bytes run from A0 to C7 and are never zero, so a tail that was cleared or
    // shifted would not match.
    for (int i = 0; i < 40; ++i) longer.push_back(static_cast<uint8_t>(0xA0 + i));
    ASSERT_TRUE(dir.Write("games.dat", Bytes(longer)));
    ASSERT_EQ(ReadSavedGames(), 1);
    SavedGames[1].score = 5000;
    ASSERT_EQ(WriteSavedGames(), 1);
    std::string now = dir.Read("games.dat");
    // 360 bytes of table plus the 40 extra ones: saving must not shorten the file.
    ASSERT_EQ(now.size(), 400u);
    EXPECT_EQ(now.substr(360), Bytes(longer).substr(360));  // as a write in place leaves them
    EXPECT_FALSE(dir.Exists("games.dat.damaged"));
    std::filesystem::remove("games.dat");
    ASSERT_EQ(WriteSavedGames(), 1);  // a fresh install
    EXPECT_EQ(dir.Read("games.dat").size(), 360u);
    EXPECT_FALSE(dir.Exists("games.dat.damaged"));
}

}  // namespace
