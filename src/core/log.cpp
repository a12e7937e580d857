// The session log, "applog.htm".
#include "core/log.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/files.h"

// Turns each message into one stamped HTML line and adds it to the log file, closing the file
// again before returning. The byte count and the stop flag are shared by all calls, and a
// LOG_NEW_FILE message resets both as it empties the file. LogLimiter stands in front of
// LogMessage and thins out a repeating source.
const char* const kLogFile = "applog.htm";

namespace {

bool g_fileOn = true;    // SetLogFileOn
size_t g_written = 0;    // bytes of this run's log
bool g_stopped = false;  // the ceiling was reached

const char kStars[] = "**************************************************************************";
static_assert(sizeof kStars - 1 == 74, "a banner line is 74 asterisks");

// The message text with the characters that mean markup escaped.
void AppendEscaped(std::string& out, const char* text) {
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += *p; break;
        }
    }
}

// Files refused for their kind or size are read on worker threads too: one
// writer at a time.
std::mutex g_logLock;

// A file the game would have read but refused: one line that names it and says why.
void LogRefusedRead(const char* gamePath, const char* why) {
    std::string line = "WARNING: the file '";
    line += gamePath ? gamePath : "";
    line += "' is not read: ";
    line += why ? why : "";
    LogMessage(line.c_str());
}

const bool kRefusalsLogged = (plat::SetReadRefusedHook(LogRefusedRead), true);

}  // namespace

void SetLogFileOn(bool on) { g_fileOn = on; }

void LogMessage(const char* text, unsigned flags) {
    (void)kRefusalsLogged;
    if (!g_fileOn) return;
    if (!text) text = "";
    bool highlight = std::strstr(text, "FAIL") != nullptr || std::strstr(text, "WARNING") != nullptr;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[16] = "00:00:00";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);

    std::string line;
    if (flags & LOG_BANNER) {
        line += kStars;
        line += "<BR>";
    }
    if (highlight) line += "<B><FONT COLOR=#FF0000>";
    line += stamp;
    line += " : ";
    AppendEscaped(line, text);
    if (highlight) line += "</FONT></B>";
    if (!(flags & LOG_NO_BREAK)) line += "<BR>";
    if (flags & LOG_BANNER) {
        line += kStars;
        line += "<BR>";
    }

    std::lock_guard<std::mutex> lock(g_logLock);
    // The ceiling: the line that would pass it says that the log stops.
    if (flags & LOG_NEW_FILE) {
        g_written = 0;
        g_stopped = false;
    }
    if (g_stopped) return;
    if (g_written + line.size() > kLogCeilingBytes) {
        g_stopped = true;
        line = "<B><FONT COLOR=#FF0000>";
        line += stamp;
        line += " : WARNING: this run's log has reached its ceiling of ";
        line += std::to_string(kLogCeilingBytes >> 20);
        line += " MB; nothing more is logged until the game is started again</FONT></B><BR>";
    }

    // never through a link (nor into a FIFO or a device): the log is a file of its own
    std::FILE* f = plat::OpenFile(kLogFile, (flags & LOG_NEW_FILE) ? "wb" : "ab");
    if (!f) return;
    g_written += std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

bool LogLimiter::Log(const char* text, const char* notice, unsigned flags) {
    if (written_ < limit_) {
        ++written_;
        LogMessage(text, flags);
        return true;
    }
    // With a limit of 3, message 4 gives way to the notice and message 5 is only counted.
    // LOG_NEW_FILE is masked out so that the notice cannot empty the log.
    if (dropped_++ == 0 && notice) LogMessage(notice, flags & ~LOG_NEW_FILE);
    return false;
}
