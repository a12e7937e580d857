// The game's pictures on the whole application (the shipped data set, the
// OpenGL device, a real window under Xvfb):
//  - the sharp picture: the frames drawn at the window's own size and
//    brought back to 800 x 600 are the frames drawn at 800 x 600 but for
//    what the larger size draws finer; the picture that is not sharp is the
//    800 x 600 frame itself at any size; the pointer finds the buttons where
//    they are drawn; the option switches at once; the window goes to full
//    screen and back;
//  - the paused frames: the picture under the pause menu is kept from the
//    first paused frame and shown again, pixel for pixel.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/utility.h"
#include "fixtures/scene/fixed_scene.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "gfx/device.h"
#include "platform/window.h"
#include "scene/particles.h"
#include "support/data_set.h"
#include "support/own_display.h"
#include "support/temp_dir.h"
#include "ui/menu.h"
#include "ui/menus.h"

namespace {

// How far a frame brought back to 800 x 600 is from another: the mean
// difference of the colour channels, and the share of pixels with a
// channel further off than `far`.
struct Difference {
    double mean = 0, farShare = 0;
};

Difference Compare(const Image& a, const Image& b, int far = 64) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.bgra.size() != b.bgra.size()) {
        d.mean = d.farShare = 1e9;
        return d;
    }
    double sum = 0;
    size_t farPixels = 0;
    for (size_t i = 0; i + 3 < a.bgra.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int diff = std::abs(int(a.bgra[i + c]) - int(b.bgra[i + c]));
            sum += diff;
            worst = std::max(worst, diff);
        }
        farPixels += worst > far;
    }
    const size_t pixels = a.bgra.size() / 4;
    d.mean = sum / (3.0 * pixels);
    d.farShare = static_cast<double>(farPixels) / pixels;
    return d;
}

// The picture averaged down to w x h, each output pixel the mean of the
// area it covers (pixels it covers in part weighed by the part).
std::vector<float> ReduceAxis(const std::vector<float>& src, int width, int height, int to, bool across) {
    const int from = across ? width : height;
    const int outW = across ? to : width, outH = across ? height : to;
    const double k = static_cast<double>(from) / to;
    std::vector<float> out(static_cast<size_t>(outW) * outH * 4, 0.0f);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const int o = across ? x : y;
            const double lo = o * k, hi = (o + 1) * k;
            double acc[4] = {}, weight = 0;
            for (int i = static_cast<int>(lo); i < from && i < hi; ++i) {
                const double part = std::min<double>(i + 1, hi) - std::max<double>(i, lo);
                const float* p = &src[(static_cast<size_t>(across ? y : i) * width + (across ? i : x)) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * part;
                weight += part;
            }
            float* q = &out[(static_cast<size_t>(y) * outW + x) * 4];
            for (int c = 0; c < 4; ++c) q[c] = static_cast<float>(acc[c] / weight);
        }
    return out;
}

Image Reduce(const Image& in, int w, int h) {
    std::vector<float> src(in.bgra.begin(), in.bgra.end());
    std::vector<float> both = ReduceAxis(ReduceAxis(src, in.width, in.height, w, true), w, in.height, h, false);
    Image out;
    out.width = w;
    out.height = h;
    out.bgra.resize(both.size());
    for (size_t i = 0; i < both.size(); ++i) out.bgra[i] = static_cast<uint8_t>(std::lround(both[i]));
    return out;
}

uint32_t RgbAt(const Image& img, int x, int y) {
    const uint8_t* p = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

int ChannelGap(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return worst;
}

// The same colours everywhere (what the window shows: alpha aside, which an
// offscreen canvas keeps and the window's buffer has none of).
bool SameColours(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (RgbAt(a, x, y) != RgbAt(b, x, y)) return false;
    return true;
}

class SharpPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        // a server of its own: the pointer's place decides what a menu
        // hovers, and other tests' games move the pointer of a shared one
        display_ = new qvtest::OwnDisplay(1920, 1200);
        if (display_->Name().empty()) return;
        ::setenv("DISPLAY", display_->Name().c_str(), 1);
        dir_ = new qvtest::TempDir;
        if (!qvtest::LayOutDataSet(dir_->Path())) return;
        dir_->Write("config.ini",
                    "[OPTIONS]\r\nbtnSound=0\r\nbtnMusic=0\r\nbtnFullScreen=0\r\nbtnJoystick=0\r\n"
                    "[LANGUAGE]\r\nName=ENGLISH\r\n");
        app_ = new Game_Application;
        if (Failed(app_->CreateWindowAndDevice())) {
            delete app_;
            app_ = nullptr;
            return;
        }
        GameType = 1;
        RandomSeed(12345);
        ParticleRandom.state = 12345;
        NewGame();
        SetUpFixedScene();
    }
    static void TearDownTestSuite() {
        if (app_) {
            if (app_->GetDevice()) app_->HandleMessage(app_->GetWindow(), Msg::Close, 0, 0);
            delete app_;
        }
        app_ = nullptr;
        delete dir_;
        dir_ = nullptr;
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (!app_) {
            GTEST_SKIP() << "no display (run under xvfb-run) or the game did not start";
        }
        app_->SharpPicture = 1;
        ASSERT_TRUE(Resize(800, 600));
    }
    void TearDown() override {
        if (!app_ || !app_->GetDevice()) return;
        app_->SharpPicture = 1;
        Resize(800, 600);
    }

    static SDL_Window* Window() { return static_cast<SDL_Window*>(plat::GameWindow()); }

    // The window at a size, its drawable taking it (at a swap); false when
    // the display will not.
    static bool Resize(int w, int h) {
        if (!Window()) return false;
        SDL_SetWindowSize(Window(), w, h);
        int dw = 0, dh = 0;
        for (int i = 0; i < 50; ++i) {
            Pump();
            plat::GetDrawableSize(dw, dh);
            if (dw == w && dh == h) break;
            SDL_Delay(20);
        }
        for (int i = 0; i < 3; ++i) {
            app_->GetDevice()->Present();
            Pump();
        }
        return dw == w && dh == h;
    }
    // The pointer over no button of the screen's menu (the canvas's corner),
    // and no keyboard focus shown (a test that pressed Esc shows it).
    static void PointerOffTheButtons() {
        Pump();
        plat::SetCursorPos(1, 1);  // the menus read where the cursor is
        Pump();
        SetMenuKeysActive(false);
        for (CMenu* m : {&MenuMain, &MenuOptions, &MenuPause}) m->ClearFocus();
    }
    // Window events to the game, as the loop hands them on.
    static void Pump() {
        plat::PumpEvents();
        Message m;
        while (plat::PeekMessage(m)) app_->HandleMessage(m.window, m.id, m.p1, m.p2);
    }

    // One frame of a screen at a fixed time, as the loop draws it (the
    // options read as at the start of a frame), read back before it is
    // shown: the second of two, after any first-use work.
    static Image Frame(ScreenId screen) {
        Device* d = app_->GetDevice();
        PictureOptions o;
        o.sharp = app_->SharpPicture != 0;
        o.samples = app_->Multisampling;
        SetPictureOptions(*d, o);
        Image img;
        CurrentScreen = screen;
        PointerOffTheButtons();  // a window manager's moves would hover what they cross
        for (int i = 0; i < 2; ++i) {
            AppTime = 1.234f;
            EXPECT_EQ(app_->OnRender(), kOk);
            if (i == 1) {
                EXPECT_TRUE(ReadCanvasPixels(*d, img));
            }
            d->Present();
        }
        return img;
    }

    static qvtest::TempDir* dir_;
    static qvtest::OwnDisplay* display_;
    static Game_Application* app_;
};
qvtest::TempDir* SharpPictureTest::dir_ = nullptr;
qvtest::OwnDisplay* SharpPictureTest::display_ = nullptr;
Game_Application* SharpPictureTest::app_ = nullptr;

const ScreenId kScreens[] = {SCREEN_MAIN_MENU, SCREEN_OPTIONS, SCREEN_PLAYING, SCREEN_PAUSE};
const char* ScreenName(ScreenId s) {
    switch (s) {
    case SCREEN_MAIN_MENU: return "main menu";
    case SCREEN_OPTIONS: return "options";
    case SCREEN_PLAYING: return "play";
    case SCREEN_PAUSE: return "paused";
    default: return "?";
    }
}

TEST_F(SharpPictureTest, LargerPicturesBroughtBackToTheCanvasSizeAreTheCanvasFrames) {
    std::vector<Image> reference;
    for (ScreenId s : kScreens) reference.push_back(Frame(s));
    // at 800 x 600 both pictures are the same, pixel for pixel
    app_->SharpPicture = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_TRUE(SameColours(Frame(kScreens[i]), reference[i])) << ScreenName(kScreens[i]);
    app_->SharpPicture = 1;

    struct Size {
        int w, h, pictureW, pictureH;
    } sizes[] = {{1600, 1200, 1600, 1200}, {1600, 900, 1200, 900}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.w) + " x " + std::to_string(z.h));
        if (!Resize(z.w, z.h)) {
            GTEST_SKIP() << "the display did not resize the window";
        }
        for (size_t i = 0; i < reference.size(); ++i) {
            SCOPED_TRACE(ScreenName(kScreens[i]));
            app_->SharpPicture = 1;
            Image sharp = Frame(kScreens[i]);
            ASSERT_EQ(sharp.width, z.pictureW);
            ASSERT_EQ(sharp.height, z.pictureH);
            Difference d = Compare(Reduce(sharp, 800, 600), reference[i]);
            // (measured: means 0.8 to 1.5, far pixels up to 0.2 % in play,
            // where the sparks and the creatures' edges are finer; the picture
            // half a canvas pixel off gives 1.8 to 3.6 and 0.34 to 1.2 %)
            EXPECT_LT(d.mean, 2.0);
            EXPECT_LT(d.farShare, 0.003);
            // the picture that is not sharp is the canvas itself, drawn
            // offscreen now: the rasterizer rounds some blends one step
            // another way there, and puts a few pixels on exact edges on the
            // other side (the window's rows run the other way)
            app_->SharpPicture = 0;
            Image soft = Frame(kScreens[i]);
            ASSERT_EQ(soft.width, 800);
            EXPECT_LT(Compare(soft, reference[i], 0).farShare, 0.002);
            EXPECT_LT(Compare(soft, reference[i], 1).farShare, 0.00005);
        }
    }
}

// An SDL mouse event at a window position (pixels: no high-density display
// under Xvfb), as the display sends it.
void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    SDL_Window* w = static_cast<SDL_Window*>(plat::GameWindow());
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(w);
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(w);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// The window pixel a canvas point is drawn at: the letterbox area's pixel
// covering it.
void CanvasToWindow(double cx, double cy, int& wx, int& wy) {
    int x = 0, y = 0, w = 0, h = 0;
    plat::GetCanvasRect(x, y, w, h);
    wx = x + static_cast<int>(std::floor(cx * w / 800.0));
    wy = y + static_cast<int>(std::floor(cy * h / 600.0));
}

TEST_F(SharpPictureTest, ThePointerFindsEachButtonWhereItIsDrawnAtEverySize) {
    // For every button of the main menu, a point inside it left of its
    // label: the window pixel it is drawn at shows what the 800 x 600 frame
    // shows there, and the pointer sent to that window pixel hovers that
    // button and no other.
    Pump();
    PushMouse(SDL_MOUSEMOTION, 1, 1);  // over no button
    Pump();
    Image reference = Frame(SCREEN_MAIN_MENU);
    struct Size {
        int w, h;
    } sizes[] = {{800, 600}, {1600, 1200}, {1600, 900}, {1000, 600}, {1280, 960}, {900, 1000}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.w) + " x " + std::to_string(z.h));
        if (!Resize(z.w, z.h)) {
            GTEST_SKIP() << "the display did not resize the window";
        }
        PushMouse(SDL_MOUSEMOTION, 0, 0);
        Pump();
        Image picture = Frame(SCREEN_MAIN_MENU);
        int ax = 0, ay = 0, aw = 0, ah = 0;
        plat::GetCanvasRect(ax, ay, aw, ah);
        ASSERT_EQ(picture.width, aw);
        ASSERT_EQ(picture.height, ah);
        int tested = 0;
        for (int i = 0; i < MenuMain.buttonCount; ++i) {
            const MenuButton& b = MenuMain.buttons[i];
            if (b.outImg.empty()) continue;
            SCOPED_TRACE(b.name.c_str());
            const double cx = (b.xc - 0.3 * b.width) * 800, cy = b.yc * 600;
            int wx = 0, wy = 0;
            CanvasToWindow(cx + 0.5, cy + 0.5, wx, wy);
            EXPECT_LE(ChannelGap(RgbAt(picture, wx - ax, wy - ay),
                                 RgbAt(reference, static_cast<int>(cx), static_cast<int>(cy))),
                      48);
            PushMouse(SDL_MOUSEMOTION, wx, wy);
            Pump();
            for (int k = 0; k < MenuMain.buttonCount; ++k)
                EXPECT_EQ(MenuMain.buttons[k].over, k == i ? 1 : 0) << MenuMain.buttons[k].name.c_str();
            ++tested;
        }
        EXPECT_GE(tested, 6);
    }
}

TEST_F(SharpPictureTest, TheOptionSwitchesThePictureAtOnceAndIsKept) {
    // In a 16:9 window: the options through the main menu's button, the
    // box clicked where it is drawn; the next frame is the 800 x 600 canvas,
    // config.ini says so; clicked again, sharp once more.
    if (!Resize(1600, 900)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    CurrentScreen = SCREEN_MAIN_MENU;
    auto click = [&](const CMenu& menu, const char* name) {
        for (int i = 0; i < menu.buttonCount; ++i) {
            const MenuButton& b = menu.buttons[i];
            if (!(b.name == name)) continue;
            int wx = 0, wy = 0;
            CanvasToWindow(b.xc * 800, b.yc * 600, wx, wy);
            PushMouse(SDL_MOUSEMOTION, wx, wy);
            PushMouse(SDL_MOUSEBUTTONDOWN, wx, wy);
            PushMouse(SDL_MOUSEBUTTONUP, wx, wy);
            Pump();
            return;
        }
        ADD_FAILURE() << "no button " << name;
    };
    Frame(SCREEN_MAIN_MENU);
    click(MenuMain, "btnOptions");
    ASSERT_EQ(CurrentScreen, SCREEN_OPTIONS);
    ASSERT_TRUE(MenuOptions.IsChecked("btnSharpPicture"));  // on by default: the test's config.ini has no key
    Image sharp = Frame(SCREEN_OPTIONS);
    EXPECT_EQ(sharp.width, 1200);
    click(MenuOptions, "btnSharpPicture");
    EXPECT_EQ(app_->SharpPicture, 0);
    EXPECT_FALSE(MenuOptions.IsChecked("btnSharpPicture"));
    char value[256];
    ASSERT_EQ(ReadSetting("OPTIONS", "btnSharpPicture", value), 1);
    EXPECT_STREQ(value, "0");
    Image soft = Frame(SCREEN_OPTIONS);
    EXPECT_EQ(soft.width, 800);
    EXPECT_EQ(soft.height, 600);
    click(MenuOptions, "btnSharpPicture");
    EXPECT_EQ(app_->SharpPicture, 1);
    ASSERT_EQ(ReadSetting("OPTIONS", "btnSharpPicture", value), 1);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(Frame(SCREEN_OPTIONS).width, 1200);
    CurrentScreen = SCREEN_MAIN_MENU;
}

TEST_F(SharpPictureTest, FullScreenAndBackKeepDrawingAtTheWindowsSize) {
    CurrentScreen = SCREEN_MAIN_MENU;
    PointerOffTheButtons();
    Image reference = Frame(SCREEN_MAIN_MENU);
    const int windowed = app_->Windowed;
    app_->HandleMessage(app_->GetWindow(), Msg::Command, kCommandToggleFullScreen, 0);
    ASSERT_NE(app_->GetDevice(), nullptr) << app_->LastError();
    EXPECT_EQ(app_->Windowed, windowed ? 0 : 1);
    for (int i = 0; i < 20; ++i) {
        Pump();
        SDL_Delay(10);
    }
    Frame(SCREEN_MAIN_MENU);
    int dw = 0, dh = 0, x = 0, y = 0, w = 0, h = 0;
    plat::GetDrawableSize(dw, dh);
    plat::CanvasRectFor(dw, dh, 800, 600, x, y, w, h);
    int pw = 0, ph = 0;
    ASSERT_TRUE(GetPictureSize(*app_->GetDevice(), pw, ph));
    EXPECT_EQ(pw, w);  // the picture at the full screen's own size
    EXPECT_EQ(ph, h);
    app_->HandleMessage(app_->GetWindow(), Msg::Command, kCommandToggleFullScreen, 0);
    ASSERT_NE(app_->GetDevice(), nullptr) << app_->LastError();
    EXPECT_EQ(app_->Windowed, windowed);
    ASSERT_TRUE(Resize(800, 600));
    PointerOffTheButtons();
    Image back = Frame(SCREEN_MAIN_MENU);
    EXPECT_TRUE(SameColours(back, reference));
}

TEST_F(SharpPictureTest, PausedFramesShowTheKeptPictureUnderTheMenu) {
    for (const char* size : {"800x600", "1600x900"}) {
        SCOPED_TRACE(size);
        if (std::string(size) == "1600x900" && !Resize(1600, 900)) {
            GTEST_SKIP() << "the display did not resize";
        }
        Device* d = app_->GetDevice();
        Frame(SCREEN_PLAYING);  // the kept picture goes when the game is played
        // A paused frame drawn whole (the first) and one shown from what it
        // kept are the same picture; the second draws little.
        PointerOffTheButtons();
        CurrentScreen = SCREEN_PAUSE;
        AppTime = 1.234f;
        ASSERT_EQ(app_->OnRender(), kOk);
        Image first;
        ASSERT_TRUE(ReadCanvasPixels(*d, first));
        d->Present();
        DeviceStats whole, kept;
        ASSERT_TRUE(GetDeviceStats(*d, whole));
        ASSERT_EQ(app_->OnRender(), kOk);
        Image second;
        ASSERT_TRUE(ReadCanvasPixels(*d, second));
        d->Present();
        ASSERT_TRUE(GetDeviceStats(*d, kept));
        EXPECT_TRUE(SameColours(first, second));
        EXPECT_LT(kept.draws * 2, whole.draws) << "the scene is drawn again";
        // the scene stands still while the game is paused; the menu follows
        // the pointer over it
        AppTime = 5.0f;
        int wx = 0, wy = 0;
        CanvasToWindow(0.5 * 800, 0.45 * 600, wx, wy);  // over "Resume"
        PushMouse(SDL_MOUSEMOTION, wx, wy);
        Pump();
        ASSERT_EQ(app_->OnRender(), kOk);
        Image hovered;
        ASSERT_TRUE(ReadCanvasPixels(*d, hovered));
        d->Present();
        EXPECT_FALSE(SameColours(first, hovered));
        const int cornerX = hovered.width / 20, cornerY = hovered.height * 9 / 10;  // scene, no menu
        EXPECT_EQ(RgbAt(hovered, cornerX, cornerY), RgbAt(first, cornerX, cornerY));
        // played again and paused again: drawn whole once more
        PointerOffTheButtons();
        Frame(SCREEN_PLAYING);
        CurrentScreen = SCREEN_PAUSE;
        ASSERT_EQ(app_->OnRender(), kOk);
        d->Present();
        DeviceStats again;
        ASSERT_TRUE(GetDeviceStats(*d, again));
        EXPECT_EQ(again.draws, whole.draws);
    }
}

}  // namespace
