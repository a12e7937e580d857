// Shared between the window's common part (window.cpp) and its SDL back end
// (window_sdl.cpp). Not for use outside src/platform.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace plat::detail {

// Input arrives here from either back end: updates the key, button and
// cursor state at once (as the asynchronous state does) and queues it.
void Deliver(const Message& m);
bool Held(int vk);
uint32_t MouseFlags();  // kMouseLButton | kMouseRButton held now
void CursorPos(int& x, int& y);
void CanvasSize(int& w, int& h);
void SetFocused(bool focused);
void SetMinimisedState(bool minimised);
// The character a key gives by itself (8, 9, 13, 27), or 0.
int ControlCharFor(int vk);
// The second parameter of key messages: repeat count 1, bit 30 when the key
// was down before, bit 31 on release.
int32_t KeyParam(bool wasDown, bool up);
// Joystick messages due now (both back ends call it while pumping).
void PollJoystick();
// Gamepad menu presses due now (PadButtonDown), while a window exists.
void PollPad();
// The hook the display-loss handler of the SDL back end calls (may be null).
DisplayLostHook DisplayLost();

}  // namespace plat::detail

// The SDL back end.
namespace plat::sdl {

// noDisplay: set when the failure is that no display exists.
WindowHandle Create(const WindowSettings& settings, std::string* error, bool* noDisplay);
void Destroy();
bool SetFullScreen(bool fullScreen);
void Swap();
bool Vsync();
int RefreshRate();
void Pump();
// Blocks until an SDL event is pending or timeoutMs passed.
void WaitForEvent(int timeoutMs);
void WindowSize(int& w, int& h);    // in SDL's window units
void DrawableSize(int& w, int& h);  // in pixels
void ShowCursor(bool show);
void WarpToCanvas(int cx, int cy);
bool CapsLock();
// First joystick: axes 0..65535 (centre 32767), buttons bit n = button n+1.
bool JoystickRead(int& x, int& y, uint32_t& buttons, int& buttonCount);
// First pad: the presses held now (Pad::Bit each); false when none.
bool PadRead(uint32_t& held);

}  // namespace plat::sdl
