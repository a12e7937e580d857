// INI files in the Windows private-profile layout.
#include "platform/profile.h"

#include <cstring>

#include "platform/files.h"

namespace plat {

namespace {

enum class LineKind { Other, Section, Comment, Key };

// One line of the file, as offsets into its text.
struct Line {
    size_t begin = 0;  // first byte of the line
    size_t end = 0;    // end of its text (before the line end)
    size_t next = 0;   // first byte after its line end
    LineKind kind = LineKind::Other;
    size_t nameBegin = 0, nameEnd = 0;    // section name or key, trimmed
    size_t valueBegin = 0, valueEnd = 0;  // key value, trimmed and unquoted
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string TrimName(const char* name) {
    std::string s = name ? name : "";
    size_t from = 0, to = s.size();
    while (from < to && IsBlank(s[from])) ++from;
    while (to > from && IsBlank(s[to - 1])) --to;
    return s.substr(from, to - from);
}

void TrimRange(const std::string& s, size_t& from, size_t& to) {
    while (from < to && IsBlank(s[from])) ++from;
    while (to > from && IsBlank(s[to - 1])) --to;
}

// Where the lines start: a UTF-8 byte-order mark (as editors write it) is
// skipped for reading and kept on writing.
size_t FirstLine(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

// Reads the line starting at `pos` (pos < text.size()).
Line ReadLine(const std::string& text, size_t pos) {
    const char* t = text.data();
    const size_t n = text.size();
    Line ln;
    ln.begin = pos;
    // the first '\n', or an earlier lone '\r'
    const void* lf = std::memchr(t + pos, '\n', n - pos);
    size_t e = lf ? static_cast<size_t>(static_cast<const char*>(lf) - t) : n;
    if (const void* cr = std::memchr(t + pos, '\r', e - pos)) e = static_cast<size_t>(static_cast<const char*>(cr) - t);
    ln.end = e;
    if (e < n)
        ln.next = (t[e] == '\r' && e + 1 < n && t[e + 1] == '\n') ? e + 2 : e + 1;
    else
        ln.next = e;
    size_t first = ln.begin;
    while (first < e && IsBlank(t[first])) ++first;
    if (first == e) return ln;
    if (t[first] == '[') {
        ln.kind = LineKind::Section;
        const void* close = std::memchr(t + first + 1, ']', e - first - 1);
        ln.nameBegin = first + 1;
        ln.nameEnd = close ? static_cast<size_t>(static_cast<const char*>(close) - t) : e;
        TrimRange(text, ln.nameBegin, ln.nameEnd);
    } else if (t[first] == ';') {
        ln.kind = LineKind::Comment;
    } else if (const void* eqp = std::memchr(t + first, '=', e - first)) {
        size_t eq = static_cast<size_t>(static_cast<const char*>(eqp) - t);
        ln.kind = LineKind::Key;
        ln.nameBegin = first;
        ln.nameEnd = eq;
        TrimRange(text, ln.nameBegin, ln.nameEnd);
        ln.valueBegin = eq + 1;
        ln.valueEnd = e;
        TrimRange(text, ln.valueBegin, ln.valueEnd);
        if (ln.valueEnd - ln.valueBegin >= 2 && (t[ln.valueBegin] == '"' || t[ln.valueBegin] == '\'') &&
            t[ln.valueEnd - 1] == t[ln.valueBegin]) {
            ++ln.valueBegin;
            --ln.valueEnd;
        }
    }
    return ln;
}

bool NameIs(const std::string& text, const Line& ln, const std::string& name) {
    if (ln.nameEnd - ln.nameBegin != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (LowerAscii(text[ln.nameBegin + i]) != LowerAscii(name[i])) return false;
    return true;
}

std::string NameOf(const std::string& text, const Line& ln) { return text.substr(ln.nameBegin, ln.nameEnd - ln.nameBegin); }

bool LoadText(const char* path, std::string& text) {
    text.clear();
    if (!path) return false;
    std::FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    char chunk[16384];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) text.clear();
    return ok;
}

// Where section/key stands in the file: the first section of that name and
// the first key of that name in it.
struct Place {
    bool haveSection = false;
    Line section;        // its header line
    bool haveKey = false;
    Line key;            // the key's line
    bool haveLastKey = false;
    Line lastKey;        // the section's last key line
};

Place Find(const std::string& text, const std::string& section, const std::string& key) {
    Place at;
    bool inSection = false;
    for (size_t pos = FirstLine(text); pos < text.size();) {
        Line ln = ReadLine(text, pos);
        pos = ln.next;
        if (ln.kind == LineKind::Section) {
            if (inSection) break;  // only the first section of the name counts
            if (NameIs(text, ln, section)) {
                inSection = true;
                at.haveSection = true;
                at.section = ln;
            }
        } else if (inSection && ln.kind == LineKind::Key) {
            at.haveLastKey = true;
            at.lastKey = ln;
            if (!at.haveKey && NameIs(text, ln, key)) {
                at.haveKey = true;
                at.key = ln;
            }
        }
    }
    return at;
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
    Place at = Find(text, TrimName(section), TrimName(key));
    if (!at.haveKey) return false;
    value = text.substr(at.key.valueBegin, at.key.valueEnd - at.key.valueBegin);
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
    // a file that is there but cannot be read is never overwritten
    if (!existed && FileExists(path)) return false;
    std::string old = text;
    Place at = Find(text, sec, k);

    if (!value) {
        // no value: the key is removed, as on Windows
        if (!at.haveKey) return true;
        text.erase(at.key.begin, at.key.next - at.key.begin);
    } else if (at.haveKey) {
        // replaced in place, keeping the key's spelling and the line end
        text.replace(at.key.begin, at.key.end - at.key.begin, NameOf(text, at.key) + "=" + value);
    } else if (at.haveSection) {
        // after the last key line of the section, or right after its header
        const Line& ln = at.haveLastKey ? at.lastKey : at.section;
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
    for (size_t pos = FirstLine(text); pos < text.size();) {
        Line ln = ReadLine(text, pos);
        pos = ln.next;
        if (ln.kind == LineKind::Section) names.push_back(NameOf(text, ln));
    }
    return names;
}

}  // namespace plat
