/*
 * Builds on-screen text from a language key and a list of values, and measures how wide a text
 * comes out in the current font. ComposeText finds the pattern and hands it to FillText, which
 * adds the locale and passes both to FillTextFor. That one works in two passes: plural selectors
 * are settled first, then the numbered places are filled. Lookup depends on the current language,
 * and measuring on the font and client size held in Sprites.
 */
#include "ui/texts.h"

#include <cstring>

#include "core/settings.h"
#include "formats/code_pages.h"
#include "ui/plurals.h"
#include "ui/sprite_manager.h"

const char* const kLocaleKey = "Locale";

namespace {

// The name is a slice of the pattern with no terminator, so the lengths must agree as well: "on"
// and "ones" both fail against "one".
bool IsCategory(const char* p, size_t n) {
    static const char* const kNames[] = {"zero", "one", "two", "few", "many", "other"};
    for (const char* name : kNames)
        if (std::strlen(name) == n && std::strncmp(name, p, n) == 0) return true;
    return false;
}

// A whole number written as a value ("-12"); false for anything else.
bool WholeNumber(const char* text, long long& n) {
    if (!text || !*text) return false;
    const char* p = text;
    bool negative = *p == '-';
    if (negative) ++p;
    if (!*p) return false;
    long long v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Tested before the multiplication: v is at most 10^17 here, so the next value is at most
        // 10^18 + 9, which fits a long long.
        if (v > 100000000000000000LL) return false;  // past any count of the game
        v = v * 10 + (*p - '0');
    }
    n = negative ? -v : v;
    return true;
}

// "{%N|cat:form|cat:form}" at p: the form for value N, `end` past the brace.
// False when p starts no such selector (it is then plain text).
bool Selector(const char* p, const char* locale, const char* const* v, size_t count, const char*& form,
              size_t& formLength, const char*& end) {
    // The tests run left to right and stop at the first mismatch, so a pattern ending early is not
    // read past its terminator.
    if (p[0] != '{' || p[1] != '%' || p[2] < '1' || p[2] > '9' || p[3] != '|') return false;
    const char* close = std::strchr(p + 4, '}');
    if (!close) return false;
    const size_t place = static_cast<size_t>(p[2] - '1');
    long long n = 0;
    // A place without a value, or with one that is not a whole number such as "1.5", takes "other"
    // and does not reject the selector.
    const char* category = place < count && WholeNumber(v[place], n) ? plural::Category(locale, n) : "other";
    const char *chosen = nullptr, *other = nullptr, *first = nullptr;
    size_t chosenLength = 0, otherLength = 0, firstLength = 0;
    // The scan goes on after a match, because a malformed part further along still turns the whole
    // selector into plain text. With values "3" and "1", "{%2|one:second|other:seconds}" reads
    // "1"; if its category is "one", the form is "second", length 6.
    for (const char* f = p + 4; f < close;) {
        const char* bar = static_cast<const char*>(std::memchr(f, '|', static_cast<size_t>(close - f)));
        const char* stop = bar ? bar : close;
        // The first colon ends the category name, so a form may contain colons itself.
        const char* colon = static_cast<const char*>(std::memchr(f, ':', static_cast<size_t>(stop - f)));
        if (!colon || !IsCategory(f, static_cast<size_t>(colon - f))) return false;
        const size_t nameLength = static_cast<size_t>(colon - f), length = static_cast<size_t>(stop - colon - 1);
        if (!first) {
            first = colon + 1;
            firstLength = length;
        }
        if (nameLength == 5 && std::strncmp(f, "other", 5) == 0 && !other) {
            other = colon + 1;
            otherLength = length;
        }
        if (!chosen && std::strlen(category) == nameLength && std::strncmp(f, category, nameLength) == 0) {
            chosen = colon + 1;
            chosenLength = length;
        }
        f = stop + 1;
    }
    if (!first) return false;
    // Tested by pointer, not by length, so an empty form that matches is still used. The form
    // points into the pattern and lives no longer than it does.
    form = chosen ? chosen : other ? other : first;
    formLength = chosen ? chosenLength : other ? otherLength : firstLength;
    end = close + 1;
    return true;
}

}  // namespace

ComposedText FillTextFor(const char* locale, const char* pattern, std::initializer_list<const char*> values) {
    ComposedText out;
    if (!pattern) return out;
    const char* const* v = values.begin();
    const size_t count = values.size();
    // the counts' forms first, so that no value is ever read as a selector
    ComposedText chosen;
    for (const char* p = pattern; *p;) {
        const char *form = nullptr, *end = nullptr;
        size_t length = 0;
        if (Selector(p, locale, v, count, form, length, end)) {
            for (size_t i = 0; i < length; ++i) chosen.append(form[i]);
            p = end;
        } else {
            // Just one character is copied after a failed match, so a selector starting later in
            // the text is still found.
            chosen.append(*p++);
        }
    }
    for (const char* p = chosen.c_str(); *p; ++p) {
        // Comes before the places, so "%%1" gives "%1" and not a percent sign with a value.
        if (p[0] == '%' && p[1] == '%') {
            out.append('%');
            ++p;
        } else if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            const size_t n = static_cast<size_t>(p[1] - '1');
            // A place whose value is missing or null vanishes from the text. Inserted values are
            // not scanned again, so a "%2" inside one stays as it is.
            if (n < count && v[n]) out.append(v[n]);
            ++p;
        } else {
            out.append(*p);
        }
    }
    return out;
}

ComposedText FillText(const char* pattern, std::initializer_list<const char*> values) {
    if (!pattern) return {};
    const ComposedText own(pattern);  // the pattern may be the language lookup's buffer
    FixedText<64> locale;
    // Without "{%" no selector can match and the locale is never consulted, so the lookup is
    // skipped.
    if (std::strstr(own.c_str(), "{%")) locale.assign(GetLanguageText(kLocaleKey));
    return FillTextFor(locale.c_str(), own.c_str(), values);
}

ComposedText ComposeText(const char* key, std::initializer_list<const char*> values) {
    if (!key) key = "";
    ComposedText pattern;
    const char* translated = GetLanguageText(key);
    // An empty translation counts as none; the key then serves as the pattern and its own places
    // are filled.
    pattern.assign(translated && translated[0] ? translated : key);
    return FillText(pattern.c_str(), values);
}

FixedText<256> TypedText(const char* typed) {
    FixedText<256> out;
    char shown[256];
    cp::TypedToCodePage(typed, Sprites.codePage, shown, sizeof shown);
    out.assign(shown);
    return out;
}

FixedText<24> NumberText(long long value) {
    FixedText<24> t;
    // The longest value, -9223372036854775808, takes 20 characters and a terminator.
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
    int W = 0, H = 0, cellW = 0, cellH = 0;
    sm.GetClientSize(W, H);
    sm.FontCellSize(cellW, cellH);
    if (W <= 0 || H <= 0 || cellW <= 0 || cellH <= 0) return 0;
    const float cw = static_cast<float>(cellW), ch = static_cast<float>(cellH);
    // The client's proportions turn a height fraction into a width fraction: size 0.1 with a 16x32
    // cell in an 800x400 client gives 0.1 * 0.02 / 0.08 = 0.025.
    const float S = size * (cw / W) / (ch / H);  // one cell's width, as DrawString scales it
    float total = 0;
    for (size_t i = 0; i < str.size(); ++i) {
        // Without the cast, letters above 127 would become negative codes where char is signed.
        int index = sm.FindSymbol(static_cast<unsigned char>(str[i]));
        // Glyph widths are fractions of a cell; a character the font lacks counts as half a cell.
        total += index >= 0 && index < static_cast<int>(kMaxGlyphs) ? sm.glyphWidths[index] * S : S / 2;
    }
    return total;
}
