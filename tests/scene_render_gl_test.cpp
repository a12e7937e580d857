// Pixel probes of whole scene frames on the OpenGL device (under Xvfb): a
// game frame and a menu-scene frame of a small level, looking for the board,
// a block, a crystal and the HUD text where the cameras put them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/shell.h"
#include "fixtures/scene/scene_test_support.h"
#include "fixtures/scene/xfile_writer.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "platform/window.h"
#include "scene/bridge_button.h"
#include "scene/camera.h"
#include "scene/level_geometry.h"
#include "scene/meshes.h"
#include "scene/particles.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

using namespace scenetest;

namespace {

const char* const kInGameMenu = R"(<Screen>
  <Text name="txtLevelNum" xc="0.1" yc="0.05" size="0.06"/>
</Screen>
)";

// Cells of the test level.
constexpr int kBlockColumn = 5, kBlockRow = 8;
constexpr int kCrystalColumn = 11, kCrystalRow = 8;
constexpr int kSlabColumn = 8, kSlabRow = 11;

class SceneRenderGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        plat::WindowSettings ws;
        ws.title = "scene test";
        ws.vsync = false;
        window_ = plat::CreateGameWindow(ws);
    }
    static void TearDownTestSuite() {
        if (window_) plat::DestroyGameWindow();
        window_ = nullptr;
    }

    void SetUp() override {
        if (!window_) GTEST_SKIP() << "no display (run under xvfb-run)";
        std::string err;
        device_ = CreateGlDevice(true, &err);
        ASSERT_NE(device_, nullptr) << err;
        WriteFiles();
        ResetGameSession();
        ResetShellGlobals();
        LanguageName.assign("Test");
        ASSERT_TRUE(MenuInGame.Load("menu-ingame.xml"));
        LoadMeshes("Graphics\\");
        ASSERT_NE(FindMesh("bonus_1.x"), nullptr);
        CreateDeviceObjects();

        Levels[1] = MakeLevel(CELL_PATH, "back.bmp", 1, "slab.bmp", 1, "block.bmp", 1);
        Levels[1].map[kBlockColumn][kBlockRow] = CELL_BLOCK;
        LevelCount = 1;
        CurrentLevel = 1;
        Player.x = Player.y = 0.5f;
        Player.height = StandHeight;
        PickupCount = 1;
        Pickups[0] = Pickup{};
        Pickups[0].column = kCrystalColumn;
        Pickups[0].row = kCrystalRow;
        Pickups[0].kind = PICKUP_CRYSTAL;
        Pickups[0].height = StandHeight;
        Pickups[0].presence = 1;
        TimeLeft = 50;
    }
    void TearDown() override {
        if (!device_) return;
        ReleaseMeshImages();
        Sprites.DeleteAllTextures();
        ReleaseLevelGeometry();
        ReleaseMeshes();
        Sprites.SetDevice(nullptr, nullptr);
        SharedDevice = nullptr;
        MenuInGame = CMenu();
        Levels[1] = LevelData{};
        ResetGameSession();
        ResetShellGlobals();
        device_.reset();
    }

    void WriteFiles() {
        WriteBmp("Graphics/back.bmp", 8, 8, 0x0000FF);
        WriteBmp("Graphics/slab.bmp", 8, 8, 0x808080);
        WriteBmp("Graphics/block.bmp", 8, 8, 0xFF0000);
        WriteTga("Graphics/font01.tga", 128, 64, 0xFFFFFFFF);
        WriteText("menu-ingame.xml", kInGameMenu);
        WriteText("language.ini",
                  "[Test]\nSymbolList=0123456789/:.\nSYMBOLS_IN_ROW=16\nSYMBOLS_IN_COL=8\n"
                  "Line01_Width=16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16\n");
        // the crystal: an upright green card facing the camera, standing on its cell
        XMesh crystal;
        crystal.positions = {-0.012f, 0, 0, 0.012f, 0, 0, -0.012f, 0.03f, 0, 0.012f, 0.03f, 0};
        crystal.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
        crystal.uvs = {0, 1, 1, 1, 0, 0, 1, 0};
        crystal.faces = {2, 3, 0, 1, 0, 3};
        crystal.material.diffuse[0] = 0;
        crystal.material.diffuse[2] = 0;
        crystal.material.emissive[1] = 0.6f;
        WriteText("Graphics/bonus_1.x", XText(crystal));
    }

    // The device-object set-up of the application, as far as the scene needs it.
    void CreateDeviceObjects() {
        Device* d = device_.get();
        Sprites.SetDevice(window_, d);
        SharedDevice = d;
        d->SetRenderState(RenderState::ZEnable, ZBuffer::True);
        d->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
        d->SetRenderState(RenderState::Lighting, 1);
        d->SetRenderState(RenderState::ColorVertex, 0);
        d->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
        d->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
        d->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
        projection_ = MatrixPerspectiveFovLH(1.0471976f, 0.75f, 0.01f, 1.99f);
        d->SetTransform(TransformState::Projection, projection_);
        RegisterMeshImages(d, "Graphics\\");
        Sprites.LoadFont("Graphics\\font01.tga");
    }

    // One frame as the application's render hook draws it, read back.
    void Frame(void (*draw)(Device*)) {
        Device* d = device_.get();
        ASSERT_EQ(d->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f), kOk);
        ASSERT_EQ(d->BeginScene(), kOk);
        d->SetRenderState(RenderState::Lighting, 0);
        draw(d);
        ASSERT_TRUE(ReadCanvasPixels(*d, canvas_));
        d->EndScene();
        d->Present();
        d->GetTransform(TransformState::View, &view_);
    }

    // Pixel of a world point under the frame's camera.
    void PixelOf(Vec3 world, int& x, int& y) const {
        Vec3 p = TransformCoord(world, MatrixMultiply(view_, projection_));
        x = static_cast<int>((p.x + 1) * 400);
        y = static_cast<int>((1 - p.y) * 300);
    }
    uint32_t At(int x, int y) const {
        const uint8_t* p = &canvas_.bgra[(static_cast<size_t>(y) * canvas_.width + x) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    uint32_t AtWorld(Vec3 world) const {
        int x, y;
        PixelOf(world, x, y);
        EXPECT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600) << x << "," << y;
        return At(std::min(std::max(x, 0), 799), std::min(std::max(y, 0), 599));
    }
    static Vec3 CellTop(int column, int row, float lift = 0) {
        BoardPoint c = CellCentre(column, row);
        return {c.x, BoardSurfaceY + lift, c.y};
    }

    static WindowHandle window_;
    TempCwd cwd_;
    std::unique_ptr<Device> device_;
    Image canvas_;
    Matrix view_, projection_;
};
WindowHandle SceneRenderGl::window_ = nullptr;

int R(uint32_t c) { return (c >> 16) & 255; }
int G(uint32_t c) { return (c >> 8) & 255; }
int B(uint32_t c) { return c & 255; }

// A grey-ish slab pixel: channels close to each other and neither black nor white.
void ExpectSlab(uint32_t c) {
    EXPECT_GT(R(c), 60) << std::hex << c;
    EXPECT_LT(R(c), 200) << std::hex << c;
    EXPECT_NEAR(R(c), G(c), 12) << std::hex << c;
    EXPECT_NEAR(G(c), B(c), 12) << std::hex << c;
}
void ExpectBlock(uint32_t c) {
    EXPECT_GT(R(c), 120) << std::hex << c;
    EXPECT_LT(G(c), 40) << std::hex << c;
    EXPECT_LT(B(c), 40) << std::hex << c;
}
void ExpectCrystal(uint32_t c) {
    EXPECT_GT(G(c), 100) << std::hex << c;
    EXPECT_LT(R(c), 50) << std::hex << c;
    EXPECT_LT(B(c), 50) << std::hex << c;
}

TEST_F(SceneRenderGl, GameFrameShowsBoardBlockCrystalAndHud) {
    CurrentScreen = SCREEN_PLAYING;
    Frame(DrawGameScreen);
    ExpectSlab(AtWorld(CellTop(kSlabColumn, kSlabRow)));
    ExpectBlock(AtWorld(CellTop(kBlockColumn, kBlockRow, BlockHeight)));
    ExpectCrystal(AtWorld(CellTop(kCrystalColumn, kCrystalRow, 0.015f)));
    // the level number, white, at its anchor near the top left; the sky beside it is not white
    const uint32_t text = At(80, 30);
    EXPECT_GT(R(text), 230) << std::hex << text;
    EXPECT_GT(G(text), 230) << std::hex << text;
    EXPECT_GT(B(text), 230) << std::hex << text;
    const uint32_t beside = At(160, 30);
    EXPECT_LT(R(beside), 100) << std::hex << beside;
    // the backdrop's blue behind the far side of the board
    const uint32_t sky = At(400, 5);
    EXPECT_GT(B(sky), R(sky) + 20) << std::hex << sky;
}

TEST_F(SceneRenderGl, MenuSceneShowsTheBoardWithoutObjects) {
    CurrentScreen = SCREEN_MAIN_MENU;
    CurrentLevel = 0;
    AppTime = 0;
    Frame(DrawMenuScene);
    EXPECT_EQ(CurrentLevel, 1u);
    ExpectSlab(AtWorld(CellTop(kSlabColumn, kSlabRow)));
    ExpectBlock(AtWorld(CellTop(kBlockColumn, kBlockRow, BlockHeight)));
    // no crystal in the menu scene: the slab shows at its cell
    ExpectSlab(AtWorld(CellTop(kCrystalColumn, kCrystalRow, 0.002f)));
    // no HUD either
    EXPECT_LT(R(At(80, 30)), 200);
}

TEST_F(SceneRenderGl, WallShadowDarkensThePathBeyondTheBlock) {
    CurrentScreen = SCREEN_PLAYING;
    Frame(DrawGameScreen);
    // the block's right side throws a thin strip of shadow onto the path beside it,
    // pushed toward +x and +z by the light (1, -2, 1.5)
    BoardPoint c = CellCentre(kBlockColumn, kBlockRow);
    const float rightEdge = c.x + CellSize / 2;
    const uint32_t shade = AtWorld({rightEdge + 0.004f, BoardSurfaceY, c.y + 0.006f});
    const uint32_t open = AtWorld(CellTop(kSlabColumn, kSlabRow));
    EXPECT_LT(R(shade) + 15, R(open)) << std::hex << shade << " vs " << open;
}

// A gap shows the water at the bottom of its pit, not the floor around it,
// and a button stands on its cell yellow, then green once its bridge is down.
TEST_F(SceneRenderGl, GapsShowWaterAndButtonsShowTheirPlate) {
    WriteBmp("Graphics/gap_water.bmp", 8, 8, 0x00A0C0);
    Levels[1].map[7][6] = Levels[1].map[8][6] = 2;
    Levels[1].bridgeCount = 1;
    Levels[1].bridges[0] = BridgeDef{6, 8, 6, 6, 6, 10, 0, 1};
    CurrentScreen = SCREEN_PLAYING;
    AppTime = 0;
    Frame(DrawGameScreen);
    for (int column : {7, 8}) {
        const BoardPoint c = CellCentre(column, 6);
        const uint32_t water = AtWorld({c.x, BoardSurfaceY - PitDepth, c.y});
        EXPECT_LT(R(water), 40) << std::hex << water;
        EXPECT_GT(G(water), 90) << std::hex << water;
        EXPECT_GT(B(water), G(water)) << std::hex << water;
    }
    ExpectSlab(AtWorld(CellTop(9, 6)));  // the path beside the gap
    const uint32_t raised = AtWorld(CellTop(6, 10, ButtonRaisedHeight));
    EXPECT_GT(R(raised), 180) << std::hex << raised;
    EXPECT_GT(G(raised), 130) << std::hex << raised;
    EXPECT_LT(B(raised) + 60, R(raised)) << std::hex << raised;
    Levels[1].bridges[0].lowered = 1;
    Frame(DrawGameScreen);
    const uint32_t pressed = AtWorld(CellTop(6, 10, ButtonPressedHeight));
    EXPECT_GT(G(pressed), R(pressed) + 60) << std::hex << pressed;
    EXPECT_GT(G(pressed), B(pressed) + 60) << std::hex << pressed;
}

}  // namespace
