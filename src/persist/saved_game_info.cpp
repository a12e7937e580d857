/*
 * Stores, for each slot, when it was saved and which campaign it belongs to as text values in an
 * ini section, and mirrors them in SavedGameInfo. Each value ends with a hash of the slot's
 * record, taken from SavedGames as it is written; reading computes the hash again and ignores a
 * value that does not match. SavedGames must therefore hold the right records before anything is
 * read or written here. Time and campaign have separate keys, so either can be lost while the
 * other still counts.
 */
#include "persist/saved_game_info.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fixed_text.h"
#include "core/log.h"
#include "formats/campaign_ini.h"
#include "platform/files.h"
#include "platform/profile.h"

const char* const kSavedInfoFile = "games.ini";
std::array<SavedGameFacts, kSavedSlots> SavedGameInfo;

namespace {
const char* const kSection = "SAVED GAMES";

// Slots count from 0 in memory and from 1 in the file: slot 0 is "Slot1".
FixedText<16> KeyOf(int slot) {
    FixedText<16> key;
    key.format("Slot%d", slot + 1);
    return key;
}

// "<seconds> <check>": decimal seconds, one blank, eight hex digits; nothing else.
bool ParseFacts(const std::string& text, int64_t& seconds, uint32_t& check) {
    const char* p = text.c_str();
    // strtoll would skip leading blanks and take a sign, so the first character must be a digit.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long s = std::strtoll(p, &end, 10);
    // a moment a calendar can show: after 1970, before the year 10000
    if (end == p || *end != ' ' || errno == ERANGE || s <= 0 || s > 253402300799LL) return false;
    p = end + 1;
    // The exact length and the digit test below keep strtoul from taking a sign, blanks or a "0x"
    // prefix.
    if (std::string(p).size() != 8) return false;
    for (const char* q = p; *q; ++q)
        if (!((*q >= '0' && *q <= '9') || (*q >= 'A' && *q <= 'F') || (*q >= 'a' && *q <= 'f'))) return false;
    // The results are set only once the whole text has passed: "1700000000 0A1B2C3D" gives
    // 1700000000 and 0x0A1B2C3D.
    seconds = s;
    check = static_cast<uint32_t>(std::strtoul(p, nullptr, 16));
    return true;
}
FixedText<16> CampaignKeyOf(int slot) {
    FixedText<16> key;
    key.format("Campaign%d", slot + 1);
    return key;
}

bool IsHex(const std::string& t) {
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return !t.empty();
}

// "<id> <16 hex> <size> <8 hex>"; nothing else.
bool ParseCampaign(const std::string& text, std::string& id, uint64_t& mission, uint32_t& size, uint32_t& check) {
    // The widths in the sscanf format are one less than these buffers, leaving room for the
    // terminating zero.
    char a[64] = {}, b[32] = {}, d[32] = {};
    unsigned long c = 0;
    int used = 0;
    // %n does not count among the four conversions; it tells how far the scan came, so anything
    // after the last field fails the comparison with the size.
    if (text.size() > 120 ||
        std::sscanf(text.c_str(), "%63s %31s %lu %31s%n", a, b, &c, d, &used) != 4 || used != static_cast<int>(text.size()))
        return false;
    const std::string hexMission = b, hexCheck = d;
    // Where unsigned long has 64 bits, a larger size would be cut by the cast below and pass for
    // another one.
    if (!formats::ValidCampaignId(a) || hexMission.size() != 16 || !IsHex(hexMission) || hexCheck.size() != 8 ||
        !IsHex(hexCheck) || c > 0xFFFFFFFFul)
        return false;
    id = a;
    mission = std::strtoull(b, nullptr, 16);
    size = static_cast<uint32_t>(c);
    check = static_cast<uint32_t>(std::strtoul(d, nullptr, 16));
    return true;
}
}  // namespace

uint32_t SavedRecordCheck(const SavedGameSlot& slot) {
    // the record's bytes as games.dat stores them: the name, four ints little-endian
    uint8_t bytes[kSavedRecordBytes] = {};
    std::memcpy(bytes, slot.name, kSlotNameBytes);
    const int32_t fields[4] = {slot.gameType, slot.level, slot.score, slot.lives};
    // Shifts fix the byte order whatever the machine: level (f = 1) goes to bytes 24 to 27, and
    // 258 becomes 2, 1, 0, 0.
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            bytes[kSlotNameBytes + 4 * f + b] = static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * b));
    // The stored keys depend on these constants and on XOR coming before the multiplication; a
    // change to either makes existing keys stop matching.
    uint32_t h = 2166136261u;
    for (uint8_t byte : bytes) {
        h ^= byte;
        h *= 16777619u;
    }
    return h;
}

void ReadSavedGameInfo() {
    // Cleared first, because a slot skipped below must not keep facts from an earlier read.
    SavedGameInfo.fill(SavedGameFacts{});
    for (int i = 0; i < kSavedSlots; ++i) {
        if (SavedGames[i].level <= 0) continue;
        std::string value;
        if (!plat::ProfileGetString(kSection, KeyOf(i).c_str(), value, kSavedInfoFile)) continue;
        int64_t seconds = 0;
        uint32_t check = 0;
        if (ParseFacts(value, seconds, check) && check == SavedRecordCheck(SavedGames[i]))
            SavedGameInfo[i].savedAt = seconds;
    }
    // A pass of its own, so a slot whose time was refused above can still get its campaign.
    for (int i = 0; i < kSavedSlots; ++i) {
        if (SavedGames[i].level <= 0) continue;
        std::string value, id;
        uint64_t mission = 0;
        uint32_t size = 0, check = 0;
        if (!plat::ProfileGetString(kSection, CampaignKeyOf(i).c_str(), value, kSavedInfoFile)) continue;
        if (!ParseCampaign(value, id, mission, size, check) || check != SavedRecordCheck(SavedGames[i])) continue;
        SavedGameInfo[i].campaignId = id;
        SavedGameInfo[i].campaignMission = mission;
        SavedGameInfo[i].campaignMissionSize = size;
    }
}

bool WriteSavedGameCampaign(int slot, const std::string& id, uint64_t mission, uint32_t missionSize) {
    if (slot < 0 || slot >= kSavedSlots) return false;
    FixedText<160> value;
    if (!id.empty())
        value.format("%s %016llx %u %08X", id.c_str(), static_cast<unsigned long long>(mission), missionSize,
                     SavedRecordCheck(SavedGames[slot]));
    std::string there;
    // nothing to remove where nothing is (no write for every shipped save)
    if (id.empty() && !plat::ProfileGetString(kSection, CampaignKeyOf(slot).c_str(), there, kSavedInfoFile)) {
        // Clearing the id is enough: without it the checksum and size mean nothing.
        SavedGameInfo[slot].campaignId.clear();
        return true;
    }
    // A null value removes the key.
    if (plat::ProfileWriteString(kSection, CampaignKeyOf(slot).c_str(), id.empty() ? nullptr : value.c_str(),
                                 kSavedInfoFile)) {
        SavedGameInfo[slot].campaignId = id;
        SavedGameInfo[slot].campaignMission = mission;
        SavedGameInfo[slot].campaignMissionSize = missionSize;
        return true;
    }
    // The slot loses its campaign in memory too, whatever it held before the failed write.
    SavedGameInfo[slot].campaignId.clear();
    FixedText<512> line;
    line.format("WARNING: the campaign of saved game %d could not be written to %s: %s", slot + 1, kSavedInfoFile,
                plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return false;
}

bool WriteSavedGameInfo(int slot, int64_t savedAt) {
    if (slot < 0 || slot >= kSavedSlots) return false;
    FixedText<64> value;
    value.format("%lld %08X", static_cast<long long>(savedAt), SavedRecordCheck(SavedGames[slot]));
    if (plat::ProfileWriteString(kSection, KeyOf(slot).c_str(), value.c_str(), kSavedInfoFile)) {
        SavedGameInfo[slot].savedAt = savedAt;
        return true;
    }
    // Back to "not known", so no earlier time is shown for the new record.
    SavedGameInfo[slot].savedAt = 0;
    FixedText<512> line;
    line.format("WARNING: the time of saved game %d could not be written to %s: %s", slot + 1, kSavedInfoFile,
                plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return false;
}
