// Settings and language texts through the INI profile functions.
#include "core/settings.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/fixed_text.h"
#include "core/log.h"
#include "core/shell.h"
#include "platform/files.h"
#include "platform/profile.h"

const char* const kSettingsFile = "config.ini";
const char* const kLanguageFile = "language.ini";

namespace {

FixedText<255> g_languageText;  // the one shared result of GetLanguageText

// A decimal number at the start of `text`: leading blanks, optional sign,
// digits with an optional fraction, optional exponent. Reading stops at the
// first character that does not fit; no number at all reads as 0.
double ParseNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* start = p;
    const char* q = p;
    bool digits = false;
    while (*q >= '0' && *q <= '9') ++q, digits = true;
    if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9') ++q, digits = true;
    }
    if (!digits) return 0.0;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            q = e;
        }
    }
    double value = 0.0;
    auto res = std::from_chars(start, q, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // too large becomes infinity, too small becomes zero
        const char* e = start;
        while (e < q && *e != 'e' && *e != 'E') ++e;
        bool hugeExp = e < q && e[1] != '-';
        value = hugeExp ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int ToInt(double v) {
    // cut towards zero; out-of-range values stop at the int limits
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

std::string SettingsFilePath(const char* file) {
    std::string name = file ? file : "";
    std::string dir = plat::CurrentDirectory();
    // A folder name holding '\' would read as a different path; the bare
    // name is the same file, as it is relative to the current directory.
    if (dir.empty() || dir.find('\\') != std::string::npos) return name;
    if (dir.back() == '/') dir.pop_back();
    return dir + "\\" + name;
}

// The name reads use: a relative name names the same file as the full path
// SettingsFilePath builds (both go through the current directory), without
// asking the system for the current directory on every read.
static std::string ReadPath(const char* file) {
    if (!file || file[0] == '/' || file[0] == '\\' || !file[0]) return SettingsFilePath(file);
    return file;
}

int ReadSetting(const char* section, const char* key, char* out) {
    if (!out) return 0;
    std::string path = ReadPath(kSettingsFile);
    plat::ProfileReadString(section, key, "", out, kSettingValueMax + 1, path.c_str());
    return out[0] != 0 ? 1 : 0;
}

int WriteSetting(const char* section, const char* key, const char* value) {
    std::string path = SettingsFilePath(kSettingsFile);
    return plat::ProfileWriteString(section, key, value ? value : "", path.c_str()) ? 1 : 0;
}

int ReadSettingInt(const char* section, const char* key, int* out) {
    char value[kSettingValueMax + 1];
    if (!ReadSetting(section, key, value)) return 0;
    if (out) *out = ToInt(ParseNumber(value));
    return 1;
}

int ReadSettingFloat(const char* section, const char* key, float* out) {
    char value[kSettingValueMax + 1];
    if (!ReadSetting(section, key, value)) return 0;
    if (out) *out = static_cast<float>(ParseNumber(value));
    return 1;
}

int ReadSettingStruct(const char* section, const char* key, void* buffer, unsigned size, const char* file) {
    std::string path = ReadPath(file);
    return plat::ProfileReadStruct(section, key, buffer, size, path.c_str()) ? 1 : 0;
}

int WriteSettingStruct(const char* section, const char* key, const void* buffer, unsigned size,
                       const char* file) {
    std::string path = SettingsFilePath(file);
    return plat::ProfileWriteStruct(section, key, buffer, size, path.c_str()) ? 1 : 0;
}

const char* GetLanguageText(const char* key) {
    g_languageText.clear();
    if (LanguageName.empty()) {
        LogMessage("Warning: language not defined in 'config.ini'", 0);
        return g_languageText.c_str();
    }
    std::string path = ReadPath(kLanguageFile);
    plat::ProfileReadString(LanguageName.c_str(), key, "", g_languageText.data(), g_languageText.capacity(),
                            path.c_str());
    return g_languageText.c_str();
}
