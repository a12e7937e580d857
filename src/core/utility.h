// Small shared utilities: the program's one random generator, the frame-rate
// counter, the letter case of typed names and a byte checksum.
#pragma once
#include <cstddef>
#include <cstdint>

// The generator: state = state * 214013 + 2531011 (mod 2^32), each value
// (state >> 16) & 0x7FFF, so 0..32767. Starts with state 1 until seeded.
void RandomSeed(uint32_t seed);
int RandomNext();
// An integer in [low, high] (callers keep 0 <= low <= high), drawn from the
// generator above: x = floor(r / 32767 * (high + 1)) as a float, result =
// low + x, drawn again while the result lies outside [low, high].
int RandomInt(int low, int high);
// The generator's state now: RandomSeed(RandomState()) goes on from here.
// A replay keeps it, so the game's draws come out the same again.
uint32_t RandomState();

// A generator of its own, by the same rule, for draws that must leave the
// game's sequence alone (the music rotation, the particles' phases): the
// rules' draws then depend on nothing but the game played.
struct RandomStream {
    uint32_t state = 1;
    int Next();
    int Int(int low, int high);
};

// Frames per second, recomputed about once a second from plat::Milliseconds;
// call once per frame.
float MeasureFps();
// Back to the start state (count, last time and result all 0), for tests.
void ResetMeasureFps();

// The character for a letter key 'A'..'Z': capital when exactly one of Caps
// Lock (on) and Shift (down) holds, otherwise small (key + 32).
char LetterWithCase(int key);

// FNV-1a (64 bits) of the bytes: the checksum of mission files and replays.
uint64_t Fnv1a64(const void* data, size_t size);
