// Plain types every room shares: result codes, vectors, matrices and colours
// in the conventions the game was written for (left-handed, row vectors,
// colours 0xAARRGGBB), the material and the vertex layouts that files and
// the device have in common.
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

// Surface colours of a draw (as the device and the mesh files have them).
struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

// The three vertex formats the game draws with.
struct MeshVertex {  // 32 bytes: position, normal, one texture coordinate
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
struct QuadVertex {  // 24 bytes: position, diffuse, one texture coordinate
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct SpriteVertex {  // 32 bytes: pre-transformed (screen pixels, depth, 1/w), diffuse, specular, uv
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 32 && sizeof(QuadVertex) == 24 && sizeof(SpriteVertex) == 32,
              "vertex layouts");

// Opaque handle of the game window; the game never looks inside.
using WindowHandle = void*;
