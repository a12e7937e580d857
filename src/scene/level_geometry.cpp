#include "scene/level_geometry.h"

#include <memory>

namespace {
struct Geometry {
    std::unique_ptr<MeshVertex[]> slab, blocks, shadows;
    std::unique_ptr<uint16_t[]> blockIdx, shadowIdx;
    uint32_t vertexCount = 0, indexCount = 0, blockCount = 0, shadowVertexCount = 0, shadowIndexCount = 0;
    Texture* slabTexture = nullptr;
    Texture* blockTexture = nullptr;
};
Geometry G;
}  // namespace

void BuildLevelGeometry(Device* device, LevelData level);  // defined once level data lands

void ReleaseLevelGeometry() {
    if (!HasLevelGeometry()) return;
    G = Geometry{};
}

bool HasLevelGeometry() { return G.blocks != nullptr; }
