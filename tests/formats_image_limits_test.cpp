// BMP and TGA files made to hurt the readers: an RLE run that would carry the
// column past the picture, headers of a few bytes that declare gigabytes of
// pixels, and colour maps whose alpha the descriptor does not count. The
// heap is measured through operator new (the readers' vectors use it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "formats/image.h"

// ---- heap accounting for this program ----

namespace {
std::atomic<size_t> g_live{0}, g_peak{0};

void* Take(size_t n) {
    void* p = std::malloc(n + 16);  // a header keeps the size for the matching delete
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    size_t now = g_live.fetch_add(n) + n;
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}
void Give(void* p) {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_live.fetch_sub(*reinterpret_cast<size_t*>(base));
    std::free(base);
}
}  // namespace

void* operator new(size_t n) { return Take(n); }
void* operator new[](size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v & 255).u8((v >> 8) & 255); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& put(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// A BMP with a 40-byte header, `colours` palette entries (grey levels
// 0, 1, 2 ...), the pixel data right after the palette.
Bytes BmpHeader(int32_t w, int32_t h, int bpp, uint32_t compression, uint32_t colours, size_t dataBytes) {
    const uint32_t offset = 14 + 40 + colours * 4;
    Bytes b;
    b.u8('B').u8('M').u32(static_cast<uint32_t>(offset + dataBytes)).u32(0).u32(offset);
    b.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(static_cast<uint32_t>(bpp));
    b.u32(compression).u32(static_cast<uint32_t>(dataBytes)).u32(2835).u32(2835).u32(colours).u32(0);
    for (uint32_t i = 0; i < colours; ++i) b.u8(i).u8(i).u8(i).u8(0);
    return b;
}

Bytes TgaHeader(int type, int w, int h, int bpp, int desc, int cmType = 0, int cmLen = 0, int cmBits = 0) {
    Bytes b;
    b.u8(0).u8(static_cast<uint32_t>(cmType)).u8(static_cast<uint32_t>(type));
    b.u16(0).u16(static_cast<uint32_t>(cmLen)).u8(static_cast<uint32_t>(cmBits));
    b.u16(0).u16(0).u16(static_cast<uint32_t>(w)).u16(static_cast<uint32_t>(h));
    b.u8(static_cast<uint32_t>(bpp)).u8(static_cast<uint32_t>(desc));
    return b;
}

// The TGA 2.0 footer with no extension area (offset 0), as many tools write it.
void AppendFooterWithoutExtension(Bytes& b) {
    b.u32(0).u32(0);
    const char sig[] = "TRUEVISION-XFILE.";
    b.b.insert(b.b.end(), sig, sig + 18);
}

struct Decoded {
    bool ok;
    Image image;
    size_t peak;  // heap above what was held before the decode
};

Decoded Decode(const Bytes& file, bool tga) {
    Decoded d;
    size_t before = g_live.load();
    g_peak.store(before);
    d.ok = tga ? formats::DecodeTga(file.b.data(), file.b.size(), d.image)
               : formats::DecodeBmp(file.b.data(), file.b.size(), d.image);
    d.peak = g_peak.load() - before;
    return d;
}

uint32_t Pixel(const Image& img, int x, int y) {
    const uint8_t* p = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
    return static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// An RLE8 bitmap whose only row is one run after another with no line end:
// 8.5 million runs of 255 pixels carry the column past 2^31. The column
// counter used to overflow and the next store landed 2 GiB before the
// pixels (a crash at start, from any texture name); now the pixels beyond
// the right edge are dropped until the line ends.
TEST(ImageLimits, RleRunsPastTheRightEdgeStayInThePicture) {
    constexpr size_t kRuns = 8500000;
    std::vector<uint8_t> runs(kRuns * 2);
    for (size_t i = 0; i < kRuns; ++i) {
        runs[2 * i] = 255;
        runs[2 * i + 1] = static_cast<uint8_t>(1 + i % 3);
    }
    // a last run of index 4 after the overflow point, then the end of the picture
    runs.insert(runs.end(), {255, 4, 0, 1});
    Bytes file = BmpHeader(16, 2, 8, 1, 5, runs.size());
    file.put(runs);
    ASSERT_GT(kRuns * 255, size_t{1} << 31);  // past what an int column holds
    Decoded d = Decode(file, false);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.image.width, 16);
    // the bottom row (stored first) holds the first run's pixels; the top row
    // was never reached
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(Pixel(d.image, x, 1), 0xFF010101u) << x;
        EXPECT_EQ(Pixel(d.image, x, 0), 0xFF000000u) << x;
    }
    // absolute runs (literal pixels) past the edge, and deltas past both edges
    Bytes more = BmpHeader(4, 2, 8, 1, 4, 0);
    std::vector<uint8_t> lit = {0, 6, 1, 2, 3, 1, 2, 3, 0, 2, 255, 255, 0, 2, 255, 255, 2, 1, 0, 1};
    more.put(lit);
    d = Decode(more, false);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(Pixel(d.image, 0, 1), 0xFF010101u);
    EXPECT_EQ(Pixel(d.image, 3, 1), 0xFF010101u);  // the literal's fourth of six
}

// Files of a few bytes that declare the largest picture: nothing is
// allocated for pixels the file cannot hold (an 18-byte TGA took 2 GiB, a
// 54-byte BMP 1 GiB, and start-up decodes four at once).
TEST(ImageLimits, TinyHeadersAllocateOnlyWhatTheFileCanHold) {
    struct Case {
        const char* what;
        Bytes file;
        bool tga;
    };
    std::vector<Case> cases;
    cases.push_back({"TGA true colour, 18 bytes", TgaHeader(2, 16384, 16384, 32, 8), true});
    cases.push_back({"TGA true colour RLE, 18 bytes", TgaHeader(10, 16384, 16384, 32, 8), true});
    cases.push_back({"TGA grey RLE, one packet", TgaHeader(11, 16384, 16384, 8, 0).u8(0xFF).u8(7), true});
    {
        Bytes b = TgaHeader(9, 16384, 16384, 8, 0, 1, 2, 32);
        b.u32(0xFF102030).u32(0x80405060).u8(0xFF).u8(1);
        cases.push_back({"TGA colour-mapped RLE, one packet", b, true});
    }
    cases.push_back({"BMP 24 bits, 54 bytes", BmpHeader(16384, 16384, 24, 0, 0, 0), false});
    cases.push_back({"BMP 32 bits top-down, 54 bytes", BmpHeader(16384, -16384, 32, 0, 0, 0), false});
    {
        Bytes b = BmpHeader(16384, 16384, 8, 1, 1, 2);
        b.u8(0).u8(1);  // the end of the picture at once
        cases.push_back({"BMP RLE8, 60 bytes", b, false});
    }
    {
        Bytes b = BmpHeader(16384, 16384, 4, 2, 2, 4);
        b.u8(255).u8(0x12).u8(0).u8(1);
        cases.push_back({"BMP RLE4, 66 bytes", b, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = Decode(c.file, c.tga);
        EXPECT_FALSE(d.ok);
        EXPECT_LE(d.peak, 64u * 1024 + 8 * c.file.b.size()) << "peak heap " << d.peak;
        EXPECT_TRUE(d.image.bgra.empty());
    }
}

// What real files hold still reads: a large RLE8 picture written as an
// encoder writes it (runs of 255 and a line end per row), a small picture
// that ends at once (every pixel index 0), and a TGA RLE run of 128 pixels
// per packet, the densest the format has.
TEST(ImageLimits, RealFilesWithinTheBoundsStillRead) {
    {
        const int w = 4096, h = 4096;
        std::vector<uint8_t> rle;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; x += 255) rle.insert(rle.end(), {static_cast<uint8_t>(std::min(255, w - x)), 2});
            rle.insert(rle.end(), {0, 0});
        }
        rle.insert(rle.end(), {0, 1});
        Bytes b = BmpHeader(w, h, 8, 1, 3, rle.size());
        b.put(rle);
        Decoded d = Decode(b, false);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image.width, w);
        EXPECT_EQ(Pixel(d.image, w - 1, 0), 0xFF020202u);
        EXPECT_EQ(Pixel(d.image, 0, h - 1), 0xFF020202u);
    }
    {
        Bytes b = BmpHeader(1024, 1024, 8, 1, 1, 2);
        b.u8(0).u8(1);
        Decoded d = Decode(b, false);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(Pixel(d.image, 512, 512), 0xFF000000u);
    }
    {
        const int w = 1024, h = 1024;
        Bytes b = TgaHeader(10, w, h, 24, 0);
        for (int i = 0; i < w * h / 128; ++i) b.u8(0xFF).u8(1).u8(2).u8(3);
        Decoded d = Decode(b, true);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(Pixel(d.image, w - 1, h - 1), 0xFF030201u);
    }
}

// A colour-mapped TGA with a 32-bit map carries its alpha in the map; the
// descriptor's alpha bits count those of the pixels (the indices), so its 0
// does not make the picture opaque. Files of this kind (0 alpha bits, a 2.0
// footer without an extension area) came out opaque where every other
// reader shows them transparent. A map whose alpha is 0 everywhere is a map
// of X8R8G8B8 entries and stays opaque; an extension area still decides.
TEST(ImageLimits, ColourMapsOfThirtyTwoBitsKeepTheirAlpha) {
    struct Case {
        const char* what;
        int type;  // 1 plain, 9 RLE
        uint32_t map[2];
        bool footer;
        int attributes;  // -1: no extension area
        uint32_t want[4];
    };
    const uint32_t clear = 0x00112233u, solid = 0xFF445566u, half = 0x80778899u;
    const Case cases[] = {
        {"plain, 0 alpha bits, no footer", 1, {clear, half}, false, -1, {clear, half, half, clear}},
        {"plain, 0 alpha bits, a footer without extension", 1, {clear, half}, true, -1, {clear, half, half, clear}},
        {"RLE, 0 alpha bits, a footer without extension", 9, {clear, solid}, true, -1, {clear, solid, solid, clear}},
        {"a map whose alpha is 0 everywhere", 1, {0x00112233u, 0x00445566u}, false, -1,
         {0xFF112233u, 0xFF445566u, 0xFF445566u, 0xFF112233u}},
        {"an extension area: no alpha", 1, {clear, half}, true, 0,
         {0xFF112233u, 0xFF778899u, 0xFF778899u, 0xFF112233u}},
        {"an extension area: alpha", 1, {clear, half}, true, 3, {clear, half, half, clear}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = TgaHeader(c.type, 2, 2, 8, 0x20, 1, 2, 32);  // top-down, 0 alpha bits
        for (uint32_t m : c.map) b.u32(m);
        if (c.type == 1) {
            b.u8(0).u8(1).u8(1).u8(0);
        } else {
            b.u8(0x00).u8(0).u8(0x81).u8(1).u8(0x00).u8(0);  // raw 0, a run of two 1s, raw 0
        }
        if (c.attributes >= 0) {
            const uint32_t at = static_cast<uint32_t>(b.b.size());
            b.u16(495);
            b.b.resize(at + 494, 0);
            b.u8(static_cast<uint32_t>(c.attributes));
            b.u32(at).u32(0);
            const char sig[] = "TRUEVISION-XFILE.";
            b.b.insert(b.b.end(), sig, sig + 18);
        } else if (c.footer) {
            AppendFooterWithoutExtension(b);
        }
        Decoded d = Decode(b, true);
        ASSERT_TRUE(d.ok);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(d.image, i % 2, i / 2), c.want[i]) << i;
    }
}

}  // namespace
