// Standard MIDI files: their length, and the copy of them a synthesizer
// plays, from the file's bytes (the caller reads the file).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

// Reads a standard MIDI file: true with the length of one pass in seconds
// (the time of its last event through the tempo map, or the SMPTE
// division), false when it is not one. `synthCopy` (may be null) receives
// the copy the synthesizer plays: the header and the track chunks only
// (other chunks are skipped), every event with its status byte, channel
// messages, SysEx, tempo changes and the end of each track; the meta events
// that make no sound and the system messages F1..FE, which have no place in
// a file, are left out. Running status holds after channel messages only.
bool ReadMidiFile(const uint8_t* bytes, size_t size, double& seconds, std::vector<uint8_t>* synthCopy);

// The length of one pass through a standard MIDI file in seconds, as
// ReadMidiFile reads it; -1 when the bytes are not one (tests, the fuzzer).
double MidiFileSeconds(const uint8_t* data, size_t size);

// The frames of output that `passes` passes of a track of `seconds` each last
// at `rate` frames a second, at least 1. A length beyond what 64 bits count
// (a file can declare a pass of millions of years) is held at UINT64_MAX: a
// track that does not end while the game runs.
uint64_t MidiPassFrames(double seconds, int passes, int rate);

}  // namespace formats
