// A game that cannot start, as a player meets it: the real program on a
// 1024 x 768 display of its own, with its OpenGL library missing or a driver
// without OpenGL 3.3. One box that fits the screen and says what to do, the
// same text on standard error and in the log, and SIGTERM or SIGINT end the
// program while the box is open.
#include <fcntl.h>
#include <signal.h>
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
constexpr int kScreenW = 1024, kScreenH = 768;

bool OnPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

class StartupFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xwininfo")) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
        ASSERT_EQ(::access((kGameDir + "/quorvale").c_str(), X_OK), 0) << "the game is not built";
        ASSERT_TRUE(qvtest::LayOutDataSet(dir_.Path(), true));
        ASSERT_TRUE(dir_.Write("config.ini", "[OPTIONS]\r\nbtnFullScreen=0\r\n[LANGUAGE]\r\nName=ENGLISH\r\n"));
        ASSERT_FALSE(display_.Name().empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (game_ > 0) {
            ::kill(game_, SIGKILL);
            ::waitpid(game_, nullptr, 0);
        }
    }

    // The game with these variables set (name=value).
    void Start(const std::vector<std::string>& env) {
        std::fflush(nullptr);
        game_ = ::fork();
        ASSERT_GE(game_, 0);
        if (game_ == 0) {
            if (::chdir(dir_.Path().c_str()) != 0) ::_exit(126);
            int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, STDERR_FILENO);
            ::setenv("DISPLAY", display_.Name().c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("SDL_VIDEODRIVER");
            ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::string exe = kGameDir + "/quorvale";
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // The windows named "Quorvale 3.0" on the display, as xwininfo sees them.
    std::vector<Geometry> GameWindows() {
        std::vector<Geometry> out;
        std::string cmd = "DISPLAY=" + display_.Name() + " xwininfo -root -tree 2>/dev/null";
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return out;
        char line[1024];
        while (std::fgets(line, sizeof line, p)) {
            const char* name = std::strstr(line, "\"Quorvale 3.0\"");
            if (!name) continue;
            // ...  "Quorvale 3.0": ()  558x314+361+236  +361+236
            const char* g = std::strstr(name, ")");
            Geometry geo;
            if (g && std::sscanf(g + 1, " %dx%d+%d+%d", &geo.w, &geo.h, &geo.x, &geo.y) == 4 && geo.w > 1)
                out.push_back(geo);
        }
        ::pclose(p);
        return out;
    }
    // Waits for the box (a window of the game's title) to show; false after `ms`.
    bool WaitForBox(Geometry* box, int ms = 20000) {
        auto start = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds(ms)) {
            std::vector<Geometry> w = GameWindows();
            if (!w.empty()) {
                *box = w.front();
                return true;
            }
            if (::waitpid(game_, nullptr, WNOHANG) == game_) {
                game_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Sends `sig`; the exit status, or -1 when the game was still running after `ms`.
    int EndWith(int sig, int ms = 5000) {
        ::kill(game_, sig);
        auto start = Clock::now();
        int status = 0;
        for (;;) {
            if (::waitpid(game_, &status, WNOHANG) == game_) break;
            if (Clock::now() - start > std::chrono::milliseconds(ms)) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        game_ = -1;
        return status;
    }
    void ExpectTheBoxGone() {
        for (int i = 0; i < 50 && !GameWindows().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(GameWindows().empty()) << "the box stayed on the screen";
    }

    qvtest::TempDir dir_;
    qvtest::OwnDisplay display_{kScreenW, kScreenH};
    pid_t game_ = -1;
};

// What SDL asks the loader for is not there: the library of a machine
// without OpenGL installed (the first run of the package on a bare system).
const char* const kNoLibrary = "SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1";

TEST_F(StartupFailureTest, MissingOpenGlLibrarySaysWhatToInstallInOneBoxThatFits) {
    Start({kNoLibrary});
    Geometry box;
    ASSERT_TRUE(WaitForBox(&box)) << dir_.Read("stderr.txt");
    EXPECT_GE(box.x, 0);
    EXPECT_LE(box.x + box.w, kScreenW) << "the box is " << box.w << " pixels wide";
    EXPECT_LE(box.y + box.h, kScreenH);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(GameWindows().size(), 1u);  // no window of the game's own beside it

    const std::string err = dir_.Read("stderr.txt");
    EXPECT_NE(err.find("Quorvale cannot start: the OpenGL library is not installed."), std::string::npos) << err;
    EXPECT_NE(err.find("apt install libgl1"), std::string::npos) << err;
    EXPECT_NE(err.find("/nonexistent/libGL.so.1"), std::string::npos) << err;  // the details
    EXPECT_EQ(Count(err, "could not be created"), 1u) << err;
    // the software renderer cannot find a library that is not there either
    EXPECT_EQ(err.find("software renderer"), std::string::npos) << err;
    const std::string log = dir_.Read("applog.htm");
    EXPECT_NE(log.find("FAIL: Quorvale cannot start: the OpenGL library is not installed."), std::string::npos);
    EXPECT_NE(log.find("apt install libgl1"), std::string::npos);

    int status = EndWith(SIGTERM);
    ASSERT_NE(status, -1) << "SIGTERM did not end the game while its box was open";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);  // a start that failed
    ExpectTheBoxGone();
}

TEST_F(StartupFailureTest, InterruptEndsTheGameWhileItsBoxIsOpen) {
    Start({kNoLibrary});
    Geometry box;
    ASSERT_TRUE(WaitForBox(&box)) << dir_.Read("stderr.txt");
    int status = EndWith(SIGINT);
    ASSERT_NE(status, -1) << "SIGINT did not end the game while its box was open";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ExpectTheBoxGone();
}

// A close asked for at any moment of a failing start ends the game: also
// one that comes before the box is up (while the game is still trying its
// drivers), which the box would otherwise wait out for a click.
TEST_F(StartupFailureTest, ASignalAtAnyMomentOfAFailingStartEndsTheGame) {
    for (int delay : {0, 30, 80, 150, 250, 400, 700}) {
        Start({"MESA_GL_VERSION_OVERRIDE=3.0", "MESA_GLSL_VERSION_OVERRIDE=130"});
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const int status = EndWith(SIGTERM, 8000);
        ASSERT_NE(status, -1) << "SIGTERM " << delay << " ms after the start did not end the game";
        // ended by the signal itself (before the game caught it) or as a failed start
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 1)) << delay << ": " << status;
        ExpectTheBoxGone();
    }
}

// A driver that offers no OpenGL 3.3 (Mesa held to 3.0): the software
// renderer is tried, fails as well, and one box says what the game needs.
TEST_F(StartupFailureTest, NoOpenGl33AnywhereIsOneBoxNamingTheDriver) {
    Start({"MESA_GL_VERSION_OVERRIDE=3.0", "MESA_GLSL_VERSION_OVERRIDE=130"});
    // the game's own window shows while it tries the drivers: the box is the
    // window that is up once the failure is told (it goes to stderr first)
    for (int i = 0; i < 200 && dir_.Read("stderr.txt").find("cannot start") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Geometry box;
    ASSERT_TRUE(WaitForBox(&box)) << dir_.Read("stderr.txt");
    EXPECT_LE(box.x + box.w, kScreenW);
    const std::string err = dir_.Read("stderr.txt");
    EXPECT_NE(err.find("Quorvale cannot start: the graphics driver offers no OpenGL 3.3"), std::string::npos) << err;
    EXPECT_NE(err.find("needs an OpenGL 3.3 driver"), std::string::npos) << err;
    EXPECT_EQ(Count(err, "trying the software renderer"), 1u) << err;
    EXPECT_EQ(Count(err, ": warning: "), 0u) << err;  // no box before the one that tells it all
    int status = EndWith(SIGTERM);
    ASSERT_NE(status, -1) << "SIGTERM did not end the game while its box was open";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    ExpectTheBoxGone();
}

}  // namespace
