// The MIDI length reader on any bytes: -1, or a length that is a number of
// seconds (finite, not negative).
#include <cmath>

#include "fuzz_support.h"
#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const double seconds = plat::MidiFileSeconds(data, size);
    if (seconds != -1 && !(seconds >= 0 && std::isfinite(seconds))) __builtin_trap();
    return 0;
}
