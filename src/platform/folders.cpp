/*
 * Makes one folder level, removes one non-folder entry and formats the local clock; paths only
 * pass through NativePath, so letter case must match.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files.h"

namespace plat {

bool MakeFolder(const char* gamePath) {
    const std::string path = NativePath(gamePath);
    if (path.empty()) return false;
    // EEXIST may also mean a plain file has the name, so the stat below decides.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const char* gamePath) {
    const std::string path = NativePath(gamePath);
    if (path.empty()) return false;
    struct stat st;
    // lstat sees a link itself, so a link to a folder is unlinked and its target stays.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string LocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return "00000000-000000";
    char text[32];
    // On 0 the buffer's contents are unspecified, so a same-length fallback is returned.
    if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) return "00000000-000000";
    return text;
}

}  // namespace plat
