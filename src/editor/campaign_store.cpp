/*
 * Loads, copies and saves the campaigns the level editor works on, and keeps unsaved changes in a
 * recovery file. Levels from a player's folder, a shipped mission, an installed campaign or the
 * recovery file all pass through ReadMissionLevels, which borrows the game's global level records
 * and puts them back. CopyInstalledCampaign fills a new folder with everything but the campaign's
 * ini, so SaveCampaign has to follow before OpenPlayerCampaign can open that folder. Files are
 * written whole through plat::ReplaceFile, and most failures return false with the reason in
 * `why`.
 */
#include "editor/campaign_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fixed_text.h"
#include "core/log.h"
#include "formats/ascii.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "platform/campaign_files.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace editor {

namespace {

const char kHex[] = "0123456789abcdef";
// Counted in hex digits, two to a byte, so one "; ini " line holds 32 bytes.
constexpr size_t kHexPerLine = 64;
// One file of a campaign copied: as large as the game reads any picture or sound.
constexpr size_t kMaxCopiedFileBytes = plat::kMaxSoundFileBytes;

bool Write(const std::string& gamePath, const std::string& text, std::string& why) {
    if (plat::ReplaceFile(gamePath.c_str(), text.data(), text.size())) return true;
    why = gamePath + ": " + plat::LastReplaceError();
    return false;
}

// Relies on MakeFolder reporting success for a folder that is already there, since every save
// comes through here again.
bool MakeFolders(const std::string& gamePath) {
    // every part in turn: "campaigns", "campaigns\x", "campaigns\x\Graphics"
    for (size_t at = gamePath.find('\\'); ; at = gamePath.find('\\', at + 1)) {
        const std::string part = at == std::string::npos ? gamePath : gamePath.substr(0, at);
        if (!part.empty() && !plat::MakeFolder(part.c_str())) return false;
        if (at == std::string::npos) return true;
    }
}

// Takes only the small letters that kHex writes: 'c' gives 12, while 'C' gives -1 like any other
// character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string PlayerCampaignPath(const std::string& folder) { return std::string(kCampaignsFolder) + "\\" + folder; }

// Calls must not overlap: the game's records and the one static copy of them are shared by all
// callers. `out` is replaced even when the result is false.
bool ReadMissionLevels(const char* gamePath, std::vector<LevelData>& out, std::string& why) {
    // the reader fills the game's own records: they are put back afterwards
    static std::array<LevelData, MAX_LEVELS> kept;
    kept = Levels;
    const uint32_t keptCount = LevelCount, keptLevel = CurrentLevel;
    // Blank records first, so that nothing of the game's current mission can show through in the
    // levels read here.
    for (LevelData& L : Levels) L = LevelData{};
    LoadMissionFileFrom(gamePath);
    const MissionLoadReport& report = LastMissionLoadReport();
    out.clear();
    // Records count from 1 and `out` from 0: Levels[1] becomes out[0]. The second bound keeps n
    // inside the array, whatever LevelCount says.
    for (uint32_t n = 1; n <= LevelCount && n < uint32_t(MAX_LEVELS); ++n) out.push_back(CanonicalLevel(Levels[n]));
    // Put back before the checks below, so the failing returns leave the game's state as it was
    // too.
    Levels = kept;
    LevelCount = keptCount;
    CurrentLevel = keptLevel;
    if (!report.opened) {
        why = std::string(gamePath) + ": cannot be opened";
        return false;
    }
    if (out.empty()) {
        why = std::string(gamePath) + ": no level in it";
        return false;
    }
    return true;
}

// The ini is read and parsed first; a folder without a usable one is refused before its mission is
// looked at.
bool OpenPlayerCampaign(const std::string& folder, EditedCampaign& out, std::string& why) {
    const std::string base = PlayerCampaignPath(folder);
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile((base + "\\" + kCampaignIniName).c_str(), bytes, formats::kMaxCampaignIniBytes)) {
        why = base + "\\" + kCampaignIniName + ": " + plat::LastReadError();
        return false;
    }
    formats::CampaignIniFault fault;
    std::string detail;
    out = EditedCampaign{};
    if (!formats::ParseCampaignIni(bytes.data(), bytes.size(), out.ini, fault, detail)) {
        why = std::string(kCampaignIniName) + ": " + formats::CampaignIniFaultText(fault);
        return false;
    }
    return ReadMissionLevels((base + "\\" + kCampaignMissionName).c_str(), out.levels, why);
}

bool ShippedCampaignLevels(int gameType, std::vector<LevelData>& out, std::string& why) {
    const std::string name = MissionFilePath(gameType);
    // kCampaignGameType is refused even when MissionFilePath has a path for it.
    if (name.empty() || gameType == kCampaignGameType) {
        why = "no shipped campaign of that number";
        return false;
    }
    return ReadMissionLevels(name.c_str(), out, why);
}

bool CopyInstalledCampaign(const std::string& nativePath, const std::string& folder, EditedCampaign& out,
                           std::string& why) {
    plat::CampaignFault fault;
    std::string detail;
    const std::shared_ptr<plat::CampaignSource> source = plat::CampaignSource::Open(nativePath, fault, detail);
    if (!source) {
        why = plat::CampaignFaultText(fault, detail);
        return false;
    }
    out = EditedCampaign{};
    std::vector<uint8_t> bytes;
    // The ini is parsed and the mission read before any folder is made, so a source that fails in
    // either leaves nothing on disk.
    if (!source->Read(kCampaignIniName, bytes, formats::kMaxCampaignIniBytes, why)) return false;
    formats::CampaignIniFault iniFault;
    if (!formats::ParseCampaignIni(bytes.data(), bytes.size(), out.ini, iniFault, detail)) {
        why = std::string(kCampaignIniName) + ": " + formats::CampaignIniFaultText(iniFault);
        return false;
    }
    if (!source->Read(kCampaignMissionName, bytes, kMaxCampaignMissionBytes, why)) return false;
    const std::string base = PlayerCampaignPath(folder);
    if (!MakeFolders(base)) {
        why = base + ": the folder cannot be made";
        return false;
    }
    // the levels through the game's own reader, from the copy
    const std::string mission = base + "\\" + kCampaignMissionName;
    if (!Write(mission, std::string(bytes.begin(), bytes.end()), why)) return false;
    if (!ReadMissionLevels(mission.c_str(), out.levels, why)) return false;
    // The mission is already written. The ini is held parsed in out.ini and reaches the disk
    // through SaveCampaign.
    for (const std::string& name : source->Files()) {
        if (name == kCampaignIniName || name == kCampaignMissionName) continue;
        std::string confined;
        // A name that cannot be confined to the new folder is passed over and the copy goes on; a
        // failed read or write ends it, leaving the files copied so far.
        if (!plat::ConfineName((base + "\\").c_str(), name.c_str(), confined)) continue;
        std::string inside = confined;
        // MakeFolders and the search for the last separator know only '\'.
        std::replace(inside.begin(), inside.end(), '/', '\\');
        const size_t slash = inside.rfind('\\');
        if (slash != std::string::npos && !MakeFolders(inside.substr(0, slash))) {
            why = inside + ": the folder cannot be made";
            return false;
        }
        if (!source->Read(name, bytes, kMaxCopiedFileBytes, why)) return false;
        if (!plat::ReplaceFile(inside.c_str(), bytes.data(), bytes.size())) {
            why = inside + ": " + plat::LastReplaceError();
            return false;
        }
    }
    return true;
}

// Turns a title into an unused folder name: "My Game! 2" becomes "my-game-2", since a run of other
// characters gives a single '-' and none at the start. If that is taken, "my-game-2-2" is tried
// next, up to "-999"; after that the result is empty.
std::string FreeCampaignId(const std::string& base, const std::vector<std::string>& takenIds) {
    std::string stem;
    for (char c : base) {
        const char l = formats::LowerAscii(c);
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) stem += l;
        else if (!stem.empty() && stem.back() != '-') stem += '-';
        // Cut at 30 characters, which leaves room for the number: the longest id tried has 34.
        if (stem.size() >= 30) break;
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    if (stem.empty()) stem = "my-campaign";
    for (int n = 1; n < 1000; ++n) {
        std::string id = stem;
        if (n > 1) id += "-" + std::to_string(n);
        if (!formats::ValidCampaignId(id)) continue;
        if (std::find(takenIds.begin(), takenIds.end(), id) != takenIds.end()) continue;
        const std::string path = PlayerCampaignPath(id);
        // A plain file or a .zip of that name blocks the id as well as a folder does.
        if (plat::IsFolder(plat::NativePath(path.c_str())) || plat::FileExists(path.c_str()) ||
            plat::FileExists((path + ".zip").c_str()))
            continue;
        return id;
    }
    return std::string();
}

bool SaveCampaign(const std::string& folder, const EditedCampaign& campaign, std::string& why) {
    const std::string base = PlayerCampaignPath(folder);
    // The id is checked before MakeFolders runs, so a bad one creates nothing.
    if (!formats::ValidCampaignId(folder) || !MakeFolders(base)) {
        why = base + ": the folder cannot be made";
        return false;
    }
    // The mission goes before the ini: a new folder cannot be opened as a campaign until its
    // levels are in place.
    if (!Write(base + "\\" + kCampaignMissionName, MissionText(campaign.levels), why)) return false;
    return Write(base + "\\" + kCampaignIniName, formats::CampaignIniText(campaign.ini), why);
}

std::vector<std::string> MadeCampaigns() {
    std::vector<std::string> out;
    std::vector<uint8_t> bytes;
    if (!plat::FileExists(kMadeCampaignsFileName) ||
        !plat::ReadWholeFile(kMadeCampaignsFileName, bytes, size_t{64} << 10))
        return out;
    std::string line;
    // One step past the end supplies a final '\n', so a last line without a line break still
    // counts.
    for (size_t i = 0; i <= bytes.size(); ++i) {
        const char c = i < bytes.size() ? static_cast<char>(bytes[i]) : '\n';
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (formats::ValidCampaignId(line) && std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
        line.clear();
    }
    return out;
}

// Rewrites the whole list from what MadeCampaigns accepted, so invalid and repeated lines drop
// out. A folder already listed needs no write.
bool NoteMadeCampaign(const std::string& folder) {
    std::vector<std::string> made = MadeCampaigns();
    if (std::find(made.begin(), made.end(), folder) != made.end()) return true;
    made.push_back(folder);
    std::string text;
    for (const std::string& f : made) text += f + "\r\n";
    return plat::ReplaceFile(kMadeCampaignsFileName, text.data(), text.size());
}

// Builds a header of ';' lines followed by the plain mission text. ReadRecovery hands this same
// file, header included, to the mission reader, so new header lines must keep the leading ';'.
std::string RecoveryText(const std::string& folder, int level, const EditedCampaign& campaign) {
    std::string out = "; Quorvale level editor: changes not yet saved\r\n";
    out += "; folder " + folder + "\r\n";
    out += "; level " + std::to_string(level) + "\r\n";
    const std::string ini = formats::CampaignIniText(campaign.ini);
    for (size_t at = 0; at < ini.size(); at += kHexPerLine / 2) {
        out += "; ini ";
        // Hex keeps the ini's own line breaks out of the header: "A\r\n" is written as 410d0a. An
        // ini of 70 bytes takes three lines, of 32, 32 and 6 bytes.
        for (size_t i = at; i < ini.size() && i < at + kHexPerLine / 2; ++i) {
            const unsigned char c = static_cast<unsigned char>(ini[i]);
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        out += "\r\n";
    }
    out += "; end\r\n";
    out += MissionText(campaign.levels);
    return out;
}

bool WriteRecovery(const std::string& folder, int level, const EditedCampaign& campaign) {
    const std::string text = RecoveryText(folder, level, campaign);
    if (plat::ReplaceFile(kRecoveryFileName, text.data(), text.size())) return true;
    FixedText<512> line;
    // The word WARNING makes LogMessage show this line in bold red.
    line.format("WARNING: the level editor's recovery file cannot be written: %s", plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return false;
}

bool RecoveryExists() { return plat::FileExists(kRecoveryFileName); }

void RemoveRecovery() { plat::RemoveFile(kRecoveryFileName); }

// `folder` and `level` are overwritten while the header is read, so they may have changed even
// when the result is false; `out` is reset only once the header has been accepted.
bool ReadRecovery(std::string& folder, int& level, EditedCampaign& out, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(kRecoveryFileName, bytes, kMaxRecoveryBytes)) {
        why = plat::LastReadError();
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    folder.clear();
    level = 0;
    std::string ini;
    bool ended = false;
    size_t at = 0;
    // Stops at "; end", so a line of the mission text is never taken for a header line.
    while (at < text.size() && !ended) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Without this the folder name would keep its '\r' and "; end" would not match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("; folder ", 0) == 0) folder = line.substr(9);
        else if (line.rfind("; level ", 0) == 0) level = std::atoi(line.c_str() + 8);
        else if (line.rfind("; ini ", 0) == 0) {
            for (size_t i = 6; i + 1 < line.size(); i += 2) {
                const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
                // A bad digit drops the rest of its line only; whether the joined text still makes
                // an ini is left to the parser.
                if (hi < 0 || lo < 0) break;
                ini += static_cast<char>(hi * 16 + lo);
            }
        } else if (line == "; end") ended = true;
    }
    if (!ended || !formats::ValidCampaignId(folder)) {
        why = "the recovery file is not whole";
        return false;
    }
    out = EditedCampaign{};
    formats::CampaignIniFault fault;
    std::string detail;
    if (!formats::ParseCampaignIni(reinterpret_cast<const uint8_t*>(ini.data()), ini.size(), out.ini, fault, detail)) {
        why = std::string("its campaign texts: ") + formats::CampaignIniFaultText(fault);
        return false;
    }
    if (!ReadMissionLevels(kRecoveryFileName, out.levels, why)) return false;
    // `level` is an index from 0: with three levels 0 to 2 are kept, and 3 falls back to 0.
    if (level < 0 || level >= static_cast<int>(out.levels.size())) level = 0;
    return true;
}

}  // namespace editor
