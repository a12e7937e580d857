// The BMP and TGA decoders on files as large as real ones, built from a
// small description, so that the fuzzer's mutations land in the parts that
// matter (the header's numbers, the palette, the RLE codes) while the
// decoder sees tens of megabytes: the body of the input is repeated up to
// 64 MB. The description, little-endian, missing bytes read as 0:
//   u8 kind (by value modulo 12): 0 RLE8, 1 RLE4, 2..4 1/4/8-bit palette,
//      5 16-bit, 6 24-bit, 7 32-bit, 8 32-bit bit fields (BMP);
//      9 colour-mapped, 10 true colour, 11 grey (TGA)
//   u16 width, u16 height (each 1 + value modulo 16384)
//   u8 flags: bit 0 top-down, bit 1 RLE (TGA), bit 2 a TGA 2.0 footer,
//      bit 3 an extension area, bits 4..7 the descriptor's alpha bits
//   u8 palette entries (0: all), u8 map bits (15/16/24/32 by value modulo 4),
//   u8 pixel bits choice, u8 attributes type, u32 repeats of the body (its
//      low 24 bits shifted right by its top byte modulo 24)
//   the palette's bytes, then the body.
// Checks: a picture that decodes has width x height x 4 bytes and no more
// pixels than its file can hold; one refused leaves nothing. With
// QV_FUZZ_WRITE_FILES=<folder> each built file is also written there with
// the one-byte prefix fuzz_image reads (0 BMP, 1 TGA): large seeds for it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/image.h"

namespace {

constexpr size_t kMaxFile = size_t{64} << 20;

struct Cursor {
    const uint8_t* p;
    size_t n, at = 0;
    uint32_t U8() { return at < n ? p[at++] : 0; }
    uint32_t U16() { return U8() | (U8() << 8); }
    uint32_t U32() { return U16() | (U16() << 16); }
};

struct Out {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { u8(v & 255), u8((v >> 8) & 255); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
};

void Repeat(Out& o, const uint8_t* body, size_t size, uint32_t times) {
    if (size == 0) return;
    size_t room = kMaxFile > o.b.size() ? (kMaxFile - o.b.size()) / size : 0;
    size_t n = times < room ? times : room;
    o.b.reserve(o.b.size() + n * size + 64);
    for (size_t i = 0; i < n; ++i) o.b.insert(o.b.end(), body, body + size);
}

// Builds the file the description stands for; true for a TGA.
bool Build(const uint8_t* data, size_t size, Out& o) {
    Cursor c{data, size};
    const uint32_t kind = c.U8() % 12;
    const uint32_t w = 1 + c.U16() % 16384, h = 1 + c.U16() % 16384;
    const uint32_t flags = c.U8();
    uint32_t entries = c.U8();
    static const int kMapBits[4] = {15, 16, 24, 32};
    const int mapBits = kMapBits[c.U8() % 4];
    const uint32_t pixelChoice = c.U8();
    const uint32_t attributes = c.U8();
    // the low 24 bits, shifted down by the top byte: most mutations give
    // files of every size, not all of the largest
    const uint32_t r = c.U32();
    const uint32_t repeats = (r & 0x00FFFFFFu) >> ((r >> 24) % 24);
    if (kind <= 8) {
        static const int kBits[9] = {8, 4, 1, 4, 8, 16, 24, 32, 32};
        static const uint32_t kComp[9] = {1, 2, 0, 0, 0, 0, 0, 0, 3};
        const int bpp = kBits[kind];
        const uint32_t colours = bpp <= 8 ? (entries ? entries : (1u << bpp)) : 0;
        const uint32_t masks = kComp[kind] == 3 ? 12 : 0;
        const uint32_t offset = 14 + 40 + masks + colours * 4;
        o.u8('B'), o.u8('M'), o.u32(0), o.u32(0), o.u32(offset);
        o.u32(40), o.u32(w), o.u32(flags & 1 ? static_cast<uint32_t>(-static_cast<int32_t>(h)) : h);
        o.u16(1), o.u16(static_cast<uint32_t>(bpp)), o.u32(kComp[kind]), o.u32(0), o.u32(2835), o.u32(2835);
        o.u32(bpp <= 8 ? entries : 0), o.u32(0);
        if (masks) o.u32(0x00FF0000), o.u32(0x0000FF00), o.u32(0x000000FF);
        for (uint32_t i = 0; i < colours * 4; ++i) o.u8(c.U8());
        Repeat(o, data + c.at, c.at < size ? size - c.at : 0, repeats);
        const uint32_t total = static_cast<uint32_t>(o.b.size());
        for (int i = 0; i < 4; ++i) o.b[2 + i] = static_cast<uint8_t>(total >> (8 * i));
        return false;
    }
    // TGA
    const bool rle = flags & 2;
    int type = kind == 9 ? 1 : kind == 10 ? 2 : 3;
    int bpp;
    if (kind == 9) {
        bpp = pixelChoice & 1 ? 16 : 8;
    } else if (kind == 10) {
        static const int kTrue[4] = {15, 16, 24, 32};
        bpp = kTrue[pixelChoice % 4];
    } else {
        bpp = pixelChoice & 1 ? 16 : 8;
    }
    const uint32_t mapLen = kind == 9 ? (entries ? entries : 256) : 0;
    o.u8(0), o.u8(kind == 9 ? 1 : 0), o.u8(static_cast<uint32_t>(type + (rle ? 8 : 0)));
    o.u16(0), o.u16(mapLen), o.u8(kind == 9 ? static_cast<uint32_t>(mapBits) : 0);
    o.u16(0), o.u16(0), o.u16(w), o.u16(h), o.u8(static_cast<uint32_t>(bpp));
    o.u8(((flags >> 4) & 15) | (flags & 1 ? 0x20 : 0));
    for (uint32_t i = 0; i < mapLen * ((mapBits + 7) / 8); ++i) o.u8(c.U8());
    Repeat(o, data + c.at, c.at < size ? size - c.at : 0, repeats);
    if (flags & 4) {
        uint32_t ext = 0;
        if (flags & 8) {
            ext = static_cast<uint32_t>(o.b.size());
            o.u16(495);
            o.b.resize(ext + 494, 0);
            o.u8(attributes % 5);
        }
        o.u32(ext), o.u32(0);
        const char sig[] = "TRUEVISION-XFILE.";
        o.b.insert(o.b.end(), sig, sig + 18);
    }
    return true;
}

// The largest file built so far, told at the end with QV_FUZZ_STATS set (the
// fuzzer's own figures count the descriptions, not the files).
size_t g_largest = 0;
void TellLargest() { std::fprintf(stderr, "largest file built: %zu bytes\n", g_largest); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool stats = std::getenv("QV_FUZZ_STATS") && std::atexit(TellLargest) == 0;
    (void)stats;
    Out file;
    const bool tga = Build(data, size, file);
    if (file.b.size() > g_largest) g_largest = file.b.size();
    if (const char* folder = std::getenv("QV_FUZZ_WRITE_FILES")) {
        char name[64];
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
        std::snprintf(name, sizeof name, "/large_%016llx", static_cast<unsigned long long>(h));
        if (std::FILE* f = std::fopen((std::string(folder) + name).c_str(), "wb")) {
            std::fputc(tga ? 1 : 0, f);
            std::fwrite(file.b.data(), 1, file.b.size(), f);
            std::fclose(f);
        }
    }
    Image image;
    const bool ok = tga ? formats::DecodeTga(file.b.data(), file.b.size(), image)
                        : formats::DecodeBmp(file.b.data(), file.b.size(), image);
    if (ok) {
        if (image.width <= 0 || image.height <= 0) __builtin_trap();
        const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
        if (image.bgra.size() != pixels * 4) __builtin_trap();
        // no more pixels than the file can hold (the densest encodings: 4096
        // a byte for BMP RLE with its skips, 128 for TGA RLE)
        const uint64_t bound = file.b.size() * uint64_t{4096} + (uint64_t{1} << 20);
        if (pixels > bound) __builtin_trap();
    } else if (image.width || image.height || !image.bgra.empty()) {
        __builtin_trap();  // a refused file leaves no picture
    }
    return 0;
}
