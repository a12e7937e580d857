// The font sheets and "language.ini".
//
// The sheet is a 16 x 15 grid of 128-pixel cells (2048 x 1920). The game shows
// each cell from 8 % below its top to its bottom and from its left edge to
// 94 % of its width, and centres that visible part on the pen position, so
// each glyph is drawn with its advance box centred at 47 % of the cell and its
// cap height centred at 54 % of the cell height. Advances are written to
// language.ini in sixteenths of the cell width.
//
// One sheet serves every language. Each language section writes its texts in
// its own 8-bit code page ("CodePage": 1252, 1250 or 1251) and lists the
// sheet's cells in that page in its "SymbolList"; a cell its page cannot name
// (a Cyrillic letter for French, an accented Latin one for Russian) holds a
// blank there, which never shadows the real blank's cell before it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gen/gen.h"
#include "gen/image.h"
#include "formats/code_pages.h"
#include "ui/plurals.h"

namespace gen {

namespace {

constexpr int kCols = 16, kRows = 15, kCell = 128;

// The sheet's letters in cell order, as code points. The first 115 are the
// cells of the first sheet (English and German, with some French), kept where
// they were; then the rest of the Western European letters, Polish, Russian.
std::vector<uint32_t> SheetLetters() {
    std::vector<uint32_t> s;
    for (uint32_t c = 'A'; c <= 'Z'; ++c) s.push_back(c);
    for (uint32_t c = 'a'; c <= 'z'; ++c) s.push_back(c);
    for (uint32_t c = '0'; c <= '9'; ++c) s.push_back(c);
    for (unsigned char c : std::string(".,:;!?-+*/()[]'\"%&#@_=<>$~^{}|\\`")) s.push_back(c);
    s.push_back(' ');
    const uint32_t first[] = {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xDF, 0xE9, 0xE8, 0xEA,
                              0xE0, 0xE2, 0xE7, 0xF4, 0xEE, 0xFB, 0xEB, 0xEF, 0xC9, 0xB7};
    s.insert(s.end(), std::begin(first), std::end(first));
    // French, Spanish, Italian, Portuguese: small letters, capitals, marks
    const uint32_t western[] = {0xF9, 0xFF, 0x153, 0xE6, 0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xEC, 0xF2, 0xE3, 0xF5,
                                0xC0, 0xC2, 0xC7, 0xC8, 0xCA, 0xCB, 0xCE, 0xCF, 0xD4, 0xD9, 0xDB, 0x178, 0x152,
                                0xC6, 0xC1, 0xCD, 0xD3, 0xDA, 0xD1, 0xCC, 0xD2, 0xC3, 0xD5, 0xAB, 0xBB, 0xA1, 0xBF};
    s.insert(s.end(), std::begin(western), std::end(western));
    // Polish
    const uint32_t polish[] = {0x105, 0x107, 0x119, 0x142, 0x144, 0x15B, 0x17A, 0x17C,
                               0x104, 0x106, 0x118, 0x141, 0x143, 0x15A, 0x179, 0x17B};
    s.insert(s.end(), std::begin(polish), std::end(polish));
    // Russian: the capitals with Yo after Ye, then the small letters likewise
    for (uint32_t c = 0x410; c <= 0x42F; ++c) {
        s.push_back(c);
        if (c == 0x415) s.push_back(0x401);
    }
    for (uint32_t c = 0x430; c <= 0x44F; ++c) {
        s.push_back(c);
        if (c == 0x435) s.push_back(0x451);
    }
    return s;
}

// The sheet's cells as bytes of a code page; a blank for a cell the page
// cannot name.
std::string SymbolListFor(const std::vector<uint32_t>& letters, int codePage) {
    std::string list;
    for (uint32_t u : letters) {
        const unsigned char b = cp::FromUnicode(codePage, u);
        list += b ? char(b) : ' ';
    }
    return list;
}

// Colours of one sheet; top and bottom are the ends of a vertical gradient over the cap height,
// and the outline radius is in pixels.
struct Style {
    Rgba top, bottom, outline;
    float outlineRadius;
};

bool RenderSheet(FT_Face face, const std::vector<uint32_t>& symbols, const Style& st, Image& sheet,
                 std::vector<int>& widths16) {
    widths16.assign(kCols * kRows, 0);
    const float visTop = 0.08f * kCell, visCentre = visTop + (kCell - visTop) / 2;
    FT_Set_Pixel_Sizes(face, 0, 94);
    float capHeight = 0.729f * 94;
    int baseline = int(std::lround(visCentre + capHeight / 2));
    for (size_t i = 0; i < symbols.size() && i < size_t(kCols * kRows); ++i) {
        int col = int(i) % kCols, row = int(i) / kCols;
        // a letter the font lacks would be its empty box: the sheet must not have one
        if (!FT_Get_Char_Index(face, symbols[i]))
            return Fail("the font has no glyph for U+" + std::to_string(symbols[i]));
        if (FT_Load_Char(face, symbols[i], FT_LOAD_RENDER)) return Fail("the font cannot draw a letter");
        FT_GlyphSlot g = face->glyph;
        float advance = g->advance.x / 64.0f + 3.0f;  // a little air for the outline
        int w16 = std::max(1, int(std::lround(advance / kCell * 16)));
        widths16[i] = w16;
        // advance box centred at 47 % of the cell
        float boxLeft = 0.47f * kCell - (w16 * kCell / 16.0f) / 2;
        float penX = boxLeft + (w16 * kCell / 16.0f - g->advance.x / 64.0f) / 2;
        int ox = col * kCell + int(std::lround(penX)) + g->bitmap_left;
        int oy = row * kCell + baseline - g->bitmap_top;
        // glyph coverage into a scratch image with a margin for the outline
        int m = int(std::ceil(st.outlineRadius)) + 2;
        int gw = int(g->bitmap.width) + 2 * m, gh = int(g->bitmap.rows) + 2 * m;
        std::vector<float> cov(size_t(gw) * gh, 0.0f), out(size_t(gw) * gh, 0.0f);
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
                        float k = clamp01(st.outlineRadius + 0.5f - d);
                        best = std::max(best, cov[size_t(sy) * gw + sx] * k);
                    }
                out[size_t(y) * gw + x] = best;
            }
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                int px = ox - m + x, py = oy - m + y;
                if (px < col * kCell || px >= (col + 1) * kCell) continue;
                // the game shows a cell from 8 % below its top: an accent above that would be cut off
                if (py < row * kCell + visTop && out[size_t(y) * gw + x] > 0.02f)
                    return Fail("the letter U+" + std::to_string(symbols[i]) + " reaches above what the game shows");
                if (py < 0 || py >= sheet.h()) continue;
                sheet.blend(px, py, st.outline, out[size_t(y) * gw + x]);
                float t = clamp01(float(py - row * kCell - (baseline - capHeight)) / capHeight);
                sheet.blend(px, py, mix(st.top, st.bottom, t), cov[size_t(y) * gw + x]);
            }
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

namespace {

struct Entry {
    std::string key, value;  // UTF-8 as written
    int line = 0;
};
struct Section {
    std::string name;
    std::vector<Entry> entries;
};

std::string Where(const Section& s, const Entry& e) {
    return "translations.txt line " + std::to_string(e.line) + " (" + s.name + ", '" + e.key + "')";
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// The table: "[NAME]" starts a language, "key | text" gives a text, '#'
// starts a comment. In the first language (the game's own, whose keys are
// its texts) a key alone reads as itself.
bool ReadTable(const std::string& path, std::vector<Section>& out) {
    std::ifstream in(path);
    if (!in) return Fail("cannot read " + path);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string::npos || close < 2) return Fail("translations.txt line " + std::to_string(lineNo) + ": no name");
            Section s;
            s.name = line.substr(1, close - 1);
            for (const Section& o : out)
                if (o.name == s.name) return Fail("translations.txt: " + s.name + " twice");
            out.push_back(s);
            continue;
        }
        if (out.empty()) return Fail("translations.txt line " + std::to_string(lineNo) + ": no language yet");
        Entry e;
        e.line = lineNo;
        const size_t bar = line.find(" | ");
        if (bar != std::string::npos) {
            e.key = line.substr(0, bar);
            e.value = line.substr(bar + 3);
        } else if (out.size() == 1) {
            e.key = e.value = line;
        } else {
            return Fail("translations.txt line " + std::to_string(lineNo) + ": no ' | '");
        }
        out.back().entries.push_back(e);
    }
    return !out.empty() || Fail("translations.txt has no language");
}

// A plural choice "{%N|one:...|other:...}" must give every form the
// language's whole numbers take (or "other" for the rest).
bool CheckPlurals(const Section& s, const Entry& e, const std::string& locale) {
    const std::vector<std::string> needed = plural::Categories(locale.c_str());
    for (size_t at = e.value.find("{%"); at != std::string::npos; at = e.value.find("{%", at + 1)) {
        const size_t close = e.value.find('}', at);
        if (close == std::string::npos || at + 3 >= e.value.size() || e.value[at + 3] != '|')
            return Fail(Where(s, e) + ": an unfinished plural choice");
        std::set<std::string> given;
        std::stringstream forms(e.value.substr(at + 4, close - at - 4));
        std::string form;
        while (std::getline(forms, form, '|')) {
            const size_t colon = form.find(':');
            const std::string name = colon == std::string::npos ? "" : form.substr(0, colon);
            if (name != "zero" && name != "one" && name != "two" && name != "few" && name != "many" && name != "other")
                return Fail(Where(s, e) + ": '" + form + "' names no plural form");
            given.insert(name);
        }
        for (const std::string& n : needed)
            if (!given.count(n) && !given.count("other"))
                return Fail(Where(s, e) + ": no form '" + n + "' for " + locale);
    }
    return true;
}

}  // namespace

bool MakeFontAndLanguage(const Paths& p) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return Fail("freetype init");
    FT_Face face;
    std::string fontFile = p.fontDir + "/DejaVuSans-Bold.ttf";
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face)) return Fail("cannot open " + fontFile);
    const std::vector<uint32_t> letters = SheetLetters();
    if (letters.size() > size_t(kCols * kRows) || letters.size() > 255) return Fail("more letters than cells");
    std::vector<int> widths;
    bool drawn = true;
    {
        Image sheet(kCols * kCell, kRows * kCell);
        Style white{rgb(0xFFFFFF), rgb(0xDDE6F2), rgb(0x0A0E1E, 0.85f), 4.0f};
        drawn = drawn && RenderSheet(face, letters, white, sheet, widths);
        if (drawn && !WriteTga(p.out + "/Graphics/font01.tga", sheet, true)) return Fail("font01.tga");
    }
    if (drawn) {
        Image sheet(kCols * kCell, kRows * kCell);
        Style gold{rgb(0xFFF4B0), rgb(0xFFB02E), rgb(0x2A1400, 0.9f), 4.0f};
        std::vector<int> w2;
        drawn = RenderSheet(face, letters, gold, sheet, w2);
        if (drawn && !WriteTga(p.out + "/Graphics/font02.tga", sheet, true)) return Fail("font02.tga");
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!drawn) return false;

    std::vector<Section> table;
    if (!ReadTable(p.data + "/translations.txt", table)) return false;
    // every language has exactly the keys of the first, each once
    const Section& source = table.front();
    std::vector<std::string> keys;
    for (const Entry& e : source.entries) keys.push_back(e.key);
    std::ostringstream ini;
    ini << "; Quorvale 3.0 languages: texts the game draws and the font sheet's glyph table.\r\n";
    ini << "; Generated by qv_datagen from data/translations.txt. Each section is written in\r\n";
    ini << "; the code page it names (CodePage).\r\n";
    for (const Section& s : table) {
        std::map<std::string, const Entry*> byKey;  // letter case aside, as the game looks keys up
        std::string codePageName = "1252", locale;
        for (const Entry& e : s.entries) {
            const std::string k = Lower(e.key);
            if (byKey.count(k)) return Fail(Where(s, e) + ": the key is there twice");
            byKey[k] = &e;
            if (e.key == "CodePage") codePageName = e.value;
            if (e.key == "Locale") locale = e.value;
        }
        for (const std::string& k : keys)
            if (!byKey.count(Lower(k))) return Fail("translations.txt: " + s.name + " has no text for '" + k + "'");
        const int page = cp::FromName(codePageName.c_str());
        if (std::to_string(page) != codePageName) return Fail("translations.txt: " + s.name + ": no code page " + codePageName);
        if (locale.empty()) return Fail("translations.txt: " + s.name + " names no Locale");
        const std::string symbols = SymbolListFor(letters, page);

        ini << "\r\n[" << s.name << "]\r\n";
        ini << "SymbolList=\"" << symbols << "\"\r\n";
        ini << "SYMBOLS_IN_ROW=" << kCols << "\r\nSYMBOLS_IN_COL=" << kRows << "\r\n";
        for (int r = 0; r < kRows; ++r) {
            char key[32];
            std::snprintf(key, sizeof key, r + 1 < 10 ? "Line0%d_Width" : "Line%d_Width", r + 1);
            ini << key << "=";
            for (int c = 0; c < kCols; ++c) ini << (c ? "," : "") << widths[r * kCols + c];
            ini << "\r\n";
        }
        for (const Entry& e : s.entries) {
            if (std::find(keys.begin(), keys.end(), e.key) == keys.end())
                return Fail(Where(s, e) + ": no such key in " + source.name);
            // keys are the game's own texts: plain ASCII, the same bytes in every page
            for (unsigned char c : e.key)
                if (c < 0x20 || c >= 0x7F) return Fail(Where(s, e) + ": a key is plain ASCII");
            if (e.key.empty() || e.key.find('=') != std::string::npos || e.key[0] == '[' || e.key[0] == ';' ||
                e.key.front() == ' ' || e.key.back() == ' ')
                return Fail(Where(s, e) + ": no key can be read back so");
            if (e.value.empty() || e.value.front() == ' ' || e.value.back() == ' ' ||
                (e.value.size() >= 2 && (e.value.front() == '"' || e.value.front() == '\'') &&
                 e.value.back() == e.value.front()))
                return Fail(Where(s, e) + ": the text would not read back as written");
            std::string bytes;
            uint32_t missing = 0;
            if (!cp::FromUtf8(e.value, page, bytes, missing))
                return Fail(Where(s, e) + ": '" + (missing ? cp::Utf8Of(missing) : std::string("broken UTF-8")) +
                            "' is not in code page " + codePageName);
            for (char c : bytes) {
                const size_t cell = symbols.find(c);
                if (cell == std::string::npos || widths[cell] == 0)
                    return Fail(Where(s, e) + ": the letter '" + cp::Utf8Of(cp::ToUnicode(page, (unsigned char)c)) +
                                "' is not on the font sheet");
            }
            if (!CheckPlurals(s, e, locale)) return false;
            ini << e.key << "=" << bytes << "\r\n";
        }
    }
    return WriteText(p.out + "/language.ini", ini.str());
}

}  // namespace gen
