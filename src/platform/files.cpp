// Files by the game's names, on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"

namespace plat {

namespace {

script::ReplaceFault g_replaceFault = script::ReplaceFault::None;
std::atomic<uint64_t> g_replaceCount{0};

// Installed mode: the data folder (absolute) and the player's folder, which
// is the current directory. Both empty in portable mode.
std::string g_dataFolder;
std::string g_userFolder;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(const char* a, const char* b) {
    while (*a && *b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
        ++a;
        ++b;
    }
    return *a == *b;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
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
std::string ResolveNative(const std::string& native) {
    if (native.empty() || Exists(native)) return native;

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
        if (!part.empty() && part != "." && part != ".." && !Exists(candidate)) {
            bool found = false;
            if (DIR* d = ::opendir(folder.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (EqualNoCase(e->d_name, part.c_str())) {
                        candidate = done + e->d_name;
                        found = true;
                        break;
                    }
                }
                ::closedir(d);
            }
            if (!found) return done + native.substr(pos);  // the rest stays as given
        }
        done = candidate;
        if (slash >= native.size()) break;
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
    return Exists(there) ? there : std::string();
}

bool OpensForWriting(const char* mode) {
    return std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
}

}  // namespace

std::string ResolvePath(const char* gamePath) {
    std::string native = NativePath(gamePath);
    std::string here = ResolveNative(native);
    if (g_dataFolder.empty() || here.empty() || Exists(here)) return here;
    std::string there = ResolveInDataFolder(native);
    return there.empty() ? here : there;
}

std::string ResolveWritePath(const char* gamePath) { return ResolveNative(NativePath(gamePath)); }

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

bool FileExists(const char* gamePath) {
    if (!gamePath || !*gamePath) return false;
    std::string p = ResolvePath(gamePath);
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::FILE* OpenFile(const char* gamePath, const char* mode) {
    if (!gamePath || !*gamePath || !mode) return nullptr;
    std::string p = OpensForWriting(mode) ? ResolveWritePath(gamePath) : ResolvePath(gamePath);
    if (IsDirectory(p)) return nullptr;
    return std::fopen(p.c_str(), mode);
}

bool ReadWholeFile(const char* gamePath, std::vector<uint8_t>& out) {
    out.clear();
    std::FILE* f = OpenFile(gamePath, "rb");
    if (!f) return false;
    uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f);
        out.insert(out.end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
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

static bool ReplaceWholeFile(const char* gamePath, const void* data, size_t size) {
    ++g_replaceCount;  // counted before and after, so no reader keeps the old text
    struct Bump {
        ~Bump() { ++g_replaceCount; }
    } bump;
    script::ReplaceFault fault = g_replaceFault;
    g_replaceFault = script::ReplaceFault::None;
    if (!gamePath || !*gamePath || (size > 0 && !data)) return false;

    std::string target = ResolveWritePath(gamePath);
    // A link is kept: the file it points to is replaced.
    struct stat st;
    bool existed = false;
    mode_t oldMode = 0;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // A file we may not write in place is not replaced either: the
        // rename needs only the folder's permission, and "chmod 444" is how
        // a player keeps a file as it is.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
        existed = true;
        oldMode = st.st_mode & 07777;
    }

    std::string folder = FolderOf(target);
    size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A new name in the same folder, so the rename stays on one file system.
    std::string temp;
    int fd = -1;
    if (fault != script::ReplaceFault::Create) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = (folder == "/" ? std::string("/") : folder + "/") + "." + base + ".tmp" +
                   std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(attempt);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (ok) ok = fault != script::ReplaceFault::Rename && ::rename(temp.c_str(), target.c_str()) == 0;
    if (fault == script::ReplaceFault::Rename) errno = EIO;
    if (!ok) {
        int err = errno;  // the cause, for the caller's message
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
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
    if (!ReadWholeFile(there.c_str(), bytes)) return false;
    return ReplaceFile(native.c_str(), bytes.data(), bytes.size());
}

namespace script {
void FailNextReplace(ReplaceFault step) { g_replaceFault = step; }
}  // namespace script

}  // namespace plat
