// Orbiting particles (the shield) and debris bursts on the recording device.
#include <gtest/gtest.h>

#include <cmath>

#include "core/utility.h"
#include "fixtures/scene/scene_test_support.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/session.h"
#include "scene/particles.h"
#include "ui/sprite_manager.h"

using namespace scenetest;

namespace {

// Draws orbiting particles and debris bursts into a recording device and checks the captured
// quads, so positions, colours and render states are compared as numbers. The tests fill shared
// globals (OrbitPhases, ParticleRandom, Pickups, Enemies and their counts), call one drawing
// function and read device.draws. That log grows with every draw, so a test that draws several
// separate cases clears it between them. The fixture resets the globals around each test, and the
// burst fixture adds textures and debris on top of it.
constexpr float kPi = 3.1415927f;

class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sprites.SetDevice(nullptr, &device);
        ResetGameSession();
        // Zeroed phases keep one test from inheriting the arrangement another left behind.
        OrbitPhases.fill(OrbitPhase{});
    }
    void TearDown() override {
        ResetGameSession();
        // Textures go while their device is still attached. Sprites outlives the fixture, so it
        // must then drop its pointer to the device member.
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
    }
    TempCwd cwd;
    RecordingDevice device;
};

// Centre of a drawn particle square.
Vec3 Centre(const RecordedDraw& d) {
    // Corners 0 and 3 are diagonally opposite (1 is across from 0, 2 is above or below it), so
    // their midpoint is the centre.
    const QuadVertex* v = d.Vertices<QuadVertex>();
    return {(v[0].x + v[3].x) / 2, (v[0].y + v[3].y) / 2, (v[0].z + v[3].z) / 2};
}

TEST_F(ParticlesTest, PhasesComeFromTheirOwnGeneratorInPairs) {
    // The reference list comes from the game's generator: 200 numbers, two for each of the 100
    // phases. Starting ParticleRandom from the same seed must reproduce it.
    RandomSeed(1234);
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i) expected.push_back(RandomNext());
    ParticleRandom.state = 1234;
    // Reseeding gives the game's generator a known state; a single number taken from it while the
    // phases are filled would move it off 99.
    RandomSeed(99);
    RandomizeParticlePhases();
    // the game's sequence is left alone: a replay run without the scene draws the same
    EXPECT_EQ(RandomState(), 99u);
    for (int i = 0; i < 100; ++i) {
        // Azimuth is taken before elevation, so phase 3 uses numbers 6 and 7. Dividing by 32767
        // maps them to 0..1, both ends included.
        EXPECT_FLOAT_EQ(OrbitPhases[i].azimuth, expected[2 * i] / 32767.0f) << i;
        EXPECT_FLOAT_EQ(OrbitPhases[i].elevation, expected[2 * i + 1] / 32767.0f) << i;
        EXPECT_GE(OrbitPhases[i].azimuth, 0.0f);
        EXPECT_LE(OrbitPhases[i].elevation, 1.0f);
    }
}

// A request for 250 is cut to 100, 40 passes unchanged, and a negative count draws nothing.
TEST_F(ParticlesTest, AtMostOneHundredParticlesAreDrawn) {
    DrawOrbitingParticles(&device, 250, 0.5f, 0.3f, 0.5f, 0.02f, 0, 0.4f, 0.01f, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(device.draws.size(), 100u);
    device.ClearLog();
    DrawOrbitingParticles(&device, 40, 0.5f, 0.3f, 0.5f, 0.02f, 0, 0.4f, 0.01f, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(device.draws.size(), 40u);
    device.ClearLog();
    DrawOrbitingParticles(&device, -3, 0.5f, 0.3f, 0.5f, 0.02f, 0, 0.4f, 0.01f, 0xFFFFFFFF, nullptr);
    EXPECT_TRUE(device.draws.empty());
}

// Phases are fractions of a turn. The angle on the circle is elevation + rate * time; its sine
// times r gives the height, its cosine times r the distance along the azimuth direction.
TEST_F(ParticlesTest, ParticlesRunOnTheirOwnVerticalCircles) {
    OrbitPhases[0] = {0.0f, 0.0f};    // azimuth 0: the +x side
    OrbitPhases[1] = {0.25f, 0.0f};   // a quarter turn: the +z side
    OrbitPhases[2] = {0.5f, 0.25f};   // -x side, a quarter up the circle already
    const float r = 0.02f, rate = 0.4f;
    struct Case {
        float time;
        Vec3 expected[3];
    } cases[] = {
        // at time 0 a particle with elevation phase 0 sits at the centre's height
        {0, {{0.5f + r, 0.3f, 0.5f}, {0.5f, 0.3f, 0.5f + r}, {0.5f, 0.3f + r, 0.5f}}},
        // a quarter revolution later it is on top, and the third one on the far side below
        {0.25f / rate, {{0.5f, 0.3f + r, 0.5f}, {0.5f, 0.3f + r, 0.5f}, {0.5f + r, 0.3f, 0.5f}}},
        // whole revolutions bring them back
        {5.0f / rate, {{0.5f + r, 0.3f, 0.5f}, {0.5f, 0.3f, 0.5f + r}, {0.5f, 0.3f + r, 0.5f}}},
    };
    // Worked case: 0.25 / 0.4 = 0.625 s adds a quarter turn. The third particle goes from 0.25 to
    // 0.5 turns, where the cosine is -1; along its -x azimuth that lands at 0.5 + r, level with
    // the centre.
    for (const Case& c : cases) {
        device.ClearLog();
        DrawOrbitingParticles(&device, 3, 0.5f, 0.3f, 0.5f, r, c.time, rate, 0.01f, 0xFFFFFFFF, nullptr);
        ASSERT_EQ(device.draws.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            Vec3 p = Centre(device.draws[i]);
            EXPECT_NEAR(p.x, c.expected[i].x, 1e-5) << c.time << " " << i;
            EXPECT_NEAR(p.y, c.expected[i].y, 1e-5) << c.time << " " << i;
            EXPECT_NEAR(p.z, c.expected[i].z, 1e-5) << c.time << " " << i;
        }
    }
}

TEST_F(ParticlesTest, OrbitSquareStatesAndColour) {
    Texture* t = device.MakeTexture(8, 8, "particle");
    // Lighting is switched on first so that the last check can tell a restored state from one
    // merely left off.
    device.SetRenderState(RenderState::Lighting, 1);
    DrawOrbitingParticles(&device, 1, 0.5f, 0.3f, 0.5f, 0.02f, 0, 0.4f, 0.015f, 0x80808080u, t);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordedDraw& d = device.draws[0];
    const QuadVertex* v = d.Vertices<QuadVertex>();
    EXPECT_NEAR(v[1].x - v[0].x, 0.015f, 1e-6);  // upright square of the given side
    EXPECT_NEAR(v[2].y - v[0].y, 0.015f, 1e-6);
    EXPECT_EQ(v[0].z, v[3].z);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k].colour, 0x80808080u);
    EXPECT_EQ(d.texture, t);
    // d.State is the state captured with the draw, device.State the one left afterwards. Without
    // depth writes, overlapping squares cannot hide one another.
    EXPECT_EQ(d.State(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.State(RenderState::SrcBlend), Blend::One);
    // One with InvSrcColor gives src + dst * (1 - src): 0.5 over 0.5 makes 0.75, so overlaps
    // approach white without passing it.
    EXPECT_EQ(d.State(RenderState::DestBlend), Blend::InvSrcColor);
    EXPECT_EQ(d.State(RenderState::Lighting), 0u);
    EXPECT_EQ(device.State(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device.State(RenderState::Lighting), 1u);
}

// Particle i uses the same phase slot in both calls, so with equal radius, time and rate the
// clouds differ only by their centres: 0.7 - 0.3 in x and 0.6 - 0.3 in z.
TEST_F(ParticlesTest, TwoCloudsShowTheSameArrangement) {
    ParticleRandom.state = 77;
    RandomizeParticlePhases();
    DrawOrbitingParticles(&device, 40, 0.3f, 0.25f, 0.3f, 0.015f, 3.3f, 0.4f, 0.015f, 0xFFFFFFFF, nullptr);
    DrawOrbitingParticles(&device, 40, 0.7f, 0.25f, 0.6f, 0.015f, 3.3f, 0.4f, 0.015f, 0xFFFFFFFF, nullptr);
    ASSERT_EQ(device.draws.size(), 80u);
    for (int i = 0; i < 40; ++i) {
        Vec3 a = Centre(device.draws[i]), b = Centre(device.draws[40 + i]);
        EXPECT_NEAR(b.x - a.x, 0.4f, 1e-5);
        EXPECT_NEAR(b.y - a.y, 0.0f, 1e-5);
        EXPECT_NEAR(b.z - a.z, 0.3f, 1e-5);
    }
}

class BurstTest : public ParticlesTest {
protected:
    void SetUp() override {
        // The base setup must run too, since it attaches the device and resets the session.
        ParticlesTest::SetUp();
        WriteBmp("Graphics/dot.bmp", 2, 2, 0xFFFFFF);
        WriteBmp("Graphics/spark.bmp", 2, 2, 0xFFFF00);
    }
    // Debris pieces are spaced 0.001 apart in x, so a drawn square's position tells which piece it
    // shows. The caller sets PickupCount itself.
    static void SetPickup(int i, float presence) {
        Pickups[i] = Pickup{};
        Pickups[i].presence = presence;
        for (int k = 0; k < PICKUP_DEBRIS; ++k) Pickups[i].debrisPos[k] = {0.2f + 0.001f * k, 0.25f, 0.4f};
    }
    // Enemy debris is spaced along y instead of x.
    static void SetEnemy(int i, float presence) {
        Enemies[i] = Actor{};
        Enemies[i].presence = presence;
        for (int k = 0; k < ENEMY_DEBRIS; ++k) Enemies[i].debrisPos[k] = {0.6f, 0.3f + 0.001f * k, 0.7f};
    }
};

// Brightness is 1 - presence in all four colour bytes: 0.5 * 255 truncates to 127, or 0x7F, and
// 0.001 * 255 truncates to 0. Even at that black end the 50 squares are still submitted.
TEST_F(BurstTest, BrightnessFollowsTheDebrisFlight) {
    struct {
        float presence;
        Color colour;
    } cases[] = {{0.0f, 0xFFFFFFFFu}, {0.5f, 0x7F7F7F7Fu}, {0.999f, 0u}};
    for (auto& c : cases) {
        PickupCount = 1;
        SetPickup(0, c.presence);
        device.ClearLog();
        DrawBurstParticles(&device);
        ASSERT_EQ(device.draws.size(), 50u) << c.presence;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(device.draws[7].Vertices<QuadVertex>()[k].colour, c.colour);
    }
}

TEST_F(BurstTest, DebrisSquaresAddLightAndKeepDepth) {
    PickupCount = 2;
    SetPickup(0, 1.0f);  // intact: no burst whatever its debris says
    SetPickup(1, 0.25f);
    EnemyCount = 1;
    SetEnemy(0, 0.5f);
    DrawBurstParticles(&device);
    // 50 squares from the second pickup plus 25 from the enemy. Pickups are drawn first, so enemy
    // debris starts at index 50.
    ASSERT_EQ(device.draws.size(), 75u);
    const RecordedDraw& first = device.draws[0];
    auto* tex = static_cast<RecordedTexture*>(first.texture);
    ASSERT_NE(tex, nullptr);
    EXPECT_NE(tex->name.find("dot.bmp"), std::string::npos);
    auto* spark = static_cast<RecordedTexture*>(device.draws[50].texture);
    ASSERT_NE(spark, nullptr);
    EXPECT_NE(spark->name.find("spark.bmp"), std::string::npos);
    EXPECT_EQ(first.State(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(first.State(RenderState::SrcBlend), Blend::One);
    // One with One is a plain sum, so the order of the squares does not change the colour.
    // LessEqual still lets a square through at a depth already written.
    EXPECT_EQ(first.State(RenderState::DestBlend), Blend::One);
    EXPECT_EQ(first.State(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(first.State(RenderState::ZFunc), Cmp::LessEqual);
    // a 0.005 square around each debris position
    const QuadVertex* v = device.draws[3].Vertices<QuadVertex>();
    // Draw 3 is piece 3: 0.2 + 0.003 = 0.203.
    EXPECT_NEAR((v[0].x + v[3].x) / 2, 0.203f, 1e-6);
    EXPECT_NEAR((v[0].y + v[3].y) / 2, 0.25f, 1e-6);
    EXPECT_NEAR(v[0].z, 0.4f, 1e-6);
    EXPECT_NEAR(v[3].x - v[0].x, 0.005f, 1e-6);
    const QuadVertex* e = device.draws[60].Vertices<QuadVertex>();
    // Draw 60 is enemy piece 10: 0.3 + 0.010 = 0.31.
    EXPECT_NEAR((e[0].y + e[3].y) / 2, 0.31f, 1e-6);
    EXPECT_EQ(e[0].colour, 0x7F7F7F7Fu);
    EXPECT_EQ(device.State(RenderState::AlphaBlendEnable), 0u);
}

// A presence of exactly 1 is the cut-off; 0.999 above still bursts.
TEST_F(BurstTest, NothingWhenEverythingIsIntact) {
    PickupCount = 3;
    for (int i = 0; i < 3; ++i) SetPickup(i, 1.0f);
    EnemyCount = 1;
    SetEnemy(0, 1.0f);
    DrawBurstParticles(&device);
    EXPECT_TRUE(device.draws.empty());
}

}  // namespace
