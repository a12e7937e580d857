// Basic types shared by the platform layer and the game: result codes,
// vectors, matrices and colours in the conventions the game was written for
// (left-handed, row vectors, colours 0xAARRGGBB).
#pragma once
#include <cstdint>

using HResult = int32_t;
constexpr HResult kOk = 0;
constexpr HResult kFail = static_cast<HResult>(0x80004005u);        // generic failure
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kNotFound = static_cast<HResult>(0x80070002u);
inline bool Failed(HResult r) { return r < 0; }
inline bool Succeeded(HResult r) { return r >= 0; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// m[row][col]; m[0][0] is _11, translation in m[3][0..2]. The memory layout is
// the same 16 floats as an OpenGL column-major array of the same transform.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

using Color = uint32_t;  // 0xAARRGGBB
inline constexpr Color MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 255u) << 24) | ((r & 255u) << 16) | ((g & 255u) << 8) | (b & 255u);
}

// Opaque handle of the game window; the game never looks inside.
using WindowHandle = void*;
