// INI text in the Windows private-profile layout.
#include "formats/ini.h"

#include "formats/ascii.h"

#include <cstring>

namespace formats {
namespace ini {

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

// Blanks of the file's text: space, tab and vertical tab.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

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


// FNV-1a over the lower-cased "section\0key".
struct NameHash {
    uint64_t h = 1469598103934665603ull;
    void Add(const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= static_cast<unsigned char>(LowerAscii(p[i]));
            h *= 1099511628211ull;
        }
    }
    void Separator() {
        h ^= 0;
        h *= 1099511628211ull;
    }
};

uint64_t HashOf(const char* section, size_t sectionLen, const char* key, size_t keyLen) {
    NameHash nh;
    nh.Add(section, sectionLen);
    nh.Separator();
    nh.Add(key, keyLen);
    return nh.h;
}

bool SameName(const char* a, size_t an, const char* b, size_t bn) { return SameNoCase(a, an, b, bn); }

}  // namespace

std::string TrimName(const char* name) {
    std::string s = name ? name : "";
    size_t from = 0, to = s.size();
    while (from < to && s[from] == ' ') ++from;
    while (to > from && s[to - 1] == ' ') --to;
    return s.substr(from, to - from);
}

bool GetValue(const std::string& text, const std::string& section, const std::string& key, std::string& value) {
    value.clear();
    Place at = Find(text, section, key);
    if (!at.haveKey) return false;
    value = text.substr(at.key.valueBegin, at.key.valueEnd - at.key.valueBegin);
    return true;
}

std::vector<std::string> SectionNames(const std::string& text) {
    std::vector<std::string> names;
    for (size_t pos = FirstLine(text); pos < text.size();) {
        Line ln = ReadLine(text, pos);
        pos = ln.next;
        if (ln.kind == LineKind::Section) names.push_back(NameOf(text, ln));
    }
    return names;
}

std::string SetValue(const std::string& source, const std::string& sec, const std::string& k, const char* value) {
    std::string text = source;
    Place at = Find(text, sec, k);

    if (!value) {
        // no value: the key is removed, as on Windows
        if (!at.haveKey) return text;
        text.erase(at.key.begin, at.key.next - at.key.begin);
    } else if (at.haveKey) {
        // replaced in place, keeping the key's spelling and the line end; a
        // last line that had none gets CR LF, as every line we write
        std::string line = NameOf(text, at.key) + "=" + value;
        if (at.key.next == at.key.end) line += "\r\n";
        text.replace(at.key.begin, at.key.end - at.key.begin, line);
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

    return text;
}

std::string EncodeStruct(const void* buffer, size_t size) {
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

bool DecodeStruct(const std::string& text, void* buffer, size_t size) {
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

size_t Index::Bytes() const {
    return text_.capacity() + sections_.capacity() * sizeof(sections_[0]) + keys_.capacity() * sizeof(Key) +
           slots_.capacity() * sizeof(uint32_t);
}

std::vector<std::string> Index::SectionNames() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto& s : sections_) names.push_back(text_.substr(s.first, s.second - s.first));
    return names;
}

bool Index::GetValue(const std::string& section, const std::string& key, std::string& value) const {
    value.clear();
    if (slots_.empty()) return false;
    const uint64_t h = HashOf(section.data(), section.size(), key.data(), key.size());
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask; slots_[i] != 0; i = (i + 1) & mask) {
        const Key& k = keys_[slots_[i] - 1];
        if (k.hash != h) continue;
        const auto& s = sections_[k.section];
        if (!SameName(text_.data() + s.first, s.second - s.first, section.data(), section.size())) continue;
        Line ln = ReadLine(text_, k.line);
        if (!SameName(text_.data() + ln.nameBegin, ln.nameEnd - ln.nameBegin, key.data(), key.size())) continue;
        value.assign(text_, ln.valueBegin, ln.valueEnd - ln.valueBegin);
        return true;
    }
    return false;
}

void Index::Build(std::string& source) {
    text_.swap(source);
    source.clear();
    const std::string& text = text_;
    sections_.clear();
    keys_.clear();
    // first pass: sections and the key lines a lookup can reach
    std::vector<std::pair<uint64_t, uint32_t>> firstOfName;  // hash of a section name, its index
    bool inSection = false;
    uint32_t section = 0;
    for (size_t pos = FirstLine(text); pos < text.size();) {
        Line ln = ReadLine(text, pos);
        if (ln.kind == LineKind::Section) {
            section = static_cast<uint32_t>(sections_.size());
            sections_.emplace_back(ln.nameBegin, ln.nameEnd);
            // only the first section of a name is searched
            NameHash nh;
            nh.Add(text.data() + ln.nameBegin, ln.nameEnd - ln.nameBegin);
            inSection = true;
            for (const auto& seen : firstOfName) {
                if (seen.first != nh.h) continue;
                const auto& s = sections_[seen.second];
                if (SameName(text.data() + s.first, s.second - s.first, text.data() + ln.nameBegin,
                             ln.nameEnd - ln.nameBegin)) {
                    inSection = false;
                    break;
                }
            }
            if (inSection) firstOfName.emplace_back(nh.h, section);
        } else if (inSection && ln.kind == LineKind::Key) {
            const auto& s = sections_[section];
            keys_.push_back({HashOf(text.data() + s.first, s.second - s.first, text.data() + ln.nameBegin,
                                     ln.nameEnd - ln.nameBegin),
                              pos, section});
        }
        pos = ln.next;
    }
    // second pass: the table, the first key of a name winning
    size_t size = 16;
    while (size < keys_.size() * 2) size *= 2;
    slots_.assign(size, 0);
    const size_t mask = size - 1;
    std::vector<Key> kept;
    kept.reserve(keys_.size());
    for (const Key& k : keys_) {
        Line ln = ReadLine(text, k.line);
        size_t i = static_cast<size_t>(k.hash) & mask;
        bool duplicate = false;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            const Key& o = kept[slots_[i] - 1];
            if (o.hash != k.hash || o.section != k.section) continue;
            Line other = ReadLine(text, o.line);
            if (SameName(text.data() + other.nameBegin, other.nameEnd - other.nameBegin, text.data() + ln.nameBegin,
                         ln.nameEnd - ln.nameBegin)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) continue;
        kept.push_back(k);
        slots_[i] = static_cast<uint32_t>(kept.size());
    }
    kept.shrink_to_fit();
    keys_.swap(kept);
    sections_.shrink_to_fit();
}

}  // namespace ini
}  // namespace formats
