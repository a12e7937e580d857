// The random generator, the frame-rate counter, letter case, the checksum.
#include "core/utility.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/window.h"

namespace {
uint32_t g_randomState = 1;

int g_fpsFrames = 0;
float g_fpsLastTime = 0.0f;
float g_fpsResult = 0.0f;

// Unsigned arithmetic wraps modulo 2^32, which the sequence depends on. From state 1 the new state
// is 2745024, and its bits 16 to 30 give 41 as the first value.
int NextOf(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// For 1..10 the scale is 11: r = 16384 gives x = 5 and the result 6, while x = 10 or 11 overshoots
// and is drawn again. One call can therefore advance the state several times.
int IntOf(uint32_t& state, int low, int high) {
    if (low > high) return low;  // no value to draw: never loop forever
    const float scale = static_cast<float>(high) + 1.0f;
    for (;;) {
        float r = static_cast<float>(NextOf(state));
        float x = std::floor(r / 32767.0f * scale);
        // checked before it becomes an int: near INT_MAX the sum (or x itself,
        // which reaches high + 1) would not fit
        double result = static_cast<double>(low) + static_cast<double>(x);
        if (result >= low && result <= high) return static_cast<int>(result);
    }
}
}  // namespace

void RandomSeed(uint32_t seed) { g_randomState = seed; }
uint32_t RandomState() { return g_randomState; }
int RandomNext() { return NextOf(g_randomState); }
int RandomInt(int low, int high) { return IntOf(g_randomState, low, high); }
int RandomStream::Next() { return NextOf(state); }
int RandomStream::Int(int low, int high) { return IntOf(state, low, high); }

float MeasureFps() {
    float t = static_cast<float>(plat::Milliseconds() * 0.001);
    ++g_fpsFrames;
    if (t - g_fpsLastTime > 1.0f) {
        // Divides by the time really elapsed, not by one second: 66 frames in 1.1 seconds give 60.
        g_fpsResult = static_cast<float>(g_fpsFrames) / (t - g_fpsLastTime);
        g_fpsFrames = 0;
        g_fpsLastTime = t;
    }
    return g_fpsResult;
}

void ResetMeasureFps() {
    g_fpsFrames = 0;
    g_fpsLastTime = 0.0f;
    g_fpsResult = 0.0f;
}

char LetterWithCase(int key) {
    bool caps = plat::IsCapsLockOn() || plat::IsKeyDown(Vk::Capital);
    bool shift = plat::IsKeyDown(Vk::Shift);
    // Holding the Caps Lock key counts like the lock being on. With Shift as well the two cancel,
    // so 'A' (65) becomes 'a' (97).
    if (caps != shift) return static_cast<char>(key);
    return static_cast<char>(key + 32);
}

uint64_t Fnv1a64(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        // The byte goes in before the multiplication; swapping the two steps would change every
        // stored checksum. Empty input returns the start value.
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
