// Case-blind names the way the game's files compare them: ASCII letters
// only (names in INI files, zips and folders; other bytes as they are).
#pragma once
#include <cstddef>
#include <string>

namespace formats {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline std::string LowerAscii(std::string s) {
    for (char& c : s) c = LowerAscii(c);
    return s;
}

inline bool SameNoCase(const char* a, size_t an, const char* b, size_t bn) {
    if (an != bn) return false;
    for (size_t i = 0; i < an; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

inline bool SameNoCase(const std::string& a, const std::string& b) {
    return SameNoCase(a.data(), a.size(), b.data(), b.size());
}

}  // namespace formats
