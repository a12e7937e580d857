// Image decoding: each BMP and TGA variant written byte by byte, PNG and JPG
// through SDL2_image, and the failures.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/textures.h"

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& raw(std::initializer_list<uint8_t> l) { b.insert(b.end(), l); return *this; }
};

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qv_img_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& b) {
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return p;
    }
    std::filesystem::path dir_;
};

uint32_t Px(const Image& img, int x, int y) {
    const uint8_t* p = &img.bgra[(size_t(y) * img.width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// BMP file + info header (40 bytes); the caller appends masks, palette, pixels.
Bytes BmpHeader(int w, int h, int bpp, uint32_t comp, uint32_t dataOff, uint32_t clrUsed = 0) {
    Bytes b;
    b.raw({'B', 'M'}).u32(0).u32(0).u32(dataOff);
    b.u32(40).u32(uint32_t(w)).u32(uint32_t(h)).u16(1).u16(bpp).u32(comp).u32(0).u32(2835).u32(2835).u32(clrUsed).u32(0);
    return b;
}

TEST_F(ImageTest, Bmp24BottomUpWithRowPadding) {
    Bytes b = BmpHeader(3, 2, 24, 0, 54);
    // bottom row first: blue, green, red; then top row: white, black, grey
    b.raw({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    b.raw({255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0});
    Image img;
    ASSERT_TRUE(LoadImageFile(Write("a.bmp", b.b).c_str(), img));
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(Px(img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Px(img, 2, 0), 0xFF808080u);
    EXPECT_EQ(Px(img, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(Px(img, 2, 1), 0xFFFF0000u);
}

TEST_F(ImageTest, Bmp32TopDownKeepsAlphaAndZeroAlphaMeansOpaque) {
    Bytes b = BmpHeader(2, -1, 32, 0, 54);
    b.raw({1, 2, 3, 128, 4, 5, 6, 0});
    Image img;
    ASSERT_TRUE(LoadImageFile(Write("a.bmp", b.b).c_str(), img));
    EXPECT_EQ(Px(img, 0, 0), 0x80030201u);
    EXPECT_EQ(Px(img, 1, 0), 0x00060504u);
    Bytes x = BmpHeader(1, 1, 32, 0, 54);
    x.raw({10, 20, 30, 0});
    ASSERT_TRUE(LoadImageFile(Write("x.bmp", x.b).c_str(), img));
    EXPECT_EQ(Px(img, 0, 0), 0xFF1E140Au);
}

TEST_F(ImageTest, BmpPalettedOneFourAndEightBits) {
    struct Case {
        int bpp;
        std::vector<uint8_t> rows;  // bottom-up, 4-byte padded, width 4, height 1
        uint32_t expect[4];
    } cases[] = {
        {1, {0x50, 0, 0, 0}, {0xFF000000u | 0x0000FF, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u}},
        {4, {0x01, 0x23, 0, 0}, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF123456u}},
        {8, {3, 2, 1, 0}, {0xFF123456u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
    };
    for (auto& c : cases) {
        // 1-bit: bits 0101 -> colours 0,1,0,1
        uint32_t n = c.bpp == 1 ? 2 : 4;
        Bytes b = BmpHeader(4, 1, c.bpp, 0, 54 + n * 4, n);
        uint32_t pal[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456};
        for (uint32_t i = 0; i < n; ++i) b.u32(pal[i]);
        b.b.insert(b.b.end(), c.rows.begin(), c.rows.end());
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("p.bmp", b.b).c_str(), img)) << c.bpp;
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(img, x, 0), c.bpp == 1 ? (x & 1 ? 0xFF00FF00u : 0xFF0000FFu) : c.expect[x]) << c.bpp << " x=" << x;
    }
}

TEST_F(ImageTest, BmpRle8AndRle4) {
    uint32_t pal[3] = {0x000000, 0xFF0000, 0x0000FF};
    {
        // 4 x 3: bottom row run of 4 x index 1; next row: absolute 3 pixels
        // (2,1,2) then end of line; a delta skips to x=2 of the top row, run 2 x 2.
        Bytes b = BmpHeader(4, 3, 8, 1, 54 + 12, 3);
        for (uint32_t c : pal) b.u32(c);
        b.raw({4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 1});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("r8.bmp", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 2), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 3, 2), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 0, 1), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 1, 1), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 3, 1), 0xFF000000u);  // skipped: index 0
        EXPECT_EQ(Px(img, 1, 0), 0xFF000000u);
        EXPECT_EQ(Px(img, 2, 0), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 3, 0), 0xFF0000FFu);
    }
    {
        // 6 x 1: run of 3 alternating 1,2; absolute 3 pixels (2,1,2); end.
        Bytes b = BmpHeader(6, 1, 4, 2, 54 + 12, 3);
        for (uint32_t c : pal) b.u32(c);
        b.raw({3, 0x12, 0, 3, 0x21, 0x20, 0, 1});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("r4.bmp", b.b).c_str(), img));
        uint32_t want[6] = {0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu};
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(img, x, 0), want[x]) << x;
    }
}

TEST_F(ImageTest, Bmp16Bit555And565) {
    {
        Bytes b = BmpHeader(2, 1, 16, 0, 54);
        b.u16(0x7C00).u16(0x001F);  // red, blue (555)
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("a.bmp", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 1, 0), 0xFF0000FFu);
    }
    {
        Bytes b = BmpHeader(2, 1, 16, 3, 54 + 12);
        b.u32(0xF800).u32(0x07E0).u32(0x001F);
        b.u16(0x07E0).u16(0x8410);  // green; mid grey
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("b.bmp", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0xFF00FF00u);
        EXPECT_EQ(Px(img, 1, 0), 0xFF848284u);
    }
    {
        // A V4-style header (108 bytes) with an alpha mask: 4444.
        Bytes b;
        b.raw({'B', 'M'}).u32(0).u32(0).u32(14 + 108);
        b.u32(108).u32(1).u32(1).u16(1).u16(16).u32(3).u32(0).u32(0).u32(0).u32(0).u32(0);
        b.u32(0x0F00).u32(0x00F0).u32(0x000F).u32(0xF000);
        b.b.resize(14 + 108, 0);
        b.u16(0x8F00);
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("c.bmp", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0x88FF0000u);
    }
}

// TGA header
Bytes Tga(int type, int cmType, int cmFirst, int cmLen, int cmBits, int w, int h, int bpp, int desc) {
    Bytes b;
    b.u8(0).u8(cmType).u8(type).u16(cmFirst).u16(cmLen).u8(cmBits).u16(0).u16(0).u16(w).u16(h).u8(bpp).u8(desc);
    return b;
}

TEST_F(ImageTest, TgaTrueColourBothOriginsAndAlpha) {
    {
        Bytes b = Tga(2, 0, 0, 0, 0, 2, 2, 24, 0);  // bottom-up
        b.raw({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("a.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 1), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 1, 1), 0xFF00FF00u);
        EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 1, 0), 0xFFFFFFFFu);
    }
    {
        Bytes b = Tga(2, 0, 0, 0, 0, 2, 1, 32, 0x28);  // top-down, 8 alpha bits
        b.raw({1, 2, 3, 0, 4, 5, 6, 200});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("b.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0x00030201u);
        EXPECT_EQ(Px(img, 1, 0), 0xC8060504u);
    }
    {
        Bytes b = Tga(2, 0, 0, 0, 0, 2, 1, 16, 0x21);  // 1555
        b.u16(0x7C00).u16(0x83E0);
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("c.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0x00FF0000u);
        EXPECT_EQ(Px(img, 1, 0), 0xFF00FF00u);
    }
    {
        Bytes b = Tga(3, 0, 0, 0, 0, 2, 1, 8, 0x30);  // grey, right-to-left
        b.raw({10, 200});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("d.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0xFFC8C8C8u);
        EXPECT_EQ(Px(img, 1, 0), 0xFF0A0A0Au);
    }
}

TEST_F(ImageTest, TgaRleAndColourMapped) {
    {
        // 3 x 2 RLE, bottom-up: a run of 4 reds crossing the row, then 2 raw.
        Bytes b = Tga(10, 0, 0, 0, 0, 3, 2, 24, 0);
        b.raw({0x83, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("r.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 2, 1), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 1, 0), 0xFF00FF00u);
        EXPECT_EQ(Px(img, 2, 0), 0xFF0000FFu);
    }
    {
        // Colour map of 2 entries starting at index 5, 24-bit; top-down.
        Bytes b = Tga(1, 1, 5, 2, 24, 2, 1, 8, 0x20);
        b.raw({0, 0, 255, 255, 0, 0});
        b.raw({6, 5});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("m.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 1, 0), 0xFFFF0000u);
        // RLE colour-mapped with a 32-bit map
        Bytes c = Tga(9, 1, 0, 1, 32, 3, 1, 8, 0x28);
        c.raw({1, 2, 3, 77});
        c.raw({0x82, 0});
        ASSERT_TRUE(LoadImageFile(Write("n.tga", c.b).c_str(), img));
        EXPECT_EQ(Px(img, 2, 0), 0x4D030201u);
        // an index outside the map is an error
        Bytes e = Tga(1, 1, 5, 2, 24, 1, 1, 8, 0x20);
        e.raw({0, 0, 255, 255, 0, 0, 9});
        EXPECT_FALSE(LoadImageFile(Write("e.tga", e.b).c_str(), img));
    }
}

// A TGA 2.0 extension area with the given attributes type, and the footer
// that points to it, appended to the image data.
void AppendExtension(Bytes& b, int attributesType, uint32_t offset = 0) {
    uint32_t at = static_cast<uint32_t>(b.b.size());
    b.u16(495);
    b.b.resize(at + 494, 0);
    b.u8(attributesType);
    b.u32(offset ? offset : at).u32(0);
    const char sig[] = "TRUEVISION-XFILE.";
    b.b.insert(b.b.end(), sig, sig + 18);
}

// Which alpha a TGA carries, one row per rule: the extension area's
// attributes type when there is one (0 none, 1 and 2 ignore, 3 alpha, 4
// premultiplied), else the descriptor's alpha bits. Two pixels each.
TEST_F(ImageTest, TgaAlphaByAttributesTypeAndAlphaBits) {
    struct Case {
        const char* rule;
        int type, bpp, desc;
        int extension;  // attributes type, -1 none, -2 a footer pointing outside the file
        std::vector<uint8_t> pixels;
        uint32_t want[2];
    };
    const std::vector<uint8_t> two32 = {1, 2, 3, 0, 4, 5, 6, 200};
    const Case cases[] = {
        {"32 bits, 0 alpha bits (utc32)", 2, 32, 0x00, -1, two32, {0xFF030201u, 0xFF060504u}},
        {"32 bits RLE, 0 alpha bits (ctc32)", 10, 32, 0x00, -1, {0x01, 1, 2, 3, 0, 4, 5, 6, 200},
         {0xFF030201u, 0xFF060504u}},
        {"16 bits, 0 alpha bits (utc16)", 2, 16, 0x00, -1, {0x00, 0x7C, 0xE0, 0x83}, {0xFFFF0000u, 0xFF00FF00u}},
        {"16 bits RLE, 0 alpha bits (ctc16)", 10, 16, 0x00, -1, {0x81, 0x00, 0x7C}, {0xFFFF0000u, 0xFFFF0000u}},
        {"32 bits, 8 alpha bits, no extension", 2, 32, 0x08, -1, two32, {0x00030201u, 0xC8060504u}},
        {"16 bits, 1 alpha bit, no extension", 2, 16, 0x01, -1, {0x00, 0x7C, 0xE0, 0x83}, {0x00FF0000u, 0xFF00FF00u}},
        {"attributes 0: no alpha", 2, 32, 0x08, 0, two32, {0xFF030201u, 0xFF060504u}},
        {"attributes 1: undefined, ignore", 2, 32, 0x08, 1, two32, {0xFF030201u, 0xFF060504u}},
        {"attributes 2: undefined, retain (type 2 sample)", 2, 32, 0x00, 2, two32, {0xFF030201u, 0xFF060504u}},
        {"attributes 2 with 16 bits", 2, 16, 0x01, 2, {0x00, 0x7C, 0xE0, 0x83}, {0xFFFF0000u, 0xFF00FF00u}},
        {"attributes 3: alpha", 2, 32, 0x08, 3, two32, {0x00030201u, 0xC8060504u}},
        {"attributes 3 decides over 0 alpha bits", 2, 32, 0x00, 3, two32, {0x00030201u, 0xC8060504u}},
        {"attributes 4: premultiplied", 2, 32, 0x08, 4, {32, 64, 100, 128, 9, 9, 9, 0}, {0x80C78040u, 0x00090909u}},
        {"a footer pointing outside the file is no extension", 2, 32, 0x08, -2, two32, {0x00030201u, 0xC8060504u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Bytes b = Tga(c.type, 0, 0, 0, 0, 2, 1, c.bpp, c.desc);
        b.b.insert(b.b.end(), c.pixels.begin(), c.pixels.end());
        if (c.extension >= 0) AppendExtension(b, c.extension);
        if (c.extension == -2) AppendExtension(b, 0, 1u << 20);
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("a.tga", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), c.want[0]);
        EXPECT_EQ(Px(img, 1, 0), c.want[1]);
    }
}

// RLE with a negative height: rows in file order from the top.
TEST_F(ImageTest, BmpTopDownRle) {
    uint32_t pal[3] = {0x000000, 0xFF0000, 0x0000FF};
    {
        Bytes b = BmpHeader(4, -2, 8, 1, 54 + 12, 3);
        for (uint32_t c : pal) b.u32(c);
        b.raw({4, 1, 0, 0, 0, 2, 2, 0, 2, 2, 0, 1});  // top: 4 x 1; bottom: delta 2, then 2 x 2
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("t8.bmp", b.b).c_str(), img));
        ASSERT_EQ(img.height, 2);
        EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 3, 0), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 1, 1), 0xFF000000u) << "skipped by the delta";
        EXPECT_EQ(Px(img, 2, 1), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 3, 1), 0xFF0000FFu);
    }
    {
        Bytes b = BmpHeader(2, -2, 4, 2, 54 + 12, 3);
        for (uint32_t c : pal) b.u32(c);
        b.raw({2, 0x12, 0, 0, 2, 0x22, 0, 1});
        Image img;
        ASSERT_TRUE(LoadImageFile(Write("t4.bmp", b.b).c_str(), img));
        EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(Px(img, 1, 0), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 0, 1), 0xFF0000FFu);
        EXPECT_EQ(Px(img, 1, 1), 0xFF0000FFu);
    }
}

TEST_F(ImageTest, PngAndJpgThroughSdlImage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    uint32_t* px = static_cast<uint32_t*>(s->pixels);
    for (int i = 0; i < 8; ++i) px[i] = i < 4 ? 0x80FF0000u : 0xFF0000FFu;
    std::string png = (dir_ / "a.png").string(), jpg = (dir_ / "a.jpg").string();
    ASSERT_EQ(IMG_SavePNG(s, png.c_str()), 0);
    for (int i = 0; i < 8; ++i) px[i] = 0xFFFF0000u;  // plain red: no chroma mixing
    ASSERT_EQ(IMG_SaveJPG(s, jpg.c_str(), 95), 0);
    SDL_FreeSurface(s);
    Image img;
    ASSERT_TRUE(LoadImageFile(png.c_str(), img));
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(Px(img, 0, 0), 0x80FF0000u);
    EXPECT_EQ(Px(img, 3, 1), 0xFF0000FFu);
    ASSERT_TRUE(LoadImageFile(jpg.c_str(), img));
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(Px(img, 0, 0) >> 24, 0xFFu);
    EXPECT_GT((Px(img, 0, 0) >> 16) & 255, 240u);
    EXPECT_LT(Px(img, 0, 0) & 255, 16u);
}

TEST_F(ImageTest, GamePathsUseBackslashes) {
    std::filesystem::create_directories(dir_ / "Graphics");
    Bytes b = BmpHeader(1, 1, 24, 0, 54);
    b.raw({0, 0, 255, 0});
    Write("Graphics/x.bmp", b.b);
    std::string game = dir_.string() + "/Graphics\\x.bmp";
    Image img;
    ASSERT_TRUE(LoadImageFile(game.c_str(), img));
    EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
}

TEST_F(ImageTest, BadFilesFail) {
    Bytes trunc = BmpHeader(4, 4, 24, 0, 54);
    trunc.raw({1, 2, 3});
    Bytes hugeBmp = BmpHeader(100000, 100000, 24, 0, 54);
    Bytes badBpp = BmpHeader(1, 1, 7, 0, 54);
    badBpp.raw({0, 0, 0, 0});
    Bytes truncTga = Tga(2, 0, 0, 0, 0, 4, 4, 24, 0);
    Bytes truncRle = Tga(10, 0, 0, 0, 0, 4, 4, 24, 0);
    truncRle.raw({0x83, 1, 2, 3});
    Bytes zeroTga = Tga(2, 0, 0, 0, 0, 0, 4, 24, 0);
    Bytes rleNoData = BmpHeader(4, 4, 8, 1, 5000, 1);
    rleNoData.u32(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"t.bmp", trunc.b},   {"h.bmp", hugeBmp.b}, {"b.bmp", badBpp.b}, {"t.tga", truncTga.b},
        {"r.tga", truncRle.b}, {"z.tga", zeroTga.b}, {"e.png", {}},        {"j.png", {'x', 'y', 'z', 'w'}},
        {"n.bmp", rleNoData.b},
    };
    Image img;
    for (auto& c : cases) {
        EXPECT_FALSE(LoadImageFile(Write(c.name, c.bytes).c_str(), img)) << c.name;
        EXPECT_EQ(img.width, 0);
        EXPECT_TRUE(img.bgra.empty());
    }
    EXPECT_FALSE(LoadImageFile((dir_ / "none.bmp").string().c_str(), img));
    EXPECT_FALSE(LoadImageFile("", img));
}

}  // namespace

// A sheet of cells kept only down to its rows in use: what is kept is the
// top of the whole picture, pixel for pixel, in every row order and with RLE,
// the rest of the file still checked; the alpha rule of a colour map looks
// at every pixel, also those not kept; a height that is no whole number of
// cells, or nothing to cut, keeps the whole picture.
TEST_F(ImageTest, ASheetKeptDownToItsRowsInUseIsTheTopOfTheWholePicture) {
    // 4 x 6 pixels, 3 rows of cells 2 pixels high; each pixel its own colour
    auto pixels = [](Bytes& b, int bpp) {
        for (int i = 0; i < 24; ++i) {
            b.u8(10 * i).u8(255 - i).u8(i * 3);
            if (bpp == 32) b.u8(i == 20 ? 0 : 200);
        }
    };
    struct Case {
        const char* rule;
        Bytes file;
        formats::SheetRows sheet;
        int keptHeight, keptRows;
    };
    std::vector<Case> cases;
    for (int desc : {0x08, 0x28, 0x38}) {  // bottom-up, top-down, top-down right-to-left
        Bytes b = Tga(2, 0, 0, 0, 0, 4, 6, 32, desc);
        pixels(b, 32);
        cases.push_back({"true colour", b, {3, 1}, 2, 1});
        cases.push_back({"two of three rows", b, {3, 2}, 4, 2});
    }
    {
        Bytes b = Tga(10, 0, 0, 0, 0, 4, 6, 24, 0);  // RLE, bottom-up: raw packets of 4 pixels
        for (int row = 0; row < 6; ++row) {
            b.u8(0x03);
            for (int k = 0; k < 4; ++k) b.u8(row * 40 + k).u8(7).u8(9);
        }
        cases.push_back({"RLE", b, {3, 1}, 2, 1});
    }
    {
        Bytes b = Tga(2, 0, 0, 0, 0, 4, 6, 24, 0);
        pixels(b, 24);
        cases.push_back({"a height of no whole cells", b, {4, 1}, 6, 0});
        cases.push_back({"every row in use", b, {3, 3}, 6, 0});
        cases.push_back({"no sheet", b, {}, 6, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string path = Write("sheet.tga", c.file.b);
        Image whole, kept;
        ASSERT_TRUE(LoadImageFile(path.c_str(), whole));
        ASSERT_TRUE(LoadImageFile(path.c_str(), kept, c.sheet));
        EXPECT_EQ(kept.width, 4);
        EXPECT_EQ(kept.height, c.keptHeight);
        EXPECT_EQ(kept.keptRows, c.keptRows);
        ASSERT_EQ(kept.bgra.size(), static_cast<size_t>(4 * c.keptHeight * 4));
        EXPECT_TRUE(std::equal(kept.bgra.begin(), kept.bgra.end(), whole.bgra.begin())) << "the top of the picture";
    }

    // a truncated file is refused also when its missing part is below the rows kept
    {
        Bytes b = Tga(2, 0, 0, 0, 0, 4, 6, 24, 0x20);
        pixels(b, 24);
        b.b.resize(b.b.size() - 5);
        Image img;
        EXPECT_FALSE(LoadImageFile(Write("short.tga", b.b).c_str(), img, {3, 1}));
    }
    // a colour map of 32 bits with 0 alpha bits: opaque only when no pixel at
    // all has alpha; here the one index with alpha is in a row not kept
    {
        Bytes b = Tga(1, 1, 0, 2, 32, 2, 4, 8, 0x20);
        b.raw({1, 2, 3, 0, 4, 5, 6, 128});  // entry 0 no alpha, entry 1 alpha 128
        b.raw({0, 0, 0, 0, 0, 0, 0, 1});    // top-down: the last pixel uses entry 1
        Image whole, kept;
        ASSERT_TRUE(LoadImageFile(Write("map.tga", b.b).c_str(), whole));
        ASSERT_TRUE(LoadImageFile(Write("map.tga", b.b).c_str(), kept, {2, 1}));
        EXPECT_EQ(Px(whole, 0, 0) >> 24, 0u) << "the map's alpha kept";
        EXPECT_EQ(Px(kept, 0, 0), Px(whole, 0, 0)) << "the same rule for the rows kept";
    }
}
