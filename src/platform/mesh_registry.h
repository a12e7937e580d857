// Inside the platform layer: between the devices and the texture registry
// (a device going away drops the registry's textures made on it, they went
// with the device), and the mesh loader's assimp path (tests reach it here).
#pragma once
#include <cstdint>
#include <vector>

class Device;
struct MeshFrame;

namespace TextureRegistry {
void ForgetDevice(Device* device);
}

namespace meshdetail {
// Reads a ".x" file with assimp into root (a vertex per face corner, the
// file's space, winding and matrices restored); false when it cannot.
bool LoadWithAssimp(const std::vector<uint8_t>& bytes, MeshFrame& root);
}
