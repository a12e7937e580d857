// Milliseconds since program start, and sleeping. A scripted clock for tests.
#pragma once
#include <cstdint>

namespace plat {

uint32_t Milliseconds();  // since program start (or as scripted)
void SleepMs(uint32_t ms);

// The calendar: seconds since 1970-01-01 UTC, and a moment in local time.
int64_t CalendarSeconds();
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;  // month 1..12
};
bool ToLocalTime(int64_t seconds, LocalTime& out);  // false for a moment the system cannot show

namespace script {
// Switches to a scripted clock standing at ms; SleepMs then advances it.
void SetClock(uint32_t ms);
void AdvanceClock(uint32_t ms);
void UseRealClock();
bool ClockScripted();
}  // namespace script

}  // namespace plat
