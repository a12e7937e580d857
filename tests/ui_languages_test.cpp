// The languages' rules: plural forms by CLDR, the choices in a text that
// pick them, the three code pages and typed names shown in them, the
// language a locale asks for, and names drawn as typed, never translated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "formats/code_pages.h"
#include "ui/language_choice.h"
#include "ui/plurals.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {

// A locale counts by its language alone, so region and encoding are ignored, and an empty or
// unknown locale follows the English rule. Russian and Polish look at the last two digits first:
// Russian 111 ends in 11 and is "many", while 101 is "one". Polish keeps "one" for exactly 1, so
// 21 is "many" there and "one" in Russian. A negative count is judged by its size: -3 is "few",
// like 3.
TEST(PluralRules, TheFormOfEachCountInEachLanguage) {
    struct Case {
        const char* locale;
        long long n;
        const char* form;
    } cases[] = {
        {"en", 0, "other"},    {"en", 1, "one"},        {"en", 2, "other"},    {"de_DE.UTF-8", 1, "one"},
        {"de", 21, "other"},   {"fr", 0, "one"},        {"fr", 1, "one"},      {"fr", 2, "other"},
        {"fr", 1000000, "many"}, {"fr", 2000000, "many"}, {"fr", 1000001, "other"}, {"es", 0, "other"},
        {"es", 1, "one"},      {"es", 1000000, "many"}, {"it", 1, "one"},      {"it", 11, "other"},
        {"pt_BR", 0, "one"},   {"pt_BR", 1, "one"},     {"pt", 2, "other"},    {"pt", 3000000, "many"},
        {"pl", 0, "many"},     {"pl", 1, "one"},        {"pl", 2, "few"},      {"pl", 4, "few"},
        {"pl", 5, "many"},     {"pl", 11, "many"},      {"pl", 12, "many"},    {"pl", 14, "many"},
        {"pl", 21, "many"},    {"pl", 22, "few"},       {"pl", 112, "many"},   {"pl", 124, "few"},
        {"ru", 0, "many"},     {"ru", 1, "one"},        {"ru", 2, "few"},      {"ru", 5, "many"},
        {"ru", 11, "many"},    {"ru", 21, "one"},       {"ru", 22, "few"},     {"ru", 111, "many"},
        {"ru", 112, "many"},   {"ru", 101, "one"},      {"ru", -3, "few"},     {"ru_RU", 1000001, "one"},
        {"nl", 1, "one"},      {"nl", 7, "other"},      {"", 1, "one"},        {"xx", 2, "other"},
    };
    for (const Case& c : cases) EXPECT_STREQ(plural::Category(c.locale, c.n), c.form) << c.locale << " " << c.n;
    // The vectors are compared in order, so the order of the forms is part of the contract.
    // Russian lists no "other" because whole numbers do not use it.
    EXPECT_EQ(plural::Categories("ru"), (std::vector<std::string>{"one", "few", "many"}));
    EXPECT_EQ(plural::Categories("fr_CA"), (std::vector<std::string>{"one", "many", "other"}));
    EXPECT_EQ(plural::Categories("en"), (std::vector<std::string>{"one", "other"}));
    // The language code is lowercased and ends at the first character that is not a letter. With
    // several locales in one string, the first one decides.
    EXPECT_EQ(plural::LanguageOf("PT_br.UTF-8"), "pt");
    EXPECT_EQ(plural::LanguageOf("ru ru_RU"), "ru");
}

// FillTextFor takes the locale directly, so these cases need no language.ini. A choice names the
// place whose value it counts, and picks a branch by that value's plural form.
TEST(PluralChoices, ACountPicksItsForm) {
    const char* life = "%1 {%1|one:life|other:lives} left";
    EXPECT_STREQ(FillTextFor("en", life, {"1"}).c_str(), "1 life left");
    EXPECT_STREQ(FillTextFor("en", life, {"0"}).c_str(), "0 lives left");
    EXPECT_STREQ(FillTextFor("en", life, {"7"}).c_str(), "7 lives left");
    // The chosen branch may hold the place itself, and it is still filled. With 21 the form is
    // "one", the branch is "%1 жизнь", and the result is "21 жизнь".
    const char* ru = "{%1|one:%1 жизнь|few:%1 жизни|many:%1 жизней}";
    EXPECT_STREQ(FillTextFor("ru", ru, {"21"}).c_str(), "21 жизнь");
    EXPECT_STREQ(FillTextFor("ru", ru, {"23"}).c_str(), "23 жизни");
    EXPECT_STREQ(FillTextFor("ru", ru, {"13"}).c_str(), "13 жизней");
    // two counts, each with its own choice; the choice may stand before its place
    EXPECT_STREQ(FillTextFor("fr", "{%2|one:seconde|other:secondes} : %2, {%1|one:vie|other:vies} : %1", {"0", "3"})
                     .c_str(),
                 "secondes : 3, vie : 0");
    // a form the text leaves out is "other", then the first
    EXPECT_STREQ(FillTextFor("ru", "{%1|one:a|other:b}", {"5"}).c_str(), "b");
    // 5 is "many" in Russian. The text offers neither "many" nor "other", so the first branch,
    // "a", is taken.
    EXPECT_STREQ(FillTextFor("ru", "{%1|one:a|few:c}", {"5"}).c_str(), "a");
    // a value that is no whole number counts as "other"
    EXPECT_STREQ(FillTextFor("en", life, {"1.5"}).c_str(), "1.5 lives left");
    // A place without a value becomes empty, and its choice falls to "other". The leading space is
    // the one that stood after %1.
    EXPECT_STREQ(FillTextFor("en", life, {}).c_str(), " lives left");
    EXPECT_STREQ(FillTextFor("en", "{%3|one:x|other:y}", {"1"}).c_str(), "y");
}

// A broken choice is not an error: its braces and bars are printed. A valid place inside it is
// still filled, so "{%1|one}" gives "{1|one}", whereas %x and %0 are no places and stay as
// written.
TEST(PluralChoices, AnythingElseInBracesStaysText) {
    const std::pair<const char*, const char*> kept[] = {
        {"{%1|one:x", "{1|one:x"},     {"{%1|bogus:x}", "{1|bogus:x}"}, {"{%x|one:x}", "{%x|one:x}"},
        {"{%1 one:x}", "{1 one:x}"},   {"{%1|}", "{1|}"},               {"{%1|one}", "{1|one}"},
        {"{1|one:x}", "{1|one:x}"},    {"{%0|one:x}", "{%0|one:x}"},    {"{{%1}}", "{{1}}"},
    };
    for (const auto& k : kept) EXPECT_STREQ(FillTextFor("en", k.first, {"1"}).c_str(), k.second) << k.first;
    // a value is never read as a choice, nor as a place
    EXPECT_STREQ(FillTextFor("en", "%1", {"{%1|one:a|other:b}"}).c_str(), "{%1|one:a|other:b}");
    // Filled values are not scanned again. The "%2" that came in as the first value stays,
    // although a second value exists.
    EXPECT_STREQ(FillTextFor("en", "%1 and %2", {"%2", "x"}).c_str(), "%2 and x");
    // cut to the text's room, never past it
    std::string many;
    // With 2, a choice yields the eight letters "ijklmnop", so forty of them would make 320
    // characters. The cut at 255 leaves 31 whole words and seven letters of the next.
    for (int i = 0; i < 40; ++i) many += "{%1|one:abcdefgh|other:ijklmnop}";
    EXPECT_EQ(FillTextFor("en", many.c_str(), {"2"}).size(), 255u);
}

// ComposeText finds the text and its Locale in the section that LanguageName names. A change of
// LanguageName takes effect at the next call, without a reload.
TEST(PluralChoices, ComposedInTheCurrentLanguage) {
    uitest::TempDir dir;
    uitest::WriteFile("language.ini",
                      "[ENGLISH]\r\nLocale=en\r\nN=%1 {%1|one:day|other:days}\r\n"
                      "[POLSKI]\r\nLocale=pl\r\nN=%1 {%1|one:dzie\xF1|few:dni|many:dni}\r\n"
                      "[NONE]\r\nN={%1|one:a|other:b}\r\n");
    LanguageName = "ENGLISH";
    EXPECT_STREQ(ComposeText("N", {"1"}).c_str(), "1 day");
    EXPECT_STREQ(ComposeText("N", {"2"}).c_str(), "2 days");
    LanguageName = "POLSKI";
    EXPECT_STREQ(ComposeText("N", {"1"}).c_str(), "1 dzie\xF1");
    EXPECT_STREQ(ComposeText("N", {"5"}).c_str(), "5 dni");
    LanguageName = "NONE";  // no locale: English rules
    EXPECT_STREQ(ComposeText("N", {"1"}).c_str(), "a");
    EXPECT_STREQ(ComposeText("N", {"0"}).c_str(), "b");
    // LanguageName is a global shared with the other tests, so it is put back.
    LanguageName = "ENGLISH";
}

// The round trip also proves that no two bytes of a page share a character: the second of such a
// pair would come back as the first. Byte 0 is left out because 0 is the answer for "no character"
// in both directions.
TEST(CodePages, EveryByteToUnicodeAndBack) {
    for (int page : {cp::kWestern, cp::kCentral, cp::kCyrillic}) {
        int assigned = 0;
        for (int b = 1; b < 256; ++b) {
            const uint32_t u = cp::ToUnicode(page, static_cast<unsigned char>(b));
            if (!u) continue;
            ++assigned;
            EXPECT_EQ(cp::FromUnicode(page, u), b) << page << " " << b;
        }
        // 255 bytes are tried, so at most five may be unassigned.
        EXPECT_GE(assigned, 250) << page;  // a few bytes of each page are unassigned
    }
    EXPECT_EQ(cp::ToUnicode(cp::kWestern, 0xE4), 0xE4u);     // ä
    EXPECT_EQ(cp::ToUnicode(cp::kCentral, 0xB3), 0x142u);    // ł
    EXPECT_EQ(cp::ToUnicode(cp::kCyrillic, 0xE6), 0x436u);   // ж
    EXPECT_EQ(cp::ToUnicode(cp::kCyrillic, 0x98), 0u);       // unassigned
    EXPECT_EQ(cp::FromUnicode(cp::kWestern, 0x436), 0);
    // A leading space is accepted. An unknown, empty or null name gives the Western page, so a
    // language without a valid code page still has one.
    EXPECT_EQ(cp::FromName("1251"), cp::kCyrillic);
    EXPECT_EQ(cp::FromName(" 1250"), cp::kCentral);
    for (const char* other : {"", "437", "utf-8", "-1251", "0"}) EXPECT_EQ(cp::FromName(other), cp::kWestern);
    EXPECT_EQ(cp::FromName(nullptr), cp::kWestern);
}

// FromUtf8 fails in two ways, told apart by `missing`: it holds the code of a character the page
// lacks, or 0 when the bytes are not valid UTF-8.
TEST(CodePages, Utf8InAPageSaysWhatDoesNotFit) {
    std::string out;
    uint32_t missing = 1;
    EXPECT_TRUE(cp::FromUtf8("Łódź", cp::kCentral, out, missing));
    // The literal is split because "\xF3d" would be read as one longer hex escape.
    EXPECT_EQ(out, "\xA3\xF3" "d\x9F");
    EXPECT_EQ(cp::ToUtf8(cp::kCentral, out), "Łódź");
    EXPECT_FALSE(cp::FromUtf8("Łódź", cp::kWestern, out, missing));
    // Both Ł and ź are absent from the Western page; the first one met is reported.
    EXPECT_EQ(missing, 0x141u);
    EXPECT_FALSE(cp::FromUtf8("a\xC3", cp::kWestern, out, missing));  // cut short
    EXPECT_EQ(missing, 0u);
    EXPECT_FALSE(cp::FromUtf8("\xC0\xAF", cp::kWestern, out, missing));  // overlong
    EXPECT_FALSE(cp::FromUtf8("\xED\xA0\x80", cp::kWestern, out, missing));  // a surrogate
    EXPECT_EQ(cp::Utf8Of(0x20AC), "€");
}

// A character the page has is kept, though its byte may differ. Otherwise its base letter stands
// in, and "?" when there is none. One character gives one character, so ß becomes a single s and Œ
// a single O.
TEST(CodePages, ATypedNameInTheLettersOfEachPage) {
    struct Case {
        const char* typed;  // Windows-1252, as typing gives it
        int page;
        const char* shown;
    } cases[] = {
        {"J\xFCrgen", cp::kWestern, "J\xFCrgen"},
        {"J\xFCrgen", cp::kCentral, "J\xFCrgen"},  // ü is in Windows-1250 too
        {"J\xFCrgen", cp::kCyrillic, "Jurgen"},
        {"Fran\xE7ois \xC6sa", cp::kCyrillic, "Francois Asa"},
        {"Nu\xF1" "ez", cp::kCentral, "Nunez"},
        {"Stra\xDF" "e", cp::kCyrillic, "Strase"},
        {"\xA9 2 \xBD", cp::kCyrillic, "\xA9 2 ?"},  // © is in Windows-1251; one half is not
        {"\x8C" "uvre", cp::kCentral, "Ouvre"},
        {"", cp::kCyrillic, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        cp::TypedToCodePage(c.typed, c.page, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.typed << " in " << c.page;
    }
    // Room for three letters and the terminating zero: a longer name is cut, and the result is
    // still a proper string.
    char small[4];
    cp::TypedToCodePage("abcdef", cp::kCyrillic, small, sizeof small);
    EXPECT_STREQ(small, "abc");
    cp::TypedToCodePage(nullptr, cp::kCyrillic, small, sizeof small);
    EXPECT_STREQ(small, "");
}

// The first variable that is set and not empty decides. "C" is a value like the others and ends
// the search, so the German LC_MESSAGES behind it is not asked.
TEST(SystemLocale, PosixOrder) {
    struct Case {
        const char *all, *messages, *lang, *chosen;
    } cases[] = {
        {"fr_FR.UTF-8", "de_DE", "es_ES", "fr_FR.UTF-8"}, {"", "de_DE", "es_ES", "de_DE"},
        {nullptr, nullptr, "es_ES", "es_ES"},             {"", "", "", ""},
        {nullptr, nullptr, nullptr, ""},                  {"C", "de_DE", "ru_RU", "C"},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemLocaleOf(c.all, c.messages, c.lang), c.chosen);
}

// The order of the sections matters: BRASIL stands before PORTUGAL and DEUTSCH before SCHWEIZ,
// which settles locales that match by language alone. The tests change the process's environment,
// so the three variables are saved and restored around each of them.
class LocaleChoice : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::WriteFile("language.ini",
                          "[ENGLISH]\r\nSymbolList=ab\r\nLocale=en\r\n"
                          "[NOTES]\r\nLocale=fr\r\n"  // no symbol list: no language
                          "[BRASIL]\r\nSymbolList=ab\r\nLocale=pt_BR\r\n"
                          "[PORTUGAL]\r\nSymbolList=ab\r\nLocale=pt_PT pt_AO\r\n"
                          "[DEUTSCH]\r\nSymbolList=ab\r\nLocale=de\r\n"
                          "[SCHWEIZ]\r\nSymbolList=ab\r\nLocale=de_CH\r\n");
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(v);
            // "\x01" marks a variable that was not set, because an empty string is a possible
            // value and has to be restored as one.
            saved.push_back(old ? std::string(old) : std::string("\x01"));
        }
    }
    void TearDown() override {
        // Same order as in SetUp, since `saved` is matched by index.
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            if (saved[i] == "\x01")
                ::unsetenv(names[i]);
            else
                ::setenv(names[i], saved[i].c_str(), 1);
        }
    }
    uitest::TempDir dir;
    std::vector<std::string> saved;
};

// Language and region together are tried before the language alone. de_CH finds SCHWEIZ although
// DEUTSCH comes earlier; pt_MZ has no section of its own and gets the first Portuguese one,
// BRASIL. Case does not matter, and codes are not matched by prefix: "e" and "english" find
// nothing.
TEST_F(LocaleChoice, TheLanguageOfALocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"pt_PT.UTF-8", "PORTUGAL"}, {"pt_AO", "PORTUGAL"},      {"pt_BR.ISO-8859-1", "BRASIL"},
        {"pt", "BRASIL"},            {"pt_MZ", "BRASIL"},        {"de_CH.UTF-8", "SCHWEIZ"},
        {"de_AT@euro", "DEUTSCH"},   {"DE_de", "DEUTSCH"},       {"en_US.UTF-8", "ENGLISH"},
        {"fr_FR.UTF-8", ""},         {"C", ""},                  {"C.UTF-8", ""},
        {"POSIX", ""},               {"", ""},                   {"../../etc", ""},
        {"e", ""},                   {"english", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageForLocale(c.first), c.second) << c.first;
    EXPECT_EQ(LanguageForLocale(nullptr), "");
}

// The steps build on each other: a variable keeps its value until a later line changes it.
TEST_F(LocaleChoice, AFirstRunSpeaksTheSystemsLanguageOrEnglish) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(FirstRunLanguage(), "DEUTSCH");
    ::setenv("LC_MESSAGES", "pt_BR.UTF-8", 1);
    EXPECT_EQ(FirstRunLanguage(), "BRASIL");
    ::setenv("LC_ALL", "C", 1);  // the C locale wins, and speaks English
    EXPECT_EQ(FirstRunLanguage(), "ENGLISH");
    ::setenv("LC_ALL", "", 1);  // set but empty: as if not set
    EXPECT_EQ(FirstRunLanguage(), "BRASIL");
    ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);  // a language the file does not have
    // LANG still asks for German here, but the search ends at LC_MESSAGES. A language that is not
    // offered leads to English, not to the next variable.
    EXPECT_EQ(FirstRunLanguage(), "ENGLISH");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    EXPECT_EQ(FirstRunLanguage(), "ENGLISH");
}

// These tests use the global Sprites, since typed names depend on the current language as well as
// on the font. The symbol list puts P, o, i, n, t, s, e in cells 0 to 6, byte 0xE9 in cell 7 and
// the space in cell 8.
class TypedNames : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        Sprites.SetDevice(nullptr, &dev);
        // Widths are read once and then kept for later sheets. Without this reset, those of an
        // earlier font would stay in use.
        Sprites.widthsLoaded = 0;
        uitest::WriteTga("font.tga", 256, 128);
        uitest::WriteTga("x.tga", 64, 64);
        // a Windows-1251 language: 0xE9 is its small short i, and there is no é
        uitest::WriteFile("language.ini",
                          "[RUSSIAN]\r\nSymbolList=\"Pointse\xE9 \"\r\nCodePage=1251\r\n"
                          "Line01_Width=16,16,16,16,16,16,16,4,16\r\n"
                          "Points=\xE9\xE9\r\n");
        // Must come before LoadFont, which takes the symbol list and widths from the current
        // language's section.
        LanguageName = "RUSSIAN";
        Sprites.LoadFont("font.tga");
    }
    // The textures go while the device is still attached. The device is a member of the fixture
    // and dies with it, so the global must not keep its address.
    void TearDown() override {
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        Sprites.widthsLoaded = 0;
        LanguageName = "ENGLISH";
    }
    // The cells of the glyphs one DrawString drew, by their left texture coordinate.
    std::vector<int> Cells(uint32_t flags, const char* text) {
        dev.ClearLog();
        Sprites.DrawString(0.5f, 0.5f, 0.1f, 0xFFFFFFFF, flags, text);
        std::vector<int> cells;
        // Cell 6 starts at u = 6/16; times 16 plus 0.5 is 6.5, cut to 6. The half guards against a
        // product just below the whole number. The row is not looked at, which is enough while the
        // list fits in the first one.
        for (const RecordedDraw& d : dev.draws)
            cells.push_back(static_cast<int>(d.Vertices<SpriteVertex>()[0].u * 16 + 0.5f));
        return cells;
    }
    uitest::TempDir dir;
    RecordingDevice dev;
};

TEST_F(TypedNames, ANameIsDrawnAsTypedNeverTranslated) {
    EXPECT_EQ(Cells(0, "Points"), (std::vector<int>{7, 7}));  // the game's own text: translated
    EXPECT_EQ(Cells(TEXT_AS_TYPED, "Points"), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Six letters of full width 16. The translation would be two glyphs of width 4, half a cell in
    // all, so a translated measurement would fail here.
    EXPECT_NEAR(Sprites.TextWidth(0.1f, TEXT_AS_TYPED, "Points"), 6 * Sprites.GlyphCellWidth(0.1f, 0), 1e-6);
    // a name that reads like a picture's file is still letters (and no key)
    EXPECT_EQ(Cells(TEXT_AS_TYPED, "x.tga"), (std::vector<int>{4}));  // its one letter on this sheet, the t
    EXPECT_EQ(Cells(0, "x.tga").size(), 1u);              // the game's text: the picture
    // typed é (Windows-1252 0xE9) is shown as e here, not as the page's own 0xE9
    EXPECT_EQ(Cells(TEXT_AS_TYPED, "\xE9"), (std::vector<int>{6}));
    // The game's own text is already in the language's code page, so the same byte is drawn as it
    // stands, from cell 7.
    EXPECT_EQ(Cells(0, "\xE9"), (std::vector<int>{7}));
    // TypedText gives the converted name without drawing it.
    EXPECT_STREQ(TypedText("Pos\xE9").c_str(), "Pose");
}

}  // namespace
