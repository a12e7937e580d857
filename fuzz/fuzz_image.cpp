// The BMP and TGA decoders on any bytes. The first byte picks the reader:
// odd for TGA, even for BMP (when the bytes start "BM"). A picture that
// decodes is whole and has no more pixels than its bytes can hold; run with
// -malloc_limit_mb so that a reader allocating for pixels a file cannot hold
// counts as a finding. Large seeds: fuzz_image_layout with QV_FUZZ_WRITE_FILES.
// A TGA decoded only down to some rows of cells is the top of the whole one.
#include <algorithm>

#include "formats/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool tga = data[0] & 1;
    if (!tga && !(size >= 3 && data[1] == 'B' && data[2] == 'M')) return 0;  // only our decoders
    Image image;
    const bool ok = tga ? formats::DecodeTga(data + 1, size - 1, image) : formats::DecodeBmp(data + 1, size - 1, image);
    if (ok) {
        if (image.width <= 0 || image.height <= 0) __builtin_trap();
        if (image.bgra.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
        // no more pixels than the file can hold (4096 a byte: BMP RLE with its skips)
        if (static_cast<uint64_t>(image.width) * image.height > size * uint64_t{4096} + (uint64_t{1} << 20))
            __builtin_trap();
    } else if (image.width || image.height || !image.bgra.empty()) {
        __builtin_trap();  // a refused file leaves no picture
    }
    if (tga && size >= 2) {
        const formats::SheetRows sheet{1 + (data[0] >> 4), 1 + ((data[0] >> 1) & 7)};
        Image top;
        const bool cut = formats::DecodeTga(data + 1, size - 1, top, sheet);
        if (cut != ok) __builtin_trap();  // the rows not kept are read and checked all the same
        if (ok) {
            const int height = formats::KeptHeight(image.height, sheet);
            if (top.width != image.width || top.height != height) __builtin_trap();
            if (!std::equal(top.bgra.begin(), top.bgra.end(), image.bgra.begin())) __builtin_trap();
        }
    }
    return 0;
}
