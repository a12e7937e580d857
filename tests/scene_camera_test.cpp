// Cameras, the backdrop and the order in which the game and menu scenes are
// composed, on the recording device.
#include <gtest/gtest.h>

#include "core/shell.h"
#include "fixtures/scene/scene_test_support.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/camera.h"
#include "scene/level_geometry.h"
#include "scene/meshes.h"
#include "ui/sprite_manager.h"

using namespace scenetest;

namespace {

// Each component is compared on its own within 1e-5, since sums such as 0.58 + lift are rounded in
// float. A mismatch doesn't stop the test, so one run reports every wrong component.
void ExpectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

void ExpectMatrix(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5) << r << "," << c;
}

TEST(Cameras, GameCameraAtTheBoardCentre) {
    for (float lift : {0.0f, 0.25f}) {
        CameraSetup c = GameCamera(0.5f, 0.5f, lift);
        ExpectVec(c.target, 0.5f, 0.18f, 0.4f);
        ExpectVec(c.eye, 0.5f, 0.58f + lift, 0.01f);
        ExpectVec(c.up, 0, 1, 0);
    }
}

// Only differences between two cameras are compared, so the fixed offsets of eye and target drop
// out. The player moves by +0.3 and -0.3, the camera by +0.1 and -0.1; the second argument drives
// z.
TEST(Cameras, GameCameraFollowsAtAThird) {
    CameraSetup a = GameCamera(0.5f, 0.5f, 0), b = GameCamera(0.8f, 0.2f, 0);
    EXPECT_NEAR(b.target.x - a.target.x, 0.1f, 1e-6);
    EXPECT_NEAR(b.target.z - a.target.z, -0.1f, 1e-6);
    EXPECT_NEAR(b.eye.x - a.eye.x, 0.1f, 1e-6);
    EXPECT_NEAR(b.eye.z - a.eye.z, -0.1f, 1e-6);
}

TEST(Cameras, MenuCameraAtTimeZeroAndSwaying) {
    CameraSetup c = MenuCamera(0);
    // At time 0 the cosine is 1 and both sines are 0, which leaves 0.5 + 0.1 for x, 0.88 for y and
    // 0.01 - 0.05 for z.
    ExpectVec(c.eye, 0.6f, 0.88f, -0.04f);
    ExpectVec(c.target, 0.5f, 0.18f, 0.3f);
    CameraSetup later = MenuCamera(3);
    ExpectVec(later.target, 0.5f, 0.18f, 0.3f);  // only the eye sways
    // The arguments 0.6, 0.3 and 1.5 are the time 3 multiplied by 0.2, 0.1 and 0.5, so each axis
    // sways at its own rate.
    ExpectVec(later.eye, 0.5f + 0.1f * std::cos(0.6f), 0.88f + 0.15f * std::sin(0.3f),
              0.01f + 0.15f * std::sin(1.5f) - 0.05f);
}

// The session, shell, sprite manager and board are global state that outlives a test, so they are
// reset on both sides of each one. The device is a member and is destroyed only after TearDown, so
// it is still there while textures are released.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameSession();
        ResetShellGlobals();
        ReleaseLevelGeometry();
        Sprites.SetDevice(nullptr, &device);
        WriteBmp("Graphics/back.bmp", 4, 4, 0x2040FF);
        WriteBmp("Graphics/other.bmp", 4, 4, 0x00FF00);
        // The two records differ in image and repeat count, so a draw shows which one it was made
        // from: record 0 has other.bmp and 3, record 1 has back.bmp and 2.
        Levels[0] = MakeLevel(CELL_PATH, "other.bmp", 3);
        Levels[1] = MakeLevel(CELL_PATH, "back.bmp", 2);
        // This single block is what the block counts of 1 below go back to. Record 0 has none, so
        // the count also tells the two boards apart.
        Levels[1].map[4][4] = CELL_BLOCK;
        LevelCount = 1;
        CurrentLevel = 1;
    }
    void TearDown() override {
        // The board goes first because it holds pointers to textures that the sprite manager
        // deletes on the next line. The device is detached last, when nothing is left to release
        // through it.
        ReleaseLevelGeometry();
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        Levels[0] = LevelData{};
        Levels[1] = LevelData{};
        ResetGameSession();
        ResetShellGlobals();
    }
    // The backdrop is the first quad-format draw of a scene.
    const RecordedDraw* Backdrop() const {
        // The pointer leads into the device's log, so use it before the log is cleared or grows.
        // Without a quad draw the result is null.
        for (const RecordedDraw& d : device.draws)
            if (d.format == VertexFormat::Quad) return &d;
        return nullptr;
    }
    TempCwd cwd;
    RecordingDevice device;
};

TEST_F(SceneTest, BackdropScrollsTheWholePlaneEveryFortySeconds) {
    CurrentScreen = SCREEN_PLAYING;
    struct {
        float time, dv;
    } cases[] = {{0, 0}, {10, -0.25f}, {20, -0.5f}, {40, 0}, {50, -0.25f}};
    for (auto& c : cases) {
        AppTime = c.time;
        // Clearing the log for each case makes draws[0] the draw of this time and not of an
        // earlier one.
        device.ClearLog();
        DrawBackdrop(&device);
        ASSERT_EQ(device.draws.size(), 1u);
        const RecordedDraw& d = device.draws[0];
        // The offset in the table is a share of the whole plane, -time / 40 with whole turns
        // dropped. At 10 s it is -0.25, which with 2 repeats gives dv -0.5: v then runs from 1.5
        // at the near edge to -0.5 at the far one, and u doesn't move.
        const float repeat = 2, dv = c.dv * repeat;
        const float uv[4][2] = {{0, repeat + dv}, {repeat, repeat + dv}, {0, dv}, {repeat, dv}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(d.Vertices<QuadVertex>()[k].u, uv[k][0], 1e-4) << c.time;
            EXPECT_NEAR(d.Vertices<QuadVertex>()[k].v, uv[k][1], 1e-4) << c.time;
        }
    }
}

TEST_F(SceneTest, BackdropPlaneColoursAndStates) {
    CurrentScreen = SCREEN_PLAYING;
    SceneBrightness = 0.5f;
    DrawBackdrop(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordedDraw& d = device.draws[0];
    const QuadVertex* v = d.Vertices<QuadVertex>();
    const float corners[4][3] = {{-2.5f, 0.1f, -2.5f}, {3.5f, 0.1f, -2.5f}, {-2.5f, 0.1f, 3.5f}, {3.5f, 0.1f, 3.5f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].x, corners[k][0]);
        EXPECT_EQ(v[k].y, corners[k][1]);
        EXPECT_EQ(v[k].z, corners[k][2]);
    }
    // Brightness 0.5 gives 127.5, cut to 127 or 0x7F in all four bytes. Only the near edge carries
    // it; the far edge is 0, so the plane fades out with distance.
    EXPECT_EQ(v[0].colour, 0x7F7F7F7Fu);
    EXPECT_EQ(v[1].colour, 0x7F7F7F7Fu);
    EXPECT_EQ(v[2].colour, 0u);
    EXPECT_EQ(v[3].colour, 0u);
    // Called without a comparison, the backdrop ignores depth. It has to leave LessEqual behind,
    // as checked below, or whatever is drawn next would ignore depth as well.
    EXPECT_EQ(d.State(RenderState::ZFunc), Cmp::Always);
    EXPECT_EQ(d.State(RenderState::Lighting), 0u);
    EXPECT_EQ(d.State(RenderState::ColorVertex), 1u);
    EXPECT_EQ(d.material.diffuse.r, 1.0f);
    auto* t = static_cast<RecordedTexture*>(d.texture);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->name.find("back.bmp"), std::string::npos);
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);

    // drawn after the slab, the same plane with the depth test of the scene
    device.ClearLog();
    DrawBackdrop(&device, Cmp::LessEqual);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(device.draws[0].Vertices<QuadVertex>()[0].colour, 0x7F7F7F7Fu);
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);

    // on the pause screen (and every other) the near edge is full white
    for (ScreenId s : {SCREEN_PAUSE, SCREEN_MAIN_MENU, SCREEN_GAME_END}) {
        CurrentScreen = s;
        device.ClearLog();
        DrawBackdrop(&device);
        ASSERT_EQ(device.draws.size(), 1u);
        // SceneBrightness is still 0.5 here, so full white shows that these screens don't use it
        // for the backdrop.
        EXPECT_EQ(device.draws[0].Vertices<QuadVertex>()[0].colour, 0xFFFFFFFFu) << s;
    }
}

TEST_F(SceneTest, MissingBackdropImageDrawsVertexColoursOnly) {
    // No file of this name was written by SetUp. Entry 0 of the level's textures is the backdrop's
    // image, and failing to load it must not cost the draw itself.
    Levels[1].textures[0].name.assign("missing.bmp");
    DrawBackdrop(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].texture, nullptr);
}

TEST_F(SceneTest, StillScrollingQuadMapsTheImageRepeatTimes) {
    const QuadCorner corners[4] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {1, 0, 1, 4}};
    // Both speeds are 0, so the time 123.4 must not show up in the coordinates, which are
    // therefore compared exactly. The colours 1 to 4 show that each corner keeps its own.
    ASSERT_EQ(DrawScrollingQuad(&device, nullptr, corners, 123.4f, 3, 0, 0), kOk);
    const QuadVertex* v = device.draws.at(0).Vertices<QuadVertex>();
    const float uv[4][2] = {{0, 3}, {3, 3}, {0, 0}, {3, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].u, uv[k][0]);
        EXPECT_EQ(v[k].v, uv[k][1]);
        EXPECT_EQ(v[k].colour, static_cast<Color>(k + 1));
    }
    // The triangles 2-3-0 and 1-0-3 share the diagonal 0-3 and together cover the quad.
    EXPECT_EQ(device.draws[0].indices, std::vector<uint16_t>({2, 3, 0, 1, 0, 3}));
    // The failure is armed before the log is cleared and must survive that. A failed SetTexture
    // has to end the call before anything is drawn.
    device.FailNext(RecordedCall::SetTexture);
    device.ClearLog();
    EXPECT_EQ(DrawScrollingQuad(&device, nullptr, corners, 0, 1, 0.5f, 0), kFail);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(SceneTest, GameScreenUsesTheFollowingCameraAndBuildsAMissingBoard) {
    CurrentScreen = SCREEN_PLAYING;
    Player.x = 0.5f;
    Player.y = 0.5f;
    CameraLift = 0.1f;
    // Lighting is turned off beforehand so that the scene's own switch to 1 stands first among the
    // logged changes.
    device.SetRenderState(RenderState::Lighting, 0);
    device.ClearLog();
    ASSERT_FALSE(HasLevelGeometry());
    DrawGameScreen(&device);
    EXPECT_TRUE(HasLevelGeometry());
    EXPECT_EQ(GetLevelGeometry().blockCount, 1u);
    ASSERT_FALSE(device.draws.empty());
    // The eye's height is 0.58 plus the lift of 0.1, the rest is the camera for a player at the
    // board's centre.
    ExpectMatrix(device.draws[0].view, MatrixLookAtLH({0.5f, 0.68f, 0.01f}, {0.5f, 0.18f, 0.4f}, {0, 1, 0}));
    // lighting was switched back on first
    EXPECT_EQ(StateChanges(device, RenderState::Lighting).front(), 1u);
    // slab, backdrop (only where the slab left the depth clear), shadow, blocks
    ASSERT_GE(device.draws.size(), 4u);
    EXPECT_EQ(device.draws[0].VertexCount(), 16u);
    EXPECT_EQ(device.draws[0].format, VertexFormat::Mesh);
    EXPECT_EQ(device.draws[0].State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(device.draws[1].format, VertexFormat::Quad);
    EXPECT_EQ(device.draws[1].State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(device.draws[1].State(RenderState::AlphaBlendEnable), 0u);  // opaque: it replaces, never mixes
    ExpectMatrix(device.draws[1].world, MatrixIdentity());
    EXPECT_EQ(device.draws[2].State(RenderState::ZFunc), Cmp::Always);
    EXPECT_EQ(device.draws[3].VertexCount(), 16u);
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);
}

TEST_F(SceneTest, GameScreenLightLevels) {
    CurrentScreen = SCREEN_PLAYING;
    SceneBrightness = 1.0f;
    DrawGameScreen(&device);
    // ambient grey: level x 127.5 in each byte; backdrop 1.0, board 1.0, objects 0.9,
    // pickups 0.8, enemies 1.0, player 0.8
    std::vector<uint32_t> ambient = StateChanges(device, RenderState::Ambient);
    // The products are cut, not rounded: 0.9 x 127.5 = 114.75 becomes 114 (0x72), and 0.8 x 127.5
    // = 102 is 0x66. The list is in drawing order, so moving a part of the scene changes it.
    std::vector<uint32_t> expected = {0x7F7F7F7F, 0x7F7F7F7F, 0x72727272, 0x66666666, 0x7F7F7F7F, 0x66666666};
    EXPECT_EQ(ambient, expected);
}

TEST_F(SceneTest, PauseScreenKeepsTheFadedLightButAWhiteBackdrop) {
    CurrentScreen = SCREEN_PAUSE;
    SceneBrightness = 0.5f;
    DrawGameScreen(&device);
    const RecordedDraw* back = Backdrop();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Vertices<QuadVertex>()[0].colour, 0xFFFFFFFFu);
    std::vector<uint32_t> ambient = StateChanges(device, RenderState::Ambient);
    ASSERT_FALSE(ambient.empty());
    EXPECT_EQ(ambient[0], 0x3F3F3F3Fu);  // 0.5 x 255 x 0.5
}

TEST_F(SceneTest, DebrisIsDrawnLastOverEverythingElse) {
    WriteBmp("Graphics/dot.bmp", 2, 2, 0xFFFFFF);
    CurrentScreen = SCREEN_PLAYING;
    PickupCount = 2;
    Pickups[0] = Pickup{};
    Pickups[0].kind = PICKUP_SHIELD;  // drawn as 40 particles with the pickups
    Pickups[0].presence = 1;
    Pickups[0].height = StandHeight;
    Pickups[1] = Pickup{};
    Pickups[1].kind = PICKUP_POINTS;
    Pickups[1].presence = 0.5f;  // smashed: 50 debris squares
    DrawGameScreen(&device);
    // This bound also guards the loop below, where n - 50 would wrap round for a shorter log. It
    // is a minimum because other objects may add draws.
    ASSERT_GE(device.draws.size(), 4u + 40u + 50u);
    const size_t n = device.draws.size();
    for (size_t k = n - 50; k < n; ++k) {
        auto* t = static_cast<RecordedTexture*>(device.draws[k].texture);
        ASSERT_NE(t, nullptr) << k;
        EXPECT_NE(t->name.find("dot.bmp"), std::string::npos) << k;
        EXPECT_EQ(device.draws[k].State(RenderState::DestBlend), Blend::One) << k;
    }
    // The two effects blend differently, so the draw just before the last 50 marks exactly where
    // the shield cloud ends and the debris begins.
    EXPECT_EQ(device.draws[n - 51].State(RenderState::DestBlend), Blend::InvSrcColor);  // the shield cloud
}

TEST_F(SceneTest, MenuSceneShowsLevelOneAfterStart) {
    CurrentLevel = 0;  // as after start
    CurrentScreen = SCREEN_MAIN_MENU;
    AppTime = 0;
    DrawMenuScene(&device);
    EXPECT_EQ(CurrentLevel, 1u);
    ASSERT_EQ(device.draws.size(), 4u);  // backdrop, slab, shadow, block: no objects
    // the backdrop was drawn before the reset, from record 0
    auto* t = static_cast<RecordedTexture*>(device.draws[0].texture);
    ASSERT_NE(t, nullptr);
    // Level 0 is replaced by 1 only after the backdrop is drawn, so one frame mixes two records:
    // other.bmp from record 0 behind the board of record 1.
    EXPECT_NE(t->name.find("other.bmp"), std::string::npos);
    EXPECT_EQ(device.draws[0].Vertices<QuadVertex>()[0].colour, 0xFFFFFFFFu);
    // the board is level 1's
    EXPECT_EQ(GetLevelGeometry().blockCount, 1u);
    ExpectMatrix(device.draws[0].view, MatrixLookAtLH({0.6f, 0.88f, -0.04f}, {0.5f, 0.18f, 0.3f}, {0, 1, 0}));
    std::vector<uint32_t> ambient = StateChanges(device, RenderState::Ambient);
    EXPECT_EQ(ambient, (std::vector<uint32_t>{0x7F7F7F7F, 0x72727272}));
}

TEST_F(SceneTest, MenuSceneResetsALevelPastTheMissionAndKeepsAValidOne) {
    CurrentLevel = 7;
    LevelCount = 3;
    DrawMenuScene(&device);
    EXPECT_EQ(CurrentLevel, 1u);
    // Level 3 equals LevelCount and is kept, so the upper bound is inclusive. The 7 above lies
    // past it and falls back to 1.
    CurrentLevel = 3;
    DrawMenuScene(&device);
    EXPECT_EQ(CurrentLevel, 3u);
    // a built board is kept when the level changes alone
    EXPECT_EQ(GetLevelGeometry().blockCount, 1u);
}

TEST_F(SceneTest, LevelPastTheTableDrawsWithoutReadingPastIt) {
    // The backdrop is drawn before the level is reset, so it meets the index 4000 itself and can't
    // rely on the later correction.
    CurrentLevel = 4000;
    LevelCount = 2;
    DrawMenuScene(&device);
    EXPECT_EQ(CurrentLevel, 1u);
    EXPECT_FALSE(device.draws.empty());
}

}  // namespace
