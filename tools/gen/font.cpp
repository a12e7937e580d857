// The font sheets and "language.ini".
//
// The sheet is a 16 x 8 grid of 128-pixel cells (2048 x 1024). The game shows
// each cell from 8 % below its top to its bottom and from its left edge to
// 94 % of its width, and centres that visible part on the pen position, so
// each glyph is drawn with its advance box centred at 47 % of the cell and its
// cap height centred at 54 % of the cell height. Advances are written to
// language.ini in sixteenths of the cell width.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "gen/gen.h"
#include "gen/image.h"

namespace gen {

namespace {

// SymbolList() yields 115 characters, so they fit the 128 cells with 13 to spare; RenderSheet()
// draws nothing for a symbol past the last cell.
constexpr int kCols = 16, kRows = 8, kCell = 128;

// Windows-1252 bytes of the sheet, in cell order.
std::string SymbolList() {
    // The order is a contract: a character's index gives its cell, its entry in the width table
    // and its place in the ini's SymbolList. 'a' has index 26, so it sits in column 10 of row 1.
    // Inserting a character shifts everything behind it, which is harmless only while sheets and
    // ini are written together.
    std::string s;
    for (int c = 'A'; c <= 'Z'; ++c) s += char(c);
    for (int c = 'a'; c <= 'z'; ++c) s += char(c);
    for (int c = '0'; c <= '9'; ++c) s += char(c);
    s += ".,:;!?-+*/()[]'\"%&#@_=<>$~^{}|\\`";
    s += ' ';
    // German and French letters
    const unsigned char extra[] = {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xDF, 0xE9, 0xE8, 0xEA,
                                   0xE0, 0xE2, 0xE7, 0xF4, 0xEE, 0xFB, 0xEB, 0xEF, 0xC9, 0xB7};
    // These bytes may turn negative as plain char, so users must cast back to unsigned char before
    // taking a code point.
    for (unsigned char c : extra) s += char(c);
    return s;
}

// Unicode code point of a Windows-1252 byte (the sheet's letters are all in
// the Latin-1 range, where the two agree).
uint32_t CodePoint(unsigned char c) { return c; }

// Colours of one sheet; top and bottom are the ends of a vertical gradient over the cap height,
// and the outline radius is in pixels.
struct Style {
    Rgba top, bottom, outline;
    float outlineRadius;
};

// Draws each symbol into its cell and fills widths16, indexed by cell. Unused cells, and symbols
// whose glyph can't be loaded, keep width 0. The widths depend on the face and the fixed pixel
// size alone, not on the style.
void RenderSheet(FT_Face face, const std::string& symbols, const Style& st, Image& sheet,
                 std::vector<int>& widths16) {
    widths16.assign(kCols * kRows, 0);
    // With 128-pixel cells visTop is 10.24 and visCentre 69.12, which is the 54 % line.
    const float visTop = 0.08f * kCell, visCentre = visTop + (kCell - visTop) / 2;
    FT_Set_Pixel_Sizes(face, 0, 94);
    // Capitals come to about 68.5 pixels, so the baseline lands at row 103 of the cell (69.12 +
    // 34.26, rounded) and their tops near row 34.5.
    float capHeight = 0.729f * 94;
    int baseline = int(std::lround(visCentre + capHeight / 2));
    for (size_t i = 0; i < symbols.size() && i < size_t(kCols * kRows); ++i) {
        int col = int(i) % kCols, row = int(i) / kCols;
        if (FT_Load_Char(face, CodePoint((unsigned char)symbols[i]), FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = face->glyph;
        // FreeType gives advances in 1/64 pixel.
        float advance = g->advance.x / 64.0f + 3.0f;  // a little air for the outline
        // One sixteenth of a cell is 8 pixels. An advance of 61 becomes 64 with the added air and
        // is stored as 8; the lower limit of 1 keeps a drawn symbol from getting no width.
        int w16 = std::max(1, int(std::lround(advance / kCell * 16)));
        widths16[i] = w16;
        // advance box centred at 47 % of the cell
        float boxLeft = 0.47f * kCell - (w16 * kCell / 16.0f) / 2;
        // The stored width is rounded, so the true advance is centred again inside the rounded
        // box. For an advance of 61 the box starts at 28.16 and the pen at 29.66.
        float penX = boxLeft + (w16 * kCell / 16.0f - g->advance.x / 64.0f) / 2;
        int ox = col * kCell + int(std::lround(penX)) + g->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows count downwards, hence the
        // subtraction.
        int oy = row * kCell + baseline - g->bitmap_top;
        // glyph coverage into a scratch image with a margin for the outline
        int m = int(std::ceil(st.outlineRadius)) + 2;
        // The margin must be at least the outline radius, or the dilation below would be cut off
        // at the scratch image's border.
        int gw = int(g->bitmap.width) + 2 * m, gh = int(g->bitmap.rows) + 2 * m;
        std::vector<float> cov(size_t(gw) * gh, 0.0f), out(size_t(gw) * gh, 0.0f);
        // Rows are stepped by pitch, not width, because FreeType may pad them.
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x)
                cov[size_t(y + m) * gw + x + m] = g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f;
        // outline: coverage dilated by a disc
        int r = int(std::ceil(st.outlineRadius));
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                float best = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= gw || sy >= gh) continue;
                        float d = std::sqrt(float(dx * dx + dy * dy));
                        // Weight of the disc with a soft rim: for radius 4 it is 1 up to distance
                        // 3.5, 0.5 at 4 and 0 from 4.5 on. Taking the maximum instead of a sum
                        // keeps the result within 0 to 1.
                        float k = clamp01(st.outlineRadius + 0.5f - d);
                        best = std::max(best, cov[size_t(sy) * gw + sx] * k);
                    }
                out[size_t(y) * gw + x] = best;
            }
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                int px = ox - m + x, py = oy - m + y;
                // Without this limit a wide glyph's outline would show up at the edge of the
                // neighbouring cell.
                if (px < col * kCell || px >= (col + 1) * kCell) continue;
                if (py < 0 || py >= sheet.h()) continue;
                // The outline also covers the glyph's inside, so it has to go down first; the face
                // is then blended over it.
                sheet.blend(px, py, st.outline, out[size_t(y) * gw + x]);
                // t runs from 0 at the top of the capitals to 1 at the baseline. Accents above and
                // descenders below are clamped to the end colours.
                float t = clamp01(float(py - row * kCell - (baseline - capHeight)) / capHeight);
                sheet.blend(px, py, mix(st.top, st.bottom, t), cov[size_t(y) * gw + x]);
            }
    }
}

// UTF-8 to Windows-1252 for the letters the sheet holds; false on others.
bool ToCp1252(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size();) {
        unsigned char c = in[i];
        // A two-byte sequence carries five bits and then six: 0xC3 0xA4 gives (3 << 6) | 0x24 =
        // 0xE4. Longer sequences, stray continuation bytes and a lead byte at the end of the text
        // are refused.
        uint32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0 && i + 1 < in.size()) cp = ((c & 0x1F) << 6) | (in[i + 1] & 0x3F), n = 2;
        else return false;
        // Two bytes can reach 0x7FF, but only values up to 0xFF fit the single output byte.
        if (cp > 0xFF) return false;
        out += char(cp);
        i += n;
    }
    return true;
}

}  // namespace

// Draws one line of text on a transparent image just large enough for it plus pad on every side.
// Each byte of text is taken as a code point, so letters beyond ASCII must come as Latin-1, not
// UTF-8. If the font can't be opened the result is a transparent 1 x 1 image.
Image TextImage(const std::string& fontFile, const std::string& text, int px, Rgba top, Rgba bottom,
                Rgba outline, float outlineR, int pad) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontFile.c_str(), 0, &face)) return Image(1, 1);
    FT_Set_Pixel_Sizes(face, 0, px);
    // This measuring pass must add up the same whole-pixel advances, and skip the same failed
    // glyphs, as the drawing pass, or the text would not fit the image.
    int width = 0;
    for (unsigned char c : text)
        if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT)) width += int(face->glyph->advance.x >> 6);
    // The descender is negative below the baseline, so its sign is turned to get a height.
    int asc = int(face->size->metrics.ascender >> 6), desc = int(-(face->size->metrics.descender >> 6));
    Image img(width + 2 * pad, asc + desc + 2 * pad);
    std::vector<float> cov(size_t(img.w()) * img.h(), 0.0f);
    int pen = pad;
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = face->glyph;
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                // The baseline lies pad + asc rows down; bitmap_left can be negative, so a glyph
                // may start left of the pen.
                int X = pen + g->bitmap_left + int(x), Y = pad + asc - g->bitmap_top + int(y);
                if (X < 0 || Y < 0 || X >= img.w() || Y >= img.h()) continue;
                float& d = cov[size_t(Y) * img.w() + X];
                // Where neighbouring glyphs overlap the stronger coverage wins, so it can't exceed
                // 1.
                d = std::max(d, g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f);
            }
        pen += int(g->advance.x >> 6);
    }
    // Same dilation as in RenderSheet(), but over the whole line: every outline is down before any
    // face is drawn, so no letter's outline darkens its neighbour. A pad smaller than the outline
    // radius can cut the outline at the image's edge.
    int r = int(std::ceil(outlineR));
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x) {
            float best = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= img.w() || sy >= img.h()) continue;
                    float k = clamp01(outlineR + 0.5f - std::sqrt(float(dx * dx + dy * dy)));
                    best = std::max(best, cov[size_t(sy) * img.w() + sx] * k);
                }
            img.blend(x, y, outline, best);
        }
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x) {
            // The gradient is squeezed into the line height: it starts at 8 % (0.1 / 1.25) and is
            // complete at 88 % (1.1 / 1.25).
            float t = clamp01(float(y - pad) / float(asc + desc) * 1.25f - 0.1f);
            img.blend(x, y, mix(top, bottom, t), cov[size_t(y) * img.w() + x]);
        }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return img;
}

// The sheets come first because the ini needs the widths measured while drawing them. An error in
// the translations therefore leaves new sheets on disk, but no new language.ini.
bool MakeFontAndLanguage(const Paths& p) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return Fail("freetype init");
    FT_Face face;
    std::string fontFile = p.fontDir + "/DejaVuSans-Bold.ttf";
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face)) return Fail("cannot open " + fontFile);
    std::string symbols = SymbolList();
    std::vector<int> widths;
    {
        // The block frees this sheet before the next one is made; at 16 bytes a pixel each takes
        // 32 MiB.
        Image sheet(kCols * kCell, kRows * kCell);
        Style white{rgb(0xFFFFFF), rgb(0xDDE6F2), rgb(0x0A0E1E, 0.85f), 4.0f};
        RenderSheet(face, symbols, white, sheet, widths);
        if (!WriteTga(p.out + "/Graphics/font01.tga", sheet, true)) return Fail("font01.tga");
    }
    {
        Image sheet(kCols * kCell, kRows * kCell);
        Style gold{rgb(0xFFF4B0), rgb(0xFFB02E), rgb(0x2A1400, 0.9f), 4.0f};
        // Not used further: both sheets share face and size, so the first width table holds for
        // both.
        std::vector<int> w2;
        RenderSheet(face, symbols, gold, sheet, w2);
        if (!WriteTga(p.out + "/Graphics/font02.tga", sheet, true)) return Fail("font02.tga");
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // translations: "English text | translation" per line, '#' comments,
    // "[NAME]" starts the translation table of a language section.
    std::ifstream in(p.data + "/translations.txt");
    if (!in) return Fail("cannot read translations.txt");
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> langs;
    // The map sorts by name; this list keeps the sections in the order of the source file.
    std::vector<std::string> order;
    std::string line, current;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            current = line.substr(1, line.find(']') - 1);
            if (!langs.count(current)) order.push_back(current);
            // Creates the table even if no line follows, so a repeated header is recognised and
            // the section isn't listed twice.
            langs[current];
            continue;
        }
        size_t bar = line.find(" | ");
        // A line ahead of the first section header has no table to go to and ends with the same
        // message.
        if (bar == std::string::npos || current.empty())
            return Fail("translations.txt line " + std::to_string(lineNo) + ": no ' | '");
        std::string key, value;
        if (!ToCp1252(line.substr(0, bar), key) || !ToCp1252(line.substr(bar + 3), value))
            return Fail("translations.txt line " + std::to_string(lineNo) + ": letter outside the font");
        // The conversion lets all of Latin-1 through, for example 0xF1, which has no cell. Only
        // the translation is checked against the sheet, not the key.
        for (char c : value)
            if (symbols.find(c) == std::string::npos)
                return Fail("translations.txt line " + std::to_string(lineNo) + ": letter not on the sheet");
        langs[current].push_back({key, value});
    }
    std::ostringstream ini;
    ini << "; Quorvale 3.0 languages: texts the game draws and the font sheet's glyph table.\r\n";
    ini << "; Generated by qv_datagen from data/translations.txt.\r\n";
    for (const std::string& name : order) {
        ini << "\r\n[" << name << "]\r\n";
        // Symbols and texts are written as single Windows-1252 bytes, so the ini is not UTF-8.
        ini << "SymbolList=\"" << symbols << "\"\r\n";
        ini << "SYMBOLS_IN_ROW=" << kCols << "\r\nSYMBOLS_IN_COL=" << kRows << "\r\n";
        for (int r = 0; r < kRows; ++r) {
            char key[32];
            // Row numbers start at 1 and have two digits, as in Line01_Width.
            std::snprintf(key, sizeof key, r + 1 < 10 ? "Line0%d_Width" : "Line%d_Width", r + 1);
            ini << key << "=";
            for (int c = 0; c < kCols; ++c) ini << (c ? "," : "") << widths[r * kCols + c];
            ini << "\r\n";
        }
        for (auto& kv : langs[name]) ini << kv.first << "=" << kv.second << "\r\n";
    }
    return WriteText(p.out + "/language.ini", ini.str());
}

}  // namespace gen
