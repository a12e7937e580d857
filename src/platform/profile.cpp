// INI files in the Windows private-profile layout.
#include "platform/profile.h"

#include <cstring>

#include "platform/files.h"

namespace plat {

namespace {

enum class LineKind { Other, Section, Comment, Key };

struct Line {
    size_t begin = 0;  // first byte of the line
    size_t end = 0;    // end of its text (before the line end)
    size_t next = 0;   // first byte after its line end
    LineKind kind = LineKind::Other;
    std::string name;   // section name or key, trimmed
    std::string value;  // key value, trimmed and unquoted
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string Trim(const std::string& s, size_t from, size_t to) {
    while (from < to && IsBlank(s[from])) ++from;
    while (to > from && IsBlank(s[to - 1])) --to;
    return s.substr(from, to - from);
}

std::string TrimName(const char* name) {
    std::string s = name ? name : "";
    return Trim(s, 0, s.size());
}

// The file split into lines and classified. A UTF-8 byte-order mark at the
// start (as editors write it) is skipped for reading and kept on writing.
std::vector<Line> ParseLines(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        Line ln;
        ln.begin = pos;
        size_t e = pos;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
        ln.end = e;
        if (e < text.size()) {
            if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
                ln.next = e + 2;
            else
                ln.next = e + 1;
        } else {
            ln.next = e;
        }
        size_t first = ln.begin;
        while (first < ln.end && IsBlank(text[first])) ++first;
        if (first < ln.end && text[first] == '[') {
            ln.kind = LineKind::Section;
            size_t close = first + 1;
            while (close < ln.end && text[close] != ']') ++close;
            ln.name = Trim(text, first + 1, close);
        } else if (first < ln.end && text[first] == ';') {
            ln.kind = LineKind::Comment;
        } else {
            size_t eq = first;
            while (eq < ln.end && text[eq] != '=') ++eq;
            if (eq < ln.end) {
                ln.kind = LineKind::Key;
                ln.name = Trim(text, first, eq);
                std::string v = Trim(text, eq + 1, ln.end);
                if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
                    v = v.substr(1, v.size() - 2);
                ln.value = v;
            }
        }
        pos = ln.next;
        lines.push_back(std::move(ln));
    }
    return lines;
}

bool LoadText(const char* path, std::string& text) {
    std::vector<uint8_t> bytes;
    if (!path || !ReadWholeFile(path, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// Index of the first section line called `section`, or -1.
int FindSection(const std::vector<Line>& lines, const std::string& section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == LineKind::Section && EqualNoCase(lines[i].name, section)) return static_cast<int>(i);
    return -1;
}

// One past the last line of the section that starts at line `s`.
size_t SectionEnd(const std::vector<Line>& lines, size_t s) {
    size_t i = s + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

int FindKey(const std::vector<Line>& lines, int s, const std::string& key) {
    if (s < 0) return -1;
    size_t end = SectionEnd(lines, static_cast<size_t>(s));
    for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
        if (lines[i].kind == LineKind::Key && EqualNoCase(lines[i].name, key)) return static_cast<int>(i);
    return -1;
}

bool EndsWithLineEnd(const std::string& text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool ProfileGetString(const char* section, const char* key, std::string& value, const char* path) {
    value.clear();
    std::string text;
    if (!section || !key || !LoadText(path, text)) return false;
    std::vector<Line> lines = ParseLines(text);
    int k = FindKey(lines, FindSection(lines, TrimName(section)), TrimName(key));
    if (k < 0) return false;
    value = lines[static_cast<size_t>(k)].value;
    return true;
}

size_t ProfileReadString(const char* section, const char* key, const char* def, char* out, size_t cap,
                         const char* path) {
    if (!out || cap == 0) return 0;
    std::string value;
    if (!ProfileGetString(section, key, value, path)) value = def ? def : "";
    size_t n = value.size() < cap - 1 ? value.size() : cap - 1;
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return n;
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !key || !path) return false;
    std::string sec = TrimName(section);
    std::string k = TrimName(key);
    std::string text;
    bool existed = LoadText(path, text);
    std::string old = text;
    std::vector<Line> lines = ParseLines(text);
    int s = FindSection(lines, sec);
    int at = FindKey(lines, s, k);

    if (!value) {
        // no value: the key is removed, as on Windows
        if (at < 0) return true;
        const Line& ln = lines[static_cast<size_t>(at)];
        text.erase(ln.begin, ln.next - ln.begin);
    } else if (at >= 0) {
        // replaced in place, keeping the key's spelling and the line end
        const Line& ln = lines[static_cast<size_t>(at)];
        text.replace(ln.begin, ln.end - ln.begin, ln.name + "=" + value);
    } else if (s >= 0) {
        // after the last key line of the section, or right after its header
        size_t end = SectionEnd(lines, static_cast<size_t>(s));
        size_t after = static_cast<size_t>(s);
        for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
            if (lines[i].kind == LineKind::Key) after = i;
        const Line& ln = lines[after];
        std::string insert;
        if (ln.next == ln.end) insert = "\r\n";  // that line ended the file without a line end
        insert += k + "=" + value + "\r\n";
        text.insert(ln.next, insert);
    } else {
        if (!text.empty() && !EndsWithLineEnd(text)) text += "\r\n";
        text += "[" + sec + "]\r\n" + k + "=" + value + "\r\n";
    }

    if (existed && text == old) return true;  // nothing changed
    return ReplaceFile(path, text.data(), text.size());
}

std::string ProfileEncodeStruct(const void* buffer, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    std::string s;
    s.reserve(size * 2 + 2);
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
        sum += p[i];
    }
    s += kHex[(sum >> 4) & 15];
    s += kHex[sum & 15];
    return s;
}

bool ProfileDecodeStruct(const std::string& text, void* buffer, size_t size) {
    if (text.size() != size * 2 + 2) return false;
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += static_cast<unsigned>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    unsigned stored = static_cast<unsigned>(HexDigit(text[2 * size]) * 16 + HexDigit(text[2 * size + 1]));
    if ((sum & 0xFF) != stored) return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    return true;
}

bool ProfileReadStruct(const char* section, const char* key, void* buffer, size_t size, const char* path) {
    if (!buffer && size > 0) return false;
    std::string value;
    if (!ProfileGetString(section, key, value, path)) return false;
    return ProfileDecodeStruct(value, buffer, size);
}

bool ProfileWriteStruct(const char* section, const char* key, const void* buffer, size_t size,
                        const char* path) {
    if (!buffer && size > 0) return false;
    std::string text = ProfileEncodeStruct(buffer, size);
    return ProfileWriteString(section, key, text.c_str(), path);
}

std::vector<std::string> ProfileSectionNames(const char* path) {
    std::vector<std::string> names;
    std::string text;
    if (!LoadText(path, text)) return names;
    for (const Line& ln : ParseLines(text))
        if (ln.kind == LineKind::Section) names.push_back(ln.name);
    return names;
}

}  // namespace plat
