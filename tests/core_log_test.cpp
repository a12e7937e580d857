// The session log "applog.htm": layout, highlight, banners, escaping.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/log.h"
#include "platform/files.h"

namespace {

// A LOG_BANNER message is framed by two of these rows, one before and one after it. Each row ends
// in its own <BR> and carries no time stamp.
const std::string kStars(74, '*');

class LogTest : public ::testing::Test {
protected:
    // The log is opened by its bare name, so it lands in the current directory. A failed assertion
    // here keeps the test body from running anywhere else.
    void SetUp() override {
        ASSERT_FALSE(tmp_.Path().empty());
        dir_ = plat::CurrentDirectory();  // the real path of the temporary folder
    }
    // The log with every time stamp replaced by "T", after checking its form.
    static std::string Log() {
        // Binary mode hands over the bytes as written. A log that is missing or cannot be opened
        // comes back as an empty string.
        std::ifstream f("applog.htm", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string text = ss.str();
        EXPECT_EQ(text.find('\n'), std::string::npos);
        // Matches 00:00:00 to 23:59:59, so "09:05:07 : x" becomes "T : x". A stamp of another form
        // stays in the text and makes the caller's comparison fail.
        static const std::regex stamp("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] : ");
        return std::regex_replace(text, stamp, "T : ");
    }
    // Built with the fixture, before SetUp runs. GoogleTest makes a new fixture for each test, so
    // no log carries over from one test to the next.
    qvtest::TempDir tmp_;  // the current directory while the test runs
    std::string dir_;
};

TEST_F(LogTest, SessionBannerStartsAFreshFile) {
    // Written without LOG_NEW_FILE, so it would stay in front of the banner if the next call
    // appended instead of starting over.
    LogMessage("left over from the last run", 0);
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    LogMessage("Loading XML menu:  'menu-main.xml' ... OK", 0);
    LogMessage("Loading sound: 'click.wav' ... FAILED", 0);
    EXPECT_EQ(Log(), kStars + "<BR>T : *** SESSION STARTED ***<BR>" + kStars + "<BR>" +
                         "T : Loading XML menu:  'menu-main.xml' ... OK<BR>" +
                         "<B><FONT COLOR=#FF0000>T : Loading sound: 'click.wav' ... FAILED</FONT></B><BR>");

    // the next run holds nothing of this one
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    EXPECT_EQ(Log(), kStars + "<BR>T : *** SESSION STARTED ***<BR>" + kStars + "<BR>");
}

TEST_F(LogTest, HighlightOnFailAndWarningInCapitals) {
    struct Case {
        const char* text;
        bool highlighted;
    };
    // The match is on capitals anywhere in the text, even inside a word as in "xFAILx". "Warning:"
    // and "failed" therefore stay plain.
    const Case cases[] = {
        {"Loading image: 'x.bmp' ... FAILED", true},
        {"WARNING: Too many buttons in menu - 30", true},
        {"FAIL", true},
        {"xFAILx", true},
        {"Warning: language not defined in 'config.ini'", false},
        {"failed", false},
        {"Fail", false},
        {"Loading sound: 'a.wav' ... OK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting a new file for each case leaves exactly one message for Log() to return.
        LogMessage(c.text, LOG_NEW_FILE);
        std::string plain = std::string("T : ") + c.text + "<BR>";
        EXPECT_EQ(Log(), c.highlighted ? "<B><FONT COLOR=#FF0000>" + std::string("T : ") + c.text + "</FONT></B><BR>"
                                       : plain);
    }
}

TEST_F(LogTest, NoBreakKeepsTheNextMessageOnTheSameLine) {
    LogMessage("first", LOG_NEW_FILE | LOG_NO_BREAK);
    LogMessage("second", 0);
    EXPECT_EQ(Log(), "T : firstT : second<BR>");
    // With a banner, LOG_NO_BREAK drops only the <BR> after the message. The closing row follows
    // the text directly and keeps its own <BR>.
    LogMessage("banner", LOG_NEW_FILE | LOG_BANNER | LOG_NO_BREAK);
    EXPECT_EQ(Log(), kStars + "<BR>T : banner" + kStars + "<BR>");
}

TEST_F(LogTest, MessageTextCannotAddMarkup) {
    // Only the message text is escaped: <, > and & become entities while the highlight tags around
    // it stay real markup. The quotes are left alone, and FAILED still triggers the highlight.
    LogMessage("Loading image: '<script>alert(1)</script>&.bmp' ... FAILED", LOG_NEW_FILE);
    EXPECT_EQ(Log(), "<B><FONT COLOR=#FF0000>T : Loading image: '&lt;script&gt;alert(1)&lt;/script&gt;&amp;.bmp' "
                     "... FAILED</FONT></B><BR>");
    // everything else is written byte for byte
    const std::string plain = "Loading XML menu:  'menu \"main\" ;#%s\t\x01\xE9.xml' ... OK";
    // The %s would not survive if the text were used as a format string. The text has no line
    // feed, because Log() rejects one.
    LogMessage(plain.c_str(), LOG_NEW_FILE);
    EXPECT_EQ(Log(), "T : " + plain + "<BR>");
}

TEST_F(LogTest, UnwritableLogIsSkippedSilently) {
    ASSERT_EQ(::mkdir("applog.htm", 0755), 0);  // something that cannot be opened as a file
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    LogMessage("nothing", 0);
    // A null text must be survived as well, here while the log cannot be opened.
    LogMessage(nullptr, 0);
    struct stat st;
    ASSERT_EQ(::stat("applog.htm", &st), 0);
    // Still a directory, so LOG_NEW_FILE did not replace it with a file.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A link in the log's place (to a file of someone else's, or a FIFO that
// would hold the game) is never written through, neither when a run starts
// the log anew nor when it appends: the file behind it keeps its bytes.
TEST_F(LogTest, TheLogIsNeverWrittenThroughALink) {
    ASSERT_EQ(::mkdir("other", 0755), 0);
    {
        std::ofstream("other/passwd") << "root:x:0:0::/root:/bin/sh\n";
    }
    ASSERT_EQ(::symlink((dir_ + "/other/passwd").c_str(), "applog.htm"), 0);
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    LogMessage("FAILED to load something", 0);
    std::ifstream f("other/passwd");
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "root:x:0:0::/root:/bin/sh\n");
    struct stat st;
    ASSERT_EQ(::lstat("applog.htm", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::unlink("applog.htm"), 0);
    ASSERT_EQ(::mkfifo("applog.htm", 0644), 0);
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);  // returns: no reader is waited for
    LogMessage("more", 0);
}

// A file the game refuses to read (a FIFO, a device, one larger than any of
// its kind) gets one line in the log that names it and says why.
TEST_F(LogTest, AFileRefusedForItsKindOrSizeIsNamedWithTheReason) {
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    ASSERT_EQ(::mkfifo("sound.ini", 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", "font.tga"), 0);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(plat::ReadWholeFile("sound.ini", bytes));
    EXPECT_FALSE(plat::ReadWholeFile("font.tga", bytes));
    {
        std::ofstream("big.ini") << std::string(2000, 'x');
    }
    EXPECT_FALSE(plat::ReadWholeFile("big.ini", bytes, 1000));
    const std::string log = Log();
    for (const char* line : {"WARNING: the file 'sound.ini' is not read: a FIFO, not a regular file",
                             "WARNING: the file 'font.tga' is not read: a character device, not a regular file",
                             "WARNING: the file 'big.ini' is not read: too large: 2 KB, more than the 1 KB a file of its kind ever holds"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A run that logs without end stops at the ceiling and says so once; the
// next run starts afresh.
TEST_F(LogTest, ARunsLogStopsAtItsCeiling) {
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    const std::string text(1000, 'x');
    // Each text is 1009 bytes before any markup, so the division alone nearly fills the log and
    // the 50 extra messages surely pass the ceiling.
    for (size_t i = 0; i < kLogCeilingBytes / 1000 + 50; ++i) LogMessage(("WARNING: " + text).c_str());
    LogMessage("after the ceiling");
    struct stat st;
    ASSERT_EQ(::stat("applog.htm", &st), 0);
    EXPECT_LE(static_cast<size_t>(st.st_size), kLogCeilingBytes);
    // One highlighted line takes 23 + 11 + 1009 + 15 = 1058 bytes for opening tags, stamp, text
    // and closing tags. A log that stops for lack of room for one more line and the notice is thus
    // less than 2000 bytes short.
    EXPECT_GT(static_cast<size_t>(st.st_size), kLogCeilingBytes - 2000);
    std::string log = Log();
    const std::string notice =
        "<B><FONT COLOR=#FF0000>T : WARNING: this run's log has reached its ceiling of 4 MB; nothing more is "
        "logged until the game is started again</FONT></B><BR>";
    // Without this check a shorter log would make the unsigned subtraction below wrap round, and
    // substr would throw.
    ASSERT_GE(log.size(), notice.size());
    EXPECT_EQ(log.substr(log.size() - notice.size()), notice);
    EXPECT_EQ(log.find("after the ceiling"), std::string::npos);

    // LOG_NEW_FILE also lifts the stop, within the same process: the message after it is logged
    // again.
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    LogMessage("next run");
    EXPECT_EQ(Log(), kStars + "<BR>T : *** SESSION STARTED ***<BR>" + kStars + "<BR>T : next run<BR>");
}

TEST_F(LogTest, ALimiterWritesItsFirstMessagesAndOneNotice) {
    LogLimiter limiter(3);
    LogMessage("start", LOG_NEW_FILE);
    for (int i = 0; i < 1000; ++i)
        limiter.Log(("WARNING: line " + std::to_string(i)).c_str(), "WARNING: more of these are not logged");
    // 1000 calls less the 3 that were written. The notice does not change this count.
    EXPECT_EQ(limiter.Dropped(), 997u);
    const std::string red = "<B><FONT COLOR=#FF0000>T : ";
    const std::string end = "</FONT></B><BR>";
    EXPECT_EQ(Log(), "T : start<BR>" + red + "WARNING: line 0" + end + red + "WARNING: line 1" + end + red +
                         "WARNING: line 2" + end + red + "WARNING: more of these are not logged" + end);
    // Reset gives the limiter its allowance back but leaves the log file as it is, so the new line
    // is searched for rather than compared with the whole log.
    limiter.Reset();  // something changed: it may speak again
    EXPECT_TRUE(limiter.Log("again", "notice"));
    EXPECT_NE(Log().find("T : again<BR>"), std::string::npos);
}

}  // namespace
