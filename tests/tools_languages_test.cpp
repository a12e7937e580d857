// The shipped languages of language.ini, measured with the game's own font
// code: each has a text for every key the game draws (the first language,
// the game's own, lists them all), every letter of every text is a glyph of
// the sheet in that language's code page, the sheets have ink in every cell a
// language names, each language answers to its locale, and every plural
// choice gives each form the language's counts take. A fault names the
// language, the key and the letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_screen.h"
#include "app/select_screen.h"
#include "core/settings.h"
#include "core/shell.h"
#include "gfx/device.h"
#include "gfx/device_record.h"
#include "gfx/textures.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window_script.h"
#include "support/temp_dir.h"
#include "formats/code_pages.h"
#include "ui/language_choice.h"
#include "ui/menu.h"
#include "ui/plurals.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {

// Checks the language file from two sides: Entries reads its raw lines, so that keys given twice
// or left empty show up, and the game's own profile, font and text code shows what a player would
// get. The Languages fixture gives each test a private copy of language.ini in a temporary current
// folder and puts the shared Sprites and LanguageName back afterwards. The first language serves
// as the reference list of keys. Texts stay in their language's single-byte code page and are
// turned into UTF-8 only for messages and comparisons.
const std::string kGame = QV_GAME_DIR;

// Keys the code draws or composes (the menus' own texts are read from them).
const char* const kCodeKeys[] = {
    "Game Over", "Game Complete", "Level_N", "Freeze", "Shield", "Boy", "Girl", "Baby Trip", "Nice Journey",
    "Big Adventure", "No joystick found", "Language_Self", "Loading...", "hours", "minutes", "SlotInfo",
    "SlotTime", "Time up!", "Life lost!", "Lives left: %1", "No lives left", "Level bonus: %1",
    "%1 lives x 10 + %2 seconds left", "Final score: %1", "Game saved", "Save over the game in slot %1?",
    "The game could not be saved.", "The options could not be saved.", "They apply until you quit.",
    "The high scores could not be saved.", "The high scores could not be cleared.", "The disk is full.",
    "The file or its folder is write-protected.", "The game's log tells the cause.", "Clear every high score?",
    "The tables of all three journeys are emptied.", "Drop this high score?", "Your score of %1 is not kept.",
    "Locale", "CodePage"};

// The keys and texts of one section, in file order (as the profile reader
// sees them: the first of two equal keys).
std::vector<std::pair<std::string, std::string>> Entries(const std::string& file, const std::string& section) {
    // Holds the pairs as they stand in the file. Equal keys are both kept, which is what lets the
    // key test report one given twice.
    std::vector<std::pair<std::string, std::string>> out;
    // Binary mode leaves the code page bytes and line ends untouched. A file that cannot be opened
    // gives an empty text, and so no entries.
    std::ifstream stream(file, std::ios::binary);
    std::stringstream all;
    all << stream.rdbuf();
    const std::string text = all.str();
    bool in = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a line end runs to the end of the text; at then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each header switches collecting on or off, so lines before the first header belong to no
        // section.
        if (!line.empty() && line[0] == '[') {
            in = line.substr(1, line.find(']') - 1) == section;
            continue;
        }
        const size_t eq = line.find('=');
        if (!in || line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        // Splits at the first equals sign, so a text may hold further ones. Neither side is
        // trimmed: a blank beside the sign becomes part of the key or text.
        out.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return out;
}

// These entries describe the font and are not texts to translate. The last test matches any key
// that starts with "Line", so a text key must not start that way or the checks would pass over it.
bool FontKey(const std::string& k) {
    return k == "SymbolList" || k == "SYMBOLS_IN_ROW" || k == "SYMBOLS_IN_COL" || k.rfind("Line", 0) == 0;
}

// Fixture for tests that draw on process-wide state. The TempDir member has already made its
// folder current when SetUp runs, so relative names such as language.ini mean the files put there.
class Languages : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"language.ini", "Graphics"}) {
            // Graphics is only read, so a link will do. language.ini is copied because one test
            // rewrites it, and through a link that would change the shipped file.
            if (std::string(f) == "Graphics")
                std::filesystem::create_directory_symlink(kGame + "/" + f, dir.File(f));
            else
                std::filesystem::copy_file(kGame + "/" + f, dir.File(f));
        }
        plat::script::Reset();
        Sprites.SetDevice(nullptr, &device);
        saved = LanguageName;
    }
    void TearDown() override {
        // Textures go while the device is still set. The device belongs to the fixture and dies
        // after TearDown, so Sprites must let go of its pointer here.
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        Sprites.widthsLoaded = 0;
        LanguageName = saved;
    }

    // Every letter of every text of `section` (of the language file in the
    // current folder) drawn with the game's font code: faults name the
    // language, the key and the letter.
    void CheckLetters(const std::string& section, std::vector<std::string>& faults) {
        // The font file is the same for all languages while the symbols and widths differ, so the
        // remembered name is cleared and the language is chosen before the font is loaded.
        Sprites.fontFileName.clear();
        SelectLanguage(section.c_str());
        Sprites.LoadFont("Graphics\\font01.tga");
        // Reads the file in the current folder, so a test can rewrite its copy and have the new
        // content checked.
        for (const auto& [key, text] : Entries("language.ini", section)) {
            if (FontKey(key)) continue;
            for (char c : text) {
                // Letters above 127 are negative where char is signed; the cast gives their code
                // page value, 0 to 255.
                const int cell = Sprites.FindSymbol(static_cast<unsigned char>(c));
                // A letter is on the sheet when it has a cell within the table and that cell a
                // width above 0. The range is tested before the width is read, and a blank needs
                // no glyph.
                if (c == ' ' || (cell >= 0 && cell < static_cast<int>(kMaxGlyphs) && Sprites.glyphWidths[cell] > 0))
                    continue;
                // The byte is decoded with the code page of the language just loaded, so the
                // message shows the real letter. A letter that occurs twice in a text is reported
                // twice.
                faults.push_back(section + ": '" + key + "': the letter '" +
                                 cp::ToUtf8(Sprites.codePage, std::string(1, c)) + "' is not on the font sheet");
            }
        }
    }

    qvtest::TempDir dir;
    RecordingDevice device;
    FixedText<255> saved;
};

TEST_F(Languages, EightLanguagesWithATextForEveryKey) {
    const std::vector<std::string> languages = AvailableLanguages();
    // The order counts as well as the names: ENGLISH must come first, since its keys are the
    // reference below.
    EXPECT_EQ(languages, (std::vector<std::string>{"ENGLISH", "DEUTSCH", "FRANCAIS", "ESPANOL", "ITALIANO",
                                                   "PORTUGUES", "POLSKI", "RUSSKIY"}));
    ASSERT_FALSE(languages.empty());
    std::set<std::string> keys;
    for (const auto& e : Entries("language.ini", languages.front()))
        if (!FontKey(e.first)) keys.insert(e.first);
    // the game's own language lists every key the menus and the code draw
    for (const char* k : kCodeKeys) EXPECT_TRUE(keys.count(k)) << "no key '" << k << "'";
    // The screens hand over their own lists of keys, so a text added to those lists is checked
    // without a change here.
    for (const char* k : ReplayScreenTexts()) EXPECT_TRUE(keys.count(k)) << "no key '" << k << "'";
    for (const char* k : CampaignScreenTexts()) EXPECT_TRUE(keys.count(k)) << "no key '" << k << "'";
    for (const std::string& f : plat::ListFiles((kGame + "/menu-*.xml").c_str())) {
        CMenu m;
        ASSERT_TRUE(m.Load((kGame + "/" + f).c_str())) << f;
        std::vector<std::string> texts;
        for (int i = 0; i < m.buttonCount; ++i) texts.push_back(m.buttons[i].text.c_str());
        for (int i = 0; i < m.textCount; ++i) texts.push_back(m.texts[i].text.c_str());
        // Texts of only digits, blanks and slashes are drawn as they are and need no key.
        for (const std::string& t : texts)
            if (!t.empty() && t.find_first_not_of("0123456789 /") != std::string::npos)
                EXPECT_TRUE(keys.count(t)) << f << ": no key '" << t << "'";
    }
    // and every other language has a text for each of them, and no other key
    for (const std::string& language : languages) {
        // For each language this set must end up equal to keys: the loop rejects keys the
        // reference lacks, and the line after it finds those left out. For the reference language
        // itself only doubled or empty entries can fail.
        std::set<std::string> own;
        for (const auto& [k, text] : Entries("language.ini", language)) {
            if (FontKey(k)) continue;
            EXPECT_TRUE(own.insert(k).second) << language << ": '" << k << "' twice";
            EXPECT_FALSE(text.empty()) << language << ": '" << k << "' is empty";
            EXPECT_TRUE(keys.count(k)) << language << ": '" << k << "' is no key of the game";
        }
        for (const std::string& k : keys) EXPECT_TRUE(own.count(k)) << language << " has no text for '" << k << "'";
    }
}

TEST_F(Languages, EveryLetterOfEveryTextIsOnTheSheet) {
    // Faults are gathered over all languages first, so one run lists them all.
    std::vector<std::string> faults;
    for (const std::string& language : AvailableLanguages()) CheckLetters(language, faults);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// The check itself: a letter that is not on the sheet is named with its
// language and key, in the language's own code page.
TEST_F(Languages, TheCheckNamesTheLanguageTheKeyAndTheLetter) {
    // Polish with a Czech letter: R with a caron is in Windows-1250, not on the sheet
    std::string ini = dir.Read("language.ini"), symbols;
    ASSERT_TRUE(plat::ProfileGetString("POLSKI", "SymbolList", symbols, "language.ini"));
    // The made-up section borrows the Polish symbols and, below, the Polish widths, so it differs
    // from a valid language only in its texts. The leading line break puts the header on a line of
    // its own even if the file does not end with one.
    ini += "\r\n[FAKE]\r\nSymbolList=\"" + symbols + "\"\r\nSYMBOLS_IN_ROW=16\r\nSYMBOLS_IN_COL=15\r\nCodePage=1250\r\n";
    for (int r = 1; r <= 15; ++r) {
        char key[32];
        std::snprintf(key, sizeof key, r < 10 ? "Line0%d_Width" : "Line%d_Width", r);
        std::string widths;
        ASSERT_TRUE(plat::ProfileGetString("POLSKI", key, widths, "language.ini"));
        ini += std::string(key) + "=" + widths + "\r\n";
    }
    ini += "Back=Wstecz \xA3\xF3d\x9F\r\nBridge=Mo\xD8\r\n";  // "Wstecz Łódź", and an "Ř"
    // Overwrites only the copy in the temporary folder.
    ASSERT_TRUE(dir.Write("language.ini", ini));
    std::vector<std::string> faults;
    CheckLetters("FAKE", faults);
    // Exactly one fault also proves that letters on the sheet raise none, and it guards the index
    // below.
    ASSERT_EQ(faults.size(), 1u);
    // The byte D8 is the R with a caron in Windows-1250, and C5 98 is the same letter in UTF-8.
    EXPECT_EQ(faults[0], "FAKE: 'Bridge': the letter '\xC5\x98' is not on the font sheet");
}

TEST_F(Languages, TheSheetsHaveInkInEveryCellALanguageNames) {
    std::string cols, rows, symbols;
    // The English grid is used for both sheets and for the cells of every language, so all
    // languages must share one layout.
    ASSERT_TRUE(plat::ProfileGetString("ENGLISH", "SYMBOLS_IN_ROW", cols, "language.ini"));
    ASSERT_TRUE(plat::ProfileGetString("ENGLISH", "SYMBOLS_IN_COL", rows, "language.ini"));
    const int columns = std::atoi(cols.c_str()), rowCount = std::atoi(rows.c_str());
    ASSERT_LE(columns * rowCount, 255);
    // the cells some language names: a blank past the blank's own cell names nothing
    std::set<int> named;
    for (const std::string& language : AvailableLanguages()) {
        ASSERT_TRUE(plat::ProfileGetString(language.c_str(), "SymbolList", symbols, "language.ini"));
        const size_t blank = symbols.find(' ');
        for (size_t i = 0; i < symbols.size(); ++i)
            if (symbols[i] != ' ') named.insert(static_cast<int>(i));
        // The set holds the letters of this language and of those before it, so a blank that falls
        // on an earlier language's letter is found too.
        EXPECT_EQ(named.count(static_cast<int>(blank)), 0u) << language << ": the blank has a letter's cell";
    }
    EXPECT_GE(named.size(), 230u);  // Latin with its accented letters, and Cyrillic
    for (const char* sheet : {"Graphics/font01.tga", "Graphics/font02.tga"}) {
        Image img;
        ASSERT_TRUE(LoadImageFile(sheet, img)) << sheet;
        // The grid must divide the picture exactly; a remainder would shift the cells further with
        // each column or row.
        ASSERT_EQ(img.width % columns, 0) << sheet;
        ASSERT_EQ(img.height % rowCount, 0) << sheet;
        const int cw = img.width / columns, ch = img.height / rowCount;
        for (int cell : named) {
            int ink = 0;
            // A cell number gives its row by division and its column by remainder: with 16
            // columns, cell 35 is row 2, column 3, both from 0. Of the four bytes of a pixel the
            // last is alpha, and a value above 128 counts as ink.
            for (int y = (cell / columns) * ch; y < (cell / columns + 1) * ch; ++y)
                for (int x = (cell % columns) * cw; x < (cell % columns + 1) * cw; ++x)
                    ink += img.bgra[(static_cast<size_t>(y) * img.width + x) * 4 + 3] > 128;
            // More than 40 such pixels are asked for, so a few stray ones do not pass as a letter.
            EXPECT_GT(ink, 40) << sheet << ": cell " << cell << " is empty";
        }
    }
}

TEST_F(Languages, EachLanguageAnswersToItsLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_GB.UTF-8", "ENGLISH"}, {"de_AT.UTF-8", "DEUTSCH"},    {"fr_FR.UTF-8", "FRANCAIS"},
        {"fr_CA", "FRANCAIS"},      {"es_ES.UTF-8", "ESPANOL"},    {"es_MX", "ESPANOL"},
        {"it_IT.UTF-8", "ITALIANO"}, {"pt_BR.UTF-8", "PORTUGUES"}, {"pt_PT.UTF-8", "PORTUGUES"},
        {"pl_PL.UTF-8", "POLSKI"},  {"ru_RU.UTF-8", "RUSSKIY"},    {"ru_UA.KOI8-U", "RUSSKIY"},
        {"nl_NL.UTF-8", ""},        {"C.UTF-8", ""},              {"POSIX", ""}};
    // Country and encoding must not matter: es_ES.UTF-8 and es_MX both give ESPANOL. A locale
    // without a shipped language gives an empty name, not a default.
    for (const auto& c : cases) EXPECT_EQ(LanguageForLocale(c.first), c.second) << c.first;
}

TEST_F(Languages, EveryPluralChoiceGivesEachFormTheCountsTake) {
    for (const std::string& language : AvailableLanguages()) {
        std::string locale;
        ASSERT_TRUE(plat::ProfileGetString(language.c_str(), kLocaleKey, locale, "language.ini")) << language;
        for (const auto& [key, text] : Entries("language.ini", language)) {
            if (text.find("{%") == std::string::npos) continue;
            // each choice names every form the language's whole numbers take, or "other"
            for (size_t at = text.find("{%"); at != std::string::npos; at = text.find("{%", at + 1)) {
                // Runs from the opening brace up to, but without, the closing one. A form counts
                // only between a bar and a colon, so its name inside a word of the text is not
                // taken for it.
                const std::string choice = text.substr(at, text.find('}', at) - at);
                for (const std::string& form : plural::Categories(locale.c_str()))
                    EXPECT_TRUE(choice.find("|" + form + ":") != std::string::npos ||
                                choice.find("|other:") != std::string::npos)
                        << language << ": '" << key << "' has no form '" << form << "'";
            }
            // The counts reach the edges of the plural rules: 11, 12 and 112 against 21, 22 and
            // 101, where Slavic languages look at the last two digits, and 1000000, which has a
            // form of its own in some Romance languages.
            for (long long n : {0LL, 1LL, 2LL, 3LL, 5LL, 11LL, 12LL, 21LL, 22LL, 25LL, 101LL, 112LL, 1000000LL}) {
                const std::string count = std::to_string(n);
                // The same count fills both places, so texts with one value and with two go
                // through the same check.
                const std::string shown = FillTextFor(locale.c_str(), text.c_str(), {count.c_str(), count.c_str()}).c_str();
                // A brace or bar left over means a choice was not resolved, so no text with a
                // choice may use these characters for anything else.
                EXPECT_EQ(shown.find_first_of("{}|"), std::string::npos) << language << ": '" << key << "' for " << n
                                                                         << " reads '" << shown << "'";
                // The number must appear in digits; a form that spells it out would fail.
                EXPECT_NE(shown.find(count), std::string::npos) << language << ": '" << key << "' lost the count";
            }
        }
    }
    // what the players read, in the languages with three forms
    LanguageName = "RUSSKIY";
    // 21 takes the form of 1, while 3 and 5 take two others, so a rule that only asks whether the
    // count is 1 fails here.
    EXPECT_EQ(cp::ToUtf8(1251, ComposeText("Lives left: %1", {"1"}).c_str()), "Осталась 1 жизнь");
    EXPECT_EQ(cp::ToUtf8(1251, ComposeText("Lives left: %1", {"3"}).c_str()), "Осталось 3 жизни");
    EXPECT_EQ(cp::ToUtf8(1251, ComposeText("Lives left: %1", {"5"}).c_str()), "Осталось 5 жизней");
    EXPECT_EQ(cp::ToUtf8(1251, ComposeText("Lives left: %1", {"21"}).c_str()), "Осталась 21 жизнь");
    LanguageName = "POLSKI";
    // Each number chooses its own form within one text: 1 takes the singular and 22 the form for
    // few, while below 12 takes the form for many although it ends in 2.
    EXPECT_EQ(cp::ToUtf8(1250, ComposeText("%1 lives x 10 + %2 seconds left", {"1", "22"}).c_str()),
              "1 życie x 10 + 22 sekundy zapasu");
    EXPECT_EQ(cp::ToUtf8(1250, ComposeText("%1 lives x 10 + %2 seconds left", {"2", "12"}).c_str()),
              "2 życia x 10 + 12 sekund zapasu");
    LanguageName = "ENGLISH";
    EXPECT_STREQ(ComposeText("%1 lives x 10 + %2 seconds left", {"1", "1"}).c_str(), "1 life x 10 + 1 second left");
    EXPECT_STREQ(ComposeText("%1 lives x 10 + %2 seconds left", {"3", "42"}).c_str(),
                 "3 lives x 10 + 42 seconds left");
    LanguageName = "FRANCAIS";
    // French uses the singular for 0 as well, unlike English.
    EXPECT_EQ(cp::ToUtf8(1252, ComposeText("%1 lives x 10 + %2 seconds left", {"0", "1"}).c_str()),
              "0 vie x 10 + 1 seconde restante");
}

TEST_F(Languages, DatesInEachLanguagesOwnForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"ENGLISH", "2026-03-07 09:05"}, {"DEUTSCH", "07.03.2026 09:05"}, {"FRANCAIS", "07/03/2026 09:05"},
        {"ESPANOL", "07/03/2026 09:05"}, {"ITALIANO", "07/03/2026 09:05"}, {"PORTUGUES", "07/03/2026 09:05"},
        {"POLSKI", "07.03.2026 09:05"},  {"RUSSKIY", "07.03.2026 09:05"}};
    for (const auto& c : cases) {
        LanguageName = c.first;
        // The values go in as year, month, day, hour and minute, already padded with zeros; the
        // language's text only sets their order and the signs between them.
        EXPECT_STREQ(ComposeText("SlotTime", {"2026", "03", "07", "09", "05"}).c_str(), c.second) << c.first;
    }
}

// The desktop entry and the AppStream data speak every language the game does.
TEST_F(Languages, TheDesktopEntryAndTheAppStreamDataInEveryLanguage) {
    // A file that cannot be opened comes back empty, which the two assertions below turn into a
    // failure.
    auto read = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream all;
        all << f.rdbuf();
        return all.str();
    };
    const std::string desktop = read(std::string(QV_FIXTURES) + "/../../packaging/io.github.quorvale.quorvale.desktop");
    const std::string metainfo = read(kGame + "/../packaging/io.github.quorvale.quorvale.metainfo.xml");
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(metainfo.empty());
    for (const std::string& language : AvailableLanguages()) {
        std::string locale;
        ASSERT_TRUE(plat::ProfileGetString(language.c_str(), kLocaleKey, locale, "language.ini"));
        if (locale == "en") continue;  // the files' own language
        // The line break in front ties the key to the start of a line; without it Name[de]= would
        // also be found inside GenericName[de]=.
        for (const char* key : {"Name", "GenericName", "Comment", "Keywords"})
            EXPECT_NE(desktop.find("\n" + std::string(key) + "[" + locale + "]="), std::string::npos)
                << language << ": the desktop entry has no " << key << "[" << locale << "]";
        // One element of each kind in the language is enough to pass, so this does not prove that
        // every paragraph is translated. The language must be the element's only attribute, in
        // double quotes, for the search to find it.
        for (const char* element : {"summary", "p", "li", "caption"})
            EXPECT_NE(metainfo.find("<" + std::string(element) + " xml:lang=\"" + locale + "\">"), std::string::npos)
                << language << ": the AppStream data has no " << element << " in " << locale;
    }
}

}  // namespace
