// The texture cache, the screen-space quad, and the bitmap font on top of it.
#include "ui/sprite_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "gfx/textures.h"
#include "platform/files.h"
#include "platform/window.h"
#include "formats/code_pages.h"
#include "ui/number_text.h"

// Keeps loaded textures in a table searched by name, draws them as quads placed in fractions of
// the client area, and sets text from a font sheet with the same quads. GetTexture looks in the
// table, then among the names that failed, and only then has LoadTexture append a slot. LoadFont
// goes through GetTexture as well, after it has settled the symbol list and the grid, because the
// sheet's texture depends on both. DrawString and TextWidth share ShownText, ImageLabelSize and
// MeasureGlyphs, so a change to one of these affects measuring and drawing alike. SetDevice has to
// come before loading or drawing, and LoadFont before text.
CSpriteManager Sprites;

int FontColumns = 16;
int FontRows = 8;

namespace {

// A client area or texture of size 0 gives 0 here instead of an infinity that would spread through
// the layout.
float SafeDiv(float a, float b) { return b != 0 ? a / b : 0.0f; }

// "SYMBOLS_IN_ROW" style values: a leading decimal integer.
bool ParseInt(const char* text, int& out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // A digit is required because strtol returns 0 for text without a number, which could not be
    // told from a real 0.
    if (!(*p >= '0' && *p <= '9')) return false;
    long v = std::strtol(start, nullptr, 10);
    // strtol saturates on overflow, so this range check catches such numbers too; out keeps its
    // old value on failure.
    if (v < -100000 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

CSpriteManager::CSpriteManager() = default;

CSpriteManager::~CSpriteManager() {
    // The device may be gone by now (program exit); the textures died with it.
}

// The texture table is left as it is. DeleteAllTextures releases through the current device, so
// textures of an old device have to be released before a new one is set here.
void CSpriteManager::SetDevice(WindowHandle w, Device* d) {
    window = w;
    device = d;
    failedNames.clear();  // what failed may load on this device
}

namespace {
// Bounds the list that GetTexture scans on each miss. Once it is full, further failing names are
// tried and logged again on each request.
constexpr size_t kMaxFailedNames = 64;
}  // namespace

Texture* CSpriteManager::GetTexture(const char* name) {
    if (!name || !name[0]) return nullptr;  // no file has an empty name
    for (unsigned i = 0; i < textureCount; ++i)
        if (textureNames[i] == name) return textures[i];
    for (const std::string& n : failedNames)
        if (n == name) return nullptr;  // failed before: not opened again every frame
    // Noted before loading: a name refused because the table was full, or because there is no
    // device, says nothing about the file and must not be remembered as failed.
    const bool full = textureCount >= kMaxTextures;
    LoadTexture("", name);
    // LoadTexture returns nothing, so success shows only in the last slot now bearing this name.
    if (textureCount > 0 && textureNames[textureCount - 1] == name) return textures[textureCount - 1];
    if (!full && device && failedNames.size() < kMaxFailedNames) failedNames.emplace_back(name);
    return nullptr;
}

// Appends the texture of prefix + name to the table. Each failure is logged and leaves the table
// unchanged; a name already loaded returns silently.
void CSpriteManager::LoadTexture(const char* prefix, const char* name) {
    if (textureCount >= kMaxTextures) {
        LogMessage("Overflow error: maximum textures count");
        return;
    }
    if (!prefix) prefix = "";
    if (!name) name = "";
    // Built with room to spare, so that a name too long for a slot is seen.
    FixedText<512> full;
    full.assign(prefix);
    full.append(name);
    // Measured on the two inputs rather than on the joined text, so the answer holds even if the
    // joined text was itself cut.
    bool fits = std::strlen(prefix) + std::strlen(name) < textureNames[0].capacity();
    if (fits) {
        for (unsigned i = 0; i < textureCount; ++i)
            if (textureNames[i] == full.c_str()) return;
    }
    FixedText<1024> line;
    Texture* t = nullptr;
    // A name longer than a slot holds is refused: cut short it would name
    // another file, and could never be found again by its own name.
    // Names come from files (menus, missions, the language file): one that
    // leads out of the game's folders ("..\\..\\x", "\\etc\\x") is never opened.
    std::string inside;
    const bool confined = plat::ConfineName("", full.c_str(), inside);
    if (fits && confined && device) {
        TextureOptions options;
        options.mipLevels = 5;
        options.shrunk = loadingFont_;  // a sheet's cells are drawn smaller than they are
        if (loadingFont_) {
            // only the rows of cells the language's letters use
            options.sheet = {FontRows, fontRowsInUse_};
        }
        // one texture per file for everyone who draws it (the mesh registry too)
        t = AcquireFileTexture(device, full.c_str(), options);
    }
    if (!t) {
        // The first reason that applies is logged; this one remains when the file exists but no
        // texture came of it. A name ending in a slash skips the "outside" reason, so that it is
        // reported as lacking a file name.
        const char* why = "not an image that can be read";
        size_t len = std::strlen(full.c_str());
        if (!fits)
            why = "the name is too long";
        else if (len > 0 && !confined && full.c_str()[len - 1] != '\\' && full.c_str()[len - 1] != '/')
            why = "the name leads outside the game's folders";
        else if (len == 0 || full.c_str()[len - 1] == '\\' || full.c_str()[len - 1] == '/')
            why = "no file name after the folder";
        else if (!device)
            why = "no graphics device";
        else if (!plat::FileExists(full.c_str()))
            why = "no such file";
        line.format("Loading image: '%s' ... FAILED (%s)", full.c_str(), why);
        LogMessage(line.c_str());
        return;
    }
    // The three arrays share one index, and the slot is filled before the count makes it visible.
    // The row count, 0 for ordinary images, lets LoadFont see later whether a cached sheet still
    // fits the language.
    textures[textureCount] = t;
    textureNames[textureCount].assign(full.c_str());
    textureRows_[textureCount] = loadingFont_ ? fontRowsInUse_ : 0;
    ++textureCount;
    line.format("Loading image: '%s' ... OK (%u loaded) (%s)", full.c_str(), textureCount, "32 bit");
    LogMessage(line.c_str());
}

int CSpriteManager::DeleteAllTextures() {
    for (unsigned i = 0; i < textureCount; ++i) {
        // A slot can be null while its name stays: LoadFont leaves it so when a sheet could not be
        // made again.
        if (textures[i]) {
            if (device) ReleaseFileTexture(device, textures[i]);
            textures[i] = nullptr;
        }
    }
    textureCount = 0;
    failedNames.clear();  // a new device: every name is tried again
    fontTexture = nullptr;  // released with the rest; LoadFont selects it again
    LogMessage("CSpriteManager::DeleteAllTextures()");
    return 0;
}

void CSpriteManager::GetClientSize(int& width, int& height) const {
    // Cleared first, so the sizes are defined even if the platform call sets nothing.
    width = 0;
    height = 0;
    plat::GetClientSize(width, height);
}

void CSpriteManager::GetTextureSize(Texture* texture, int& width, int& height) const {
    if (!texture) {
        width = height = 0;
        return;
    }
    width = texture->Width();
    height = texture->Height();
}

// Converts the centre and size to pixels, draws two triangles, and puts back most of the state it
// changed. The world transform stays at identity, and without SPRITE_BLEND the caller's blending
// applies.
HResult CSpriteManager::DrawSprite(Texture* texture, float cx, float cy, float w, float h, float tu0, float tv0,
                                   float tu1, float tv1, Color colour, uint32_t flags) {
    if (!device) return kFail;
    int W, H;
    GetClientSize(W, H);
    float px = cx * W, py = cy * H;
    float pw = w * W, ph = h * H;
    // w and h are ignored here: the right half of a texture 64 texels wide (tu 0.5 to 1) is drawn
    // 32 pixels wide.
    if (flags & SPRITE_PIXEL_EXACT) {
        int tw, th;
        GetTextureSize(texture, tw, th);
        pw = (tu1 - tu0) * tw;
        ph = (tv1 - tv0) * th;
    }
    // The half pixel puts the edges of a whole-pixel quad between whole coordinates. On a client
    // area 800 wide, cx 0.5 and w 0.1 give a left edge of 400 - 40 - 0.5 = 359.5 and a right edge
    // of 439.5.
    float left = px - pw / 2 - 0.5f;
    float top = py - ph / 2 - 0.5f;
    float right = left + pw;
    float bottom = top + ph;

    SpriteVertex v[4] = {
        {left, bottom, 0.9f, 1.0f, colour, 0, tu0, tv1},
        {right, bottom, 0.9f, 1.0f, colour, 0, tu1, tv1},
        {left, top, 0.9f, 1.0f, colour, 0, tu0, tv0},
        {right, top, 0.9f, 1.0f, colour, 0, tu1, tv0},
    };
    // The vertices run bottom left, bottom right, top left, top right. Both triangles go clockwise
    // on screen; reversing one would lose it to the counter-clockwise culling set below.
    static const uint16_t kIndices[6] = {2, 3, 0, 1, 0, 3};

    // These two calls come before the render states are touched, so an early return has none of
    // them to restore.
    HResult r = device->SetTransform(TransformState::World, MatrixIdentity());
    if (Failed(r)) return r;
    r = device->SetTexture(0, texture);
    if (Failed(r)) return r;

    uint32_t zEnable = 0, lighting = 0, cull = 0, blend = 0;
    device->GetRenderState(RenderState::ZEnable, &zEnable);
    device->GetRenderState(RenderState::Lighting, &lighting);
    device->GetRenderState(RenderState::CullMode, &cull);
    device->SetRenderState(RenderState::ZEnable, ZBuffer::False);
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    // Clamping keeps filtering at the quad's border from mixing in texels of the opposite edge.
    device->SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp);
    device->SetTextureStageState(0, StageState::AddressV, TexAddress::Clamp);
    if (flags & SPRITE_BLEND) {
        device->GetRenderState(RenderState::AlphaBlendEnable, &blend);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        device->SetTextureStageState(0, StageState::ColorOp, TexOp::Modulate);
        device->SetTextureStageState(0, StageState::AlphaOp, TexOp::Modulate);
    }

    r = device->DrawIndexedTriangles(VertexFormat::Sprite, v, 4, kIndices, 6);

    // Only the enable switch goes back to its old value; the blend factors and the texture
    // operations stay as set above.
    if (flags & SPRITE_BLEND) device->SetRenderState(RenderState::AlphaBlendEnable, blend);
    // Addressing is set to wrap, not to what it was before, so a caller that needs clamping has to
    // set it again after a sprite.
    device->SetTextureStageState(0, StageState::AddressU, TexAddress::Wrap);
    device->SetTextureStageState(0, StageState::AddressV, TexAddress::Wrap);
    device->SetRenderState(RenderState::Lighting, lighting);
    device->SetRenderState(RenderState::CullMode, cull);
    device->SetRenderState(RenderState::ZEnable, zEnable);
    // The draw's result is returned only now, so a failed draw restores the states as well.
    return r;
}

// ---------------------------------------------------------------- font

void CSpriteManager::LoadFont(const char* name) {
    if (!name) name = "";
    FixedText<255> chosen(name);  // name may point at fontFileName itself
    const char* symbols = GetLanguageText("SymbolList");
    if (std::strcmp(symbols ? symbols : "", symbolList.c_str()) != 0) {
        symbolList.assign(symbols);
        fontRowsInUse_ = -1;  // counted again below, with the grid
    }
    codePage = cp::FromName(GetLanguageText("CodePage"));

    FixedText<256> rowText, colText;
    rowText.assign(GetLanguageText("SYMBOLS_IN_ROW"));
    colText.assign(GetLanguageText("SYMBOLS_IN_COL"));
    // Both numbers must parse and lie in range, otherwise the whole grid stays as it was; one new
    // number is not mixed with one old.
    int columns = 0, rows = 0;
    // A grid needs at least one cell each way; more cells than the width
    // table holds are allowed, the cells past it advance by 0.
    if (ParseInt(rowText.c_str(), columns) && ParseInt(colText.c_str(), rows) && columns >= 1 && rows >= 1 &&
        columns <= 256 && rows <= 256) {
        FontColumns = columns;
        FontRows = rows;
    }
    // The count depends on the symbol list and the grid, so a change to either forces a recount.
    // It has to be done before the sheet is requested, since LoadTexture reads both FontRows and
    // the count.
    if (fontRowsInUse_ < 0 || countedGrid_[0] != FontColumns || countedGrid_[1] != FontRows) {
        fontRowsInUse_ = RowsInUse();
        countedGrid_ = {FontColumns, FontRows};
    }

    // Tells LoadTexture, through GetTexture, to make a font sheet. It has to be cleared
    // afterwards, or the next ordinary image would be loaded as a sheet too.
    loadingFont_ = true;
    fontTexture = GetTexture(chosen.c_str());
    // a sheet held for another language's rows is made again for this one's
    for (unsigned i = 0; fontTexture && i < textureCount; ++i) {
        // GetTexture may have returned a cached texture made for other rows, or one loaded earlier
        // as a plain image with 0 recorded; only that slot is replaced.
        if (textures[i] != fontTexture || textureRows_[i] == fontRowsInUse_) continue;
        ReleaseFileTexture(device, textures[i]);
        TextureOptions options;
        options.mipLevels = 5;
        options.shrunk = true;
        options.sheet = {FontRows, fontRowsInUse_};
        // The new texture takes the same slot under the same name, so later lookups find it.
        // fontTexture has to follow, as the old pointer has been released.
        textures[i] = device ? AcquireFileTexture(device, textureNames[i].c_str(), options) : nullptr;
        textureRows_[i] = fontRowsInUse_;
        fontTexture = textures[i];
        break;
    }
    loadingFont_ = false;
    // Kept even when the sheet did not load, so the font can be asked for again by this name.
    fontFileName = chosen.c_str();

    if (widthsLoaded) return;
    for (int r = 1; r <= FontRows; ++r) {
        // Stops at a row whose first cell lies past the width table: with 16 columns row 16 starts
        // at 240 and is read, row 17 would start at 256.
        if ((r - 1) * FontColumns >= static_cast<int>(kMaxGlyphs)) break;
        FixedText<32> key;
        if (r < 10)
            key.format("Line0%d_Width", r);
        else
            key.format("Line%d_Width", r);
        FixedText<256> value;
        value.assign(GetLanguageText(key.c_str()));
        if (value.empty()) continue;
        const char* p = value.c_str();
        for (int k = 0; k < FontColumns; ++k) {
            float number;
            // A bad entry, including the empty one after a trailing comma, ends this row only; the
            // cells it did not reach keep their width.
            if (!ui::ParseLeadingNumber(p, number)) {
                LogMessage("Can't load symbol width from 'language.ini'");
                break;
            }
            int cell = (r - 1) * FontColumns + k;
            // Widths are given in sixteenths of a cell: 8 is stored as 0.5, and MeasureGlyphs
            // multiplies that by the cell's width on screen.
            if (cell < static_cast<int>(kMaxGlyphs)) glyphWidths[cell] = number / 16;
            const char* comma = std::strchr(p, ',');
            if (!comma) break;
            p = comma + 1;
        }
    }
    // Set even if some rows were absent or unreadable, so they are not read again at the next font
    // change.
    widthsLoaded = 1;
}

namespace {

// The rows of cells a symbol list draws from on a grid (0: all of them). A
// byte draws the cell of its first place in the list; the places after it
// (fillers for letters another code page has) are never drawn.
int RowsDrawnFrom(const char* list, int columns, int rows) {
    int last = -1;
    // Byte 0 is left out because strchr would find the list's terminator. The furthest first place
    // among all other bytes is the last cell that can be drawn.
    for (int b = 1; b < 256; ++b) {
        const char* hit = std::strchr(list, static_cast<char>(b));
        const int cell = hit ? static_cast<int>(hit - list) : -1;
        if (cell > last) last = cell;
    }
    if (last < 0 || columns <= 0) return 0;
    // With 16 columns and 8 rows, a last cell of 39 gives 39 / 16 + 1 = 3 rows. A last cell of 127
    // gives 8, which is the whole sheet and is returned as 0.
    const int used = last / columns + 1;
    return used < rows ? used : 0;
}

}  // namespace

int CSpriteManager::RowsInUse() const { return RowsDrawnFrom(symbolList.c_str(), FontColumns, FontRows); }

// Works on local copies and leaves the font in use alone. The grid checks must match those in
// LoadFont, or a sheet prepared ahead would be asked for with other rows than LoadFont wants.
formats::SheetRows CSpriteManager::LanguageSheetRows() {
    // the grid as LoadFont takes it: both keys, or the grid in use
    int columns = 0, rows = 0;
    if (!ParseInt(GetLanguageText("SYMBOLS_IN_ROW"), columns) || !ParseInt(GetLanguageText("SYMBOLS_IN_COL"), rows) ||
        columns < 1 || rows < 1 || columns > 256 || rows > 256) {
        columns = FontColumns;
        rows = FontRows;
    }
    FixedText<256> list;
    list.assign(GetLanguageText("SymbolList"));
    return {rows, RowsDrawnFrom(list.c_str(), columns, rows)};
}

void CSpriteManager::FontCellSize(int& width, int& height) const {
    int tw = 0, th = 0;
    GetTextureSize(fontTexture, tw, th);
    // The texture may hold only the rows in use, so its height is divided by those: 48 pixels
    // holding 3 of 8 rows make cells 16 high, where dividing by 8 would give 6.
    const int rows = fontTexture && fontTexture->KeptRows() > 0 ? fontTexture->KeptRows() : FontRows;
    width = FontColumns > 0 ? tw / FontColumns : 0;
    height = rows > 0 ? th / rows : 0;
}

int CSpriteManager::FindSymbol(unsigned char ch) const {
    // strchr would match the terminator for 0 and return a cell just past the list.
    if (ch == 0) return -1;
    // The first place wins for a repeated symbol; RowsDrawnFrom counts on the same rule.
    const char* hit = std::strchr(symbolList.c_str(), static_cast<char>(ch));
    return hit ? static_cast<int>(hit - symbolList.c_str()) : -1;
}

void CSpriteManager::ImageLabelSize(Texture* image, float size, uint32_t flags, float& w, float& h) const {
    int W, H, tw, th;
    GetClientSize(W, H);
    GetTextureSize(image, tw, th);
    if (flags & TEXT_PIXEL_EXACT) {
        w = SafeDiv(static_cast<float>(tw), static_cast<float>(W));
        h = SafeDiv(static_cast<float>(th), static_cast<float>(H));
    } else {
        // size is a fraction of the height, so the width needs the image's proportions and H / W.
        // A 200 x 100 image at size 0.1 on 800 x 600 gets w = 0.1 * 2 * 0.75 = 0.15, that is 120 x
        // 60 pixels.
        h = size;
        // an image that did not load has no proportions: zero width
        w = size * SafeDiv(static_cast<float>(tw), static_cast<float>(th)) *
            SafeDiv(static_cast<float>(H), static_cast<float>(W));
    }
}

float CSpriteManager::GlyphCellWidth(float size, uint32_t flags) const {
    int W, H, cellW, cellH;
    GetClientSize(W, H);
    FontCellSize(cellW, cellH);
    const float cw = static_cast<float>(cellW);
    const float ch = static_cast<float>(cellH);
    if (flags & TEXT_PIXEL_EXACT) return SafeDiv(cw, static_cast<float>(W));
    // Scales the cell so that its height becomes size. A 32 x 32 cell at size 0.05 on 800 x 600
    // gives 0.05 * 0.04 / 0.0533 = 0.0375, that is 30 pixels wide and 30 high. Without a sheet the
    // result is 0.
    return SafeDiv(size * SafeDiv(cw, static_cast<float>(W)), SafeDiv(ch, static_cast<float>(H)));
}

float CSpriteManager::MeasureGlyphs(const char* str, float S, int* index, float* width) const {
    float total = 0;
    // The limit of 255 keeps within the callers' arrays of 256 and matches the longest string a
    // FixedText<256> buffer gives them.
    for (size_t i = 0; str[i] && i < 255; ++i) {
        index[i] = FindSymbol(static_cast<unsigned char>(str[i]));
        // A byte without a symbol, or a cell beyond the width table, counts as half a cell.
        width[i] = index[i] >= 0 && index[i] < static_cast<int>(kMaxGlyphs) ? glyphWidths[index[i]] * S : S / 2;
        total += width[i];
    }
    return total;
}

void CSpriteManager::ShownText(uint32_t flags, const char* text, FixedText<256>& out) const {
    // TEXT_AS_TYPED wins when both flags are set. The conversion uses the code page that LoadFont
    // read last.
    if (flags & TEXT_AS_TYPED) {
        cp::TypedToCodePage(text, codePage, out.data(), out.capacity());
        return;
    }
    if (flags & TEXT_AS_GIVEN) {
        out.assign(text);
        return;
    }
    const char* translated = GetLanguageText(text);
    // A text with no translation, or an empty one, is shown as it was passed in.
    out.assign(translated && translated[0] ? translated : text);
}

float CSpriteManager::TextWidth(float size, uint32_t flags, const char* text) {
    if (!text || !text[0]) return 0;
    FixedText<256> str;
    ShownText(flags, text, str);
    // This test has to stay the same as the one in DrawString, or a label would be measured as
    // text and drawn as an image. Measuring an image may load it.
    if (!(flags & (TEXT_AS_TYPED | TEXT_AS_GIVEN)) && (std::strstr(str.c_str(), ".png") || std::strstr(str.c_str(), ".tga"))) {
        float w, h;
        ImageLabelSize(GetTexture(str.c_str()), size, flags, w, h);
        return w;
    }
    if (!fontTexture) return 0;
    int index[256];
    float width[256];
    return MeasureGlyphs(str.c_str(), GlyphCellWidth(size, flags), index, width);
}

int CSpriteManager::DrawString(float x, float y, float size, Color colour, uint32_t flags, const char* text) {
    if (!text || !text[0]) return 0;
    FixedText<256> str;
    ShownText(flags, text, str);

    // a typed name that reads like a file name is still a name
    if (!(flags & (TEXT_AS_TYPED | TEXT_AS_GIVEN)) && (std::strstr(str.c_str(), ".png") || std::strstr(str.c_str(), ".tga"))) {
        Texture* t = GetTexture(str.c_str());
        float w, h;
        ImageLabelSize(t, size, flags, w, h);
        const uint32_t spriteFlags = (flags & TEXT_PIXEL_EXACT) ? SPRITE_BLEND | SPRITE_PIXEL_EXACT : SPRITE_BLEND;
        // DrawSprite takes a centre, so a label starting at x moves right by half its width and
        // one ending at x moves left by half.
        float shift = w / 2;
        if (flags & TEXT_RIGHT)
            shift = -w / 2;
        else if (flags & TEXT_CENTRE)
            shift = 0;
        DrawSprite(t, x + shift, y, w, h, 0, 0, 1, 1, colour, spriteFlags);
        return 0;
    }

    if (!fontTexture || !device) return 0;
    const int columns = FontColumns;
    const int rows = fontTexture->KeptRows() > 0 ? fontTexture->KeptRows() : FontRows;  // the rows it holds
    const float S = GlyphCellWidth(size, flags);
    const size_t n = str.size();
    int index[256];
    float width[256];
    const float total = MeasureGlyphs(str.c_str(), S, index, width);

    // The pen marks glyph centres, so each step is half the previous advance plus half the current
    // one. Widths 0.02 and 0.04 put the centres at 0.01 and 0.04, with a total of 0.06.
    float pen = 0;
    for (size_t i = 0; i < n; ++i) {
        // Nothing is drawn for a byte the symbol list lacks; the pen just moves on by half a cell.
        if (index[i] < 0) {
            pen += S / 2;
            continue;
        }
        pen += i == 0 ? width[0] / 2 : (width[i - 1] + width[i]) / 2;
        float gx = x + pen;
        // Subtracting the measured total makes the last glyph end at x; half of it centres the
        // line on x.
        if (flags & TEXT_RIGHT)
            gx = x + pen - total;
        else if (flags & TEXT_CENTRE)
            gx = x + pen - total / 2;
        // Cell 18 on 16 columns is column 2 of row 1, counted from 0.
        int column = index[i] % columns;
        int row = index[i] / columns;
        float tu0 = static_cast<float>(column) / columns;
        // A little is trimmed from the cell's right here and from its top below, which keeps
        // sampling there away from the neighbouring cells.
        float tu1 = (column + 1 - 0.06f) / columns;
        float tv0 = (row + 0.08f) / rows;
        float tv1 = static_cast<float>(row + 1) / rows;
        // Blending is set here and not through SPRITE_BLEND. It is switched off after each glyph
        // rather than restored, so text that drew a glyph leaves alpha blending off.
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        device->SetTextureStageState(0, StageState::ColorOp, TexOp::Modulate);
        device->SetTextureStageState(0, StageState::AlphaOp, TexOp::Modulate);
        DrawSprite(fontTexture, gx, y, S, size, tu0, tv0, tu1, tv1, colour,
                   (flags & TEXT_PIXEL_EXACT) ? SPRITE_PIXEL_EXACT : 0);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    }
    return 0;
}
