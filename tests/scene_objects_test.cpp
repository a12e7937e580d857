// Objects on the board: keyframe morphing, buttons and bridges, pickups,
// enemies and the player with its shield, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/shell.h"
#include "fixtures/scene/scene_test_support.h"
#include "fixtures/scene/xfile_writer.h"
#include "game/enemies.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/bridge_button.h"
#include "scene/camera.h"
#include "scene/meshes.h"
#include "scene/objects.h"
#include "scene/particles.h"
#include "ui/sprite_manager.h"

using namespace scenetest;

namespace {

constexpr float kPi = 3.1415927f;

// Where the drawn vertex at a mesh-space point ends up in the world.
Vec3 WorldOf(const RecordedDraw& d, Vec3 local) {
    for (uint32_t k = 0; k < d.VertexCount(); ++k) {
        const MeshVertex& v = d.Vertices<MeshVertex>()[k];
        if (Near(v.x, local.x) && Near(v.y, local.y) && Near(v.z, local.z))
            return TransformCoord({v.x, v.y, v.z}, d.world);
    }
    ADD_FAILURE() << "no vertex at (" << local.x << ", " << local.y << ", " << local.z << ")";
    return {};
}

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Morph, WeightIsATriangleWave) {
    struct {
        float time, rate, weight;
    } cases[] = {
        {0, 0.18f, 1},       {1 / 1.8f, 0.18f, 1},  // whole periods: pose A
        {0.5f / 1.8f, 0.18f, 0},                    // half-way: pose B
        {0.25f, 0.1f, 0.5f}, {0.75f, 0.1f, 0.5f},   // quarter points in between
        {2.5f, 0.1f, 0.0f},
    };
    for (auto& c : cases) EXPECT_NEAR(MorphWeight(c.time, c.rate), c.weight, 1e-4) << c.time << " " << c.rate;
}

TEST(Bridges, RowBridgeLiesAlongXScaledByItsLength) {
    // columns 3..6 of row 5: three cells long
    const Matrix m = BridgeTransform(3, 5, 6, 5);
    const BoardPoint a = CellCentre(3, 5), b = CellCentre(6, 5);
    const Vec3 mid{(a.x + b.x) / 2, BoardSurfaceY + 0.007f, (a.y + b.y) / 2};
    const float lift = CellSize / 3;
    ExpectNear(TransformCoord({0, 0, 0}, m), {mid.x, mid.y, mid.z + lift});
    ExpectNear(TransformCoord({1, 0, 0}, m), {mid.x + 3, mid.y, mid.z + lift});  // mesh x: along the row, x L
    ExpectNear(TransformCoord({0, 0, 1}, m), {mid.x, mid.y + 3, mid.z + lift});  // mesh z: up, x L
    ExpectNear(TransformCoord({0, 1, 0}, m), {mid.x, mid.y, mid.z + lift - 1});  // mesh y: toward -z, x 1
}

TEST(Bridges, ColumnBridgeIsTurnedAQuarterAboutTheVertical) {
    // rows 2..4 of column 4: two cells long
    const Matrix m = BridgeTransform(4, 2, 4, 4);
    const BoardPoint a = CellCentre(4, 2), b = CellCentre(4, 4);
    const Vec3 mid{(a.x + b.x) / 2, BoardSurfaceY + 0.007f, (a.y + b.y) / 2};
    const float lift = CellSize / 3;
    ExpectNear(TransformCoord({0, 0, 0}, m), {mid.x + lift, mid.y, mid.z});
    ExpectNear(TransformCoord({1, 0, 0}, m), {mid.x + lift, mid.y, mid.z - 2});  // along the column
    ExpectNear(TransformCoord({0, 0, 1}, m), {mid.x + lift, mid.y + 2, mid.z});
}

TEST(Buttons, GreenWhenLoweredPulsingYellowWhenRaised) {
    struct {
        bool lowered;
        float brightness, time;
        Color colour;
    } cases[] = {
        {true, 1.0f, 0, 0xFF00FF00u},
        {true, 0.5f, 3, 0x7F007F00u},
        {false, 1.0f, 0, 0x7F7F7F00u},             // sin 0: half
        {false, 1.0f, kPi / 12, 0xCCCCCC00u},      // sin 1: 0.8
    };
    for (auto& c : cases) EXPECT_EQ(ButtonColour(c.lowered, c.brightness, c.time), c.colour) << c.time;
}

class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameSession();
        ResetShellGlobals();
        ReleaseMeshes();
        Sprites.SetDevice(nullptr, &device);
        WriteBmp("Graphics/bridge_b.bmp", 4, 4, 0xFFFFFF);
        WriteBmp("Graphics/particle.bmp", 4, 4, 0xFFFFFF);
        Levels[1] = MakeLevel(CELL_PATH);
        CurrentLevel = 1;
        LevelCount = 1;
        CurrentScreen = SCREEN_PLAYING;
        OrbitPhases.fill(OrbitPhase{});
    }
    void TearDown() override {
        ReleaseMeshes();
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        Levels[1] = LevelData{};
        ResetGameSession();
        ResetShellGlobals();
    }
    // Keyframe pair: the quad at z = 0 (A) and at z = 1 (B).
    void WriteKeyframes(const char* a, const char* b) {
        WriteText(std::string("Graphics/") + a, XText(QuadMesh(0)));
        WriteText(std::string("Graphics/") + b, XText(QuadMesh(1)));
    }
    void Load() { LoadMeshes("Graphics\\"); }
    TempCwd cwd;
    RecordingDevice device;
};

TEST_F(ObjectsTest, MorphShowsEachKeyframeAndLeavesTheFileAlone) {
    WriteKeyframes("a.x", "b.x");
    Load();
    MeshFile* a = FindMesh("a.x");
    MeshFile* b = FindMesh("b.x");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    uint32_t count = 0;
    MeshVertex* stored = a->FrameVertices("meshname", &count);
    ASSERT_NE(stored, nullptr);
    const std::vector<MeshVertex> before(stored, stored + count);
    struct {
        float time, z;
    } cases[] = {{0, 0}, {0.5f, 1}, {0.25f, 0.5f}, {1.0f, 0}};  // rate 0.1: one period per second
    for (auto& c : cases) {
        device.ClearLog();
        ASSERT_EQ(DrawMorphedMesh(&device, a, b, c.time, 0.1f), kOk);
        ASSERT_EQ(device.draws.size(), 1u);
        ASSERT_EQ(device.draws[0].VertexCount(), count);
        for (uint32_t k = 0; k < count; ++k)
            EXPECT_NEAR(device.draws[0].Vertices<MeshVertex>()[k].z, c.z, 1e-5) << c.time;
    }
    for (uint32_t k = 0; k < count; ++k) EXPECT_EQ(std::memcmp(&stored[k], &before[k], sizeof(MeshVertex)), 0) << k;
}

TEST_F(ObjectsTest, MismatchedOrMissingKeyframesDrawNothing) {
    WriteKeyframes("a.x", "b.x");
    XMesh tri;
    tri.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tri.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1};
    tri.uvs = {0, 0, 1, 0, 0, 1};
    tri.faces = {0, 2, 1};
    WriteText("Graphics/tri.x", XText(tri));
    Load();
    ASSERT_NE(FindMesh("tri.x"), nullptr);
    EXPECT_EQ(DrawMorphedMesh(&device, FindMesh("a.x"), FindMesh("tri.x"), 0, 0.1f), kFail);
    EXPECT_EQ(DrawMorphedMesh(&device, FindMesh("a.x"), nullptr, 0, 0.1f), kFail);
    EXPECT_EQ(DrawMorphedMesh(&device, nullptr, FindMesh("b.x"), 0, 0.1f), kFail);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(ObjectsTest, TypeThreeEnemiesAnimateHalfAgainAsFast) {
    WriteKeyframes("enN3_1.x", "enN3_2.x");
    WriteKeyframes("enN1_1.x", "enN1_2.x");
    Load();
    EnemyCount = 2;
    Enemies[0].type = 3;
    Enemies[1].type = 1;
    for (int i = 0; i < 2; ++i) {
        Enemies[i].presence = 1;
        Enemies[i].x = 0.5f;
        Enemies[i].y = 0.5f;
        Enemies[i].height = StandHeight;
    }
    // half a period of type 3 at 1.5 x 0.07 per second
    AppTime = 0.5f / (10 * 1.5f * EnemyBaseSpeed[2]);
    DrawEnemies(&device);
    ASSERT_EQ(device.draws.size(), 2u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(device.draws[0].Vertices<MeshVertex>()[k].z, 1.0f, 1e-4);  // pose B
    const float w1 = MorphWeight(AppTime, EnemyBaseSpeed[0]);
    EXPECT_NEAR(device.draws[1].Vertices<MeshVertex>()[0].z, 1 - w1, 1e-4);
}

TEST_F(ObjectsTest, EnemyPlacementShrinkingAndUnknownTypes) {
    WriteKeyframes("enN1_1.x", "enN1_2.x");
    WriteKeyframes("enN2_1.x", "enN2_2.x");
    Load();
    EnemyCount = 4;
    Enemies[0].type = 1;
    Enemies[1].type = 2;
    Enemies[2].type = 9;   // no such type: nothing
    Enemies[3].type = 1;   // debris flying: drawn by the particles, not here
    for (int i = 0; i < 4; ++i) {
        Enemies[i].presence = i == 3 ? 0.5f : 1;
        Enemies[i].x = 0.3f;
        Enemies[i].y = 0.6f;
        Enemies[i].height = 0.25f;
        Enemies[i].angle = 3 * kPi / 2;  // a = 0: no turn
    }
    DrawEnemies(&device);
    ASSERT_EQ(device.draws.size(), 2u);
    ExpectNear(WorldOf(device.draws[0], {0, 0, 0}), {0.3f, 0.23f, 0.6f});  // type 1 sits 0.02 lower
    ExpectNear(WorldOf(device.draws[1], {0, 0, 0}), {0.3f, 0.25f, 0.6f});
    EXPECT_EQ(device.draws[0].State(RenderState::Ambient), 0x7F7F7F7Fu);

    // while the player flies back the enemies shrink toward their place
    Respawn = 0.75f;
    EnemyCount = 1;
    device.ClearLog();
    DrawEnemies(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    // at time 0 the pose is keyframe A; its corner (1, 1, 0) is scaled by 0.25 before the move
    Vec3 p = WorldOf(device.draws[0], {1, 1, 0});
    ExpectNear(p, {0.3f + 0.25f, 0.23f + 0.25f, 0.6f});
}

TEST_F(ObjectsTest, NothingLoadedDrawsNoMeshesAndNeverCrashes) {
    Load();  // empty folder
    EnemyCount = 1;
    Enemies[0] = Actor{};
    Enemies[0].type = 2;
    Enemies[0].presence = 1;
    PickupCount = 3;
    for (int i = 0; i < 3; ++i) {
        Pickups[i] = Pickup{};
        Pickups[i].presence = 1;
        Pickups[i].kind = i + 1;
    }
    Levels[1].bridgeCount = 1;
    Levels[1].bridges[0] = BridgeDef{2, 4, 3, 3, 0, 0, 1, 0};
    DrawButtonsAndBridges(&device);
    DrawPickups(&device);
    DrawEnemies(&device);
    DrawPlayer(&device);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(ObjectsTest, LevelNumberPastTheTableHasNoBridges) {
    Levels[1].bridgeCount = 1;
    Levels[1].bridges[0] = BridgeDef{2, 4, 3, 3, 6, 8, 0, 1};
    CurrentLevel = 51;
    DrawButtonsAndBridges(&device);
    EXPECT_TRUE(device.draws.empty());
}

// The front side of each triangle of a draw (clockwise on screen, as the
// device keeps it) faces `outward(centroid)`: the same test as for the
// blocks' own faces, whose corners wind that way.
template <class Outward>
void ExpectFacing(const RecordedDraw& d, Outward outward) {
    const QuadVertex* v = d.Vertices<QuadVertex>();
    for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
        const QuadVertex &a = v[d.indices[t]], &b = v[d.indices[t + 1]], &c = v[d.indices[t + 2]];
        const Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const Vec3 m{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        const Vec3 o = outward(m);
        EXPECT_GT(n.x * o.x + n.y * o.y + n.z * o.z, 0.0f) << "triangle " << t / 3;
    }
}

struct ButtonDraws {
    const RecordedDraw* glow = nullptr;
    const RecordedDraw* body = nullptr;  // socket and the plate's side
    const RecordedDraw* face = nullptr;  // the plate's top, with the button image
};

// A button stands up from its cell: a dark socket ring on the floor, the
// plate's side and its face at `height`, all inside the cell.
void ExpectButtonAt(const ButtonDraws& d, int column, int row, float height) {
    const BoardPoint c = CellCentre(column, row);
    ASSERT_NE(d.body, nullptr);
    ASSERT_NE(d.face, nullptr);
    EXPECT_EQ(d.body->format, VertexFormat::Quad);
    EXPECT_EQ(d.body->texture, nullptr);
    EXPECT_EQ(d.body->State(RenderState::Lighting), 0u);
    EXPECT_EQ(d.body->State(RenderState::AlphaBlendEnable), 0u);
    float low = 1, high = 0;
    for (uint32_t k = 0; k < d.body->VertexCount(); ++k) {
        const QuadVertex& v = d.body->Vertices<QuadVertex>()[k];
        EXPECT_LE(std::hypot(v.x - c.x, v.z - c.y), ButtonSocketRadius * CellSize + 1e-5f);
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
    EXPECT_GT(low, BoardSurfaceY);  // above the floor: no fight for the same depth
    EXPECT_NEAR(high, BoardSurfaceY + height, 1e-6);
    for (uint32_t k = 0; k < d.face->VertexCount(); ++k) {
        const QuadVertex& v = d.face->Vertices<QuadVertex>()[k];
        EXPECT_LE(std::hypot(v.x - c.x, v.z - c.y), ButtonPlateRadius * CellSize + 1e-5f);
        EXPECT_NEAR(v.y, BoardSurfaceY + height, 1e-6);
    }
    ASSERT_NE(d.face->texture, nullptr);
    EXPECT_NE(static_cast<RecordedTexture*>(d.face->texture)->name.find("bridge_b.bmp"), std::string::npos);
    EXPECT_EQ(d.face->State(RenderState::Lighting), 0u);
    // the socket and the face look up, the side looks out of the button
    ExpectFacing(*d.face, [](Vec3) { return Vec3{0, 1, 0}; });
    ExpectFacing(*d.body, [&](Vec3 m) {
        const bool flat = Near(m.y, BoardSurfaceY + 0.001f);
        return flat ? Vec3{0, 1, 0} : Vec3{m.x - c.x, 0, m.z - c.y};
    });
}

int Red(Color c) { return (c >> 16) & 255; }
int Green(Color c) { return (c >> 8) & 255; }
int Blue(Color c) { return c & 255; }

TEST_F(ObjectsTest, RaisedButtonStandsUpYellowInAPulsingGlow) {
    WriteText("Graphics/bridge.x", XText(QuadMesh()));
    WriteBmp("Graphics/bridge_b.bmp", 8, 8, 0xFFFFFF);
    WriteBmp("Graphics/dot.bmp", 8, 8, 0xFFFFFF);
    Load();
    Levels[1].bridgeCount = 1;
    Levels[1].bridges[0] = BridgeDef{2, 4, 3, 3, 6, 8, 0, 1};
    AppTime = 0;
    device.SetRenderState(RenderState::Lighting, 1);
    DrawButtonsAndBridges(&device);
    ASSERT_EQ(device.draws.size(), 3u);  // glow, socket and side, face; no bridge while raised
    ButtonDraws d{&device.draws[0], &device.draws[1], &device.draws[2]};
    // the glow: the button colour added to the floor around the button
    EXPECT_EQ(d.glow->State(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.glow->State(RenderState::SrcBlend), Blend::One);
    EXPECT_EQ(d.glow->State(RenderState::DestBlend), Blend::One);
    ASSERT_NE(d.glow->texture, nullptr);
    EXPECT_NE(static_cast<RecordedTexture*>(d.glow->texture)->name.find("dot.bmp"), std::string::npos);
    const BoardPoint c = CellCentre(6, 8);
    for (uint32_t k = 0; k < 4; ++k) {
        const QuadVertex& v = d.glow->Vertices<QuadVertex>()[k];
        EXPECT_EQ(v.colour, ButtonColour(false, 1, 0));
        EXPECT_NEAR(std::fabs(v.x - c.x), ButtonGlowRadius * CellSize, 1e-6);
        EXPECT_GT(v.y, BoardSurfaceY);
    }
    ExpectButtonAt(d, 6, 8, ButtonRaisedHeight);
    const Color face = d.face->Vertices<QuadVertex>()[0].colour;
    EXPECT_GT(Red(face), 200);
    EXPECT_GT(Green(face), 150);
    EXPECT_LT(Blue(face), Green(face) - 60);
    // the face brightens and dims with the pulse
    AppTime = 3.1415927f / 12;  // sin(6 t) = 1
    device.ClearLog();
    DrawButtonsAndBridges(&device);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_GT(Blue(device.draws[2].Vertices<QuadVertex>()[0].colour), Blue(face) + 30);
    // states as they were: blending off, lighting on again
    EXPECT_EQ(device.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device.State(RenderState::Lighting), 1u);
}

TEST_F(ObjectsTest, LoweredBridgePressesItsButtonGreenAndIsDrawn) {
    WriteText("Graphics/bridge.x", XText(QuadMesh()));
    WriteBmp("Graphics/bridge_b.bmp", 8, 8, 0xFFFFFF);
    Load();
    Levels[1].bridgeCount = 2;
    Levels[1].bridges[0] = BridgeDef{2, 4, 3, 3, 6, 8, 1, 1};
    Levels[1].bridges[1] = BridgeDef{9, 9, 1, 5, 0, 0, 1, 0};  // no button, a column bridge
    SceneBrightness = 0.5f;
    DrawButtonsAndBridges(&device);
    ASSERT_EQ(device.draws.size(), 4u);  // the pressed button (no glow), two bridges
    ExpectButtonAt({nullptr, &device.draws[0], &device.draws[1]}, 6, 8, ButtonPressedHeight);
    const Color face = device.draws[1].Vertices<QuadVertex>()[0].colour;
    EXPECT_GT(Green(face), Red(face) + 50);
    EXPECT_GT(Green(face), Blue(face) + 50);
    EXPECT_LE(Green(face), 128);  // dimmed with the scene
    EXPECT_EQ(device.draws[2].format, VertexFormat::Mesh);
    ExpectNear(WorldOf(device.draws[2], {0, 0, 0}), TransformCoord({0, 0, 0}, BridgeTransform(2, 3, 4, 3)));
    ExpectNear(WorldOf(device.draws[3], {1, 0, 0}), TransformCoord({1, 0, 0}, BridgeTransform(9, 1, 9, 5)));
}

TEST_F(ObjectsTest, PickupsByKind) {
    WriteText("Graphics/bonus_1.x", XText(QuadMesh()));
    WriteText("Graphics/bonus_2.x", XText(QuadMesh()));
    WriteText("Graphics/bonus_3.x", XText(QuadMesh()));
    Load();
    PickupCount = 5;
    const int kinds[5] = {PICKUP_CRYSTAL, PICKUP_POINTS, PICKUP_LIVES, PICKUP_SHIELD, 42};
    for (int i = 0; i < 5; ++i) {
        Pickups[i] = Pickup{};
        Pickups[i].kind = kinds[i];
        Pickups[i].presence = 1;
        Pickups[i].column = 2 + i;
        Pickups[i].row = 7;
        Pickups[i].height = 0.3f;
    }
    AppTime = 0;
    DrawPickups(&device);
    // crystal, points, lives, 40 shield particles; the unknown kind draws nothing
    ASSERT_EQ(device.draws.size(), 3u + 40u);
    const RecordedDraw& crystal = device.draws[0];
    const BoardPoint c0 = CellCentre(2, 7);
    ExpectNear(WorldOf(crystal, {0, 0, 0}), {c0.x, BoardSurfaceY, c0.y});  // on the board, its height unused
    EXPECT_EQ(crystal.State(RenderState::SpecularEnable), 1u);
    EXPECT_EQ(crystal.State(RenderState::Ambient), 0x59595959u);  // 0.7 at time 0
    EXPECT_EQ(device.draws[1].State(RenderState::SpecularEnable), 0u);
    EXPECT_EQ(device.draws[1].State(RenderState::Ambient), 0x66666666u);  // 0.8
    // points: turned upright about x, at the pickup's height
    const BoardPoint c1 = CellCentre(3, 7);
    ExpectNear(WorldOf(device.draws[1], {1, 1, 0}), {c1.x + 1, 0.3f, c1.y - 1});
    // lives: also scaled by the pulse, 0.9 at time 0
    const BoardPoint c2 = CellCentre(4, 7);
    ExpectNear(WorldOf(device.draws[2], {1, 1, 0}), {c2.x + 0.9f, 0.3f, c2.y - 0.9f});
    // shield: particles around the cell centre at the pickup's height, radius 0.015
    const BoardPoint c3 = CellCentre(5, 7);
    const QuadVertex* p = device.draws[3].Vertices<QuadVertex>();
    EXPECT_NEAR((p[0].x + p[3].x) / 2, c3.x + 0.015f, 1e-5);
    EXPECT_NEAR((p[0].y + p[3].y) / 2, 0.3f, 1e-5);
    EXPECT_EQ(p[0].colour, 0xFFFFFFFFu);
    EXPECT_NEAR(p[3].x - p[0].x, 0.015f, 1e-6);
}

TEST_F(ObjectsTest, VanishingPickupsAreLeftToTheDebris) {
    WriteText("Graphics/bonus_1.x", XText(QuadMesh()));
    Load();
    PickupCount = 1;
    Pickups[0] = Pickup{};
    Pickups[0].kind = PICKUP_CRYSTAL;
    Pickups[0].presence = 0.3f;
    DrawPickups(&device);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(ObjectsTest, CrystalLookupSurvivesAReloadedRegistry) {
    WriteText("Graphics/bonus_1.x", XText(QuadMesh()));
    PickupCount = 1;
    Pickups[0] = Pickup{};
    Pickups[0].kind = PICKUP_CRYSTAL;
    Pickups[0].presence = 1;
    Load();
    DrawPickups(&device);
    EXPECT_EQ(device.draws.size(), 1u);
    ReleaseMeshes();
    device.ClearLog();
    DrawPickups(&device);  // released: nothing, and no stale object
    EXPECT_TRUE(device.draws.empty());
    Load();
    DrawPickups(&device);
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(ObjectsTest, PlayerModelsAndPlacement) {
    WriteKeyframes("plN1_1.x", "plN1_2.x");
    XMesh girl = QuadMesh(0.25f);
    WriteText("Graphics/plN2_1.x", XText(girl));
    WriteText("Graphics/plN2_2.x", XText(girl));
    Load();
    Player.x = 0.4f;
    Player.y = 0.6f;
    Player.height = StandHeight;
    Player.angle = 3 * kPi / 2;
    PlayerModel = 1;
    AppTime = 0;
    DrawPlayer(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    // RotX(3 pi / 2) stands the model's z up: (0, 0, 0) at the player's place
    ExpectNear(WorldOf(device.draws[0], {0, 0, 0}), {0.4f, StandHeight, 0.6f});
    EXPECT_EQ(device.draws[0].State(RenderState::Ambient), 0x66666666u);
    PlayerModel = 0;
    device.ClearLog();
    DrawPlayer(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_NEAR(device.draws[0].Vertices<MeshVertex>()[0].z, 0.25f, 1e-6);  // the girl's meshes
}

TEST_F(ObjectsTest, ShieldAuraFullThenFadingOverTheLastTwoSeconds) {
    Load();  // no player meshes: only the aura is drawn
    ShieldDuration = 5;
    ShieldStart = 10;
    struct {
        float levelTime;
        int particles;
        Color colour;
    } cases[] = {{10, 40, 0xFFFFFFFFu}, {13, 40, 0xFFFFFFFFu}, {14, 40, 0x7F7F7F7Fu}, {15, 0, 0}, {9.5f, 40, 0xFFFFFFFFu}};
    for (auto& c : cases) {
        LevelTime = c.levelTime;
        device.ClearLog();
        DrawPlayer(&device);
        ASSERT_EQ(static_cast<int>(device.draws.size()), c.particles) << c.levelTime;
        if (c.particles) {
            EXPECT_EQ(device.draws[0].Vertices<QuadVertex>()[0].colour, c.colour) << c.levelTime;
        }
    }
}

}  // namespace
