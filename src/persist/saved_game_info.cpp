/*
 * Keeps the save time of each shown slot in a side file and ties it to its record by a checksum.
 * Writing stores time and checksum together in one value; reading computes the checksum again from
 * SavedGames and takes the time only when the two agree. SavedGames must therefore already hold
 * the record in question before either call.
 */
#include "persist/saved_game_info.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fixed_text.h"
#include "core/log.h"
#include "platform/files.h"
#include "platform/profile.h"

const char* const kSavedInfoFile = "games.ini";
std::array<SavedGameFacts, kSavedSlots> SavedGameInfo;

namespace {
const char* const kSection = "SAVED GAMES";

// Slots count from 0 in the code and from 1 in the file: slot 0 has the key "Slot1".
FixedText<16> KeyOf(int slot) {
    FixedText<16> key;
    key.format("Slot%d", slot + 1);
    return key;
}

// "<seconds> <check>": decimal seconds, one blank, eight hex digits; nothing else.
bool ParseFacts(const std::string& text, int64_t& seconds, uint32_t& check) {
    const char* p = text.c_str();
    // strtoll would skip leading blanks and accept a sign, so the first character must already be
    // a digit.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long s = std::strtoll(p, &end, 10);
    // a moment a calendar can show: after 1970, before the year 10000
    if (end == p || *end != ' ' || errno == ERANGE || s <= 0 || s > 253402300799LL) return false;
    p = end + 1;
    // Exactly eight digits keep the value within 32 bits, so the cast after strtoul loses nothing.
    if (std::string(p).size() != 8) return false;
    for (const char* q = p; *q; ++q)
        if (!((*q >= '0' && *q <= '9') || (*q >= 'A' && *q <= 'F') || (*q >= 'a' && *q <= 'f'))) return false;
    seconds = s;
    check = static_cast<uint32_t>(std::strtoul(p, nullptr, 16));
    return true;
}
}  // namespace

uint32_t SavedRecordCheck(const SavedGameSlot& slot) {
    // the record's bytes as games.dat stores them: the name, four ints little-endian
    uint8_t bytes[kSavedRecordBytes] = {};
    std::memcpy(bytes, slot.name, kSlotNameBytes);
    const int32_t fields[4] = {slot.gameType, slot.level, slot.score, slot.lives};
    // Lowest byte first whatever the host's own order, as PutInt does it: a score of 300 becomes
    // 2C 01 00 00.
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            bytes[kSlotNameBytes + 4 * f + b] = static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * b));
    uint32_t h = 2166136261u;
    for (uint8_t byte : bytes) {
        h ^= byte;
        h *= 16777619u;
    }
    return h;
}

void ReadSavedGameInfo() {
    SavedGameInfo.fill(SavedGameFacts{});
    for (int i = 0; i < kSavedSlots; ++i) {
        // An empty slot keeps savedAt 0 even when the file still has a key for it.
        if (SavedGames[i].level <= 0) continue;
        std::string value;
        if (!plat::ProfileGetString(kSection, KeyOf(i).c_str(), value, kSavedInfoFile)) continue;
        int64_t seconds = 0;
        uint32_t check = 0;
        if (ParseFacts(value, seconds, check) && check == SavedRecordCheck(SavedGames[i]))
            SavedGameInfo[i].savedAt = seconds;
    }
}

bool WriteSavedGameInfo(int slot, int64_t savedAt) {
    if (slot < 0 || slot >= kSavedSlots) return false;
    FixedText<64> value;
    value.format("%lld %08X", static_cast<long long>(savedAt), SavedRecordCheck(SavedGames[slot]));
    if (plat::ProfileWriteString(kSection, KeyOf(slot).c_str(), value.c_str(), kSavedInfoFile)) {
        SavedGameInfo[slot].savedAt = savedAt;
        return true;
    }
    // The time held so far may belong to an earlier record in this slot, so it is dropped.
    SavedGameInfo[slot].savedAt = 0;
    FixedText<512> line;
    line.format("WARNING: the time of saved game %d could not be written to %s: %s", slot + 1, kSavedInfoFile,
                plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return false;
}
