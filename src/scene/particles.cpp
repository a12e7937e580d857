/*
 * Draws particles as small textured quads of two sorts. Orbiting clouds are computed afresh on
 * each call from the time and the shared OrbitPhases, while debris bursts take their positions
 * from the pickups and enemies. RandomizeParticlePhases has to run before the first cloud, since
 * with the initial zero phases all its particles would sit on one spot.
 */
#include "scene/particles.h"

#include <cmath>

#include "core/utility.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "scene/meshes.h"
#include "ui/sprite_manager.h"

std::array<OrbitPhase, kOrbitParticleCount> OrbitPhases{};
RandomStream ParticleRandom;

void RandomizeParticlePhases() {
    for (OrbitPhase& p : OrbitPhases) {
        p.azimuth = static_cast<float>(ParticleRandom.Next()) / 32767.0f;
        p.elevation = static_cast<float>(ParticleRandom.Next()) / 32767.0f;
    }
}

namespace {
constexpr float kOrbitPi = 3.1415927f;

// The upright square of a particle, corners in quad order.
void ParticleSquare(float x, float y, float z, float size, Vec3 out[4]) {
    // The square lies in the XY plane at a fixed z; it is not turned towards the camera.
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
        // Counts revolutions and keeps the fraction. Time 3, rate 0.4 and elevation 0.5 give 1.7,
        // hence 0.7 of a circle.
        float e = time * rate + OrbitPhases[i].elevation;
        e = e - std::trunc(e);
        const float a = 2 * kOrbitPi * OrbitPhases[i].azimuth;
        const float b = 2 * kOrbitPi * e;
        // The azimuth fixes the vertical plane of a particle's circle and b the place on it, so
        // the distance from the centre is always radius.
        const float x = std::cos(a) * radius * std::cos(b) + cx;
        const float y = std::sin(b) * radius + cy;
        const float z = std::sin(a) * radius * std::cos(b) + cz;
        Vec3 corners[4];
        ParticleSquare(x, y, z, size, corners);
        // With depth writes off, overlapping particles do not cut each other out. The blend
        // computes source + target * (1 - source), which brightens without passing full white.
        // Depth writes are switched on again for the meshes drawn later.
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, Blend::One);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
        DrawQuad(device, texture, corners, QUAD_USE_COLOURS, colours);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device->SetRenderState(RenderState::ZWriteEnable, 1);
    }
}

namespace {
// Each byte the whole part of (1 - presence) x 255, kept within a byte.
Color BurstColour(float presence) {
    // A presence of 0.75 gives 63 and 0 gives 255. The bounds keep the cast defined for a presence
    // above 1, below 0 or NaN.
    float f = (1 - presence) * 255;
    if (!(f > 0)) f = 0;
    if (f > 255) f = 255;
    uint32_t b = static_cast<uint32_t>(f);
    return MakeArgb(b, b, b, b);
}

void DrawBurst(Device* device, const std::array<float, 3>* positions, int count, Color colour,
               const char* image) {
    const Color colours[4] = {colour, colour, colour, colour};
    for (int k = 0; k < count; ++k) {
        Vec3 corners[4];
        ParticleSquare(positions[k][0], positions[k][1], positions[k][2], 0.005f, corners);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        // Plain addition: a black colour leaves the picture unchanged, and overlapping debris adds
        // up.
        device->SetRenderState(RenderState::SrcBlend, Blend::One);
        device->SetRenderState(RenderState::DestBlend, Blend::One);
        DrawQuad(device, Sprites.GetTexture(image), corners, QUAD_USE_COLOURS, colours);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    }
}
}  // namespace

void DrawBurstParticles(Device* device) {
    for (uint32_t i = 0; i < PickupCount && i < Pickups.size(); ++i) {
        const Pickup& p = Pickups[i];
        if (p.presence == 1) continue;
        DrawBurst(device, p.debrisPos.data(), PICKUP_DEBRIS, BurstColour(p.presence), "Graphics\\dot.bmp");
    }
    for (uint32_t i = 0; i < EnemyCount && i < Enemies.size(); ++i) {
        const Actor& e = Enemies[i];
        if (e.presence == 1) continue;
        DrawBurst(device, e.debrisPos.data(), ENEMY_DEBRIS, BurstColour(e.presence), "Graphics\\spark.bmp");
    }
}
