// The bitmap font: language.ini keys, glyph geometry, alignment, image labels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "ui/sprite_manager.h"

namespace {

using uitest::Count;
using uitest::Log;

// A 256 x 128 sheet: 16 x 8 cells of 16 x 16 pixels. At size 0.1 on 800 x 600
// one cell is S = 0.1 * (16 / 800) / (16 / 600) = 0.075 wide.
constexpr float kSize = 0.1f;
constexpr float kS = 0.075f;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        FontColumns = 16;
        FontRows = 8;
        sm = std::make_unique<CSpriteManager>();
        sm->SetDevice(nullptr, &dev);
        uitest::WriteTga("Graphics/font.tga", 256, 128);
    }
    void Language(const std::string& extra) {
        uitest::WriteLanguage("SymbolList=ABCDEFGHIJKLMNOPQRSTUVWXYZ_\r\n"
                              "Line01_Width=16,8,12,16,16,16,16,16,16,16,16,16,16,16,16,16\r\n"
                              "Line02_Width=16,16,16,16,16,16,16,16,16,16,16,4\r\n" +
                              extra);
    }
    // Centre of a recorded quad in client fractions.
    float CentreX(size_t i) const {
        const SpriteVertex* v = dev.draws[i].Vertices<SpriteVertex>();
        return ((v[0].x + v[1].x) / 2 + 0.5f) / 800.0f;
    }
    float CentreY(size_t i) const {
        const SpriteVertex* v = dev.draws[i].Vertices<SpriteVertex>();
        return ((v[0].y + v[2].y) / 2 + 0.5f) / 600.0f;
    }
    float WidthPx(size_t i) const {
        const SpriteVertex* v = dev.draws[i].Vertices<SpriteVertex>();
        return v[1].x - v[0].x;
    }
    float HeightPx(size_t i) const {
        const SpriteVertex* v = dev.draws[i].Vertices<SpriteVertex>();
        return v[0].y - v[2].y;
    }
    void Draw(float x, uint32_t flags, const char* text) {
        dev.ClearLog();
        sm->DrawString(x, 0.5f, kSize, 0xFFFFFFFFu, flags, text);
    }

    uitest::TempDir dir;
    RecordingDevice dev;
    std::unique_ptr<CSpriteManager> sm;
};

TEST_F(FontTest, LoadFontReadsListGridAndWidths) {
    Language("SYMBOLS_IN_ROW=16\r\nSYMBOLS_IN_COL=8\r\n");
    sm->LoadFont("Graphics\\font.tga");
    EXPECT_EQ(sm->GetFontName(), std::string("Graphics\\font.tga"));
    ASSERT_NE(sm->fontTexture, nullptr);
    EXPECT_EQ(sm->FindSymbol('A'), 0);
    EXPECT_EQ(sm->FindSymbol('R'), 17);
    EXPECT_EQ(sm->FindSymbol('a'), -1);
    EXPECT_EQ(sm->FindSymbol(0), -1);
    EXPECT_FLOAT_EQ(sm->glyphWidths[0], 1.0f);
    EXPECT_FLOAT_EQ(sm->glyphWidths[1], 0.5f);
    EXPECT_FLOAT_EQ(sm->glyphWidths[27], 0.25f);
    EXPECT_FLOAT_EQ(sm->glyphWidths[28], 0.0f);
    EXPECT_EQ(sm->widthsLoaded, 1);
}

TEST_F(FontTest, GridChangesOnlyWhenBothKeysParse) {
    struct Case {
        const char* keys;
        int columns, rows;
    } cases[] = {
        {"SYMBOLS_IN_ROW=10\r\n", 16, 8},
        {"SYMBOLS_IN_ROW=10\r\nSYMBOLS_IN_COL=abc\r\n", 16, 8},
        {"SYMBOLS_IN_ROW=10\r\nSYMBOLS_IN_COL=4\r\n", 10, 4},
        {"SYMBOLS_IN_ROW=0\r\nSYMBOLS_IN_COL=4\r\n", 16, 8},  // no grid without cells
    };
    for (const Case& c : cases) {
        FontColumns = 16;
        FontRows = 8;
        Language(c.keys);
        sm->LoadFont("Graphics\\font.tga");
        EXPECT_EQ(FontColumns, c.columns) << c.keys;
        EXPECT_EQ(FontRows, c.rows) << c.keys;
    }
}

TEST_F(FontTest, WidthsAreReadOnceAndRowKeysAreNumberedFromOne) {
    std::string rows;
    for (int r = 1; r <= 12; ++r) {
        char line[64];
        std::snprintf(line, sizeof line, r < 10 ? "Line0%d_Width=%d\r\n" : "Line%d_Width=%d\r\n", r, r);
        rows += line;
    }
    uitest::WriteLanguage("SYMBOLS_IN_ROW=16\r\nSYMBOLS_IN_COL=12\r\n" + rows);
    sm->LoadFont("Graphics\\font.tga");
    for (int r = 1; r <= 12; ++r) EXPECT_FLOAT_EQ(sm->glyphWidths[(r - 1) * 16], r / 16.0f) << r;

    // a second sheet keeps the widths of the first, but takes the new list
    uitest::WriteTga("Graphics/font2.tga", 128, 64);
    uitest::WriteLanguage("SymbolList=xyz\r\nLine01_Width=3\r\n");
    sm->LoadFont("Graphics\\font2.tga");
    EXPECT_FLOAT_EQ(sm->glyphWidths[0], 1 / 16.0f);
    EXPECT_EQ(sm->FindSymbol('y'), 1);
    EXPECT_EQ(sm->GetFontName(), std::string("Graphics\\font2.tga"));
}

TEST_F(FontTest, BadWidthFieldEndsItsRowOnly) {
    uitest::WriteLanguage(
        "SYMBOLS_IN_ROW=4\r\nSYMBOLS_IN_COL=2\r\n"
        "Line01_Width=16,x,8,8\r\nLine02_Width=4,4,4,4,4,4\r\n");
    sm->LoadFont("Graphics\\font.tga");
    EXPECT_EQ(Count(Log(), "Can't load symbol width from 'language.ini'"), 1);
    EXPECT_FLOAT_EQ(sm->glyphWidths[0], 1.0f);
    EXPECT_FLOAT_EQ(sm->glyphWidths[1], 0.0f);
    EXPECT_FLOAT_EQ(sm->glyphWidths[2], 0.0f);
    // the second row starts at cell 4; its fields past the fourth are ignored
    for (int k = 4; k < 8; ++k) EXPECT_FLOAT_EQ(sm->glyphWidths[k], 0.25f) << k;
    EXPECT_FLOAT_EQ(sm->glyphWidths[8], 0.0f);
}

TEST_F(FontTest, MoreCellsThanTheWidthTableAreCutAtItsEnd) {
    std::string rows = "SYMBOLS_IN_ROW=32\r\nSYMBOLS_IN_COL=16\r\n";
    std::string all16;
    for (int k = 0; k < 32; ++k) all16 += k ? ",16" : "16";
    for (int r = 1; r <= 16; ++r) {
        char key[32];
        std::snprintf(key, sizeof key, r < 10 ? "Line0%d_Width=" : "Line%d_Width=", r);
        rows += key + all16 + "\r\n";
    }
    uitest::WriteLanguage(rows);
    sm->LoadFont("Graphics\\font.tga");
    EXPECT_EQ(FontColumns, 32);
    EXPECT_EQ(FontRows, 16);
    EXPECT_FLOAT_EQ(sm->glyphWidths[254], 1.0f);
}

TEST_F(FontTest, MissingKeysGiveAnEmptyListAndNoGlyphs) {
    uitest::WriteLanguage("");
    sm->LoadFont("Graphics\\font.tga");
    EXPECT_EQ(FontColumns, 16);
    EXPECT_EQ(FontRows, 8);
    EXPECT_EQ(sm->FindSymbol('A'), -1);
    Draw(0.5f, 0, "ABC");
    EXPECT_TRUE(dev.draws.empty());
}

TEST_F(FontTest, CellSeventeenTextureRectangle) {
    Language("");
    sm->LoadFont("Graphics\\font.tga");
    Draw(0.5f, 0, "R");
    ASSERT_EQ(dev.draws.size(), 1u);
    const RecordedDraw& d = dev.draws[0];
    const SpriteVertex* v = d.Vertices<SpriteVertex>();
    // the list's 27 letters use the sheet's first two rows of cells, so its
    // texture holds only those (256 x 32); vertex 2 is the top-left corner,
    // vertex 1 the bottom-right one
    ASSERT_NE(sm->fontTexture, nullptr);
    EXPECT_EQ(sm->fontTexture->KeptRows(), 2);
    EXPECT_EQ(sm->fontTexture->Height(), 32);
    EXPECT_FLOAT_EQ(v[2].u, 1 / 16.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.94f / 16.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.08f / 2.0f);
    EXPECT_FLOAT_EQ(v[1].v, 2 / 2.0f);
    EXPECT_EQ(d.texture, sm->fontTexture);
    // the quad is one cell: S wide and size high
    EXPECT_NEAR(WidthPx(0), kS * 800, 1e-3);
    EXPECT_NEAR(HeightPx(0), kSize * 600, 1e-3);
    EXPECT_NEAR(CentreY(0), 0.5f, 1e-6);
}

// A sheet's texture holds only the rows of cells its language draws from:
// the cells of the first place of each byte (later places are fillers that
// are never drawn). A language that draws from more rows, chosen later,
// gets the sheet again with those rows, and its glyphs from the right cells.
TEST_F(FontTest, TheSheetHoldsTheRowsItsLanguageDrawsFrom) {
    struct Case {
        const char* rule;
        std::string list;  // 16 cells a row, 8 rows
        int keptRows;      // 0: the whole sheet
        int height;
    } cases[] = {
        {"one row", "ABCDEFGHIJKLMNOP", 1, 16},
        {"three rows", std::string(40, 'A').replace(0, 3, "XYZ") + "Q", 3, 48},
        {"fillers past the last letter are never drawn", "ABC" + std::string(100, 'A'), 1, 16},
        {"the last row in use: the whole sheet", std::string(127, 'A') + "Q", 0, 128},
        {"no letters at all: the whole sheet", "", 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        sm = std::make_unique<CSpriteManager>();
        sm->SetDevice(nullptr, &dev);
        uitest::WriteLanguage("SymbolList=" + c.list + "\r\n");
        sm->LoadFont("Graphics\\font.tga");
        ASSERT_NE(sm->fontTexture, nullptr);
        EXPECT_EQ(sm->fontTexture->KeptRows(), c.keptRows);
        EXPECT_EQ(sm->fontTexture->Height(), c.height);
        EXPECT_EQ(sm->fontTexture->Width(), 256);
        sm->DeleteAllTextures();
    }

    // switching to a language whose letters reach further down the sheet
    uitest::WriteLanguage("SymbolList=ABC\r\n");
    sm->LoadFont("Graphics\\font.tga");
    ASSERT_EQ(sm->fontTexture->Height(), 16);
    uitest::WriteLanguage("SymbolList=" + std::string(70, 'A') + "R\r\n");  // R in cell 70: row 4 (of 0..7)
    sm->LoadFont("Graphics\\font.tga");
    ASSERT_NE(sm->fontTexture, nullptr);
    EXPECT_EQ(sm->fontTexture->KeptRows(), 5);
    EXPECT_EQ(sm->fontTexture->Height(), 80);
    EXPECT_EQ(sm->textureCount, 1u) << "the sheet made again in its own slot";
    dev.draws.clear();
    sm->DrawString(0.5f, 0.5f, kSize, 0xFFFFFFFF, 0, "R");
    ASSERT_EQ(dev.draws.size(), 1u);
    const SpriteVertex* v = dev.draws[0].Vertices<SpriteVertex>();
    EXPECT_EQ(dev.draws[0].texture, sm->fontTexture);
    EXPECT_FLOAT_EQ(v[2].u, 6 / 16.0f);  // cell 70: column 6, row 4 of the five held
    EXPECT_FLOAT_EQ(v[2].v, 4.08f / 5.0f);
    EXPECT_FLOAT_EQ(v[1].v, 5 / 5.0f);
    // the glyph keeps its size on screen: one cell of 16 pixels
    EXPECT_NEAR((v[1].x - v[2].x) / 800.0f, kS, 1e-4);
}

TEST_F(FontTest, TwoGlyphsWithEachAlignment) {
    Language("");
    sm->LoadFont("Graphics\\font.tga");
    const float a = kS, b = kS / 2;  // widths 16 and 8
    struct Case {
        uint32_t flags;
        float shift;
    } cases[] = {{0, 0}, {TEXT_CENTRE, -(a + b) / 2}, {TEXT_RIGHT, -(a + b)}, {TEXT_CENTRE | TEXT_RIGHT, -(a + b)}};
    for (const Case& c : cases) {
        Draw(0.3f, c.flags, "AB");
        ASSERT_EQ(dev.draws.size(), 2u) << c.flags;
        EXPECT_NEAR(CentreX(0), 0.3f + a / 2 + c.shift, 1e-5) << c.flags;
        EXPECT_NEAR(CentreX(1), 0.3f + a + b / 2 + c.shift, 1e-5) << c.flags;
    }
}

TEST_F(FontTest, ASpaceNotInTheListAdvancesHalfACell) {
    Language("");
    sm->LoadFont("Graphics\\font.tga");
    const float a = kS, b = kS / 2;
    Draw(0.2f, 0, "A B");
    ASSERT_EQ(dev.draws.size(), 2u);
    EXPECT_NEAR(CentreX(1) - CentreX(0), kS / 2 + (kS / 2 + b) / 2, 1e-5);
    EXPECT_NEAR(CentreX(0), 0.2f + a / 2, 1e-5);
    // centred, the space counts S / 2 in the total
    Draw(0.2f, TEXT_CENTRE, "A B");
    EXPECT_NEAR(CentreX(0), 0.2f + a / 2 - (a + kS / 2 + b) / 2, 1e-5);
}

TEST_F(FontTest, PixelExactGlyphs) {
    Language("");
    sm->LoadFont("Graphics\\font.tga");
    Draw(0.25f, TEXT_PIXEL_EXACT, "AB");
    ASSERT_EQ(dev.draws.size(), 2u);
    // pen in cells of 16 pixels; quads at the texel size of their rectangle
    EXPECT_NEAR(CentreX(0) * 800, 0.25f * 800 + 8, 1e-3);
    EXPECT_NEAR(CentreX(1) * 800, 0.25f * 800 + 16 + 4, 1e-3);
    EXPECT_NEAR(WidthPx(0), 0.94f * 16, 1e-3);
    EXPECT_NEAR(HeightPx(0), 0.92f * 16, 1e-3);
}

TEST_F(FontTest, GlyphStatesAndWhatIsLeftAfterwards) {
    Language("");
    sm->LoadFont("Graphics\\font.tga");
    dev.SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
    Draw(0.5f, 0, "A");
    ASSERT_EQ(dev.draws.size(), 1u);
    const RecordedDraw& d = dev.draws[0];
    EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.State(RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(d.State(RenderState::DestBlend), Blend::InvSrcAlpha);
    EXPECT_EQ(d.Stage(StageState::ColorOp), TexOp::Modulate);
    EXPECT_EQ(d.Stage(StageState::AlphaOp), TexOp::Modulate);
    EXPECT_EQ(dev.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(dev.Stage(0, StageState::ColorOp), TexOp::Modulate);
}

TEST_F(FontTest, TextIsTranslatedFirst) {
    Language("Hello=AB\r\n");
    sm->LoadFont("Graphics\\font.tga");
    Draw(0.5f, 0, "Hello");
    EXPECT_EQ(dev.draws.size(), 2u);  // "Hello" itself would be 1 glyph (H) and four unknown letters
    Draw(0.5f, 0, "CDE");
    EXPECT_EQ(dev.draws.size(), 3u);
}

TEST_F(FontTest, EmptyTextNoFontAndOverlongText) {
    Language("");
    Draw(0.5f, 0, "ABC");  // no sheet selected yet
    EXPECT_TRUE(dev.draws.empty());
    sm->LoadFont("Graphics\\font.tga");
    Draw(0.5f, 0, "");
    EXPECT_TRUE(dev.draws.empty());
    std::string lots(300, 'A');
    Draw(0.0f, 0, lots.c_str());
    EXPECT_EQ(dev.draws.size(), 255u);
    // a sheet that does not load draws no glyphs
    sm->LoadFont("Graphics\\nosuch.tga");
    Draw(0.5f, 0, "ABC");
    EXPECT_TRUE(dev.draws.empty());
}

// TextWidth is the width DrawString covers: the advances of the glyphs it
// draws (a space not in the list half a cell), the translation's, or the
// image label's; the glyphs drawn centred start w / 2 left of the anchor.
TEST_F(FontTest, TextWidthIsWhatDrawStringCovers) {
    uitest::WriteTga("Graphics/title.tga", 80, 40);
    Language("Hello=BA\r\nTitle=Graphics\\title.tga\r\n");
    EXPECT_EQ(sm->TextWidth(kSize, 0, "AB"), 0.0f);  // no font sheet yet
    sm->LoadFont("Graphics\\font.tga");
    const float a = kS, b = kS / 2;  // widths 16 and 8
    EXPECT_NEAR(sm->TextWidth(kSize, 0, "AB"), a + b, 1e-6);
    EXPECT_NEAR(sm->TextWidth(kSize, TEXT_CENTRE, "A B"), a + kS / 2 + b, 1e-6);
    EXPECT_NEAR(sm->TextWidth(kSize / 2, 0, "AB"), (a + b) / 2, 1e-6);
    EXPECT_NEAR(sm->TextWidth(kSize, 0, "Hello"), b + a, 1e-6);                 // its translation "BA"
    EXPECT_NEAR(sm->TextWidth(kSize, TEXT_PIXEL_EXACT, "AB"), 24 / 800.0f, 1e-6);  // cells at their pixel size
    EXPECT_NEAR(sm->TextWidth(kSize, 0, "Title"), 0.15f, 1e-6);                 // the image, as drawn
    EXPECT_EQ(sm->TextWidth(kSize, 0, ""), 0.0f);
    for (const char* text : {"AB", "ABBA C", "Hello"}) {
        const float w = sm->TextWidth(kSize, TEXT_CENTRE, text);
        Draw(0.4f, TEXT_CENTRE, text);
        ASSERT_FALSE(dev.draws.empty()) << text;
        // the first glyph's cell is centred half its advance right of the text's left end
        const float first = std::string(text) == "Hello" ? b : a;
        EXPECT_NEAR(CentreX(0), 0.4f - w / 2 + first / 2, 1e-5) << text;
    }
}

TEST_F(FontTest, ImageLabels) {
    uitest::WriteTga("Graphics/title.tga", 80, 40);
    Language("Title=Graphics\\title.tga\r\n");
    sm->LoadFont("Graphics\\font.tga");
    // 0.1 high keeps the 2:1 image's proportions on a 4:3 client: 0.15 wide
    const float w = 0.15f;
    struct Case {
        uint32_t flags;
        float centre, wpx, hpx;
    } cases[] = {
        {0, 0.5f + w / 2, 120, 60},
        {TEXT_CENTRE, 0.5f, 120, 60},
        {TEXT_RIGHT | TEXT_CENTRE, 0.5f - w / 2, 120, 60},
        {TEXT_CENTRE | TEXT_PIXEL_EXACT, 0.5f, 80, 40},
    };
    for (const Case& c : cases) {
        Draw(0.5f, c.flags, "Title");
        ASSERT_EQ(dev.draws.size(), 1u) << c.flags;
        const RecordedDraw& d = dev.draws[0];
        EXPECT_EQ(static_cast<RecordedTexture*>(d.texture)->Width(), 80);
        EXPECT_NEAR(CentreX(0), c.centre, 1e-5) << c.flags;
        EXPECT_NEAR(WidthPx(0), c.wpx, 1e-3) << c.flags;
        EXPECT_NEAR(HeightPx(0), c.hpx, 1e-3) << c.flags;
        EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 1u);
    }
    // a name of an image file drawn directly, and one that does not load
    Draw(0.5f, TEXT_CENTRE, "Graphics\\title.tga");
    EXPECT_EQ(dev.draws.size(), 1u);
    Draw(0.5f, TEXT_CENTRE, "Graphics\\gone.png");
    ASSERT_EQ(dev.draws.size(), 1u);
    EXPECT_EQ(dev.draws[0].texture, nullptr);
    EXPECT_NEAR(WidthPx(0), 0.0f, 1e-6);
}

}  // namespace
