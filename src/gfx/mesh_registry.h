// Inside the platform layer: between the devices and the texture registry
// (a device going away drops the registry's textures made on it, they went
// with the device).
#pragma once
#include <cstdint>

class Device;

namespace TextureRegistry {
void ForgetDevice(Device* device);
}

namespace gfxfiles {
// Drops the shared file textures of a device that is going away.
void ForgetDevice(Device* device);
}
