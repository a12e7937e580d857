// Reading numbers out of text the way the menu files and language.ini hold
// them: a leading decimal number (blanks skipped, optional sign, digits,
// optional fraction and exponent); whatever follows is ignored.
#pragma once
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ui {

// True when text starts with a number; value gets it (0 otherwise).
inline bool ParseLeadingNumber(const char* text, float& value) {
    value = 0;
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    bool any = p > digits;
    if (*p == '.') {
        ++p;
        const char* frac = p;
        while (*p >= '0' && *p <= '9') ++p;
        any = any || p > frac;
    }
    if (!any) return false;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            p = e;
        }
    }
    char buf[128];
    size_t n = static_cast<size_t>(p - start);
    if (n >= sizeof buf) n = sizeof buf - 1;  // absurdly long numbers: the first digits decide
    std::memcpy(buf, start, n);
    buf[n] = 0;
    value = std::strtof(buf, nullptr);
    return true;
}

inline float LeadingNumber(const char* text) {
    float v;
    ParseLeadingNumber(text, v);
    return v;
}

// Cuts a float towards zero into an int, saturating instead of overflowing.
inline int TruncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace ui
