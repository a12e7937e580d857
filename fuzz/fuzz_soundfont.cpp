// The check the game's own soundfont passes before the synthesizer reads it,
// on any bytes: it returns, and whatever it takes has its RIFF chunk within
// the bytes.
#include <cstdint>
#include <vector>

#include "formats/soundfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    if (!formats::SoundfontWellFormed(bytes)) return 0;
    const size_t riff = data[4] | data[5] << 8 | data[6] << 16 | static_cast<size_t>(data[7]) << 24;
    if (size < 12 || riff > size - 8) __builtin_trap();
    return 0;
}
