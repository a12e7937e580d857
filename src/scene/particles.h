// Particles: orbiting clouds (the shield) and the debris bursts of smashed
// pickups and destroyed enemies.
#pragma once
#include <array>
#include <cstdint>

#include "core/utility.h"
#include "gfx/device.h"

struct OrbitPhase {
    float azimuth = 0;    // 0..1
    float elevation = 0;  // 0..1
};
constexpr int kOrbitParticleCount = 100;
extern std::array<OrbitPhase, kOrbitParticleCount> OrbitPhases;

// The phases' own generator (seeded at start-up with the game's seed). The
// phases are scattered when a level starts; drawing them from the game's
// generator would make its sequence depend on whether the scene is there,
// and a replay run without a window would draw other numbers.
extern RandomStream ParticleRandom;
// Fills OrbitPhases from ParticleRandom (once per level).
void RandomizeParticlePhases();

// One cloud of up to 100 particles circling (cx, cy, cz) on vertical circles,
// rate revolutions per second; cy is the height.
void DrawOrbitingParticles(Device* device, int count, float cx, float cy, float cz, float radius, float time,
                           float rate, float size, Color colour, Texture* texture);

// The debris of every pickup and enemy being destroyed, fading with presence.
void DrawBurstParticles(Device* device);
