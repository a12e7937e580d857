// The board of the current level: the slab under the grid, one wall block per
// block cell (all merged into one draw), the flat shadows the blocks cast, and
// a pit of dark water sunk into the slab on every gap cell (a cell that is
// neither path nor block: what bridges span), so that a gap never looks like
// a path.
#pragma once
#include <cstdint>

#include "gfx/device.h"

struct LevelData;

// Builds the board from a copy of a level record; discards any board first.
void BuildLevelGeometry(Device* device, LevelData level);
// Draws slab, pits, shadows and blocks (nothing when there is no board).
void DrawLevelGeometry(Device* device);
// The same in two parts, for a scene that draws something between them: the
// slab alone, then the pits, shadows and blocks.
void DrawLevelSlab(Device* device);
void DrawLevelAboveSlab(Device* device);
void ReleaseLevelGeometry();
// What the scene keeps per level, made when a level starts: the board of the
// level on the shared device, then the shield particles' phases. The
// application installs it as the game's LevelStartedHook.
void PrepareLevelScene(const LevelData& level);
bool HasLevelGeometry();

// Read-only views of the built board, for tests and tools.
struct LevelGeometryView {
    const MeshVertex* slabVertices = nullptr;  // 16
    const MeshVertex* blockVertices = nullptr;
    uint32_t blockVertexCount = 0;
    const uint16_t* blockIndices = nullptr;
    uint32_t blockIndexCount = 0;
    // the last blockIndices: the front faces hidden by the block of the next
    // row (nearer the camera), drawn after the others with a strict depth test
    uint32_t hiddenFrontIndexCount = 0;
    uint32_t blockCount = 0;
    const MeshVertex* shadowVertices = nullptr;
    uint32_t shadowVertexCount = 0;
    const uint16_t* shadowIndices = nullptr;
    uint32_t shadowIndexCount = 0;
    Texture* slabTexture = nullptr;
    Texture* blockTexture = nullptr;
    // pits: floors (one quad per gap cell) and inner walls (where a gap
    // meets a cell that is not a gap) share one vertex array
    const MeshVertex* pitVertices = nullptr;
    uint32_t pitVertexCount = 0;
    const uint16_t* pitFloorIndices = nullptr;
    uint32_t pitFloorIndexCount = 0;
    const uint16_t* pitWallIndices = nullptr;
    uint32_t pitWallIndexCount = 0;
    uint32_t gapCount = 0;
    Texture* waterTexture = nullptr;
};
LevelGeometryView GetLevelGeometry();

// The unit box without back and bottom faces, and its 24 indices.
extern const MeshVertex BlockTemplate[16];
extern const uint16_t BlockIndices[24];

// How far a gap's pit sinks into the slab (a little less than a block is
// high), and the image of its water.
constexpr float PitDepth = 0.014f;
constexpr const char* kGapWaterImage = "Graphics\\gap_water.bmp";

// Wall shadow plane and light (computed once at start).
extern const Vec3 WallShadowPlanePoint;
extern const Vec3 WallShadowPlaneNormal;
extern const Vec3 WallShadowLightDirection;
