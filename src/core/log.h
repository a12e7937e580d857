// The session log: one HTML line per event in "applog.htm" in the current
// directory, opened, written and closed for every message. Messages holding
// "FAIL" or "WARNING" (case-sensitive) are shown in bold red. The message
// text is written with '&', '<' and '>' escaped, so names that come from
// data files cannot add markup to the page.
#pragma once

extern const char* const kLogFile;  // "applog.htm"

constexpr unsigned LOG_NEW_FILE = 1;  // start the file empty instead of appending
constexpr unsigned LOG_BANNER = 4;    // a line of 74 asterisks before and after
constexpr unsigned LOG_NO_BREAK = 8;  // no "<BR>" after the message

// Writes one message; silently does nothing when the file cannot be opened.
void LogMessage(const char* text, unsigned flags = 0);
