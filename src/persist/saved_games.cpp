#include "persist/saved_games.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/fixed_text.h"
#include "core/log.h"
#include "persist/damaged_files.h"
#include "platform/files.h"

std::array<SavedGameSlot, kSavedRecords> SavedGames;

namespace {
const char* const kSavedFile = "games.dat";

void PutInt(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
int32_t GetInt(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
}  // namespace

void EncodeSavedGames(uint8_t out[kSavedFileBytes]) {
    for (int i = 0; i < kSavedRecords; ++i) {
        uint8_t* p = out + i * kSavedRecordBytes;
        const SavedGameSlot& s = SavedGames[i];
        std::memcpy(p, s.name, kSlotNameBytes);
        PutInt(p + 20, s.gameType);
        PutInt(p + 24, s.level);
        PutInt(p + 28, s.score);
        PutInt(p + 32, s.lives);
    }
}

void DecodeSavedGames(const uint8_t in[kSavedFileBytes]) {
    for (int i = 0; i < kSavedRecords; ++i) {
        const uint8_t* p = in + i * kSavedRecordBytes;
        SavedGameSlot& s = SavedGames[i];
        std::memcpy(s.name, p, kSlotNameBytes);
        s.gameType = GetInt(p + 20);
        s.level = GetInt(p + 24);
        s.score = GetInt(p + 28);
        s.lives = GetInt(p + 32);
    }
}

int ReadSavedGames() {
    std::vector<uint8_t> bytes;
    SavedGames.fill(SavedGameSlot{});
    if (!plat::ReadWholeFile(kSavedFile, bytes)) return 0;
    const size_t size = bytes.size();
    if (size >= static_cast<size_t>(kSavedFileBytes)) {
        DecodeSavedGames(bytes.data());
        return 1;
    }
    // Cut short: every whole record there is still a saved game; the rest
    // reads as empty.
    const size_t whole = size / kSavedRecordBytes;
    bytes.resize(whole * kSavedRecordBytes);
    bytes.resize(kSavedFileBytes, 0);
    DecodeSavedGames(bytes.data());
    FixedText<256> line;
    line.format("WARNING: %s holds %zu bytes instead of %d: %zu whole record(s) read", kSavedFile, size,
                kSavedFileBytes, whole);
    LogMessage(line.c_str());
    return whole > 0 ? 1 : 0;
}

int WriteSavedGames() {
    // The whole table goes into a new file that replaces the old one, so a
    // failed write never damages the games already saved.
    std::vector<uint8_t> bytes(kSavedFileBytes);
    EncodeSavedGames(bytes.data());
    std::vector<uint8_t> old;
    if (plat::ReadWholeFile(kSavedFile, old)) {
        // A file cut short is kept beside it first (its last record was
        // not whole); bytes beyond the table stay, as a write in place
        // leaves them.
        if (old.size() < bytes.size() && !KeepDamagedFile(kSavedFile)) return 0;
        if (old.size() > bytes.size()) bytes.insert(bytes.end(), old.begin() + kSavedFileBytes, old.end());
    }
    if (plat::ReplaceFile(kSavedFile, bytes.data(), bytes.size())) return 1;
    FixedText<512> line;
    line.format("FAIL: the saved games could not be written to %s: %s", kSavedFile,
                plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return 0;
}
