// The texture cache and the screen-space quad drawer, and the bitmap font
// drawn with it. One object, Sprites, for the whole program.
//
// 2D positions and sizes are fractions of the current client area: x from the
// left edge, y from the top edge; positions are centres unless flags say
// otherwise. Colours are 0xAARRGGBB.
#pragma once
#include <array>
#include <string>
#include <vector>
#include <cstdint>

#include "base/types.h"
#include "core/fixed_text.h"
#include "gfx/device.h"

// DrawSprite flags
constexpr uint32_t SPRITE_BLEND = 1;        // alpha-blended, texture x diffuse
constexpr uint32_t SPRITE_PIXEL_EXACT = 8;  // quad takes the texel size of its rectangle

// DrawString flags
constexpr uint32_t TEXT_CENTRE = 1;         // centred on x
constexpr uint32_t TEXT_RIGHT = 2;          // ends at x (wins over TEXT_CENTRE)
constexpr uint32_t TEXT_PIXEL_EXACT = 0x10; // glyphs at their own pixel size
// What a player typed (a name): drawn as typed, never looked up as a text to
// translate, its Windows-1252 letters shown in the language's code page.
constexpr uint32_t TEXT_AS_TYPED = 0x20;
// A text from a file that is no language key (a campaign's name, already in
// the language's code page): drawn as it stands, never translated, never
// taken for an image's name.
constexpr uint32_t TEXT_AS_GIVEN = 0x40;

constexpr unsigned kMaxTextures = 750;
constexpr unsigned kMaxGlyphs = 255;

// Font grid shared by every sheet (cells per row, rows); 16 x 8 at start.
extern int FontColumns;
extern int FontRows;

class CSpriteManager {
public:
    CSpriteManager();
    ~CSpriteManager();

    void SetDevice(WindowHandle window, Device* device);

    // The texture of a file, loaded on first request; nullptr when it cannot
    // be loaded or the table is full.
    Texture* GetTexture(const char* name);
    void LoadTexture(const char* prefix, const char* name);
    // Releases every texture; the table is empty afterwards. Returns 0.
    int DeleteAllTextures();

    void GetClientSize(int& width, int& height) const;
    void GetTextureSize(Texture* texture, int& width, int& height) const;  // 0 x 0 for none

    // One quad centred on (cx, cy) showing (tu0, tv0)-(tu1, tv1) of texture.
    HResult DrawSprite(Texture* texture, float cx, float cy, float w, float h, float tu0, float tv0, float tu1,
                       float tv1, Color colour, uint32_t flags);

    // Bitmap font: selects the sheet, re-reads the symbol list and grid from
    // language.ini; the glyph widths are read by the first call only.
    void LoadFont(const char* name);
    const char* GetFontName() const { return fontFileName.c_str(); }
    int FindSymbol(unsigned char ch) const;  // cell index, or -1
    // The rows of cells the language's symbol list draws from, 0 when it
    // draws from all of them; a font sheet's texture holds only those rows.
    int RowsInUse() const;
    // The same for the language now chosen, read from language.ini (for
    // decoding a sheet ahead, before LoadFont).
    static formats::SheetRows LanguageSheetRows();
    // One cell's size in pixels of the font sheet's texture (0 x 0 without one).
    void FontCellSize(int& width, int& height) const;
    // y is the line's vertical centre, size its height; text is translated
    // first (not with TEXT_AS_TYPED), and a name of a ".png"/".tga" file is
    // drawn as that image.
    int DrawString(float x, float y, float size, Color colour, uint32_t flags, const char* text);
    // How wide DrawString draws a text (a fraction of the client width): the
    // sum of its glyphs' advances in the current font and language, after
    // translation; an image label measures as its image. The text covers
    // [x, x + w] from its anchor x, [x - w / 2, x + w / 2] centred and
    // [x - w, x] right-aligned. 0 for an empty text or without a font sheet.
    float TextWidth(float size, uint32_t flags, const char* text);

    // DrawString's measures: the on-screen width of one font cell at a text
    // size, and each glyph's cell index and advance (at most 255 characters).
    float GlyphCellWidth(float size, uint32_t flags) const;
    float MeasureGlyphs(const char* text, float cellWidth, int* index, float* width) const;
    void ImageLabelSize(Texture* image, float size, uint32_t flags, float& w, float& h) const;
    // The string DrawString draws for text: its translation, or with
    // TEXT_AS_TYPED the typed text in the language's letters.
    void ShownText(uint32_t flags, const char* text, FixedText<256>& out) const;

    Device* device = nullptr;
    Texture* fontTexture = nullptr;
    FixedText<255> fontFileName;
    WindowHandle window = nullptr;
    FixedText<256> symbolList;
    int codePage = 1252;  // the language's "CodePage": what its bytes mean
    std::array<float, kMaxGlyphs> glyphWidths{};
    int widthsLoaded = 0;
    std::array<Texture*, kMaxTextures> textures{};
    std::array<FixedText<255>, kMaxTextures> textureNames{};
    unsigned textureCount = 0;
    // Names GetTexture could not load since the textures were last released:
    // asked for again (every frame, by a menu or a level naming a missing
    // image), they are neither opened nor logged again.
    std::vector<std::string> failedNames;

private:
    bool loadingFont_ = false;  // LoadTexture makes a font sheet (shrunk when drawn)
    int fontRowsInUse_ = -1;    // RowsInUse of the current list and grid (-1: to count)
    std::array<int, 2> countedGrid_{};  // the grid it was counted on
    std::array<int, kMaxTextures> textureRows_{};  // the rows of cells a sheet was asked for, 0: all
};

extern CSpriteManager Sprites;
