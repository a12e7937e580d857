// The RIFF wave parser on any bytes.
#include "audio/wave_bank.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveFile wave;
    bool ok = ParseWaveBytes(data, size, wave);
    if (ok) {
        if (wave.data.size() != wave.dataSize) __builtin_trap();
        if (wave.data.size() > size) __builtin_trap();
    } else if (!wave.data.empty() || wave.dataSize != 0) {
        __builtin_trap();  // a failed read leaves the record empty
    }
    return 0;
}
