/*
 * Runs a private Xvfb server in a forked child for as long as the object lives. The constructor
 * waits on a pipe for the display number and turns it into name_; Kill, also called by the
 * destructor, ends the server and reaps it.
 */
#include "support/own_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace qvtest {

OwnDisplay::OwnDisplay(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        return;
    }
    // the server writes its display number once it is ready
    char buf[32] = {};
    ssize_t n = 0, got = 0;
    // Reads until a newline or the end of the pipe, which also comes if Xvfb cannot be started.
    // The last byte stays zero for atoi: "99\n" gives ":99".
    while (got < static_cast<ssize_t>(sizeof buf) - 1 && (n = ::read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) {
        got += n;
        if (std::memchr(buf, '\n', static_cast<size_t>(got))) break;
    }
    ::close(fds[0]);
    if (got > 0 && buf[0] >= '0' && buf[0] <= '9') name_ = ":" + std::to_string(std::atoi(buf));
}

OwnDisplay::~OwnDisplay() { Kill(); }

void OwnDisplay::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Makes a second Kill do nothing.
        pid_ = -1;
    }
}

}  // namespace qvtest
