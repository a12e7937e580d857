// Milliseconds since program start on the steady clock, and the scripted clock.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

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
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start());
    return static_cast<uint32_t>(ms.count());
}

void SleepMs(uint32_t ms) {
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
void UseRealClock() { g_scripted = false; }
bool ClockScripted() { return g_scripted; }
}  // namespace script

}  // namespace plat
