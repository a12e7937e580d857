// The MIDI length reader on any bytes: -1, or a length that is a number of
// seconds (finite, not negative), whose passes in output frames (as the
// player counts them: two passes, and the most repeats it takes) are a
// defined count of at least one. The synthesizer's copy of a file that
// reads reads back to the same length and copies to itself.
#include <cmath>
#include <vector>

#include "formats/midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const double seconds = formats::MidiFileSeconds(data, size);
    if (seconds != -1 && !(seconds >= 0 && std::isfinite(seconds))) __builtin_trap();
    if (seconds < 0) return 0;
    for (int passes : {2, 10001})
        for (int rate : {44100, 192000})
            if (formats::MidiPassFrames(seconds, passes, rate) == 0) __builtin_trap();
    double s1 = -1, s2 = -1;
    std::vector<uint8_t> copy, again;
    if (!formats::ReadMidiFile(data, size, s1, &copy) || s1 != seconds) __builtin_trap();
    if (!formats::ReadMidiFile(copy.data(), copy.size(), s2, &again)) __builtin_trap();
    if (std::fabs(s2 - s1) > 1e-5 * (1 + s1) || again != copy) __builtin_trap();  // tempos are whole microseconds
    return 0;
}
