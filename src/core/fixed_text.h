// Fixed-capacity, zero-terminated 8-bit text. Assign, append and format never
// write past the capacity: longer input is cut, as the game's buffers are.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Keeps the text inside the object itself, so it needs no heap and copying the object copies the
// text. No length is stored: size() walks to the terminator, and append calls it to find where to
// write. The assign, append, format and clear methods keep a zero within the N bytes; writes
// through data() or operator[] must preserve one themselves.
template <std::size_t N>
struct FixedText {
    static_assert(N >= 1, "room for the terminator");
    char buf[N] = {};

    FixedText() = default;
    FixedText(const char* s) { assign(s); }

    static constexpr std::size_t capacity() { return N; }
    const char* c_str() const { return buf; }
    char* data() { return buf; }
    std::size_t size() const { return std::strlen(buf); }
    bool empty() const { return buf[0] == 0; }
    void clear() { buf[0] = 0; }

    FixedText& assign(const char* s) {
        if (!s) s = "";
        std::size_t n = std::strlen(s);
        if (n > N - 1) n = N - 1;
        std::memmove(buf, s, n);
        buf[n] = 0;
        return *this;
    }
    // Stops at len, at the capacity or at a zero byte, whichever comes first, so s needs no
    // terminator but must not be null.
    FixedText& assign(const char* s, std::size_t len) {
        std::size_t n = 0;
        while (n < len && n < N - 1 && s[n]) ++n;
        std::memmove(buf, s, n);
        buf[n] = 0;
        return *this;
    }
    FixedText& operator=(const char* s) { return assign(s); }

    FixedText& append(const char* s) {
        std::size_t have = size();
        if (!s || have >= N - 1) return *this;
        std::size_t n = std::strlen(s);
        // The test above leaves at least one free byte, so this subtraction cannot wrap. With N =
        // 8 and "abcde" held, "xyz" adds only "xy".
        if (n > N - 1 - have) n = N - 1 - have;
        std::memmove(buf + have, s, n);
        buf[have + n] = 0;
        return *this;
    }
    FixedText& append(char c) {
        std::size_t have = size();
        if (have < N - 1 && c) { buf[have] = c; buf[have + 1] = 0; }
        return *this;
    }

    FixedText& format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, N, fmt, ap);
        va_end(ap);
        return *this;
    }

    bool operator==(const char* s) const { return std::strcmp(buf, s ? s : "") == 0; }
    bool operator!=(const char* s) const { return !(*this == s); }
    char& operator[](std::size_t i) { return buf[i]; }
    char operator[](std::size_t i) const { return buf[i]; }
};
