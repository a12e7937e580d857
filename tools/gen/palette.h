// Colour swatches of the mesh atlas ("atlas.bmp"): 8 x 8 cells of 32 pixels,
// each a vertical ramp from `light` (top) to `dark` (bottom).
#pragma once
#include <cstdint>

#include "gen/image.h"

namespace gen {

struct Swatch {
    uint32_t light, dark;
};

enum SwatchId {
    SW_SKIN, SW_HAIR_BROWN, SW_HAIR_GOLD, SW_SHIRT_BLUE, SW_TROUSERS, SW_DRESS, SW_SHOE, SW_WHITE,
    SW_BLACK, SW_SLIME, SW_SLIME_DARK, SW_ORANGE, SW_GHOST, SW_GHOST_WING, SW_ROCK, SW_ROCK_DARK,
    SW_RED, SW_RED_DARK, SW_GOLD, SW_GOLD_DARK, SW_HEART, SW_CLOCK, SW_CLOCK_FACE, SW_ICE,
    SW_ICE_DARK, SW_CRYSTAL, SW_CRYSTAL_DEEP, SW_WOOD, SW_WOOD_DARK, SW_ROPE, SW_PINK, SW_YELLOW,
    SW_LEAF, SW_MOUTH, kSwatchCount
};

inline constexpr Swatch kSwatches[kSwatchCount] = {
    {0xFFD9B8, 0xE0A47C}, {0x8A5A34, 0x4E3019}, {0xFFD36A, 0xD8962A}, {0x4FA3FF, 0x1F5FBF},
    {0x33477A, 0x1C2747}, {0xFF6FA8, 0xC8326E}, {0x5A3A26, 0x2E1C12}, {0xFFFFFF, 0xDDE3EA},
    {0x2A2A35, 0x0C0C12}, {0x8BE34A, 0x3F9A1E}, {0x4E9A26, 0x23560F}, {0xFFB347, 0xE06A12},
    {0xC9A3FF, 0x7A4ED8}, {0x9C6BF0, 0x4B2A9A}, {0xA7A39B, 0x6C675E}, {0x6E6A62, 0x3E3A34},
    {0xFF5A4E, 0xB81E1E}, {0xA01818, 0x580A0A}, {0xFFE27A, 0xE0A21E}, {0xC98A12, 0x7A4F06},
    {0xFF6B7A, 0xD61E3A}, {0x5FD0FF, 0x1E7AD0}, {0xFFFFFF, 0xE8F2FF}, {0xD8F6FF, 0x8FD6F5},
    {0x7FC8EE, 0x3A8CC4}, {0xC8FBFF, 0x5AD8F8}, {0x7FE8FF, 0x2A9AD8}, {0xC28A52, 0x8A5A30},
    {0x8A5A30, 0x5A3818}, {0xE6CF9A, 0xB8975A}, {0xFFB8D8, 0xF07AB0}, {0xFFF27A, 0xF0C030},
    {0x7FD85A, 0x3C9A2A}, {0xB8303A, 0x6A1018},
};

// Texture coordinate of a point in a swatch; t runs 0 (light) to 1 (dark).
inline void SwatchUv(int swatch, float t, float& u, float& v) {
    int cx = swatch % 8, cy = swatch / 8;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    u = (cx * 32 + 16) / 256.0f;
    v = (cy * 32 + 2 + t * 28) / 256.0f;
}

Image AtlasImage();

}  // namespace gen
