// The scripted window back end: tests drive the game with no real window.
// Keys and clicks produce the same messages, in the same order, as the SDL
// back end does for real input (key down, then the character message).
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace plat::script {

// Resets queue, key states, cursor, Caps Lock, joystick, the stand-in
// window and its sizes; selects the scripted back end (no SDL window is
// opened by anything afterwards). The window procedure stays installed and
// the clock is left alone (plat::script::SetClock in clock.h).
//
// Characters are those of a US layout with Num Lock on; Shift is the held
// state of Vk::Shift (SetKeyHeld), Caps Lock the scripted toggle. With
// Vk::Menu held, keys are system keys and Alt+Enter is the command 40003.
// With the scripted clock, WaitMessage on an empty queue moves the clock on
// by the time waited, so a waiting loop never hangs a test in real time.
void Reset();
bool Active();

// Key press as a player makes it: KeyDown (and the Char message the key
// translates to, if any), key held until KeyUp.
void KeyDown(int vk);
void KeyUp(int vk);
void PressKey(int vk);            // down + up
void TypeChar(unsigned char c);   // the Char message alone
void TypeText(const char* text);  // Char messages, one per byte
void SetCapsLock(bool on);
void SetKeyHeld(int vk, bool held);  // key state only, no message

// Mouse, in canvas pixels: moves the cursor (queues MouseMove); a click moves
// there, then button down and up (IsKeyDown(Vk::LButton) is true between the
// two only); LeftDown/LeftUp hold and release for drags.
void MoveMouse(int x, int y);
void ClickLeft(int x, int y);
void ClickRight(int x, int y);
void LeftDown(int x, int y);
void LeftUp(int x, int y);

// Focus (KillFocus / SetFocus), minimising, close, the full-screen command.
void LoseFocus();
void GainFocus();
void SetMinimised(bool minimised);
void Close();
void SendCommand(uint32_t id);

// Makes the next CreateGameWindow calls fail (true) or succeed again.
void SetWindowCreationFails(bool fails);
// The window's drawable size in pixels (default: the client size), for the
// letterbox and the pointer mapping.
void SetDrawableSize(int width, int height);

// Joystick: present or not, its position and buttons.
void SetJoystick(bool present, int x = 32767, int y = 32767, uint32_t buttons = 0);

// A gamepad the game controller database knows: the presses held now
// (Pad::Bit of each); present false unplugs it. Without one, a scripted
// joystick (SetJoystick) stands for a pad SDL does not know.
void SetPad(bool present, uint32_t held = 0);

// The canvas size seen by the game (default 800 x 600).
void SetClientSize(int width, int height);

}  // namespace plat::script
