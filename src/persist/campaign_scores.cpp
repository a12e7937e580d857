/*
 * Keeps a high-score table for each campaign in an ini file named after the campaign's id. Reading
 * goes from the id to a path, then to a fixed-size block that is decoded into entries, with the
 * missions read from a separate text value. UseCampaignTable selects a campaign in CScores and
 * loads its table. Saving writes back what CScores holds for the current campaignId, so the table
 * has to be loaded before it is changed and saved.
 */
#include "persist/campaign_scores.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fixed_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "formats/campaign_ini.h"
#include "formats/ini.h"
#include "persist/damaged_files.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {
const char* const kSection = "HIGH SCORES";
const char* const kKey = "Data";
const char* const kAbout = "CAMPAIGN";
constexpr int kTableBytes = kScoreEntries * kScoreEntryBytes;  // 360

void EncodeTable(const std::array<ScoreEntry, kScoreEntries>& t, uint8_t out[kTableBytes]) {
    uint8_t* p = out;
    for (const ScoreEntry& e : t) {
        std::memcpy(p, e.name, kScoreNameBytes);
        // The score is stored lowest byte first whatever the machine's own order: 0x01020304
        // becomes 04 03 02 01. DecodeTable reads it back the same way.
        for (int b = 0; b < 4; ++b) p[32 + b] = static_cast<uint8_t>(e.score >> (8 * b));
        p += kScoreEntryBytes;
    }
}

void DecodeTable(const uint8_t in[kTableBytes], std::array<ScoreEntry, kScoreEntries>& t) {
    const uint8_t* p = in;
    for (ScoreEntry& e : t) {
        std::memcpy(e.name, p, kScoreNameBytes);
        // The file may hold a name without a terminator, so the last byte is forced to zero.
        e.name[kScoreNameBytes - 1] = 0;
        e.score = 0;
        for (int b = 0; b < 4; ++b) e.score |= static_cast<uint32_t>(p[32 + b]) << (8 * b);
        p += kScoreEntryBytes;
    }
}

// "0123456789abcdef ..." ten times; places that do not parse are 0.
void ParseMissions(const std::string& text, std::array<uint64_t, kScoreEntries>& out) {
    out.fill(0);
    const char* p = text.c_str();
    for (int i = 0; i < kScoreEntries && *p; ++i) {
        while (*p == ' ') ++p;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(p, &end, 16);
        // No digits, or more than 16 characters, ends the parse. This place and those after it
        // keep the 0 from fill, while earlier ones stay.
        if (end == p || end - p > 16) break;
        out[static_cast<size_t>(i)] = v;
        p = end;
    }
}
}  // namespace

std::string CampaignScoresPath(const std::string& id) {
    // An id that is not valid gives an empty path, which reading and saving both take as a
    // refusal, so such an id does not become part of a file name.
    if (!formats::ValidCampaignId(id)) return std::string();
    return std::string(kCampaignScoresFolder) + "\\" + id + ".ini";
}

bool ReadCampaignTable(const std::string& id, CampaignTable& out) {
    out = CampaignTable{};
    const std::string path = CampaignScoresPath(id);
    if (path.empty()) return false;
    uint8_t block[kTableBytes];
    if (!ReadSettingStruct(kSection, kKey, block, sizeof block, path.c_str())) return false;
    DecodeTable(block, out.entries);
    std::string missions;
    // Missing missions do not fail the read; they stay at the defaults of CampaignTable.
    if (plat::ProfileGetString(kAbout, "Missions", missions, path.c_str())) ParseMissions(missions, out.missions);
    return true;
}

uint32_t BestCampaignScore(const std::string& id) {
    CampaignTable t;
    if (!ReadCampaignTable(id, t)) return 0;
    uint32_t best = 0;
    for (const ScoreEntry& e : t.entries) best = e.score > best ? e.score : best;
    return best;
}

void UseCampaignTable(CScores& scores, const std::string& id, uint64_t mission) {
    // The file is read only when the campaign or the table changes, so repeated calls keep scores
    // not yet saved. campaignId is set first because LoadCampaignTable finds the file by it.
    if (scores.campaignId != id || scores.currentTable != kCampaignTable) {
        scores.campaignId = id;
        scores.currentTable = kCampaignTable;
        LoadCampaignTable(scores);
        scores.nameEntry = 0;
    }
    scores.campaignMission = mission;
}

bool LoadCampaignTable(CScores& scores) {
    CampaignTable t;
    const bool read = ReadCampaignTable(scores.campaignId, t);
    // Copied even after a failed read, so the places of the previous campaign do not remain under
    // the new id.
    scores.campaign = t.entries;
    scores.campaignMissions = t.missions;
    const std::string path = CampaignScoresPath(scores.campaignId);
    // A campaign that has no file yet is normal and stays silent; only a file that exists but does
    // not read is logged.
    if (!read && !path.empty() && plat::FileExists(path.c_str())) {
        FixedText<256> line;
        line.format("WARNING: %s could not be read whole (damaged or foreign); its places start empty", path.c_str());
        LogMessage(line.c_str());
    }
    return read;
}

bool SaveCampaignTable(CScores& scores) {
    const std::string path = CampaignScoresPath(scores.campaignId);
    if (path.empty()) return false;
    if (!plat::MakeFolder(kCampaignScoresFolder)) {
        plat::NoteReplaceRefused(errno);
        FixedText<512> line;
        line.format("FAIL: the folder %s for the campaigns' high scores cannot be made: %s", kCampaignScoresFolder,
                    std::strerror(errno));
        LogMessage(line.c_str());
        return false;
    }
    // The block first receives the trial read of the existing file, and EncodeTable then puts the
    // new table in it. If a damaged file cannot be kept aside, the save stops and that file is
    // left in place.
    uint8_t block[kTableBytes];
    // a file there that does not read is kept beside it first
    if (plat::FileExists(path.c_str()) && !ReadSettingStruct(kSection, kKey, block, sizeof block, path.c_str()) &&
        !KeepDamagedFile(path.c_str()))
        return false;
    EncodeTable(scores.campaign, block);
    std::string missions;
    for (uint64_t m : scores.campaignMissions) {
        FixedText<24> hex;
        // Padded to 16 digits, the most ParseMissions accepts: 255 is written as 00000000000000ff.
        hex.format("%016llx", static_cast<unsigned long long>(m));
        if (!missions.empty()) missions += ' ';
        missions += hex.c_str();
    }
    // one file, written whole: the table, whose it is and what it was played on
    std::string text = "; Quorvale: the high scores of the campaign '" + scores.campaignId + "'\r\n";
    text += "[" + std::string(kAbout) + "]\r\nId=" + scores.campaignId + "\r\nMissions=" + missions + "\r\n";
    text += "[" + std::string(kSection) + "]\r\n" + kKey + "=" + formats::ini::EncodeStruct(block, sizeof block) + "\r\n";
    if (plat::ReplaceFile(path.c_str(), text.data(), text.size())) return true;
    FixedText<512> line;
    line.format("FAIL: the high scores could not be written to %s: %s", path.c_str(), plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return false;
}
