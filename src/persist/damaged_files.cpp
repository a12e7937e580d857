/*
 * Makes the copy that has to exist before an unreadable file may be written over: it reads the
 * whole file, picks a copy name, writes the bytes there and logs the outcome. The original is only
 * read, so after a false result it still stands as it was.
 */
#include "persist/damaged_files.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/fixed_text.h"
#include "core/log.h"
#include "platform/files.h"

namespace {
constexpr int kCopies = 10;
}  // namespace

bool KeepDamagedFile(const char* name, std::string* keptAs) {
    if (keptAs) keptAs->clear();
    std::vector<uint8_t> bytes;
    if (!plat::FileExists(name)) return true;
    FixedText<512> line;
    if (!plat::ReadWholeFile(name, bytes)) {
        if (errno == EINVAL) return true;  // a FIFO or a device, no file: it holds nothing to keep
        line.format("FAILED to keep a copy of the damaged %s (%s); it is left as it is", name, std::strerror(errno));
        LogMessage(line.c_str());
        return false;
    }
    if (bytes.empty()) return true;
    std::string copy;
    // With all ten names taken the loop runs out and copy still holds the last name built,
    // ".damaged.9", which is then replaced.
    for (int i = 0; i < kCopies; ++i) {
        copy = std::string(name) + ".damaged";
        if (i > 0) copy += "." + std::to_string(i);
        if (!plat::FileExists(copy.c_str())) break;
    }
    if (!plat::ReplaceFile(copy.c_str(), bytes.data(), bytes.size())) {
        line.format("FAILED to keep a copy of the damaged %s as %s (%s); it is left as it is", name, copy.c_str(),
                    std::strerror(errno));
        LogMessage(line.c_str());
        return false;
    }
    line.format("WARNING: %s could not be read whole; its old bytes are kept in %s", name, copy.c_str());
    LogMessage(line.c_str());
    if (keptAs) *keptAs = copy;
    return true;
}
