#include "scene/level_geometry.h"

#include <cstring>
#include <memory>

#include "core/fixed_text.h"
#include "core/shell.h"
#include "game/level_data.h"
#include "scene/camera.h"
#include "scene/meshes.h"
#include "scene/particles.h"
#include "ui/sprite_manager.h"

const MeshVertex BlockTemplate[16] = {
    {-0.5f, 0.5f, -0.5f, 0, 0, -1, 0, 0},  {0.5f, 0.5f, -0.5f, 0, 0, -1, 1, 0},
    {-0.5f, -0.5f, -0.5f, 0, 0, -1, 0, 1}, {0.5f, -0.5f, -0.5f, 0, 0, -1, 1, 1},
    {-0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 0},    {0.5f, 0.5f, 0.5f, 0, 1, 0, 1, 0},
    {-0.5f, 0.5f, -0.5f, 0, 1, 0, 0, 1},   {0.5f, 0.5f, -0.5f, 0, 1, 0, 1, 1},
    {-0.5f, 0.5f, 0.5f, -1, 0, 0, 0, 0},   {-0.5f, 0.5f, -0.5f, -1, 0, 0, 1, 0},
    {-0.5f, -0.5f, 0.5f, -1, 0, 0, 0, 1},  {-0.5f, -0.5f, -0.5f, -1, 0, 0, 1, 1},
    {0.5f, 0.5f, -0.5f, 1, 0, 0, 0, 0},    {0.5f, 0.5f, 0.5f, 1, 0, 0, 1, 0},
    {0.5f, -0.5f, -0.5f, 1, 0, 0, 0, 1},   {0.5f, -0.5f, 0.5f, 1, 0, 0, 1, 1},
};

const uint16_t BlockIndices[24] = {0, 1, 2,  3,  2,  1,  4,  5,  6,  7,  6,  5,
                                   8, 9, 10, 11, 10, 9,  12, 13, 14, 15, 14, 13};

const Vec3 WallShadowPlanePoint{0, BoardSize.y * 0.99f / 2 + BoardOrigin.y, 0};
const Vec3 WallShadowPlaneNormal{0, 1, 0};
const Vec3 WallShadowLightDirection{1, -2, 1.5f};

namespace {
constexpr uint32_t kCells = GridColumns * GridRows;

struct Geometry {
    std::unique_ptr<MeshVertex[]> slab, blocks, shadows;
    std::unique_ptr<uint16_t[]> blockIdx, shadowIdx;
    uint32_t vertexCount = 0, indexCount = 0, blockCount = 0, shadowVertexCount = 0, shadowIndexCount = 0;
    Texture* slabTexture = nullptr;
    Texture* blockTexture = nullptr;
};
Geometry G;

template <std::size_t N>
const char* NameText(const char (&s)[N]) { return s; }
template <std::size_t N>
const char* NameText(const FixedText<N>& s) { return s.c_str(); }

Texture* LevelTextureOf(const char* name) {
    FixedText<300> path;
    path.format("Graphics\\%s", name);
    return Sprites.GetTexture(path.c_str());
}

// Appends the four vertices from `first` of a block, moved by (dx, dz), as one shadow face.
void AddCaster(const MeshVertex* block, int first, float dx, float dz) {
    uint32_t base = G.shadowVertexCount;
    for (int k = 0; k < 4; ++k) {
        MeshVertex v = block[first + k];
        v.x += dx;
        v.z += dz;
        G.shadows[base + k] = v;
    }
    for (int k = 0; k < 6; ++k) G.shadowIdx[G.shadowIndexCount + k] = static_cast<uint16_t>(BlockIndices[k] + base);
    G.shadowVertexCount += 4;
    G.shadowIndexCount += 6;
}
}  // namespace

void BuildLevelGeometry(Device* device, LevelData level) {
    if (HasLevelGeometry()) ReleaseLevelGeometry();
    G.blockCount = G.shadowVertexCount = G.shadowIndexCount = 0;
    G.slab.reset(new MeshVertex[16]);
    G.blocks.reset(new MeshVertex[16 * kCells]);
    G.blockIdx.reset(new uint16_t[24 * kCells]);
    G.shadows.reset(new MeshVertex[8 * kCells]);
    G.shadowIdx.reset(new uint16_t[12 * kCells]);
    std::memcpy(G.slab.get(), BlockTemplate, sizeof(BlockTemplate));

    const float T = level.textures[2].repeat;
    for (int j = 0; j < GridRows; ++j) {
        for (int i = 0; i < GridColumns; ++i) {
            if (level.map[i][j] != CELL_BLOCK) continue;
            const float u0 = T / GridColumns * i, u1 = T / GridColumns * (i + 1);
            const float va = T / GridRows * j, vb = T / GridRows * (j + 1);
            const float vc = T / GridRows * (j + BlockHeight / CellWidth);
            MeshVertex* b = &G.blocks[16 * G.blockCount];
            for (int k = 0; k < 16; ++k) {
                const MeshVertex& t = BlockTemplate[k];
                MeshVertex& v = b[k];
                v = t;
                v.x = BoardOrigin.x - BoardSize.x / 2 + (i + 0.5f) * CellWidth + t.x * CellWidth;
                v.y = BoardSize.y / 2 + BoardOrigin.y + BlockHeight / 2 + t.y * BlockHeight;
                v.z = BoardSize.z / 2 + BoardOrigin.z - (j + 0.5f) * CellDepth + t.z * CellDepth;
                const int corner = k % 4;
                const bool top = k >= 4 && k < 8;
                v.u = (corner == 0 || corner == 2) ? u0 : u1;
                v.v = corner < 2 ? va : (top ? vb : vc);
            }
            if (j > 0 && level.map[i][j - 1] == CELL_PATH) AddCaster(b, 0, 0, CellDepth);
            if (i < GridColumns - 1 && level.map[i + 1][j] == CELL_PATH) AddCaster(b, 8, CellWidth, 0);
            ++G.blockCount;
        }
    }

    const float S = level.textures[1].repeat;
    for (int k = 0; k < 16; ++k) {
        MeshVertex& v = G.slab[k];
        const bool top = k >= 4 && k < 8;
        v.u *= S;
        v.v *= top ? S : S / BoardSize.x * BoardSize.y;
        v.x = v.x * BoardSize.x + BoardOrigin.x;
        v.y = v.y * BoardSize.y + BoardOrigin.y;
        v.z = v.z * BoardSize.z + BoardOrigin.z;
    }

    G.vertexCount = 16 * G.blockCount;
    G.indexCount = 24 * G.blockCount;
    for (uint32_t b = 0; b < G.blockCount; ++b)
        for (int k = 0; k < 24; ++k) G.blockIdx[24 * b + k] = static_cast<uint16_t>(BlockIndices[k] + 16 * b);

    for (uint32_t k = 0; k < G.shadowVertexCount; ++k) {
        G.shadows[k].x += -0.01f * CellWidth;
        G.shadows[k].z += -0.01f * CellDepth;
    }

    G.slabTexture = LevelTextureOf(NameText(level.textures[1].name));
    G.blockTexture = LevelTextureOf(NameText(level.textures[2].name));
}

void DrawLevelGeometry(Device* device) {
    if (!HasLevelGeometry()) return;
    device->SetTransform(TransformState::World, MatrixIdentity());
    Material white{};
    white.diffuse = {1, 1, 1, 1};
    white.ambient = {1, 1, 1, 1};
    device->SetTexture(0, G.slabTexture);
    device->SetMaterial(white);
    device->DrawIndexedTriangles(VertexFormat::Mesh, G.slab.get(), 16, BlockIndices, 24);
    DrawShadowGeometry(device, G.shadows.get(), G.shadowVertexCount, G.shadowIdx.get(), G.shadowIndexCount,
                       WallShadowPlanePoint, WallShadowPlaneNormal, WallShadowLightDirection);
    device->SetTexture(0, G.blockTexture);
    device->SetMaterial(white);
    if (G.blockCount > 0)
        device->DrawIndexedTriangles(VertexFormat::Mesh, G.blocks.get(), G.vertexCount, G.blockIdx.get(), G.indexCount);
}

void ReleaseLevelGeometry() {
    if (!HasLevelGeometry()) return;
    G = Geometry{};
}

bool HasLevelGeometry() { return G.blocks != nullptr; }

LevelGeometryView GetLevelGeometry() {
    LevelGeometryView v;
    v.slabVertices = G.slab.get();
    v.blockVertices = G.blocks.get();
    v.blockVertexCount = G.vertexCount;
    v.blockIndices = G.blockIdx.get();
    v.blockIndexCount = G.indexCount;
    v.blockCount = G.blockCount;
    v.shadowVertices = G.shadows.get();
    v.shadowVertexCount = G.shadowVertexCount;
    v.shadowIndices = G.shadowIdx.get();
    v.shadowIndexCount = G.shadowIndexCount;
    v.slabTexture = G.slabTexture;
    v.blockTexture = G.blockTexture;
    return v;
}

void PrepareLevelScene(const LevelData& level) {
    BuildLevelGeometry(SharedDevice, level);
    RandomizeParticlePhases();
}
