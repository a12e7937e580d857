// RIFF wave files.
#include "formats/wave.h"

#include <cstring>

namespace formats {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct Chunk {
    size_t body = 0;  // offset of the chunk's data
    uint32_t size = 0;
};

// Looks for chunk `id` among the chunks in [pos, end). A chunk whose size
// runs past `end` is found but reported with its real size, so the caller
// can tell a truncated chunk.
bool FindChunk(const uint8_t* b, size_t pos, size_t end, const char* id, Chunk& out) {
    while (pos + 8 <= end) {
        uint32_t size = Le32(b + pos + 4);
        if (std::memcmp(b + pos, id, 4) == 0) {
            out.body = pos + 8;
            out.size = size;
            return true;
        }
        uint64_t next = uint64_t(pos) + 8 + size + (size & 1u);
        if (next > end) return false;
        pos = static_cast<size_t>(next);
    }
    return false;
}

}  // namespace

bool ParseWave(const uint8_t* b, size_t size, WaveLayout& out) {
    if (!b) return false;
    // The RIFF chunk of form "WAVE", among the file's top-level chunks.
    size_t pos = 0;
    Chunk riff;
    for (;;) {
        if (!FindChunk(b, pos, size, "RIFF", riff)) return false;
        if (riff.size >= 4 && riff.body + 4 <= size && std::memcmp(b + riff.body, "WAVE", 4) == 0) break;
        uint64_t next = uint64_t(riff.body) + riff.size + (riff.size & 1u);
        if (next > size) return false;
        pos = static_cast<size_t>(next);
    }
    // Its sub-chunks end at its declared end, or at the end of the file.
    uint64_t riffEnd = uint64_t(riff.body) + riff.size;
    size_t end = riffEnd < size ? static_cast<size_t>(riffEnd) : size;
    size_t first = riff.body + 4;

    Chunk fmt, data;
    if (!FindChunk(b, first, end, "fmt ", fmt)) return false;
    if (fmt.size < 16 || uint64_t(fmt.body) + (fmt.size < 18 ? fmt.size : 18) > end) return false;
    if (!FindChunk(b, first, end, "data", data)) return false;
    if (uint64_t(data.body) + data.size > end) return false;  // truncated

    const uint8_t* f = b + fmt.body;
    WaveLayout got;
    got.format.formatTag = Le16(f);
    got.format.channels = Le16(f + 2);
    got.format.samplesPerSec = Le32(f + 4);
    got.format.avgBytesPerSec = Le32(f + 8);
    got.format.blockAlign = Le16(f + 12);
    got.format.bitsPerSample = Le16(f + 14);
    got.format.extraSize = fmt.size >= 18 ? Le16(f + 16) : 0;
    // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID names the real format when
    // it is one of the standard ones (the tag, then 0000-0010-8000-00AA00389B71).
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (got.format.formatTag == kWaveFormatExtensible && fmt.size >= 40 && got.format.extraSize >= 22 &&
        uint64_t(fmt.body) + 40 <= end && std::memcmp(f + 26, kGuidTail, sizeof kGuidTail) == 0)
        got.format.subFormat = Le16(f + 24);
    got.dataOffset = data.body;
    got.dataSize = data.size;
    out = got;
    return true;
}

}  // namespace formats
