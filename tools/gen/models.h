// Pictures of the game's models, for the instruction pages.
#pragma once
#include <string>

#include "gen/image.h"

namespace gen {
// "boy", "girl", "enemy1" .. "enemy5", "crystal", "points", "life", "time",
// "freeze", "bridge": the model drawn on a transparent square of `size` pixels.
Image ModelPicture(const std::string& which, int size);
// A line of text rendered from a TrueType font: a vertical colour ramp with an outline.
Image TextImage(const std::string& fontFile, const std::string& text, int px, Rgba top, Rgba bottom,
                Rgba outline, float outlineR, int pad);
}  // namespace gen
