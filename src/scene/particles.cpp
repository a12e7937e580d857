#include "scene/particles.h"

#include <cmath>

#include "app/utility.h"
#include "scene/meshes.h"

std::array<OrbitPhase, kOrbitParticleCount> OrbitPhases{};

void RandomizeParticlePhases() {
    for (OrbitPhase& p : OrbitPhases) {
        p.azimuth = static_cast<float>(RandomNext()) / 32767.0f;
        p.elevation = static_cast<float>(RandomNext()) / 32767.0f;
    }
}

namespace {
constexpr float kPi = 3.1415927f;

// The upright square of a particle, corners in quad order.
void ParticleSquare(float x, float y, float z, float size, Vec3 out[4]) {
    const float h = size / 2;
    out[0] = {x - h, y - h, z};
    out[1] = {x + h, y - h, z};
    out[2] = {x - h, y + h, z};
    out[3] = {x + h, y + h, z};
}
}  // namespace

void DrawOrbitingParticles(Device* device, int count, float cx, float cy, float cz, float radius, float time,
                           float rate, float size, Color colour, Texture* texture) {
    const Color colours[4] = {colour, colour, colour, colour};
    for (int i = 0; i < count && i < kOrbitParticleCount; ++i) {
        float e = time * rate + OrbitPhases[i].elevation;
        e = e - std::trunc(e);
        const float a = 2 * kPi * OrbitPhases[i].azimuth;
        const float b = 2 * kPi * e;
        const float x = std::cos(a) * radius * std::cos(b) + cx;
        const float y = std::sin(b) * radius + cy;
        const float z = std::sin(a) * radius * std::cos(b) + cz;
        Vec3 corners[4];
        ParticleSquare(x, y, z, size, corners);
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, Blend::One);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
        DrawQuad(device, texture, corners, QUAD_USE_COLOURS, colours);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device->SetRenderState(RenderState::ZWriteEnable, 1);
    }
}
