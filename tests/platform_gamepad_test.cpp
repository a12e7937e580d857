// The gamepad of the menus: presses become PadButtonDown messages (scripted
// back end), and SDL's game controller mapping or the raw joystick read the
// pad (SDL's virtual joysticks stand in for real ones; no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_script.h"

namespace {

// ---- SDL: the real reading, with virtual joysticks (first: before any scripting) ----

class SdlPad : public ::testing::Test {
protected:
    void SetUp() override {
        // these run first in the program, before anything selects the scripted back end
        if (plat::script::Active()) GTEST_SKIP() << "the scripted back end is selected in this process";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is plugged in";
    }
    void TearDown() override {
        if (plat::script::Active()) return;
        if (joy) SDL_JoystickClose(joy);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        uint32_t held;
        plat::PadHeld(held);  // lets the window code drop the unplugged pad
    }
    void Attach(SDL_JoystickType type, int axes, int buttons, int hats) {
        index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        ASSERT_GE(index, 0) << SDL_GetError();
        joy = SDL_JoystickOpen(index);
        ASSERT_NE(joy, nullptr);
    }
    uint32_t Held() {
        uint32_t held = 0;
        EXPECT_TRUE(plat::PadHeld(held));
        return held;
    }
    int index = -1;
    SDL_Joystick* joy = nullptr;
};

TEST_F(SdlPad, AKnownPadGoesThroughItsMapping) {
    // SDL maps a virtual game controller as a standard pad: a b x y back
    // guide start ... dpup dpdown dpleft dpright, left stick on axes 0 and 1
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_TRUE(SDL_IsGameController(index));
    EXPECT_EQ(Held(), 0u);
    struct Case {
        int button;
        uint32_t held;
    } cases[] = {{SDL_CONTROLLER_BUTTON_A, Pad::Bit(Pad::Accept)},
                 {SDL_CONTROLLER_BUTTON_B, Pad::Bit(Pad::Back)},
                 {SDL_CONTROLLER_BUTTON_START, Pad::Bit(Pad::Start)},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, Pad::Bit(Pad::Up)},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Pad::Bit(Pad::Down)},
                 {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Pad::Bit(Pad::Left)},
                 {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Pad::Bit(Pad::Right)},
                 {SDL_CONTROLLER_BUTTON_X, 0u}};
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualButton(joy, c.button, SDL_PRESSED);
        EXPECT_EQ(Held(), c.held) << "button " << c.button;
        SDL_JoystickSetVirtualButton(joy, c.button, SDL_RELEASED);
    }
    SDL_JoystickSetVirtualAxis(joy, 0, -32768);  // left stick to the left
    EXPECT_EQ(Held(), Pad::Bit(Pad::Left));
    SDL_JoystickSetVirtualAxis(joy, 0, 0);
    // the game's own joystick reads the d-pad as the stick at full travel
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    int x = 0, y = 0;
    uint32_t buttons = 0;
    ASSERT_TRUE(plat::JoystickGetPosition(x, y, buttons));
    EXPECT_EQ(x, 65535);
    EXPECT_EQ(y, 32767);
}

TEST_F(SdlPad, AnUnknownPadIsReadRaw) {
    Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
    ASSERT_FALSE(SDL_IsGameController(index));
    SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_DOWN);
    EXPECT_EQ(Held(), Pad::Bit(Pad::Down));
    SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_CENTERED);
    SDL_JoystickSetVirtualButton(joy, 1, SDL_PRESSED);
    EXPECT_EQ(Held(), Pad::Bit(Pad::Back));
    SDL_JoystickSetVirtualButton(joy, 1, SDL_RELEASED);
    SDL_JoystickSetVirtualAxis(joy, 1, -32768);
    EXPECT_EQ(Held(), Pad::Bit(Pad::Up));
}


// A real window: the pad's presses arrive through the message pump.
TEST(SdlPadInAWindow, PressesArriveAsMessagesAndAHeldDirectionRepeats) {
    if (plat::script::Active()) GTEST_SKIP() << "the scripted back end is selected in this process";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    // the test's window may not get the keyboard focus (no window manager)
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is plugged in";
    plat::WindowSettings ws;
    ws.title = "pad test";
    ASSERT_NE(plat::CreateGameWindow(ws), nullptr) << plat::LastWindowError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    auto collect = [](uint32_t ms) {
        std::vector<Message> out;
        const uint32_t start = plat::Milliseconds();
        while (plat::Milliseconds() - start < ms) {
            Message m;
            while (plat::PeekMessage(m))
                if (m.id == Msg::PadButtonDown) out.push_back(m);
            SDL_Delay(5);
        }
        return out;
    };
    collect(50);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    std::vector<Message> m = collect(150);
    ASSERT_EQ(m.size(), 1u);  // a button does not repeat
    EXPECT_EQ(m[0].p1, Pad::Accept);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
    m = collect(Pad::kRepeatDelayMs + 3 * Pad::kRepeatMs);
    ASSERT_GE(m.size(), 2u);
    EXPECT_LE(m.size(), 6u);  // no burst: one repeat per 120 ms at most
    for (const Message& d : m) EXPECT_EQ(d.p1, Pad::Down);
    EXPECT_EQ(m[0].p2, 0);
    EXPECT_NE(m[1].p2 & (1 << 30), 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_RELEASED);
    EXPECT_TRUE(collect(150).empty());
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    plat::DestroyGameWindow();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
}

// ---- the scripted back end ----

std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (plat::PeekMessage(m))
        if (m.id == Msg::PadButtonDown) out.push_back(m);
    return out;
}

class ScriptedPad : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        plat::script::SetClock(1000);
        plat::WindowSettings ws;
        ASSERT_NE(plat::CreateGameWindow(ws), nullptr);
        plat::ClearMessages();
    }
    void TearDown() override {
        plat::DestroyGameWindow();
        plat::script::Reset();
        plat::script::UseRealClock();
    }
};

TEST_F(ScriptedPad, APressIsOneMessageAndAHeldDirectionRepeats) {
    plat::script::SetPad(true, Pad::Bit(Pad::Down));
    std::vector<Message> m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].p1, Pad::Down);
    EXPECT_EQ(m[0].p2, 0);
    plat::script::AdvanceClock(Pad::kRepeatDelayMs - 1);
    EXPECT_TRUE(Drain().empty());
    plat::script::AdvanceClock(1);
    m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].p1, Pad::Down);
    EXPECT_NE(m[0].p2 & (1 << 30), 0);  // marked as a repeat
    plat::script::AdvanceClock(Pad::kRepeatMs - 1);
    EXPECT_TRUE(Drain().empty());
    plat::script::AdvanceClock(1);
    EXPECT_EQ(Drain().size(), 1u);

    // buttons do not repeat; a second button while the first is held counts
    plat::script::SetPad(true, Pad::Bit(Pad::Accept));
    m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].p1, Pad::Accept);
    plat::script::AdvanceClock(2000);
    EXPECT_TRUE(Drain().empty());
    plat::script::SetPad(true, Pad::Bit(Pad::Accept) | Pad::Bit(Pad::Back));
    m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].p1, Pad::Back);
    // let go and press again: a new press
    plat::script::SetPad(true, 0);
    EXPECT_TRUE(Drain().empty());
    plat::script::SetPad(true, Pad::Bit(Pad::Start));
    m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].p1, Pad::Start);
    plat::script::SetPad(false);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ScriptedPad, APadSdlDoesNotKnowIsItsRawJoystick) {
    // stick up, button 2 held: Up and Back, apart from the game's own Joy1 messages
    plat::script::SetJoystick(true, 32767, 0, kJoyButton2);
    std::vector<Message> m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].p1, Pad::Up);
    EXPECT_EQ(m[1].p1, Pad::Back);
    uint32_t held = 0;
    ASSERT_TRUE(plat::PadHeld(held));
    EXPECT_EQ(held, Pad::Bit(Pad::Up) | Pad::Bit(Pad::Back));
}

TEST_F(ScriptedPad, NoWindowNoPresses) {
    plat::DestroyGameWindow();
    plat::script::SetPad(true, Pad::Bit(Pad::Accept));
    EXPECT_TRUE(Drain().empty());
    uint32_t held = 0;
    EXPECT_TRUE(plat::PadHeld(held));  // the pad itself can still be read
    EXPECT_EQ(held, Pad::Bit(Pad::Accept));
}

TEST(PadFromJoystick, StickHatAndButtons) {
    struct Case {
        int x, y;
        uint32_t hat, buttons, held;
    } cases[] = {
        {32767, 32767, 0, 0, 0},
        {18767, 46767, 0, 0, 0},  // the play thresholds themselves are not past them
        {18766, 32767, 0, 0, Pad::Bit(Pad::Left)},
        {46768, 32767, 0, 0, Pad::Bit(Pad::Right)},
        {32767, 0, 0, 0, Pad::Bit(Pad::Up)},
        {32767, 65535, 0, 0, Pad::Bit(Pad::Down)},
        {32767, 32767, SDL_HAT_UP, 0, Pad::Bit(Pad::Up)},
        {32767, 32767, SDL_HAT_RIGHTDOWN, 0, Pad::Bit(Pad::Right) | Pad::Bit(Pad::Down)},
        {32767, 32767, SDL_HAT_LEFT, 0, Pad::Bit(Pad::Left)},
        {32767, 32767, 0, kJoyButton1, Pad::Bit(Pad::Accept)},
        {32767, 32767, 0, kJoyButton2 | kJoyButton3, Pad::Bit(Pad::Back)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::PadHeldFromJoystick(c.x, c.y, c.hat, c.buttons), c.held)
            << c.x << "," << c.y << " hat " << c.hat << " buttons " << c.buttons;
}

}  // namespace
