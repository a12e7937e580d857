// The window's common part: the message queue, key/button/cursor state, the
// canvas mapping, joystick capture, and the scripted back end. The SDL back
// end lives in window_sdl.cpp.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "platform/window_script.h"

namespace plat {
namespace {

// Windows keeps at most 10000 posted messages per queue; so do we.
constexpr size_t kQueueLimit = 10000;

// The state shared by both back ends. Messages enter the queue through Deliver or PostMessage and
// leave through PeekMessage. Fields starting with script hold what the script functions set and
// stand in for the real devices.
struct WindowState {
    bool scripted = false;
    std::deque<Message> queue;
    bool quitPosted = false;
    int quitCode = 0;
    WindowProcedure procedure = nullptr;

    bool held[Vk::Count] = {};
    bool scriptCaps = false;
    int cursorX = 0, cursorY = 0;
    bool cursorShown = true;

    // the window
    WindowHandle handle = nullptr;
    bool fullScreen = false;
    bool focused = true;
    bool minimised = false;
    int canvasW = 800, canvasH = 600;
    int scriptDrawableW = 0, scriptDrawableH = 0;  // 0: same as the canvas
    bool scriptCreateFails = false;
    std::string error;
    bool noDisplay = false;

    // joystick 1
    bool scriptJoyPresent = false;
    int scriptJoyX = 32767, scriptJoyY = 32767;
    uint32_t scriptJoyButtons = 0;
    bool joyCaptured = false;
    WindowHandle joyWindow = nullptr;
    uint32_t joyPeriod = 20;
    // Time the last Joy1Move was due, not always when it was sent; see PollJoystick.
    uint32_t joyLastTick = 0;
    uint32_t joyLastButtons = 0;

    // the gamepad of the menus
    bool scriptPadPresent = false;
    uint32_t scriptPadHeld = 0;
    uint32_t padHeld = 0;
    // Indexed by pad code, which starts at 1, so entry 0 is unused. Holds the Milliseconds() time
    // of the next repeat for a held direction.
    uint32_t padRepeatAt[Pad::Last + 1] = {};
};

WindowState& S() {
    // never destroyed: a static application object may still ask at exit
    static WindowState* state = new WindowState;
    return *state;
}

// The handle the scripted window stands for.
int g_scriptWindowTag = 0;
// Only the address matters: it is not null and differs from other objects, so the window can be
// tested and compared.
WindowHandle ScriptHandle() { return &g_scriptWindowTag; }

// The single source of joystick state for polling, capture and queries. False means there is no
// joystick, and then the scripted branch leaves the outputs untouched.
bool ReadJoystick(int& x, int& y, uint32_t& buttons, int& count) {
    WindowState& s = S();
    if (s.scripted) {
        if (!s.scriptJoyPresent) return false;
        x = s.scriptJoyX;
        y = s.scriptJoyY;
        buttons = s.scriptJoyButtons;
        count = 4;
        return true;
    }
    return sdl::JoystickRead(x, y, buttons, count);
}

// A scripted pad takes precedence; without one, the scripted joystick is translated into pad
// buttons with its hat centred. held is 0 whenever the scripted branch fails.
bool ReadPad(uint32_t& held) {
    WindowState& s = S();
    held = 0;
    if (s.scripted) {
        if (s.scriptPadPresent) {
            held = s.scriptPadHeld;
            return true;
        }
        if (!s.scriptJoyPresent) return false;
        held = PadHeldFromJoystick(s.scriptJoyX, s.scriptJoyY, 0, s.scriptJoyButtons);
        return true;
    }
    return sdl::PadRead(held);
}

// Packs y into the high 16 bits and x into the low: x 1, y 2 gives 0x00020001.
int32_t JoyPositionParam(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

}  // namespace

namespace detail {

// Updates key, cursor and focus state, then queues the message. State therefore changes on
// arrival, and IsKeyDown can be ahead of what the game has read so far.
void Deliver(const Message& m) {
    WindowState& s = S();
    switch (m.id) {
    case Msg::KeyDown:
    case Msg::SysKeyDown:
        s.held[m.p1 & 0xFF] = true;
        break;
    case Msg::KeyUp:
    case Msg::SysKeyUp:
        s.held[m.p1 & 0xFF] = false;
        break;
    case Msg::MouseMove:
    case Msg::LButtonDown:
    case Msg::LButtonUp:
    case Msg::RButtonDown:
    case Msg::RButtonUp:
        s.cursorX = PointParamX(m.p2);
        s.cursorY = PointParamY(m.p2);
        if (m.id == Msg::LButtonDown) s.held[Vk::LButton] = true;
        if (m.id == Msg::LButtonUp) s.held[Vk::LButton] = false;
        if (m.id == Msg::RButtonDown) s.held[Vk::RButton] = true;
        if (m.id == Msg::RButtonUp) s.held[Vk::RButton] = false;
        break;
    case Msg::KillFocus:
        // keys let go while another window has the focus would stay "held"
        std::fill(std::begin(s.held), std::end(s.held), false);
        s.focused = false;
        break;
    case Msg::SetFocus:
        s.focused = true;
        break;
    default:
        break;
    }
    // When the queue is full the message is dropped, but the state change above stands, so a lost
    // KeyUp does not leave a key held.
    if (s.queue.size() < kQueueLimit) s.queue.push_back(m);
}

// Codes outside the table count as not held.
bool Held(int vk) { return vk >= 0 && vk < Vk::Count && S().held[vk]; }

uint32_t MouseFlags() {
    return (Held(Vk::LButton) ? kMouseLButton : 0u) | (Held(Vk::RButton) ? kMouseRButton : 0u);
}

void CursorPos(int& x, int& y) {
    x = S().cursorX;
    y = S().cursorY;
}

void CanvasSize(int& w, int& h) {
    w = S().canvasW;
    h = S().canvasH;
}

void SetFocused(bool focused) { S().focused = focused; }
void SetMinimisedState(bool minimised) { S().minimised = minimised; }

int ControlCharFor(int vk) {
    switch (vk) {
    case Vk::Back: return 8;
    case Vk::Tab: return 9;
    case Vk::Return: return 13;
    case Vk::Escape: return 27;
    default: return 0;
    }
}

// Follows the Windows key message layout: repeat count 1, bit 30 for a key that was down before,
// bit 31 for a release. A first press gives 1, a repeat 0x40000001 and a release 0xC0000001.
int32_t KeyParam(bool wasDown, bool up) {
    uint32_t p = 1;
    if (wasDown || up) p |= 1u << 30;
    if (up) p |= 1u << 31;
    return static_cast<int32_t>(p);
}

// Compares the buttons with the last poll and sends one message per change, then at most one move
// message per period. Does nothing until JoystickCapture.
void PollJoystick() {
    WindowState& s = S();
    if (!s.joyCaptured) return;
    int x = 0, y = 0, count = 0;
    uint32_t buttons = 0;
    if (!ReadJoystick(x, y, buttons, count)) return;
    int32_t pos = JoyPositionParam(x, y);
    // XOR leaves the bits that differ; only the first four buttons have messages.
    uint32_t changed = (buttons ^ s.joyLastButtons) & 0xF;
    for (uint32_t bit = 0; bit < 4; ++bit) {
        uint32_t mask = 1u << bit;
        if (!(changed & mask)) continue;
        Message m;
        m.window = s.joyWindow;
        m.id = (buttons & mask) ? Msg::Joy1ButtonDown : Msg::Joy1ButtonUp;
        // Combines which button changed with the buttons now held, so a release still reports the
        // others.
        m.p1 = (kJoyButton1Changed << bit) | (buttons & 0xF);
        m.p2 = pos;
        Deliver(m);
    }
    s.joyLastButtons = buttons;
    uint32_t now = Milliseconds();
    // Unsigned subtraction stays right when the millisecond counter wraps.
    uint32_t since = now - s.joyLastTick;
    if (since >= s.joyPeriod) {
        Message m;
        m.window = s.joyWindow;
        m.id = Msg::Joy1Move;
        m.p1 = buttons & 0xF;
        m.p2 = pos;
        Deliver(m);
        // keep the 20 ms rhythm, but do not catch up on a long stall
        s.joyLastTick = since >= 2 * s.joyPeriod ? now : s.joyLastTick + s.joyPeriod;
    }
}

void PollPad() {
    WindowState& s = S();
    if (!s.handle) return;  // presses mean nothing without a window
    uint32_t held = 0;
    // An unplugged pad counts as nothing held, so a button still down when it returns is sent as a
    // new press.
    if (!ReadPad(held)) held = 0;
    const uint32_t now = Milliseconds();
    for (uint32_t code = 1; code <= Pad::Last; ++code) {
        const uint32_t bit = Pad::Bit(code);
        if (!(held & bit)) continue;
        // Relies on the direction codes coming first. Only directions repeat while held; other
        // buttons send once per press.
        const bool direction = code <= Pad::Right;
        bool send = false, repeat = false;
        if (!(s.padHeld & bit)) {
            send = true;
            // The first repeat waits kRepeatDelayMs, later ones kRepeatMs. The signed difference
            // in the test below keeps working across a counter wrap.
            s.padRepeatAt[code] = now + Pad::kRepeatDelayMs;
        } else if (direction && static_cast<int32_t>(now - s.padRepeatAt[code]) >= 0) {
            send = repeat = true;
            s.padRepeatAt[code] = now + Pad::kRepeatMs;
        }
        if (!send) continue;
        Message m;
        m.window = s.handle;
        m.id = Msg::PadButtonDown;
        m.p1 = code;
        // Bit 30 marks a repeat, the same bit KeyParam uses for a key already down.
        m.p2 = repeat ? static_cast<int32_t>(1u << 30) : 0;
        Deliver(m);
    }
    // Stored after the loop, because each code above is compared with the previous poll.
    s.padHeld = held;
}

}  // namespace detail

// ---- the window --------------------------------------------------------

WindowHandle CreateGameWindow(const WindowSettings& settings) {
    WindowState& s = S();
    s.error.clear();
    s.noDisplay = false;
    // There is one window at a time, so an old one is destroyed first. If creation then fails,
    // there is no window at all.
    if (s.handle) DestroyGameWindow();
    // Sizes of 0 or less fall back to 800 x 600. The canvas size is set even when creation fails
    // below.
    s.canvasW = settings.width > 0 ? settings.width : 800;
    s.canvasH = settings.height > 0 ? settings.height : 600;
    if (s.scripted) {
        if (s.scriptCreateFails) {
            s.error = "scripted failure";
            return nullptr;
        }
        s.handle = ScriptHandle();
    } else {
        s.handle = sdl::Create(settings, &s.error, &s.noDisplay);
        if (!s.handle) return nullptr;
    }
    s.fullScreen = settings.fullScreen;
    s.focused = true;
    s.minimised = false;
    return s.handle;
}

// Messages already queued stay there for the game to read. Without a window this does nothing.
void DestroyGameWindow() {
    WindowState& s = S();
    if (!s.handle) return;
    if (!s.scripted) sdl::Destroy();
    s.handle = nullptr;
    s.fullScreen = false;
    // The capture names this window as the target of its messages, so it ends with the window.
    if (s.joyCaptured) JoystickRelease();
}

namespace {
int g_typingCodePage = 1252;
}  // namespace

void SetTypingCodePage(int codePage) {
    // Only 1250 and 1251 are accepted besides the default; any other number selects 1252.
    g_typingCodePage = codePage == 1250 || codePage == 1251 ? codePage : 1252;
}
int TypingCodePage() { return g_typingCodePage; }

const char* LastWindowError() { return S().error.c_str(); }
bool WindowFailedForNoDisplay() { return S().noDisplay; }

WindowHandle GameWindow() { return S().scripted ? nullptr : S().handle; }

// True only for a real SDL window; the calls below use it to stay out of SDL in scripted mode.
bool HasWindow() { return !S().scripted && S().handle != nullptr; }

bool SetFullScreen(bool fullScreen) {
    WindowState& s = S();
    if (!s.handle) return false;
    // The flag changes only after SDL has switched, so IsFullScreen keeps the old mode on failure.
    if (!s.scripted && !sdl::SetFullScreen(fullScreen)) return false;
    s.fullScreen = fullScreen;
    return true;
}

bool IsFullScreen() { return S().fullScreen; }

void SwapWindow() {
    if (HasWindow()) sdl::Swap();
}

bool VsyncEnabled() { return HasWindow() && sdl::Vsync(); }

int DisplayRefreshRate() { return HasWindow() ? sdl::RefreshRate() : 0; }

// ---- close signals and a lost display ------------------------------------

namespace {

// These are sig_atomic_t because the handler can interrupt the main code at any point while it
// uses them.
volatile sig_atomic_t g_closeSignal = 0;    // the signal that asked to close
volatile sig_atomic_t g_closeDelivered = 0;  // its Close message was queued
volatile sig_atomic_t g_ending = 0;         // the quit was posted
DisplayLostHook g_displayLostHook = nullptr;

// Only async-signal-safe calls here.
extern "C" void OnCloseSignal(int sig) {
    if (g_closeSignal != 0 || g_ending) {
        // asked again, or the program is already ending: no more waiting
        static const char kMsg[] = "quorvale: ended at once by a second signal\n";
        // Length less 1 leaves out the terminating zero. The exit status below follows the shell
        // convention, for example 130 for SIGINT, which is signal 2.
        ssize_t w = ::write(STDERR_FILENO, kMsg, sizeof kMsg - 1);
        (void)w;
        ::_exit(128 + sig);
    }
    // The first signal is only noted here; building a message could allocate memory, which a
    // handler must not do. PumpEvents queues it later.
    g_closeSignal = sig;
}

// Turns a caught signal into the close message, once.
void DeliverCloseSignal() {
    if (g_closeSignal == 0 || g_closeDelivered) return;
    // A separate flag, so g_closeSignal keeps the signal number for CloseSignal and a second
    // signal is still recognised.
    g_closeDelivered = 1;
    Message m;
    m.window = S().handle;
    m.id = Msg::Close;
    detail::Deliver(m);
}

}  // namespace

void CatchCloseSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnCloseSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR, so a signal is noticed at the
    // next pump rather than through a failed call.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

// The number of the signal received, or 0. It stays set after the close message was queued.
int CloseSignal() { return g_closeSignal; }

void SetDisplayLostHook(DisplayLostHook hook) { g_displayLostHook = hook; }

namespace detail {
DisplayLostHook DisplayLost() { return g_displayLostHook; }
}  // namespace detail

// ---- messages ------------------------------------------------------------

void PumpEvents() {
    // SDL events are gathered first, then the caught signal, joystick and pad, so within one pump
    // the messages queue in that order.
    if (!S().scripted && S().handle) sdl::Pump();
    DeliverCloseSignal();
    detail::PollJoystick();
    detail::PollPad();
}

bool PeekMessage(Message& out) {
    WindowState& s = S();
    // Devices are polled only once the queue is empty, so messages already waiting are read first
    // and joystick moves do not pile up behind them.
    if (s.queue.empty()) PumpEvents();
    if (s.queue.empty()) return false;
    out = s.queue.front();
    s.queue.pop_front();
    return true;
}

// Returns true with a message, or false when the time is up. A negative timeout waits without
// limit on a real window, but returns false at once when there is none.
bool WaitMessage(Message& out, int timeoutMs) {
    WindowState& s = S();
    if (PeekMessage(out)) return true;
    if (s.scripted || !s.handle) {
        // Nothing arrives by itself but joystick ticks. The scripted clock
        // moves on by the time waited; the real one is not waited for.
        if (timeoutMs < 0 || !script::ClockScripted()) return false;
        uint32_t wait = static_cast<uint32_t>(timeoutMs);
        // Stops at the next joystick tick, so this can return false before the full timeout has
        // passed.
        if (s.joyCaptured) wait = std::min(wait, s.joyPeriod);
        SleepMs(wait);
        return PeekMessage(out);
    }
    uint32_t start = Milliseconds();
    for (;;) {
        // Waits in slices of at most 100 ms, because close signals and pad presses are found by
        // polling in PeekMessage and need not wake SDL.
        int wait = 100;
        if (timeoutMs >= 0) {
            uint32_t spent = Milliseconds() - start;
            if (spent >= static_cast<uint32_t>(timeoutMs)) return false;
            // Cut to what remains: with a timeout of 250 and 200 spent, the wait is 50.
            wait = std::min<int>(wait, timeoutMs - static_cast<int>(spent));
        }
        if (s.joyCaptured) wait = std::min<int>(wait, static_cast<int>(s.joyPeriod));
        sdl::WaitForEvent(std::max(wait, 1));
        if (PeekMessage(out)) return true;
    }
}

// Only queues: unlike Deliver it leaves key, cursor and focus state alone. A message over the
// limit is dropped silently.
void PostMessage(const Message& m) {
    WindowState& s = S();
    if (s.queue.size() < kQueueLimit) s.queue.push_back(m);
}

void PostQuitMessage(int exitCode) {
    WindowState& s = S();
    // From here on, a caught signal ends the process at once instead of queueing another close
    // message.
    g_ending = 1;
    // Recorded apart from the message, so QuitPosted is right even if a full queue dropped it.
    s.quitPosted = true;
    s.quitCode = exitCode;
    Message m;
    m.id = Msg::Quit;
    m.p1 = static_cast<uint32_t>(exitCode);
    PostMessage(m);
}

int QuitExitCode() { return S().quitCode; }
bool QuitPosted() { return S().quitPosted; }

// Empties the queue and forgets the quit, but held keys, cursor and focus stay as they are.
void ClearMessages() {
    S().queue.clear();
    S().quitPosted = false;
    S().quitCode = 0;
    g_ending = 0;
    g_closeSignal = 0;  // a fresh start (tests): a signal counts anew
    g_closeDelivered = 0;
}

void SetWindowProcedure(WindowProcedure procedure) { S().procedure = procedure; }

// Calls the procedure directly, ahead of anything queued, and returns its result. Without a
// procedure the message is queued instead and the result is 0.
int SendMessage(const Message& m) {
    WindowProcedure p = S().procedure;
    if (!p) {
        PostMessage(m);
        return 0;
    }
    return p(m);
}

// ---- keys and cursor -----------------------------------------------------

bool IsKeyDown(int vk) { return detail::Held(vk); }

bool IsCapsLockOn() {
    WindowState& s = S();
    // With no real window the scripted state answers, since there is no SDL keyboard to ask.
    if (s.scripted || !s.handle) return s.scriptCaps;
    return sdl::CapsLock();
}

void GetCursorPos(int& x, int& y) { detail::CursorPos(x, y); }

void SetCursorPos(int x, int y) {
    WindowState& s = S();
    if (!s.scripted && s.handle) sdl::WarpToCanvas(x, y);
    // The move is delivered here rather than left to SDL, so GetCursorPos gives the new place at
    // once, with or without a window.
    Message m;
    m.window = s.scripted ? ScriptHandle() : s.handle;
    m.id = Msg::MouseMove;
    m.p1 = detail::MouseFlags();
    m.p2 = MakePointParam(x, y);
    detail::Deliver(m);
}

// A plain on/off switch, not a counter as on Windows: one call with true undoes any number with
// false.
void ShowCursor(bool show) {
    WindowState& s = S();
    if (s.cursorShown == show) return;
    s.cursorShown = show;
    if (!s.scripted && s.handle) sdl::ShowCursor(show);
}

bool IsCursorShown() { return S().cursorShown; }

// ---- sizes and mapping -----------------------------------------------------

void GetClientSize(int& width, int& height) { detail::CanvasSize(width, height); }

void GetDrawableSize(int& width, int& height) {
    WindowState& s = S();
    if (!s.scripted && s.handle) {
        sdl::DrawableSize(width, height);
        return;
    }
    // Width and height are replaced separately; one left at 0 follows the canvas.
    width = s.scriptDrawableW > 0 ? s.scriptDrawableW : s.canvasW;
    height = s.scriptDrawableH > 0 ? s.scriptDrawableH : s.canvasH;
}

// Finds the largest centred rectangle with the canvas aspect. Cross-multiplying in 64 bits
// compares the aspects without fractions or overflow. If any size is 0 or less, the rectangle is
// the whole drawable.
void CanvasRectFor(int drawableW, int drawableH, int canvasW, int canvasH, int& x, int& y, int& w, int& h) {
    if (drawableW <= 0 || drawableH <= 0 || canvasW <= 0 || canvasH <= 0) {
        x = y = 0;
        w = std::max(drawableW, 0);
        h = std::max(drawableH, 0);
        return;
    }
    // the wider side is cut to the canvas aspect; integer arithmetic so the
    // rectangle is exact where it can be (1024 x 600 -> 800 x 600 at x 112)
    if (static_cast<int64_t>(drawableW) * canvasH >= static_cast<int64_t>(drawableH) * canvasW) {
        h = drawableH;
        w = static_cast<int>((static_cast<int64_t>(drawableH) * canvasW + canvasH / 2) / canvasH);
    } else {
        w = drawableW;
        // Rounded to nearest by adding half the divisor. An 800 x 600 canvas in 1280 x 1024 gets
        // 1280 x 960, with y = (1024 - 960) / 2 = 32.
        h = static_cast<int>((static_cast<int64_t>(drawableW) * canvasH + canvasW / 2) / canvasW);
    }
    x = (drawableW - w) / 2;
    y = (drawableH - h) / 2;
}

void GetCanvasRect(int& x, int& y, int& w, int& h) {
    int dw = 0, dh = 0;
    GetDrawableSize(dw, dh);
    CanvasRectFor(dw, dh, S().canvasW, S().canvasH, x, y, w, h);
}

// Reverses the CanvasRectFor placement: subtracts the rectangle's corner, then scales. Points in
// the borders give values outside the canvas and are not clamped.
void WindowToCanvas(int wx, int wy, int& cx, int& cy) {
    int x = 0, y = 0, w = 0, h = 0;
    GetCanvasRect(x, y, w, h);
    if (w <= 0 || h <= 0) {
        cx = wx;
        cy = wy;
        return;
    }
    // Rounds down for negatives too. With an 800-wide canvas shown 1600 wide, one pixel left of it
    // gives -1; plain division would give 0, a point inside.
    auto floorDiv = [](int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); };
    cx = floorDiv(static_cast<int64_t>(wx - x) * S().canvasW, w);
    cy = floorDiv(static_cast<int64_t>(wy - y) * S().canvasH, h);
}

bool IsWindowActive() {
    WindowState& s = S();
    // Needs a window that has focus and is not minimised; scripted windows count too.
    return s.handle && s.focused && !s.minimised;
}

bool IsWindowMinimised() { return S().minimised; }

// ---- joystick ------------------------------------------------------------

bool JoystickGetPosition(int& x, int& y, uint32_t& buttons) {
    int count = 0;
    return ReadJoystick(x, y, buttons, count);
}

bool JoystickGetCaps(JoystickCaps& caps) {
    int x = 0, y = 0, count = 0;
    uint32_t buttons = 0;
    if (!ReadJoystick(x, y, buttons, count)) return false;
    caps = JoystickCaps{};
    caps.buttons = count;
    return true;
}

// Fails without a joystick and leaves an earlier capture as it was; on success it replaces that
// capture.
bool JoystickCapture(WindowHandle window, int periodMs) {
    WindowState& s = S();
    int x = 0, y = 0, count = 0;
    uint32_t buttons = 0;
    if (!ReadJoystick(x, y, buttons, count)) return false;
    s.joyCaptured = true;
    s.joyWindow = window;
    // At least 1 ms, so a period of 0 cannot make a move due at each poll.
    s.joyPeriod = static_cast<uint32_t>(std::max(periodMs, 1));
    s.joyLastTick = Milliseconds();
    // Buttons already down at this moment are taken as known and send no down message.
    s.joyLastButtons = buttons;
    return true;
}

void JoystickRelease() {
    S().joyCaptured = false;
    S().joyWindow = nullptr;
}

bool JoystickCaptured() { return S().joyCaptured; }

// Reads the state at this moment, without queueing messages or disturbing the comparison PollPad
// makes.
bool PadHeld(uint32_t& held) { return ReadPad(held); }

uint32_t PadHeldFromJoystick(int x, int y, uint32_t hat, uint32_t buttons) {
    // the stick counts past the play threshold (a quarter of its travel
    // off centre, as the game steers), the hat at once
    uint32_t held = 0;
    // With 32767 as centre the stick must move more than 14000 either way, so exactly 18767 or
    // 46767 does not count. Hat bits can combine: 0x03 gives Up and Right.
    if (y < 18767 || (hat & 0x01)) held |= Pad::Bit(Pad::Up);
    if (y > 46767 || (hat & 0x04)) held |= Pad::Bit(Pad::Down);
    if (x < 18767 || (hat & 0x08)) held |= Pad::Bit(Pad::Left);
    if (x > 46767 || (hat & 0x02)) held |= Pad::Bit(Pad::Right);
    if (buttons & kJoyButton1) held |= Pad::Bit(Pad::Accept);
    if (buttons & kJoyButton2) held |= Pad::Bit(Pad::Back);
    return held;
}

// ---- the scripted back end ---------------------------------------------------

namespace script {
namespace {

// The character a key makes on a US layout (Num Lock on), or 0.
int CharFor(int vk, bool shift, bool caps) {
    // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a
    // small letter.
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? vk : vk - 'A' + 'a';
    // The string is indexed by digit, so Shift with 2 picks the third character, '@'. Caps Lock
    // has no effect on digits.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= Vk::Numpad0 && vk <= Vk::Numpad0 + 9) return '0' + (vk - Vk::Numpad0);
    switch (vk) {
    case Vk::Space: return ' ';
    case Vk::Multiply: return '*';
    case Vk::Add: return '+';
    case Vk::Subtract: return '-';
    case Vk::Decimal: return '.';
    case Vk::Divide: return '/';
    case Vk::Oem1: return shift ? ':' : ';';
    case Vk::OemPlus: return shift ? '+' : '=';
    case Vk::OemComma: return shift ? '<' : ',';
    case Vk::OemMinus: return shift ? '_' : '-';
    case Vk::OemPeriod: return shift ? '>' : '.';
    case Vk::Oem2: return shift ? '?' : '/';
    case Vk::Oem3: return shift ? '~' : '`';
    case Vk::Oem4: return shift ? '{' : '[';
    case Vk::Oem5: return shift ? '|' : '\\';
    case Vk::Oem6: return shift ? '}' : ']';
    case Vk::Oem7: return shift ? '"' : '\'';
    default: return detail::ControlCharFor(vk);
    }
}

Message Make(uint32_t id, uint32_t p1, int32_t p2) {
    Message m;
    m.window = ScriptHandle();
    m.id = id;
    m.p1 = p1;
    m.p2 = p2;
    return m;
}

void MouseMessage(uint32_t id, int x, int y, uint32_t flags) {
    detail::Deliver(Make(id, flags, MakePointParam(x, y)));
}

void MoveIfNeeded(int x, int y) {
    int cx = 0, cy = 0;
    detail::CursorPos(cx, cy);
    // Sends a move before a click made elsewhere, as a real mouse would, and nothing when the
    // cursor is already there.
    if (cx != x || cy != y) MoveMouse(x, y);
}

}  // namespace

void Reset() {
    WindowState& s = S();
    // The procedure is saved because the assignment below resets the whole state. The window is
    // gone afterwards, so a test must call CreateGameWindow again.
    WindowProcedure procedure = s.procedure;
    s = WindowState{};
    s.procedure = procedure;
    s.scripted = true;
    g_ending = 0;
    g_closeSignal = 0;
    g_closeDelivered = 0;
}

bool Active() { return S().scripted; }

// Turns one key press into the messages Windows would send: a key message, then a character if the
// key makes one. Calling it again without KeyUp acts as auto-repeat.
void KeyDown(int vk) {
    if (vk <= 0 || vk >= Vk::Count) return;
    WindowState& s = S();
    // Read before Deliver, which marks the key as held.
    bool wasDown = s.held[vk];
    bool alt = s.held[Vk::Menu];
    bool ctrl = s.held[Vk::Control];
    int32_t p2 = detail::KeyParam(wasDown, false);
    // Alt+Enter becomes the full-screen command, once per press, instead of a key message. Deliver
    // does not mark keys for a command, so held is set by hand to stop repeats.
    if (alt && vk == Vk::Return) {
        if (!wasDown) detail::Deliver(Make(Msg::Command, kCommandToggleFullScreen | (1u << 16), 0));
        s.held[vk] = true;
        return;
    }
    // Toggles on the first press only, so holding the key does not flip it back and forth.
    if (vk == Vk::Capital && !wasDown) s.scriptCaps = !s.scriptCaps;
    // Alt itself, F10 and any key pressed with Alt go out as system keys, and these make no
    // character.
    bool sys = alt || vk == Vk::Menu || vk == Vk::F10;
    detail::Deliver(Make(sys ? Msg::SysKeyDown : Msg::KeyDown, static_cast<uint32_t>(vk), p2));
    if (sys) return;
    int c = CharFor(vk, s.held[Vk::Shift], s.scriptCaps);
    if (ctrl && c >= 32) c = 0;  // Ctrl with a printable key types nothing
    if (c) detail::Deliver(Make(Msg::Char, static_cast<uint32_t>(c), p2));
}

void KeyUp(int vk) {
    if (vk <= 0 || vk >= Vk::Count) return;
    WindowState& s = S();
    // Decided before Deliver clears the held state, so releasing Alt itself is still a system key.
    bool sys = s.held[Vk::Menu] || vk == Vk::F10;
    detail::Deliver(Make(sys ? Msg::SysKeyUp : Msg::KeyUp, static_cast<uint32_t>(vk), detail::KeyParam(true, true)));
}

void PressKey(int vk) {
    KeyDown(vk);
    KeyUp(vk);
}

// Sends the character alone, with no key message, so IsKeyDown is unaffected. The 1 is what
// KeyParam gives for a first press.
void TypeChar(unsigned char c) { detail::Deliver(Make(Msg::Char, c, 1)); }

void TypeText(const char* text) {
    if (!text) return;
    // Read as unsigned bytes, so codes above 127 are not turned negative. They go out one by one
    // in whatever code page the text uses.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) TypeChar(*p);
}

void SetCapsLock(bool on) { S().scriptCaps = on; }

// Changes only the state, with no message, for code that asks IsKeyDown directly.
void SetKeyHeld(int vk, bool held) {
    if (vk >= 0 && vk < Vk::Count) S().held[vk] = held;
}

void MoveMouse(int x, int y) { MouseMessage(Msg::MouseMove, x, y, detail::MouseFlags()); }

void LeftDown(int x, int y) {
    MoveIfNeeded(x, y);
    // The button is added by hand because the flags are worked out before Deliver marks it held.
    // LeftUp removes it for the same reason.
    MouseMessage(Msg::LButtonDown, x, y, detail::MouseFlags() | kMouseLButton);
}

void LeftUp(int x, int y) {
    MoveIfNeeded(x, y);
    MouseMessage(Msg::LButtonUp, x, y, detail::MouseFlags() & ~kMouseLButton);
}

void ClickLeft(int x, int y) {
    LeftDown(x, y);
    LeftUp(x, y);
}

void ClickRight(int x, int y) {
    MoveIfNeeded(x, y);
    MouseMessage(Msg::RButtonDown, x, y, detail::MouseFlags() | kMouseRButton);
    MouseMessage(Msg::RButtonUp, x, y, detail::MouseFlags() & ~kMouseRButton);
}

// Deliver also releases all held keys and mouse buttons on this message, and GainFocus does not
// bring them back.
void LoseFocus() { detail::Deliver(Make(Msg::KillFocus, 0, 0)); }
void GainFocus() { detail::Deliver(Make(Msg::SetFocus, 0, 0)); }

void SetMinimised(bool minimised) {
    // Set directly, since Deliver does not act on Size messages.
    S().minimised = minimised;
    // SIZE_MINIMIZED 1, SIZE_RESTORED 0, with the client size
    detail::Deliver(Make(Msg::Size, minimised ? 1u : 0u, minimised ? 0 : MakePointParam(S().canvasW, S().canvasH)));
}

void Close() { detail::Deliver(Make(Msg::Close, 0, 0)); }

void SendCommand(uint32_t id) { detail::Deliver(Make(Msg::Command, id, 0)); }

// Takes effect at the next CreateGameWindow; a window already open is not touched.
void SetWindowCreationFails(bool fails) { S().scriptCreateFails = fails; }

void SetDrawableSize(int width, int height) {
    S().scriptDrawableW = width;
    S().scriptDrawableH = height;
}

void SetJoystick(bool present, int x, int y, uint32_t buttons) {
    WindowState& s = S();
    s.scriptJoyPresent = present;
    // Kept within the 16-bit range that JoyPositionParam can pack without cutting bits off.
    s.scriptJoyX = std::clamp(x, 0, 65535);
    s.scriptJoyY = std::clamp(y, 0, 65535);
    s.scriptJoyButtons = buttons & 0xF;
    // Removing the joystick also ends the capture, so plugging it back in needs a new
    // JoystickCapture.
    if (!present) JoystickRelease();
}

void SetPad(bool present, uint32_t held) {
    WindowState& s = S();
    s.scriptPadPresent = present;
    // An absent pad holds nothing, and ReadPad then falls back to the scripted joystick.
    s.scriptPadHeld = present ? held : 0;
}

// Changes the canvas without sending a Size message; a value of 0 or less leaves that side as it
// was.
void SetClientSize(int width, int height) {
    if (width > 0) S().canvasW = width;
    if (height > 0) S().canvasH = height;
}

}  // namespace script
}  // namespace plat
