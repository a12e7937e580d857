// games.dat on any bytes: the record decoding and the load path (a short
// file keeps its whole records), then a save and the reading back. Checks:
// what a load gives is exactly the whole records of the file, a save keeps
// every one of them (and whatever lies beyond the table), and the old
// bytes of a short file are kept beside it.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "persist/saved_games.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    std::remove("games.dat.damaged");
    qvfuzz::PutFile("games.dat", data, size);
    const size_t whole = std::min(size, static_cast<size_t>(kSavedFileBytes)) / kSavedRecordBytes;
    const int read = ReadSavedGames();
    if (read != (whole > 0 ? 1 : 0)) __builtin_trap();

    uint8_t table[kSavedFileBytes];
    EncodeSavedGames(table);
    for (size_t i = 0; i < sizeof table; ++i)
        if (table[i] != (i < whole * kSavedRecordBytes ? data[i] : 0)) __builtin_trap();

    // decoding and encoding the whole table gives the same bytes back
    DecodeSavedGames(table);
    uint8_t again[kSavedFileBytes];
    EncodeSavedGames(again);
    if (std::memcmp(table, again, sizeof table) != 0) __builtin_trap();

    if (WriteSavedGames() != 1) __builtin_trap();
    std::vector<uint8_t> now;
    if (!plat::ReadWholeFile("games.dat", now)) __builtin_trap();
    if (now.size() != std::max(size, static_cast<size_t>(kSavedFileBytes))) __builtin_trap();
    if (std::memcmp(now.data(), table, sizeof table) != 0) __builtin_trap();
    if (size > static_cast<size_t>(kSavedFileBytes) &&
        std::memcmp(now.data() + kSavedFileBytes, data + kSavedFileBytes, size - kSavedFileBytes) != 0)
        __builtin_trap();
    std::vector<uint8_t> kept;
    const bool copied = plat::ReadWholeFile("games.dat.damaged", kept);
    if (copied != (size > 0 && size < static_cast<size_t>(kSavedFileBytes))) __builtin_trap();
    if (copied && (kept.size() != size || std::memcmp(kept.data(), data, size) != 0)) __builtin_trap();
    if (ReadSavedGames() != 1) __builtin_trap();
    return 0;
}
