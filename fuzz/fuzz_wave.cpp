// The RIFF wave parser on any bytes: what it accepts lies inside the bytes.
#include "formats/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    formats::WaveLayout wave;
    if (formats::ParseWave(data, size, wave)) {
        if (wave.dataOffset > size || wave.dataSize > size - wave.dataOffset) __builtin_trap();
    } else if (wave.dataOffset != 0 || wave.dataSize != 0) {
        __builtin_trap();  // a failed read leaves the record as it was made
    }
    return 0;
}
