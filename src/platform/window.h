// The game window and its messages, in the Windows model the game expects:
// message ids, virtual-key codes, mouse positions in client (canvas) pixels.
//
// Two back ends share one message queue and one key/cursor state:
//  - the SDL window (CreateGameWindow), which turns SDL events into messages;
//  - the scripted back end for tests (window_script.h), where a test pushes
//    keys, clicks and characters and no window exists.
//
// OpenGL: CreateGameWindow creates an OpenGL 3.3 core context on the window
// and makes it current on the calling thread; it stays current (also across
// SetFullScreen) until DestroyGameWindow. The graphics device draws into that
// current context: the 800 x 600 canvas's picture goes into GetCanvasRect
// (top-left origin; GL's viewport y is drawable height - y - h) of the
// window's default framebuffer, drawn there at the rectangle's own pixel
// size or drawn at 800 x 600 and scaled (the device's picture options), and
// Present then calls SwapWindow. The swap waits for vertical sync where the
// driver offers it (VsyncEnabled).
//
// Input translation, as Windows does it:
//  - KeyDown/KeyUp carry the virtual-key code in p1; with the left Alt key
//    held they are SysKeyDown/SysKeyUp (AltGr counts as no Alt). p2 holds the
//    repeat count 1, bit 30 set when the key was already down, bit 31 on up.
//  - Keypad: with Num Lock on Numpad0..9 and Decimal (and the digit or '.'
//    as character), with Num Lock off the navigation keys (Insert, End, Down,
//    Next, Left, Clear for 5, Right, Home, Up, Prior, Delete), no character.
//  - Char carries one byte in p1, of Windows-1252 unless SetTypingCodePage
//    chose another; it follows its KeyDown. Typed text is converted from
//    UTF-8 ('?' for what the code page lacks); Back, Tab, Return and Escape
//    give the characters 8, 9, 13 and 27.
//  - Alt+Enter gives Command 40003 instead of the key and its character.
//  - Mouse messages: p1 = button flags held, p2 = MakePointParam(x, y) in
//    canvas pixels (outside 0..799 x 0..599 over the letterbox bars).
//  - IsKeyDown(Vk::LButton) / (Vk::RButton) report the mouse buttons held.
#pragma once
#include <cstdint>

#include "base/types.h"

namespace Msg {
// Message ids, with the numeric values the game's packets carry.
constexpr uint32_t Null = 0x0000;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t SetFocus = 0x0007;
constexpr uint32_t KillFocus = 0x0008;
constexpr uint32_t Paint = 0x000F;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t Quit = 0x0012;
constexpr uint32_t ActivateApp = 0x001C;
constexpr uint32_t SetCursor = 0x0020;
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;
constexpr uint32_t SysKeyDown = 0x0104;
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t Command = 0x0111;
constexpr uint32_t Timer = 0x0113;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t EnterSizeMove = 0x0231;
constexpr uint32_t ExitSizeMove = 0x0232;
// joystick 1 while captured
constexpr uint32_t Joy1Move = 0x03A0;
constexpr uint32_t Joy1ButtonDown = 0x03B5;
constexpr uint32_t Joy1ButtonUp = 0x03B7;
// A gamepad press for the menus (p1 a Pad:: code; bit 30 of p2 set when it
// repeats because a direction is held). Independent of the Joy1 messages.
constexpr uint32_t PadButtonDown = 0x8101;
}  // namespace Msg

// Gamepad presses: the d-pad or the left stick, the first button (A, or
// button 1 of a pad SDL does not know), the second (B, or button 2), Start.
namespace Pad {
constexpr uint32_t Up = 1;
constexpr uint32_t Down = 2;
constexpr uint32_t Left = 3;
constexpr uint32_t Right = 4;
constexpr uint32_t Accept = 5;
constexpr uint32_t Back = 6;
constexpr uint32_t Start = 7;
constexpr uint32_t Last = 7;
constexpr uint32_t Bit(uint32_t code) { return 1u << code; }
// A held direction repeats after this long, then at this rhythm.
constexpr uint32_t kRepeatDelayMs = 400;
constexpr uint32_t kRepeatMs = 120;
}  // namespace Pad

// The command that switches between window and full screen (also Alt+Enter).
constexpr uint32_t kCommandToggleFullScreen = 40003;

// Mouse-button flags in the first parameter of mouse messages.
constexpr uint32_t kMouseLButton = 0x0001;
constexpr uint32_t kMouseRButton = 0x0002;

// Joystick: buttons in the first parameter (bit n = button n+1 held), and for
// button messages the changed button in bits 8..11. Move: x in the low 16
// bits and y in the high 16 bits of the second parameter, 0..65535, centre 32767.
constexpr uint32_t kJoyButton1 = 0x0001;
constexpr uint32_t kJoyButton2 = 0x0002;
constexpr uint32_t kJoyButton3 = 0x0004;
constexpr uint32_t kJoyButton4 = 0x0008;
constexpr uint32_t kJoyButton1Changed = 0x0100;

namespace Vk {
constexpr int LButton = 0x01;  // held state of the mouse buttons (IsKeyDown)
constexpr int RButton = 0x02;
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Clear = 0x0C;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Pause = 0x13;
constexpr int Capital = 0x14;  // Caps Lock
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;  // Page Up
constexpr int Next = 0x22;   // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A
constexpr int Numpad0 = 0x60;  // .. Numpad9 = 0x69
constexpr int Multiply = 0x6A;
constexpr int Add = 0x6B;
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int Divide = 0x6F;
constexpr int F1 = 0x70;  // .. F12 = 0x7B
constexpr int F10 = 0x79;
constexpr int NumLock = 0x90;
constexpr int Scroll = 0x91;
// The punctuation keys of a US layout.
constexpr int Oem1 = 0xBA;       // ;
constexpr int OemPlus = 0xBB;    // =
constexpr int OemComma = 0xBC;   // ,
constexpr int OemMinus = 0xBD;   // -
constexpr int OemPeriod = 0xBE;  // .
constexpr int Oem2 = 0xBF;       // /
constexpr int Oem3 = 0xC0;       // `
constexpr int Oem4 = 0xDB;       // [
constexpr int Oem5 = 0xDC;       // backslash
constexpr int Oem6 = 0xDD;       // ]
constexpr int Oem7 = 0xDE;       // '
constexpr int Oem102 = 0xE2;     // the extra key of European keyboards
constexpr int Count = 256;
}  // namespace Vk

struct Message {
    WindowHandle window = nullptr;
    uint32_t id = Msg::Null;
    uint32_t p1 = 0;  // the first parameter (WPARAM)
    int32_t p2 = 0;   // the second parameter (LPARAM)
};

// Packs a client position the way mouse messages carry it.
inline int32_t MakePointParam(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
inline int PointParamX(int32_t p) { return static_cast<int16_t>(p & 0xFFFF); }
inline int PointParamY(int32_t p) { return static_cast<int16_t>((static_cast<uint32_t>(p) >> 16) & 0xFFFF); }

namespace plat {

struct WindowSettings {
    const char* title = "";
    int width = 800;   // the canvas (client area) size
    int height = 600;
    bool fullScreen = false;
    bool depthBuffer = true;
    // Mesa's software rasterizer (LIBGL_ALWAYS_SOFTWARE), for the retry
    // after the hardware driver failed.
    bool softwareRenderer = false;
    bool vsync = true;
};

// Opens the SDL window with an OpenGL 3.3 core context sized for the canvas,
// centred on the desktop, and makes the context current. Returns the handle,
// or nullptr with the reason in LastWindowError(). Only one window exists at
// a time (a second call replaces the first). On the scripted back end no
// window opens and a stand-in handle is returned.
WindowHandle CreateGameWindow(const WindowSettings& settings);
void DestroyGameWindow();
const char* LastWindowError();
// The last failure was that no display exists (nothing a software renderer
// could mend). SDL's offscreen and dummy drivers count as no display unless
// SDL_VIDEODRIVER names them.
bool WindowFailedForNoDisplay();
WindowHandle GameWindow();  // nullptr when no window (or scripted)
bool HasWindow();

// Switches the existing window between a window and desktop full screen; the
// canvas stays 800 x 600 (its picture fills the letterbox rectangle that keeps
// its aspect).
bool SetFullScreen(bool fullScreen);
bool IsFullScreen();
// Shows the back buffer (the device's Present calls it); no-op when scripted.
void SwapWindow();
bool VsyncEnabled();  // the swap waits for the display
// The display's refresh rate in Hz, 0 when unknown (or scripted).
int DisplayRefreshRate();

// SIGINT and SIGTERM close the game as its window's close button does: the
// signal only sets a flag, and the next PumpEvents (on either back end)
// turns it into one Close message for the window. A second signal before
// that close has come, or one after the quit was posted (the program is
// ending), ends the process at once with status 128 + the signal. Called by
// the framework's constructor; calling it again does nothing.
void CatchCloseSignals();
// The signal that asked the game to close (0 when none); tests.
int CloseSignal();

// When the display goes away (the X server ended or dropped the connection),
// the game cannot draw or even close its window: Xlib's own handler calls
// exit(), whose clean-up calls into Xlib again and spins for ever. Instead
// the process writes one line to standard error, passes it to this hook
// (the framework logs it), and ends at once with status 1; nothing is saved
// then, so no file is left half written.
using DisplayLostHook = void (*)(const char* message);
void SetDisplayLostHook(DisplayLostHook hook);

// Moves SDL's pending events into the message queue (no-op when scripted).
void PumpEvents();
// Takes the next queued message; false when the queue is empty.
bool PeekMessage(Message& out);
// Waits for the next message (pumping events), up to timeoutMs (-1: forever).
bool WaitMessage(Message& out, int timeoutMs);
// Queues a message at the end; the game's own posted messages and the
// scripted back end both go through here.
void PostMessage(const Message& m);
void PostQuitMessage(int exitCode);
int QuitExitCode();
bool QuitPosted();
void ClearMessages();  // also forgets a posted quit

// The window procedure: SendMessage hands a message to it at once (and
// returns its result), as Windows' SendMessage does; the framework installs
// it. Without one, SendMessage queues the message and returns 0.
using WindowProcedure = int (*)(const Message& m);
void SetWindowProcedure(WindowProcedure procedure);
int SendMessage(const Message& m);

// The code page of the bytes Char messages carry: Windows-1252 (what saved
// games and high scores hold) unless a screen that keeps its texts in
// Unicode asks for the page its font draws (1250, 1251) while it takes
// typing, and gives it back after. An unknown page counts as 1252.
void SetTypingCodePage(int codePage);
int TypingCodePage();

// "Held now" for a virtual key (the asynchronous key state), Caps Lock toggle.
bool IsKeyDown(int vk);
bool IsCapsLockOn();

// Cursor in client (canvas) coordinates. Setting it queues a mouse-move
// message, as moving the system cursor does on Windows.
void GetCursorPos(int& x, int& y);
void SetCursorPos(int x, int y);
void ShowCursor(bool show);
bool IsCursorShown();

// The canvas (client area) size in pixels: what the game draws on.
void GetClientSize(int& width, int& height);
// The real drawable size of the window in pixels, and the letterbox rectangle
// the canvas is shown in (x, y, w, h, top-left origin).
void GetDrawableSize(int& width, int& height);
void GetCanvasRect(int& x, int& y, int& w, int& h);
// Maps window pixel coordinates to canvas pixels (for tests and the mapper).
void WindowToCanvas(int wx, int wy, int& cx, int& cy);
// The letterbox rule: the largest rectangle of the canvas's aspect centred in
// a drawable of the given size.
void CanvasRectFor(int drawableW, int drawableH, int canvasW, int canvasH, int& x, int& y, int& w, int& h);

// Whether the window has the input focus and is not minimised.
bool IsWindowActive();
bool IsWindowMinimised();

// Joystick 1 (SDL's first joystick).
struct JoystickCaps {
    int xMin = 0, xMax = 65535, yMin = 0, yMax = 65535, buttons = 0;
};
bool JoystickGetPosition(int& x, int& y, uint32_t& buttons);  // false when none
bool JoystickGetCaps(JoystickCaps& caps);
// Starts Joy1Move messages every periodMs (also when nothing changed) and
// button messages; false when there is no joystick.
bool JoystickCapture(WindowHandle window, int periodMs);
void JoystickRelease();
bool JoystickCaptured();

// The gamepad presses held now (Pad::Bit of each), for the first pad: false
// when none is plugged in. A pad SDL's game controller database knows is read
// through its mapping (d-pad, left stick, A, B, Start), any other through
// the raw joystick (axes 0 and 1, the first hat, buttons 1 and 2).
// PumpEvents turns changes into PadButtonDown messages while a window exists.
bool PadHeld(uint32_t& held);
// Pad presses of a raw joystick: position 0..65535 (centre 32767) as the
// Joy1 messages carry it, a hat (SDL_HAT_* bits, 0 centred), buttons bit n =
// button n+1.
uint32_t PadHeldFromJoystick(int x, int y, uint32_t hat, uint32_t buttons);

}  // namespace plat
