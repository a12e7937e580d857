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
    std::unique_ptr<MeshVertex[]> slab, blocks, shadows, pits;
    std::unique_ptr<uint16_t[]> blockIdx, shadowIdx, pitFloorIdx, pitWallIdx;
    uint32_t vertexCount = 0, indexCount = 0, blockCount = 0, shadowVertexCount = 0, shadowIndexCount = 0;
    uint32_t pitVertexCount = 0, pitFloorIndexCount = 0, pitWallIndexCount = 0, gapCount = 0;
    // the last of the block indices: the front faces that the block of the
    // next row nearer the camera hides
    uint32_t hiddenFrontIndexCount = 0;
    Texture* slabTexture = nullptr;
    Texture* blockTexture = nullptr;
    Texture* waterTexture = nullptr;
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

bool IsGap(const LevelData& level, int i, int j) {
    if (i < 0 || j < 0 || i >= GridColumns || j >= GridRows) return false;
    const uint32_t code = level.map[i][j];
    return code != CELL_PATH && code != CELL_BLOCK;
}

// Appends one face of a pit as seen from inside: corners top-left, top-right,
// bottom-left, bottom-right as a viewer facing the face sees them (the
// triangles then wind clockwise on screen, the side the device keeps).
void AddPitFace(const Vec3 (&c)[4], const Vec3& normal, float uSpan, float vSpan, uint16_t* indices,
                uint32_t& indexCount) {
    const uint32_t base = G.pitVertexCount;
    const float uv[4][2] = {{0, 0}, {uSpan, 0}, {0, vSpan}, {uSpan, vSpan}};
    for (int k = 0; k < 4; ++k)
        G.pits[base + k] = MeshVertex{c[k].x, c[k].y, c[k].z, normal.x, normal.y, normal.z, uv[k][0], uv[k][1]};
    for (int k = 0; k < 6; ++k) indices[indexCount + k] = static_cast<uint16_t>(BlockIndices[k] + base);
    G.pitVertexCount += 4;
    indexCount += 6;
}

// Gaps (cells that are neither path nor block: what bridges span) are sunk
// into the slab: a floor of dark water PitDepth below the surface and the
// pit's inner walls where a gap meets a cell that is not a gap. A run of gap
// cells makes one trench.
void BuildPits(const LevelData& level) {
    const float top = BoardSize.y / 2 + BoardOrigin.y;
    const float bottom = top - PitDepth;
    const float left = BoardOrigin.x - BoardSize.x / 2, far = BoardSize.z / 2 + BoardOrigin.z;
    const float waterPerCell = 0.5f;  // the water image spans two cells
    for (int j = 0; j < GridRows; ++j) {
        for (int i = 0; i < GridColumns; ++i) {
            if (!IsGap(level, i, j)) continue;
            ++G.gapCount;
            const float x0 = left + i * CellWidth, x1 = x0 + CellWidth;
            const float z1 = far - j * CellDepth, z0 = z1 - CellDepth;  // z1: the far edge (row j - 1)
            const Vec3 floor[4] = {{x0, bottom, z1}, {x1, bottom, z1}, {x0, bottom, z0}, {x1, bottom, z0}};
            AddPitFace(floor, {0, 1, 0}, waterPerCell, waterPerCell, G.pitFloorIdx.get(), G.pitFloorIndexCount);
            // the floor's texture follows the board, so a trench shows one sheet of water
            MeshVertex* f = &G.pits[G.pitVertexCount - 4];
            for (int k = 0; k < 4; ++k) {
                f[k].u = (f[k].x - left) / CellWidth * waterPerCell;
                f[k].v = (far - f[k].z) / CellDepth * waterPerCell;
            }
            const float depthV = PitDepth / CellWidth;
            if (!IsGap(level, i, j - 1)) {  // far wall, facing the camera
                const Vec3 c[4] = {{x0, top, z1}, {x1, top, z1}, {x0, bottom, z1}, {x1, bottom, z1}};
                AddPitFace(c, {0, 0, -1}, 1, depthV, G.pitWallIdx.get(), G.pitWallIndexCount);
            }
            if (!IsGap(level, i, j + 1)) {  // near wall, facing away
                const Vec3 c[4] = {{x1, top, z0}, {x0, top, z0}, {x1, bottom, z0}, {x0, bottom, z0}};
                AddPitFace(c, {0, 0, 1}, 1, depthV, G.pitWallIdx.get(), G.pitWallIndexCount);
            }
            if (!IsGap(level, i - 1, j)) {  // left wall, facing right
                const Vec3 c[4] = {{x0, top, z0}, {x0, top, z1}, {x0, bottom, z0}, {x0, bottom, z1}};
                AddPitFace(c, {1, 0, 0}, 1, depthV, G.pitWallIdx.get(), G.pitWallIndexCount);
            }
            if (!IsGap(level, i + 1, j)) {  // right wall, facing left
                const Vec3 c[4] = {{x1, top, z1}, {x1, top, z0}, {x1, bottom, z1}, {x1, bottom, z0}};
                AddPitFace(c, {-1, 0, 0}, 1, depthV, G.pitWallIdx.get(), G.pitWallIndexCount);
            }
        }
    }
}
}  // namespace

void BuildLevelGeometry(Device* device, LevelData level) {
    if (HasLevelGeometry()) ReleaseLevelGeometry();
    G.blockCount = G.shadowVertexCount = G.shadowIndexCount = G.hiddenFrontIndexCount = 0;
    G.slab.reset(new MeshVertex[16]);
    G.blocks.reset(new MeshVertex[16 * kCells]);
    G.blockIdx.reset(new uint16_t[24 * kCells]);
    G.shadows.reset(new MeshVertex[8 * kCells]);
    G.shadowIdx.reset(new uint16_t[12 * kCells]);
    G.pitVertexCount = G.pitFloorIndexCount = G.pitWallIndexCount = G.gapCount = 0;
    G.pits.reset(new MeshVertex[20 * kCells]);  // a floor and at most four walls per cell
    G.pitFloorIdx.reset(new uint16_t[6 * kCells]);
    G.pitWallIdx.reset(new uint16_t[24 * kCells]);
    std::memcpy(G.slab.get(), BlockTemplate, sizeof(BlockTemplate));

    bool hiddenFront[kCells] = {};  // per block, in the order they are made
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
            hiddenFront[G.blockCount] = j < GridRows - 1 && level.map[i][j + 1] == CELL_BLOCK;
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
    // Every block's faces in order, except the front faces that the block in
    // front of them hides: those (the first six indices of a block) go last.
    uint32_t n = 0;
    for (uint32_t b = 0; b < G.blockCount; ++b)
        for (int k = hiddenFront[b] ? 6 : 0; k < 24; ++k)
            G.blockIdx[n++] = static_cast<uint16_t>(BlockIndices[k] + 16 * b);
    G.hiddenFrontIndexCount = G.indexCount - n;
    for (uint32_t b = 0; b < G.blockCount; ++b)
        if (hiddenFront[b])
            for (int k = 0; k < 6; ++k) G.blockIdx[n++] = static_cast<uint16_t>(BlockIndices[k] + 16 * b);

    for (uint32_t k = 0; k < G.shadowVertexCount; ++k) {
        G.shadows[k].x += -0.01f * CellWidth;
        G.shadows[k].z += -0.01f * CellDepth;
    }

    BuildPits(level);

    G.slabTexture = LevelTextureOf(NameText(level.textures[1].name));
    G.blockTexture = LevelTextureOf(NameText(level.textures[2].name));
    G.waterTexture = G.gapCount ? Sprites.GetTexture(kGapWaterImage) : nullptr;
}

namespace {
Material White() {
    Material white{};
    white.diffuse = {1, 1, 1, 1};
    white.ambient = {1, 1, 1, 1};
    return white;
}
}  // namespace

void DrawLevelGeometry(Device* device) {
    DrawLevelSlab(device);
    DrawLevelAboveSlab(device);
}

void DrawLevelSlab(Device* device) {
    if (!HasLevelGeometry()) return;
    device->SetTransform(TransformState::World, MatrixIdentity());
    device->SetTexture(0, G.slabTexture);
    device->SetMaterial(White());
    device->DrawIndexedTriangles(VertexFormat::Mesh, G.slab.get(), 16, BlockIndices, 24);
}

void DrawLevelAboveSlab(Device* device) {
    if (!HasLevelGeometry()) return;
    device->SetTransform(TransformState::World, MatrixIdentity());
    if (G.gapCount) {
        // The pits lie inside the slab, under its top face: they are drawn
        // over it whatever the depth, and the walls that face away from the
        // camera are culled. Seen through the opening, floor and walls never
        // overlap, so their own order needs no depth test.
        uint32_t cull = Cull::CCW;
        device->GetRenderState(RenderState::CullMode, &cull);
        device->SetRenderState(RenderState::CullMode, Cull::CCW);
        device->SetRenderState(RenderState::ZFunc, Cmp::Always);
        Material water{};
        water.diffuse = {0.85f, 0.85f, 0.85f, 1};
        water.ambient = {0.85f, 0.85f, 0.85f, 1};
        device->SetTexture(0, G.waterTexture);
        device->SetMaterial(water);
        device->DrawIndexedTriangles(VertexFormat::Mesh, G.pits.get(), G.pitVertexCount, G.pitFloorIdx.get(),
                                     G.pitFloorIndexCount);
        Material rock{};
        rock.diffuse = {0.42f, 0.42f, 0.45f, 1};
        rock.ambient = {0.32f, 0.32f, 0.36f, 1};
        device->SetTexture(0, G.slabTexture);
        device->SetMaterial(rock);
        device->DrawIndexedTriangles(VertexFormat::Mesh, G.pits.get(), G.pitVertexCount, G.pitWallIdx.get(),
                                     G.pitWallIndexCount);
        device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
        device->SetRenderState(RenderState::CullMode, cull);
    }
    DrawShadowGeometry(device, G.shadows.get(), G.shadowVertexCount, G.shadowIdx.get(), G.shadowIndexCount,
                       WallShadowPlanePoint, WallShadowPlaneNormal, WallShadowLightDirection);
    device->SetTexture(0, G.blockTexture);
    device->SetMaterial(White());
    if (G.blockCount > 0) {
        const uint32_t shown = G.indexCount - G.hiddenFrontIndexCount;
        device->DrawIndexedTriangles(VertexFormat::Mesh, G.blocks.get(), G.vertexCount, G.blockIdx.get(), shown);
        // The hidden fronts after the blocks that hide them, with a strict
        // test: the pixels they would have drawn and lost are not shaded.
        if (G.hiddenFrontIndexCount) {
            device->SetRenderState(RenderState::ZFunc, Cmp::Less);
            device->DrawIndexedTriangles(VertexFormat::Mesh, G.blocks.get(), G.vertexCount, G.blockIdx.get() + shown,
                                         G.hiddenFrontIndexCount);
            device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
        }
    }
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
    v.hiddenFrontIndexCount = G.hiddenFrontIndexCount;
    v.blockCount = G.blockCount;
    v.shadowVertices = G.shadows.get();
    v.shadowVertexCount = G.shadowVertexCount;
    v.shadowIndices = G.shadowIdx.get();
    v.shadowIndexCount = G.shadowIndexCount;
    v.slabTexture = G.slabTexture;
    v.blockTexture = G.blockTexture;
    v.pitVertices = G.pits.get();
    v.pitVertexCount = G.pitVertexCount;
    v.pitFloorIndices = G.pitFloorIdx.get();
    v.pitFloorIndexCount = G.pitFloorIndexCount;
    v.pitWallIndices = G.pitWallIdx.get();
    v.pitWallIndexCount = G.pitWallIndexCount;
    v.gapCount = G.gapCount;
    v.waterTexture = G.waterTexture;
    return v;
}

void PrepareLevelScene(const LevelData& level) {
    BuildLevelGeometry(SharedDevice, level);
    RandomizeParticlePhases();
}
