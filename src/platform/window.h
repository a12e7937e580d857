// The game window and its messages, in the Windows model the game expects:
// message ids, virtual-key codes, mouse positions in client (canvas) pixels.
//
// Two back ends share one message queue and one key/cursor state:
//  - the SDL window (CreateGameWindow), which turns SDL events into messages;
//  - the scripted back end for tests (window_script.h), where a test pushes
//    keys, clicks and characters and no window exists.
#pragma once
#include <cstdint>

#include "platform/types.h"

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
}  // namespace Msg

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
constexpr int NumLock = 0x90;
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
};

// Opens the SDL window with an OpenGL context sized for the canvas, centred
// on the desktop. Returns the handle, or nullptr with the reason in
// LastWindowError(). Only one window exists at a time.
WindowHandle CreateGameWindow(const WindowSettings& settings);
void DestroyGameWindow();
const char* LastWindowError();
WindowHandle GameWindow();  // nullptr when no window (or scripted)
bool HasWindow();

// Switches the existing window between a window and desktop full screen; the
// canvas stays 800 x 600 and is scaled, letterboxed to keep its aspect.
bool SetFullScreen(bool fullScreen);
bool IsFullScreen();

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
void ClearMessages();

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

// Whether the window has the input focus and is not minimised.
bool IsWindowActive();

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

}  // namespace plat
