// The real SDL window under a display (Xvfb in the test run): events pushed
// into SDL's queue arrive as the game's messages; the letterbox follows the
// window size; setting the cursor gives one move.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_sdl.h"

namespace {

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display";
        plat::WindowSettings ws;
        ws.title = "window test";
        window_ = plat::CreateGameWindow(ws);
        ASSERT_NE(window_, nullptr) << plat::LastWindowError();
        Drain(50);  // the window's own start-up events
        plat::ClearMessages();
    }
    void TearDown() override {
        if (window_) plat::DestroyGameWindow();
    }

    // Everything that arrives within ms milliseconds.
    std::vector<Message> Drain(uint32_t ms = 0) {
        std::vector<Message> out;
        uint32_t start = plat::Milliseconds();
        do {
            Message m;
            while (plat::PeekMessage(m)) out.push_back(m);
            if (ms) SDL_Delay(5);
        } while (plat::Milliseconds() - start < ms);
        return out;
    }

    void PushKey(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window_));
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void PushText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window_));
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    static std::vector<Message> Only(const std::vector<Message>& all, std::initializer_list<uint32_t> ids) {
        std::vector<Message> out;
        for (const Message& m : all)
            for (uint32_t id : ids)
                if (m.id == id) out.push_back(m);
        return out;
    }

    WindowHandle window_ = nullptr;
};

TEST_F(SdlWindow, PushedKeysArriveTranslated) {
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    PushText("\xC3\xA9");  // é
    PushKey(false, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE);
    auto all = Drain();
    auto m = Only(all, {Msg::KeyDown, Msg::KeyUp, Msg::Char});
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0].id, Msg::KeyDown);
    EXPECT_EQ(m[0].p1, static_cast<uint32_t>(Vk::Return));
    EXPECT_EQ(m[1].id, Msg::Char);
    EXPECT_EQ(m[1].p1, 13u);
    EXPECT_EQ(m[2].id, Msg::KeyUp);
    EXPECT_EQ(m[3].p1, static_cast<uint32_t>('A'));
    EXPECT_EQ(m[4].id, Msg::Char);
    EXPECT_EQ(m[4].p1, 0xE9u);
    EXPECT_EQ(m[5].id, Msg::KeyUp);
    EXPECT_EQ(m[6].p1, static_cast<uint32_t>(Vk::Clear));
    // (other test windows on a shared display may take the focus, which lets go of keys)
    if (Only(all, {Msg::KillFocus}).empty()) {
        EXPECT_TRUE(plat::IsKeyDown(Vk::Clear));
    }
    EXPECT_FALSE(plat::IsKeyDown('A'));
}

TEST_F(SdlWindow, AltEnterBecomesTheCommand) {
    PushKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    auto m = Only(Drain(), {Msg::KeyDown, Msg::SysKeyDown, Msg::Char, Msg::Command});
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].id, Msg::SysKeyDown);
    EXPECT_EQ(m[1].id, Msg::Command);
    EXPECT_EQ(m[1].p1 & 0xFFFF, kCommandToggleFullScreen);
}

TEST_F(SdlWindow, CloseAndFocusEvents) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window_));
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    auto m = Only(Drain(), {Msg::Close});
    EXPECT_EQ(m.size(), 1u);
}

TEST_F(SdlWindow, SettingTheCursorGivesOneMove) {
    plat::SetCursorPos(200, 150);
    int x = 0, y = 0;
    plat::GetCursorPos(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // the warp SDL reports afterwards is not a second move to the same spot
    // (other windows on a shared display may cause moves elsewhere)
    int here = 0;
    for (const Message& m : Only(Drain(200), {Msg::MouseMove})) here += m.p2 == MakePointParam(200, 150);
    EXPECT_EQ(here, 1);
}

// Real X key events (xdotool sends them to the window itself, so the focus
// does not matter): SDL's own keyboard handling and text input end up as
// the same messages. Two xdotool runs at once on one display disturb each
// other's modifiers; the suite runs this test once.
TEST_F(SdlWindow, RealKeyEventsThroughX) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window_), &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "not an X11 window";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    std::string cmd = "xdotool key --window " + std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                      " a shift+b Return BackSpace alt+Return";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<Message> got;
    uint32_t start = plat::Milliseconds();
    while (plat::Milliseconds() - start < 2000) {
        for (const Message& m : Drain()) got.push_back(m);
        if (!Only(got, {Msg::Command}).empty()) break;
        SDL_Delay(10);
    }
    auto m = Only(got, {Msg::KeyDown, Msg::Char, Msg::Command});
    // a: 'A' then 'a'; shift+b: Shift, 'B' then 'B'; Return 13; Backspace 8;
    // Alt+Enter: the command only (the keypad depends on the display's Num
    // Lock, so it is left to the tests above)
    std::vector<std::pair<uint32_t, uint32_t>> want = {
        {Msg::KeyDown, 'A'},    {Msg::Char, 'a'},       {Msg::KeyDown, Vk::Shift}, {Msg::KeyDown, 'B'},
        {Msg::Char, 'B'},       {Msg::KeyDown, Vk::Return}, {Msg::Char, 13},      {Msg::KeyDown, Vk::Back},
        {Msg::Char, 8},         {Msg::Command, kCommandToggleFullScreen}};
    ASSERT_EQ(m.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(m[i].id, want[i].first) << i;
        EXPECT_EQ(m[i].p1 & 0xFFFF, want[i].second) << i;
    }
}

TEST_F(SdlWindow, CanvasLetterboxedInAWideWindow) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_), 1024, 600);
    int w = 0, h = 0;
    for (int i = 0; i < 100 && w != 1024; ++i) {
        Drain();
        SDL_Delay(10);
        plat::GetDrawableSize(w, h);
    }
    if (w != 1024 || h != 600) GTEST_SKIP() << "the display kept the window at " << w << "x" << h;
    int x, y, cw, ch;
    plat::GetCanvasRect(x, y, cw, ch);
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);
    int cx, cy;
    plat::WindowToCanvas(912, 300, cx, cy);
    EXPECT_EQ(cx, 800);  // just right of the canvas
    EXPECT_EQ(cy, 300);
}

TEST_F(SdlWindow, SwitchesToFullScreenAndBack) {
    ASSERT_TRUE(plat::SetFullScreen(true));
    EXPECT_TRUE(plat::IsFullScreen());
    Drain(100);
    ASSERT_TRUE(plat::SetFullScreen(false));
    EXPECT_FALSE(plat::IsFullScreen());
    int cw, ch;
    plat::GetClientSize(cw, ch);
    EXPECT_EQ(cw, 800);  // the canvas never changes
    EXPECT_EQ(ch, 600);
    plat::SwapWindow();  // a context is current: swapping is harmless
}

}  // namespace

namespace {

// Last in this file: it leaves the process on Mesa's software rasterizer.
TEST_F(SdlWindow, ReopensOnTheSoftwareRasterizer) {
    plat::DestroyGameWindow();
    plat::WindowSettings ws;
    ws.title = "software";
    ws.softwareRenderer = true;
    window_ = plat::CreateGameWindow(ws);
    ASSERT_NE(window_, nullptr) << plat::LastWindowError();
    EXPECT_STREQ(std::getenv("LIBGL_ALWAYS_SOFTWARE"), "1");
    PushKey(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE);
    auto m = Only(Drain(), {Msg::KeyDown, Msg::Char});
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].p1, 27u);
}

}  // namespace

namespace {

// SDL's virtual joystick stands in for joystick 1; no display needed.
TEST(SdlJoystick, FirstJoystickPositionCaptureAndButtons) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is plugged in";
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);

    struct {
        Sint16 axis;
        int expected;
    } axes[] = {{-32768, 0}, {0, 32767}, {32767, 65535}};
    for (auto& a : axes) {
        SDL_JoystickSetVirtualAxis(joy, 0, a.axis);
        SDL_JoystickSetVirtualAxis(joy, 1, 0);
        int x = -1, y = -1;
        uint32_t buttons = 99;
        ASSERT_TRUE(plat::JoystickGetPosition(x, y, buttons));
        EXPECT_EQ(x, a.expected) << a.axis;
        EXPECT_EQ(y, 32767);
        EXPECT_EQ(buttons, 0u);
    }
    plat::JoystickCaps caps;
    ASSERT_TRUE(plat::JoystickGetCaps(caps));
    EXPECT_EQ(caps.xMax, 65535);
    EXPECT_EQ(caps.buttons, 4);

    plat::ClearMessages();
    ASSERT_TRUE(plat::JoystickCapture(nullptr, 20));
    SDL_JoystickSetVirtualButton(joy, 0, SDL_PRESSED);
    // the 20 ms rhythm itself is checked on the scripted clock; here: that
    // moves keep coming from the real joystick (two within two seconds)
    std::vector<Message> got;
    uint32_t start = plat::Milliseconds();
    int seen = 0;
    while (seen < 2 && plat::Milliseconds() - start < 2000) {
        Message m;
        while (plat::PeekMessage(m)) {
            got.push_back(m);
            seen += m.id == Msg::Joy1Move;
        }
        SDL_Delay(2);
    }
    plat::JoystickRelease();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].id, Msg::Joy1ButtonDown);
    EXPECT_EQ(got[0].p1, kJoyButton1Changed | kJoyButton1);
    int moves = 0;
    for (const Message& m : got)
        if (m.id == Msg::Joy1Move) {
            ++moves;
            EXPECT_EQ(m.p1, kJoyButton1);
            EXPECT_EQ(static_cast<uint32_t>(m.p2), 65535u | (32767u << 16));
        }
    EXPECT_EQ(moves, 2);  // also when nothing changes

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    int x, y;
    uint32_t b;
    EXPECT_FALSE(plat::JoystickGetPosition(x, y, b));  // unplugged
}

}  // namespace
