// The mission file reader: sections, layouts, failure rules and bounds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fixtures/game/level_builder.h"
#include "game/level_data.h"
#include "game/session.h"
#include "support/temp_dir.h"

namespace {

// Feeds small mission texts to the loader and checks what lands in the shared game state. The
// helpers build well-formed text, which the tests then pass on, edit or join to broken pieces; the
// fixture writes it as a numbered mission file and loads it. Results are read back from the Levels
// table, LevelCount, CurrentLevel, the last load report and the log. That state outlives a load,
// so several tests plant marker values first or load twice to show what a load leaves alone.
std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(QV_FIXTURES) + "/game/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One complete map: 17 rows of 17 values make 289. The text ends with a line end, so the caller
// can put the closing brace on a line of its own, and it adds exactly 17 lines to any line count.
std::string Values289() {
    std::string s;
    for (int r = 0; r < 17; ++r) s += "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
    return s;
}

// A level block with a map of `fill` everywhere and the given sections.
std::string Block(int number, const std::string& bonuses = "", const std::string& bridges = "",
                  const std::string& enemies = "", int fill = 1, const char* player = "PLAYER (2, 3)") {
    // Without entries a block is exactly 32 lines long, and each entry line adds one. The three
    // entry arguments are pasted in directly before a closing brace, so each must end with its own
    // line end.
    std::string s = "LEVEL (" + std::to_string(number) + ")\nMAP{\n";
    for (int r = 0; r < 17; ++r) {
        for (int c = 0; c < 17; ++c) s += std::to_string(fill) + (c < 16 ? " " : "\n");
    }
    s += "}\nTEXTURES{\nsky.bmp 2.0\nslab.bmp 4.0\nblock.bmp 1.0\n}\n";
    s += "BONUSES{\n" + bonuses + "}\nBRIDGES{\n" + bridges + "}\nENEMIES{\n" + enemies + "}\n";
    s += std::string(player) + "\n";
    return s;
}

// Gives each test a fresh game state and a directory of its own. Mission files and applog.htm are
// both reached through dir, so a test can read the log its own load wrote.
class Mission : public qvtest::TempDirTest {
protected:
    void SetUp() override { gametest::ResetAll(); }
    // The type goes into both the file name and GameType, because LoadMissionFile takes no
    // argument and picks its file by GameType; type 2 writes and reads mission2.dat. The result is
    // 1 when the text was read to its end and 0 when reading stopped early. Nothing is reset here,
    // so a second call in one test loads on top of the first.
    int Load(const std::string& text, int type = 1) {
        dir.Write("mission" + std::to_string(type) + ".dat", text);
        GameType = type;
        return LoadMissionFile();
    }
};

// The expected numbers belong to mission_sample.dat, so an edit to that fixture has to be matched
// here.
TEST_F(Mission, SampleLevelFillsEveryField) {
    ASSERT_EQ(Load(ReadFixture("mission_sample.dat")), 1);
    EXPECT_EQ(LevelCount, 1u);
    EXPECT_EQ(CurrentLevel, 1u);
    const LevelData& L = Levels[1];
    EXPECT_EQ(L.map[0][0], 0u);
    EXPECT_EQ(L.map[1][1], CELL_PATH);
    EXPECT_EQ(L.map[6][1], 2u);   // [column][row]: row 1 holds the gap at columns 6..10
    EXPECT_EQ(L.map[10][1], 2u);
    EXPECT_EQ(L.map[11][1], CELL_PATH);
    EXPECT_EQ(L.map[8][6], CELL_PATH);
    EXPECT_EQ(L.map[7][6], CELL_BLOCK);
    EXPECT_STREQ(L.textures[0].name.c_str(), "sky.bmp");
    EXPECT_FLOAT_EQ(L.textures[0].repeat, 2.0f);
    EXPECT_STREQ(L.textures[1].name.c_str(), "slab.bmp");
    EXPECT_FLOAT_EQ(L.textures[1].repeat, 4.0f);
    EXPECT_STREQ(L.textures[2].name.c_str(), "block.bmp");
    ASSERT_EQ(L.bonusCount, 2u);
    EXPECT_FLOAT_EQ(L.bonuses[0].time, 12.5f);
    EXPECT_EQ(L.bonuses[0].kind, 6);
    EXPECT_EQ(L.bonuses[0].randomPlace, 0);
    EXPECT_EQ(L.bonuses[0].column, 3);
    EXPECT_EQ(L.bonuses[0].row, 8);
    EXPECT_EQ(L.bonuses[1].kind, 2);
    EXPECT_EQ(L.bonuses[1].randomPlace, 1);
    ASSERT_EQ(L.bridgeCount, 1u);
    // A bridge with a button starts raised, hence hasButton 1 together with lowered 0.
    const BridgeDef& b = L.bridges[0];
    EXPECT_EQ(b.column1, 6);
    EXPECT_EQ(b.row1, 1);
    EXPECT_EQ(b.column2, 10);
    EXPECT_EQ(b.row2, 1);
    EXPECT_EQ(b.buttonColumn, 3);
    EXPECT_EQ(b.buttonRow, 5);
    EXPECT_EQ(b.hasButton, 1);
    EXPECT_EQ(b.lowered, 0);
    ASSERT_EQ(L.enemyCount, 1u);
    EXPECT_EQ(L.enemies[0].time, 0.0f);
    EXPECT_EQ(L.enemies[0].kind, 3);
    EXPECT_EQ(L.enemies[0].column, 8);
    EXPECT_EQ(L.enemies[0].row, 8);
    EXPECT_EQ(L.playerColumn, 1);
    EXPECT_EQ(L.playerRow, 1);
    EXPECT_EQ(LastMissionLoadReport().stoppedEarly, 0);
}

TEST_F(Mission, TwelveLevelsFillRecordsOneToTwelve) {
    std::string text;
    // The fill alternates so that neighbouring records differ: odd levels are all 1, even levels
    // all 0. A block stored one record off would show up in the checks of levels 7 and 8 below.
    for (int n = 1; n <= 12; ++n) text += Block(n, "", "", "", n % 2);
    Levels[0].playerColumn = 77;
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(LevelCount, 12u);
    EXPECT_EQ(CurrentLevel, 12u);
    EXPECT_EQ(Levels[0].playerColumn, 77);  // record 0 untouched
    EXPECT_EQ(Levels[7].map[5][5], 1u);
    EXPECT_EQ(Levels[8].map[5][5], 0u);
}

TEST_F(Mission, MapValuesInAnyLayoutFirstSeventeenAreTheTopRow) {
    std::string values;
    // Each value is its own position in the file, so a cell shows where it was read from:
    // map[column][row] must hold row * 17 + column, giving 17 for map[0][1] and 16 * 17 + 16 = 288
    // for the last cell. A line break after every fifth value keeps the lines from matching the
    // rows.
    for (int i = 0; i < 289; ++i) values += std::to_string(i) + (i % 5 == 4 ? "\n" : "  \t");
    // Text after a brace is ignored, the texture header is accepted as TEXTabc without a brace,
    // and two textures may share a line.
    std::string text = "LEVEL (1)\nMAP{ the map follows\n" + values + "\n} end of map\nTEXTabc\na.bmp 1 b.bmp 2\nc.bmp 3\n}\n"
                       "BONUSES{\n}\nBRIDGES{\n}\nENEMIES{\n}\nPLAYER (4, 5)\n";
    ASSERT_EQ(Load(text), 1);
    const LevelData& L = Levels[1];
    EXPECT_EQ(L.map[0][0], 0u);
    EXPECT_EQ(L.map[16][0], 16u);
    EXPECT_EQ(L.map[0][1], 17u);
    EXPECT_EQ(L.map[16][16], 288u);
    EXPECT_STREQ(L.textures[1].name.c_str(), "b.bmp");
    EXPECT_FLOAT_EQ(L.textures[2].repeat, 3.0f);
    EXPECT_EQ(L.playerColumn, 4);
    EXPECT_EQ(L.playerRow, 5);
}

TEST_F(Mission, EntryWordsAndBlankLines) {
    // Empty lines and lines of spaces are no entries, so the five lines here give three bonuses.
    // The words are case-sensitive: only POS in capitals makes the given cell count.
    std::string bonuses = "1 2 pos (3, 4)\n\n2 3\n   \n3.5 4 POS (5, 6)\n";
    std::string bridges = "(1, 2)-(1, 6) BUTTON (7, 8)\n(2, 3)-(9, 3) button (4, 4)\n(0, 0)-(3, 0)\n";
    std::string enemies = "0 1  (2, 2)\n\n5.5 5 (6, 6)\n";
    ASSERT_EQ(Load(Block(1, bonuses, bridges, enemies)), 1);
    const LevelData& L = Levels[1];
    ASSERT_EQ(L.bonusCount, 3u);
    EXPECT_EQ(L.bonuses[0].randomPlace, 1);  // lower-case pos: random
    EXPECT_EQ(L.bonuses[1].randomPlace, 1);  // no word: random
    EXPECT_EQ(L.bonuses[1].kind, 3);
    EXPECT_EQ(L.bonuses[2].randomPlace, 0);
    EXPECT_FLOAT_EQ(L.bonuses[2].time, 3.5f);
    ASSERT_EQ(L.bridgeCount, 3u);
    EXPECT_EQ(L.bridges[0].hasButton, 1);
    EXPECT_EQ(L.bridges[0].lowered, 0);
    EXPECT_EQ(L.bridges[1].hasButton, 0);  // any other word: down from the start
    EXPECT_EQ(L.bridges[1].lowered, 1);
    EXPECT_EQ(L.bridges[2].lowered, 1);
    ASSERT_EQ(L.enemyCount, 2u);
    EXPECT_EQ(L.enemies[1].kind, 5);
    EXPECT_EQ(L.enemies[1].column, 6);
}

TEST_F(Mission, MismatchedEntryKeepsTheSlotsEarlierFields) {
    // The nines mark the slot beforehand. The entry line gives a time but has a letter where the
    // kind belongs, so the time changes to 4 and the fields after it still hold 9.
    Levels[1].bonuses[0] = SpawnEntry{9, 9, 1, 9, 9, 0};
    ASSERT_EQ(Load(Block(1, "4 x (1, 1)\n")), 1);
    const SpawnEntry& e = Levels[1].bonuses[0];
    EXPECT_EQ(Levels[1].bonusCount, 1u);
    EXPECT_FLOAT_EQ(e.time, 4.0f);
    EXPECT_EQ(e.kind, 9);     // parse stopped before the kind
    EXPECT_EQ(e.column, 9);
    EXPECT_EQ(e.spawned, 0);  // still counts as an entry
}

// A header whose number cannot be parsed still raises LevelCount but leaves CurrentLevel at 2, so
// its block overwrites record 2. That is why three levels are counted while only two records are
// filled.
TEST_F(Mission, HeaderWithoutNumberCountsAndRefillsThePreviousRecord) {
    std::string text = Block(1) + Block(2);
    text += "LEVEL x\nMAP{\n";
    for (int i = 0; i < 289; ++i) text += "2 ";
    text += "\n}\nTEXTURES{\na 1 b 1 c 1\n}\nBONUSES{\n}\nBRIDGES{\n}\nENEMIES{\n}\nPLAYER (9, 9)\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(LevelCount, 3u);
    EXPECT_EQ(CurrentLevel, 2u);
    EXPECT_EQ(Levels[2].map[0][0], 2u);
    EXPECT_EQ(Levels[2].playerColumn, 9);
    EXPECT_EQ(Levels[1].playerColumn, 2);
}

TEST_F(Mission, MissingSectionHeaderPutsTheRestOutOfStep) {
    std::string text = "LEVEL (1)\nMAP{\n" + Values289() + "}\nTEXTURES{\na 1 b 1 c 1\n}\n"
                       "BRIDGES{\n(1, 1)-(1, 3) BUTTON (2, 2)\n}\nENEMIES{\n0 1 (2, 2)\n}\nPLAYER (3, 3)\n";
    // The file says column 3, so an 8 that survives the load proves the player line was never
    // taken as one. The load still returns 1: sections out of step are not a failure that stops
    // reading.
    Levels[1].playerColumn = 8;
    ASSERT_EQ(Load(text), 1);
    // the bonus search ends at the bridges' "}", the bridge search at the
    // enemies' "}", the enemy search eats the player line
    EXPECT_EQ(Levels[1].bonusCount, 0u);
    EXPECT_EQ(Levels[1].bridgeCount, 0u);
    EXPECT_EQ(Levels[1].enemyCount, 0u);
    EXPECT_EQ(Levels[1].playerColumn, 8);
}

TEST_F(Mission, BareLevelLineIsNotCounted) {
    // nothing after the keyword: the parse meets the end of the line first
    std::string text = Block(1) + "LEVEL\n" + "MAP{\n" + Values289() + "}\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(LevelCount, 1u);
    EXPECT_EQ(CurrentLevel, 1u);
}

TEST_F(Mission, TrailingTextAfterTheLastBlockKeepsItsEntries) {
    ASSERT_EQ(Load(Block(1, "1 2 POS (1, 1)\n", "", "0 1 (2, 2)\n") + "\n\nend of file\n"), 1);
    EXPECT_EQ(Levels[1].bonusCount, 1u);
    EXPECT_EQ(Levels[1].enemyCount, 1u);
    EXPECT_EQ(LevelCount, 1u);
}

TEST_F(Mission, WindowsLineEndings) {
    std::string text = Block(1, "1 2 POS (1, 1)\n");
    std::string crlf;
    // Puts a carriage return before every line end. If the reader kept it, the last word on a line
    // would no longer match.
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_EQ(Load(crlf), 1);
    EXPECT_EQ(Levels[1].bonusCount, 1u);
    EXPECT_EQ(Levels[1].bonuses[0].randomPlace, 0);  // "POS" without the '\r'
    EXPECT_STREQ(Levels[1].textures[2].name.c_str(), "block.bmp");
}

// The second load names only level 1. It restarts LevelCount and clears the play flags of the
// entries it reads again, but record 2 keeps the data of the first file, so LevelCount rather than
// the table's contents tells which levels belong to the loaded mission.
TEST_F(Mission, ReloadResetsPlayStateAndKeepsOtherRecords) {
    std::string two = Block(1, "1 2 POS (1, 1)\n", "(1, 1)-(1, 4) BUTTON (2, 2)\n") + Block(2);
    ASSERT_EQ(Load(two, 2), 1);
    Levels[1].bonuses[0].spawned = 1;
    Levels[1].bridges[0].lowered = 1;
    ASSERT_EQ(Load(Block(1, "1 2 POS (1, 1)\n", "(1, 1)-(1, 4) BUTTON (2, 2)\n"), 1), 1);
    EXPECT_EQ(LevelCount, 1u);
    EXPECT_EQ(Levels[1].bonuses[0].spawned, 0);
    EXPECT_EQ(Levels[1].bridges[0].lowered, 0);
    EXPECT_EQ(Levels[2].playerColumn, 2);  // the other file's level stays
}

// Each failure ends reading where it happens, keeps what was read and logs
// one line naming the file and the line.
struct StopCase {
    const char* name;
    std::string tail;   // after two good levels
    int stopLine;       // relative to the start of the tail (1-based)
    // The failing tails all start with a valid LEVEL (3) header, which is counted before the
    // failure, so the count is 3 although level 3 is incomplete.
    uint32_t levelCount;
};

// Adds the StopCase parameter to the Mission fixture, so each case runs as a separate test with
// its own reset and directory.
class MissionStops : public Mission, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MissionStops, KeepsWhatWasReadAndLogsFileAndLine) {
    const StopCase& c = GetParam();
    std::string good = Block(1) + Block(2, "1 2 POS (1, 1)\n");
    int goodLines = 0;
    for (char ch : good) goodLines += ch == '\n';
    ASSERT_EQ(Load(good + c.tail), 0);
    const MissionLoadReport& r = LastMissionLoadReport();
    EXPECT_EQ(r.stoppedEarly, 1);
    EXPECT_EQ(r.stopLine, goodLines + c.stopLine);
    EXPECT_EQ(LevelCount, c.levelCount);
    EXPECT_EQ(Levels[2].bonusCount, 1u);
    EXPECT_EQ(Levels[2].playerColumn, 2);
    std::string log = dir.Read("applog.htm");
    EXPECT_NE(log.find("mission1.dat, line " + std::to_string(goodLines + c.stopLine)), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MissionStops,
    ::testing::Values(
        StopCase{"LongLine", "LEVEL (3)\n" + std::string(80, 'x') + "\nMAP{\n", 2, 3},
        StopCase{"MapValueNotANumber", "LEVEL (3)\nMAP{\n1 1 1 zwei 1\n}\nPLAYER (1, 1)\n", 3, 3},
        StopCase{"MapEndsEarly", "LEVEL (3)\nMAP{\n1 1 1\n}\nTEXTURES{\n", 4, 3},
        StopCase{"TextureRepeatNotANumber", "LEVEL (3)\nMAP{\n" + Values289() + "}\nTEXTURES{\nsky.bmp 1\nb.bmp two\n", 23, 3}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// The map values and the texture repeats are read as a stream: the number at
// the start of a token is taken and the rest of the token ("}" and what
// follows) is read next, so "... 2}" and "wall.bmp 0.75}" end their sections
// and the levels after them are read. One row per way of writing it.
TEST_F(Mission, NumbersAreReadAsAStream) {
    std::string map288;
    // One value short of a map: 16 full rows and 16 values of the last row, ending in a space.
    // Whatever a case appends directly becomes map[16][16].
    for (int i = 0; i < 288; ++i) map288 += (i % 17 == 16 ? "1\n" : "1 ");
    const std::string textures = "TEXTURES{\nsky.bmp 2.0\nslab.bmp 4.0\nblock.bmp 1.0\n}\n";
    // Holds one bonus and a player cell unlike the default, so the checks can tell that the
    // sections after the joined brace were still read in step.
    const std::string rest = "BONUSES{\n5 2 POS (1, 1)\n}\nBRIDGES{\n}\nENEMIES{\n}\nPLAYER (7, 8)\n";
    struct Case {
        const char* name;
        std::string level1;  // followed by Block(2)
        int ok;
        // Looked at only when ok is 1, as is the repeat; the failing row just fills them with
        // zeros.
        uint32_t lastValue;  // map[16][16] of level 1
        float repeat;        // textures[2].repeat of level 1
    };
    const Case cases[] = {
        {"brace right after the last map value", "LEVEL (1)\nMAP{\n" + map288 + "2}\n" + textures + rest, 1, 2, 1.0f},
        {"with a Windows line end", "LEVEL (1)\r\nMAP{\r\n" + map288 + "3}\r\n" + textures + rest, 1, 3, 1.0f},
        {"with text after the brace", "LEVEL (1)\nMAP{\n" + map288 + "4}end of map\n" + textures + rest, 1, 4, 1.0f},
        {"with a sign", "LEVEL (1)\nMAP{\n" + map288 + "+5}\n" + textures + rest, 1, 5, 1.0f},
        {"brace right after the last repeat",
         "LEVEL (1)\nMAP{\n" + map288 + "1\n}\nTEXTURES{\nsky.bmp 2\nslab.bmp 4\nwall.bmp 0.75}\n" + rest, 1, 1,
         0.75f},
        {"both, and an exponent", "LEVEL (1)\nMAP{\n" + map288 + "6}\nTEXTURES{\na.bmp 1 b.bmp 2 c.bmp 5e-1}\n" + rest, 1,
         6, 0.5f},
        {"a number followed by letters inside the map still stops",
         "LEVEL (1)\nMAP{\n7x " + map288 + "}\n" + textures + rest, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each row has to reset the state itself. Otherwise
        // data left by the row before could satisfy its checks.
        gametest::ResetAll();
        EXPECT_EQ(Load(c.level1 + Block(2)), c.ok);
        if (c.ok) {
            EXPECT_EQ(LevelCount, 2u) << "the level after it is read";
            EXPECT_EQ(LastMissionLoadReport().stoppedEarly, 0);
            const LevelData& L = Levels[1];
            EXPECT_EQ(L.map[0][0], 1u);
            EXPECT_EQ(L.map[16][16], c.lastValue);
            EXPECT_FLOAT_EQ(L.textures[2].repeat, c.repeat);
            EXPECT_EQ(L.bonusCount, 1u);
            EXPECT_EQ(L.playerColumn, 7);
            EXPECT_EQ(Levels[2].playerColumn, 2);
        } else {
            EXPECT_EQ(LevelCount, 1u);
            EXPECT_EQ(LastMissionLoadReport().stopLine, 3);
            EXPECT_EQ(Levels[1].map[0][0], 7u) << "the number itself was taken";
        }
    }
}

// The last value's brace at the very end of a file without a line end.
TEST_F(Mission, StreamNumberAtTheEndOfTheFile) {
    std::string map;
    // All values stand on one line of well over 500 characters, which is no failure: the limit on
    // line length does not apply to values read as a stream. The file also ends before the other
    // sections, and the load still returns 1.
    for (int i = 0; i < 288; ++i) map += "1 ";
    EXPECT_EQ(Load(Block(1) + "LEVEL (2)\nMAP{\n" + map + "9}"), 1);
    EXPECT_EQ(LevelCount, 2u);
    EXPECT_EQ(Levels[2].map[16][16], 9u);
    EXPECT_EQ(LastMissionLoadReport().stoppedEarly, 0);
}

// The longest line that passes; the LongLine case above stops at 80. The carriage return is not
// counted, or this line would reach 80 too.
TEST_F(Mission, SeventyNineCharactersIsStillALine) {
    std::string text = Block(1);
    text.insert(0, std::string(79, 'y') + "\r\n");
    EXPECT_EQ(Load(text), 1);
    EXPECT_EQ(LevelCount, 1u);
}

TEST_F(Mission, MissingFileReadsNothing) {
    GameType = 3;
    EXPECT_EQ(LoadMissionFile(), 0);
    EXPECT_EQ(LevelCount, 0u);
    EXPECT_EQ(LastMissionLoadReport().opened, 0);
    EXPECT_NE(dir.Read("applog.htm").find("mission3.dat"), std::string::npos);
}

TEST_F(Mission, LevelNumbersOutsideTheTableAreSkipped) {
    Levels[50].playerColumn = 5;
    // Fill 0 and player (7, 7) make the block of level 51 recognisable. Had it gone into the
    // previous record, as happens after a header without a number, the checks on level 1 would see
    // them.
    std::string text = Block(1) + Block(51, "", "", "", 0, "PLAYER (7, 7)") + Block(-1) + Block(50, "", "", "", 0,
                                                                                                  "PLAYER (6, 6)");
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(LevelCount, 2u);
    EXPECT_EQ(CurrentLevel, 50u);
    EXPECT_EQ(Levels[1].map[3][3], 1u);  // the skipped blocks wrote nowhere
    EXPECT_EQ(Levels[1].playerColumn, 2);
    EXPECT_EQ(Levels[50].playerColumn, 6);
    EXPECT_EQ(LastMissionLoadReport().badLevelNumbers, 2);
    EXPECT_NE(dir.Read("applog.htm").find("level number 51"), std::string::npos);
}

TEST_F(Mission, HeaderWithoutNumberNeverFillsOutsideTheTable) {
    // a campaign that walked past the table, or a saved game, left CurrentLevel at 51
    std::string noNumber = Block(7, "", "", "", 1, "PLAYER (9, 9)");
    noNumber.replace(0, std::string("LEVEL (7)").size(), "LEVEL x");
    std::string bare = Block(7, "", "", "", 1, "PLAYER (8, 8)");
    bare.replace(0, std::string("LEVEL (7)").size(), "LEVEL");
    std::string text = noNumber + bare + Block(1);
    // The loader starts from whatever CurrentLevel holds, and a header without a number would fill
    // that record. 51 is the first index past the table; 4000000000 is above the signed 32-bit
    // range, so it would turn negative in a signed comparison. Both such headers are skipped and
    // counted as bad numbers until LEVEL (1) sets a valid one.
    for (uint32_t start : {51u, 4000000000u}) {
        CurrentLevel = start;
        ASSERT_EQ(Load(text), 1);
        EXPECT_EQ(LevelCount, 1u);
        EXPECT_EQ(CurrentLevel, 1u);
        EXPECT_EQ(Levels[1].playerColumn, 2);
        EXPECT_EQ(LastMissionLoadReport().badLevelNumbers, 2);
        EXPECT_NE(dir.Read("applog.htm").find("header without a number"), std::string::npos);
    }
}

TEST_F(Mission, HeadersBeyondFiftyAreNotCounted) {
    // repeated numbers: 52 headers, so a campaign would go on past level 50
    std::string text;
    // The numbers run 1, 2, 3, 1 and so on, so the last header, i = 51, is level 1 again because
    // 51 % 3 is 0. Its player cell differs to show that this block, two headers past the limit,
    // still replaced the record.
    for (int i = 0; i < 52; ++i) text += Block(1 + i % 3, "", "", "", 1, i == 51 ? "PLAYER (4, 4)" : "PLAYER (2, 3)");
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(LevelCount, 50u);
    EXPECT_EQ(CurrentLevel, 1u);
    EXPECT_EQ(Levels[1].playerColumn, 4);  // the block of an uncounted header is still read
    EXPECT_EQ(LastMissionLoadReport().extraLevels, 2);
    EXPECT_NE(dir.Read("applog.htm").find("more than 50 level headers"), std::string::npos);
}

TEST_F(Mission, LevelCountOfAnotherFileLeavesTheLoadedOneAlone) {
    ASSERT_EQ(Load(Block(1) + Block(2, "", "", "", 1, "PLAYER (5, 5)")), 1);
    Levels[2].bridges[0].lowered = 1;  // play state of the game in progress
    // The other file's maps are filled with 0 while the loaded ones hold 1, so any write into the
    // table by the count would show. It also contains a number outside the table and an overlong
    // line, both of which a real load would log.
    dir.Write("mission2.dat", Block(1, "", "", "", 0) + Block(2, "", "", "", 0) + Block(7) + Block(60) + "LEVEL (3)\n" +
                                  std::string(90, 'x') + "\n");
    const std::string logBefore = dir.Read("applog.htm");
    EXPECT_EQ(MissionLevelCount(2), 4u);  // 1, 2, 7 and 3 (stopped by its long line); 60 is outside the table
    EXPECT_EQ(MissionLevelCount(3), 0u);  // no such file
    EXPECT_EQ(LevelCount, 2u);
    EXPECT_EQ(CurrentLevel, 2u);
    EXPECT_EQ(Levels[1].map[0][0], 1u);
    EXPECT_EQ(Levels[2].playerColumn, 5);
    EXPECT_EQ(Levels[2].bridges[0].lowered, 1);
    EXPECT_EQ(Levels[7].playerColumn, 0);
    EXPECT_STREQ(LastMissionLoadReport().fileName.c_str(), "mission1.dat");
    EXPECT_EQ(LastMissionLoadReport().stoppedEarly, 0);
    // Counting must stay silent, even for the missing file and the overlong line.
    EXPECT_EQ(dir.Read("applog.htm"), logBefore);
}

TEST_F(Mission, EntriesBeyondTwentyAreSkipped) {
    std::string many;
    // The time equals the entry's index, so a time of 19 in the last slot shows that the first
    // twenty were kept. The remainder keeps the column within 0 to 16.
    for (int i = 0; i < 23; ++i) many += std::to_string(i) + " 2 POS (" + std::to_string(i % 17) + ", 1)\n";
    std::string enemies;
    for (int i = 0; i < 21; ++i) enemies += std::to_string(i) + " 1 (1, 1)\n";
    std::string bridges;
    for (int i = 0; i < 22; ++i) bridges += "(1, 1)-(1, 3) BUTTON (2, 2)\n";
    ASSERT_EQ(Load(Block(1, many, bridges, enemies) + Block(2)), 1);
    EXPECT_EQ(Levels[1].bonusCount, 20u);
    EXPECT_FLOAT_EQ(Levels[1].bonuses[19].time, 19.0f);
    EXPECT_EQ(Levels[1].enemyCount, 20u);
    EXPECT_EQ(Levels[1].bridgeCount, 20u);
    EXPECT_EQ(Levels[1].playerColumn, 2);
    EXPECT_EQ(LevelCount, 2u);
    // 23 bonuses, 21 enemies and 22 bridges against a limit of 20 each leave 3, 1 and 2 over; the
    // report adds them up to 6.
    EXPECT_EQ(LastMissionLoadReport().skippedEntries, 3 + 1 + 2);
}

TEST_F(Mission, LongTextureWordsAreCutToTheirField) {
    std::string name(300, 'n');
    std::string text = "LEVEL (1)\nMAP{\n" + Values289() + "}\nTEXTURES{\n" + name +
                       " 2.5 b.bmp 1 c.bmp 1\n}\nBONUSES{\n}\nBRIDGES{\n}\nENEMIES{\n}\nPLAYER (1, 1)\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(Levels[1].textures[0].name.size(), 255u);
    // The repeat is right only if the 45 letters cut off were consumed with the word; left in the
    // stream, they would be read where the number belongs.
    EXPECT_FLOAT_EQ(Levels[1].textures[0].repeat, 2.5f);
}

TEST_F(Mission, ACheckerCanLoadAnyPath) {
    dir.Write("levels/custom.txt", Block(4));
    // The path is given directly, so GameType plays no part, and backslashes work as separators
    // for a file written with a forward slash.
    EXPECT_EQ(LoadMissionFileFrom("levels\\custom.txt"), 1);
    // LevelCount counts headers and is not the highest number: a file holding only level 4 gives a
    // count of 1.
    EXPECT_EQ(LevelCount, 1u);
    EXPECT_EQ(CurrentLevel, 4u);
}

}  // namespace
