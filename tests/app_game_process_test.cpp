// The game as a player runs it: the real program on a display of its own,
// ended by signals in several states and by its display going away. Each
// run plays in a folder of its own that links the built data set and holds
// copies of the files the game writes.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/campaigns.h"
#include "support/data_set.h"
#include "support/own_display.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kGameDir = QV_GAME_DIR;

bool OnPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Waits for a child; its exit status as waitpid gives it, or -1 when it was
// still running after `ms` (it is then killed).
int WaitFor(pid_t pid, int ms, double* seconds = nullptr) {
    auto start = Clock::now();
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (seconds) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
            return status;
        }
        if (Clock::now() - start > std::chrono::milliseconds(ms)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The game started in a folder of its own.
class GameProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_EQ(::access((kGameDir + "/quorvale").c_str(), X_OK), 0) << "the game is not built";
        // the data set linked, the files the game writes copied
        ASSERT_TRUE(qvtest::LayOutDataSet(dir_.Path(), true));
        ASSERT_TRUE(dir_.Write("config.ini", Config()));
        ASSERT_FALSE(display_.Name().empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (game_ > 0) {
            ::kill(game_, SIGKILL);
            ::waitpid(game_, nullptr, 0);
        }
    }
    static std::string Config() {
        return "[OPTIONS]\r\nbtnFullScreen=0\r\nbtnSound=1\r\nbtnMusic=1\r\nbtnJoystick=0\r\n[LANGUAGE]\r\n"
               "Name=ENGLISH\r\n";
    }

    void Start(const std::vector<std::string>& args = {}) {
        std::fflush(nullptr);
        game_ = ::fork();
        ASSERT_GE(game_, 0);
        if (game_ == 0) {
            if (::chdir(dir_.Path().c_str()) != 0) ::_exit(126);
            int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::setenv("DISPLAY", display_.Name().c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("SDL_VIDEODRIVER");
            std::string exe = kGameDir + "/quorvale";
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
    }
    // Waits until the log holds `what`; false after `ms`.
    bool WaitForLog(const std::string& what, int ms = 20000) {
        auto start = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds(ms)) {
            if (dir_.Read("applog.htm").find(what) != std::string::npos) return true;
            if (::waitpid(game_, nullptr, WNOHANG) == game_) {
                game_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // (the menu's images are loaded behind the loading screen; its first frame says so)
    bool MainMenuShown() { return WaitForLog("Loading finished: first frame"); }
    // Ends the game with `sig` and returns its exit status (-1: it did not end).
    int EndWith(int sig, int ms = 15000, double* seconds = nullptr) {
        ::kill(game_, sig);
        int status = WaitFor(game_, ms, seconds);
        game_ = -1;
        return status;
    }
    // xdotool on the game's display: clicks at a canvas point, types keys.
    void Tool(const std::string& args) {
        std::string cmd = "DISPLAY=" + display_.Name() + " xdotool " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void Click(double xc, double yc) {
        char args[200];
        std::snprintf(args, sizeof args, "search --sync --name \"^Quorvale\" mousemove --window %%1 %d %d click 1",
                      static_cast<int>(xc * 800), static_cast<int>(yc * 600));
        Tool(args);
    }
    void Keys(const std::string& keys) { Tool("search --sync --name \"^Quorvale\" key --window %1 " + keys); }

    // What a clean end leaves: the close sequence ran to its end, nothing
    // half written, every file the game keeps reads.
    void ExpectCleanEnd() {
        const std::string log = dir_.Read("applog.htm");
        EXPECT_NE(log.find("CSpriteManager::DeleteAllTextures()"), std::string::npos) << log;
        EXPECT_NE(log.find("COggManager::FreeMusicManager()"), std::string::npos) << log;
        ExpectNothingHalfWritten();
    }
    void ExpectNothingHalfWritten() {
        DIR* d = ::opendir(dir_.Path().c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = ::readdir(d)) EXPECT_EQ(std::strstr(e->d_name, ".tmp"), nullptr) << e->d_name;
        ::closedir(d);
        const std::string config = dir_.Read("config.ini");
        EXPECT_NE(config.find("Name=ENGLISH"), std::string::npos) << config;
        const std::string scores = dir_.Read("scores.ini");
        size_t data = scores.find("Data=");
        ASSERT_NE(data, std::string::npos) << scores;
        EXPECT_EQ(scores.find_first_of("\r\n", data) - data - 5, 7202u);  // the whole block and its checksum
        EXPECT_FALSE(dir_.Exists("scores.ini.damaged"));
    }

    qvtest::TempDir dir_;
    qvtest::OwnDisplay display_;
    pid_t game_ = -1;
};

TEST_F(GameProcessTest, TermInTheMainMenuClosesCleanly) {
    // what a game killed in the middle of a write left behind goes at start
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".games.dat.tmp" + std::to_string(gone) + "_0";
    ASSERT_TRUE(dir_.Write(stale, "half a file"));
    Start();
    ASSERT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
    EXPECT_FALSE(dir_.Exists(stale));
    EXPECT_NE(dir_.Read("applog.htm").find("Removed 1 temporary file(s) left by an interrupted write"),
              std::string::npos);
    int status = EndWith(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectCleanEnd();
    EXPECT_EQ(dir_.Read("config.ini"), Config());  // nothing changed it
}

TEST_F(GameProcessTest, InterruptInTheMainMenuClosesCleanly) {
    Start();
    ASSERT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
    int status = EndWith(SIGINT);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectCleanEnd();
}

TEST_F(GameProcessTest, TermWhileLoadingClosesOnceTheWindowIsThere) {
    Start();
    ASSERT_TRUE(WaitForLog("*** SESSION STARTED ***", 10000));
    int status = EndWith(SIGTERM, 30000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectNothingHalfWritten();
}

TEST_F(GameProcessTest, TermWhilePlayingAndPausedClosesCleanly) {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused, after saving a game" : "playing");
        if (paused) {
            ::unlink(dir_.File("applog.htm").c_str());
            Start();
        } else {
            Start();
        }
        ASSERT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
        Click(0.5, 0.4);   // New Game
        Click(0.39, 0.33); // Baby Trip
        ASSERT_TRUE(WaitForLog("hud_bar.tga' ... OK")) << "the game did not start";
        if (paused) {
            Keys("p");
            ASSERT_TRUE(WaitForLog("panel_pause.tga' ... OK")) << "the game did not pause";
            Click(0.5, 0.53);  // Save Game
            ASSERT_TRUE(WaitForLog("panel_slots.tga' ... OK"));
            Click(0.5, 0.28);  // slot 1
            Keys("a b Return");
            // back on the pause menu with the game saved
            for (int i = 0; i < 100 && dir_.Read("games.dat").size() != 360; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_EQ(dir_.Read("games.dat").size(), 360u);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = EndWith(SIGTERM);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ExpectCleanEnd();
        if (paused) {
            const std::string saved = dir_.Read("games.dat");
            ASSERT_EQ(saved.size(), 360u);
            EXPECT_EQ(saved.substr(0, 3), std::string("ab\0", 3));
            EXPECT_EQ(saved[20], 1);  // game type 1
            EXPECT_EQ(saved[24], 1);  // level 1
            EXPECT_EQ(saved[32], 3);  // three lives
        }
    }
}

// The X server goes away under the running game: it ends within seconds,
// not zero, with one line saying why, and leaves nothing half written.
TEST_F(GameProcessTest, LosingTheDisplayEndsTheGameAtOnce) {
    Start();
    ASSERT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
    display_.Kill();
    double seconds = 0;
    int status = WaitFor(game_, 10000, &seconds);
    game_ = -1;
    ASSERT_NE(status, -1) << "the game was still running 10 s after its display went away";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(seconds, 5.0);
    const std::string err = dir_.Read("stderr.txt");
    EXPECT_EQ(err, "Quorvale 3.0: error: the connection to the display '" + display_.Name() +
                       "' was lost (its X server ended or closed the connection); the game ends\n");
    EXPECT_NE(dir_.Read("applog.htm").find("FAIL: the connection to the display"), std::string::npos);
    ExpectNothingHalfWritten();
}

// A display named but not there: the message names it.
TEST_F(GameProcessTest, ADisplayThatIsNotThereIsNamed) {
    std::string missing;
    for (int n = 990; n < 1100 && missing.empty(); ++n)
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
            ::access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
            missing = ":" + std::to_string(n);
    ASSERT_FALSE(missing.empty());
    std::fflush(nullptr);
    game_ = ::fork();
    if (game_ == 0) {
        if (::chdir(dir_.Path().c_str()) != 0) ::_exit(126);
        int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        ::setenv("DISPLAY", missing.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        std::string exe = kGameDir + "/quorvale";
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = WaitFor(game_, 20000);
    game_ = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = dir_.Read("stderr.txt");
    EXPECT_NE(err.find("the X display '" + missing + "' could not be opened"), std::string::npos) << err;
    EXPECT_EQ(err.find("is not set"), std::string::npos) << err;
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
}

// ---- files and folders that were not the game's own ------------------------

class UntrustedProcessTest : public GameProcessTest {
protected:
    // Another run of the game in the same folder (its output in files of
    // its own); `args` after the program's name.
    pid_t Launch(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.Path().c_str()) != 0) ::_exit(126);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, STDOUT_FILENO);
            ::dup2(e, STDERR_FILENO);
            ::setenv("DISPLAY", display_.Name().c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("SDL_VIDEODRIVER");
            std::string exe = kGameDir + "/quorvale";
            std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // The windows of the display named "Quorvale 3.0" (the game's, a box's;
    // the box has its name only as _NET_WM_NAME, which xwininfo shows).
    std::vector<std::string> Windows() {
        std::vector<std::string> ids;
        std::string cmd = "DISPLAY=" + display_.Name() + " xwininfo -root -tree 2>/dev/null";
        if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) {
                std::string l = line;
                const size_t id = l.find("0x");
                if (id != std::string::npos && l.find("\"Quorvale 3.0\":") != std::string::npos)
                    ids.push_back(l.substr(id, l.find(' ', id) - id));
            }
            ::pclose(p);
        }
        return ids;
    }
    // Waits for a window that is not one of `known` (the message box a start
    // shows on the screen) and closes it with Return; false when none came.
    bool DismissNewBox(const std::vector<std::string>& known, pid_t owner, int ms = 20000) {
        auto start = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds(ms)) {
            for (const std::string& id : Windows()) {
                bool old = false;
                for (const std::string& k : known) old = old || k == id;
                if (old) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // mapped and waiting for keys
                Tool("windowfocus --sync " + id + " key Return");
                return true;
            }
            if (::waitpid(owner, nullptr, WNOHANG) == owner) return false;  // ended without one
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

// Two games in one folder: the second says so on the screen (a box, and a
// line on the terminal) and ends before it reads or writes anything, so the
// first loses nothing (before, both ran, and the one that saved last dropped
// the other's new high score and its replay). Once the first has ended, a
// game starts there again.
TEST_F(UntrustedProcessTest, ASecondGameInTheFolderSaysSoAndEnds) {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    Start();
    ASSERT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
    const std::string logBefore = dir_.Read("applog.htm");
    const std::vector<std::string> first = Windows();
    ASSERT_EQ(first.size(), 1u);
    pid_t second = Launch({}, "stdout2.txt", "stderr2.txt");
    EXPECT_TRUE(DismissNewBox(first, second)) << "no box on the screen";
    int status = WaitFor(second, 20000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = dir_.Read("stderr2.txt");
    EXPECT_NE(err.find("Quorvale is already running with the files in " + dir_.Path() + " (process " +
                       std::to_string(game_) + ")"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Close the other game first."), std::string::npos) << err;
    // the first game's log (the second would have begun it anew) and files are its own
    EXPECT_EQ(dir_.Read("applog.htm").compare(0, logBefore.size(), logBefore), 0);
    EXPECT_EQ(::waitpid(game_, nullptr, WNOHANG), 0) << "the first game runs on";
    status = EndWith(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectCleanEnd();
    ::unlink(dir_.File("applog.htm").c_str());
    Start();
    EXPECT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
    EXPECT_EQ(EndWith(SIGTERM), 0);
}

// A replay that is no file (/dev/zero, a FIFO nobody writes) or larger than
// any replay (1.5 GB, sparse) is refused at once with the reason; before,
// /dev/zero grew to 7.9 GB in 6 s and went on, the FIFO waited for ever.
TEST_F(UntrustedProcessTest, ReplaysThatAreNotReplayFilesAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(dir_.File("fifo.qvr").c_str(), 0644), 0);
    {
        int fd = ::open(dir_.File("huge.qvr").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{3} << 29), 0);
        ::close(fd);
    }
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {{"/dev/zero", "a character device, not a regular file"},
                          {"fifo.qvr", "a FIFO, not a regular file"},
                          {"huge.qvr", "too large: 1.5 GB, more than the 64 MB"}};
    for (const Case& c : cases) {
        for (bool verify : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (verify ? " --verify" : ""));
            std::vector<std::string> args = {"--replay", c.file};
            if (verify) args.push_back("--verify");
            pid_t pid = Launch(args, "stdout2.txt", "stderr2.txt");
            int status = WaitFor(pid, 15000);
            ASSERT_NE(status, -1) << "still running after 15 s";
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 2);
            const std::string err = dir_.Read("stderr2.txt");
            EXPECT_NE(err.find(std::string(c.file) + " cannot be read (" + c.why), std::string::npos) << err;
        }
    }
}

// Files of the game's that lead to a device or a FIFO (config.ini to
// /dev/zero, sound.ini and scores.ini FIFOs, the main menu's picture linked
// to /dev/zero): each is refused with a line naming it, and the game comes
// up and ends as always. Before, /dev/zero ended the start on bad_alloc and
// a FIFO held it for ever.
TEST_F(UntrustedProcessTest, FilesThatAreDevicesOrFifosDoNotStopTheGame) {
    ASSERT_EQ(::unlink(dir_.File("config.ini").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir_.File("config.ini").c_str()), 0);
    ::unlink(dir_.File("sound.ini").c_str());
    ASSERT_EQ(::mkfifo(dir_.File("sound.ini").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(dir_.File("scores.ini").c_str(), 0644), 0);
    std::string menu = dir_.Read("menu-main.xml");
    const size_t bg = menu.find("bgImage=\"");
    ASSERT_NE(bg, std::string::npos);
    const size_t end = menu.find('"', bg + 9);
    menu.replace(bg + 9, end - bg - 9, "zero.tga");
    ASSERT_EQ(::unlink(dir_.File("menu-main.xml").c_str()), 0);
    ASSERT_TRUE(dir_.Write("menu-main.xml", menu));
    ASSERT_EQ(::symlink("/dev/zero", dir_.File("zero.tga").c_str()), 0);
    Start();
    ASSERT_TRUE(MainMenuShown()) << dir_.Read("stderr.txt");
    const std::string log = dir_.Read("applog.htm");
    // (named as the game named them: sound.ini by its full path)
    for (const char* line : {"config.ini' is not read: a character device, not a regular file",
                             "sound.ini' is not read: a FIFO, not a regular file",
                             "scores.ini' is not read: a FIFO, not a regular file",
                             "zero.tga' is not read: a character device, not a regular file"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    int status = EndWith(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // what is no file holds nothing to keep: the game's own files took their places
    struct stat st;
    ASSERT_EQ(::lstat(dir_.File("config.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the options went into a file of their own, the link replaced";
    ASSERT_EQ(::lstat(dir_.File("scores.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ExpectNothingHalfWritten();
}

// A menu of the game's own that cannot be read ends the start: a box and a
// line that name the file, status 1.
TEST_F(UntrustedProcessTest, ADamagedMenuEndsTheStartNamingTheFile) {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_EQ(::unlink(dir_.File("menu-pause.xml").c_str()), 0);
    ASSERT_TRUE(dir_.Write("menu-pause.xml", "<Screen><Button name=\"btn"));
    pid_t pid = Launch({}, "stdout2.txt", "stderr2.txt");
    EXPECT_TRUE(DismissNewBox({}, pid)) << "no box on the screen";
    int status = WaitFor(pid, 20000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = dir_.Read("stderr2.txt");
    EXPECT_NE(err.find("The menu file menu-pause.xml cannot be read (not a menu: XML_ERROR_PARSING_ATTRIBUTE on line 1)."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("The game's data is damaged: install the game again."), std::string::npos) << err;
}

}  // namespace

// `quorvale --campaign PATH`: the campaign's first level at once, with its
// files in use, wherever it lies; closing leaves it as it was.
TEST_F(GameProcessTest, ACampaignGivenOnTheCommandLinePlaysAtOnce) {
    const std::string ice = dir_.Read("Graphics/slab_ice.bmp");
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir_.File("work/rings"), "rings", "Rings", qvtest::FairMission(),
                                            {{"Graphics/slab_grass.bmp", ice}}));
    Start({"--campaign", "work/rings"});
    ASSERT_TRUE(WaitForLog("Campaign 'rings' (" + dir_.File("work/rings") + "): its files are in use"))
        << dir_.Read("stderr.txt");
    ASSERT_TRUE(WaitForLog("hud_bar.tga' ... OK")) << "the game did not start";
    int status = EndWith(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectCleanEnd();
    // the game wrote nothing into the campaign
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.File("work/rings")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Graphics", "campaign.ini", "mission.dat", "slab_grass.bmp"}));
}
