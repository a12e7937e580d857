// Plain text rendered with a system font (DejaVu Sans), for the loading
// screen: the one place the game draws text without its bitmap font.
#pragma once
#include "gfx/device.h"

namespace plat {
// Renders text at a pixel height into a BGRA image with a transparent
// background; false when no font can be opened.
bool RenderText(const char* text, int pixelHeight, Color colour, Image& out);
}  // namespace plat
