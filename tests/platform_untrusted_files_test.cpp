// Files and folders the game did not make: FIFOs, devices and folders where
// a file should be, files larger than any of their kind, links in the place
// of a file the game writes, read-only files with root running the game,
// names from files that lead out of the game's folders, names alike but for
// their letter case, and a second game in the same folder. Made for real
// (mkfifo, /dev/zero, symlink, chmod, a second process).
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/profile.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace {

// Runs the body in a child that the system ends after `seconds` (a read that
// blocks shows as a failure instead of a test that never ends).
void RunBounded(int seconds, const std::function<void()>& body) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(static_cast<unsigned>(seconds));
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "blocked for " << seconds << " s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

std::vector<std::pair<std::string, std::string>> g_refused;
void NoteRefused(const char* path, const char* why) { g_refused.emplace_back(path, why); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Slurp(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// A FIFO nobody writes, /dev/zero, a device, a folder and a socket where a
// file is read: each is refused at once, named with what it is, through
// every way the game reads (whole files, opened files, INI files). Before,
// the FIFO blocked the start for ever and /dev/zero grew until bad_alloc.
TEST(UntrustedFiles, OnlyRegularFilesAreReadAndNothingWaits) {
    qvtest::TempDir dir;
    ASSERT_EQ(::mkfifo("fifo.ini", 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", "zero.ini"), 0);
    ASSERT_EQ(::symlink("/dev/null", "null.ini"), 0);
    ASSERT_EQ(::mkdir("folder.ini", 0755), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "sock.ini");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        const char* name;
        const char* kind;
    };
    const Case cases[] = {{"fifo.ini", "a FIFO"},
                          {"zero.ini", "a character device"},
                          {"null.ini", "a character device"},
                          {"folder.ini", "a folder"},
                          {"sock.ini", "a socket"}};
    RunBounded(20, [&] {
        plat::SetReadRefusedHook(NoteRefused);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_refused.clear();
            std::vector<uint8_t> bytes;
            EXPECT_FALSE(plat::ReadWholeFile(c.name, bytes));
            EXPECT_TRUE(bytes.empty());
            EXPECT_TRUE(Contains(plat::LastReadError(), c.kind)) << plat::LastReadError();
            EXPECT_EQ(plat::OpenFile(c.name, "rb"), nullptr);
            std::string value;
            plat::ProfileCacheEnable(true);
            EXPECT_FALSE(plat::ProfileGetString("OPTIONS", "btnSound", value, c.name));
            plat::ProfileCacheEnable(false);
            EXPECT_FALSE(plat::ProfileGetString("OPTIONS", "btnSound", value, c.name));
            // the log is told (once per read), with the name and the reason;
            // a folder is only not a file, as it always was
            if (std::strcmp(c.kind, "a folder") == 0) {
                EXPECT_TRUE(g_refused.empty());
            } else {
                ASSERT_FALSE(g_refused.empty());
                EXPECT_EQ(g_refused[0].first, c.name);
                EXPECT_TRUE(Contains(g_refused[0].second, c.kind)) << g_refused[0].second;
            }
            // writing one opens nothing either (the log is opened this way)
            EXPECT_EQ(plat::OpenFile(c.name, "ab"), nullptr);
        }
        plat::SetReadRefusedHook(nullptr);
    });
    ::close(sock);
    struct stat st;
    EXPECT_EQ(::lstat("zero.ini", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // nothing was written in its place
}

// Every kind of file has a limit that no real one comes near; a file past
// it is refused by its size before anything is read, a sparse one of 1.5 GB
// as well as a real one (before, a 1.5 GB replay took 5 s at 2.1 GB first).
TEST(UntrustedFiles, FilesPastTheLimitOfTheirKindAreRefusedUnread) {
    qvtest::TempDir dir;
    {
        int fd = ::open("huge.qvr", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{3} << 29), 0);  // 1.5 GB, no block of it written
        ::close(fd);
    }
    ASSERT_TRUE(dir.Write("small.ini", std::string(1000, 'x')));
    g_refused.clear();
    plat::SetReadRefusedHook(NoteRefused);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(plat::ReadWholeFile("huge.qvr", bytes));
    EXPECT_TRUE(Contains(plat::LastReadError(), "too large: 1.5 GB, more than the 64 MB")) << plat::LastReadError();
    EXPECT_EQ(bytes.capacity(), 0u);
    std::string value;
    EXPECT_FALSE(plat::ProfileGetString("A", "b", value, "huge.qvr"));
    EXPECT_TRUE(plat::ReadWholeFile("small.ini", bytes, 1000));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(plat::ReadWholeFile("small.ini", bytes, 999));
    plat::SetReadRefusedHook(nullptr);
    ASSERT_EQ(g_refused.size(), 3u);
    EXPECT_EQ(g_refused[0].first, "huge.qvr");
    EXPECT_EQ(g_refused[2].first, "small.ini");
    // no limit is near a real file of its kind
    EXPECT_GE(plat::kMaxIniFileBytes, size_t{16} << 20);
    EXPECT_GE(plat::kMaxImageFileBytes, size_t{64} << 20);  // 4096 x 4096 at 32 bits
}

// Names read from files (menus, missions, sound lists, campaigns) as paths
// inside their folder: what would lead outside is refused.
TEST(UntrustedFiles, NamesFromFilesStayInsideTheirFolder) {
    struct Case {
        const char* folder;
        const char* name;
        const char* want;  // nullptr: refused
    };
    const Case cases[] = {
        {"", "Graphics\\menu\\title.tga", "Graphics\\menu\\title.tga"},
        {"", "Graphics/menu/./title.tga", "Graphics\\menu\\title.tga"},
        {"Graphics\\", "floor.bmp", "Graphics\\floor.bmp"},
        {"campaigns\\mine", "maps\\\\level1.dat", "campaigns\\mine\\maps\\level1.dat"},
        {"", "..\\..\\..\\etc\\passwd", nullptr},
        {"", "\\etc\\passwd", nullptr},
        {"", "/etc/passwd", nullptr},
        {"Graphics\\", "..\\config.ini", nullptr},
        {"", "Graphics\\..\\..\\x.tga", nullptr},
        {"", "Graphics/../x.tga", nullptr},
        {"", "C:\\Windows\\win.ini", nullptr},
        {"", "C:win.ini", nullptr},
        {"", "", nullptr},
        {"", ".\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "x";
        EXPECT_EQ(plat::ConfineName(c.folder, c.name, out), c.want != nullptr);
        EXPECT_EQ(out, c.want ? c.want : "");
    }
    std::string none;
    EXPECT_FALSE(plat::ConfineName("", nullptr, none));
}

// Two names alike but for their letter case: the lookup takes the one of
// the exact spelling, else the first in byte order, whatever order the
// folder lists them in (it made them in both orders here). Before, the one
// listed first won.
TEST(UntrustedFiles, LetterCaseVariantsResolveAlikeInEveryListingOrder) {
    qvtest::TempDir dir;
    // on a memory file system the listing follows the order the names were
    // made in (ext4 lists by a hash of the name)
    char shm[] = "/dev/shm/qv_case_XXXXXX";
    const bool onShm = ::access("/dev/shm", W_OK) == 0 && ::mkdtemp(shm) != nullptr;
    if (onShm) {
        ASSERT_EQ(::symlink(shm, "shm"), 0);
    }
    for (const char* order : {"ab", "ba"}) {
        SCOPED_TRACE(order);
        const std::string folder = std::string(onShm ? "shm/g_" : "g_") + order;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (const char* o = order; *o; ++o)
            ASSERT_TRUE(dir.Write(folder + (*o == 'a' ? "/FONT01.tga" : "/Font01.TGA"), *o == 'a' ? "A" : "B"));
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(dir.Write(folder + "/x" + std::to_string(i), ""));  // a longer listing
        EXPECT_EQ(plat::ResolvePath((folder + "\\font01.tga").c_str()), folder + "/FONT01.tga");
        EXPECT_EQ(plat::ResolvePath((folder + "\\Font01.TGA").c_str()), folder + "/Font01.TGA");  // exact first
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::ReadWholeFile((folder + "\\font01.TGA").c_str(), bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A");
    }
    if (onShm) {
        EXPECT_EQ(std::system((std::string("rm -rf ") + shm).c_str()), 0);
    }
    // a dangling link is no file: its case variant is found past it
    ASSERT_EQ(::mkdir("h", 0755), 0);
    ASSERT_TRUE(dir.Write("h/Menu.xml", "real"));
    ASSERT_EQ(::symlink("gone", "h/MENU.xml"), 0);
    EXPECT_EQ(plat::ResolvePath("h\\menu.xml"), "h/Menu.xml");
}

// Installed: a dangling link in the player's folder does not hide the
// shipped copy of its name; a damaged copy of the player's gives the
// shipped one for the menus (ShippedCopyOf).
TEST(UntrustedFiles, ADanglingLinkInThePlayersFolderHidesNothing) {
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.Write("data/Graphics/font01.tga", "shipped"));
    ASSERT_TRUE(dir.Write("data/menu-main.xml", "<Screen/>"));
    ASSERT_EQ(::mkdir("user", 0700), 0);
    ASSERT_EQ(::mkdir("user/Graphics", 0700), 0);
    ASSERT_EQ(::symlink("/nowhere/font01.tga", "user/Graphics/font01.tga"), 0);
    std::string error;
    ASSERT_TRUE(plat::UseInstalledFolders(dir.File("data"), dir.File("user"), error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::ReadWholeFile("Graphics\\font01.tga", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "shipped");
    EXPECT_TRUE(plat::FileExists("Graphics\\font01.tga"));
    EXPECT_EQ(plat::ShippedCopyOf("menu-main.xml"), "");  // the player has none of the name
    ASSERT_EQ(::symlink("/nowhere", "menu-main.xml"), 0);
    EXPECT_EQ(plat::ShippedCopyOf("menu-main.xml"), plat::CurrentGameFolders().data + "/menu-main.xml");
    plat::UsePortableFolder();
    plat::SetCurrentDirectory(dir.Path().c_str());
}

// A link where the game writes its file (a config.ini linked to a file of
// root's, say): the link itself is replaced and what it points at is left as
// it was, by root and by an ordinary user alike. The log opens no link.
TEST(UntrustedFiles, ALinkInTheWrittenFilesPlaceIsNeverWrittenThrough) {
    qvtest::TempDir dir;
    ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
    ASSERT_TRUE(dir.Write("elsewhere/target", "[SYSTEM]\r\nsecret=1\r\n"));
    ASSERT_EQ(::chmod(dir.File("elsewhere/target").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir("player", 0777), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // the ordinary user reaches "player"
    auto check = [&](const char* who) {
        SCOPED_TRACE(who);
        const std::string cfg = dir.File("player/config.ini"), log = dir.File("player/applog.htm");
        ASSERT_EQ(::symlink(dir.File("elsewhere/target").c_str(), cfg.c_str()), 0);
        ASSERT_EQ(::symlink(dir.File("elsewhere/target").c_str(), log.c_str()), 0);
        EXPECT_TRUE(plat::ProfileWriteString("OPTIONS", "btnSound", "1", cfg.c_str()));
        EXPECT_EQ(Slurp(dir.File("elsewhere/target")), "[SYSTEM]\r\nsecret=1\r\n");
        struct stat st;
        ASSERT_EQ(::lstat(cfg.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());  // ours, not the target's owner's
        EXPECT_TRUE(Contains(Slurp(cfg), "btnSound=1"));
        // the log, opened to append or anew, refuses it
        EXPECT_EQ(plat::OpenFile(log.c_str(), "ab"), nullptr);
        EXPECT_EQ(plat::OpenFile(log.c_str(), "wb"), nullptr);
        EXPECT_EQ(Slurp(dir.File("elsewhere/target")), "[SYSTEM]\r\nsecret=1\r\n");
        ::unlink(cfg.c_str());
        ::unlink(log.c_str());
    };
    check(::geteuid() == 0 ? "root" : "this user");
    qvtest::RunAsOrdinaryUser([&] { check("an ordinary user"); }, {dir.File("player")});
}

// A file whose owner has made it read-only is never replaced, whoever runs
// the game: root too (before, root replaced it, as root may write any file).
TEST(UntrustedFiles, AReadOnlyFileIsKeptWhenRootRunsTheGame) {
    if (::geteuid() != 0) GTEST_SKIP() << "root is needed to show what root does";
    qvtest::TempDir dir;
    struct Case {
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {{0444, false}, {0400, false}, {0555, false}, {0000, false}, {0044, false},
                          {0644, true},  {0600, true},  {0200, true},  {0755, true}};
    for (bool playersFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.mode) + (playersFile ? " (a player's file)" : " (root's own)"));
            ASSERT_TRUE(dir.Write("scores.ini", "old"));
            if (playersFile) {
                ASSERT_EQ(::chown("scores.ini", qvtest::kOrdinaryUid, qvtest::kOrdinaryGid), 0);
            }
            ASSERT_EQ(::chmod("scores.ini", c.mode), 0);
            errno = 0;
            EXPECT_EQ(plat::ReplaceFile("scores.ini", "new", 3), c.replaced);
            if (!c.replaced) {
                EXPECT_EQ(plat::LastReplaceErrno(), EACCES);
            }
            EXPECT_EQ(dir.Read("scores.ini"), c.replaced ? "new" : "old");
            struct stat st;
            ASSERT_EQ(::stat("scores.ini", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_uid, playersFile ? qvtest::kOrdinaryUid : 0u);
            ASSERT_EQ(::unlink("scores.ini"), 0);
        }
    }
}

// A config.ini that cannot be read (mode 0000) is not written over, and the
// write says why (before, the reason was empty: "...config.ini: ").
TEST(UntrustedFiles, AnUnreadableFileSaysWhyItIsNotWritten) {
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.Write("config.ini", "[OPTIONS]\r\nbtnSound=1\r\n"));
    ASSERT_EQ(::chmod("config.ini", 0000), 0);
    qvtest::RunAsOrdinaryUser([&] {
        EXPECT_FALSE(plat::ProfileWriteString("OPTIONS", "btnMusic", "0", "config.ini"));
        EXPECT_EQ(plat::LastReplaceErrno(), EACCES);
        EXPECT_EQ(plat::LastReplaceError(), "Permission denied");
    }, {dir.Path()});
    ::chmod("config.ini", 0644);
    EXPECT_EQ(dir.Read("config.ini"), "[OPTIONS]\r\nbtnSound=1\r\n");
}

// One game at a time in a folder: while another process holds the folder,
// the lock is refused and names it; once that one ends, it is had.
TEST(UntrustedFiles, OneGameAtATimeHoldsTheFolder) {
    qvtest::TempDir dir;
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        long holder = 0;
        char c = plat::LockWrittenFiles(holder) == 1 ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        if (::read(done[0], &c, 1) < 0) ::_exit(2);  // holds until told
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    long holder = 0;
    EXPECT_EQ(plat::LockWrittenFiles(holder), 0);
    EXPECT_EQ(holder, static_cast<long>(other));
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(plat::LockWrittenFiles(holder), 1);
    EXPECT_EQ(plat::LockWrittenFiles(holder), 1);  // held already: still ours
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    // nothing was added to the folder
    EXPECT_FALSE(dir.Exists(".quorvale.lock"));
}

}  // namespace
