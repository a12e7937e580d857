// Files by the game's names, on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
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

std::string ResolvePath(const char* gamePath) {
    std::string native = NativePath(gamePath);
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
    return ::chdir(ResolvePath(path).c_str()) == 0;
}

bool FileExists(const char* gamePath) {
    if (!gamePath || !*gamePath) return false;
    std::string p = ResolvePath(gamePath);
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::FILE* OpenFile(const char* gamePath, const char* mode) {
    if (!gamePath || !*gamePath || !mode) return nullptr;
    std::string p = ResolvePath(gamePath);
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

    std::string target = ResolvePath(gamePath);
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
        if (S_ISDIR(st.st_mode)) return false;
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
    if (fd < 0) return false;

    bool ok = fault != script::ReplaceFault::Write && WriteAll(fd, data, size);
    if (ok && existed) ::fchmod(fd, oldMode);
    if (ok) ok = fault != script::ReplaceFault::Sync && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = fault != script::ReplaceFault::Rename && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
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
        folder = ResolvePath(folder.c_str());
    }
    if (mask.empty()) return names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!MatchPattern(mask.c_str(), e->d_name)) continue;
        if (!IsRegularFile(folder + "/" + e->d_name)) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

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
    return !url.empty();
}

namespace script {
void FailNextReplace(ReplaceFault step) { g_replaceFault = step; }
}  // namespace script

}  // namespace plat
