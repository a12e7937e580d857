// Settings in "config.ini", structs in other files, language texts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/fixed_text.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/files.h"

namespace {

// Each test runs in a fresh current directory.
class SettingsTest : public ::testing::Test {
protected:
    // LanguageName is a global that names the section GetLanguageText reads, so the language tests
    // start in [ENGLISH] unless they change it.
    void SetUp() override {
        ASSERT_FALSE(tmp_.Path().empty());
        dir_ = plat::CurrentDirectory();  // the real path of the temporary folder
        LanguageName = "ENGLISH";
    }
    // The global outlives the fixture. Clearing it keeps a language chosen in one test out of the
    // next.
    void TearDown() override { LanguageName.clear(); }
    // Replaces the whole file. Binary mode keeps each "\r\n" exactly as the test spells it.
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }
    // A missing file reads as an empty string, so a comparison with expected text fails instead of
    // crashing.
    static std::string Get(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    qvtest::TempDir tmp_;  // the current directory while the test runs
    std::string dir_;
};

TEST_F(SettingsTest, FirstRunCreatesTheLanguageEntry) {
    char out[255] = "junk";
    // There is no config.ini yet. The read answers 0 and still overwrites the "junk" with an empty
    // string.
    EXPECT_EQ(ReadSetting("LANGUAGE", "Name", out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_NE(WriteSetting("LANGUAGE", "Name", "ENGLISH"), 0);
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=ENGLISH\r\n");
    EXPECT_EQ(ReadSetting("LANGUAGE", "Name", out), 1);
    EXPECT_STREQ(out, "ENGLISH");

    EXPECT_NE(WriteSetting("OPTIONS", "btnSound", "1"), 0);
    EXPECT_NE(WriteSetting("LANGUAGE", "Name", "GERMAN"), 0);
    // The new value replaces the old one where it stood: [LANGUAGE] stays ahead of [OPTIONS] and
    // no second Name line appears.
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=GERMAN\r\n[OPTIONS]\r\nbtnSound=1\r\n");
}

TEST_F(SettingsTest, EmptyValuesReadAsMissing) {
    Put("config.ini", "[OPTIONS]\r\nMusicVolume=\r\nBlank=   \r\nQuotes=\"\"\r\n");
    char out[255];
    // An empty value, blanks alone and an empty pair of quotes all answer like the key that is not
    // there at all.
    for (const char* key : {"MusicVolume", "Blank", "Quotes", "Absent"}) {
        // Refilled for each key, so the empty result must come from this read and not from the one
        // before.
        std::strcpy(out, "junk");
        EXPECT_EQ(ReadSetting("OPTIONS", key, out), 0) << key;
        EXPECT_STREQ(out, "");
    }
    float volume = 0.8f;
    EXPECT_EQ(ReadSettingFloat("OPTIONS", "MusicVolume", &volume), 0);
    EXPECT_EQ(volume, 0.8f);  // the caller's default stays
    int n = 7;
    EXPECT_EQ(ReadSettingInt("OPTIONS", "Absent", &n), 0);
    EXPECT_EQ(n, 7);
}

TEST_F(SettingsTest, LongValuesAreCutTo254Characters) {
    std::string longValue(300, 'x');
    // Index 253 is the last of the 254 characters kept, so finding the 'y' there shows that the
    // cut falls neither earlier nor later.
    longValue[253] = 'y';
    ASSERT_NE(WriteSetting("OPTIONS", "Long", longValue.c_str()), 0);
    char out[255];
    // The fill leaves no zero byte in the buffer, so the terminator at index 254 has to come from
    // ReadSetting.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(ReadSetting("OPTIONS", "Long", out), 1);
    EXPECT_EQ(std::strlen(out), 254u);
    EXPECT_EQ(out[253], 'y');
}

TEST_F(SettingsTest, NumbersParseAsDecimalNumbers) {
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    };
    // The integer is the number cut towards zero, not just its leading digits: "1e2" gives 100 and
    // "-.5e1" gives -5. Values beyond the int range stop at its limits, and -1e300, too large for
    // a float, reads as minus infinity. The lowest int is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {"1.7", 1, 1.7f},
        {"-1.7", -1, -1.7f},
        {"0.75", 0, 0.75f},
        {"  42xyz", 42, 42.0f},  // leading blanks, reading stops at the letters
        {"letters", 0, 0.0f},    // no number: 0, still found
        {"+3", 3, 3.0f},
        {".5", 0, 0.5f},
        {"-.5e1", -5, -5.0f},
        {"2.", 2, 2.0f},
        {"1e2", 100, 100.0f},
        {"1.5E-1", 0, 0.15f},
        {"7e", 7, 7.0f},         // an exponent without digits is not read
        {"0x1A", 0, 0.0f},       // no hexadecimal
        {"inf", 0, 0.0f},        // nor words
        {"1,5", 1, 1.0f},        // reading stops at the comma
        {"99999999999", 2147483647, 99999999999.0f},
        {"-1e300", -2147483647 - 1, -INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(WriteSetting("OPTIONS", "n", c.text), 0);
        // Neither start value is expected by a case, so a result of 0 shows that the reader stored
        // it.
        int i = 12345;
        float f = 123.0f;
        EXPECT_EQ(ReadSettingInt("OPTIONS", "n", &i), 1);
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(ReadSettingFloat("OPTIONS", "n", &f), 1);
        EXPECT_EQ(f, c.asFloat);
    }
}

TEST_F(SettingsTest, EveryReadGoesToTheFile) {
    ASSERT_NE(WriteSetting("OPTIONS", "btnMusic", "1"), 0);
    int v = 0;
    EXPECT_EQ(ReadSettingInt("OPTIONS", "btnMusic", &v), 1);
    EXPECT_EQ(v, 1);
    // This write goes round WriteSetting, so a value remembered from the earlier read would still
    // give 1.
    Put("config.ini", "[OPTIONS]\r\nbtnMusic=0\r\n");  // changed behind the game's back
    EXPECT_EQ(ReadSettingInt("OPTIONS", "btnMusic", &v), 1);
    EXPECT_EQ(v, 0);

    // and the files follow the current directory
    ASSERT_EQ(::mkdir("other", 0755), 0);
    // The new folder has no config.ini, so the same call now finds nothing.
    ASSERT_TRUE(plat::SetCurrentDirectory("other"));
    EXPECT_EQ(ReadSettingInt("OPTIONS", "btnMusic", &v), 0);
    // The file name is joined on with a backslash, while the directory part keeps its forward
    // slashes.
    EXPECT_EQ(SettingsFilePath("config.ini"), dir_ + "/other\\config.ini");
}

// Files with old times, which the read cache keeps and checks with a stat.
void MakeOld(const char* name) {
    // Access and modification time both get one fixed second in the past. Two versions of equal
    // length then differ only in their change time, which utimensat cannot set to a chosen value.
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
    ::usleep(120 * 1000);  // past the margin for the change time just set
}

TEST_F(SettingsTest, KeptFilesShowEveryChangeAtOnce) {
    Put("config.ini", "[OPTIONS]\r\nbtnMusic=1\r\n");
    Put("language.ini", "[ENGLISH]\r\nNew Game=New Game\r\n");
    MakeOld("config.ini");
    MakeOld("language.ini");
    int v = 0;
    // This read and the language lookup below come first, so that the later writes meet files that
    // have already been read.
    EXPECT_EQ(ReadSettingInt("OPTIONS", "btnMusic", &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_STREQ(GetLanguageText("New Game"), "New Game");

    // the game's own write is the next value read
    ASSERT_NE(WriteSetting("OPTIONS", "btnMusic", "0"), 0);
    EXPECT_EQ(ReadSettingInt("OPTIONS", "btnMusic", &v), 1);
    EXPECT_EQ(v, 0);

    // a language file edited in place to the same size and times
    Put("language.ini", "[ENGLISH]\r\nNew Game=NEW GAME\r\n");
    MakeOld("language.ini");
    // Both texts have eight characters and MakeOld put the same times back, so comparing size and
    // modification time alone would still show "New Game".
    EXPECT_STREQ(GetLanguageText("New Game"), "NEW GAME");
    // and a struct written next to them
    uint8_t block[4] = {1, 2, 3, 4}, back[4] = {};
    ASSERT_NE(WriteSettingStruct("S", "Data", block, sizeof block, "scores.ini"), 0);
    EXPECT_EQ(ReadSettingStruct("S", "Data", back, sizeof back, "scores.ini"), 1);
    EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
}

TEST_F(SettingsTest, KeptFilesFollowTheCurrentDirectory) {
    // two folders with files of the same size and times: each read names
    // the file of the folder that is current
    for (const char* d : {"a", "b"}) {
        ASSERT_EQ(::mkdir(d, 0755), 0);
        // The values "1" and "2" have the same length, and so do the folder names used as texts
        // below. Neither pair of files can be told apart by size.
        Put(std::string(d) + "/config.ini", std::string("[OPTIONS]\r\nbtnMusic=") + (d[0] == 'a' ? "1" : "2") + "\r\n");
        Put(std::string(d) + "/language.ini", std::string("[ENGLISH]\r\nNew Game=") + d + "\r\n");
        for (const char* f : {"config.ini", "language.ini"}) {
            std::string path = std::string(d) + "/" + f;
            struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
    }
    ::usleep(120 * 1000);
    // The order is a, b, a, b. The second round comes back to each folder after the other one was
    // read, so anything kept by bare file name would show the wrong folder's value.
    for (int round = 0; round < 2; ++round)
        for (const char* d : {"a", "b"}) {
            // The path is absolute because after the first step the current directory is already
            // one of the two folders.
            ASSERT_TRUE(plat::SetCurrentDirectory((dir_ + "/" + d).c_str()));
            int v = 0;
            EXPECT_EQ(ReadSettingInt("OPTIONS", "btnMusic", &v), 1);
            EXPECT_EQ(v, d[0] == 'a' ? 1 : 2);
            EXPECT_STREQ(GetLanguageText("New Game"), d);
        }
    ASSERT_TRUE(plat::SetCurrentDirectory(dir_.c_str()));
}

TEST_F(SettingsTest, LongCurrentDirectoryUsesTheRealPath) {
    // deeper than the 255 characters a Windows buffer would hold
    std::string deep = dir_;
    // Twelve names of 30 characters, each with a slash, add 12 * 31 = 372 characters, which passes
    // 300 however short the temporary path is. The folders are made one by one because mkdir does
    // not create missing parents.
    for (int i = 0; i < 12; ++i) {
        deep += "/" + std::string(30, static_cast<char>('a' + i));
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    ASSERT_GT(deep.size(), 300u);
    ASSERT_TRUE(plat::SetCurrentDirectory(deep.c_str()));
    EXPECT_EQ(SettingsFilePath("config.ini"), deep + "\\config.ini");
    ASSERT_NE(WriteSetting("LANGUAGE", "Name", "ENGLISH"), 0);
    // Found under a forward slash, so the file lies inside the deep folder and not beside it under
    // a name that holds a backslash.
    EXPECT_EQ(Get(deep + "/config.ini"), "[LANGUAGE]\r\nName=ENGLISH\r\n");
    char out[255];
    EXPECT_EQ(ReadSetting("LANGUAGE", "Name", out), 1);
    EXPECT_STREQ(out, "ENGLISH");
}

TEST_F(SettingsTest, StructsGoToTheNamedFile) {
    uint8_t block[3600];
    // The pattern restarts every 251 bytes, out of step with blocks of 256: byte 250 is 250, byte
    // 251 is 0 and byte 256 is 5. Bytes lost or shifted by a whole block would therefore show, and
    // zero bytes are covered too.
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i % 251);
    ASSERT_NE(WriteSettingStruct("HIGH SCORES", "Data", block, sizeof block, "scores.ini"), 0);
    // The struct went to scores.ini alone; the default settings file was not even created.
    EXPECT_FALSE(plat::FileExists("config.ini"));

    uint8_t back[3600] = {};
    EXPECT_EQ(ReadSettingStruct("HIGH SCORES", "Data", back, sizeof back, "scores.ini"), 1);
    EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);

    // another size does not read, and leaves the buffer alone
    uint8_t small[100];
    // The stored block begins with 0, so a partial copy would change the first byte from 0xAA.
    std::memset(small, 0xAA, sizeof small);
    EXPECT_EQ(ReadSettingStruct("HIGH SCORES", "Data", small, sizeof small, "scores.ini"), 0);
    EXPECT_EQ(small[0], 0xAA);
    EXPECT_EQ(ReadSettingStruct("HIGH SCORES", "Data", back, sizeof back, "missing.ini"), 0);
}

TEST_F(SettingsTest, LanguageTextsShareOneBuffer) {
    Put("language.ini",
        "[ENGLISH]\r\nNew Game=New Game\r\nhours=hours\r\n[GERMAN]\r\nNew Game=Neues Spiel\r\nhours=Stunden\r\n");
    const char* first = GetLanguageText("New Game");
    EXPECT_STREQ(first, "New Game");
    const char* second = GetLanguageText("hours");
    // Comparing the pointers is intended. The second lookup overwrites the text of the first, so a
    // caller that needs both must copy one before asking again.
    EXPECT_EQ(first, second);  // the one shared buffer
    EXPECT_STREQ(first, "hours");

    EXPECT_STREQ(GetLanguageText("Not There"), "");  // the caller shows its own text
    // LanguageName is looked at on each call, so a change takes effect with the next lookup. A
    // language without a section answers with an empty text, like an unknown key.
    LanguageName = "GERMAN";
    EXPECT_STREQ(GetLanguageText("New Game"), "Neues Spiel");
    LanguageName = "KLINGON";
    EXPECT_STREQ(GetLanguageText("New Game"), "");
}

TEST_F(SettingsTest, LanguageTextsAreCutTo254Characters) {
    Put("language.ini", "[ENGLISH]\r\nlong=" + std::string(400, 'w') + "\r\n");
    EXPECT_EQ(std::strlen(GetLanguageText("long")), 254u);
}

TEST_F(SettingsTest, NoLanguageLogsAWarningOnEveryLookup) {
    // The section with an empty name holds the key on purpose: an empty LanguageName must not
    // match it.
    Put("language.ini", "[]\r\nNew Game=empty section\r\n");
    LanguageName.clear();
    EXPECT_STREQ(GetLanguageText("New Game"), "");
    EXPECT_STREQ(GetLanguageText("New Game"), "");
    std::string log = Get("applog.htm");
    // Begins after the time of day, which differs from run to run.
    const std::string line = " : Warning: language not defined in 'config.ini'<BR>";
    size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from one past the first hit finds the second line, so the warning is repeated and
    // not held back after the first lookup.
    EXPECT_NE(log.find(line, first + 1), std::string::npos);
    EXPECT_EQ(log.find("<FONT"), std::string::npos);  // not highlighted
}

}  // namespace
