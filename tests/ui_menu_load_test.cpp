// Reading menu files: every kind and attribute, capacities, bad input, and
// the option states restored from config.ini; the small queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/settings.h"
#include "fixtures/ui/test_env.h"
#include "ui/menu.h"
#include "ui/menus.h"

namespace {

using uitest::Count;
using uitest::Log;

// Writes small XML and ini files into a temporary directory, loads them through CMenu and compares
// the parsed fields, the log text and the stored options with what is expected. LoadFixture copies
// a stored file under its own name and then loads it by that bare name, while other tests build
// their XML in place. Several tests load the same menu object repeatedly, so they also depend on a
// load replacing what the previous one left. The last test uses the global menu objects instead of
// the fixture's own and checks that each file ends up in the matching one.
std::string Fixture(const char* name) { return std::string(QV_FIXTURES) + "/ui/" + name; }

class MenuLoadTest : public ::testing::Test {
protected:
    // The menu is created here and not as an initialised member, so that CMenu's constructor runs
    // after the platform script has been reset.
    void SetUp() override {
        plat::script::Reset();
        menu = std::make_unique<CMenu>();
    }
    // A file that has to stay missing cannot go through here, because the copy would create it;
    // such a test calls Load directly.
    bool LoadFixture(const char* name) {
        uitest::WriteFile(name, uitest::ReadFile(Fixture(name)));
        return menu->Load(name);
    }
    // The buffer is not initialised, so this relies on ReadSetting leaving a terminated string for
    // an absent key too. Tests read "" as "never stored".
    std::string Option(const char* key) {
        char v[256];
        ReadSetting("OPTIONS", key, v);
        return v;
    }
    // Declared before menu, so the directory is set up first and, as members are destroyed in
    // reverse order, outlives the menu.
    uitest::TempDir dir;
    std::unique_ptr<CMenu> menu;
};

TEST_F(MenuLoadTest, EveryKindAndAttribute) {
    ASSERT_TRUE(LoadFixture("all_kinds.xml"));
    // The match is literal, so the two blanks after the colon belong to the log format.
    EXPECT_EQ(Count(Log(), "Loading XML menu:  'all_kinds.xml' ... OK"), 1);
    const CMenu& m = *menu;
    EXPECT_FLOAT_EQ(m.xc, 0.5f);
    EXPECT_FLOAT_EQ(m.yc, 0.45f);
    EXPECT_FLOAT_EQ(m.width, 1.0f);
    EXPECT_FLOAT_EQ(m.height, 0.9f);
    EXPECT_EQ(m.bgImage, "Graphics\\bg.tga");
    EXPECT_EQ(m.clickSound, "Sound\\click.ogg");
    EXPECT_EQ(m.overSound, "Sound\\over.ogg");
    EXPECT_EQ(m.buttonFont, "Graphics\\font01.tga");
    EXPECT_EQ(m.buttonOverFont, "Graphics\\font02.tga");

    // nested and outside elements are not read
    ASSERT_EQ(m.buttonCount, 2);
    const MenuButton& b = m.buttons[0];
    EXPECT_EQ(b.name, "btnSound");
    EXPECT_EQ(b.radioGroup, "");
    EXPECT_EQ(b.text, "Sound");
    EXPECT_EQ(b.align, "left");
    EXPECT_EQ(b.stretch, "no");
    EXPECT_FLOAT_EQ(b.xc, 0.25f);
    EXPECT_FLOAT_EQ(b.yc, 0.3f);
    EXPECT_FLOAT_EQ(b.width, 0.1f);
    EXPECT_FLOAT_EQ(b.height, 0.05f);
    EXPECT_EQ(b.outImg, "Graphics\\box.tga");
    EXPECT_EQ(b.overImg, "Graphics\\box_over.tga");
    EXPECT_EQ(b.outImgChecked, "Graphics\\box_on.tga");
    EXPECT_EQ(b.overImgChecked, "Graphics\\box_on_over.tga");
    EXPECT_EQ(b.action, "procSoundMode");
    EXPECT_EQ(b.over, 0);
    EXPECT_EQ(b.checked, 0);
    EXPECT_EQ(m.buttons[1].name, "btnBoy");
    EXPECT_EQ(m.buttons[1].radioGroup, "player");
    EXPECT_EQ(m.buttons[1].outImg, "");

    ASSERT_EQ(m.sliderCount, 1);
    const MenuSlider& s = m.sliders[0];
    EXPECT_EQ(s.name, "SfxVolume");
    EXPECT_FLOAT_EQ(s.xc, 0.6f);
    EXPECT_FLOAT_EQ(s.yc, 0.7f);
    EXPECT_EQ(s.outSliderImg, "Graphics\\track.tga");
    EXPECT_EQ(s.overSliderImg, "Graphics\\track_over.tga");
    EXPECT_EQ(s.outThumbImg, "Graphics\\thumb.tga");
    EXPECT_EQ(s.overThumbImg, "Graphics\\thumb_over.tga");
    EXPECT_EQ(s.action, "procVolume");
    // No config.ini exists in this test, so this is the value a slider has when nothing is stored
    // for it.
    EXPECT_FLOAT_EQ(s.value, 0.75f);
    // Loading leaves the track size at 0; Draw fills it in from the track image.
    EXPECT_FLOAT_EQ(s.trackWidth, 0.0f);

    ASSERT_EQ(m.editCount, 1);
    const MenuEdit& e = m.edits[0];
    EXPECT_EQ(e.stretch, "no");
    EXPECT_EQ(e.name, "edtName");
    EXPECT_EQ(e.text, "Player");
    EXPECT_EQ(e.align, "right");
    // The doubled backslash is C++ escaping: the field holds five characters, the first a single
    // backslash.
    EXPECT_EQ(e.blockedchars, "\\/:*?");
    EXPECT_FLOAT_EQ(e.xc, 0.4f);
    EXPECT_FLOAT_EQ(e.yc, 0.8f);
    EXPECT_FLOAT_EQ(e.size, 0.05f);
    EXPECT_FLOAT_EQ(e.maxlen, 12.0f);

    ASSERT_EQ(m.imageCount, 1);
    const MenuImage& i = m.images[0];
    EXPECT_EQ(i.stretch, "no");
    EXPECT_FLOAT_EQ(i.xc, 0.5f);
    EXPECT_FLOAT_EQ(i.yc, 0.2f);
    EXPECT_FLOAT_EQ(i.width, 0.3f);
    EXPECT_FLOAT_EQ(i.height, 0.1f);
    EXPECT_EQ(i.img, "Graphics\\logo.tga");

    ASSERT_EQ(m.textCount, 2);
    const MenuText& t = m.texts[0];
    EXPECT_EQ(t.stretch, "no");
    EXPECT_EQ(t.name, "txtTitle");
    EXPECT_EQ(t.text, "Options");
    EXPECT_EQ(t.align, "left");
    EXPECT_FLOAT_EQ(t.xc, 0.1f);
    EXPECT_FLOAT_EQ(t.yc, 0.05f);
    EXPECT_FLOAT_EQ(t.size, 0.06f);
    EXPECT_EQ(t.font, "Graphics\\big.tga");

    EXPECT_FLOAT_EQ(m.GetTextX("txtPlayer"), 0.7f);
    EXPECT_FLOAT_EQ(m.GetTextY("txtPlayer"), 0.4f);
    EXPECT_FLOAT_EQ(m.GetTextSize("txtPlayer"), 0.04f);
    // An unknown name gives 0 from all three queries, so a caller cannot tell it from a text that
    // really has 0 there.
    EXPECT_FLOAT_EQ(m.GetTextY("txtNone"), 0.0f);
    EXPECT_FLOAT_EQ(m.GetTextX("txtNone"), 0.0f);
    EXPECT_FLOAT_EQ(m.GetTextSize("txtNone"), 0.0f);
}

// Matching is exact on case. An attribute that does not match leaves its field empty or 0, while
// the others on the same element still load: the button here has no name but does have xc 0.3.
TEST_F(MenuLoadTest, MisCasedAttributesAndElementsAreIgnored) {
    ASSERT_TRUE(LoadFixture("miscased.xml"));
    EXPECT_FLOAT_EQ(menu->xc, 0.0f);
    EXPECT_EQ(menu->bgImage, "");
    ASSERT_EQ(menu->buttonCount, 1);  // "button" is not "Button"
    const MenuButton& b = menu->buttons[0];
    EXPECT_EQ(b.name, "");
    EXPECT_EQ(b.action, "");
    EXPECT_FLOAT_EQ(b.xc, 0.3f);
    EXPECT_FLOAT_EQ(b.yc, 0.4f);
    EXPECT_FLOAT_EQ(b.width, 0.0f);
    EXPECT_FLOAT_EQ(menu->texts[0].size, 0.07f);
}

TEST_F(MenuLoadTest, NumbersAreLeadingDecimalNumbers) {
    ASSERT_TRUE(LoadFixture("numbers.xml"));
    EXPECT_FLOAT_EQ(menu->xc, 0.0f);
    EXPECT_FLOAT_EQ(menu->yc, 0.5f);
    EXPECT_FLOAT_EQ(menu->width, 0.25f);
    // Values are not clamped to the 0 to 1 range of screen fractions: a negative height and,
    // further down, a yc of 35 come through as they are.
    EXPECT_FLOAT_EQ(menu->height, -0.1f);
    const MenuButton& b = menu->buttons[0];
    EXPECT_FLOAT_EQ(b.xc, 0.0f);
    EXPECT_FLOAT_EQ(b.yc, 0.0f);
    EXPECT_FLOAT_EQ(b.width, 0.5f);
    EXPECT_FLOAT_EQ(b.height, 1.0f);
    // maxlen keeps its fraction after loading; it is cut to whole characters when text is typed.
    EXPECT_FLOAT_EQ(menu->edits[0].maxlen, 7.9f);
    EXPECT_FLOAT_EQ(menu->edits[0].size, 0.0f);
    const MenuImage& i = menu->images[0];
    EXPECT_FLOAT_EQ(i.yc, 35.0f);
    EXPECT_FLOAT_EQ(i.width, 10.0f);
    EXPECT_FLOAT_EQ(i.height, 0.0f);
}

// Each round first loads a good menu, so that an empty result shows the failed load cleared it.
// The closing click at (200, 180) is aimed at the centre of that menu's first button, 0.25 * 800
// and 0.3 * 600, and would hit if the button had survived.
TEST_F(MenuLoadTest, FailedLoadsLeaveAnEmptyMenu) {
    for (const char* name : {"broken.xml", "no_screen.xml", "missing.xml"}) {
        ASSERT_TRUE(LoadFixture("all_kinds.xml"));  // something to lose
        // The good load has just logged its own OK line, which would break the count of 0 below.
        uitest::ClearLog();
        if (std::string(name) != "missing.xml") {
            EXPECT_FALSE(LoadFixture(name)) << name;
        } else {
            EXPECT_FALSE(menu->Load(name));
        }
        EXPECT_EQ(Count(Log(), "Loading XML menu:  '" + std::string(name) + "' ... FAILED"), 1) << Log();
        EXPECT_EQ(Count(Log(), "OK"), 0);
        EXPECT_EQ(menu->buttonCount + menu->sliderCount + menu->editCount + menu->imageCount + menu->textCount, 0);
        EXPECT_EQ(menu->bgImage, "");
        // an empty menu answers nothing
        EXPECT_STREQ(menu->HandleMessage(nullptr, Msg::LButtonDown, 0, 0, 0, 200, 180), "");
    }
}

// Names run from n0 to n(n-1), so a test can tell which elements were kept. With n = 0 the result
// is empty.
std::string Elements(const char* kind, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<" + std::string(kind) + " name=\"n" + std::to_string(i) + "\"/>";
    return s;
}

TEST_F(MenuLoadTest, CapacitiesAndTheirWarnings) {
    struct Case {
        const char* kind;
        int capacity;
        const char* warning;
        // A pointer to member lets one loop check a different counter of CMenu for each kind.
        int CMenu::*count;
    } cases[] = {
        {"Button", 30, "WARNING: Too many buttons in menu - 30", &CMenu::buttonCount},
        {"Slider", 5, "WARNING: Too many sliders in menu - 5", &CMenu::sliderCount},
        {"Edit", 3, "WARNING: Too many edit boxes in menu - 3", &CMenu::editCount},
        {"Image", 20, "WARNING: Too many images in menu - 20", &CMenu::imageCount},
        {"Text", 45, "WARNING: Too many text strings in menu - 45", &CMenu::textCount},
    };
    for (const Case& c : cases) {
        // The counts sit on both sides of the limit, because the warning starts at the capacity
        // itself and not one above it.
        for (int n : {0, c.capacity - 1, c.capacity, c.capacity + 1}) {
            uitest::ClearLog();
            // a text after the surplus elements still loads
            uitest::WriteFile("cap.xml", "<Screen>" + Elements(c.kind, n) + "<Text name=\"last\" xc=\"0.5\"/></Screen>");
            // The same menu is loaded for every case. When the Text cases begin it has been
            // through sixteen loads with one "last" text each, yet the count expected for n = 0 is
            // 1, so counts must restart with each load.
            ASSERT_TRUE(menu->Load("cap.xml"));
            int expected = std::min(n, c.capacity);
            // The extra "last" element is a Text as well, so it takes a place of its own: n = 44
            // already fills all 45.
            if (std::string(c.kind) == "Text") expected = std::min(n + 1, c.capacity);
            EXPECT_EQ((*menu).*(c.count), expected) << c.kind << " " << n;
            // Reaching the capacity is enough for the warning, even if nothing was dropped: 30
            // buttons log it and 29 do not. With 31 it still appears once.
            bool full = std::string(c.kind) == "Text" ? n + 1 >= c.capacity : n >= c.capacity;
            EXPECT_EQ(Count(Log(), c.warning), full ? 1 : 0) << c.kind << " " << n;
            // For Text the "last" element may itself be the surplus one, so its position is
            // checked for the other kinds, which do not compete with it.
            if (std::string(c.kind) != "Text") {
                EXPECT_FLOAT_EQ(menu->GetTextX("last"), 0.5f);
            }
            if (n == c.capacity + 1 && std::string(c.kind) == "Button") {
                // The surplus is dropped from the end: with 31 buttons the last place holds n29,
                // and n30 is lost.
                EXPECT_EQ(menu->buttons[29].name, "n29");
            }
        }
    }
}

TEST_F(MenuLoadTest, LongValuesAreCutToTheirFields) {
    // The strings are 60, 120 and 150 characters long, not what their names say. Each is longer
    // than the fields it goes into, so every size below is the limit of that field.
    std::string s40(60, 'n'), s80(120, 'i'), s100(150, 't');
    uitest::WriteFile("long.xml", "<Screen bgImage=\"" + s80 + "\" buttonFont=\"" + s80 + "\">" +
                                      "<Button name=\"" + s40 + "\" outImg=\"" + s80 + "\"/>" +
                                      "<Text text=\"" + s100 + "\" font=\"" + s80 + "\"/>" +
                                      "<Edit text=\"" + s100 + "\" blockedchars=\"" + s80 + "\"/></Screen>");
    ASSERT_TRUE(menu->Load("long.xml"));
    EXPECT_EQ(menu->bgImage.size(), 79u);
    // The limit belongs to the field and not to the kind of value: file names are cut at 69 here,
    // at 71 for the font of a text and at 79 for images.
    EXPECT_EQ(menu->buttonFont.size(), 69u);
    EXPECT_EQ(menu->buttons[0].name.size(), 39u);
    EXPECT_EQ(menu->buttons[0].outImg.size(), 79u);
    EXPECT_EQ(menu->texts[0].text.size(), 99u);
    EXPECT_EQ(menu->texts[0].font.size(), 71u);
    EXPECT_EQ(menu->edits[0].text.size(), 99u);
    EXPECT_EQ(menu->edits[0].blockedchars.size(), 79u);
}

TEST_F(MenuLoadTest, OptionStatesRestoredFromConfig) {
    // The settings have to be in place before the load, since Load is what reads them into the
    // buttons and sliders.
    uitest::WriteFile("config.ini", uitest::ReadFile(Fixture("options_state.ini")));
    ASSERT_TRUE(LoadFixture("options_state.xml"));
    // The stored number is kept as it is, so 2 and -1 stay in checked, and IsChecked is true for
    // anything but 0.
    struct Case {
        const char* name;
        int checked;
        bool isChecked;
    } cases[] = {
        {"btnOne", 1, true},    {"btnTwo", 2, true},     {"btnMinus", -1, true}, {"btnPoint9", 0, false},
        {"btnAbsent", 0, false}, {"btnEmpty", 0, false}, {"btnWords", 0, false}, {"btnPlain", 0, false},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(menu->buttons[i].name, cases[i].name);
        EXPECT_EQ(menu->buttons[i].checked, cases[i].checked) << cases[i].name;
        EXPECT_EQ(menu->IsChecked(cases[i].name), cases[i].isChecked) << cases[i].name;
    }
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 0.25f);
    EXPECT_FLOAT_EQ(menu->sliders[1].value, 0.75f);
    EXPECT_FLOAT_EQ(menu->sliders[2].value, 0.75f);
    EXPECT_FLOAT_EQ(menu->sliders[3].value, 0.0f);
}

TEST_F(MenuLoadTest, CheckedRadioAndDuplicateNames) {
    uitest::WriteFile("radio.xml",
                      "<Screen>"
                      "<Button name=\"btnA\" radioGroup=\"G\" outImgChecked=\"on.tga\"/>"
                      "<Button name=\"btnB\" radioGroup=\"G\" outImgChecked=\"on.tga\"/>"
                      "<Button name=\"btnC\" radioGroup=\"G\"/>"
                      "<Button name=\"btnD\" radioGroup=\"H\" outImgChecked=\"on.tga\"/>"
                      "<Button name=\"btnE\" outImgChecked=\"on.tga\"/>"
                      "<Button name=\"btnE\" outImgChecked=\"on.tga\"/>"
                      "</Screen>");
    ASSERT_TRUE(menu->Load("radio.xml"));
    CMenu& m = *menu;
    // The states are set straight in the fields, so that nothing is stored and the later look at
    // config.ini tests SelectRadio alone.
    m.buttons[1].checked = 1;
    m.buttons[2].checked = 1;
    m.buttons[3].checked = 1;

    m.SelectRadio(4);  // no group: nothing changes
    EXPECT_EQ(m.buttons[4].checked, 0);
    // An index outside the buttons is ignored: 30 is one past the last place a menu has, and -1 is
    // below the first.
    m.SelectRadio(30);
    m.SelectRadio(-1);
    m.SelectRadio(0);
    EXPECT_EQ(m.buttons[0].checked, 1);
    EXPECT_EQ(m.buttons[1].checked, 0);
    EXPECT_EQ(m.buttons[2].checked, 0);  // not a check box, unchecked all the same
    EXPECT_EQ(m.buttons[3].checked, 1);  // another group
    EXPECT_FALSE(uitest::ReadFile("config.ini").size() > 0);  // nothing written

    // SetChecked on a radio button: the rule makes it 1 again, and 1 is stored
    m.SetChecked("btnB", 0);
    EXPECT_EQ(m.buttons[1].checked, 1);
    EXPECT_EQ(m.buttons[0].checked, 0);
    EXPECT_EQ(Option("btnB"), "1");
    // btnA was unchecked by the group rule in memory only; its key is not written.
    EXPECT_EQ(Option("btnA"), "");

    // two buttons of one name: set together, either counts
    m.SetChecked("btnE", 1);
    EXPECT_EQ(m.buttons[4].checked, 1);
    EXPECT_EQ(m.buttons[5].checked, 1);
    EXPECT_EQ(Option("btnE"), "1");
    // IsChecked has to look past the first button of that name: index 4 is now 0, but index 5 is
    // still 1.
    m.buttons[4].checked = 0;
    EXPECT_TRUE(m.IsChecked("btnE"));
    m.SetChecked("btnE", 0);
    EXPECT_FALSE(m.IsChecked("btnE"));
    EXPECT_EQ(Option("btnE"), "0");
    EXPECT_FALSE(m.IsChecked("btnNone"));
    m.SetChecked("btnNone", 1);
    // A name without a button writes no key.
    EXPECT_EQ(Option("btnNone"), "");
}

TEST(MenusTest, LoadAllMenusInTheGameOrder) {
    uitest::TempDir dir;
    plat::script::Reset();
    // This list and the one of menu objects below run in parallel, and a menu is compared with the
    // file of the same index. Note that menu-instructions.xml, without a number, belongs to
    // MenuInstructions1.
    const char* files[] = {"menu-main.xml",         "menu-options.xml",       "menu-selectgame.xml",
                           "menu-highscores.xml",   "menu-pause.xml",         "menu-ingame.xml",
                           "menu-instructions.xml", "menu-instructions2.xml", "menu-instructions3.xml",
                           "menu-load.xml",         "menu-save.xml"};
    CMenu* menus[] = {&MenuMain,          &MenuOptions,       &MenuSelectGame,    &MenuHighScores,
                      &MenuPause,         &MenuInGame,        &MenuInstructions1, &MenuInstructions2,
                      &MenuInstructions3, &MenuLoad,          &MenuSave};
    // The pause file is left out, so that one load of the eleven fails. The result must then be
    // 10, with the six files after it still loaded.
    for (const char* f : files)
        if (std::string(f) != "menu-pause.xml")
            uitest::WriteFile(f, std::string("<Screen><Text name=\"file\" text=\"") + f + "\"/></Screen>");
    EXPECT_EQ(LoadAllMenus(), 10);
    std::string log = Log();
    size_t last = 0;
    for (int i = 0; i < 11; ++i) {
        std::string line = std::string("Loading XML menu:  '") + files[i] + "' ... " + (i == 4 ? "FAILED" : "OK");
        size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // Each line must start no earlier than the one before it, which proves the order of
        // loading and not just that every file was tried.
        EXPECT_GE(at, last) << files[i];
        last = at;
        if (i != 4) {
            ASSERT_EQ(menus[i]->textCount, 1);
            EXPECT_EQ(menus[i]->texts[0].text, files[i]);
        } else {
            EXPECT_EQ(menus[i]->textCount, 0);
        }
    }
}

}  // namespace
