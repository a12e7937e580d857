// The window's messages: SDL event translation (pure), the scripted back
// end, key/cursor state, the canvas letterbox and pointer mapping, joystick.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "platform/window_sdl.h"

namespace {

// Takes messages until PeekMessage reports an empty queue, so each call returns what was queued
// since the last one. Tests also call it just to throw away the messages of their setup.
std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (plat::PeekMessage(m)) out.push_back(m);
    return out;
}

// The default modifier state, KMOD_NONE, also means Num Lock off. Tests that need Num Lock or Alt
// must pass it in mod, because the translator is handed nothing else about them for a key event.
SDL_Event KeyEvent(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// The returned count is used as the end of the range, so it must lie between 0 and 40. An SDL2
// text event holds at most 31 bytes of text, so even one message for each byte fits.
std::vector<Message> Translate(const SDL_Event& e, const plat::sdl::TranslateContext& ctx = {}) {
    Message out[40];
    int n = plat::sdl::TranslateEvent(e, ctx, out, 40);
    return std::vector<Message>(out, out + n);
}

// ---- virtual-key codes -----------------------------------------------------

struct VkCase {
    SDL_Scancode sc;
    SDL_Keycode sym;
    // Decides the result for the keypad digits and the period only. The P row has it off and still
    // expects the letter.
    bool numLock;
    // The expected code, where 0 means that the key has none.
    int vk;
};

// Letters follow the keycode (what the key types) and not the scancode (where it sits). Both Shift
// keys share one code, and the function keys count up from F1, so F12 is F1 + 11.
TEST(VirtualKeys, TableOfKeys) {
    const VkCase cases[] = {
        {SDL_SCANCODE_A, SDLK_a, true, 'A'},
        {SDL_SCANCODE_Z, SDLK_z, true, 'Z'},
        {SDL_SCANCODE_P, SDLK_p, false, 'P'},
        // a French layout: the key in the Q position types 'a' and is 'A'
        {SDL_SCANCODE_Q, SDLK_a, true, 'A'},
        {SDL_SCANCODE_SEMICOLON, SDLK_m, true, 'M'},
        {SDL_SCANCODE_1, SDLK_1, true, '1'},
        {SDL_SCANCODE_9, SDLK_9, true, '9'},
        {SDL_SCANCODE_0, SDLK_0, true, '0'},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, true, Vk::Left},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, Vk::Right},
        {SDL_SCANCODE_UP, SDLK_UP, true, Vk::Up},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, true, Vk::Down},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, true, Vk::Space},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, true, Vk::Return},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, Vk::Return},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true, Vk::Escape},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true, Vk::Back},
        {SDL_SCANCODE_TAB, SDLK_TAB, true, Vk::Tab},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, true, Vk::Pause},
        {SDL_SCANCODE_F1, SDLK_F1, true, Vk::F1},
        {SDL_SCANCODE_F12, SDLK_F12, true, Vk::F1 + 11},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, Vk::Shift},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true, Vk::Shift},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true, Vk::Capital},
        // keypad, Num Lock on
        {SDL_SCANCODE_KP_0, SDLK_KP_0, true, Vk::Numpad0},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, true, Vk::Numpad0 + 1},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, true, Vk::Numpad0 + 5},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, true, Vk::Numpad0 + 8},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, true, Vk::Numpad0 + 9},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, Vk::Decimal},
        // keypad, Num Lock off: the navigation keys, 5 is Clear
        {SDL_SCANCODE_KP_0, SDLK_KP_0, false, Vk::Insert},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, false, Vk::End},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, false, Vk::Down},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, false, Vk::Next},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, false, Vk::Left},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, false, Vk::Clear},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, false, Vk::Right},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, false, Vk::Home},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, false, Vk::Up},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, false, Vk::Prior},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, Vk::Delete},
        // operators do not depend on Num Lock
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, false, Vk::Add},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, true, Vk::Multiply},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, true, Vk::OemMinus},
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, true, 0},
    };
    for (const VkCase& c : cases)
        EXPECT_EQ(plat::sdl::VirtualKeyFor(c.sc, c.sym, c.numLock), c.vk)
            << SDL_GetScancodeName(c.sc) << " numlock " << c.numLock;
}

// ---- key and character messages from SDL events ----------------------------------

struct CharKeyCase {
    SDL_Scancode sc;
    SDL_Keycode sym;
    int vk;
    // The control code the key types, such as 13 for Return. It arrives in a Char message of its
    // own after the KeyDown.
    int ch;
};

// SDL sends no text input event for these keys, so the translator has to add the Char itself.
// Without it a text field would never see Return or Backspace as characters.
TEST(SdlTranslation, EditKeysGiveKeyDownThenTheirCharacter) {
    const CharKeyCase cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, Vk::Return, 13},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Vk::Return, 13},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Vk::Back, 8},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Vk::Escape, 27},
        {SDL_SCANCODE_TAB, SDLK_TAB, Vk::Tab, 9},
    };
    for (const CharKeyCase& c : cases) {
        auto m = Translate(KeyEvent(true, c.sc, c.sym, KMOD_NUM));
        ASSERT_EQ(m.size(), 2u) << c.vk;
        EXPECT_EQ(m[0].id, Msg::KeyDown);
        EXPECT_EQ(m[0].p1, static_cast<uint32_t>(c.vk));
        EXPECT_EQ(m[1].id, Msg::Char);
        EXPECT_EQ(m[1].p1, static_cast<uint32_t>(c.ch));
        // A release gives the KeyUp alone, so one press types its character once.
        auto up = Translate(KeyEvent(false, c.sc, c.sym, KMOD_NUM));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].id, Msg::KeyUp);
        EXPECT_EQ(up[0].p1, static_cast<uint32_t>(c.vk));
    }
}

// SDL reports a printable character in a separate text input event. A Char made here as well would
// type each letter twice.
TEST(SdlTranslation, PrintableKeysLeaveTheCharacterToTextInput) {
    auto m = Translate(KeyEvent(true, SDL_SCANCODE_A, SDLK_a));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::KeyDown);
    EXPECT_EQ(m[0].p1, static_cast<uint32_t>('A'));
    // keypad 5 with Num Lock off is Clear and types nothing
    m = Translate(KeyEvent(true, SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].p1, static_cast<uint32_t>(Vk::Clear));
}

// The second parameter is laid out as in the Windows key messages: a repeat count of 1 in the low
// bits, bit 30 if the key was already down, bit 31 on release. The three results are 0x00000001,
// 0x40000001 and 0xC0000001.
TEST(SdlTranslation, RepeatAndReleaseBitsInTheSecondParameter) {
    auto first = Translate(KeyEvent(true, SDL_SCANCODE_LEFT, SDLK_LEFT));
    auto again = Translate(KeyEvent(true, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, true));
    auto up = Translate(KeyEvent(false, SDL_SCANCODE_LEFT, SDLK_LEFT));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(first[0].p2), 1u);
    EXPECT_EQ(static_cast<uint32_t>(again[0].p2), 1u | (1u << 30));
    EXPECT_EQ(static_cast<uint32_t>(up[0].p2), 1u | (1u << 30) | (1u << 31));
}

TEST(SdlTranslation, AltEnterIsTheFullScreenCommandAndNothingElse) {
    auto m = Translate(KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::Command);
    // Only the low 16 bits are compared with the command, so the upper half may hold something
    // else.
    EXPECT_EQ(m[0].p1 & 0xFFFF, kCommandToggleFullScreen);
    // held down: no second switch
    EXPECT_TRUE(Translate(KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true)).empty());
    // other keys with Alt are system keys without a character
    m = Translate(KeyEvent(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT));
    // Without Alt this key gives two messages, KeyDown and Char 8. With Alt held the character
    // must be gone too.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::SysKeyDown);
    // The Alt key's own press already has the Alt modifier set, so it counts as a system key
    // itself.
    m = Translate(KeyEvent(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::SysKeyDown);
    EXPECT_EQ(m[0].p1, static_cast<uint32_t>(Vk::Menu));
    // AltGr is not Alt: Enter stays Enter
    m = Translate(KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].id, Msg::KeyDown);
}

// SDL_strlcpy cuts the text to the event's fixed field and ends it with a zero, so a long string
// is shortened instead of running over.
SDL_Event TextEvent(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

// One Char comes out for each character, not each byte: the 11 bytes here give 5 messages. The
// euro sign and œ show that the page is Windows-1252 and not Latin-1, which has neither, and a
// character outside the page becomes '?'.
TEST(SdlTranslation, TypedTextInWindows1252) {
    auto m = Translate(TextEvent("a\xC3\xA9\xE2\x82\xAC\xC5\x93\xE6\x97\xA5"));  // a é € œ 日
    std::vector<uint32_t> chars;
    for (const Message& x : m) {
        EXPECT_EQ(x.id, Msg::Char);
        chars.push_back(x.p1);
    }
    EXPECT_EQ(chars, (std::vector<uint32_t>{'a', 0xE9, 0x80, 0x9C, '?'}));
    // A text event carries no modifiers, so the translator learns of a held Alt from the context.
    // Text typed with it is dropped, as those keys are system keys without a character.
    plat::sdl::TranslateContext alt;
    alt.leftAltHeld = true;
    EXPECT_TRUE(Translate(TextEvent("x"), alt).empty());
}

// The input literal is split into pieces because a hex escape takes in all hex digits after it:
// "\x80B" would be read as one escape, not as a byte and a letter.
TEST(SdlTranslation, MalformedUtf8IsDroppedNotGuessed) {
    unsigned char out[16];
    // a lone continuation byte, a truncated sequence, an overlong '/', a control character
    int n = plat::sdl::Utf8ToWindows1252("A\x80" "B\xC3" "C\xC0\xAF" "D\x01", out, 16);
    // After the unfinished 0xC3 only that byte is dropped, and the 'C' behind it is kept, since it
    // is no continuation byte. The output is measured by the returned count, not by a closing
    // zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "ABCD");
    // never more than max
    EXPECT_EQ(plat::sdl::Utf8ToWindows1252("abcdef", out, 3), 3);
}

// Typed text in the page the window is asked to type in: the letters it has,
// '?' for the rest, nothing for control characters.
TEST(SdlTranslation, TypedTextIsInTheTypingCodePage) {
    // The same letter depends on the page: the bytes D0 9B (Л) become 0xCB in page 1251 but '?' in
    // 1252, while é is 0xE9 in 1252 and '?' in 1251.
    const struct {
        int page;
        const char *utf8, *bytes;
    } cases[] = {
        {1252, "Caf\xC3\xA9 \xD0\x9B", "Caf\xE9 ?"},
        {1251, "\xD0\x9B\xD0\xB5\xD1\x81 \xC3\xA9", "\xCB\xE5\xF1 ?"},
        {1250, "\xC5\x81\xC4\x85ka\xC2\x85", "\xA3\xB9ka"},  // a C1 control dropped
    };
    for (const auto& c : cases) {
        unsigned char out[32];
        const int n = plat::sdl::Utf8ToCodePage(c.utf8, c.page, out, 32);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.page;
    }
    // The chosen page is state shared by the whole process, and the test copies it into the
    // context for the translator. A context filled before a change of page would go on typing in
    // the old one.
    plat::SetTypingCodePage(1251);
    plat::sdl::TranslateContext ctx = {};
    ctx.typingCodePage = plat::TypingCodePage();
    const auto typed = Translate(TextEvent("\xD0\x9B"), ctx);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].p1, 0xCBu);
    // An unknown page falls back to 1252 and does not keep the 1251 set above. This also leaves
    // 1252 in force for the tests that follow.
    plat::SetTypingCodePage(437);
    EXPECT_EQ(plat::TypingCodePage(), 1252) << "a page the game has no letters of";
}

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// The 800x600 canvas fits a 1024x600 window at scale 1, which leaves bars of (1024 - 800) / 2 =
// 112 pixels at the sides. So window x 911 is canvas x 799, and 50 is -62: points in the bars are
// passed on and not clamped to the edge.
TEST(SdlTranslation, PointerInCanvasPixelsOfALetterboxedWindow) {
    plat::sdl::TranslateContext ctx;
    ctx.windowW = ctx.drawableW = 1024;
    ctx.windowH = ctx.drawableH = 600;
    struct {
        int wx, wy, cx, cy;
    } cases[] = {{112, 0, 0, 0}, {911, 599, 799, 599}, {512, 300, 400, 300}, {50, 10, -62, 10}, {1000, 0, 888, 0}};
    for (auto& c : cases) {
        auto m = Translate(Motion(c.wx, c.wy), ctx);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].id, Msg::MouseMove);
        // The negative x must survive being packed into p2 and unpacked again.
        EXPECT_EQ(PointParamX(m[0].p2), c.cx) << c.wx;
        EXPECT_EQ(PointParamY(m[0].p2), c.cy) << c.wy;
    }
    // a high-density display: window units are half the pixels
    plat::sdl::TranslateContext hi;
    // Window x 400 is drawable pixel 800, and the canvas is drawn at scale 2, so the result is 400
    // again. Leaving out the step from window units to pixels would give 200.
    hi.windowW = 800;
    hi.windowH = 600;
    hi.drawableW = 1600;
    hi.drawableH = 1200;
    auto m = Translate(Motion(400, 300), hi);
    EXPECT_EQ(PointParamX(m[0].p2), 400);
    EXPECT_EQ(PointParamY(m[0].p2), 300);
}

// The flags describe the buttons after the event. A press includes its own button though the
// context does not hold it yet, and a release leaves its button out though the context still has
// it.
TEST(SdlTranslation, ButtonsCarryTheHeldFlags) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    auto m = Translate(e);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::LButtonDown);
    EXPECT_EQ(m[0].p1, kMouseLButton);
    EXPECT_EQ(m[0].p2, MakePointParam(10, 20));
    plat::sdl::TranslateContext held;
    held.mouseFlags = kMouseLButton;
    e.type = SDL_MOUSEBUTTONUP;
    m = Translate(e, held);
    EXPECT_EQ(m[0].id, Msg::LButtonUp);
    EXPECT_EQ(m[0].p1, 0u);
    // The middle button has no message here, so its release gives nothing at all.
    e.button.button = SDL_BUTTON_MIDDLE;
    EXPECT_TRUE(Translate(e).empty());
}

TEST(SdlTranslation, WindowEvents) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    struct {
        Uint8 event;
        uint32_t id;
    } cases[] = {{SDL_WINDOWEVENT_CLOSE, Msg::Close},
                 {SDL_WINDOWEVENT_FOCUS_LOST, Msg::KillFocus},
                 {SDL_WINDOWEVENT_FOCUS_GAINED, Msg::SetFocus},
                 {SDL_WINDOWEVENT_MINIMIZED, Msg::Size}};
    for (auto& c : cases) {
        e.window.event = c.event;
        auto m = Translate(e);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].id, c.id);
    }
    // SDL's quit request becomes the same Close as the window's close button, so both take one
    // path. The call to at() throws if no message came, where an index would read past the end.
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_EQ(Translate(q).at(0).id, Msg::Close);
}

// ---- the scripted back end -------------------------------------------------------

class ScriptedWindow : public ::testing::Test {
protected:
    // The script's state is global, so it is reset before each test. The clock is set by hand, so
    // timed messages come due through AdvanceClock and not through how fast the test runs.
    void SetUp() override {
        plat::script::Reset();
        plat::script::SetClock(1000);
    }
    // The clock outlives the fixture, and other tests in the same program may need real time.
    void TearDown() override { plat::script::UseRealClock(); }
};

TEST_F(ScriptedWindow, KeysGiveTheSameMessagesAsRealInput) {
    plat::script::PressKey(Vk::Return);
    plat::script::PressKey('A');
    // Changes the held state without queueing a message. That is why the total is 11: three each
    // for Return, A and B, and two for Left.
    plat::script::SetKeyHeld(Vk::Shift, true);
    plat::script::PressKey('B');
    plat::script::SetKeyHeld(Vk::Shift, false);
    plat::script::PressKey(Vk::Left);
    auto m = Drain();
    ASSERT_EQ(m.size(), 11u);
    uint32_t ids[] = {Msg::KeyDown, Msg::Char, Msg::KeyUp, Msg::KeyDown, Msg::Char,  Msg::KeyUp,
                      Msg::KeyDown, Msg::Char, Msg::KeyUp, Msg::KeyDown, Msg::KeyUp};  // no char for Left
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(m[i].id, ids[i]) << i;
    EXPECT_EQ(m[1].p1, 13u);
    // The key code is 'A' in both states; Shift decides the case of the character, giving 'a' here
    // and 'B' below.
    EXPECT_EQ(m[4].p1, static_cast<uint32_t>('a'));
    EXPECT_EQ(m[7].p1, static_cast<uint32_t>('B'));
    EXPECT_EQ(m[9].p1, static_cast<uint32_t>(Vk::Left));
}

// The held state changes as soon as the script call is made, before the message is taken from the
// queue.
TEST_F(ScriptedWindow, HeldStateAndCapsLock) {
    plat::script::KeyDown(Vk::Up);
    EXPECT_TRUE(plat::IsKeyDown(Vk::Up));
    plat::script::KeyUp(Vk::Up);
    EXPECT_FALSE(plat::IsKeyDown(Vk::Up));
    EXPECT_FALSE(plat::IsCapsLockOn());
    plat::script::PressKey(Vk::Capital);
    EXPECT_TRUE(plat::IsCapsLockOn());
    // Throws away the messages of Up and Caps Lock, so that m[1] below is the Char of Q.
    Drain();
    plat::script::PressKey('Q');
    auto m = Drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1].p1, static_cast<uint32_t>('Q'));
    // losing the focus lets go of every key
    plat::script::KeyDown(Vk::Right);
    plat::script::LoseFocus();
    EXPECT_FALSE(plat::IsKeyDown(Vk::Right));
}

TEST_F(ScriptedWindow, AltEnterSendsTheCommandOnly) {
    plat::script::KeyDown(Vk::Menu);
    plat::script::KeyDown(Vk::Return);
    plat::script::KeyUp(Vk::Return);
    plat::script::KeyUp(Vk::Menu);
    auto m = Drain();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].id, Msg::SysKeyDown);
    EXPECT_EQ(m[1].id, Msg::Command);
    EXPECT_EQ(m[1].p1 & 0xFFFF, kCommandToggleFullScreen);
    // Enter is let go while Alt is still down, so its release is a system key too. The fourth
    // message belongs to the release of Alt.
    EXPECT_EQ(m[2].id, Msg::SysKeyUp);
    for (const Message& x : m) EXPECT_NE(x.id, Msg::Char);
}

// The new position can be read at once, while the move waits in the queue like one made by hand.
// Code that sets the cursor must expect to receive that message.
TEST_F(ScriptedWindow, SettingTheCursorQueuesAMouseMove) {
    plat::SetCursorPos(120, 340);
    int x = 0, y = 0;
    plat::GetCursorPos(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 340);
    auto m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::MouseMove);
    EXPECT_EQ(m[0].p2, MakePointParam(120, 340));
}

TEST_F(ScriptedWindow, LeftButtonHeldOnlyBetweenDownAndUp) {
    plat::script::LeftDown(30, 40);
    EXPECT_TRUE(plat::IsKeyDown(Vk::LButton));
    plat::script::MoveMouse(35, 40);
    plat::script::LeftUp(35, 40);
    EXPECT_FALSE(plat::IsKeyDown(Vk::LButton));
    auto m = Drain();
    ASSERT_EQ(m.size(), 4u);
    // LeftDown first moves the pointer to its point, which queues this move. LeftUp adds none,
    // because MoveMouse has already brought the pointer to (35, 40).
    EXPECT_EQ(m[0].id, Msg::MouseMove);
    EXPECT_EQ(m[1].id, Msg::LButtonDown);
    EXPECT_EQ(m[1].p1, kMouseLButton);
    EXPECT_EQ(m[2].id, Msg::MouseMove);
    EXPECT_EQ(m[2].p1, kMouseLButton);  // a drag
    EXPECT_EQ(m[3].id, Msg::LButtonUp);
    EXPECT_EQ(m[3].p1, 0u);
    plat::script::ClickRight(35, 40);
    m = Drain();
    ASSERT_EQ(m.size(), 2u);  // already there: no move
    EXPECT_EQ(m[0].id, Msg::RButtonDown);
    EXPECT_FALSE(plat::IsKeyDown(Vk::RButton));
}

// The canvas takes the smaller of the two scales and is centred. For 1920x1080 these are 2.4 and
// 1.8, so it is 1440x1080 with x = (1920 - 1440) / 2 = 240. An empty drawable gives an empty
// rectangle.
TEST_F(ScriptedWindow, LetterboxAndPointerMapping) {
    struct {
        int dw, dh, x, y, w, h;
    } rects[] = {{800, 600, 0, 0, 800, 600},    {1024, 600, 112, 0, 800, 600}, {1600, 1200, 0, 0, 1600, 1200},
                 {800, 800, 0, 100, 800, 600},  {1920, 1080, 240, 0, 1440, 1080}, {0, 0, 0, 0, 0, 0}};
    for (auto& r : rects) {
        int x, y, w, h;
        plat::CanvasRectFor(r.dw, r.dh, 800, 600, x, y, w, h);
        EXPECT_EQ(x, r.x) << r.dw << "x" << r.dh;
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(w, r.w);
        EXPECT_EQ(h, r.h);
    }
    plat::script::SetDrawableSize(1024, 600);
    int x, y, w, h;
    plat::GetCanvasRect(x, y, w, h);
    EXPECT_EQ(x, 112);
    EXPECT_EQ(w, 800);
    int cx, cy;
    plat::WindowToCanvas(112, 0, cx, cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    plat::WindowToCanvas(911, 599, cx, cy);
    EXPECT_EQ(cx, 799);
    EXPECT_EQ(cy, 599);
    plat::WindowToCanvas(111, 0, cx, cy);
    EXPECT_EQ(cx, -1);  // in the bar, left of the canvas
    // At scale 2 the halves are rounded down: 1599 becomes 799 and 1 becomes 0. Rounding up would
    // put the last pixel at 800, outside the canvas.
    plat::script::SetDrawableSize(1600, 1200);
    plat::WindowToCanvas(1599, 1, cx, cy);
    EXPECT_EQ(cx, 799);
    EXPECT_EQ(cy, 0);
    int cw, ch;
    // The client size stays that of the canvas, 800x600, though the drawable is now 1600x1200.
    plat::GetClientSize(cw, ch);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);
}

TEST_F(ScriptedWindow, SendMessageCallsTheProcedureAtOnce) {
    // Static, so that the lambda below can use it without a capture. It keeps its contents if the
    // test is run again in one process, hence the clear.
    static std::vector<uint32_t> seen;
    seen.clear();
    plat::SetWindowProcedure([](const Message& m) {
        seen.push_back(m.id);
        return 7;
    });
    Message close;
    close.id = Msg::Close;
    // The procedure's own result comes back to the caller, and nothing is left in the queue.
    EXPECT_EQ(plat::SendMessage(close), 7);
    EXPECT_EQ(seen, std::vector<uint32_t>{Msg::Close});
    EXPECT_TRUE(Drain().empty());
    // With no procedure set, the message is queued and the result is 0, so a caller can't tell
    // that from a procedure that returned 0.
    plat::SetWindowProcedure(nullptr);
    EXPECT_EQ(plat::SendMessage(close), 0);
    EXPECT_EQ(Drain().size(), 1u);  // queued instead
}

TEST_F(ScriptedWindow, QuitMessageCarriesTheExitCode) {
    plat::PostQuitMessage(3);
    auto m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::Quit);
    EXPECT_EQ(m[0].p1, 3u);
    // The posted state and the exit code outlast the message: both can still be read after it has
    // been taken from the queue.
    EXPECT_TRUE(plat::QuitPosted());
    EXPECT_EQ(plat::QuitExitCode(), 3);
}

// Capture starts a period of 20 ms at clock 1000, so moves come due at 1020 and 1040. Draining the
// queue is enough to collect them once the clock has advanced.
TEST_F(ScriptedWindow, JoystickMovesEvery20MsAndReportsButtons) {
    EXPECT_FALSE(plat::JoystickCapture(nullptr, 20));  // none plugged in
    plat::script::SetJoystick(true, 100, 65535);
    int x, y;
    uint32_t b;
    ASSERT_TRUE(plat::JoystickGetPosition(x, y, b));
    EXPECT_EQ(x, 100);
    ASSERT_TRUE(plat::JoystickCapture(nullptr, 20));
    plat::PumpEvents();
    EXPECT_TRUE(Drain().empty());  // not due yet
    plat::script::AdvanceClock(20);
    auto m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::Joy1Move);
    EXPECT_EQ(m[0].p1, 0u);
    // x is in the low 16 bits and y in the high 16, giving 0xFFFF0064. The unsigned literal
    // matters, as 65535 shifted by 16 does not fit a signed int.
    EXPECT_EQ(static_cast<uint32_t>(m[0].p2), 100u | (65535u << 16));
    plat::script::AdvanceClock(19);
    EXPECT_TRUE(Drain().empty());
    plat::script::AdvanceClock(1);  // also when nothing changed
    EXPECT_EQ(Drain().size(), 1u);

    // A button change is reported without waiting for the next period: the clock has not moved
    // since the last drain, and no move comes with it.
    plat::script::SetJoystick(true, 100, 65535, kJoyButton2);
    m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::Joy1ButtonDown);
    // The changed bit of button 2 is that of button 1 shifted by one, and the buttons now held are
    // added to it. On release nothing is held, so the changed bit stands alone.
    EXPECT_EQ(m[0].p1, (kJoyButton1Changed << 1) | kJoyButton2);
    plat::script::SetJoystick(true, 100, 65535, 0);
    m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, Msg::Joy1ButtonUp);
    EXPECT_EQ(m[0].p1, kJoyButton1Changed << 1);
    plat::JoystickRelease();
    // Five periods pass and nothing may come, so the release has really ended the timed moves.
    plat::script::AdvanceClock(100);
    EXPECT_TRUE(Drain().empty());
}

// The scripted back end returns a handle that isn't null while HasWindow stays false, so a valid
// handle alone doesn't prove that there is a real window.
TEST_F(ScriptedWindow, WindowStandsInWithoutSdl) {
    plat::WindowSettings ws;
    ws.title = "t";
    WindowHandle w = plat::CreateGameWindow(ws);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(plat::HasWindow());
    EXPECT_TRUE(plat::IsWindowActive());
    EXPECT_TRUE(plat::SetFullScreen(true));
    EXPECT_TRUE(plat::IsFullScreen());
    // Being minimised makes the window inactive even though full screen was set just before.
    plat::script::SetMinimised(true);
    EXPECT_FALSE(plat::IsWindowActive());
    plat::DestroyGameWindow();
    plat::script::SetWindowCreationFails(true);
    EXPECT_EQ(plat::CreateGameWindow(ws), nullptr);
    // The wording of the error is left open; it only has to be there when creation returns null.
    EXPECT_STRNE(plat::LastWindowError(), "");
}

}  // namespace
