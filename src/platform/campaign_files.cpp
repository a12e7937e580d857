// A campaign's folder or zip, read only and confined to itself.
#include "platform/campaign_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/ascii.h"
#include "platform/files.h"

namespace plat {

namespace {

using formats::SameNoCase;
// Lower case for comparing only; the names kept and handed out keep the spelling they have in the
// campaign.
std::string LowerText(const std::string& s) { return formats::LowerAscii(s); }

// Resolves links and dot parts to an absolute path. With a null buffer realpath allocates the
// result, which is freed here. A failure gives "", and errno still holds the cause, which Open
// puts into its detail.
std::string RealPath(const std::string& path) {
    std::string out;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        out = real;
        std::free(real);
    }
    return out;
}

// Both paths must be real paths already, since this compares text only. The '/' test keeps a
// neighbour with a longer name out: with root "/c/war", "/c/war/a.tga" is inside, but
// "/c/war2/a.tga" is not. The root itself does not count as inside either.
bool Inside(const std::string& root, const std::string& real) {
    return real.size() > root.size() + 1 && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// Walk asks this only after links, folders and regular files have been dealt with, so the last
// line is for whatever other kinds a system has.
const char* KindName(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// The walk of a campaign folder: every regular file (links followed only
// while they stay inside), bounded in count and depth.
struct FolderWalk {
    std::string root;  // real path
    // Parallel lists: names[i] is the campaign-relative name and places[i] the path where that
    // file really lies. The two differ for a file reached through a link. Always push to both.
    std::vector<std::string> names, places;
    CampaignFault fault = CampaignFault::None;
    std::string detail;
    // Entries met in the whole walk, folders included, not per folder, so many small folders
    // cannot get past the limit together.
    size_t seen = 0;

    // Keeps the first fault and returns false, so that a caller can return its result directly and
    // the outer levels of the walk just pass the false on.
    bool Fail(CampaignFault f, const std::string& d) {
        if (fault == CampaignFault::None) {
            fault = f;
            detail = d;
        }
        return false;
    }

    // Goes down depth first. `real` is where the folder lies on disk and `rel` the name the
    // campaign gives it, empty at the root. The first fault ends the whole walk, and Open then
    // drops what was gathered.
    bool Walk(const std::string& real, const std::string& rel, int depth) {
        DIR* d = ::opendir(real.c_str());
        if (!d) return Fail(CampaignFault::Unreadable, (rel.empty() ? std::string("the folder") : rel) + ": " +
                                                           std::strerror(errno));
        // The names are gathered first and the folder closed before going deeper, so only one
        // directory is open at a time however deep the tree is.
        std::vector<std::string> entries;
        while (dirent* e = ::readdir(d)) {
            // hidden files and folders (".git", ".DS_Store") are no part of a campaign
            if (e->d_name[0] == '.') continue;
            // Counted while listing, so a huge folder is given up before its names fill memory.
            if (++seen > kZipMaxEntries) {
                ::closedir(d);
                return Fail(CampaignFault::TooManyFiles, "more than " + std::to_string(kZipMaxEntries));
            }
            entries.emplace_back(e->d_name);
        }
        ::closedir(d);
        // readdir gives no fixed order; sorting makes the file list, and the fault reported first,
        // the same on each run.
        std::sort(entries.begin(), entries.end());
        for (const std::string& name : entries) {
            const std::string relName = rel.empty() ? name : rel + "/" + name;
            std::string clean;
            // The whole relative name is checked, not just its last part, and before anything is
            // done with the entry on disk.
            const ZipFault nameFault = CheckInsideName(relName, clean);
            if (nameFault != ZipFault::None) return Fail(FromZipFault(nameFault), relName);
            const std::string path = real + "/" + name;
            struct stat st;
            // lstat does not follow a link, so links show as links here and can be checked before
            // they are used.
            if (::lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
            std::string place = path;
            if (S_ISLNK(st.st_mode)) {
                // the maker's own link inside the campaign is fine; one that
                // leads out of it (or nowhere) is not
                place = RealPath(path);
                // The target is checked, but the file keeps the link's name: with "art" linking to
                // "stuff/art", the file "art/a.tga" has its place under stuff/art. A link to the
                // campaign's root is refused too, since Inside leaves out the root itself.
                if (place.empty() || !Inside(root, place)) return Fail(CampaignFault::LinkOutside, relName);
                // st described the link until now; it must describe the target for the folder and
                // file tests below.
                if (::stat(place.c_str(), &st) != 0) return Fail(CampaignFault::LinkOutside, relName);
            }
            if (S_ISDIR(st.st_mode)) {
                // This also ends a link that points back to a folder above it inside the campaign:
                // each round adds a level, until this limit or the entry limit stops the walk.
                if (depth >= kZipMaxDepth) return Fail(CampaignFault::BadName, relName);
                if (!Walk(place, relName, depth + 1)) return false;
            } else if (S_ISREG(st.st_mode)) {
                names.push_back(relName);
                places.push_back(place);
            } else {
                return Fail(CampaignFault::NotAFile, relName + " (" + KindName(st.st_mode) + ")");
            }
        }
        return true;
    }
};

// Reads a whole file of at most maxBytes. On failure `out` is empty and `why` is set; an empty
// file is a success with no bytes.
bool ReadRegular(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, std::string& why) {
    out.clear();
    // O_NONBLOCK keeps open from waiting for a writer if the path is a FIFO, and O_NOFOLLOW
    // refuses a link put in place of the last part after the path was resolved.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        why = errno == ENOENT ? "no such file" : std::strerror(errno);
        return false;
    }
    struct stat st;
    // fstat asks about the file that is open, so the answer holds for the bytes read below even if
    // the path is given to another file meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        why = "too large for a file of its kind";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Comes after the size check, so a file's claimed size cannot reserve more than maxBytes.
    out.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is taken before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        // Tested before the bytes are added, so `out` never holds more than maxBytes.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {  // it grew while it was read
            ::close(fd);
            out.clear();
            why = "too large for a file of its kind";
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

// Guards g_layer. It is held only while the pointer is copied or replaced, not while files are
// read.
std::mutex g_layerMutex;
std::shared_ptr<const CampaignSource> g_layer;

// The name under the campaign prefix, or "".
bool Prefixed(const std::string& gamePath, std::string& rest) {
    const size_t n = std::strlen(kCampaignPrefix);
    // Letter case counts: "campaign:mission.dat" gives "mission.dat", but "Campaign:mission.dat"
    // is no match, and CampaignMayReplace then refuses it for its ':'. `rest` is left alone when
    // there is no match.
    if (gamePath.compare(0, n, kCampaignPrefix) != 0) return false;
    rest = gamePath.substr(n);
    return true;
}

}  // namespace

// LinkOutside has no counterpart here, as it comes only from the folder walk. A new ZipFault needs
// a case of its own, or it is reported as Damaged by the last line.
CampaignFault FromZipFault(ZipFault f) {
    switch (f) {
    case ZipFault::None: return CampaignFault::None;
    case ZipFault::Unreadable: return CampaignFault::Unreadable;
    case ZipFault::TooLarge: return CampaignFault::TooLarge;
    case ZipFault::NotAZip: return CampaignFault::NotAZip;
    case ZipFault::TooManyFiles: return CampaignFault::TooManyFiles;
    case ZipFault::FileTooLarge: return CampaignFault::FileTooLarge;
    case ZipFault::TooMuchInAll: return CampaignFault::TooMuchInAll;
    case ZipFault::Bomb: return CampaignFault::Bomb;
    case ZipFault::NameOutside: return CampaignFault::NameOutside;
    case ZipFault::BadName: return CampaignFault::BadName;
    case ZipFault::Link: return CampaignFault::Link;
    case ZipFault::NotAFile: return CampaignFault::NotAFile;
    case ZipFault::Encrypted: return CampaignFault::Encrypted;
    case ZipFault::Damaged: return CampaignFault::Damaged;
    }
    return CampaignFault::Damaged;
}

// `d` is put in as it is: in brackets where it explains the cause, after a colon where it names
// the file. A new fault without a case here gives an empty text.
std::string CampaignFaultText(CampaignFault fault, const std::string& d) {
    switch (fault) {
    case CampaignFault::None: return "";
    case CampaignFault::Unreadable: return "it cannot be read (" + d + ")";
    case CampaignFault::NotAZip: return "not a zip file that can be read (" + d + ")";
    case CampaignFault::TooLarge: return "the zip file is too large (" + d + ")";
    case CampaignFault::TooManyFiles: return "it holds too many files (" + d + ")";
    case CampaignFault::FileTooLarge: return "a file in it is too large: " + d;
    case CampaignFault::TooMuchInAll: return "its files unpack to too much in all (" + d + ")";
    case CampaignFault::Bomb: return "a zip bomb: " + d + " unpacks to far more than it takes in the zip";
    case CampaignFault::NameOutside: return "a name in it leads out of it: " + d;
    case CampaignFault::BadName: return "a name in it that is not a file name: " + d;
    case CampaignFault::Link: return "the zip holds a link: " + d;
    case CampaignFault::LinkOutside: return "a link in it leads out of it: " + d;
    case CampaignFault::NotAFile: return "it holds something that is not a file: " + d;
    case CampaignFault::Encrypted: return "it holds an encrypted file: " + d;
    case CampaignFault::Damaged: return "a file in it is damaged: " + d;
    }
    return "";
}

CampaignSource::~CampaignSource() = default;

std::shared_ptr<CampaignSource> CampaignSource::Open(const std::string& nativePath, CampaignFault& fault,
                                                     std::string& detail) {
    // Both are reset first, so an earlier failure's values do not stay with the caller after a
    // success.
    fault = CampaignFault::None;
    detail.clear();
    std::shared_ptr<CampaignSource> s(new CampaignSource);
    s->path_ = nativePath;
    struct stat st;
    // the campaign's own place may be a link of the player's (campaigns/x -> ~/work/x)
    if (::stat(nativePath.c_str(), &st) != 0) {
        fault = CampaignFault::Unreadable;
        detail = errno == ENOENT ? "no such file or folder" : std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        FolderWalk walk;
        // The root must be a real path, because Inside compares it with real paths; the path as
        // given may go through a link and would then match none of them.
        walk.root = RealPath(nativePath);
        if (walk.root.empty() || !walk.Walk(walk.root, "", 0)) {
            fault = walk.root.empty() ? CampaignFault::Unreadable : walk.fault;
            detail = walk.root.empty() ? std::string(std::strerror(errno)) : walk.detail;
            return nullptr;
        }
        s->root_ = walk.root;
        s->names_ = std::move(walk.names);
        s->places_ = std::move(walk.places);
        return s;
    }
    auto zip = std::make_unique<ZipArchive>();
    if (!zip->OpenFile(nativePath)) {
        fault = FromZipFault(zip->Fault());
        detail = zip->FaultDetail();
        return nullptr;
    }
    // its files in one folder of the zip: that folder is the campaign
    const std::vector<ZipEntry>& files = zip->Files();
    // One shared first part is cut from the names: "war/mission.dat" and "war/graphics/a.tga" give
    // top "war" and cut 4, leaving "mission.dat" and "graphics/a.tga". A single file at the top,
    // or a second folder, leaves the names whole. The comparison is exact, so "War/" and "war/"
    // are two folders.
    std::string top;
    bool oneFolder = !files.empty();
    for (const ZipEntry& e : files) {
        const size_t slash = e.name.find('/');
        if (slash == std::string::npos) {
            oneFolder = false;
            break;
        }
        const std::string first = e.name.substr(0, slash);
        if (top.empty()) top = first;
        else if (first != top) {
            oneFolder = false;
            break;
        }
    }
    const size_t cut = oneFolder ? top.size() + 1 : 0;
    for (size_t i = 0; i < files.size(); ++i) {
        s->names_.push_back(files[i].name.substr(cut));
        // The archive still knows the file by its uncut name, so Read goes back to the entry by
        // this index. names_ and zipEntries_ must stay in step.
        s->zipEntries_.push_back(i);
    }
    s->zip_ = std::move(zip);
    return s;
}

int CampaignSource::Find(const std::string& name) const {
    // the one rule for names a file gives, then the campaign's own
    std::string confined, clean;
    if (!ConfineName("", name.c_str(), confined) || CheckInsideName(confined, clean) != ZipFault::None) return -1;
    // An exact match returns at once. Otherwise the smallest in byte order wins, whatever the
    // listing order: with "hill.tga" and "Hill.tga" held, "HILL.TGA" finds "Hill.tga", since 'H'
    // sorts before 'h'.
    int best = -1;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == clean) return static_cast<int>(i);
        if (SameNoCase(names_[i], clean) && (best < 0 || names_[i] < names_[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    }
    return best;
}

// Finds the name in the list made by Open, so a file added to the folder later is not found until
// the campaign is opened again.
bool CampaignSource::Read(const std::string& name, std::vector<uint8_t>& out, size_t maxBytes,
                          std::string& why) const {
    out.clear();
    why.clear();
    const int i = Find(name);
    if (i < 0) {
        why = "no such file in the campaign";
        return false;
    }
    if (zip_) return zip_->Read(zip_->Files()[zipEntries_[static_cast<size_t>(i)]], out, maxBytes, why);
    // a folder may have changed since it was listed: the file must still lie inside
    const std::string real = RealPath(places_[static_cast<size_t>(i)]);
    if (real.empty()) {
        why = "no such file";
        return false;
    }
    if (!Inside(root_, real)) {
        why = "it leads out of the campaign";
        return false;
    }
    // The resolved path is passed on, not the listed one: ReadRegular refuses a link as the last
    // part.
    return ReadRegular(real, out, maxBytes, why);
}

std::vector<std::string> CampaignPlaces(const std::string& folder, size_t max) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    size_t seen = 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        // With max 10 at most 224 entries that are not hidden are looked at. Past that the result
        // depends on the order readdir gives, as the sort comes after.
        if (++seen > 16 * max + 64) break;  // a folder of thousands of other things
        const std::string name = e->d_name;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder; a link to nowhere is
        // passed over.
        if (::stat((folder + "/" + name).c_str(), &st) != 0) continue;
        const bool zip = name.size() > 4 && LowerText(name.substr(name.size() - 4)) == ".zip";
        if (S_ISDIR(st.st_mode) || zip) names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    if (names.size() > max) names.resize(max);
    return names;
}

// Replaces the campaign for later calls. A thread in the middle of a read holds its own shared
// pointer, so the earlier source lives until that read ends.
void UseCampaignFiles(std::shared_ptr<const CampaignSource> source) {
    std::lock_guard<std::mutex> lock(g_layerMutex);
    g_layer = std::move(source);
}

std::shared_ptr<const CampaignSource> CampaignFiles() {
    std::lock_guard<std::mutex> lock(g_layerMutex);
    return g_layer;
}

// A list of what is allowed: a path that matches no rule below is refused. Everything is compared
// in lower case, and a file must lie in a folder, so a bare name is refused.
bool CampaignMayReplace(const std::string& gamePath) {
    std::string p = LowerText(NativePath(gamePath.c_str()));
    if (p.empty() || p[0] == '/' || p.find(':') != std::string::npos) return false;
    std::string clean;
    if (CheckInsideName(p, clean) != ZipFault::None) return false;
    const size_t slash = clean.find('/');
    if (slash == std::string::npos) return false;
    const std::string folder = clean.substr(0, slash), rest = clean.substr(slash + 1);
    if (folder == "graphics") {
        if (rest.compare(0, 5, "menu/") == 0) return false;  // the menus' art
        return rest != "font01.tga" && rest != "font02.tga";
    }
    // Only files directly in the folder count. "sound/shot.wav" passes and "sound/menu_ok.wav"
    // does not.
    if (folder == "sound" && rest.find('/') == std::string::npos) {
        const bool wave = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".wav") == 0;
        if (wave) return rest.compare(0, 5, "menu_") != 0;
        // The length 11 is "music_" (6), one digit and ".mid" (4), so "music_3.mid" passes while
        // "music_6.mid" and "music_12.mid" do not.
        return rest.size() == 11 && rest.compare(0, 6, "music_") == 0 && rest[6] >= '1' && rest[6] <= '5' &&
               rest.compare(7, 4, ".mid") == 0;
    }
    return false;
}

// A prefixed path is answered here in each case, even with a failure, so it does not fall through
// to the game's folders. Another path is answered only if the campaign may replace it and holds
// it.
bool ReadFromCampaign(const std::string& gamePath, std::vector<uint8_t>& out, size_t maxBytes, bool& ok,
                      std::string& why) {
    ok = false;
    std::string rest;
    const bool own = Prefixed(gamePath, rest);
    if (!own && !CampaignMayReplace(gamePath)) return false;
    // One copy of the pointer serves both Holds and Read, so both ask the same campaign even if
    // another is put in place between them.
    std::shared_ptr<const CampaignSource> layer = CampaignFiles();
    if (!layer) {
        if (!own) return false;
        why = "no campaign is being played";
        return true;
    }
    const std::string name = own ? rest : gamePath;
    if (!layer->Holds(name)) {
        if (!own) return false;  // the game's own file
        why = "no such file in the campaign";
        return true;
    }
    // Once the campaign holds the file, a failed read is still its answer: ok is false and `why`
    // tells the cause, and the game's own file does not step in.
    ok = layer->Read(name, out, maxBytes, why);
    return true;
}

bool CampaignHolds(const std::string& gamePath, bool& held) {
    held = false;
    std::string rest;
    const bool own = Prefixed(gamePath, rest);
    if (!own && !CampaignMayReplace(gamePath)) return false;
    std::shared_ptr<const CampaignSource> layer = CampaignFiles();
    if (!layer) return own;
    // The return value tells who answers, `held` whether the file is there. A prefixed name that
    // is missing returns true with held false; a missing replaceable one returns false, and the
    // game's folders are asked.
    held = layer->Holds(own ? rest : gamePath);
    return own || held;
}

std::vector<std::string> CampaignFilesIn(const std::string& folder, bool (*match)(const char*, const char*),
                                         const std::string& mask) {
    std::vector<std::string> out;
    std::shared_ptr<const CampaignSource> layer = CampaignFiles();
    if (!layer) return out;
    // The '/' at the end keeps "graphics" from matching a folder such as "graphics2".
    const std::string lowFolder = LowerText(folder) + "/";
    for (const std::string& n : layer->Files()) {
        if (n.size() <= lowFolder.size() || LowerText(n.substr(0, lowFolder.size())) != lowFolder) continue;
        const std::string base = n.substr(lowFolder.size());
        // A further '/' means the file lies in a subfolder, which is not listed.
        if (base.find('/') != std::string::npos || !match(mask.c_str(), base.c_str())) continue;
        // The same rule as for reading, so no name is listed that ReadFromCampaign would then
        // refuse.
        if (!CampaignMayReplace(folder + "/" + base)) continue;
        bool known = false;
        // Names that differ only in letter case are listed once, in the spelling met first. That
        // spelling is an exact name in the campaign, so Find gives that very file for it.
        for (const std::string& o : out) known = known || SameNoCase(o, base);
        if (!known) out.push_back(base);
    }
    std::sort(out.begin(), out.end());  // the same order whatever the zip's
    return out;
}

}  // namespace plat
