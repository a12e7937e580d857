// The session log, "applog.htm".
#include "core/log.h"

#include <cstring>
#include <ctime>
#include <string>

#include "platform/files.h"

const char* const kLogFile = "applog.htm";

namespace {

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

}  // namespace

void LogMessage(const char* text, unsigned flags) {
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

    std::FILE* f = plat::OpenFile(kLogFile, (flags & LOG_NEW_FILE) ? "wb" : "ab");
    if (!f) return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}
