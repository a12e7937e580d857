#include "scene/particles.h"

#include <cmath>

#include "app/utility.h"

std::array<OrbitPhase, kOrbitParticleCount> OrbitPhases{};

void RandomizeParticlePhases() {
    for (OrbitPhase& p : OrbitPhases) {
        p.azimuth = static_cast<float>(RandomNext()) / 32767.0f;
        p.elevation = static_cast<float>(RandomNext()) / 32767.0f;
    }
}
