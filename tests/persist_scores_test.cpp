/*
 * Exercises the high-score tables of CScores: placing a score, typing its name, saving, reloading
 * and drawing. Each test works in a temporary directory made the current one, since scores.ini is
 * opened here by its bare name. Scores go in through Fill or Insert, and typed input arrives as
 * messages through HandleMessage, just as a window would send it. Results are checked in memory,
 * in the file's text, or through a second CScores that loads the file and so can't see the first
 * one's memory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/shell.h"
#include "gfx/device_record.h"
#include "persist/scores.h"
#include "platform/window.h"
#include "support/data_set.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {

class ScoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-scores-XXXXXX";
        // mkdtemp replaces the X's in tmpl itself, so the template must be a writable array and
        // not a string literal.
        dir_ = mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        scores_.Clear();  // writes an empty file
        scores_.SetTable(0);
        scores_.nameEntry = 0;
    }
    void TearDown() override {
        // Leave the directory before deleting it, so the next test starts from one that still
        // exists.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // Writes table 0 from row 0 down in the order given, without sorting, and names the rows P1,
    // P2 and so on. Rows past the list keep what they had, and nothing reaches the file until
    // Save.
    void Fill(std::initializer_list<unsigned> values) {
        int i = 0;
        for (unsigned v : values) {
            scores_.Entry(0, i).score = v;
            std::snprintf(scores_.Entry(0, i).name, kScoreNameBytes, "P%d", i + 1);
            ++i;
        }
    }
    // Key presses and characters are separate messages: Backspace (8), Enter (13) and Escape (27)
    // act as keys, while letters enter the name as characters.
    void Key(uint32_t vk) { scores_.HandleMessage(nullptr, Msg::KeyDown, vk, 0, 0, 0, 0); }
    void Char(uint32_t c) { scores_.HandleMessage(nullptr, Msg::Char, c, 0, 0, 0, 0); }
    void Type(const char* s) {
        for (; *s; ++s) Char(static_cast<unsigned char>(*s));
    }
    // Binary mode keeps the line ends as written. A missing file reads as an empty string.
    std::string FileText() {
        std::ifstream f("scores.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string dir_;
    std::filesystem::path old_;
    CScores scores_;
};

TEST_F(ScoresTest, InsertFindsThePlaceBelowEqualScores) {
    struct Case {
        const char* what;
        std::initializer_list<unsigned> table;
        unsigned score;
        bool enters;
        // Expected insertPos. A refused score gives 10, one past the last row, 9.
        int place;
    };
    const Case cases[] = {
        {"empty table, any score above 0 is first", {}, 5, true, 0},
        {"a score of 0 never enters", {}, 0, false, 10},
        {"equal to the first goes below it", {100, 50}, 100, true, 1},
        {"between two entries", {100, 50, 10}, 60, true, 1},
        {"full table, equal to the tenth stays out", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1, false, 10},
        {"full table, above the tenth", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 2, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scores_.Clear();
        Fill(c.table);
        EXPECT_EQ(scores_.Insert(c.score), c.enters);
        EXPECT_EQ(scores_.insertPos, c.place);
        EXPECT_EQ(scores_.nameEntry, c.enters ? 1 : 0);
        if (c.enters) {
            EXPECT_EQ(scores_.Entry(0, c.place).score, c.score);
            EXPECT_STREQ(scores_.Entry(0, c.place).name, "");
        }
        // An accepted score leaves nameEntry at 1. It is reset so that a later case expecting 0
        // isn't judged on an old value.
        scores_.nameEntry = 0;
    }
}

TEST_F(ScoresTest, InsertShiftsDownAndDropsTheTenth) {
    Fill({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    ASSERT_TRUE(scores_.Insert(100));
    EXPECT_EQ(scores_.insertPos, 0);
    EXPECT_STREQ(scores_.Entry(0, 1).name, "P1");
    // Row 9 now holds what was in row 8, score 2 named P9. The old tenth, score 1, is gone.
    EXPECT_EQ(scores_.Entry(0, 9).score, 2u);
    EXPECT_STREQ(scores_.Entry(0, 9).name, "P9");
}

TEST_F(ScoresTest, ARefusedScoreLeavesTableAndFileUnchanged) {
    Fill({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    scores_.Save();
    std::string before = FileText();
    EXPECT_FALSE(scores_.Insert(1));
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(scores_.Entry(0, 9).score, 1u);
}

TEST_F(ScoresTest, NameEntryEditsAndConfirms) {
    ASSERT_TRUE(scores_.Insert(500));
    Type("Ann");
    // "Ann" loses its last letter here and becomes "An", then the typed "a" makes "Ana".
    Key(8);
    Char(8);  // the character message after Backspace is not appended
    Type("a");
    EXPECT_STREQ(scores_.Entry(0, 0).name, "Ana");
    Key(13);
    EXPECT_EQ(scores_.nameEntry, 0);

    // A fresh object proves that Enter wrote the name and score to the file.
    CScores reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_STREQ(reread.Entry(0, 0).name, "Ana");
    EXPECT_EQ(reread.Entry(0, 0).score, 500u);
}

TEST_F(ScoresTest, EnterOnAnEmptyNameKeepsNamingWithoutAControlCharacter) {
    ASSERT_TRUE(scores_.Insert(500));
    Key(13);
    Char(13);  // what the key translation sends after Enter
    EXPECT_EQ(scores_.nameEntry, 1);
    EXPECT_STREQ(scores_.Entry(0, 0).name, "");
    Char(9);
    Char(27);
    EXPECT_STREQ(scores_.Entry(0, 0).name, "");
}

TEST_F(ScoresTest, SeventeenthCharacterIsIgnoredAndBackspaceOnEmptyDoesNothing) {
    ASSERT_TRUE(scores_.Insert(500));
    Key(8);
    EXPECT_STREQ(scores_.Entry(0, 0).name, "");
    // Seventeen letters, A to Q. The name holds 16, so the Q is dropped.
    Type("ABCDEFGHIJKLMNOPQ");
    EXPECT_STREQ(scores_.Entry(0, 0).name, "ABCDEFGHIJKLMNOP");
}

TEST_F(ScoresTest, EscapeRestoresTheTableFromTheFile) {
    Fill({10, 9});
    // Fill changes memory only. Without this Save the file would still hold the empty tables from
    // SetUp, and Escape would have no P1 to bring back.
    scores_.Save();
    ASSERT_TRUE(scores_.Insert(50));
    Type("Zed");
    Key(27);
    EXPECT_EQ(scores_.nameEntry, 0);
    EXPECT_EQ(scores_.Entry(0, 0).score, 10u);
    EXPECT_STREQ(scores_.Entry(0, 0).name, "P1");
}

TEST_F(ScoresTest, ClearEmptiesEveryTable) {
    // Insert works on the current table, so scores are put into tables 2 and 0 to show that Clear
    // reaches beyond the selected one.
    scores_.SetTable(2);
    scores_.Insert(70);
    scores_.SetTable(0);
    scores_.Insert(80);
    scores_.Clear();
    for (int t = 0; t < kScoreTables; ++t)
        for (int i = 0; i < kScoreEntries; ++i) EXPECT_EQ(scores_.Entry(t, i).score, 0u);
    CScores reread;
    EXPECT_TRUE(reread.Load());
}

TEST_F(ScoresTest, SetTableIgnoresIndexesAboveNine) {
    scores_.SetTable(9);
    EXPECT_EQ(scores_.currentTable, 9);
    scores_.SetTable(10);
    EXPECT_EQ(scores_.currentTable, 9);
}

TEST_F(ScoresTest, BlockLayoutIsFieldByFieldLittleEndian) {
    scores_.SetTable(1);
    scores_.Entry(1, 2).score = 0x01020304u;
    std::strcpy(scores_.Entry(1, 2).name, "Kim");
    uint8_t block[kScoreBlockBytes];
    scores_.Encode(block);
    // An entry takes 36 bytes, 32 of name and 4 of score, and a table of ten takes 360. Table 1,
    // row 2 therefore starts at 360 + 72 = 432, with its score in bytes 464 to 467, lowest byte
    // first.
    const uint8_t* e = block + 1 * 360 + 2 * 36;
    EXPECT_EQ(std::memcmp(e, "Kim\0", 4), 0);
    EXPECT_EQ(e[32], 0x04);
    EXPECT_EQ(e[33], 0x03);
    EXPECT_EQ(e[34], 0x02);
    EXPECT_EQ(e[35], 0x01);
}

TEST_F(ScoresTest, DamagedOrMissingFileStartsAnEmptyTable) {
    const char* files[] = {
        "",                                       // no file at all
        "[HIGH SCORES]\r\nData=00FF\r\n",          // wrong size
        "[OTHER]\r\nData=00\r\n",                  // no key
    };
    for (const char* content : files) {
        SCOPED_TRACE(content);
        std::filesystem::remove("scores.ini");
        // Empty content writes nothing, which leaves the file missing for the first case.
        if (*content) std::ofstream("scores.ini", std::ios::binary) << content;
        CScores s;
        // A leftover score shows that a failed Load also empties the table instead of keeping old
        // values.
        s.Entry(0, 0).score = 99;
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(s.Entry(0, 0).score, 0u);
    }
    // a block with a wrong checksum
    std::filesystem::remove("scores.ini");
    scores_.Entry(0, 0).score = 7;
    scores_.Save();
    std::string text = FileText();
    size_t at = text.find("Data=");
    ASSERT_NE(at, std::string::npos);
    size_t end = text.find_first_of("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // Swaps the last digit for a different one, 0 for 1 or anything else for 0. The length stays
    // the same, so the size check can't be what rejects the block.
    text[end - 1] = text[end - 1] == '0' ? '1' : '0';
    {
        // The inner scope closes the stream, so the whole text is on disk before Load reads it.
        std::ofstream out("scores.ini", std::ios::binary | std::ios::trunc);
        out << text;
    }
    CScores s;
    EXPECT_FALSE(s.Load());
}

// While a name is typed its row shows a text cursor after the name, as the
// save screen does: white, so it shows on the panel, on for half of each
// second of the game's clock.
TEST_F(ScoresTest, TheNameBeingTypedHasATextCursorAfterIt) {
    ASSERT_TRUE(qvtest::LayOutDataSet(dir_, true));  // the font sheet and its widths
    RecordingDevice dev(800, 600);
    Sprites.SetDevice(nullptr, &dev);
    LanguageName = "ENGLISH";
    Sprites.LoadFont("Graphics\\font01.tga");
    ASSERT_TRUE(scores_.Insert(50));
    // The white glyphs drawn in the first row right of where the name ends.
    auto cursorGlyphs = [&](const char* name, float appTime) {
        AppTime = appTime;
        dev.draws.clear();
        scores_.Draw(0.28f, 0.032f, 0.29f, 0.33f, 0.65f);
        // Names start at 0.33 of the 800-pixel width, x = 264, and the width of the typed text is
        // added to that.
        const float nameEnd = (0.33f + TextWidth(name, 0.032f)) * 800;
        int n = 0;
        for (const RecordedDraw& d : dev.draws) {
            // The empty checks come first because the colour and corner reads below need at least
            // one vertex.
            if (d.screen.empty() || d.colours.empty() || d.colours[0] != kNameCursorColour) continue;
            // the glyph's quad, centred on its cell
            const float y = (d.screen[0].y + d.screen.back().y) / 2, x = (d.screen[0].x + d.screen.back().x) / 2;
            // The first row is centred at 0.32 * 600 = 192, so a glyph counts between y 180 and
            // 204, and less than 16 pixels right of the name's end.
            if (std::abs(y - 0.32f * 600) < 12 && x > nameEnd && x < nameEnd + 16) ++n;
        }
        return n;
    };
    EXPECT_EQ(cursorGlyphs("", 10.2f), 1);  // before the first letter
    Type("Ann");
    EXPECT_EQ(cursorGlyphs("Ann", 10.2f), 1);
    EXPECT_EQ(cursorGlyphs("Ann", 10.7f), 0);  // the off half of the second
    EXPECT_EQ(cursorGlyphs("Ann", 11.4f), 1);
    Key(13);  // named: no cursor any more
    // A clock of 12.2 is in the on half, like 10.2 and 11.4, so the missing cursor is due to Enter
    // and not to blinking.
    EXPECT_EQ(cursorGlyphs("Ann", 12.2f), 0);
    AppTime = 0;
    LanguageName = "ENGLISH";
    Sprites.DeleteAllTextures();
    // Sprites is global while dev ends with this test, so the pointer to it must not stay behind.
    Sprites.SetDevice(nullptr, nullptr);
}

}  // namespace
