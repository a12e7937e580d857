// The board: slab, merged blocks, their texture coordinates and the wall
// shadows, built from a level record and drawn on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "fixtures/scene/scene_test_support.h"
#include "scene/camera.h"
#include "scene/level_geometry.h"
#include "ui/sprite_manager.h"

using namespace scenetest;

namespace {

// The board is built through the global sprite manager, so each test lends it a recording device
// and takes it back. TearDown releases the board before the textures it points to, and detaches
// the device last.
class LevelGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sprites.SetDevice(nullptr, &device);
        WriteBmp("Graphics/slab.bmp", 8, 8, 0x808080);
        WriteBmp("Graphics/block.bmp", 4, 4, 0xFF0000);
    }
    void TearDown() override {
        ReleaseLevelGeometry();
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
    }
    TempCwd cwd;
    RecordingDevice device;
};

// First vertex of block b.
const MeshVertex* Block(const LevelGeometryView& g, uint32_t b) { return g.blockVertices + 16 * b; }

// A map without blocks still counts as a built board. Its empty parts must not be sent to the
// device, so the log holds one draw, made with the same index table that the blocks use.
TEST_F(LevelGeometryTest, MapWithoutBlocksGivesOnlyTheSlab) {
    BuildLevelGeometry(&device, MakeLevel(CELL_PATH));
    ASSERT_TRUE(HasLevelGeometry());
    LevelGeometryView g = GetLevelGeometry();
    EXPECT_EQ(g.blockCount, 0u);
    EXPECT_EQ(g.blockVertexCount, 0u);
    EXPECT_EQ(g.blockIndexCount, 0u);
    EXPECT_EQ(g.shadowVertexCount, 0u);
    device.ClearLog();
    DrawLevelGeometry(&device);
    ASSERT_EQ(device.draws.size(), 1u);  // the slab alone
    EXPECT_EQ(device.draws[0].VertexCount(), 16u);
    EXPECT_EQ(device.draws[0].indices, std::vector<uint16_t>(BlockIndices, BlockIndices + 24));
}

TEST_F(LevelGeometryTest, OtherCodesNeverMakeBlocks) {
    LevelData l = MakeLevel(2);
    l.map[4][4] = 7;
    // The largest 32-bit value checks that a code is compared as a whole and not cut to fewer
    // bits. Of all the codes on this map only CELL_BLOCK makes a block.
    l.map[5][5] = 0xFFFFFFFFu;
    l.map[6][6] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    EXPECT_EQ(GetLevelGeometry().blockCount, 1u);
}

TEST_F(LevelGeometryTest, BlockStandsOnTheSlabInItsCell) {
    LevelData l = MakeLevel(2);
    l.map[3][5] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    LevelGeometryView g = GetLevelGeometry();
    ASSERT_EQ(g.blockCount, 1u);
    // The starting values 9 and -9 lie far outside the board, so the first vertex replaces them
    // all.
    float minX = 9, maxX = -9, minY = 9, maxY = -9, minZ = 9, maxZ = -9;
    for (int k = 0; k < 16; ++k) {
        const MeshVertex& v = Block(g, 0)[k];
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
        // Placing a block only moves and scales the template, so the normals must come through
        // exactly unchanged.
        EXPECT_EQ(v.nx, BlockTemplate[k].nx);
        EXPECT_EQ(v.ny, BlockTemplate[k].ny);
        EXPECT_EQ(v.nz, BlockTemplate[k].nz);
    }
    // column 3 spans 0.1 + 3 cells .. 4 cells; row 5 lies 5 cells in from the +z edge
    EXPECT_NEAR(minX, 0.1f + 3 * CellWidth, 1e-6);
    EXPECT_NEAR(maxX, 0.1f + 4 * CellWidth, 1e-6);
    // Rows count away from the +z edge, so a higher row has a smaller z: row 5 has its far edge at
    // 5 cells from 0.9 and its near edge at 6.
    EXPECT_NEAR(maxZ, 0.9f - 5 * CellDepth, 1e-6);
    EXPECT_NEAR(minZ, 0.9f - 6 * CellDepth, 1e-6);
    EXPECT_NEAR(minY, BoardSurfaceY, 1e-6);
    EXPECT_NEAR(maxY, BoardSurfaceY + BlockHeight, 1e-6);
}

TEST_F(LevelGeometryTest, RepeatOneSpreadsTheBlockImageOverTheBoard) {
    LevelData l = MakeLevel(2);
    l.map[3][5] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    const MeshVertex* b = Block(GetLevelGeometry(), 0);
    // One image covers 17 cells, so column 3 takes u from 3/17 to 4/17 and row 5 takes v from 5/17
    // to 6/17.
    const float u0 = 3 / 17.0f, u1 = 4 / 17.0f, va = 5 / 17.0f, vb = 6 / 17.0f;
    // A side's height is measured in cell widths, which gives the sides the same image scale as
    // the top and avoids stretching.
    const float vc = (5 + BlockHeight / CellWidth) / 17.0f;
    // top face: the block's own share of the image
    const float top[4][2] = {{u0, va}, {u1, va}, {u0, vb}, {u1, vb}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(b[4 + k].u, top[k][0], 1e-6) << k;
        EXPECT_NEAR(b[4 + k].v, top[k][1], 1e-6) << k;
    }
    // the three sides: a strip as tall as the block is high
    const float side[4][2] = {{u0, va}, {u1, va}, {u0, vc}, {u1, vc}};
    // A block has four faces of four vertices: front, top, left and right. Face 1, the top, was
    // checked above; there is no face on the far side.
    for (int face : {0, 2, 3})
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(b[4 * face + k].u, side[k][0], 1e-6) << face << " " << k;
            EXPECT_NEAR(b[4 * face + k].v, side[k][1], 1e-6) << face << " " << k;
        }
}

TEST_F(LevelGeometryTest, BlocksShareOneArrayWithOffsetIndices) {
    LevelData l = MakeLevel(2);
    // The three cells lie in different rows and columns, so the order in which the map is scanned
    // shows in the array. Blocks come row by row, and the shadow and hidden-front tests below
    // number them that way.
    l.map[0][0] = l.map[16][16] = l.map[8][3] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    LevelGeometryView g = GetLevelGeometry();
    ASSERT_EQ(g.blockCount, 3u);
    EXPECT_EQ(g.blockVertexCount, 48u);
    ASSERT_EQ(g.blockIndexCount, 72u);
    // All blocks share one vertex array, so each copy of the index table is shifted by 16 per
    // block: block 2 starts at vertex 32.
    for (uint32_t b = 0; b < 3; ++b)
        for (int k = 0; k < 24; ++k) EXPECT_EQ(g.blockIndices[24 * b + k], BlockIndices[k] + 16 * b);
    // rows first: (0,0), then (8,3), then (16,16)
    EXPECT_LT(Block(g, 0)[0].x, Block(g, 1)[0].x);
    EXPECT_GT(Block(g, 1)[0].z, Block(g, 2)[0].z);
}

// One block with its two neighbours and the number of shadow faces it should cast. At row 0 or
// column 16 the code for the missing neighbour is not used.
struct ShadowCase {
    const char* name;
    int column, row;
    uint32_t farCell, rightCell;  // codes of (column, row - 1) and (column + 1, row) where they exist
    uint32_t faces;
};

class WallShadowCases : public LevelGeometryTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(WallShadowCases, CastsOnlyTowardPathNeighbours) {
    const ShadowCase& c = GetParam();
    LevelData l = MakeLevel(CELL_PATH);  // path beyond every edge that has one
    l.map[c.column][c.row] = CELL_BLOCK;
    // The two guards keep the writes inside the 17 x 17 map when the block stands on an edge.
    if (c.row > 0) l.map[c.column][c.row - 1] = c.farCell;
    if (c.column < 16) l.map[c.column + 1][c.row] = c.rightCell;
    BuildLevelGeometry(&device, l);
    LevelGeometryView g = GetLevelGeometry();
    uint32_t blocks = g.blockCount;
    ASSERT_GE(blocks, 1u);
    // only the block under test may cast (neighbour blocks in the cases cast
    // toward their own path cells; count the faces of the tested block)
    uint32_t faces = 0;
    const MeshVertex* self = nullptr;
    for (uint32_t b = 0; b < blocks; ++b) {
        const MeshVertex* v = Block(g, b);
        // Vertex 4, the first of the top face, sits at the cell's left far corner, so comparing it
        // with the cell's position finds the tested block among its neighbours.
        if (Near(v[4].x, 0.1f + c.column * CellWidth) && Near(v[4].z, 0.9f - c.row * CellDepth)) self = v;
    }
    ASSERT_NE(self, nullptr);
    for (uint32_t s = 0; s < g.shadowVertexCount; s += 4) {
        const MeshVertex* sv = g.shadowVertices + s;
        // Each shadow face starts out as a match for both kinds, and one vertex out of place rules
        // a kind out. A far face is the block's front moved back, a right face its left side moved
        // right, each short by a hundredth of a cell.
        bool farFace = true, rightFace = true;
        for (int k = 0; k < 4; ++k) {
            farFace = farFace && Near(sv[k].x, self[k].x - 0.01f * CellWidth) &&
                      Near(sv[k].z, self[k].z + CellDepth - 0.01f * CellDepth) && Near(sv[k].y, self[k].y);
            rightFace = rightFace && Near(sv[k].x, self[8 + k].x + CellWidth - 0.01f * CellWidth) &&
                        Near(sv[k].z, self[8 + k].z - 0.01f * CellDepth) && Near(sv[k].y, self[8 + k].y);
        }
        if (farFace || rightFace) ++faces;
    }
    EXPECT_EQ(faces, c.faces) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, WallShadowCases,
    ::testing::Values(ShadowCase{"open both ways", 5, 5, CELL_PATH, CELL_PATH, 2},
                      ShadowCase{"row 0 has no far side", 5, 0, CELL_PATH, CELL_PATH, 1},
                      ShadowCase{"column 16 has no right side", 16, 5, CELL_PATH, CELL_PATH, 1},
                      ShadowCase{"corner", 16, 0, CELL_PATH, CELL_PATH, 0},
                      ShadowCase{"block neighbours", 5, 5, CELL_BLOCK, CELL_BLOCK, 0},
                      ShadowCase{"empty neighbours", 5, 5, 2, 9, 0},
                      ShadowCase{"far only", 5, 5, CELL_PATH, 2, 1}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "open both
        // ways" becomes "open_both_ways". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(LevelGeometryTest, ShadowFacesAreMovedCopiesWithTheirOwnIndices) {
    LevelData l = MakeLevel(CELL_PATH);
    l.map[5][5] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    LevelGeometryView g = GetLevelGeometry();
    // With path on both open sides the block casts two faces: 2 x 4 vertices and 2 x 6 indices.
    ASSERT_EQ(g.shadowVertexCount, 8u);
    ASSERT_EQ(g.shadowIndexCount, 12u);
    const MeshVertex* b = Block(g, 0);
    for (int k = 0; k < 4; ++k) {  // far caster: the front face moved to the far side
        EXPECT_NEAR(g.shadowVertices[k].x, b[k].x - 0.01f * CellWidth, 1e-6);
        EXPECT_NEAR(g.shadowVertices[k].z, b[k].z + CellDepth - 0.01f * CellDepth, 1e-6);
        EXPECT_EQ(g.shadowVertices[k].y, b[k].y);
    }
    for (int k = 0; k < 4; ++k) {  // right caster: the left face moved to the right side
        EXPECT_NEAR(g.shadowVertices[4 + k].x, b[8 + k].x + CellWidth - 0.01f * CellWidth, 1e-6);
        EXPECT_NEAR(g.shadowVertices[4 + k].z, b[8 + k].z - 0.01f * CellDepth, 1e-6);
    }
    // The indices count from the start of the shadow array, not of the block array, so the second
    // face repeats the first one's pattern plus 4.
    const uint16_t expected[12] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(g.shadowIndices[k], expected[k]);
}

TEST_F(LevelGeometryTest, SlabCarriesItsImageRepeatTimesWithEvenTexelsOnTheSides) {
    BuildLevelGeometry(&device, MakeLevel(CELL_PATH, "b.bmp", 1, "slab.bmp", 4));
    const MeshVertex* s = GetLevelGeometry().slabVertices;
    for (int k = 0; k < 16; ++k) {
        const MeshVertex& t = BlockTemplate[k];
        bool top = k >= 4 && k < 8;
        EXPECT_NEAR(s[k].u, t.u * 4, 1e-6) << k;
        // The sides are 0.03 high against a top 0.8 wide, so their v is scaled by 0.03 / 0.8: 4
        // repeats become 0.15. Without that, four whole images would be squeezed into the thin
        // edge.
        EXPECT_NEAR(s[k].v, top ? t.v * 4 : t.v * 4 / 0.8f * 0.03f, 1e-6) << k;
        EXPECT_NEAR(s[k].x, t.x * 0.8f + 0.5f, 1e-6);
        EXPECT_NEAR(s[k].y, t.y * 0.03f + 0.18f, 1e-6);
        EXPECT_NEAR(s[k].z, t.z * 0.8f + 0.5f, 1e-6);
    }
}

TEST_F(LevelGeometryTest, DrawsSlabThenShadowsThenBlocks) {
    LevelData l = MakeLevel(CELL_PATH);
    l.map[5][5] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    LevelGeometryView g = GetLevelGeometry();
    ASSERT_NE(g.slabTexture, nullptr);
    ASSERT_NE(g.blockTexture, nullptr);
    // A world matrix is left set on purpose, so that the identity seen below can only come from
    // the drawing itself.
    device.SetTransform(TransformState::World, MatrixTranslation(1, 2, 3));
    device.ClearLog();
    DrawLevelGeometry(&device);
    ASSERT_EQ(device.draws.size(), 3u);
    const RecordedDraw& slab = device.draws[0];
    const RecordedDraw& shadow = device.draws[1];
    const RecordedDraw& blocks = device.draws[2];

    EXPECT_EQ(slab.texture, g.slabTexture);
    EXPECT_EQ(slab.world.m[3][0], 0.0f);  // identity
    EXPECT_EQ(slab.material.diffuse.r, 1.0f);
    EXPECT_EQ(slab.material.diffuse.a, 1.0f);
    EXPECT_EQ(slab.material.ambient.g, 1.0f);

    EXPECT_EQ(shadow.texture, nullptr);
    // The shadows lie just under the slab's top, where a normal depth test would reject them, so
    // they are drawn whatever the depth.
    EXPECT_EQ(shadow.State(RenderState::ZFunc), Cmp::Always);
    EXPECT_EQ(shadow.State(RenderState::AlphaBlendEnable), 1u);
    // These factors keep the board's colour multiplied by one minus the shadow's, so the shadow
    // darkens and adds nothing of its own.
    EXPECT_EQ(shadow.State(RenderState::SrcBlend), Blend::Zero);
    EXPECT_EQ(shadow.State(RenderState::DestBlend), Blend::InvSrcColor);
    EXPECT_EQ(shadow.material.diffuse.r, 0.5f);
    EXPECT_EQ(shadow.VertexCount(), 8u);
    // every shadow vertex lies on the plane just below the slab top, pushed along the light
    const float planeY = 0.03f * 0.99f / 2 + 0.18f;
    for (uint32_t k = 0; k < shadow.VertexCount(); ++k) {
        const MeshVertex& v = shadow.Vertices<MeshVertex>()[k];
        const MeshVertex& src = g.shadowVertices[k];
        EXPECT_NEAR(v.y, planeY, 1e-6);
        // The light falls 2 for every 1 in x and 1.5 in z. A vertex 0.1 above the plane gives t =
        // 0.05 and lands 0.05 further in x and 0.075 further in z.
        float t = (src.y - planeY) / 2;  // light (1, -2, 1.5)
        EXPECT_NEAR(v.x, src.x + t, 1e-6);
        EXPECT_NEAR(v.z, src.z + 1.5f * t, 1e-6);
    }

    EXPECT_EQ(blocks.texture, g.blockTexture);
    // Depth test and blending must be back to normal here, or the blocks would take over the
    // shadows' states.
    EXPECT_EQ(blocks.State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(blocks.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(blocks.VertexCount(), 16u);
    EXPECT_EQ(blocks.material.diffuse.b, 1.0f);
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);
}

// A level with a trench of three gap cells (code 2) in row 8, one gap of
// another code beside a block, and path everywhere else.
LevelData GapLevel() {
    LevelData l = MakeLevel(CELL_PATH);
    // Three gaps in a row share two inner borders, where no wall may stand, while the single gap
    // at (12, 3) has walls on all four sides.
    l.map[6][8] = l.map[7][8] = l.map[8][8] = 2;
    l.map[12][3] = 7;
    l.map[12][2] = CELL_BLOCK;
    return l;
}

bool GapCell(const LevelData& l, int i, int j) {
    // The range checks come first so that the map is never read outside its 17 x 17 cells. A place
    // off the board is no gap, and neither is a path or a block.
    return i >= 0 && j >= 0 && i < 17 && j < 17 && l.map[i][j] != CELL_PATH && l.map[i][j] != CELL_BLOCK;
}

// The cell a point of the board lies in (column, row), or (-1, -1) off the board.
std::pair<int, int> CellAt(float x, float z) {
    const float left = 0.1f, far = 0.9f;
    // The floor matters left of the board: -0.3 cells becomes -1 and counts as outside, where a
    // plain cast would cut it to 0 and report the first column.
    const int i = static_cast<int>(std::floor((x - left) / CellWidth));
    const int j = static_cast<int>(std::floor((far - z) / CellDepth));
    if (i < 0 || j < 0 || i > 16 || j > 16) return {-1, -1};
    return {i, j};
}

// Each triangle's front side (as the device keeps it) is the side its normal shows.
void ExpectWoundToItsNormal(const MeshVertex* v, const uint16_t* idx, uint32_t count) {
    // The cross product of two edges points to the side from which the triangle is wound. It must
    // agree with the stored normal, or culling would remove the face that should be seen. A
    // triangle without area gives 0 and fails too.
    for (uint32_t t = 0; t + 2 < count; t += 3) {
        const MeshVertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        EXPECT_GT(n[0] * a.nx + n[1] * a.ny + n[2] * a.nz, 0.0f) << "triangle " << t / 3;
    }
}

// Proves the helper on the block template before it is used to judge the pits.
TEST_F(LevelGeometryTest, TemplateFacesWindTheWayTheTestExpects) {
    ExpectWoundToItsNormal(BlockTemplate, BlockIndices, 24);  // the blocks show, so this is the kept side
}

TEST_F(LevelGeometryTest, GapsSinkIntoPitsOfWaterWithWallsWhereTheyMeetTheBoard) {
    WriteBmp("Graphics/gap_water.bmp", 8, 8, 0x103050);
    const LevelData l = GapLevel();
    BuildLevelGeometry(&device, l);
    const LevelGeometryView g = GetLevelGeometry();
    EXPECT_EQ(g.gapCount, 4u);
    EXPECT_EQ(g.blockCount, 1u);  // a gap is no block
    ASSERT_NE(g.waterTexture, nullptr);
    EXPECT_NE(static_cast<RecordedTexture*>(g.waterTexture)->name.find("gap_water.bmp"), std::string::npos);
    // one floor per gap; walls: the trench's far and near sides (3 + 3) and its two
    // ends, and the four sides of the single gap, a block on one of them
    EXPECT_EQ(g.pitFloorIndexCount, 4u * 6);
    // The trench needs 3 + 3 + 2 = 8 walls and the single gap 4, which makes 12. With the 4 floors
    // there are 16 quads, each with 4 vertices and 6 indices.
    EXPECT_EQ(g.pitWallIndexCount, 12u * 6);
    EXPECT_EQ(g.pitVertexCount, 16u * 4);
    const float surface = BoardSurfaceY, bottom = BoardSurfaceY - PitDepth;
    // The pit's bottom has to stay above the slab's underside, or the water would show below the
    // board.
    EXPECT_GT(bottom, BoardOrigin.y - BoardSize.y / 2);  // inside the slab

    std::set<std::pair<int, int>> floors;
    for (uint32_t k = 0; k < g.pitFloorIndexCount; k += 6) {
        // Two corners occur twice among the six indices, but they are the ends of the shared
        // diagonal, so the average is still the quad's centre. The centre names the cell without
        // doubt, which a corner on a border would not.
        float cx = 0, cz = 0;
        for (int q = 0; q < 6; ++q) {
            const MeshVertex& v = g.pitVertices[g.pitFloorIndices[k + q]];
            EXPECT_NEAR(v.y, bottom, 1e-6);
            EXPECT_EQ(v.ny, 1.0f);
            cx += v.x / 6;
            cz += v.z / 6;
        }
        floors.insert(CellAt(cx, cz));
    }
    // Four floors and four different cells in the set also show that no gap got two floors.
    EXPECT_EQ(floors, (std::set<std::pair<int, int>>{{6, 8}, {7, 8}, {8, 8}, {12, 3}}));
    ExpectWoundToItsNormal(g.pitVertices, g.pitFloorIndices, g.pitFloorIndexCount);

    for (uint32_t k = 0; k < g.pitWallIndexCount; k += 6) {
        float cx = 0, cy = 0, cz = 0;
        const MeshVertex& first = g.pitVertices[g.pitWallIndices[k]];
        for (int q = 0; q < 6; ++q) {
            const MeshVertex& v = g.pitVertices[g.pitWallIndices[k + q]];
            EXPECT_TRUE(Near(v.y, surface) || Near(v.y, bottom)) << v.y;
            EXPECT_EQ(v.nx, first.nx);
            EXPECT_EQ(v.nz, first.nz);
            cx += v.x / 6;
            cy += v.y / 6;
            cz += v.z / 6;
        }
        // Together with the check on each vertex, a mean halfway down means that the wall spans
        // the pit's full height.
        EXPECT_NEAR(cy, (surface + bottom) / 2, 1e-6);
        EXPECT_EQ(first.ny, 0.0f);
        // a wall stands between a gap (the side its normal faces) and a cell that is no gap
        const float step = 0.1f * CellWidth;
        // The wall's centre lies right on the border between two cells, so the test steps a tenth
        // of a cell to either side before asking which cell it is in.
        auto inside = CellAt(cx + first.nx * step, cz + first.nz * step);
        auto outside = CellAt(cx - first.nx * step, cz - first.nz * step);
        EXPECT_TRUE(GapCell(l, inside.first, inside.second)) << inside.first << "," << inside.second;
        EXPECT_FALSE(GapCell(l, outside.first, outside.second)) << outside.first << "," << outside.second;
    }
    ExpectWoundToItsNormal(g.pitVertices, g.pitWallIndices, g.pitWallIndexCount);

    // the water runs on across the trench: neighbouring floors share their texture coordinates
    auto uvAt = [&](float x, float z) {
        // The normal is part of the search because wall vertices share x and z with the floor
        // corners but have coordinates of their own.
        for (uint32_t k = 0; k < g.pitVertexCount; ++k) {
            const MeshVertex& v = g.pitVertices[k];
            if (Near(v.x, x) && Near(v.z, z) && v.ny == 1.0f) return std::make_pair(v.u, v.v);
        }
        // The fatal assertions of GoogleTest need a function that returns void. This lambda
        // returns a pair, so it records a plain failure and gives back zeros.
        ADD_FAILURE() << "no floor corner at " << x << ", " << z;
        return std::make_pair(0.0f, 0.0f);
    };
    // The corner lies at the left edge of column 7 and the far edge of row 8. Row 7 is path there,
    // so exactly two floors meet in it.
    const float edgeX = 0.1f + 7 * CellWidth, edgeZ = 0.9f - 8 * CellDepth;
    std::vector<std::pair<float, float>> shared;
    for (uint32_t k = 0; k < g.pitVertexCount; ++k) {
        const MeshVertex& v = g.pitVertices[k];
        if (Near(v.x, edgeX) && Near(v.z, edgeZ) && v.ny == 1.0f) shared.push_back({v.u, v.v});
    }
    ASSERT_EQ(shared.size(), 2u);  // the corner of cells (6, 8) and (7, 8)
    EXPECT_EQ(shared[0], shared[1]);
    EXPECT_EQ(shared[0], uvAt(edgeX, edgeZ));
    // Equal coordinates at a shared corner would also come from a constant, so the next corner
    // along must differ.
    EXPECT_NE(uvAt(edgeX + CellWidth, edgeZ), shared[0]);
}

TEST_F(LevelGeometryTest, PitsAreDrawnOverTheSlabBeforeShadowsAndBlocks) {
    WriteBmp("Graphics/gap_water.bmp", 8, 8, 0x103050);
    BuildLevelGeometry(&device, GapLevel());
    const LevelGeometryView g = GetLevelGeometry();
    // Culling starts as None, a value the pits don't use, so finding it again at the end proves
    // that it was put back.
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.ClearLog();
    DrawLevelGeometry(&device);
    ASSERT_EQ(device.draws.size(), 5u);  // slab, pit floors, pit walls, shadows, blocks
    const RecordedDraw& floor = device.draws[1];
    const RecordedDraw& walls = device.draws[2];
    EXPECT_EQ(device.draws[0].texture, g.slabTexture);
    EXPECT_EQ(floor.texture, g.waterTexture);
    EXPECT_EQ(walls.texture, g.slabTexture);
    for (const RecordedDraw* d : {&floor, &walls}) {
        // under the slab's top face: drawn whatever the depth, the walls facing away culled
        EXPECT_EQ(d->State(RenderState::ZFunc), Cmp::Always);
        // With the depth test off nothing else hides the walls that face away from the viewer, so
        // culling has to drop them or they would paint over the pit.
        EXPECT_EQ(d->State(RenderState::CullMode), Cull::CCW);
        EXPECT_EQ(d->State(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(d->format, VertexFormat::Mesh);
    }
    EXPECT_EQ(floor.indices.size(), g.pitFloorIndexCount);
    EXPECT_EQ(walls.indices.size(), g.pitWallIndexCount);
    EXPECT_LT(walls.material.diffuse.r, floor.material.diffuse.r);  // the walls darker than the water
    EXPECT_EQ(device.draws[3].State(RenderState::ZFunc), Cmp::Always);  // the shadows, as before
    EXPECT_EQ(device.draws[4].texture, g.blockTexture);
    EXPECT_EQ(device.draws[4].State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(device.State(RenderState::CullMode), Cull::None);  // as it was
}

TEST_F(LevelGeometryTest, ABoardWithoutGapsHasNoPitsAndLoadsNoWater) {
    // The image is there to be loaded, so its absence below means it was never asked for and not
    // that it was missing.
    WriteBmp("Graphics/gap_water.bmp", 8, 8, 0x103050);
    LevelData l = MakeLevel(CELL_PATH);
    l.map[3][3] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    const LevelGeometryView g = GetLevelGeometry();
    EXPECT_EQ(g.gapCount, 0u);
    EXPECT_EQ(g.pitVertexCount, 0u);
    EXPECT_EQ(g.waterTexture, nullptr);
    // A null pointer in the view would not rule out a load, so the names held by the sprite
    // manager are searched as well.
    for (unsigned k = 0; k < Sprites.textureCount; ++k)
        EXPECT_EQ(std::string(Sprites.textureNames[k].c_str()).find("gap_water"), std::string::npos);
}

TEST_F(LevelGeometryTest, MissingImagesLeaveTheBoardUntextured) {
    BuildLevelGeometry(&device, MakeLevel(CELL_BLOCK, "b.bmp", 1, "nothere.bmp", 1, "gone.tga", 1));
    LevelGeometryView g = GetLevelGeometry();
    EXPECT_EQ(g.slabTexture, nullptr);
    EXPECT_EQ(g.blockTexture, nullptr);
    // A full board has 17 x 17 = 289 blocks. No block has a path beside it, so the shadow draw is
    // left out and the three draws are slab, blocks and hidden fronts.
    EXPECT_EQ(g.blockCount, 289u);
    device.ClearLog();
    DrawLevelGeometry(&device);
    // a board of blocks casts nothing; the fronts of all rows but the nearest are hidden
    ASSERT_EQ(device.draws.size(), 3u);
    for (int k : {1, 2}) {
        EXPECT_EQ(device.draws[k].texture, nullptr) << k;
        EXPECT_EQ(device.draws[k].VertexCount(), 289u * 16) << k;
    }
    // In 16 of the 17 rows a block stands right in front, which hides 16 x 17 = 272 fronts of 6
    // indices each.
    EXPECT_EQ(device.draws[2].indices.size(), 272u * 6);
}

TEST_F(LevelGeometryTest, FrontsHiddenByTheNextRowAreDrawnLastWithAStrictDepthTest) {
    LevelData l = MakeLevel(CELL_PATH);
    // (4,3) stands behind (4,4); (6,3) and (7,3) side by side; (9,5) and (9,7) a row apart
    for (auto [i, j] : {std::pair{4, 3}, {6, 3}, {7, 3}, {4, 4}, {9, 5}, {9, 7}}) l.map[i][j] = CELL_BLOCK;
    BuildLevelGeometry(&device, l);
    const LevelGeometryView g = GetLevelGeometry();
    // Counted by rows the order is (4,3), (6,3), (7,3), (4,4), (9,5), (9,7). The block at (4,4),
    // which hides block 0's front, is therefore block 3.
    ASSERT_EQ(g.blockCount, 6u);  // rows first: (4,3) is block 0
    ASSERT_EQ(g.blockIndexCount, 6u * 24);
    ASSERT_EQ(g.hiddenFrontIndexCount, 6u);
    // every face once: the others in their order, then block 0's front
    std::vector<uint16_t> expected;
    // The first 6 entries of a block's indices are its front. Block 0 skips them here and has them
    // added at the very end, so the total stays at 6 x 24.
    for (uint16_t b = 0; b < 6; ++b)
        for (int k = b == 0 ? 6 : 0; k < 24; ++k) expected.push_back(static_cast<uint16_t>(BlockIndices[k] + 16 * b));
    for (int k = 0; k < 6; ++k) expected.push_back(BlockIndices[k]);
    EXPECT_EQ(std::vector<uint16_t>(g.blockIndices, g.blockIndices + g.blockIndexCount), expected);
    // the front it hides is the plane of the hiding block's back
    EXPECT_NEAR(g.blockVertices[0].z, g.blockVertices[16 * 3 + 4].z, 1e-6);

    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.ClearLog();
    DrawLevelGeometry(&device);
    ASSERT_EQ(device.draws.size(), 4u);  // slab, shadows, blocks, hidden fronts
    const RecordedDraw& blocks = device.draws[2];
    const RecordedDraw& fronts = device.draws[3];
    EXPECT_EQ(blocks.State(RenderState::ZFunc), Cmp::LessEqual);
    // One index array serves both draws: the blocks take everything but its last 6 entries, the
    // hidden fronts take those.
    EXPECT_EQ(std::vector<uint16_t>(blocks.indices), std::vector<uint16_t>(expected.begin(), expected.end() - 6));
    // The hidden front lies in the same plane as the hiding block's far edge. Less instead of
    // LessEqual lets what is already drawn win at equal depth, so the two don't flicker against
    // each other.
    EXPECT_EQ(fronts.State(RenderState::ZFunc), Cmp::Less);
    EXPECT_EQ(fronts.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(fronts.texture, g.blockTexture);
    EXPECT_EQ(fronts.material.diffuse.r, 1.0f);
    EXPECT_EQ(std::vector<uint16_t>(fronts.indices), std::vector<uint16_t>(expected.end() - 6, expected.end()));
    EXPECT_EQ(fronts.VertexCount(), blocks.VertexCount());
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);

    // nothing hides a front when no block stands in the next row
    LevelData alone = MakeLevel(CELL_PATH);
    // The first two stand side by side and the third two rows on, so no block has another directly
    // in front. All three then keep their 24 indices in a single draw.
    alone.map[4][4] = alone.map[5][4] = alone.map[4][6] = CELL_BLOCK;
    BuildLevelGeometry(&device, alone);
    EXPECT_EQ(GetLevelGeometry().hiddenFrontIndexCount, 0u);
    device.ClearLog();
    DrawLevelGeometry(&device);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[2].indices.size(), 3u * 24);
}

TEST_F(LevelGeometryTest, RebuildReplacesAndReleaseForgets) {
    LevelData a = MakeLevel(2);
    a.map[1][1] = a.map[2][2] = CELL_BLOCK;
    BuildLevelGeometry(&device, a);
    EXPECT_EQ(GetLevelGeometry().blockCount, 2u);
    LevelData b = MakeLevel(2);
    b.map[3][3] = CELL_BLOCK;
    BuildLevelGeometry(&device, b);
    // A second build starts afresh: the count falls from 2 to 1 and doesn't grow to 3.
    EXPECT_EQ(GetLevelGeometry().blockCount, 1u);
    ReleaseLevelGeometry();
    EXPECT_FALSE(HasLevelGeometry());
    ReleaseLevelGeometry();  // twice is harmless
    device.ClearLog();
    DrawLevelGeometry(&device);
    // Without a board, drawing must leave the device alone altogether, so the log of all calls is
    // checked and not just the draws.
    EXPECT_TRUE(device.calls.empty());
}

}  // namespace
