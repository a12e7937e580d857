// The BMP and TGA decoders on any bytes. The first byte picks the reader:
// odd for TGA, even for BMP (when the bytes start "BM").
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
    } else if (image.width || image.height || !image.bgra.empty()) {
        __builtin_trap();  // a refused file leaves no picture
    }
    return 0;
}
