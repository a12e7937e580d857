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

#include "formats/ini.h"
#include "platform/files.h"

namespace plat {

namespace {

std::atomic<uint64_t> g_fileReads{0};

// An INI file is a regular file of at most kMaxIniFileBytes; anything else
// reads as missing (and is named in the log by the file functions).
bool LoadText(const char* path, std::string& text) {
    ++g_fileReads;
    text.clear();
    if (!path) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxIniFileBytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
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

struct CacheEntry {
    bool used = false;
    std::string path;      // as the caller named it
    std::string resolved;  // the file it named when read
    FileId id;
    bool trusted = false;
    uint64_t generation = 0;
    uint64_t lastUse = 0;
    formats::ini::Index file;
};

std::mutex g_cacheMutex;
std::array<CacheEntry, kCacheEntries> g_cache;
uint64_t g_useCounter = 0;
std::atomic<bool> g_cacheEnabled{true};

void Drop(CacheEntry& e) {
    e.used = false;
    e.file = formats::ini::Index();  // gives the memory back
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
        if (text.size() + static_cast<size_t>(got) > kMaxIniFileBytes) return false;  // it grew meanwhile
        text.append(chunk, static_cast<size_t>(got));
    }
}

// Reads `resolved` into `text`, with its identity as it was before
// reading; false when it cannot be read, is not a regular file or is larger
// than an INI file ever is.
bool LoadFile(const char* path, const std::string& resolved, std::string& text, FileId& id) {
    ++g_fileReads;
    text.clear();
    int fd = OpenFileForReading(path, resolved, kMaxIniFileBytes);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        id = IdOf(st);
        text.reserve(static_cast<size_t>(st.st_size));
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
const formats::ini::Index* Lookup(const char* path) {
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
    if (!LoadFile(path, resolved, text, id)) {
        if (entry) Drop(*entry);
        return nullptr;
    }
    if (entry && entry->resolved == resolved && entry->file.Text() == text) {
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
    entry->file.Build(text);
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
    const std::string sec = formats::ini::TrimName(section), k = formats::ini::TrimName(key);
    if (!g_cacheEnabled) {
        // the plain scan of the whole text, as written
        std::string text;
        if (!LoadText(path, text)) return false;
        return formats::ini::GetValue(text, sec, k, value);
    }
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const formats::ini::Index* f = Lookup(path);
    return f && f->GetValue(sec, k, value);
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
    std::string text;
    errno = 0;
    bool existed = LoadText(path, text);
    const int readErr = errno;
    // A file that is there but cannot be read is never overwritten; why it
    // cannot be read is the reason the write reports. What is no file at
    // all (a FIFO, a device, a link to one) holds nothing to keep: the new
    // file takes its place.
    if (!existed && readErr != EINVAL && FileExists(path)) {
        NoteReplaceRefused(readErr);
        return false;
    }
    const std::string old = text;
    text = formats::ini::SetValue(text, formats::ini::TrimName(section), formats::ini::TrimName(key), value);
    if (text == old) return true;  // nothing changed (or nothing to remove)
    return ReplaceFile(path, text.data(), text.size());
}

std::string ProfileEncodeStruct(const void* buffer, size_t size) { return formats::ini::EncodeStruct(buffer, size); }

bool ProfileDecodeStruct(const std::string& text, void* buffer, size_t size) {
    return formats::ini::DecodeStruct(text, buffer, size);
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
        return formats::ini::SectionNames(text);
    }
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const formats::ini::Index* f = Lookup(path);
    return f ? f->SectionNames() : names;
}

}  // namespace plat
