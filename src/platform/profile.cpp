// INI files in the Windows private-profile layout.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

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

// Blanks of the file's text: space, tab and vertical tab.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The caller's section and key names lose their spaces at both ends, and
// only spaces: a tab in a name is part of it.
std::string TrimName(const char* name) {
    std::string s = name ? name : "";
    size_t from = 0, to = s.size();
    while (from < to && s[from] == ' ') ++from;
    while (to > from && s[to - 1] == ' ') --to;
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

std::atomic<uint64_t> g_fileReads{0};

bool LoadText(const char* path, std::string& text) {
    ++g_fileReads;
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


// ---- Read cache ---------------------------------------------------------
//
// Language texts are looked up on every drawn string, so reads keep the
// parsed file of each path and check it with one stat per call: the file
// is read again when its device, inode, size, modification or change time
// differ. File times come from a coarse clock, so a file changed less than
// a tick before it was read could change again unseen; such an entry is
// read again on every call until it is old enough. Every ReplaceFile of
// this process (all profile writes go through it) drops the whole cache.
//
// Files of any size are kept, so a file is read and indexed once however
// large it is (a 50 MB sound.ini used to be read again for each of its
// lookups). The index costs 32 bytes a key line; the kept files together
// stay within kCacheBudget bytes where they can: the file used longest ago
// makes room, the one being read always stays.

constexpr size_t kCacheEntries = 8;
constexpr size_t kCacheBudget = size_t(64) << 20;

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {0, 0}, ctime = {0, 0};
    bool operator==(const FileId& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

FileId IdOf(const struct stat& st) {
    FileId id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    return id;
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

bool SameName(const char* a, size_t an, const char* b, size_t bn) {
    if (an != bn) return false;
    for (size_t i = 0; i < an; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// The file's text and where each reachable key stands in it (the first
// section of a name, the first key of a name in it), in an open-addressing
// table of indices into `keys`.
struct Parsed {
    struct Key {
        uint64_t hash;
        size_t line;       // where its line starts
        uint32_t section;  // index into `sections`
    };
    std::string text;
    std::vector<std::pair<size_t, size_t>> sections;  // every section name, in file order
    std::vector<Key> keys;
    std::vector<uint32_t> slots;  // index + 1 into `keys`, 0 = empty; a power of two long

    size_t Bytes() const {
        return text.capacity() + sections.capacity() * sizeof(sections[0]) + keys.capacity() * sizeof(Key) +
               slots.capacity() * sizeof(uint32_t);
    }

    // The key line of section/key, or nullptr.
    const Key* FindKey(const std::string& section, const std::string& key, Line* line) const {
        if (slots.empty()) return nullptr;
        const uint64_t h = HashOf(section.data(), section.size(), key.data(), key.size());
        const size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>(h) & mask; slots[i] != 0; i = (i + 1) & mask) {
            const Key& k = keys[slots[i] - 1];
            if (k.hash != h) continue;
            const auto& s = sections[k.section];
            if (!SameName(text.data() + s.first, s.second - s.first, section.data(), section.size())) continue;
            Line ln = ReadLine(text, k.line);
            if (!SameName(text.data() + ln.nameBegin, ln.nameEnd - ln.nameBegin, key.data(), key.size())) continue;
            *line = ln;
            return &k;
        }
        return nullptr;
    }
};

void Index(Parsed& f) {
    const std::string& text = f.text;
    f.sections.clear();
    f.keys.clear();
    // first pass: sections and the key lines a lookup can reach
    std::vector<std::pair<uint64_t, uint32_t>> firstOfName;  // hash of a section name, its index
    bool inSection = false;
    uint32_t section = 0;
    for (size_t pos = FirstLine(text); pos < text.size();) {
        Line ln = ReadLine(text, pos);
        if (ln.kind == LineKind::Section) {
            section = static_cast<uint32_t>(f.sections.size());
            f.sections.emplace_back(ln.nameBegin, ln.nameEnd);
            // only the first section of a name is searched
            NameHash nh;
            nh.Add(text.data() + ln.nameBegin, ln.nameEnd - ln.nameBegin);
            inSection = true;
            for (const auto& seen : firstOfName) {
                if (seen.first != nh.h) continue;
                const auto& s = f.sections[seen.second];
                if (SameName(text.data() + s.first, s.second - s.first, text.data() + ln.nameBegin,
                             ln.nameEnd - ln.nameBegin)) {
                    inSection = false;
                    break;
                }
            }
            if (inSection) firstOfName.emplace_back(nh.h, section);
        } else if (inSection && ln.kind == LineKind::Key) {
            const auto& s = f.sections[section];
            f.keys.push_back({HashOf(text.data() + s.first, s.second - s.first, text.data() + ln.nameBegin,
                                     ln.nameEnd - ln.nameBegin),
                              pos, section});
        }
        pos = ln.next;
    }
    // second pass: the table, the first key of a name winning
    size_t size = 16;
    while (size < f.keys.size() * 2) size *= 2;
    f.slots.assign(size, 0);
    const size_t mask = size - 1;
    std::vector<Parsed::Key> kept;
    kept.reserve(f.keys.size());
    for (const Parsed::Key& k : f.keys) {
        Line ln = ReadLine(text, k.line);
        size_t i = static_cast<size_t>(k.hash) & mask;
        bool duplicate = false;
        for (; f.slots[i] != 0; i = (i + 1) & mask) {
            const Parsed::Key& o = kept[f.slots[i] - 1];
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
        f.slots[i] = static_cast<uint32_t>(kept.size());
    }
    kept.shrink_to_fit();
    f.keys.swap(kept);
    f.sections.shrink_to_fit();
}

struct CacheEntry {
    bool used = false;
    std::string path;      // as the caller named it
    std::string resolved;  // the file it named when read
    FileId id;
    bool trusted = false;
    uint64_t generation = 0;
    uint64_t lastUse = 0;
    Parsed file;
};

std::mutex g_cacheMutex;
std::array<CacheEntry, kCacheEntries> g_cache;
uint64_t g_useCounter = 0;
std::atomic<bool> g_cacheEnabled{true};

void Drop(CacheEntry& e) {
    e.used = false;
    e.file = Parsed();  // gives the memory back
}

bool ReadFd(int fd, std::string& text) {
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        text.append(chunk, static_cast<size_t>(got));
    }
}

// Reads `resolved` into `text`, with its identity as it was before
// reading; false when it cannot be read or is a folder.
bool LoadFile(const std::string& resolved, std::string& text, FileId& id) {
    ++g_fileReads;
    text.clear();
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    if (ok) {
        id = IdOf(st);
        if (S_ISREG(st.st_mode)) text.reserve(static_cast<size_t>(st.st_size));
        ok = ReadFd(fd, text);
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

// Whether a file with these times shows its next change in them: its times
// must be older than the clock's step. File systems with whole-second times
// (no nanoseconds) get two seconds, the others the kernel's coarse tick,
// well under 50 ms.
bool OldEnough(const FileId& id) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool wholeSeconds = id.mtime.tv_nsec == 0 && id.ctime.tv_nsec == 0;
    const long long margin = wholeSeconds ? 2000000000LL : 50000000LL;
    const long long limit = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec - margin;
    auto ns = [](const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    return ns(id.mtime) < limit && ns(id.ctime) < limit;
}

// Makes room for `keep` within the budget, the entries used longest ago
// going first.
void KeepWithinBudget(const CacheEntry* keep) {
    for (;;) {
        size_t total = 0;
        CacheEntry* oldest = nullptr;
        for (CacheEntry& e : g_cache) {
            if (!e.used) continue;
            total += e.file.Bytes();
            if (&e != keep && (!oldest || e.lastUse < oldest->lastUse)) oldest = &e;
        }
        if (total <= kCacheBudget || !oldest) return;
        Drop(*oldest);
    }
}

// The current parsed form of `path`, or nullptr when the file cannot be
// read. Called with g_cacheMutex held; the result lives until the next call.
const Parsed* Lookup(const char* path) {
    if (!path) return nullptr;
    uint64_t generation = ReplaceCount();

    CacheEntry* entry = nullptr;
    for (CacheEntry& e : g_cache)
        if (e.used && e.path == path) entry = &e;
    if (entry && entry->generation != generation) {  // something was written since
        Drop(*entry);
        entry = nullptr;
    }

    // One stat: the name as given, or the file it was resolved to before.
    std::string native = NativePath(path);
    std::string resolved;
    struct stat st;
    if (::stat(native.c_str(), &st) == 0) {
        resolved = native;
    } else if (entry && entry->resolved != native && ::stat(entry->resolved.c_str(), &st) == 0) {
        resolved = entry->resolved;
    } else {
        resolved = ResolvePath(path);
        if (resolved == native || ::stat(resolved.c_str(), &st) != 0) {
            if (entry) Drop(*entry);
            return nullptr;
        }
    }
    if (S_ISDIR(st.st_mode)) return nullptr;

    if (entry && entry->trusted && entry->resolved == resolved && entry->id == IdOf(st)) {
        entry->lastUse = ++g_useCounter;
        return &entry->file;
    }

    std::string text;
    FileId id;
    if (!LoadFile(resolved, text, id)) {
        if (entry) Drop(*entry);
        return nullptr;
    }
    if (entry && entry->resolved == resolved && entry->file.text == text) {
        // the same bytes (a file changed a moment ago, or touched): the index stands
        entry->id = id;
        entry->trusted = OldEnough(id);
        entry->lastUse = ++g_useCounter;
        return &entry->file;
    }
    if (!entry) {
        // a free slot, or the one used longest ago
        entry = &g_cache[0];
        for (CacheEntry& e : g_cache) {
            if (!e.used) {
                entry = &e;
                break;
            }
            if (e.lastUse < entry->lastUse) entry = &e;
        }
        for (CacheEntry& e : g_cache)  // entries of an older generation are stale
            if (e.used && e.generation != generation) Drop(e);
    }
    Drop(*entry);
    entry->file.text.swap(text);
    Index(entry->file);
    entry->id = id;
    entry->used = true;
    entry->path = path;
    entry->resolved = resolved;
    entry->trusted = OldEnough(entry->id);
    entry->generation = generation;
    entry->lastUse = ++g_useCounter;
    KeepWithinBudget(entry);
    return &entry->file;
}

}  // namespace

void ProfileCacheEnable(bool on) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cacheEnabled = on;
    for (CacheEntry& e : g_cache) Drop(e);
}

bool ProfileCacheEnabled() { return g_cacheEnabled; }

uint64_t ProfileFileReads() { return g_fileReads; }

bool ProfileGetString(const char* section, const char* key, std::string& value, const char* path) {
    value.clear();
    if (!section || !key) return false;
    const std::string sec = TrimName(section), k = TrimName(key);
    if (!g_cacheEnabled) {
        // the plain scan of the whole text, as written
        std::string text;
        if (!LoadText(path, text)) return false;
        Place at = Find(text, sec, k);
        if (!at.haveKey) return false;
        value = text.substr(at.key.valueBegin, at.key.valueEnd - at.key.valueBegin);
        return true;
    }
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const Parsed* f = Lookup(path);
    if (!f) return false;
    Line ln;
    if (!f->FindKey(sec, k, &ln)) return false;
    value.assign(f->text, ln.valueBegin, ln.valueEnd - ln.valueBegin);
    return true;
}

size_t ProfileReadString(const char* section, const char* key, const char* def, char* out, size_t cap,
                         const char* path) {
    if (!out || cap == 0) return 0;
    std::string value;
    if (!ProfileGetString(section, key, value, path)) {
        // the default loses its trailing spaces (its leading ones stay)
        value = def ? def : "";
        while (!value.empty() && value.back() == ' ') value.pop_back();
    }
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
    if (!buffer) return ProfileWriteString(section, key, nullptr, path);  // removes the key
    std::string text = ProfileEncodeStruct(buffer, size);
    return ProfileWriteString(section, key, text.c_str(), path);
}

std::vector<std::string> ProfileSectionNames(const char* path) {
    std::vector<std::string> names;
    if (!g_cacheEnabled) {
        std::string text;
        if (!LoadText(path, text)) return names;
        for (size_t pos = FirstLine(text); pos < text.size();) {
            Line ln = ReadLine(text, pos);
            pos = ln.next;
            if (ln.kind == LineKind::Section) names.push_back(NameOf(text, ln));
        }
        return names;
    }
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const Parsed* f = Lookup(path);
    if (!f) return names;
    names.reserve(f->sections.size());
    for (const auto& s : f->sections) names.push_back(f->text.substr(s.first, s.second - s.first));
    return names;
}

}  // namespace plat
