// The translation of SDL events into the game's Windows-model messages, as
// pure functions (no window, no global state), so that tests can feed events
// straight in. Only src/platform and its tests include this (it needs SDL).
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/window.h"

namespace plat::sdl {

// What the translation of one event depends on besides the event itself.
struct TranslateContext {
    WindowHandle window = nullptr;
    bool leftAltHeld = false;  // the left Alt key held before this event
    bool ctrlHeld = false;
    uint32_t mouseFlags = 0;   // kMouseLButton | kMouseRButton held before this event
    // Pointer mapping: SDL window size (its units), drawable pixels, canvas.
    int windowW = 800, windowH = 600;
    int drawableW = 800, drawableH = 600;
    int canvasW = 800, canvasH = 600;
    int typingCodePage = 1252;  // the page of the Char messages' bytes
};

// The virtual-key code of a key (0 when the game has none for it). Letters
// follow the keyboard layout (the key code), everything else the key's
// position (the scan code); the keypad depends on Num Lock.
int VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode key, bool numLock);

// One Unicode code point in Windows-1252; 0 when the code page lacks it.
unsigned char CodePointToWindows1252(uint32_t codePoint);
// UTF-8 text to Windows-1252 bytes, at most max; characters the code page
// lacks become '?', control characters and malformed bytes are dropped.
// Returns the number of bytes written.
int Utf8ToWindows1252(const char* utf8, unsigned char* out, int max);
// The same in another of the game's code pages (1250, 1251, 1252).
int Utf8ToCodePage(const char* utf8, int codePage, unsigned char* out, int max);

// Window pixel (SDL window units scaled to the drawable) to canvas pixel.
void WindowPointToCanvas(const TranslateContext& ctx, int x, int y, int& cx, int& cy);

// The messages one SDL event makes, in order, at most max; returns the count.
// Window events that change state (focus, minimise) give their message too.
int TranslateEvent(const SDL_Event& event, const TranslateContext& ctx, Message* out, int max);

}  // namespace plat::sdl
