// Files by the game's names, on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "formats/ascii.h"
#include "platform/campaign_files.h"
#include "platform/profile.h"

namespace plat {

std::string SizeText(uint64_t bytes) {
    char text[32];
    if (bytes >= (uint64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1u << 30));
    else if (bytes >= (1u << 20))
        std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>(bytes >> 20));
    else
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) >> 10));
    return text;
}

namespace {

script::ReplaceFault g_replaceFault = script::ReplaceFault::None;
std::atomic<uint64_t> g_replaceCount{0};

// Installed mode: the data folder (absolute) and the player's folder, which
// is the current directory. Both empty in portable mode.
std::string g_dataFolder;
std::string g_userFolder;

using formats::LowerAscii;

bool EqualNoCase(const char* a, const char* b) {
    while (*a && *b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
        ++a;
        ++b;
    }
    return *a == *b;
}

// Whether a name is there at all (a dangling link too): what a write finds.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether a name leads to something (links followed): what a read finds. A
// dangling link leads nowhere.
bool Present(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// '*' and '?' against a name, letter case ignored. "*.*" matches every name,
// as it does on Windows, also names without a dot.
bool MatchPattern(const char* pat, const char* name) {
    if (std::strcmp(pat, "*.*") == 0 || std::strcmp(pat, "*") == 0) return true;
    const char* starPat = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pat == '*') {
            starPat = pat++;
            starName = name;
        } else if (*pat == '?' || (*pat && LowerAscii(*pat) == LowerAscii(*name))) {
            ++pat;
            ++name;
        } else if (starPat) {
            pat = starPat + 1;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == 0;
}

// Writes the whole buffer to fd, retrying short writes.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool UrlIsSafe(const char* url) {
    if (!url) return false;
    // the scheme in any letter case
    char scheme[9] = {};
    for (int i = 0; i < 8 && url[i]; ++i) scheme[i] = LowerAscii(url[i]);
    size_t skip = 0;
    if (std::strncmp(scheme, "http://", 7) == 0)
        skip = 7;
    else if (std::strncmp(scheme, "https://", 8) == 0)
        skip = 8;
    else
        return false;
    if (url[skip] == 0) return false;  // no host
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p)
        if (*p <= 0x20 || *p == 0x7F) return false;  // control characters and blanks
    return true;
}

}  // namespace

std::string NativePath(const char* gamePath) {
    std::string s = gamePath ? gamePath : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

namespace {

// The case-blind lookup of a native path, relative to the current directory.
// A part that is there under its exact name is taken; otherwise the names
// of its folder that match it without regard to letter case, the first of
// them in byte order (so the choice never depends on the order the folder
// lists its names). For a read a name must lead somewhere: a dangling link
// counts as missing. For a write the name itself counts (the link is what
// gets replaced).
std::string ResolveNative(const std::string& native, bool forWrite = false) {
    auto there = [forWrite](const std::string& p) { return forWrite ? Exists(p) : Present(p); };
    if (native.empty() || there(native)) return native;

    // Walk the parts; a part that does not exist is looked for without
    // regard to letter case in the folder found so far.
    std::string done;
    size_t pos = 0;
    if (native[0] == '/') {
        done = "/";
        pos = 1;
    }
    while (pos <= native.size()) {
        size_t slash = native.find('/', pos);
        if (slash == std::string::npos) slash = native.size();
        std::string part = native.substr(pos, slash - pos);
        std::string folder = done.empty() ? "." : done;
        std::string candidate = done + part;
        const bool last = slash >= native.size();
        if (!part.empty() && part != "." && part != ".." && !(last ? there(candidate) : Present(candidate))) {
            std::string best;
            if (DIR* d = ::opendir(folder.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (!EqualNoCase(e->d_name, part.c_str())) continue;
                    if (!best.empty() && std::strcmp(e->d_name, best.c_str()) >= 0) continue;
                    const std::string full = done + e->d_name;
                    if (!(last ? there(full) : Present(full))) continue;  // a dangling link hides nothing
                    best = e->d_name;
                }
                ::closedir(d);
            }
            if (best.empty()) return done + native.substr(pos);  // the rest stays as given
            candidate = done + best;
        }
        done = candidate;
        if (last) break;
        done += '/';
        pos = slash + 1;
    }
    return done;
}

// The part of a native path below the player's folder: a relative path as it
// is, an absolute one inside the player's folder without that folder. False
// for anything else (and in portable mode).
bool BelowUserFolder(const std::string& native, std::string& rest) {
    if (g_dataFolder.empty() || native.empty()) return false;
    if (native[0] != '/') {
        rest = native;
    } else if (native.size() > g_userFolder.size() + 1 &&
               native.compare(0, g_userFolder.size(), g_userFolder) == 0 && native[g_userFolder.size()] == '/') {
        rest = native.substr(g_userFolder.size() + 1);
    } else {
        return false;
    }
    while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
    return !rest.empty() && rest != ".";
}

// Where a name the player's folder lacks is read from; "" when it is not in
// the data folder either.
std::string ResolveInDataFolder(const std::string& native) {
    std::string rest;
    if (!BelowUserFolder(native, rest)) return std::string();
    std::string there = ResolveNative(g_dataFolder + "/" + rest);
    return Present(there) ? there : std::string();
}

bool OpensForWriting(const char* mode) {
    return std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
}

}  // namespace

std::string ResolvePath(const char* gamePath) {
    std::string native = NativePath(gamePath);
    std::string here = ResolveNative(native);
    if (g_dataFolder.empty() || here.empty() || Present(here)) return here;
    std::string there = ResolveInDataFolder(native);
    return there.empty() ? here : there;
}

std::string ResolveWritePath(const char* gamePath) { return ResolveNative(NativePath(gamePath), true); }

std::string CurrentDirectory() {
    std::vector<char> buf(512);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool SetCurrentDirectory(const char* path) {
    if (!path || !*path) return false;
    return ::chdir(ResolveWritePath(path).c_str()) == 0;
}

bool IsReadableFile(const std::string& nativePath) {
    struct stat st;
    return !nativePath.empty() && ::stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(nativePath.c_str(), R_OK) == 0;
}

bool IsFolder(const std::string& nativePath) { return !nativePath.empty() && IsDirectory(nativePath); }

bool FileExists(const char* gamePath) {
    if (!gamePath || !*gamePath) return false;
    bool held = false;
    if (CampaignHolds(gamePath, held)) return held;  // the campaign being played answers first
    std::string p = ResolvePath(gamePath);
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

thread_local std::string t_readError;
std::atomic<ReadRefusedHook> g_readRefused{nullptr};

void Refused(const char* gamePath, const std::string& why) {
    // the hook first: the log opens a file of its own, which sets this thread's reason anew
    if (ReadRefusedHook hook = g_readRefused.load()) hook(gamePath, why.c_str());
    t_readError = why;
}

// What kind of thing a name is, when it is not a regular file.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}


std::string TooLarge(uint64_t bytes, size_t limit) {
    return "too large: " + (bytes > limit ? SizeText(bytes) : std::string("more than ") + SizeText(limit)) +
           ", more than the " + SizeText(limit) + " a file of its kind ever holds";
}

// Opens a resolved path with open(2) flags; only a regular file is kept
// (checked on the open file, so nothing can be swapped in between). Never
// waits: a FIFO without a writer is opened without blocking and then
// refused. -1 with t_readError set (and the hook told of a wrong kind).
int OpenRegular(const char* gamePath, const std::string& path, int flags, struct stat& st) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int err = errno;
        struct stat what;
        if (err == ELOOP && (flags & O_NOFOLLOW)) {
            t_readError = "a link, which is not written through";
        } else if (err == ENXIO && ::stat(path.c_str(), &what) == 0 && !S_ISREG(what.st_mode)) {
            // a socket, or a FIFO with no reader opened for writing
            const std::string why = std::string(KindOf(what.st_mode)) + ", not a regular file";
            if (flags & (O_WRONLY | O_RDWR))
                t_readError = why;
            else
                Refused(gamePath, why);
        } else {
            t_readError = err == ENOENT ? "no such file" : std::strerror(err);
        }
        errno = err;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool statted = ::fstat(fd, &st) == 0;
        ::close(fd);
        const std::string why = statted ? std::string(KindOf(st.st_mode)) + ", not a regular file" : std::strerror(errno);
        // A folder is only not the file (as a missing one is). The log opens
        // files for writing and must not be told of its own.
        if ((flags & (O_WRONLY | O_RDWR)) || (statted && S_ISDIR(st.st_mode)))
            t_readError = why;
        else
            Refused(gamePath, why);
        errno = statted && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // reads and writes of a regular file never wait anyway; the flag goes
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A campaign's file that could not be read: missing is only missing, the
// rest (too large, damaged, leading out) is told as any refused file is.
void CampaignRefused(const char* gamePath, const std::string& why) {
    if (why.compare(0, 7, "no such") == 0 || why.compare(0, 5, "no ca") == 0)
        t_readError = why;
    else
        Refused(gamePath, why);
}

// A FILE reading bytes held in memory, freed when it is closed.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

ssize_t MemoryRead(void* cookie, char* buf, size_t size) {
    MemoryFile* m = static_cast<MemoryFile*>(cookie);
    const size_t n = std::min(size, m->bytes.size() - m->at);
    if (n) std::memcpy(buf, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<ssize_t>(n);
}

int MemorySeek(void* cookie, off64_t* offset, int whence) {
    MemoryFile* m = static_cast<MemoryFile*>(cookie);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at)
                                                                     : static_cast<int64_t>(m->bytes.size());
    const int64_t to = base + *offset;
    if (to < 0 || to > static_cast<int64_t>(m->bytes.size())) return -1;
    m->at = static_cast<size_t>(to);
    *offset = to;
    return 0;
}

int MemoryClose(void* cookie) {
    delete static_cast<MemoryFile*>(cookie);
    return 0;
}

std::FILE* OpenBytes(std::vector<uint8_t> bytes) {
    MemoryFile* m = new MemoryFile;
    m->bytes = std::move(bytes);
    cookie_io_functions_t io{};
    io.read = MemoryRead;
    io.seek = MemorySeek;
    io.close = MemoryClose;
    std::FILE* f = ::fopencookie(m, "rb", io);
    if (!f) {
        delete m;
        t_readError = std::strerror(errno);
    }
    return f;
}

}  // namespace

std::string LastReadError() { return t_readError; }

void SetReadRefusedHook(ReadRefusedHook hook) { g_readRefused = hook; }

std::FILE* OpenFile(const char* gamePath, const char* mode) {
    t_readError.clear();
    if (!gamePath || !*gamePath || !mode) {
        t_readError = "no file name";
        return nullptr;
    }
    const bool writes = OpensForWriting(mode);
    if (!writes && mode[0] == 'r') {
        // a file of the campaign being played: its bytes, read within the limit
        std::vector<uint8_t> bytes;
        bool ok = false;
        std::string why;
        if (ReadFromCampaign(gamePath, bytes, kMaxReadBytes, ok, why)) {
            if (!ok) {
                CampaignRefused(gamePath, why);
                errno = ENOENT;
                return nullptr;
            }
            return OpenBytes(std::move(bytes));
        }
    }
    std::string p = writes ? ResolveWritePath(gamePath) : ResolvePath(gamePath);
    int flags;
    bool truncate = false;
    const bool plus = std::strchr(mode, '+') != nullptr;
    if (mode[0] == 'w') {
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        truncate = true;
    } else if (mode[0] == 'a') {
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    } else if (mode[0] == 'r') {
        flags = plus ? O_RDWR : O_RDONLY;
    } else {
        t_readError = "not a way to open a file";
        errno = EINVAL;
        return nullptr;
    }
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    if (writes) flags |= O_NOFOLLOW;  // never written through a link
    struct stat st;
    int fd = OpenRegular(gamePath, p, flags, st);
    if (fd < 0) return nullptr;
    // emptied only once it is known to be a regular file of its own name
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        t_readError = std::strerror(err);
        errno = err;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        const int err = errno;
        ::close(fd);
        t_readError = std::strerror(err);
        errno = err;
    }
    return f;
}

int OpenFileForReading(const char* gamePath, const std::string& resolved, size_t maxBytes) {
    t_readError.clear();
    struct stat st;
    int fd = OpenRegular(gamePath, resolved, O_RDONLY, st);
    if (fd < 0) return -1;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        Refused(gamePath, TooLarge(static_cast<uint64_t>(st.st_size), maxBytes));
        errno = EFBIG;
        return -1;
    }
    return fd;
}

bool ReadWholeFile(const char* gamePath, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    t_readError.clear();
    if (!gamePath || !*gamePath) {
        t_readError = "no file name";
        return false;
    }
    {
        bool ok = false;
        std::string why;
        if (ReadFromCampaign(gamePath, out, maxBytes, ok, why)) {
            if (!ok) CampaignRefused(gamePath, why);
            return ok;
        }
    }
    int fd = OpenFileForReading(gamePath, ResolvePath(gamePath), maxBytes);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) st.st_size = 0;
    out.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            t_readError = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {  // it grew while it was read
            Refused(gamePath, TooLarge(out.size() + static_cast<size_t>(n), maxBytes));
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}

bool ConfineName(const char* folder, const char* name, std::string& out) {
    out.clear();
    if (!name) return false;
    const std::string n = name;
    // absolute ("\etc\passwd", "/etc"), or on a drive ("C:\x", "C:x")
    if (n.empty() || n[0] == '\\' || n[0] == '/' || n.find(':') != std::string::npos) return false;
    std::string kept;
    size_t pos = 0;
    while (pos <= n.size()) {
        size_t end = n.find_first_of("\\/", pos);
        if (end == std::string::npos) end = n.size();
        const std::string part = n.substr(pos, end - pos);
        if (part == "..") return false;  // out of the folder
        if (!part.empty() && part != ".") {
            if (!kept.empty()) kept += '\\';
            kept += part;
        }
        pos = end + 1;
    }
    if (kept.empty()) return false;
    const std::string f = folder ? folder : "";
    out = f.empty() || f.back() == '\\' || f.back() == '/' ? f + kept : f + "\\" + kept;
    return true;
}

std::string FolderOf(const std::string& nativePath) {
    size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

uint64_t ReplaceCount() { return g_replaceCount.load(); }

namespace {
int g_replaceErrno = 0;
}  // namespace

static bool ReplaceWholeFile(const char* gamePath, const void* data, size_t size);

// The cause of a failure is the error of the system call that failed last.
bool ReplaceFile(const char* gamePath, const void* data, size_t size) {
    errno = 0;
    const bool ok = ReplaceWholeFile(gamePath, data, size);
    g_replaceErrno = ok ? 0 : (errno != 0 ? errno : EIO);
    return ok;
}

int LastReplaceErrno() { return g_replaceErrno; }

std::string LastReplaceError() { return g_replaceErrno ? std::strerror(g_replaceErrno) : std::string(); }

void NoteReplaceRefused(int errnum) { g_replaceErrno = errnum != 0 ? errnum : EIO; }

namespace {

// Whether the mode bits let us write a file in place. A file whose owner has
// taken away the owner's write bit is kept as it is for everyone, root too
// (root may write anything, so asking the system would always say yes).
bool ModeLetsUsWrite(const struct stat& st) {
    if (!(st.st_mode & S_IWUSR)) return false;
    const uid_t me = ::geteuid();
    if (me == 0 || me == st.st_uid) return true;
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        gid_t groups[256];
        const int n = ::getgroups(256, groups);
        for (int i = 0; i < n && !inGroup; ++i) inGroup = groups[i] == st.st_gid;
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

struct FolderHandle {
    int fd = -1;
    ~FolderHandle() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

static bool ReplaceWholeFile(const char* gamePath, const void* data, size_t size) {
    ++g_replaceCount;  // counted before and after, so no reader keeps the old text
    struct Bump {
        ~Bump() { ++g_replaceCount; }
    } bump;
    script::ReplaceFault fault = g_replaceFault;
    g_replaceFault = script::ReplaceFault::None;
    if (!gamePath || !*gamePath || (size > 0 && !data)) return false;

    const std::string target = ResolveWritePath(gamePath);
    const std::string folder = FolderOf(target);
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        errno = EISDIR;
        return false;
    }
    // Every step below goes through this one handle of the folder: what is
    // checked is what gets replaced, whatever is renamed in the meantime.
    FolderHandle dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) return false;

    struct stat st;
    bool existed = false;
    mode_t oldMode = 0;
    if (::fstatat(dir.fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            // A file we may not write in place is not replaced either: the
            // rename needs only the folder's permission, and "chmod 444" is
            // how a player keeps a file as it is.
            if (!ModeLetsUsWrite(st)) {
                errno = EACCES;
                return false;
            }
            existed = true;
            oldMode = st.st_mode & 07777;
        }
        // A link (or a FIFO, a device...) in the file's place is replaced by
        // the new file itself: what a link points at is never written, and
        // the new file gets no owner or bits from it.
    } else if (errno != ENOENT) {
        return false;
    }

    // A new name in the same folder, so the rename stays on one file system.
    std::string temp;
    int fd = -1;
    if (fault != script::ReplaceFault::Create) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = "." + base + ".tmp" + std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(attempt);
            fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
    }
    if (fault == script::ReplaceFault::Create) errno = EACCES;
    if (fd < 0) return false;

    bool ok = fault != script::ReplaceFault::Write && WriteAll(fd, data, size);
    if (fault == script::ReplaceFault::Write) errno = ENOSPC;
    if (ok && existed) {
        // The new file is the old one's: same owner where we may give it
        // (root writing a player's file), then the same permission bits
        // (after the owner, which would clear set-id bits).
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // not ours to give away: the file stays ours, as any new file
        }
        ::fchmod(fd, oldMode);
    }
    if (ok) ok = fault != script::ReplaceFault::Sync && ::fsync(fd) == 0;
    if (fault == script::ReplaceFault::Sync) errno = EIO;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = fault != script::ReplaceFault::Rename && ::renameat(dir.fd, temp.c_str(), dir.fd, base.c_str()) == 0;
    if (fault == script::ReplaceFault::Rename) errno = EIO;
    if (!ok) {
        int err = errno;  // the cause, for the caller's message
        ::unlinkat(dir.fd, temp.c_str(), 0);
        errno = err;
        return false;
    }
    ::fsync(dir.fd);  // the rename itself made durable
    return true;
}

namespace {

// The process id in a name ReplaceFile gives its temporary files,
// ".<name>.tmp<pid>_<n>"; 0 when the name is not one of those.
long ReplaceTempOwner(const char* name) {
    if (name[0] != '.') return 0;
    const char* tmp = nullptr;
    for (const char* p = std::strstr(name + 1, ".tmp"); p; p = std::strstr(p + 1, ".tmp")) tmp = p;
    if (!tmp || tmp == name + 1) return 0;  // no ".tmp", or no name before it
    const char* p = tmp + 4;
    long pid = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 9) return 0;
        pid = pid * 10 + (*p++ - '0');
    }
    if (digits == 0 || pid <= 0 || *p++ != '_') return 0;
    digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 3) return 0;
        ++p;
    }
    return digits > 0 && *p == 0 ? pid : 0;
}

bool ProcessRunning(long pid) {
    if (pid == static_cast<long>(::getpid())) return false;  // an old process that had our id
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The matching regular files of one folder, appended to `names` unless a
// name is there already in any letter case.
void ListInto(const std::string& folderPath, const std::string& mask, std::vector<std::string>& names) {
    DIR* d = ::opendir(folderPath.c_str());
    if (!d) return;
    const size_t before = names.size();
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!MatchPattern(mask.c_str(), e->d_name)) continue;
        if (!IsRegularFile(folderPath + "/" + e->d_name)) continue;
        bool known = false;
        for (size_t i = 0; i < before && !known; ++i) known = EqualNoCase(names[i].c_str(), e->d_name);
        if (!known) names.emplace_back(e->d_name);
    }
    ::closedir(d);
}

}  // namespace

int RemoveStaleReplaceFiles(const char* folder) {
    std::string dir = ResolveWritePath(folder && *folder ? folder : ".");
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        long pid = ReplaceTempOwner(e->d_name);
        if (pid == 0 || ProcessRunning(pid)) continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

std::vector<std::string> ListFiles(const char* gamePattern) {
    std::vector<std::string> names;
    std::string pattern = NativePath(gamePattern);
    if (pattern.empty()) return names;
    size_t slash = pattern.rfind('/');
    std::string folder, mask;
    if (slash == std::string::npos) {
        folder = ".";
        mask = pattern;
    } else {
        folder = slash == 0 ? "/" : pattern.substr(0, slash);
        mask = pattern.substr(slash + 1);
    }
    if (mask.empty()) return names;
    // the campaign being played first: its files stand in front of the game's
    if (folder != "." && folder[0] != '/') names = CampaignFilesIn(folder, MatchPattern, mask);
    ListInto(folder == "." ? folder : ResolveNative(folder), mask, names);
    // installed: the data folder's files that the player's folder does not override
    std::string there = folder == "." ? (g_dataFolder.empty() ? std::string() : g_dataFolder)
                                      : ResolveInDataFolder(folder);
    if (!there.empty()) ListInto(there, mask, names);
    return names;
}

bool IsWebAddress(const char* url) { return UrlIsSafe(url); }

bool OpenUrl(const char* url) {
    if (!UrlIsSafe(url)) return false;

    // The opener runs in a grandchild so that no zombie is left behind; a
    // close-on-exec pipe tells whether it could be started.
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipefd[0]);
        pid_t grand = ::fork();
        if (grand < 0) {
            int err = errno;
            ssize_t w = ::write(pipefd[1], &err, sizeof err);
            (void)w;
            ::_exit(1);
        }
        if (grand > 0) ::_exit(0);
        ::setsid();
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            if (devnull != STDIN_FILENO) ::close(devnull);
        }
        char opener[] = "xdg-open";
        char* argv[] = {opener, const_cast<char*>(url), nullptr};
        ::execvp(opener, argv);
        int err = errno;
        ssize_t w = ::write(pipefd[1], &err, sizeof err);
        (void)w;
        ::_exit(127);
    }
    ::close(pipefd[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(pipefd[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(pipefd[0]);
    // Nothing read: the opener was started.
    return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ReadShortcutUrl(const char* gamePath, std::string& url) {
    url.clear();
    if (!ProfileGetString("InternetShortcut", "URL", url, gamePath)) return false;
    // A zero byte would cut the address short where it is handed on: what
    // opened would not be what the file says.
    if (url.find('\0') != std::string::npos) url.clear();
    return !url.empty();
}

// ---- Folders of a run ----------------------------------------------------

namespace {

bool SameFolder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string RealFolder(const std::string& path) {
    std::string out;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        out = real;
        std::free(real);
    }
    return out;
}

// Makes `folder` and its missing parents with mode 0700.
bool MakeFolders(const std::string& folder, std::string& error) {
    if (IsDirectory(folder)) return true;
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        if (IsDirectory(part)) continue;
        if (::mkdir(part.c_str(), 0700) != 0 && !(errno == EEXIST && IsDirectory(part))) {
            error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

bool FolderHoldsAll(const std::string& folder, const std::vector<std::string>& markers) {
    if (folder.empty() || !IsDirectory(folder)) return false;
    for (const std::string& m : markers)
        if (!Exists(ResolveNative(folder + "/" + m))) return false;
    return true;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string cwd = CurrentDirectory();
    if (cwd.empty()) return path;
    std::string rest = path;
    while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
    if (rest == ".") rest.clear();
    return rest.empty() ? cwd : (cwd == "/" ? "/" : cwd + "/") + rest;
}

std::string ExecutableFolder() {
    std::string exe = RealFolder("/proc/self/exe");
    if (exe.empty()) return exe;
    return FolderOf(exe);
}

std::string UserDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // relative values are not valid and are ignored
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid())) {
        if (pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    }
    if (home.empty()) return home;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return (home == "/" ? "" : home) + "/.local/share";
}

bool UseInstalledFolders(const std::string& dataFolder, const std::string& userFolder, std::string& error) {
    std::string data = RealFolder(AbsolutePath(dataFolder));
    if (data.empty() || !IsDirectory(data)) {
        error = "the data folder " + dataFolder + " cannot be read";
        return false;
    }
    std::string user = AbsolutePath(userFolder);
    if (user.empty() || user[0] != '/') {
        error = "no folder for your files is known (set HOME or XDG_DATA_HOME)";
        return false;
    }
    if (!MakeFolders(user, error)) return false;
    if (SameFolder(user, data)) {
        error = "the folder for your files, " + user + ", is the game's data folder";
        return false;
    }
    if (::chdir(user.c_str()) != 0) {
        error = "cannot use the folder " + user + ": " + std::strerror(errno);
        return false;
    }
    g_dataFolder = data;
    g_userFolder = CurrentDirectory();
    return true;
}

void UsePortableFolder() {
    g_dataFolder.clear();
    g_userFolder.clear();
}

bool SetUpGameFolders(const FolderRequest& request, std::string& error) {
    error.clear();
    if (!request.dataOption.empty()) {
        std::string dir = AbsolutePath(request.dataOption);
        if (!IsDirectory(dir)) {
            error = "the data folder " + request.dataOption + " is not a folder";
            return false;
        }
        if (!FolderHoldsAll(dir, request.markers)) {
            error = "the folder " + request.dataOption + " does not hold the game's data";
            return false;
        }
        if (::chdir(dir.c_str()) != 0) {
            error = "cannot use the folder " + request.dataOption + ": " + std::strerror(errno);
            return false;
        }
        UsePortableFolder();
        return true;
    }
    std::string cwd = CurrentDirectory();
    bool userFolderHere = !request.userFolder.empty() && SameFolder(cwd, request.userFolder);
    if (!cwd.empty() && !userFolderHere && FolderHoldsAll(cwd, request.markers)) {
        UsePortableFolder();
        return true;
    }
    std::string data;
    for (const std::string& c : request.dataCandidates) {
        if (FolderHoldsAll(c, request.markers)) {
            data = c;
            break;
        }
    }
    if (data.empty()) {
        error = "the game's data was not found: not in the current folder";
        for (const std::string& c : request.dataCandidates)
            if (!c.empty()) error += ", not in " + c;
        error += " (start the game with --data FOLDER)";
        return false;
    }
    return UseInstalledFolders(data, request.userFolder, error);
}

GameFolders CurrentGameFolders() {
    GameFolders f;
    f.portable = g_dataFolder.empty();
    f.files = CurrentDirectory();
    f.data = f.portable ? f.files : g_dataFolder;
    return f;
}

std::string WrittenFilesFolder() { return CurrentDirectory(); }

bool CopyToWrittenFiles(const char* gamePath) {
    if (g_dataFolder.empty() || !gamePath || !*gamePath) return true;
    std::string native = NativePath(gamePath);
    if (Exists(ResolveNative(native))) return true;
    std::string there = ResolveInDataFolder(native);
    if (there.empty()) return true;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(there.c_str(), bytes, kMaxIniFileBytes)) return false;
    return ReplaceFile(native.c_str(), bytes.data(), bytes.size());
}

std::string ShippedCopyOf(const char* gamePath) {
    if (g_dataFolder.empty() || !gamePath || !*gamePath) return std::string();
    const std::string native = NativePath(gamePath);
    if (!Exists(ResolveNative(native, true))) return std::string();  // the player has none
    return ResolveInDataFolder(native);
}

namespace {

// The process that holds a lock on a file (device and inode), from the
// kernel's list of locks; 0 when it is not there.
long LockHolder(const struct stat& st) {
    std::FILE* f = std::fopen("/proc/locks", "re");
    if (!f) return 0;
    char line[256];
    long holder = 0;
    while (!holder && std::fgets(line, sizeof line, f)) {
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
        if (std::sscanf(line, "%*s %*s %*s %*s %ld %x:%x:%lu", &pid, &major, &minor, &inode) == 4 &&
            major == major(st.st_dev) && minor == minor(st.st_dev) && inode == st.st_ino && pid != ::getpid())
            holder = pid;
    }
    std::fclose(f);
    return holder;
}

}  // namespace

int LockWrittenFiles(long& other) {
    other = 0;
    static int held = -1;  // kept open, and so locked, until the process ends
    if (held >= 0) return 1;
    // The lock is on the folder itself: nothing is added to it, and a
    // read-only folder is locked as well as any.
    const int fd = ::open(WrittenFilesFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        struct stat st;
        if (taken && ::fstat(fd, &st) == 0) other = LockHolder(st);
        ::close(fd);
        return taken ? 0 : -1;
    }
    held = fd;
    return 1;
}

namespace script {
void FailNextReplace(ReplaceFault step) { g_replaceFault = step; }
}  // namespace script

}  // namespace plat
