// A .zip read in place (libzip), as a player's campaign comes: its index is
// checked whole before any file of it is read, and nothing in it is trusted.
//
// Refused, with the reason (ZipFault and the name concerned):
//  - a file that is not a regular file, or larger than kZipMaxArchiveBytes;
//  - more entries than kZipMaxEntries (counted from the end record before
//    libzip reads the central directory, so a forged count allocates nothing);
//  - a file that unpacks to more than kZipMaxFileBytes, all files together to
//    more than kZipMaxTotalBytes, or a file of at least kZipRatioFloor bytes
//    that unpacks to more than kZipMaxRatio times what it takes in the zip
//    (a zip bomb);
//  - a name that is absolute ("/x", "\x", "C:x"), holds a ".." part, a
//    control character, more than kZipMaxNameBytes bytes or more than
//    kZipMaxDepth folders;
//  - an entry that is a link (Unix mode in its attributes), a device, a FIFO
//    or anything but a file or a folder;
//  - an encrypted entry, or one packed in a way libzip cannot unpack.
// A file is read only up to the size its index gives, whatever its data
// says; one that unpacks to more or less than that is refused as damaged.
//
// Names inside are compared with '/' between their parts, and looked up as
// the game looks up its own files: the exact name first, else the one that
// matches without regard to letter case and comes first in byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

constexpr uint64_t kZipMaxArchiveBytes = uint64_t{256} << 20;
constexpr uint32_t kZipMaxEntries = 4096;
constexpr uint64_t kZipMaxFileBytes = uint64_t{128} << 20;
constexpr uint64_t kZipMaxTotalBytes = uint64_t{512} << 20;
constexpr uint64_t kZipMaxRatio = 200;
constexpr uint64_t kZipRatioFloor = uint64_t{1} << 20;
constexpr size_t kZipMaxNameBytes = 240;
constexpr int kZipMaxDepth = 8;

enum class ZipFault : uint8_t {
    None,
    Unreadable,     // the file cannot be opened or is not a regular file (detail: why)
    TooLarge,       // the zip itself
    NotAZip,        // no end record, a damaged index (detail: libzip's words)
    TooManyFiles,   // detail: the count
    FileTooLarge,   // one file unpacks to too much (detail: its name)
    TooMuchInAll,   // all files together
    Bomb,           // unpacks to far more than it holds (detail: its name)
    NameOutside,    // an absolute name or one with ".." (detail: the name)
    BadName,        // control characters, too long, too deep (detail: the name)
    Link,           // a link (detail: its name)
    NotAFile,       // a device, a FIFO, ... (detail: its name)
    Encrypted,      // detail: its name
    Damaged,        // a file that does not unpack as its index says (detail: its name)
};
// A short English sentence for the log and the command line.
std::string ZipFaultText(ZipFault fault, const std::string& detail);

struct ZipEntry {
    std::string name;    // '/' between parts, no trailing '/'
    uint64_t size = 0;   // unpacked
    uint64_t packed = 0;
    uint64_t index = 0;  // in the archive
};

class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // A zip file by its native path. False with the fault and its detail.
    bool OpenFile(const std::string& nativePath);
    // A zip held in memory (copied), as the fuzzer and tests give it.
    bool OpenBytes(const uint8_t* data, size_t size);

    ZipFault Fault() const { return fault_; }
    const std::string& FaultDetail() const { return detail_; }

    // The files (folders are not listed), in the archive's order.
    const std::vector<ZipEntry>& Files() const { return files_; }
    // The file of that name ('/' or '\' between parts), or null.
    const ZipEntry* Find(const std::string& name) const;
    // Unpacks a file; false (with why) when it holds more than maxBytes, is
    // damaged or cannot be read. Safe to call from several threads.
    bool Read(const ZipEntry& entry, std::vector<uint8_t>& out, size_t maxBytes, std::string& why) const;

private:
    bool Fail(ZipFault fault, const std::string& detail);
    bool CheckIndex();
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::vector<uint8_t> bytes_;  // OpenBytes: the zip itself
    std::vector<ZipEntry> files_;
    ZipFault fault_ = ZipFault::None;
    std::string detail_;
    mutable std::mutex mutex_;
};

// The entries a zip's end record declares, read from its last bytes without
// libzip (the zip64 record too when there is one); false when there is no
// end record. For the check before the index is read.
bool ZipDeclaredEntries(const uint8_t* tail, size_t tailSize, uint64_t fileSize, uint64_t& entries,
                        uint64_t& zip64RecordAt);

// Whether a name from a zip (or a folder) may stand inside a campaign: not
// absolute, no drive, no ".." part, no control character, at most
// kZipMaxNameBytes bytes and kZipMaxDepth folders deep. `clean` gets it with
// '/' between its parts, "." and empty parts dropped. Returns the fault
// (None when it may).
ZipFault CheckInsideName(const std::string& name, std::string& clean);

}  // namespace plat
