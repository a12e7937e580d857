// Files by the game's names: paths, listing, atomic replacement, URLs.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ordinary_user.h"
#include "support/temp_dir.h"

#include "platform/files.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp_.Path().empty());
        dir_ = plat::CurrentDirectory();  // the real path of the temporary folder
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        DIR* d = ::opendir(folder.c_str());
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        ::closedir(d);
        return names;
    }
    qvtest::TempDir tmp_;  // the current directory while the test runs
    std::string dir_;
};

TEST_F(FilesTest, GamePathsUseTheCurrentDirectory) {
    EXPECT_EQ(plat::NativePath("Graphics\\font01.tga"), "Graphics/font01.tga");
    EXPECT_EQ(plat::NativePath("a/b\\c"), "a/b/c");
    EXPECT_EQ(plat::CurrentDirectory(), dir_);

    ASSERT_EQ(::mkdir("Graphics", 0755), 0);
    Put("Graphics/font01.tga", "TGA");
    EXPECT_TRUE(plat::FileExists("Graphics\\font01.tga"));
    EXPECT_FALSE(plat::FileExists("Graphics"));  // a folder is not a file
    EXPECT_FALSE(plat::FileExists("Graphics\\none.tga"));
    EXPECT_FALSE(plat::FileExists(""));

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::ReadWholeFile("Graphics\\font01.tga", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "TGA");
    EXPECT_FALSE(plat::ReadWholeFile("Graphics\\none.tga", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(plat::OpenFile("Graphics", "rb"), nullptr);
}

TEST_F(FilesTest, NamesFoundRegardlessOfLetterCase) {
    ASSERT_EQ(::mkdir("Graphics", 0755), 0);
    Put("Graphics/Font01.TGA", "x");
    EXPECT_TRUE(plat::FileExists("graphics\\font01.tga"));
    std::FILE* f = plat::OpenFile("GRAPHICS\\FONT01.tga", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(plat::ResolvePath("graphics\\font01.tga"), "Graphics/Font01.TGA");
    EXPECT_EQ(plat::ResolvePath((dir_ + "/GRAPHICS/font01.tga").c_str()), dir_ + "/Graphics/Font01.TGA");
    // a new file in a folder spelled otherwise lands in that folder
    EXPECT_EQ(plat::ResolvePath("graphics\\new.bmp"), "Graphics/new.bmp");
    EXPECT_EQ(plat::ResolvePath("nothing\\new.bmp"), "nothing/new.bmp");
    // an exact name is taken as it is
    Put("Graphics/font01.tga", "y");
    EXPECT_EQ(plat::ResolvePath("Graphics\\font01.tga"), "Graphics/font01.tga");
}

TEST_F(FilesTest, ReplaceFileWritesWholeFilesAndKeepsMode) {
    EXPECT_TRUE(plat::ReplaceFile("new.ini", "abc", 3));
    EXPECT_EQ(Get("new.ini"), "abc");
    struct stat st;
    ASSERT_EQ(::stat("new.ini", &st), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);  // as any new file

    ASSERT_EQ(::chmod("new.ini", 0640), 0);
    EXPECT_TRUE(plat::ReplaceFile("new.ini", "longer content", 14));
    EXPECT_EQ(Get("new.ini"), "longer content");
    ASSERT_EQ(::stat("new.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(plat::ReplaceFile("new.ini", nullptr, 0));
    EXPECT_EQ(Get("new.ini"), "");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"new.ini"});

    // a link in the file's place is itself replaced: what it points at is
    // never written
    Put("real.ini", "old");
    ASSERT_EQ(::symlink("real.ini", "link.ini"), 0);
    EXPECT_TRUE(plat::ReplaceFile("link.ini", "new", 3));
    ASSERT_EQ(::lstat("link.ini", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Get("link.ini"), "new");
    EXPECT_EQ(Get("real.ini"), "old");
}

TEST_F(FilesTest, FailedReplaceLeavesTheOldFile) {
    Put("keep.ini", "old content");
    const plat::script::ReplaceFault faults[] = {
        plat::script::ReplaceFault::Create,
        plat::script::ReplaceFault::Write,
        plat::script::ReplaceFault::Sync,
        plat::script::ReplaceFault::Rename,
    };
    for (auto fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        plat::script::FailNextReplace(fault);
        EXPECT_FALSE(plat::ReplaceFile("keep.ini", "new", 3));
        EXPECT_EQ(Get("keep.ini"), "old content");
        EXPECT_EQ(Entries(dir_), std::vector<std::string>{"keep.ini"});
    }
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    EXPECT_FALSE(plat::ReplaceFile("folder", "x", 1));           // a folder is never replaced
    EXPECT_FALSE(plat::ReplaceFile("missing\\file.ini", "x", 1));  // nor a file in no folder
    EXPECT_EQ(Entries(dir_).size(), 2u);
}

TEST_F(FilesTest, ReadOnlyFolderKeepsTheOldFile) {
    // root writes into read-only folders: this runs as an ordinary user
    qvtest::RunAsOrdinaryUser([&] {
        ASSERT_EQ(::mkdir("locked", 0755), 0);
        Put("locked/keep.ini", "old content");
        ASSERT_EQ(::chmod("locked", 0555), 0);
        errno = 0;
        EXPECT_FALSE(plat::ReplaceFile("locked\\keep.ini", "new", 3));
        EXPECT_EQ(errno, EACCES);
        ASSERT_EQ(::chmod("locked", 0755), 0);
        EXPECT_EQ(Get("locked/keep.ini"), "old content");
        EXPECT_EQ(Entries(dir_ + "/locked"), std::vector<std::string>{"keep.ini"});
    }, {dir_});
}

// "chmod 444 games.dat" keeps the file as it is, although the folder may be
// written; a file we may write keeps its bits through the replace.
TEST_F(FilesTest, FileWithoutWritePermissionIsNotReplaced) {
    struct Case {
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {{0444, false}, {0400, false}, {0555, false}, {0000, false},
                          {0644, true},  {0600, true},  {0604, true},  {0755, true}};
    qvtest::RunAsOrdinaryUser([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            Put("games.dat", "old content");
            ASSERT_EQ(::chmod("games.dat", c.mode), 0);
            errno = 0;
            EXPECT_EQ(plat::ReplaceFile("games.dat", "new", 3), c.replaced);
            if (!c.replaced) {
                EXPECT_EQ(errno, EACCES);
            }
            struct stat st;
            ASSERT_EQ(::stat("games.dat", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            ASSERT_EQ(::chmod("games.dat", 0644), 0);
            EXPECT_EQ(Get("games.dat"), c.replaced ? "new" : "old content");
            EXPECT_EQ(Entries(dir_), std::vector<std::string>{"games.dat"});  // no temporary file left
            ASSERT_EQ(::unlink("games.dat"), 0);
        }
        // a read-only file behind a link is never written: the link itself
        // is what gets replaced
        Put("real.dat", "old");
        ASSERT_EQ(::chmod("real.dat", 0444), 0);
        ASSERT_EQ(::symlink("real.dat", "link.dat"), 0);
        EXPECT_TRUE(plat::ReplaceFile("link.dat", "new", 3));
        EXPECT_EQ(Get("real.dat"), "old");
        EXPECT_EQ(Get("link.dat"), "new");
    }, {dir_});
}

// Root (a game started once with sudo) replaces a player's file as the
// player's: same owner, same bits.
TEST_F(FilesTest, ReplacedFileKeepsItsOwner) {
    Put("scores.ini", "old");
    ASSERT_EQ(::chmod("scores.ini", 0640), 0);
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (owner == 0) {
        owner = qvtest::kOrdinaryUid;
        group = qvtest::kOrdinaryGid;
        ASSERT_EQ(::chown("scores.ini", owner, group), 0);
    }
    EXPECT_TRUE(plat::ReplaceFile("scores.ini", "new", 3));
    struct stat st;
    ASSERT_EQ(::stat("scores.ini", &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Get("scores.ini"), "new");
}

// What a killed game left between making its temporary file and the rename
// goes at the next start; another running game's file stays.
TEST_F(FilesTest, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
    // a process that has ended, and one that still runs
    pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string dead = std::to_string(ended), alive = std::to_string(running),
                      self = std::to_string(::getpid());
    const std::vector<std::string> stale = {
        ".games.dat.tmp" + dead + "_0", ".scores.ini.tmp" + dead + "_12", ".config.ini.tmp" + self + "_0",
        ".a.tmp.tmp" + dead + "_3"};
    const std::vector<std::string> kept = {
        ".games.dat.tmp" + alive + "_0",     // another game writing now
        "games.dat.tmp" + dead + "_0",       // not our pattern: no leading dot
        ".tmp" + dead + "_0",                // no name
        ".games.dat.tmp" + dead + "_",       // no attempt number
        ".games.dat.tmp" + dead + "_0.bak",  // something after it
        ".games.dat.tmp_0",                  // no process id
        ".games.dat.tmpx" + dead + "_0",     // not digits
        ".games.dat.tmp0_0",                 // no process has id 0
        "games.dat"};
    for (const std::string& n : stale) Put(n, "half");
    for (const std::string& n : kept) Put(n, "keep");
    ASSERT_EQ(::mkdir((".folder.tmp" + dead + "_0").c_str(), 0755), 0);   // a folder is not ours
    ASSERT_EQ(::symlink("games.dat", (".link.tmp" + dead + "_0").c_str()), 0);  // nor a link

    EXPECT_EQ(plat::RemoveStaleReplaceFiles("."), static_cast<int>(stale.size()));
    for (const std::string& n : stale) EXPECT_FALSE(plat::FileExists(n.c_str())) << n;
    for (const std::string& n : kept) EXPECT_EQ(Get(n), "keep") << n;
    struct stat st;
    EXPECT_EQ(::lstat((".folder.tmp" + dead + "_0").c_str(), &st), 0);
    EXPECT_EQ(::lstat((".link.tmp" + dead + "_0").c_str(), &st), 0);
    EXPECT_EQ(plat::RemoveStaleReplaceFiles(dir_.c_str()), 0);  // nothing more to do

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_EQ(plat::RemoveStaleReplaceFiles(dir_.c_str()), 1);  // now it has ended too
    EXPECT_FALSE(plat::FileExists((".games.dat.tmp" + alive + "_0").c_str()));
}

TEST_F(FilesTest, ListFilesMatchesTheExtensionInSystemOrder) {
    ASSERT_EQ(::mkdir("Sound", 0755), 0);
    for (const char* n : {"a.wav", "B.WAV", "c.Wav", "d.wave", "e.wav.bak", "wav", ".wav"}) Put(std::string("Sound/") + n, "");
    ASSERT_EQ(::mkdir("Sound/dir.wav", 0755), 0);

    std::vector<std::string> expected;
    for (const std::string& n : Entries(dir_ + "/Sound"))
        if (n == "a.wav" || n == "B.WAV" || n == "c.Wav" || n == ".wav") expected.push_back(n);
    EXPECT_EQ(plat::ListFiles("Sound\\*.wav"), expected);
    EXPECT_EQ(plat::ListFiles("sound\\*.WAV"), expected);  // the folder's case too

    std::vector<std::string> all = plat::ListFiles("Sound\\*.*");
    EXPECT_EQ(all.size(), 7u);  // every file, also "wav" without a dot; not the folder
    EXPECT_TRUE(plat::ListFiles("Nothing\\*.wav").empty());

    Put("top.x", "");
    EXPECT_EQ(plat::ListFiles("*.x"), std::vector<std::string>{"top.x"});
}

TEST_F(FilesTest, OpenUrlRefusesAnythingButWebAddresses) {
    // an opener that must never run: refused addresses do not reach it
    ASSERT_EQ(::mkdir("bin", 0755), 0);
    Put("bin/xdg-open", "#!/bin/sh\necho ran >> \"" + dir_ + "/ran\"\n");
    ASSERT_EQ(::chmod("bin/xdg-open", 0755), 0);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ + "/bin").c_str(), 1);
    const char* const refused[] = {
        "file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "http://", "https://",
        "http://a b",         "http://x\n--help",     "http://x\x7f", "\thttp://x", "-http://x",
        "",                   "play.url",
    };
    for (const char* url : refused) EXPECT_FALSE(plat::OpenUrl(url)) << url;
    EXPECT_FALSE(plat::OpenUrl(nullptr));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(plat::FileExists("ran"));
}

TEST_F(FilesTest, OpenUrlPassesTheAddressAsOneArgument) {
    ASSERT_EQ(::mkdir("bin", 0755), 0);
    Put("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + dir_ + "/args.tmp\"\nmv \"" + dir_ +
                            "/args.tmp\" \"" + dir_ + "/args\"\n");
    ASSERT_EQ(::chmod("bin/xdg-open", 0755), 0);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ + "/bin:/usr/bin:/bin").c_str(), 1);

    const char* url = "HTTPS://example.com/a?x=1&y=$(touch${IFS}pwned);z='q'`id`";
    EXPECT_TRUE(plat::OpenUrl(url));
    for (int i = 0; i < 500 && !plat::FileExists("args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Get(dir_ + "/args"), std::string("1|") + url);
    EXPECT_FALSE(plat::FileExists("pwned"));

    // no opener installed: reported as failure
    ::setenv("PATH", (dir_ + "/nothing").c_str(), 1);
    EXPECT_FALSE(plat::OpenUrl("http://example.com/"));
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(FilesTest, ShortcutUrlFromTheInternetShortcutSection) {
    Put("play.url", "[DEFAULT]\r\nBASEURL=http://wrong/\r\n[InternetShortcut]\r\nURL=https://example.com/play\r\n"
                    "IconIndex=0\r\n");
    std::string url;
    EXPECT_TRUE(plat::ReadShortcutUrl("play.url", url));
    EXPECT_EQ(url, "https://example.com/play");

    Put("empty.url", "[InternetShortcut]\r\nURL=\r\n");
    EXPECT_FALSE(plat::ReadShortcutUrl("empty.url", url));
    Put("other.url", "[Other]\r\nURL=http://x/\r\n");
    EXPECT_FALSE(plat::ReadShortcutUrl("other.url", url));
    EXPECT_FALSE(plat::ReadShortcutUrl("missing.url", url));
    EXPECT_TRUE(url.empty());
    // a zero byte would hand on a shorter address than the file holds (found by fuzz_play_url)
    Put("zero.url", std::string("[InternetShortcut]\r\nURL=https://example.com/play\0.evil\r\n", 56));
    EXPECT_FALSE(plat::ReadShortcutUrl("zero.url", url));
    EXPECT_TRUE(url.empty());
}

}  // namespace
