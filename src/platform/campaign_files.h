// The files of a player's campaign: one folder, or one .zip holding such a
// folder (read in place, platform/zip_archive.h). A campaign comes from
// anywhere, so it is read as hostile input: every name is confined to it
// (ConfineName, then no link in a folder may lead out of it, and a zip holds
// no link at all), every file is a regular file read within the limit of
// its kind, and nothing is ever written into it.
//
// While a campaign is played, its files stand in front of the game's own
// (UseCampaignFiles): ReadWholeFile, OpenFile (reading), FileExists and
// ListFiles of platform/files.h look in it first, for the names a campaign
// may replace (CampaignMayReplace: the play's pictures, models, sound
// effects and music, never the menus' art, the font sheets, the menus'
// sounds or any file the game writes). Its own files that no game path
// names otherwise (its mission file, campaign.ini) are read by the game
// path kCampaignPrefix + name, which nothing but the campaign answers (a
// name a file gives can never reach it: ConfineName refuses ':').
// ResolvePath and ResolveWritePath never look into a campaign.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/zip_archive.h"

namespace plat {

// The game path of a file of the campaign being played: "campaign:mission.dat".
constexpr const char* kCampaignPrefix = "campaign:";

// Why a campaign's folder or zip cannot be read.
enum class CampaignFault : uint8_t {
    None,
    Unreadable,    // the folder or file cannot be opened (detail: why)
    NotAZip,       // detail: libzip's words
    TooLarge,      // the zip itself
    TooManyFiles,  // more than kZipMaxEntries files
    FileTooLarge,  // detail: the file
    TooMuchInAll,  // the zip's files together
    Bomb,          // detail: the file
    NameOutside,   // detail: the name
    BadName,       // detail: the name
    Link,          // a link in a zip (detail: its name)
    LinkOutside,   // a link in a folder that leads out of it (detail: its name)
    NotAFile,      // a FIFO, a device, a socket (detail: its name)
    Encrypted,     // detail: the file
    Damaged,       // detail: the file
};
CampaignFault FromZipFault(ZipFault fault);
// A short English sentence (log, command line).
std::string CampaignFaultText(CampaignFault fault, const std::string& detail);

class CampaignSource {
public:
    // Opens a campaign folder, or a .zip file (any other file is tried as a
    // zip too), by its native path. A zip's files may lie in one folder of
    // it (as zipping a campaign's folder makes them): that folder is the
    // campaign. Null, with the fault and its detail, when it cannot be read.
    static std::shared_ptr<CampaignSource> Open(const std::string& nativePath, CampaignFault& fault,
                                                std::string& detail);
    ~CampaignSource();

    bool IsZip() const { return zip_ != nullptr; }
    const std::string& Path() const { return path_; }
    // Every file it holds, relative to the campaign with '/' between parts.
    const std::vector<std::string>& Files() const { return names_; }
    // The file of a campaign-relative name ('/' or '\' between its parts),
    // as the game finds its own: the exact name first, else the first in
    // byte order that matches without regard to letter case. -1: none.
    int Find(const std::string& name) const;
    bool Holds(const std::string& name) const { return Find(name) >= 0; }
    // The file's bytes (a regular file, at most maxBytes); false with why.
    // Safe from several threads.
    bool Read(const std::string& name, std::vector<uint8_t>& out, size_t maxBytes, std::string& why) const;

private:
    CampaignSource() = default;
    std::string path_;
    std::string root_;  // folder: its real path
    std::unique_ptr<ZipArchive> zip_;
    std::vector<std::string> names_;
    std::vector<std::string> places_;     // folder: the real path of each file
    std::vector<uint64_t> zipEntries_;    // zip: the index into the archive's Files()
};

// The names in a folder (native path) that may be campaigns: folders and
// ".zip" files (links of the player's to either too), not hidden ones, in
// byte order, at most `max` of them.
std::vector<std::string> CampaignPlaces(const std::string& folder, size_t max);

// The campaign whose files stand in front of the game's own (null: none).
void UseCampaignFiles(std::shared_ptr<const CampaignSource> source);
std::shared_ptr<const CampaignSource> CampaignFiles();

// Whether a campaign may stand in for this game path (relative, '\' or '/'):
// a file in "Graphics\" (not in "Graphics\menu\", not the font sheets), a
// wave file in "Sound\" other than the menus' ("menu_*.wav"), or one of the
// music tracks "Sound\music_1.mid" .. "music_5.mid".
bool CampaignMayReplace(const std::string& gamePath);

// For files.cpp: the campaign's answer for a game path, when it has one.
// Returns false when the campaign has nothing to say (the game's own folders
// answer); true when it answered, with ok telling whether it was read.
bool ReadFromCampaign(const std::string& gamePath, std::vector<uint8_t>& out, size_t maxBytes, bool& ok,
                      std::string& why);
bool CampaignHolds(const std::string& gamePath, bool& held);
// The names of campaign files in `folder` (a game path, '/' between parts,
// no trailing '/') matching `mask` (as ListFiles matches), in byte order,
// for ListFiles.
std::vector<std::string> CampaignFilesIn(const std::string& folder, bool (*match)(const char*, const char*),
                                         const std::string& mask);

}  // namespace plat
