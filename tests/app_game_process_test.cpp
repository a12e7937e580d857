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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

    void Start() {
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
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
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

}  // namespace
