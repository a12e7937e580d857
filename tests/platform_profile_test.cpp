// INI files in the Windows private-profile layout: reading files as Windows
// writes them, writing them back byte for byte, checked structs, atomic
// replacement.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ordinary_user.h"
#include "support/temp_dir.h"

#include "platform/files.h"
#include "platform/profile.h"

namespace {

// A fresh folder for each test, removed afterwards.
class ProfileTest : public ::testing::Test {
protected:
    // An ASSERT that fails here keeps the test body from running, so no test goes on to write
    // files without a temporary folder of its own.
    void SetUp() override {
        ASSERT_FALSE(tmp_.Path().empty());
        dir_ = plat::CurrentDirectory();  // the real path of the temporary folder
    }
    // Joins without checking, so a name may contain folders of its own, even ones that do not
    // exist, as WriteIntoMissingFolderFails needs.
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // Truncates and rewrites an existing file in place. Binary mode keeps CR and LF as given, and
    // the stream closes on return, so the bytes are in the file before the next profile call opens
    // it.
    void Put(const char* name, const std::string& bytes) const {
        std::ofstream f(Path(name), std::ios::binary);
        f << bytes;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file. Tests that
    // must tell the two apart look at Entries() or at the result of the call.
    std::string Get(const char* name) const {
        std::ifstream f(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Names come in the order readdir gives them, unsorted, so the result is only fit for
    // comparing with an empty list or a single name.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        DIR* d = ::opendir(dir_.c_str());
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        ::closedir(d);
        return names;
    }
    // Writes section/key=value into `name` and returns the file's bytes.
    std::string WriteInto(const char* name, const char* section, const char* key, const char* value) {
        // EXPECT rather than ASSERT: a failed write is reported and the file's bytes are still
        // returned, so the caller's comparison shows what was left behind.
        EXPECT_TRUE(plat::ProfileWriteString(section, key, value, Path(name).c_str()));
        return Get(name);
    }
    qvtest::TempDir tmp_;  // the current directory while the test runs
    std::string dir_;
};

// A file as a Windows editor and the Windows functions leave it.
const char kWindowsFile[] =
    "; settings of the game\r\n"
    "orphan=before any section\r\n"
    "\r\n"
    "[OPTIONS]\r\n"
    "btnSound = 1\r\n"
    "  btnMusic=0  \r\n"
    "\tTabbed\t=\tvalue\t\r\n"
    "Quoted = \"  spaced value  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"a'\r\n"
    "OneQuote=\"\r\n"
    "Comment=v ;c\r\n"
    "Hash=#1\r\n"
    "Empty=\r\n"
    "EqInValue=a=b\r\n"
    "NoEquals\r\n"
    "btnSound=2\r\n"
    "; Commented=1\r\n"
    "\r\n"
    "  [ Language ] trailing text\r\n"
    "Name=ENGLISH\r\n"
    "\r\n"
    "[options]\r\n"
    "Second=yes\r\n"
    "[NoClose\r\n"
    "Key=open\r\n";

// One lookup in kWindowsFile. For a row with found false, value is still checked and is empty,
// because a miss has to clear the caller's string.
struct ReadCase {
    const char* section;
    const char* key;
    bool found;
    const char* value;
};

// Each row pairs a lookup with one line of kWindowsFile. The same table runs with the cache and
// without it, so the two ways of reading cannot drift apart in their rules.
TEST_F(ProfileTest, ReadsFilesAsWindowsWritesThem) {
    Put("w.ini", kWindowsFile);
    const ReadCase cases[] = {
        {"OPTIONS", "btnSound", true, "1"},             // blanks around '=', first of two keys
        {"options", "BTNMUSIC", true, "0"},             // letter case, surrounding blanks
        {"  OPTIONS  ", " btnSound ", true, "1"},       // caller's names lose their spaces
        {"  OPTIONS\t", " btnSound ", false, ""},      // ... and only their spaces
        {"OPTIONS", "Tabbed", true, "value"},           // tabs trimmed
        {"OPTIONS", "Quoted", true, "  spaced value  "},  // one outer pair of quotes removed
        {"OPTIONS", "Single", true, "x"},
        {"OPTIONS", "Mixed", true, "\"a'"},             // quotes that do not pair stay
        {"OPTIONS", "OneQuote", true, "\""},
        {"OPTIONS", "Comment", true, "v ;c"},           // no comments after a value
        {"OPTIONS", "Hash", true, "#1"},
        {"OPTIONS", "Empty", true, ""},
        {"OPTIONS", "EqInValue", true, "a=b"},          // split at the first '='
        {"OPTIONS", "NoEquals", false, ""},
        {"OPTIONS", "; Commented", false, ""},
        {"OPTIONS", "Commented", false, ""},
        {"LANGUAGE", "Name", true, "ENGLISH"},          // header with blanks and text after ']'
        {"OPTIONS", "Second", false, ""},               // only the first equal section is searched
        {"NoClose", "Key", true, "open"},               // a missing ']' runs to the line's end
        {"", "orphan", false, ""},                      // lines before the first section never match
        {"OPTIONS", "orphan", false, ""},
        {"MISSING", "Name", false, ""},
        {"OPTIONS", "Missing", false, ""},
    };
    // through the read cache (twice: loaded, then kept) and the plain scan
    for (int pass = 0; pass < 3; ++pass) {
        // Passes 0 and 1 run with the cache on, pass 2 with it off.
        plat::ProfileCacheEnable(pass < 2);
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(std::string(c.section) + "/" + c.key + " pass " + std::to_string(pass));
            // Starts with text that no row expects, so a lookup that leaves the string untouched
            // on a miss fails the comparison with the empty value.
            std::string value = "junk";
            EXPECT_EQ(plat::ProfileGetString(c.section, c.key, value, Path("w.ini").c_str()), c.found);
            EXPECT_EQ(value, c.value);
        }
    }
    // The switch outlives the test, so it is put back for the tests that follow. The loop uses
    // EXPECT only, so a failed row cannot return before this line.
    plat::ProfileCacheEnable(true);
}

TEST_F(ProfileTest, EveryLineEndReads) {
    // The same content with CR LF, LF, CR alone, and a mixture. In the last text the LF and CR
    // after [B] add at most an empty line, and z=3 ends with the file instead of a line end.
    const char* const files[] = {
        "[A]\r\nx=1\r\ny = two\r\n[B]\r\nz=3\r\n",
        "[A]\nx=1\ny = two\n[B]\nz=3\n",
        "[A]\rx=1\ry = two\r[B]\rz=3\r",
        "[A]\r\nx=1\ny = two\r[B]\n\rz=3",
    };
    for (const char* text : files) {
        Put("e.ini", text);
        std::string v;
        EXPECT_TRUE(plat::ProfileGetString("A", "x", v, Path("e.ini").c_str()));
        EXPECT_EQ(v, "1");
        EXPECT_TRUE(plat::ProfileGetString("A", "y", v, Path("e.ini").c_str()));
        EXPECT_EQ(v, "two");
        EXPECT_TRUE(plat::ProfileGetString("B", "z", v, Path("e.ini").c_str()));
        EXPECT_EQ(v, "3");
        // z exists, but under [B]: the search for a key has to stop at the next header whatever
        // line end stands before it.
        EXPECT_FALSE(plat::ProfileGetString("A", "z", v, Path("e.ini").c_str()));
    }
}

TEST_F(ProfileTest, ReadStringCutsToTheBufferAndUsesTheDefault) {
    Put("c.ini", "[S]\r\nlong=abcdefghij\r\n");
    // Room for four characters and the terminating zero. The ten-character value is cut to "abcd",
    // and the result counts the characters stored, 4, not the 10 in the file.
    char out[5];
    EXPECT_EQ(plat::ProfileReadString("S", "long", "d", out, sizeof out, Path("c.ini").c_str()), 4u);
    EXPECT_STREQ(out, "abcd");
    // A default of exactly four characters still fits whole beside its zero.
    EXPECT_EQ(plat::ProfileReadString("S", "none", "dflt", out, sizeof out, Path("c.ini").c_str()), 4u);
    EXPECT_STREQ(out, "dflt");
    // A null default counts as an empty one, and a missing file is treated like a missing key: the
    // buffer becomes an empty string and the length is 0.
    EXPECT_EQ(plat::ProfileReadString("S", "none", nullptr, out, sizeof out, Path("nofile.ini").c_str()), 0u);
    EXPECT_STREQ(out, "");
}

TEST_F(ProfileTest, UnreadableFilesReadAsMissing) {
    std::string v;
    EXPECT_FALSE(plat::ProfileGetString("S", "k", v, Path("absent.ini").c_str()));
    // On POSIX systems a folder can be opened for reading and fails only when it is read, so it
    // takes another path to failure than an absent file. Both must end as a plain miss.
    ASSERT_EQ(::mkdir(Path("folder.ini").c_str(), 0755), 0);
    EXPECT_FALSE(plat::ProfileGetString("S", "k", v, Path("folder.ini").c_str()));
    EXPECT_TRUE(plat::ProfileSectionNames(Path("absent.ini").c_str()).empty());
}

// One write and the whole file expected after it. In before, nullptr and "" differ: the first
// starts with no file, the second with one of zero bytes. A null value asks for the key to be
// removed.
struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Comparing whole files, not just the value, catches lost comments, moved lines and changed line
// ends. An added key goes right after the section's last key line, or after the header if there is
// none: with x=1, "; c", y=2, "; d", the new n=v lands between y=2 and "; d".
TEST_F(ProfileTest, WritesKeepEveryOtherByte) {
    // A replaced line is written anew as key=value: the key keeps the file's spelling, but blanks
    // and quotes around the parts go, so "  BtnSound = 1  " becomes "BtnSound=0". It keeps its own
    // line end, LF included, while added lines get CR LF.
    const WriteCase cases[] = {
        {"new file", nullptr, "LANGUAGE", "Name", "ENGLISH", "[LANGUAGE]\r\nName=ENGLISH\r\n"},
        {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new section after a last line without line end", "[A]\r\nx=1", "B", "y", "2",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"new section after a blank line", "[A]\r\nx=1\r\n\r\n", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key in a section that is not last", "; top\r\n[A]\r\nx=1\r\n\r\n; note\r\n[B]\r\ny=2\r\n", "a", "z",
         "3", "; top\r\n[A]\r\nx=1\r\nz=3\r\n\r\n; note\r\n[B]\r\ny=2\r\n"},
        {"new key after the last key line, past comments", "[A]\r\nx=1\r\n; c\r\ny=2\r\n; d\r\n\r\n[B]\r\n", "A",
         "n", "v", "[A]\r\nx=1\r\n; c\r\ny=2\r\nn=v\r\n; d\r\n\r\n[B]\r\n"},
        {"new key in a section without keys", "[A]\r\n\r\n[B]\r\nk=1\r\n", "A", "k", "v",
         "[A]\r\nk=v\r\n\r\n[B]\r\nk=1\r\n"},
        {"new key after a last line without line end", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"replace keeps place, spelling and line end", "[Opt]\r\n  BtnSound = 1  \r\n; c\r\nz=0\r\n", "OPT",
         "btnsound", "0", "[Opt]\r\nBtnSound=0\r\n; c\r\nz=0\r\n"},
        {"replace in an LF file", "[A]\nx=1\ny=2\n", "A", "x", "5", "[A]\nx=5\ny=2\n"},
        {"replace the last line without line end", "[A]\nx=1", "A", "x", "5", "[A]\nx=5\r\n"},
        {"replace a quoted value", "[A]\r\nq=\"old\"\r\n", "A", "q", "new", "[A]\r\nq=new\r\n"},
        {"only the first equal section is written", "[A]\r\nx=1\r\n[A]\r\ny=2\r\n", "A", "y", "3",
         "[A]\r\nx=1\r\ny=3\r\n[A]\r\ny=2\r\n"},
        {"first of two equal keys is replaced", "[A]\r\nx=1\r\nx=2\r\n", "A", "x", "9", "[A]\r\nx=9\r\nx=2\r\n"},
        {"orphan keys are not the section's", "k=0\r\n[A]\r\n", "A", "k", "1", "k=0\r\n[A]\r\nk=1\r\n"},
        {"caller's names are trimmed", nullptr, " S ", " k ", " v ", "[S]\r\nk= v \r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"null value removes the key", "[A]\r\nx=1\r\ny=2\r\n", "A", "x", nullptr, "[A]\r\ny=2\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(Path("t.ini").c_str());
        // The file of the row before has just been unlinked, so a row with a null before really
        // begins without one.
        if (c.before) Put("t.ini", c.before);
        EXPECT_EQ(WriteInto("t.ini", c.section, c.key, c.value), c.after);
    }
}

// The private-profile rules that files from other tools depend on, one row
// each: vertical tabs are blanks in the file, the caller's names lose only
// their spaces, a default loses its trailing spaces, a null struct removes
// its key, and a replaced last line gains its line end.
TEST_F(ProfileTest, PrivateProfileRulesOneRowEach) {
    // Read checks the looked-up string alone. ReadDefault also goes through ProfileReadString with
    // arg as the default. The two write kinds compare the file's bytes afterwards.
    enum Op { Read, ReadDefault, Write, WriteNullStruct };
    struct Case {
        const char* rule;
        const char* file;  // nullptr: no file
        Op op;
        const char* section;
        const char* key;
        const char* arg;   // the default, or the value written
        // What the profile call returns. For ReadDefault it tells whether the key was found, so a
        // row can be false here and still expect the default as its result.
        bool ok;
        const char* result;  // the value read (and its length), or the file after the write
    };
    const Case cases[] = {
        {"vertical tab around a value", "[S]\r\nk=\v v \v\r\n", Read, "S", "k", "", true, "v"},
        {"vertical tab around a key", "[S]\r\n\v k\v=1\r\n", Read, "S", "k", "", true, "1"},
        {"vertical tab around a section name", "[\vS \v]\r\nk=2\r\n", Read, "S", "k", "", true, "2"},
        {"vertical tab before the '[' of a header", "\v [S]\r\nk=3\r\n", Read, "S", "k", "", true, "3"},
        {"vertical tab inside a value stays", "[S]\r\nk=a\vb\r\n", Read, "S", "k", "", true, "a\vb"},
        {"a passed section loses its spaces", "[S]\r\nk=4\r\n", Read, "  S  ", "k", "", true, "4"},
        {"a passed key keeps its tab", "[S]\r\nk=5\r\n", ReadDefault, "S", "\tk", "none", false, "none"},
        {"a passed section keeps its tab", "[S]\r\nk=6\r\n", ReadDefault, "S\t", "k", "none", false, "none"},
        {"a passed vertical tab stays too", "[S]\r\nk=7\r\n", ReadDefault, "\vS", "k", "none", false, "none"},
        {"a key with its tab is written with it", nullptr, Write, "S", "\tk", "v", true, "[S]\r\n\tk=v\r\n"},
        {"default loses its trailing spaces", "[S]\r\n", ReadDefault, "S", "k", "default  ", false, "default"},
        {"default keeps its leading spaces", nullptr, ReadDefault, "S", "k", "  d ", false, "  d"},
        {"a default of spaces reads empty", nullptr, ReadDefault, "S", "k", "   ", false, ""},
        {"a found value keeps its quoted spaces", "[S]\r\nk=\" v \"\r\n", ReadDefault, "S", "k", "x ", true, " v "},
        {"null struct removes the key", "[S]\r\nk=00\r\nj=1\r\n", WriteNullStruct, "S", "k", nullptr, true,
         "[S]\r\nj=1\r\n"},
        {"null struct of a missing key succeeds", "[S]\r\nj=1\r\n", WriteNullStruct, "S", "k", nullptr, true,
         "[S]\r\nj=1\r\n"},
        {"replaced last line gets CR LF", "[S]\r\nk=1", Write, "S", "k", "2", true, "[S]\r\nk=2\r\n"},
        {"... also with the same value", "[S]\nk=2", Write, "S", "k", "2", true, "[S]\nk=2\r\n"},
        {"... and a lone key line of its own", "[S]\r\nj=0\r\nk=1", Write, "S", "j", "9", true,
         "[S]\r\nj=9\r\nk=1"},
    };
    // The write rows run in both modes too, since replacing or removing a key first has to find
    // its line in the old text.
    for (int pass = 0; pass < 2; ++pass) {
        plat::ProfileCacheEnable(pass == 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.rule) + (pass == 0 ? " (kept copy)" : " (plain scan)"));
            ::unlink(Path("r.ini").c_str());
            if (c.file) Put("r.ini", c.file);
            const std::string path = Path("r.ini");
            switch (c.op) {
            case Read: {
                std::string v;
                EXPECT_EQ(plat::ProfileGetString(c.section, c.key, v, path.c_str()), c.ok);
                EXPECT_EQ(v, c.result);
                break;
            }
            case ReadDefault: {
                char out[64];
                // Filled with a letter that no expected result contains, so leftover bytes cannot
                // pass for a correct value or for the terminating zero.
                std::memset(out, 'z', sizeof out);
                std::string v;
                // v is not compared here: this call only establishes whether the key exists, and
                // the text is checked through the buffer below.
                EXPECT_EQ(plat::ProfileGetString(c.section, c.key, v, path.c_str()), c.ok);
                // The length counts after trimming: the default "default  " has 9 characters and
                // gives 7, and one made of spaces gives 0.
                EXPECT_EQ(plat::ProfileReadString(c.section, c.key, c.arg, out, sizeof out, path.c_str()),
                          std::strlen(c.result));
                EXPECT_STREQ(out, c.result);
                break;
            }
            case Write:
                EXPECT_EQ(plat::ProfileWriteString(c.section, c.key, c.arg, path.c_str()), c.ok);
                EXPECT_EQ(Get("r.ini"), c.result);
                break;
            case WriteNullStruct:
                // The size of 7 comes with a null block and must not matter: the line of k
                // disappears instead of being filled with an encoded block. If k is missing, the
                // call succeeds and the file keeps its bytes.
                EXPECT_EQ(plat::ProfileWriteStruct(c.section, c.key, nullptr, 7, path.c_str()), c.ok);
                EXPECT_EQ(Get("r.ini"), c.result);
                break;
            }
        }
    }
    plat::ProfileCacheEnable(true);
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
    // Only values that survive the trip: writing adds no quotes, and reading trims outer blanks
    // and one matching pair of quotes, so " v " would come back as "v". "'q'x" stays whole because
    // its first and last characters do not pair.
    const char* const values[] = {"plain", "with spaces inside", "a=b=c", "v ;not a comment", "#hash", "'q'x"};
    for (const char* v : values) {
        ASSERT_TRUE(plat::ProfileWriteString("S", "k", v, Path("r.ini").c_str()));
        std::string got;
        EXPECT_TRUE(plat::ProfileGetString("S", "k", got, Path("r.ini").c_str()));
        EXPECT_EQ(got, v);
    }
}

TEST_F(ProfileTest, SectionNamesInFileOrderWithDuplicates) {
    // Two lines only look like headers: in "k=[C]" the bracket is not the first character, and ";
    // [D]" is a comment. "[b]" equals "[ B ]" for a lookup but is still listed, and "[E" without
    // its bracket runs to the line's end.
    Put("s.ini", "x=1\r\n[ B ]\r\n[A]\r\nk=[C]\r\n; [D]\r\n[b]\r\n[E\r\n");
    std::vector<std::string> names = plat::ProfileSectionNames(Path("s.ini").c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "b", "E"}));
}

TEST_F(ProfileTest, StructEncodingAndRoundTrip) {
    // Two hex digits for each byte, then the low byte of the sum of the bytes. For "abacus" the
    // letters add up to 623, which is 0x26F, so the last pair is 6F. The 7 includes the
    // terminating zero, which gives the 00 before it.
    EXPECT_EQ(plat::ProfileEncodeStruct("abacus", 7), "616261637573006F");
    // No bytes leave only the checksum of an empty sum.
    EXPECT_EQ(plat::ProfileEncodeStruct("", 0), "00");

    std::vector<uint8_t> block(3600);
    // 37 is odd, so any 256 bytes in a row take on all 256 values. The round trip therefore covers
    // each hex pair, zero bytes included.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 37 + 11);
    ASSERT_TRUE(plat::ProfileWriteStruct("HIGH SCORES", "Data", block.data(), block.size(), Path("s.ini").c_str()));
    std::string text = Get("s.ini");
    EXPECT_EQ(text.compare(0, 19, "[HIGH SCORES]\r\nData"), 0);
    // 15 for the header and its CR LF, 5 for "Data=", 7202 for 3600 bytes and the checksum at two
    // digits each, 2 for the last CR LF.
    EXPECT_EQ(text.size(), 15 + 5 + 7202 + 2u);

    std::vector<uint8_t> back(3600, 0);
    // Section and key are asked for in another letter case than they were written in, as with
    // plain strings.
    ASSERT_TRUE(plat::ProfileReadStruct("high scores", "DATA", back.data(), back.size(), Path("s.ini").c_str()));
    EXPECT_EQ(back, block);
}

TEST_F(ProfileTest, StructRejectsWhatDoesNotCheckOut) {
    const std::string good = "616261637573006F";  // "abacus" and its zero
    struct Case {
        const char* name;
        std::string stored;
        bool ok;
    };
    // A 7-byte struct needs 16 digits. The rows with a bad character keep that length, so it is
    // the character that rejects them and not the count. The bad checksum row differs from the
    // good one only in its last pair, 70 for 6F.
    const Case cases[] = {
        {"exact", good, true},
        {"lower-case hex", "616261637573006f", true},
        {"too short", good.substr(0, good.size() - 2), false},
        {"too long", good + "00", false},
        {"bad checksum", "6162616375730070", false},
        {"non-hex character", "61626G637573006F", false},
        {"blank inside", "616261 37573006F", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("b.ini", "[S]\r\nk=" + c.stored + "\r\n");
        char buf[7];
        // A known fill makes a partial decode visible: a block that fails at its checksum must not
        // have been copied out before the check.
        std::memset(buf, 'z', sizeof buf);
        EXPECT_EQ(plat::ProfileReadStruct("S", "k", buf, sizeof buf, Path("b.ini").c_str()), c.ok);
        if (c.ok)
            EXPECT_EQ(std::memcmp(buf, "abacus", 7), 0);
        else
            EXPECT_EQ(std::string(buf, 7), "zzzzzzz");  // the caller's buffer is left alone
    }
    char buf[6];
    EXPECT_FALSE(plat::ProfileReadStruct("S", "missing", buf, sizeof buf, Path("b.ini").c_str()));
    // the same text read with another size
    Put("b.ini", "[S]\r\nk=" + good + "\r\n");
    // Six bytes would need 14 digits and the stored text has 16, so a struct whose size has
    // changed is refused instead of being filled with part of the old data.
    EXPECT_FALSE(plat::ProfileReadStruct("S", "k", buf, sizeof buf, Path("b.ini").c_str()));
}

// A write must either replace the whole file or change nothing, so a failure is forced at each of
// four stages, and the folder, the file and the next lookup are checked after each.
TEST_F(ProfileTest, FailedWriteLeavesTheOldFile) {
    const std::string old = "[A]\r\nx=1\r\n; keep me\r\n";
    const plat::script::ReplaceFault faults[] = {
        plat::script::ReplaceFault::Create,
        plat::script::ReplaceFault::Write,
        plat::script::ReplaceFault::Sync,
        plat::script::ReplaceFault::Rename,
    };
    for (auto fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        Put("f.ini", old);
        // Set after Put and just before the write, because it applies to the next replacement
        // only. The last write of the test relies on that too.
        plat::script::FailNextReplace(fault);
        EXPECT_FALSE(plat::ProfileWriteString("A", "x", "2", Path("f.ini").c_str()));
        EXPECT_EQ(Get("f.ini"), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"f.ini"});  // no temporary file left
        std::string v;
        // The lookup must agree with the disk: a kept copy that had already taken in the new value
        // would answer 2 here.
        EXPECT_TRUE(plat::ProfileGetString("A", "x", v, Path("f.ini").c_str()));
        EXPECT_EQ(v, "1");
    }
    // the next write goes through again
    EXPECT_TRUE(plat::ProfileWriteString("A", "x", "2", Path("f.ini").c_str()));
    EXPECT_EQ(Get("f.ini"), "[A]\r\nx=2\r\n; keep me\r\n");
}

TEST_F(ProfileTest, UnreadableFileIsNotOverwritten) {
    // root reads every file: this runs as an ordinary user
    qvtest::RunAsOrdinaryUser([&] {
        Put("locked.ini", "[A]\r\nx=1\r\n");
        ASSERT_EQ(::chmod(Path("locked.ini").c_str(), 0), 0);
        // The writer has to read the old text in order to keep it. If it took this file for a
        // missing one, x=1 would be lost, and the file's mode would not prevent that, since a
        // rename needs rights on the folder and not on the file.
        EXPECT_FALSE(plat::ProfileWriteString("A", "y", "2", Path("locked.ini").c_str()));
        // Get opens the file as the same user, so reading must be allowed again before the bytes
        // can be compared.
        ASSERT_EQ(::chmod(Path("locked.ini").c_str(), 0644), 0);
        EXPECT_EQ(Get("locked.ini"), "[A]\r\nx=1\r\n");
    }, {dir_});
}

// A file whose times are well in the past, so the read cache trusts them.
void MakeOld(const std::string& path, time_t when = 1500000000) {
    // Sets access and modification time. The change time cannot be chosen: the system sets it to
    // the present as part of this very call, which is why tests that count on a kept copy wait
    // with LetTimesSettle afterwards.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Waits until a change made now lies beyond the cache's trust margin.
void LetTimesSettle() { ::usleep(120 * 1000); }

TEST_F(ProfileTest, UnchangedFileIsReadOnce) {
    Put("k.ini", "[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n");
    MakeOld(Path("k.ini"));
    LetTimesSettle();
    std::string v;
    ASSERT_TRUE(plat::ProfileGetString("S", "a", v, Path("k.ini").c_str()));
    // Taken after the first lookup, which may read the file. From here on the counter must stand
    // still through twenty lookups, hits and misses alike, and one listing of the sections.
    const uint64_t reads = plat::ProfileFileReads();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(plat::ProfileGetString("s", "B", v, Path("k.ini").c_str()));
        EXPECT_EQ(v, "2");
        EXPECT_FALSE(plat::ProfileGetString("T", "a", v, Path("k.ini").c_str()));
    }
    EXPECT_EQ(plat::ProfileSectionNames(Path("k.ini").c_str()), (std::vector<std::string>{"S", "T"}));
    EXPECT_EQ(plat::ProfileFileReads(), reads);
}

// Every way a file can change under a kept copy; the next read must see it.
struct ChangeCase {
    const char* name;
    // Gets the path of a file holding k=1 in ten bytes that has already been read twice. An ASSERT
    // that fails inside such a function leaves only that function, and the checks after it still
    // run.
    void (*change)(const std::string& path);
    bool found;
    const char* value;
};

void RewriteInPlaceSameTimes(const std::string& path) {
    // same size, same inode, modification time put back: only the change time tells
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    // Opening with r+ does not truncate, and these ten bytes cover the old ten exactly, so neither
    // size nor inode gives the change away.
    std::fputs("[S]\r\nk=2\r\n", f);
    std::fclose(f);
    MakeOld(path);
}
void ReplaceByRenameSameTimes(const std::string& path) {
    std::string tmp = path + ".new";
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before MakeOld sets its time. A later flush would renew the modification time.
    std::ofstream(tmp, std::ios::binary) << "[S]\r\nk=3\r\n";
    MakeOld(tmp);
    ASSERT_EQ(::rename(tmp.c_str(), path.c_str()), 0);
}
void Grow(const std::string& path) {
    // Appends a key, then overwrites the first eight bytes, up to and including the value. The old
    // CR LF after it stays, which leaves k=4 and x=1 in fifteen bytes.
    std::ofstream(path, std::ios::binary | std::ios::app) << "x=1\r\n";
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    std::fputs("[S]\r\nk=4", f);
    std::fclose(f);
}
void Remove(const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }
void WriteThroughProfile(const std::string& path) {
    ASSERT_TRUE(plat::ProfileWriteString("S", "k", "5", path.c_str()));
    // Puts back the modification time that the kept copy was read under. Size and time then match
    // the old file, so neither can reveal the write.
    MakeOld(path);
}
void WriteThroughReplaceFile(const std::string& path) {
    // Replaces the file without going through the profile functions. 10 is the length of the text
    // in bytes, the same as that of the file it replaces.
    ASSERT_TRUE(plat::ReplaceFile(path.c_str(), "[S]\r\nk=6\r\n", 10));
    MakeOld(path);
}
void ReplaceWithFolder(const std::string& path) {
    // The path still exists afterwards but is no longer a file, so checking for existence alone
    // would not be enough to drop the kept copy.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
}

TEST_F(ProfileTest, ChangedFileIsSeenAtOnce) {
    const ChangeCase cases[] = {
        {"rewritten in place, times put back", RewriteInPlaceSameTimes, true, "2"},
        {"replaced by rename, same times", ReplaceByRenameSameTimes, true, "3"},
        {"grown", Grow, true, "4"},
        {"removed", Remove, false, ""},
        {"written by the profile", WriteThroughProfile, true, "5"},
        {"replaced by ReplaceFile", WriteThroughReplaceFile, true, "6"},
        {"replaced by a folder", ReplaceWithFolder, false, ""},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rmdir clears a folder left by ReplaceWithFolder. On a file or a missing path it just
        // fails, and Put then sets up the row's starting content.
        const std::string path = Path("c.ini");
        ::rmdir(path.c_str());
        Put("c.ini", "[S]\r\nk=1\r\n");
        MakeOld(path);
        LetTimesSettle();
        std::string v;
        ASSERT_TRUE(plat::ProfileGetString("S", "k", v, path.c_str()));
        ASSERT_TRUE(plat::ProfileGetString("S", "k", v, path.c_str()));  // now from the kept copy
        ASSERT_EQ(v, "1");
        c.change(path);
        // No wait between the change and this read: the very next lookup has to give the new
        // state, and for a removed file or a folder an empty value.
        EXPECT_EQ(plat::ProfileGetString("S", "k", v, path.c_str()), c.found);
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(ProfileTest, KeptCopyFollowsLetterCaseAndTheWriter) {
    // a file found under another letter case, written under the caller's name
    Put("Case.INI", "[S]\r\nk=1\r\n");
    MakeOld(Path("Case.INI"));
    LetTimesSettle();
    std::string v;
    ASSERT_TRUE(plat::ProfileGetString("S", "k", v, Path("case.ini").c_str()));
    // The write must find the existing Case.INI as the read did. A second file called case.ini
    // would leave the old value in Case.INI, which the comparison of its bytes below would show.
    ASSERT_TRUE(plat::ProfileWriteString("S", "k", "2", Path("case.ini").c_str()));
    EXPECT_TRUE(plat::ProfileGetString("S", "k", v, Path("case.ini").c_str()));
    EXPECT_EQ(v, "2");
    EXPECT_EQ(Get("Case.INI"), "[S]\r\nk=2\r\n");

    // a file of the exact name appearing later is the one read from then on
    Put("case.ini", "[S]\r\nk=3\r\n");
    // Case.INI has not changed, so checking only the file that the kept copy came from would still
    // answer 2. The exact name has to be looked for again.
    EXPECT_TRUE(plat::ProfileGetString("S", "k", v, Path("case.ini").c_str()));
    EXPECT_EQ(v, "3");
    // and when the other one goes away, the kept copy goes too
    ASSERT_EQ(::unlink(Path("case.ini").c_str()), 0);
    ASSERT_EQ(::unlink(Path("Case.INI").c_str()), 0);
    EXPECT_FALSE(plat::ProfileGetString("S", "k", v, Path("case.ini").c_str()));
}

// A file of several MiB (a sound.ini grown by a tool, say) is read and
// indexed once for all its lookups, and answers as a small one does.
TEST_F(ProfileTest, LargeFileIsReadOnceForAllLookups) {
    std::string text;
    for (int s = 0; s < 40; ++s) {
        // Each section has volume at its top and again at its end, with file0 behind 2000 other
        // keys, so lookups must pick the first of two equal keys and also reach far into a
        // section.
        text += "[event" + std::to_string(s) + "]\r\nvolume=0." + std::to_string(s) + "\r\n";
        for (int k = 0; k < 2000; ++k)
            text += "padding" + std::to_string(k) + "=" + std::string(40, 'a' + s % 26) + "\r\n";
        text += "file0=sound" + std::to_string(s) + ".wav\r\nvolume=ignored\r\n";
    }
    // Equal to [event3] apart from letter case. It is counted among the section names, but its
    // file0 must not be returned for Event3.
    text += "[EVENT3]\r\nfile0=second section of the name\r\n";
    ASSERT_GT(text.size(), 3u << 20);
    Put("big.ini", text);
    MakeOld(Path("big.ini"));
    LetTimesSettle();
    const std::string path = Path("big.ini");
    // Taken before the first access, unlike in UnchangedFileIsReadOnce, so the one read that loads
    // the file is included in the difference.
    const uint64_t reads = plat::ProfileFileReads();
    // The forty sections and the repeated one.
    EXPECT_EQ(plat::ProfileSectionNames(path.c_str()).size(), 41u);
    char out[255];
    for (int round = 0; round < 5; ++round)
        for (int s = 0; s < 40; ++s) {
            const std::string sec = "Event" + std::to_string(s);
            // The length is "0." and the digits of the number: 3 for section 7, 4 for section 39.
            ASSERT_EQ(plat::ProfileReadString(sec.c_str(), "volume", "", out, sizeof out, path.c_str()),
                      2 + std::to_string(s).size());
            EXPECT_EQ(std::string(out), "0." + std::to_string(s)) << "the first of two keys";
            plat::ProfileReadString(sec.c_str(), "file0", "", out, sizeof out, path.c_str());
            EXPECT_EQ(std::string(out), "sound" + std::to_string(s) + ".wav");
            // A key that is in none of the sections: a miss, too, has to be answered without
            // reading the file again.
            EXPECT_EQ(plat::ProfileReadString(sec.c_str(), "file1", "", out, sizeof out, path.c_str()), 0u);
        }
    // One listing of the names, then 5 rounds of 40 sections with 3 lookups each: 1 + 600.
    EXPECT_EQ(plat::ProfileFileReads() - reads, 1u) << "one read of the file for 601 lookups";
    // and what the plain scan says, for a few
    plat::ProfileCacheEnable(false);
    std::string v;
    EXPECT_TRUE(plat::ProfileGetString("event39", "padding1999", v, path.c_str()));
    // 39 % 26 is 13, so the filler of the last section is the letter n. This key is the last of
    // its padding lines, close to the end of the file.
    EXPECT_EQ(v, std::string(40, 'a' + 39 % 26));
    EXPECT_TRUE(plat::ProfileGetString("event3", "file0", v, path.c_str()));
    EXPECT_EQ(v, "sound3.wav");
    plat::ProfileCacheEnable(true);
    // With the cache on again the answer must match that of the plain scan just made.
    EXPECT_TRUE(plat::ProfileGetString("event39", "padding1999", v, path.c_str()));
    EXPECT_EQ(v, std::string(40, 'a' + 39 % 26));
}

TEST_F(ProfileTest, ManyFilesAtOnceAllReadRight) {
    // more files than the cache keeps, read in turns
    for (int i = 0; i < 20; ++i) {
        std::string name = "m" + std::to_string(i) + ".ini";
        Put(name.c_str(), "[S]\r\nk=" + std::to_string(i) + "\r\n");
    }
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20; ++i) {
            std::string v;
            std::string name = "m" + std::to_string(i) + ".ini";
            ASSERT_TRUE(plat::ProfileGetString("S", "k", v, Path(name.c_str()).c_str()));
            EXPECT_EQ(v, std::to_string(i));
        }
}

TEST_F(ProfileTest, WriteIntoMissingFolderFails) {
    // Missing folders are not created on the way. The empty listing shows that neither a folder
    // nor a temporary file was left in the test's own folder.
    EXPECT_FALSE(plat::ProfileWriteString("A", "x", "1", Path("no/such/folder.ini").c_str()));
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
