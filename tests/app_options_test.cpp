// The options screen's language choice and joystick note, and the frame-rate
// display, on the whole application: the scripted window, the shipped data
// set and a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "core/settings.h"
#include "core/shell.h"
#include "fixtures/app/app_driver.h"
#include "game/session.h"
#include "gfx/device_record.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/language_choice.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

namespace fs = std::filesystem;

namespace {

constexpr Color kNoteColour = 0xFFFFB860;

class AppOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path()));
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
    }
    void TearDown() override { Stop(); }

    void Start() {
        apptest::StartApplication(app, [&](Game_Application&) { plat::script::SetJoystick(joystick); });
    }
    void Stop() {
        apptest::CloseApplication(app);
    }
    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(app->GetDevice()); }

    // Clicks the centre of the options button with that action or name.
    void Click(const char* actionOrName) {
        for (int i = 0; i < MenuOptions.buttonCount; ++i) {
            const MenuButton& b = MenuOptions.buttons[i];
            if (b.action == actionOrName || b.name == actionOrName) {
                const int x = static_cast<int>(b.xc * 800), y = static_cast<int>(b.yc * 600);
                plat::script::MoveMouse(x, y);
                plat::ClearMessages();
                app->HandleMessage(app->GetWindow(), Msg::LButtonDown, kMouseLButton, MakePointParam(x, y));
                return;
            }
        }
        ADD_FAILURE() << "no button " << actionOrName;
    }

    // The sprite draws of one rendered frame.
    std::vector<RecordedDraw> Frame() {
        Device().ClearLog();
        EXPECT_EQ(app->OnRender(), kOk);
        std::vector<RecordedDraw> sprites;
        for (const RecordedDraw& d : Device().draws)
            if (d.format == VertexFormat::Sprite) sprites.push_back(d);
        return sprites;
    }
    static int CountColoured(const std::vector<RecordedDraw>& draws, Color colour) {
        return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const RecordedDraw& d) {
            return d.Vertices<SpriteVertex>()[0].diffuse == colour;
        }));
    }

    qvtest::TempDir dir;
    std::unique_ptr<Game_Application> app;
    bool joystick = false;
};

std::string Setting(const char* section, const char* key) {
    char value[256] = {};
    ReadSetting(section, key, value);
    return value;
}

TEST_F(AppOptionsTest, TheLanguageChangesAtOnceAndIsKept) {
    // a third language with its own glyph widths, and a section that is no language
    std::string ini = dir.Read("language.ini");
    ini += "\r\n[NOTES]\r\nAuthor=nobody\r\n\r\n[TEST]\r\nSymbolList= ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\r\n"
           "SYMBOLS_IN_ROW=16\r\nSYMBOLS_IN_COL=8\r\nLanguage_Self=Testish\r\nBack=Return\r\n";
    for (int r = 1; r <= 8; ++r)
        ini += "Line0" + std::to_string(r) + "_Width=16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16\r\n";
    ASSERT_TRUE(dir.Write("language.ini", ini));
    Start();
    EXPECT_EQ(AvailableLanguages(), (std::vector<std::string>{"ENGLISH", "DEUTSCH", "FRANCAIS", "ESPANOL", "ITALIANO",
                                                              "PORTUGUES", "POLSKI", "RUSSKIY", "TEST"}));
    CurrentScreen = SCREEN_OPTIONS;
    ASSERT_EQ(CurrentLanguageTitle(), "English");
    const float englishA = Sprites.glyphWidths[Sprites.FindSymbol('A')];

    Click("procLanguage");
    EXPECT_STREQ(LanguageName.c_str(), "DEUTSCH");
    EXPECT_EQ(Setting("LANGUAGE", "Name"), "DEUTSCH");
    EXPECT_STREQ(GetLanguageText("Back"), "Zur\xfc" "ck");  // the screen's texts, translated from now on
    EXPECT_EQ(CurrentLanguageTitle(), "Deutsch");
    EXPECT_EQ(CurrentScreen, SCREEN_OPTIONS);
    EXPECT_FALSE(Frame().empty());

    // every shipped language in turn, each by its own name (in its own letters)
    const std::pair<const char*, const char*> shipped[] = {
        {"FRANCAIS", "Fran\xE7" "ais"}, {"ESPANOL", "Espa\xF1" "ol"}, {"ITALIANO", "Italiano"},
        {"PORTUGUES", "Portugu\xEAs"},  {"POLSKI", "Polski"},          {"RUSSKIY", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"}};
    for (const auto& language : shipped) {
        Click("procLanguage");
        EXPECT_STREQ(LanguageName.c_str(), language.first);
        EXPECT_EQ(Setting("LANGUAGE", "Name"), language.first);
        EXPECT_EQ(CurrentLanguageTitle(), language.second);
        EXPECT_FALSE(Frame().empty());
    }

    Click("procLanguage");
    EXPECT_STREQ(LanguageName.c_str(), "TEST");
    EXPECT_EQ(CurrentLanguageTitle(), "Testish");
    // the glyph widths are the new language's, read with the sheet in use
    EXPECT_EQ(Sprites.glyphWidths[Sprites.FindSymbol('A')], 1.0f);
    EXPECT_NE(englishA, 1.0f);
    EXPECT_EQ(Sprites.widthsLoaded, 1);
    EXPECT_NEAR(Sprites.TextWidth(0.04f, 0, "Back"), 6 * Sprites.GlyphCellWidth(0.04f, 0), 1e-5);  // "Return"

    // kept for the next start
    Stop();
    Start();
    EXPECT_STREQ(LanguageName.c_str(), "TEST");
    CurrentScreen = SCREEN_OPTIONS;
    Click("procLanguage");  // after the last one, the first again
    EXPECT_STREQ(LanguageName.c_str(), "ENGLISH");
    EXPECT_EQ(Sprites.glyphWidths[Sprites.FindSymbol('A')], englishA);
}

TEST_F(AppOptionsTest, ALanguageNotInTheFileMovesToTheFirst) {
    dir.Write("config.ini", "[LANGUAGE]\r\nName=KLINGON\r\n[OPTIONS]\r\nbtnSound=1\r\n");
    Start();
    CurrentScreen = SCREEN_OPTIONS;
    EXPECT_EQ(CurrentLanguageTitle(), "KLINGON");  // no title of its own: its section name
    Click("procLanguage");
    EXPECT_STREQ(LanguageName.c_str(), "ENGLISH");
}

TEST_F(AppOptionsTest, TickingJoystickWithoutOneSaysSoAndLooksAgain) {
    Start();
    CurrentScreen = SCREEN_OPTIONS;
    ASSERT_FALSE(MenuOptions.IsChecked("btnJoystick"));
    EXPECT_EQ(CountColoured(Frame(), kNoteColour), 0);

    Click("btnJoystick");  // ticked, nothing plugged in
    EXPECT_EQ(JoystickEnabled, 1);
    EXPECT_EQ(JoystickPresent, 0);
    std::vector<RecordedDraw> frame = Frame();
    const int glyphs = CountColoured(frame, kNoteColour);
    EXPECT_EQ(glyphs, 17);  // "No joystick found", a glyph for each letter and blank
    for (const RecordedDraw& d : frame) {
        if (d.Vertices<SpriteVertex>()[0].diffuse != kNoteColour) continue;
        // on the joystick's line, right of its label
        EXPECT_NEAR(d.screen[0].y / 600 + d.screen[2].y / 600, 2 * MenuOptions.GetTextY("txtJoystickNote"), 0.05);
        EXPECT_GT(d.screen[0].x / 800, MenuOptions.GetTextX("txtJoystickNote") - 0.02);
    }
    // the same in German
    Click("procLanguage");
    EXPECT_EQ(CountColoured(Frame(), kNoteColour), 22);  // "Kein Joystick gefunden"

    // plugged in later: ticking the box again finds it
    plat::script::SetJoystick(true);
    Click("btnJoystick");
    EXPECT_EQ(JoystickEnabled, 0);
    EXPECT_EQ(CountColoured(Frame(), kNoteColour), 0);  // not ticked: nothing to say
    Click("btnJoystick");
    EXPECT_EQ(JoystickEnabled, 1);
    EXPECT_EQ(JoystickPresent, 1);
    EXPECT_TRUE(plat::JoystickCaptured());
    EXPECT_EQ(CountColoured(Frame(), kNoteColour), 0);
}

TEST_F(AppOptionsTest, AJoystickPresentAtStartNeedsNoNote) {
    dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnJoystick=1\r\n");
    joystick = true;
    Start();
    EXPECT_EQ(JoystickPresent, 1);
    CurrentScreen = SCREEN_OPTIONS;
    EXPECT_EQ(CountColoured(Frame(), kNoteColour), 0);
}

TEST_F(AppOptionsTest, TheFrameRateKeepsClearOfTheHud) {
    Start();
    CurrentScreen = SCREEN_SELECT_GAME;
    for (int i = 0; i < MenuSelectGame.buttonCount; ++i)
        if (MenuSelectGame.buttons[i].action == "procStart1") {
            const MenuButton& b = MenuSelectGame.buttons[i];
            const int x = static_cast<int>(b.xc * 800), y = static_cast<int>(b.yc * 600);
            plat::script::MoveMouse(x, y);
            app->HandleMessage(app->GetWindow(), Msg::LButtonDown, kMouseLButton, MakePointParam(x, y));
        }
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    const size_t without = Frame().size();
    plat::script::SetKeyHeld(Vk::F1, true);
    const std::vector<RecordedDraw> with = Frame();
    plat::script::SetKeyHeld(Vk::F1, false);
    ASSERT_GT(with.size(), without);
    // the frame rate is drawn last: "FPS: n", right-aligned under the HUD's bar
    float right = 0;
    for (size_t k = without; k < with.size(); ++k) {
        const RecordedDraw& d = with[k];
        float top = 1e9f, bottom = -1e9f;
        for (const Vec4& p : d.screen) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
            right = std::max(right, p.x);
        }
        EXPECT_GT(top / 600, 0.1f);  // the bar with the level, crystals, lives, score and time
        EXPECT_LT(bottom / 600, 0.2f);
    }
    EXPECT_NEAR(right / 800, MenuInGame.GetTextX("txtFps") + 0.5f * Sprites.GlyphCellWidth(0.032f, 0), 0.03f);
    EXPECT_LE(right / 800, 1.0f);
}

}  // namespace
