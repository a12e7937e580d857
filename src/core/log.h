// The session log: one HTML line per event in "applog.htm" in the current
// directory, opened, written and closed for every message. Messages holding
// "FAIL" or "WARNING" (case-sensitive) are shown in bold red. The message
// text is written with '&', '<' and '>' escaped, so names that come from
// data files cannot add markup to the page.
//
// One run's log has a ceiling (kLogCeilingBytes, counted from the last
// LOG_NEW_FILE): the message that would pass it is replaced by one line
// saying that the log stops there, and nothing more is written in this run.
#pragma once
#include <cstddef>

extern const char* const kLogFile;  // "applog.htm"

constexpr unsigned LOG_NEW_FILE = 1;  // start the file empty instead of appending
constexpr unsigned LOG_BANNER = 4;    // a line of 74 asterisks before and after
constexpr unsigned LOG_NO_BREAK = 8;  // no "<BR>" after the message

constexpr size_t kLogCeilingBytes = 4u << 20;  // 4 MiB

// Writes one message; silently does nothing when the file cannot be opened.
void LogMessage(const char* text, unsigned flags = 0);
// Whether messages go to the file at all (on at start). A run that only
// reports (quorvale --check) turns it off: it writes nothing into the
// player's folder.
void SetLogFileOn(bool on);

// Keeps one source of messages that can repeat without end (a reader going
// through a huge broken file, a check made every frame) from flooding the
// log: the first `limit` messages since the last Reset are written, the next
// one is replaced by `notice` (written once), and the rest are only counted.
class LogLimiter {
public:
    explicit LogLimiter(unsigned limit) : limit_(limit) {}
    // True when `text` was written.
    bool Log(const char* text, const char* notice, unsigned flags = 0);
    // Starts counting again (a new file read, something changed).
    void Reset() { written_ = dropped_ = 0; }
    unsigned Dropped() const { return dropped_; }

private:
    unsigned limit_;
    unsigned written_ = 0;
    unsigned dropped_ = 0;
};
