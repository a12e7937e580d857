// The MIDI length reader on any bytes: -1, or a length that is a number of
// seconds (finite, not negative). The synthesizer's copy of a file that
// reads reads back to the same length and copies to itself.
#include <cmath>
#include <vector>

#include "formats/midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const double seconds = formats::MidiFileSeconds(data, size);
    if (seconds != -1 && !(seconds >= 0 && std::isfinite(seconds))) __builtin_trap();
    if (seconds < 0) return 0;
    double s1 = -1, s2 = -1;
    std::vector<uint8_t> copy, again;
    if (!formats::ReadMidiFile(data, size, s1, &copy) || s1 != seconds) __builtin_trap();
    if (!formats::ReadMidiFile(copy.data(), copy.size(), s2, &again)) __builtin_trap();
    if (std::fabs(s2 - s1) > 1e-5 * (1 + s1) || again != copy) __builtin_trap();  // tempos are whole microseconds
    return 0;
}
