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
    // Of a sheet of cells decoded only down to its rows in use (SheetRows):
    // the rows of cells it holds; 0 when it holds the whole picture.
    int keptRows = 0;
};

namespace formats {

// A sheet of gridRows rows of cells (a font sheet) of which only the top
// keepRows are drawn. Nothing to cut when keepRows is 0 or not below gridRows.
struct SheetRows {
    int gridRows = 0, keepRows = 0;
};
// The pixel rows kept of a picture `height` rows high: the top keepRows of
// its rows of cells, when the height is a whole number of cells; otherwise
// all of them. keptRows (may be null): the rows of cells kept, 0 for all.
int KeptHeight(int height, const SheetRows& rows, int* keptRows = nullptr);
// Cuts a decoded picture to the rows `rows` keeps (its keptRows then says so).
void KeepSheetRows(Image& img, const SheetRows& rows);

// The largest side a decoded image may have, in pixels.
constexpr int kMaxImageSide = 16384;

// True with the picture in `out`; false (and `out` empty) when the bytes
// are not one the reader accepts.
bool DecodeBmp(const uint8_t* bytes, size_t size, Image& out);
// The TGA reader can decode only the top rows of a sheet (the rest of the
// file is still read and checked, its pixels not stored).
bool DecodeTga(const uint8_t* bytes, size_t size, Image& out, const SheetRows& rows = {});

// Sizes `img` to w x h transparent black pixels; false (nothing changed)
// when a side is not 1..kMaxImageSide.
bool AllocateImage(Image& img, int w, int h);

}  // namespace formats
