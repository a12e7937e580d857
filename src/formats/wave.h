// RIFF wave files: where a file's format record and its samples stand, from
// the file's bytes (the caller reads the file).
#pragma once
#include <cstddef>
#include <cstdint>

namespace formats {

// The wave format record: the first 18 bytes of a "fmt " chunk, and for
// WAVE_FORMAT_EXTENSIBLE the format tag its sub-format GUID stands for.
struct WaveFormat {
    uint16_t formatTag = 0;  // 1 = PCM, 3 = IEEE float, 0xFFFE = extensible
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    uint16_t subFormat = 0;  // extensible only: 1 PCM, 3 float, 0 unknown or none
};
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// A parsed wave file: its format record and where its "data" chunk lies.
struct WaveLayout {
    WaveFormat format;
    size_t dataOffset = 0;  // offset of the samples in the bytes
    uint32_t dataSize = 0;  // bytes of sample data (all inside the bytes)
};

// Reads a RIFF file of form "WAVE": its "fmt " chunk (a 16-byte one reads
// with extraSize 0) and its "data" chunk, in either order, with any other
// chunks before, between or after them (odd sizes padded to even). True
// when both were found whole; false leaves `out` as it was made.
bool ParseWave(const uint8_t* bytes, size_t size, WaveLayout& out);

}  // namespace formats
