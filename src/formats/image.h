// Decoded images and our own readers of BMP and TGA files, from the file's
// bytes (the caller reads the file). Every variant the old loader accepted:
// BMP with palettes, RLE, 16 and 32 bits with bit fields, both row orders;
// TGA true-colour, grey and colour-mapped, plain and RLE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Decoded image, 32-bit BGRA bytes (0xAARRGGBB little-endian), row 0 on top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

namespace formats {

// The largest side a decoded image may have, in pixels.
constexpr int kMaxImageSide = 16384;

// True with the picture in `out`; false (and `out` empty) when the bytes
// are not one the reader accepts.
bool DecodeBmp(const uint8_t* bytes, size_t size, Image& out);
bool DecodeTga(const uint8_t* bytes, size_t size, Image& out);

// Sizes `img` to w x h transparent black pixels; false (nothing changed)
// when a side is not 1..kMaxImageSide.
bool AllocateImage(Image& img, int w, int h);

}  // namespace formats
