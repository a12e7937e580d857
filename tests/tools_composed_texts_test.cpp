// The shipped data set for the texts the code composes and the screens it
// fills: the message box's menu, the facts of the save slots, and every key
// the captions, questions and messages use, in each language of language.ini,
// with every letter on the font sheet and no place of a value lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "support/temp_dir.h"
#include "ui/menu.h"

namespace {

const std::string kGame = QV_GAME_DIR;
std::string G(const std::string& rel) { return kGame + "/" + rel; }

// Every key the game composes or shows from code, with the places of values it has.
struct Key {
    const char* key;
    int places;
};
const Key kKeys[] = {
    {"Time up!", 0}, {"Life lost!", 0}, {"Lives left: %1", 1}, {"No lives left", 0},
    {"Level bonus: %1", 1}, {"%1 lives x 10 + %2 seconds left", 2}, {"Final score: %1", 1},
    {"Game saved", 0}, {"SlotInfo", 4}, {"SlotTime", 5}, {"Save over the game in slot %1?", 1},
    {"The game could not be saved.", 0}, {"The options could not be saved.", 0},
    {"They apply until you quit.", 0}, {"The high scores could not be saved.", 0},
    {"The high scores could not be cleared.", 0}, {"The disk is full.", 0},
    {"The file or its folder is write-protected.", 0}, {"The game's log tells the cause.", 0},
    {"Clear every high score?", 0}, {"The tables of all three journeys are emptied.", 0},
    {"Drop this high score?", 0}, {"Your score of %1 is not kept.", 1}, {"OK", 0}, {"Yes", 0}, {"No", 0},
};

TEST(ComposedTexts, EveryLanguageHasThemWithEveryPlaceAndLetter) {
    qvtest::TempDir dir;
    const std::string lang = G("language.ini");
    for (const std::string& section : plat::ProfileSectionNames(lang.c_str())) {
        std::string symbols;
        ASSERT_TRUE(plat::ProfileGetString(section.c_str(), "SymbolList", symbols, lang.c_str())) << section;
        for (const Key& k : kKeys) {
            SCOPED_TRACE(section + ": " + k.key);
            std::string text;
            const bool found = plat::ProfileGetString(section.c_str(), k.key, text, lang.c_str()) && !text.empty();
            // English may leave out a key that reads as itself, not a symbolic one
            const std::string key = k.key;
            if (!found) {
                EXPECT_TRUE(section == "ENGLISH" && key != "SlotInfo" && key != "SlotTime") << "no text";
                text = k.key;
            }
            for (int p = 1; p <= 9; ++p) {
                const bool has = text.find("%" + std::to_string(p)) != std::string::npos;
                EXPECT_EQ(has, p <= k.places) << "place %" << p << " in '" << text << "'";
            }
            for (char c : text)
                if (c != '%' && c != ' ') EXPECT_NE(symbols.find(c), std::string::npos) << "'" << c << "' of " << text;
        }
    }
}

TEST(ComposedTexts, TheScreensHaveThePlacesTheCodeFills) {
    qvtest::TempDir dir;
    CMenu box;
    ASSERT_TRUE(box.Load(G("menu-message.xml").c_str()));
    for (const char* t : {"txtBoxLine1", "txtBoxLine2", "txtBoxLine3"}) EXPECT_GT(box.GetTextSize(t), 0.0f) << t;
    for (const char* b : {"btnOk", "btnYes", "btnNo"}) {
        bool found = false;
        for (int i = 0; i < box.buttonCount; ++i) found |= box.buttons[i].name == b;
        EXPECT_TRUE(found) << b;
    }
    ASSERT_GE(box.imageCount, 1);  // its panel, whose width the lines are kept within
    EXPECT_TRUE(plat::FileExists(G(box.images[0].img.c_str()).c_str()));
    EXPECT_TRUE(plat::FileExists(G(box.bgImage.c_str()).c_str()));

    for (const char* file : {"menu-load.xml", "menu-save.xml"}) {
        CMenu slots;
        ASSERT_TRUE(slots.Load(G(file).c_str())) << file;
        for (int n = 1; n <= 5; ++n)
            for (const char* kind : {"txtSlot", "txtSlotInfo", "txtSlotTime"}) {
                std::string name = kind + std::to_string(n);
                EXPECT_GT(slots.GetTextSize(name.c_str()), 0.0f) << file << " " << name;
            }
    }
    // the high-score hint is named, to be shown only while a name is typed
    CMenu scores;
    ASSERT_TRUE(scores.Load(G("menu-highscores.xml").c_str()));
    EXPECT_GT(scores.GetTextSize("txtNameHint"), 0.0f);
    EXPECT_EQ(scores.focusFirst, "btnClose");
}

}  // namespace
