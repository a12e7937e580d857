// SoundFont 2 files: where their parts lie (the RIFF chunks, the INFO list,
// the sample points and the nine tables of presets, instruments and
// samples), and whether every record and index of them lies within the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

// A chunk of a RIFF body: its id and its body, within the bytes.
struct RiffChunk {
    std::string id;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
// The chunks of a RIFF body one after the other (odd sizes padded); false
// when one runs past the end (a tail shorter than a chunk header is ignored).
bool RiffChunks(const uint8_t* body, size_t size, std::vector<RiffChunk>& out);
const RiffChunk* FindRiffChunk(const std::vector<RiffChunk>& chunks, const char* id);

// The tables of a soundfont's "pdta" list, in this order, and the size of one
// record of each.
enum SoundfontTable { kPhdr, kPbag, kPmod, kPgen, kInst, kIbag, kImod, kIgen, kShdr, kSoundfontTables };
extern const char* const kSoundfontTableIds[kSoundfontTables];
extern const size_t kSoundfontRecordSize[kSoundfontTables];

struct SoundfontLayout {
    RiffChunk info;              // the INFO list's body (after its "INFO")
    RiffChunk samples;           // "smpl": 16-bit sample points
    bool samples24 = false;      // an "sm24" chunk is there too
    RiffChunk tables[kSoundfontTables];
    size_t Records(int table) const { return tables[table].size / kSoundfontRecordSize[table]; }
    const uint8_t* Record(int table, size_t i) const {
        return tables[table].data + kSoundfontRecordSize[table] * i;
    }
};

// Finds the parts of a soundfont: a RIFF "sfbk" whose lists and chunks lie
// within the bytes, a "smpl" chunk, and the nine tables, each a whole number
// of records and at least one (the terminal record). The records' contents
// are not checked here.
bool ReadSoundfontLayout(const std::vector<uint8_t>& bytes, SoundfontLayout& out);

// The largest soundfont the game reads of its own data set.
constexpr size_t kMaxSoundfontBytes = size_t{64} << 20;

// Whether bytes are a soundfont whose every chunk, record and index lies
// within the file: each table at most 65,536 records; presets and
// instruments point into their bags in rising order, bags into generators
// and modulators; a preset's instrument and an instrument's sample within
// their tables; every sample's points within the sample data.
bool SoundfontWellFormed(const std::vector<uint8_t>& bytes);

// A little-endian number of n bytes.
inline uint32_t LittleEndian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace formats
