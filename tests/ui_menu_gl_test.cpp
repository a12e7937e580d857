// A menu drawn by the OpenGL device into a real window: the background, an
// image, a button and a line of text each show where they belong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fixtures/ui/test_env.h"
#include "gfx/device.h"
#include "platform/window.h"
#include "ui/menu.h"
#include "ui/sprite_manager.h"

namespace {

std::string Fixture(const char* name) { return std::string(QV_FIXTURES) + "/ui/" + name; }

// BGRA bytes of the canvas at (x, y) as 0xAARRGGBB.
uint32_t Pixel(const Image& img, int x, int y) {
    const uint8_t* p = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Close to the wanted colour in red, green and blue.
::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 8) {
    for (int shift : {16, 8, 0}) {
        int a = (got >> shift) & 255, b = (want >> shift) & 255;
        if (std::abs(a - b) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "got %06X, want %06X", got & 0xFFFFFF, want & 0xFFFFFF);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(MenuGl, MenuElementsLandWhereTheyBelong) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under Xvfb)";
    uitest::TempDir dir;
    // a font sheet of 16 x 8 cells of 8 x 8 pixels: cell 0 ('A') opaque white, the rest clear
    uitest::WriteTga("Graphics/font.tga", 128, 64,
                     [](int x, int y) { return x < 8 && y < 8 ? 0xFFFFFFFFu : 0x00000000u; });
    uitest::WriteTga("Graphics/bg.tga", 16, 16, 0xFF0000FFu);      // blue
    uitest::WriteTga("Graphics/image.tga", 64, 64, 0xFFFF0000u);   // red
    uitest::WriteTga("Graphics/button.tga", 100, 40, 0xFF00FF00u); // green
    uitest::WriteFile("language.ini", uitest::ReadFile(Fixture("probe_language.ini")));
    LanguageName = "ENGLISH";
    uitest::WriteFile("menu.xml", uitest::ReadFile(Fixture("probe_menu.xml")));

    plat::WindowSettings ws;
    ws.title = "ui probe";
    WindowHandle window = plat::CreateGameWindow(ws);
    ASSERT_NE(window, nullptr) << plat::LastWindowError();
    std::string error;
    std::unique_ptr<Device> device = CreateGlDevice(true, &error);
    ASSERT_NE(device, nullptr) << error;

    CMenu menu;
    ASSERT_TRUE(menu.Load("menu.xml"));
    Sprites.SetDevice(window, device.get());
    Sprites.LoadFont("Graphics\\font.tga");
    ASSERT_NE(Sprites.fontTexture, nullptr);

    device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    device->BeginScene();
    menu.Draw();
    device->EndScene();
    Image canvas;
    ASSERT_TRUE(ReadCanvasPixels(*device, canvas));
    ASSERT_EQ(canvas.width, 800);
    ASSERT_EQ(canvas.height, 600);

    // background everywhere else
    EXPECT_TRUE(Near(Pixel(canvas, 20, 20), 0xFF0000FFu));
    EXPECT_TRUE(Near(Pixel(canvas, 780, 580), 0xFF0000FFu));
    // the image: 64 x 64 pixels centred on (200, 150)
    EXPECT_TRUE(Near(Pixel(canvas, 200, 150), 0xFFFF0000u));
    EXPECT_TRUE(Near(Pixel(canvas, 169, 119), 0xFFFF0000u));
    EXPECT_TRUE(Near(Pixel(canvas, 230, 180), 0xFFFF0000u));
    EXPECT_TRUE(Near(Pixel(canvas, 165, 150), 0xFF0000FFu));
    EXPECT_TRUE(Near(Pixel(canvas, 235, 150), 0xFF0000FFu));
    // the button: 100 x 40 pixels centred on (600, 150)
    EXPECT_TRUE(Near(Pixel(canvas, 600, 150), 0xFF00FF00u));
    EXPECT_TRUE(Near(Pixel(canvas, 552, 132), 0xFF00FF00u));
    EXPECT_TRUE(Near(Pixel(canvas, 545, 150), 0xFF0000FFu));
    // the text "AA" centred on (400, 450) at 0.1 of the height: two 60 x 60
    // glyph cells, white from x 340 to 460 and y 420 to 480 (minus the cut strips)
    EXPECT_TRUE(Near(Pixel(canvas, 370, 452), 0xFFFFFFFFu, 24));
    EXPECT_TRUE(Near(Pixel(canvas, 430, 452), 0xFFFFFFFFu, 24));
    EXPECT_TRUE(Near(Pixel(canvas, 330, 450), 0xFF0000FFu));
    EXPECT_TRUE(Near(Pixel(canvas, 470, 450), 0xFF0000FFu));
    EXPECT_TRUE(Near(Pixel(canvas, 400, 400), 0xFF0000FFu));

    Sprites.DeleteAllTextures();
    Sprites.SetDevice(nullptr, nullptr);
    device.reset();
    plat::DestroyGameWindow();
}

}  // namespace
