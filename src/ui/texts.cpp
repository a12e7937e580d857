/*
 * Turns a language key and values into finished text and measures how wide a text is drawn.
 * ComposeText translates the key and hands the result to FillText, which substitutes the values.
 * TextWidth translates its text too, then adds up glyph advances from the font state kept in
 * Sprites, so its answer follows the font loaded at that moment.
 */
#include "ui/texts.h"

#include <cstring>

#include "core/settings.h"
#include "ui/sprite_manager.h"

// One pass over the pattern: an inserted value is not scanned again, so a "%1" inside a value
// stays as it is.
ComposedText FillText(const char* pattern, std::initializer_list<const char*> values) {
    ComposedText out;
    if (!pattern) return out;
    const char* const* v = values.begin();
    const size_t count = values.size();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out.append('%');
            ++p;
        } else if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            const size_t n = static_cast<size_t>(p[1] - '1');
            // A placeholder without a value vanishes from the text: "%3" with two values adds
            // nothing.
            if (n < count && v[n]) out.append(v[n]);
            ++p;
        } else {
            out.append(*p);
        }
    }
    return out;
}

ComposedText ComposeText(const char* key, std::initializer_list<const char*> values) {
    if (!key) key = "";
    ComposedText pattern;
    const char* translated = GetLanguageText(key);
    pattern.assign(translated && translated[0] ? translated : key);
    return FillText(pattern.c_str(), values);
}

FixedText<24> NumberText(long long value) {
    FixedText<24> t;
    t.format("%lld", value);
    return t;
}

float TextWidth(const char* text, float size) {
    if (!text || !text[0]) return 0;
    const CSpriteManager& sm = Sprites;
    if (!sm.fontTexture) return 0;
    FixedText<256> str;
    const char* translated = GetLanguageText(text);
    str.assign(translated && translated[0] ? translated : text);
    int W = 0, H = 0, tw = 0, th = 0;
    sm.GetClientSize(W, H);
    sm.GetTextureSize(sm.fontTexture, tw, th);
    if (W <= 0 || H <= 0 || tw <= 0 || th <= 0 || FontColumns <= 0 || FontRows <= 0) return 0;
    const float cw = static_cast<float>(tw) / FontColumns, ch = static_cast<float>(th) / FontRows;
    // A 512 x 256 sheet of 16 x 8 cells has 32 x 32 cells; at size 0.05 on 800 x 600 this gives
    // 0.0375, which is 30 pixels each way.
    const float S = size * (cw / W) / (ch / H);  // one cell's width, as DrawString scales it
    float total = 0;
    for (size_t i = 0; i < str.size(); ++i) {
        int index = sm.FindSymbol(static_cast<unsigned char>(str[i]));
        // A character missing from the symbol list still advances by half a cell.
        total += index >= 0 && index < static_cast<int>(kMaxGlyphs) ? sm.glyphWidths[index] * S : S / 2;
    }
    return total;
}
