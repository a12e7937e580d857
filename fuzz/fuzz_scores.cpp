// scores.ini on any bytes: the struct decoder of its "Data" value and what
// the game does at start (load, and save when the load failed). Checks:
// every name ends inside its field, a block that loads reads back the same
// after a save, a damaged file's bytes are kept beside it before it is
// written over, and the kept entries survive the save. The second half of
// the input, as a "Data" value of its own, goes through the decoder
// directly: what decodes encodes back to the same digits.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "persist/scores.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

bool SameTables(const CScores& a, const CScores& b) {
    for (int t = 0; t < kScoreTables; ++t)
        for (int i = 0; i < kScoreEntries; ++i)
            if (std::memcmp(a.tables[t][i].name, b.tables[t][i].name, kScoreNameBytes) != 0 ||
                a.tables[t][i].score != b.tables[t][i].score)
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    std::remove("scores.ini.damaged");
    qvfuzz::PutFile("scores.ini", data, size);
    static CScores scores;  // large: kept out of the stack
    const bool loaded = scores.Load();
    for (const auto& table : scores.tables)
        for (const auto& e : table)
            if (!std::memchr(e.name, 0, kScoreNameBytes)) __builtin_trap();
    scores.Save();  // what the game does at start when the load failed
    std::vector<uint8_t> kept;
    const bool copied = plat::ReadWholeFile("scores.ini.damaged", kept);
    if (loaded && copied) __builtin_trap();  // a good file needs no copy
    if (copied && (kept.size() != size || std::memcmp(kept.data(), data, size) != 0)) __builtin_trap();
    static CScores back;
    if (back.Load()) {
        if (!SameTables(scores, back)) __builtin_trap();
    } else if (copied || size == 0) {
        __builtin_trap();  // the copy was kept, so the file was written: it must read now
    }

    const std::string text(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
    std::vector<uint8_t> block(text.size() / 2 + 1);
    if (text.size() >= 2 && plat::ProfileDecodeStruct(text, block.data(), (text.size() - 2) / 2)) {
        std::string upper = text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
        if (plat::ProfileEncodeStruct(block.data(), (text.size() - 2) / 2) != upper) __builtin_trap();
    }
    return 0;
}
