// Error boxes: standard error always, an SDL message box where a display exists.
#include "platform/dialog.h"

#include <SDL.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/window.h"
#include "platform/window_script.h"

namespace plat {
namespace {

bool g_enabled = true;

bool DisplayExists() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

// ---- SIGINT and SIGTERM while a box is open
//
// SDL shows the box from a child process and waits for it, retrying the
// wait after a signal, so a caught signal alone never gets past the box. The
// handler wakes a watcher thread instead, which ends the box's process; the
// box call then returns and the signal goes on to the handler of before.

int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_boxSignal = 0;

extern "C" void OnSignalWhileBoxOpen(int sig) {
    if (g_boxSignal == 0) g_boxSignal = sig;
    const char b = 1;
    ssize_t w = ::write(g_wake[1], &b, 1);
    (void)w;
}

std::string ProcessName(const char* pid) {
    char path[300];
    std::snprintf(path, sizeof path, "/proc/%s/comm", pid);
    std::string name;
    if (std::FILE* f = std::fopen(path, "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) name = buf;
        std::fclose(f);
    }
    return name;
}

// The children of this process that bear its name: the box's process.
void EndBoxProcesses() {
    const pid_t self = ::getpid();
    const std::string name = ProcessName("self");
    DIR* dir = ::opendir("/proc");
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        std::FILE* f = std::fopen(path, "r");
        if (!f) continue;
        char stat[512] = {};
        size_t n = std::fread(stat, 1, sizeof stat - 1, f);
        std::fclose(f);
        stat[n] = 0;
        // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'
        const char* close = std::strrchr(stat, ')');
        char state = 0;
        int ppid = 0;
        if (!close || std::sscanf(close + 1, " %c %d", &state, &ppid) != 2 || ppid != self) continue;
        if (ProcessName(e->d_name) != name) continue;
        // a fork of this process keeps its handlers, so it does not end by SIGTERM
        ::kill(static_cast<pid_t>(std::atoi(e->d_name)), SIGKILL);
    }
    ::closedir(dir);
}

// Waits for a signal (a byte 1) or the box's end (a byte 0). After a signal
// it keeps ending the box's process until the box call has returned (the
// signal may have come before SDL started it).
void WatchForSignals() {
    bool signalled = false;
    for (;;) {
        pollfd p{g_wake[0], POLLIN, 0};
        int r = ::poll(&p, 1, signalled ? 100 : -1);
        if (r < 0 && errno != EINTR) return;
        if (r > 0) {
            char b = 0;
            ssize_t n = ::read(g_wake[0], &b, 1);
            if (n == 1 && b == 0) return;
            if (n == 1) signalled = true;
        }
        if (signalled) EndBoxProcesses();
    }
}

// The box, with SIGINT and SIGTERM able to end it; then the signal goes on.
void ShowBox(Uint32 kind, const char* caption, const std::string& text) {
    if (::pipe(g_wake) != 0) {
        SDL_ShowSimpleMessageBox(kind, caption, text.c_str(), static_cast<SDL_Window*>(GameWindow()));
        return;
    }
    g_boxSignal = 0;
    struct sigaction during, oldInt, oldTerm;
    std::memset(&during, 0, sizeof during);
    during.sa_handler = OnSignalWhileBoxOpen;
    sigemptyset(&during.sa_mask);
    during.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &during, &oldInt);
    ::sigaction(SIGTERM, &during, &oldTerm);
    if (CloseSignal() != 0) {
        // the game was asked to end before the box came (a signal while it
        // was starting): its text is on stderr and in the log already, and a
        // box now would wait for a click that nobody is going to give
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGTERM, &oldTerm, nullptr);
        ::close(g_wake[0]);
        ::close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
        return;
    }
    std::thread watcher(WatchForSignals);

    SDL_ShowSimpleMessageBox(kind, caption, text.c_str(), static_cast<SDL_Window*>(GameWindow()));

    const char done = 0;
    ssize_t w = ::write(g_wake[1], &done, 1);
    (void)w;
    watcher.join();
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::close(g_wake[0]);
    ::close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;

    const int sig = g_boxSignal;
    if (sig == 0) return;
    g_boxSignal = 0;
    const struct sigaction& before = sig == SIGINT ? oldInt : oldTerm;
    if (before.sa_handler == SIG_IGN) return;
    if (before.sa_handler == SIG_DFL || (before.sa_flags & SA_SIGINFO)) {
        ::raise(sig);  // ends the process, as it would have without the box
        return;
    }
    before.sa_handler(sig);
}

void Show(Uint32 kind, const char* label, const char* caption, const char* message) {
    if (!caption) caption = "";
    if (!message) message = "";
    std::fprintf(stderr, "%s: %s: %s\n", caption, label, message);
    std::fflush(stderr);
    // no box in tests (scripted back end or turned off) or without a display
    if (!g_enabled || script::Active() || !DisplayExists()) return;
    ShowBox(kind, caption, WrapText(message));
}

}  // namespace

void ShowError(const char* caption, const char* message) { Show(SDL_MESSAGEBOX_ERROR, "error", caption, message); }

void ShowWarning(const char* caption, const char* message) {
    Show(SDL_MESSAGEBOX_WARNING, "warning", caption, message);
}

void SetDialogsEnabled(bool enabled) { g_enabled = enabled; }

std::string WrapText(const char* text, int width) {
    if (!text) return "";
    if (width < 1) width = 1;
    const size_t w = static_cast<size_t>(width);
    std::string out;
    const char* p = text;
    for (;;) {
        const char* end = std::strchr(p, '\n');
        std::string line = end ? std::string(p, end) : std::string(p);
        // one line of the text: words to at most w characters a line
        std::string current;
        size_t i = 0;
        bool first = true;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t j = i;
            while (j < line.size() && line[j] != ' ') ++j;
            std::string word = line.substr(i, j - i);
            i = j;
            if (word.empty()) break;
            if (!current.empty() && current.size() + 1 + word.size() > w) {
                out += (first ? "" : "\n") + current;
                first = false;
                current.clear();
            }
            while (word.size() > w) {  // longer than a line: cut
                if (!current.empty()) {
                    out += (first ? "" : "\n") + current;
                    first = false;
                    current.clear();
                }
                out += (first ? "" : "\n") + word.substr(0, w);
                first = false;
                word.erase(0, w);
            }
            if (!word.empty()) current += (current.empty() ? "" : " ") + word;
        }
        if (!current.empty() || first) out += (first ? "" : "\n") + current;
        if (!end) break;
        out += '\n';
        p = end + 1;
    }
    return out;
}

}  // namespace plat
