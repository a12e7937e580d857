// config.ini on any bytes, every value read as a number (as the options,
// the volumes and the player model are). Checks against a plain reading:
// the decimal number at the start of the value (blanks, sign, digits,
// fraction, exponent; nothing else counts, so no hex, "inf" or "nan"),
// converted by strtod; the int is that number cut towards zero and held at
// the int limits, the float the number rounded to float.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fuzz_support.h"
#include "platform/profile.h"

namespace {

// The plain reading of a value's number.
double Reference(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    std::string number;
    if (*p == '+' || *p == '-') number += *p++;
    bool digits = false;
    while (*p >= '0' && *p <= '9') number += *p++, digits = true;
    if (*p == '.') {
        number += *p++;
        while (*p >= '0' && *p <= '9') number += *p++, digits = true;
    }
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        std::string e(1, *p);
        const char* q = p + 1;
        if (*q == '+' || *q == '-') e += *q++;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') e += *q++;
            number += e;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    // the bytes as the values of [OPTIONS], one a line
    std::string ini = "[OPTIONS]\r\n";
    std::vector<std::string> keys;
    size_t pos = 0;
    while (pos <= size && keys.size() < 16) {
        const void* nl = pos < size ? std::memchr(data + pos, '\n', size - pos) : nullptr;
        size_t end = nl ? static_cast<size_t>(static_cast<const uint8_t*>(nl) - data) : size;
        std::string value = end > pos ? std::string(reinterpret_cast<const char*>(data) + pos, end - pos) : "";
        for (char& c : value)
            if (c == '\r' || c == 0) c = ' ';
        keys.push_back("k" + std::to_string(keys.size()));
        ini += keys.back() + "=" + value + "\r\n";
        pos = end + 1;
    }
    qvfuzz::PutFile("config.ini", reinterpret_cast<const uint8_t*>(ini.data()), ini.size());
    for (const std::string& key : keys) {
        char value[kSettingValueMax + 1];
        int i = 12345;
        float f = 12345.0f;
        const int found = ReadSetting("OPTIONS", key.c_str(), value);
        if (ReadSettingInt("OPTIONS", key.c_str(), &i) != found) __builtin_trap();
        if (ReadSettingFloat("OPTIONS", key.c_str(), &f) != found) __builtin_trap();
        if (!found) {
            if (i != 12345 || f != 12345.0f) __builtin_trap();  // left as they were
            continue;
        }
        const double ref = Reference(value);
        int refInt = ref >= 2147483647.0 ? INT_MAX : ref <= -2147483648.0 ? INT_MIN : static_cast<int>(ref);
        if (i != refInt) __builtin_trap();
        const float refFloat = static_cast<float>(ref);
        if (!(f == refFloat || (std::isnan(f) && std::isnan(refFloat)))) __builtin_trap();
    }
    return 0;
}
