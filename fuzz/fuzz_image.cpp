// The BMP and TGA decoders on any bytes. The first byte picks the file
// name: ".tga" goes to the TGA decoder, ".bmp" to the BMP one (when the
// bytes start "BM").
#include "fuzz_support.h"
#include "platform/gfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    qvfuzz::EnterScratchFolder();
    const bool tga = data[0] & 1;
    const char* name = tga ? "image.tga" : "image.bmp";
    if (!tga && !(size >= 3 && data[1] == 'B' && data[2] == 'M')) return 0;  // only our decoders
    qvfuzz::PutFile(name, data + 1, size - 1);
    Image image;
    if (LoadImageFile(name, image)) {
        if (image.width <= 0 || image.height <= 0) __builtin_trap();
        if (image.bgra.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
    }
    return 0;
}
