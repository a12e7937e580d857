// Shared by both devices: Direct3D 7's default states and the D3D vertex
// transform and viewport mapping.
#pragma once
#include "gfx/device.h"

namespace gfxstate {

// Render states of a new device; zEnable follows the depth buffer.
void DefaultRenderStates(uint32_t states[256], bool depthBuffer);
// Stage states of a new device for stage s (0..7).
void DefaultStageStates(uint32_t s, uint32_t states[32]);

// Checks an indexed triangle list as both devices accept it and gives the
// vertex size of its format; kInvalidArg for a bad format, empty or partial
// lists and indices past the vertices.
inline HResult CheckTriangleList(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, size_t* stride) {
    switch (format) {
    case VertexFormat::Mesh: *stride = sizeof(MeshVertex); break;
    case VertexFormat::Quad: *stride = sizeof(QuadVertex); break;
    case VertexFormat::Sprite: *stride = sizeof(SpriteVertex); break;
    default: return kInvalidArg;
    }
    if (!vertices || !indices || vertexCount == 0 || indexCount == 0 || indexCount % 3 != 0) return kInvalidArg;
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return kInvalidArg;
    return kOk;
}

// (x, y, z, 1) * m, row-vector style.
inline Vec4 TransformPoint(float x, float y, float z, const Matrix& m) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
            x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}

// Clip coordinates to target pixels: divide by w, xs = (1 + x) W / 2,
// ys = (1 - y) H / 2 (pixel centres at whole numbers), z depth; w kept.
inline Vec4 ViewportMap(const Vec4& c, int width, int height) {
    float iw = c.w != 0 ? 1.0f / c.w : 1.0f;
    return {(1.0f + c.x * iw) * width * 0.5f, (1.0f - c.y * iw) * height * 0.5f, c.z * iw, c.w};
}

}  // namespace gfxstate
