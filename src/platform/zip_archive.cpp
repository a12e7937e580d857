// Zip files through libzip, with every count, size and name checked first.
#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/ascii.h"
#include "platform/files.h"

namespace plat {

using formats::SameNoCase;

namespace {

// Zip numbers are stored low byte first. Reading them byte by byte works at any alignment and on
// any machine: 34 12 gives 0x1234. The caller must make sure that the bytes are there.
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
uint64_t Le64(const uint8_t* p) { return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

// The most an end record (22 bytes and a comment of up to 65535) and the
// zip64 locator before it (20) take at the end of a file.
constexpr size_t kTailBytes = 22 + 65535 + 20;
// The fixed part of a zip64 end record. A record must have at least this much room before the end
// of the file.
constexpr size_t kZip64RecordBytes = 56;

// Unix file types in the top half of an entry's external attributes.
constexpr uint32_t kTypeMask = 0170000, kTypeLink = 0120000, kTypeFile = 0100000, kTypeFolder = 0040000;
// The folder bit of DOS attributes, used for entries that were not made on Unix.
constexpr uint32_t kDosFolder = 0x10;

}  // namespace

// The detail d is a file name for some faults and a size, a count or a reason for others; each
// sentence is worded for its kind.
std::string ZipFaultText(ZipFault fault, const std::string& d) {
    switch (fault) {
    case ZipFault::None: return "";
    case ZipFault::Unreadable: return "the zip file cannot be read (" + d + ")";
    case ZipFault::TooLarge: return "the zip file is too large (" + d + ")";
    case ZipFault::NotAZip: return "not a zip file that can be read (" + d + ")";
    case ZipFault::TooManyFiles: return "the zip file holds too many files (" + d + ")";
    case ZipFault::FileTooLarge: return "a file in the zip unpacks to too much: " + d;
    case ZipFault::TooMuchInAll: return "the zip's files unpack to too much in all (" + d + ")";
    case ZipFault::Bomb: return "a zip bomb: " + d + " unpacks to far more than it takes in the zip";
    case ZipFault::NameOutside: return "a name in the zip leads out of it: " + d;
    case ZipFault::BadName: return "a name in the zip that is not a file name: " + d;
    case ZipFault::Link: return "the zip holds a link: " + d;
    case ZipFault::NotAFile: return "the zip holds something that is not a file: " + d;
    case ZipFault::Encrypted: return "the zip holds an encrypted file: " + d;
    case ZipFault::Damaged: return "a file in the zip is damaged: " + d;
    }
    return "";
}

// Splits the name at both kinds of slash and joins the parts with '/', leaving out empty ones and
// ".". So "a\b//./c" becomes "a/b/c". On a fault clean may hold the parts read so far and must not
// be used.
ZipFault CheckInsideName(const std::string& name, std::string& clean) {
    clean.clear();
    if (name.empty()) return ZipFault::BadName;
    if (name.size() > kZipMaxNameBytes) return ZipFault::BadName;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return ZipFault::BadName;
    // A leading slash is an absolute path, and a colon could name a drive or a stream on other
    // systems, so it is refused anywhere in the name.
    if (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return ZipFault::NameOutside;
    int depth = 0;
    size_t pos = 0;
    // The test includes the end itself: after a trailing slash there is one last empty part, which
    // is passed over. When no separator is left, pos becomes size + 1 and the loop stops.
    while (pos <= name.size()) {
        size_t end = name.find_first_of("/\\", pos);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(pos, end - pos);
        // Refused wherever it stands: even "a/../b", which would stay inside, is not resolved.
        if (part == "..") return ZipFault::NameOutside;
        if (!part.empty() && part != ".") {
            if (!clean.empty()) {
                clean += '/';
                // Counts the separators, not the parts, so a name may have one part more than
                // kZipMaxDepth.
                if (++depth > kZipMaxDepth) return ZipFault::BadName;
            }
            clean += part;
        }
        pos = end + 1;
    }
    // A name such as "./" has no part left and names nothing.
    return clean.empty() ? ZipFault::BadName : ZipFault::None;
}

// Finds the number of files the archive claims to hold, from its last tailSize bytes alone. The
// two sizes also turn a position in the file into a check against its end. zip64RecordAt stays 0
// when there is no zip64 locator.
bool ZipDeclaredEntries(const uint8_t* tail, size_t tailSize, uint64_t fileSize, uint64_t& entries,
                        uint64_t& zip64RecordAt) {
    entries = 0;
    zip64RecordAt = 0;
    if (!tail || tailSize < 22 || tailSize > fileSize) return false;
    // the last end record in the file (a comment may hold the signature too:
    // the one whose comment runs exactly to the end is the real one)
    size_t at = tailSize - 22;
    // Goes back byte by byte from the last place where an end record fits. As at never exceeds
    // tailSize - 22, every read of the record stays within the tail.
    for (;;) {
        const uint8_t* p = tail + at;
        if (Le32(p) == 0x06054b50 && at + 22 + Le16(p + 20) == tailSize) break;
        if (at == 0) return false;
        --at;
    }
    const uint8_t* e = tail + at;
    entries = Le16(e + 10);
    // A field with all its bits set says that the true value was too large for it and stands in
    // the zip64 record.
    const bool zip64 = Le16(e + 10) == 0xFFFF || Le16(e + 8) == 0xFFFF || Le32(e + 12) == 0xFFFFFFFFu ||
                       Le32(e + 16) == 0xFFFFFFFFu;
    // The locator sits right before the end record, 20 bytes long, with the place of the zip64
    // record at its byte 8. It is followed even when no field above asks for it.
    if (at >= 20 && Le32(e - 20) == 0x07064b50) {
        zip64RecordAt = Le64(e - 20 + 8);
        // Compared first and subtracted after, since the unsigned difference would wrap round for
        // a place past the end.
        if (zip64RecordAt > fileSize || fileSize - zip64RecordAt < kZip64RecordBytes) return false;
    } else if (zip64) {
        return false;  // a zip64 count without its record
    }
    return true;
}

// Owns libzip's archive, so that dropping handle_ closes it on every path.
struct ZipArchive::Handle {
    zip_t* zip = nullptr;
    ~Handle() {
        if (zip) zip_discard(zip);  // read only: nothing to write back
    }
};

// Both are defined here because the owning pointer needs the full Handle type to destroy it, and
// only this file has it.
ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

// Keeps the reason and empties the archive, so that after a failure there is no entry to find and
// nothing to read. It always returns false, so that callers can return its result directly.
bool ZipArchive::Fail(ZipFault fault, const std::string& detail) {
    fault_ = fault;
    detail_ = detail;
    handle_.reset();
    files_.clear();
    return false;
}

namespace {

std::string LibzipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text belongs to the error object and has to be copied before zip_error_fini frees it.
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// The count a zip64 end record gives (56 bytes at its place).
bool Zip64Count(const uint8_t* record, uint64_t& entries) {
    if (Le32(record) != 0x06064b50) return false;
    entries = Le64(record + 32);
    return true;
}

}  // namespace

// The steps go from cheap to costly: the kind of file, its size, the count of its entries, and
// only then libzip. Until zip_fdopen succeeds the descriptor is ours, so each failure before that
// closes it.
bool ZipArchive::OpenFile(const std::string& nativePath) {
    fault_ = ZipFault::None;
    detail_.clear();
    files_.clear();
    bytes_.clear();
    handle_.reset();
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang here, before fstat
    // can see what it is. O_NOCTTY keeps a terminal from becoming the program's own.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Fail(ZipFault::Unreadable, errno == ENOENT ? "no such file" : std::strerror(errno));
    struct stat st;
    // Asks about the open descriptor rather than the path, so the file tested is the one that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(ZipFault::Unreadable, "not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kZipMaxArchiveBytes) {
        ::close(fd);
        return Fail(ZipFault::TooLarge, SizeText(size) + ", more than the " + SizeText(kZipMaxArchiveBytes) +
                                            " a campaign may take");
    }
    // the count the index declares, before libzip reads (and allocates for) it
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kTailBytes));
    // A file shorter than an end record passes through here too; ZipDeclaredEntries refuses
    // anything under 22 bytes.
    std::vector<uint8_t> tail(tailSize);
    uint64_t entries = 0, zip64At = 0;
    const bool tailRead = ::pread(fd, tail.data(), tailSize, static_cast<off_t>(size - tailSize)) ==
                          static_cast<ssize_t>(tailSize);
    if (!tailRead || !ZipDeclaredEntries(tail.data(), tailSize, size, entries, zip64At)) {
        ::close(fd);
        return Fail(ZipFault::NotAZip, "no end record");
    }
    // The 16-bit count of the plain end record cannot go above 65535, so the 64-bit one from this
    // record replaces it before the limit is applied.
    if (zip64At) {
        uint8_t record[kZip64RecordBytes];
        if (::pread(fd, record, sizeof record, static_cast<off_t>(zip64At)) != static_cast<ssize_t>(sizeof record) ||
            !Zip64Count(record, entries)) {
            ::close(fd);
            return Fail(ZipFault::NotAZip, "a damaged zip64 end record");
        }
    }
    if (entries > kZipMaxEntries) {
        ::close(fd);
        return Fail(ZipFault::TooManyFiles, std::to_string(entries) + ", more than " + std::to_string(kZipMaxEntries));
    }
    int error = 0;
    zip_t* zip = zip_fdopen(fd, 0, &error);
    if (!zip) {
        ::close(fd);  // left to us on failure
        return Fail(ZipFault::NotAZip, LibzipError(error));
    }
    handle_ = std::make_unique<Handle>();
    // From here on the descriptor belongs to libzip and is closed with the archive.
    handle_->zip = zip;
    return CheckIndex();
}

bool ZipArchive::OpenBytes(const uint8_t* data, size_t size) {
    fault_ = ZipFault::None;
    detail_.clear();
    files_.clear();
    // The old archive may still read from bytes_, so it is closed before the buffer is filled
    // anew.
    handle_.reset();
    if (size > kZipMaxArchiveBytes) return Fail(ZipFault::TooLarge, SizeText(size));
    // A private copy, so the caller may free its data at once. libzip reads straight from this
    // buffer, which must not change while the archive is open.
    bytes_.assign(data, data + size);
    const size_t tailSize = std::min<size_t>(size, kTailBytes);
    uint64_t entries = 0, zip64At = 0;
    if (!ZipDeclaredEntries(bytes_.data() + size - tailSize, tailSize, size, entries, zip64At))
        return Fail(ZipFault::NotAZip, "no end record");
    // ZipDeclaredEntries has made sure that a whole record fits between this place and the end.
    if (zip64At && !Zip64Count(bytes_.data() + zip64At, entries))
        return Fail(ZipFault::NotAZip, "a damaged zip64 end record");
    if (entries > kZipMaxEntries)
        return Fail(ZipFault::TooManyFiles, std::to_string(entries) + ", more than " + std::to_string(kZipMaxEntries));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (!source) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Fail(ZipFault::NotAZip, why);
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        // The archive takes over the source only when opening succeeds; until then freeing it is
        // up to us.
        zip_source_free(source);
        return Fail(ZipFault::NotAZip, why);
    }
    zip_error_fini(&error);
    handle_ = std::make_unique<Handle>();
    handle_->zip = zip;
    return CheckIndex();
}

// Looks at every entry before any is unpacked, and the first bad one refuses the whole archive.
// Folders are checked but not listed, so files_ holds files only.
bool ZipArchive::CheckIndex() {
    zip_t* zip = handle_->zip;
    const zip_int64_t n = zip_get_num_entries(zip, 0);
    if (n < 0) return Fail(ZipFault::NotAZip, "no index");
    // Checked again with libzip's own count, as the earlier one was only what the end record
    // claimed.
    if (static_cast<uint64_t>(n) > kZipMaxEntries)
        return Fail(ZipFault::TooManyFiles, std::to_string(n) + ", more than " + std::to_string(kZipMaxEntries));
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name)
            return Fail(ZipFault::NotAZip, "an entry without a name");
        // the name as libzip reads it (CP437 names turned into UTF-8), and its
        // bytes as stored: both must be a name inside (a control byte is
        // one whatever the guess makes of it)
        const std::string raw = st.name;
        const char* stored = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const bool folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
        std::string clean, asStored;
        // Both forms must pass, but only the converted one is kept, in clean. The stored bytes
        // come first, so their fault is the one reported when both fail.
        ZipFault nameFault = stored ? CheckInsideName(stored, asStored) : ZipFault::BadName;
        if (nameFault == ZipFault::None) nameFault = CheckInsideName(raw, clean);
        if (nameFault != ZipFault::None) return Fail(nameFault, raw);
        // what kind of entry: a link never, only files and folders
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &attributes) != 0)
            return Fail(ZipFault::NotAZip, "an entry without attributes: " + raw);
        bool isFolder = folder;
        if (system == ZIP_OPSYS_UNIX) {
            // For example, attributes of 0xA1FF0000 give 0xA1FF, and the mask leaves 0xA000, which
            // is octal 0120000: a link.
            const uint32_t type = (attributes >> 16) & kTypeMask;
            if (type == kTypeLink) return Fail(ZipFault::Link, raw);
            if (type == kTypeFolder) isFolder = true;
            else if (type != 0 && type != kTypeFile) return Fail(ZipFault::NotAFile, raw);
            // The name ends like a folder's but the type says file. Such an entry could be read
            // either way, so it is refused.
            if (folder && type == kTypeFile) return Fail(ZipFault::NotAFile, raw);
        } else if (attributes & kDosFolder) {
            isFolder = true;
        }
        if (isFolder) {
            // A folder has no contents; one that claims some is not what it says.
            if ((st.valid & ZIP_STAT_SIZE) && st.size != 0) return Fail(ZipFault::NotAFile, raw);
            continue;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return Fail(ZipFault::Encrypted, raw);
        // The limits below and the check in Read all build on these fields, so an entry without
        // them cannot be judged.
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD))
            return Fail(ZipFault::NotAZip, "an entry without its sizes: " + raw);
        if (!zip_compression_method_supported(st.comp_method, 0))
            return Fail(ZipFault::NotAZip, "packed in a way that cannot be unpacked: " + raw);
        if (st.size > kZipMaxFileBytes) return Fail(ZipFault::FileTooLarge, raw + " (" + SizeText(st.size) + ")");
        // The ratio counts only from kZipRatioFloor up, as small files of repeated bytes can
        // shrink a great deal quite normally. A packed size of 0 counts as 1, to avoid dividing by
        // zero.
        if (st.size >= kZipRatioFloor && st.size / std::max<uint64_t>(st.comp_size, 1) > kZipMaxRatio)
            return Fail(ZipFault::Bomb, raw + " (" + SizeText(st.comp_size) + " to " + SizeText(st.size) + ")");
        // Each size is within kZipMaxFileBytes by now and the sum is tested at every step, so it
        // goes past the limit by one file at most before the loop ends.
        total += st.size;
        if (total > kZipMaxTotalBytes) return Fail(ZipFault::TooMuchInAll, "more than " + SizeText(kZipMaxTotalBytes));
        ZipEntry e;
        e.name = clean;
        e.size = st.size;
        e.packed = st.comp_size;
        // libzip's number for the entry, which Read needs. It differs from the place in files_ as
        // soon as a folder comes before it.
        e.index = static_cast<uint64_t>(i);
        files_.push_back(std::move(e));
    }
    return true;
}

// An exact match wins at once. Otherwise the first name in byte order among those that differ only
// in case is taken, so the order in the zip does not matter: asked for "MAPS/A" with "maps/a" and
// "Maps/a" there, it gives "Maps/a". The pointer holds until the archive is opened again.
const ZipEntry* ZipArchive::Find(const std::string& name) const {
    std::string clean;
    if (CheckInsideName(name, clean) != ZipFault::None) return nullptr;
    const ZipEntry* best = nullptr;
    for (const ZipEntry& e : files_) {
        if (e.name == clean) return &e;
        if (SameNoCase(e.name, clean) && (!best || e.name < best->name)) best = &e;
    }
    return best;
}

bool ZipArchive::Read(const ZipEntry& entry, std::vector<uint8_t>& out, size_t maxBytes, std::string& why) const {
    out.clear();
    why.clear();
    if (!handle_) {
        why = "the zip is not open";
        return false;
    }
    // Tested before anything is unpacked, which also bounds the memory reserved below.
    if (entry.size > maxBytes) {
        why = "too large: " + SizeText(entry.size) + ", more than the " + SizeText(maxBytes) +
              " a file of its kind ever holds";
        return false;
    }
    // Held until the end, because the open entry reads through the shared archive and two reads at
    // once would disturb each other.
    std::lock_guard<std::mutex> lock(mutex_);
    zip_file_t* f = zip_fopen_index(handle_->zip, entry.index, 0);
    if (!f) {
        why = std::string("cannot be unpacked (") + zip_strerror(handle_->zip) + ")";
        return false;
    }
    out.reserve(static_cast<size_t>(entry.size));
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            why = std::string("damaged (") + zip_file_strerror(f) + ")";
            ok = false;
            break;
        }
        if (n == 0) break;
        // Tested before the bytes are added, so out never grows past the size in the index,
        // whatever the packed data holds.
        if (out.size() + static_cast<size_t>(n) > entry.size) {  // more than its index says
            why = "damaged (it unpacks to more than its size)";
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    zip_fclose(f);
    // Ending early is no error to the loop above, so a short result is caught here.
    if (ok && out.size() != entry.size) {
        why = "damaged (it unpacks to less than its size)";
        ok = false;
    }
    if (!ok) {
        // A failed read leaves no partial data behind, and its memory is given back as well.
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}

}  // namespace plat
