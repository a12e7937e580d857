// Milliseconds since program start, and sleeping. A scripted clock for tests.
#pragma once
#include <cstdint>

namespace plat {

uint32_t Milliseconds();  // since program start (or as scripted)
void SleepMs(uint32_t ms);

namespace script {
// Switches to a scripted clock standing at ms; SleepMs then advances it.
void SetClock(uint32_t ms);
void AdvanceClock(uint32_t ms);
void UseRealClock();
bool ClockScripted();
}  // namespace script

}  // namespace plat
