// Milliseconds since program start on the steady clock, and the scripted clock.
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace plat {
namespace {

// The local static is set on the first call, so an initializer elsewhere can ask for the time
// before g_pinStart is set.
std::chrono::steady_clock::time_point Start() {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}
// pins the start to program start rather than the first call
const auto g_pinStart = Start();

bool g_scripted = false;
uint32_t g_scriptMs = 0;

}  // namespace

uint32_t Milliseconds() {
    if (g_scripted) return g_scriptMs;
    // The cast wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences stay right across
    // one wrap.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start());
    return static_cast<uint32_t>(ms.count());
}

void SleepMs(uint32_t ms) {
    // Scripted time passes without waiting: at 1000, SleepMs(16) returns at once and
    // Milliseconds() then gives 1016.
    if (g_scripted) {
        g_scriptMs += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace script {
void SetClock(uint32_t ms) {
    g_scripted = true;
    g_scriptMs = ms;
}
void AdvanceClock(uint32_t ms) {
    g_scripted = true;
    g_scriptMs += ms;
}
// g_scriptMs is kept, so a later AdvanceClock goes on from the old scripted value.
void UseRealClock() { g_scripted = false; }
bool ClockScripted() { return g_scripted; }
}  // namespace script

int64_t CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

bool ToLocalTime(int64_t seconds, LocalTime& out) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // On failure `out` keeps what it held.
    if (!localtime_r(&t, &tm)) return false;
    // tm counts years from 1900 and months from 0.
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    return true;
}

}  // namespace plat
