// The game in the player's language, on the whole application with the
// shipped data set: a first run speaks the desktop's language (LC_ALL, then
// LC_MESSAGES, then LANG) when the game has it and English otherwise, and
// keeps it; names players typed show as typed on the high-score table and
// the save slots, whatever the language makes of the same word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/slot_screen.h"
#include "core/settings.h"
#include "core/shell.h"
#include "fixtures/app/app_driver.h"
#include "gfx/device_record.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

namespace {

const char* const kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

class AppLanguages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path()));
        for (const char* v : kLocaleVariables) {
            const char* old = std::getenv(v);
            saved.push_back({old != nullptr, old ? old : ""});
        }
    }
    void TearDown() override {
        apptest::CloseApplication(app);
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i].first)
                ::setenv(kLocaleVariables[i], saved[i].second.c_str(), 1);
            else
                ::unsetenv(kLocaleVariables[i]);
        }
    }
    // The desktop's locale, as a login sets it: LANG alone.
    static void Desktop(const char* lang) {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", lang, 1);
    }
    std::string Setting(const char* section, const char* key) {
        char value[256] = {};
        ReadSetting(section, key, value);
        return value;
    }
    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(app->GetDevice()); }
    // Glyphs of the font drawn in white on the line at y, between x0 and x1
    // (client fractions), in one rendered frame.
    int GlyphsOnLine(float y, float x0, float x1) {
        Device().ClearLog();
        EXPECT_EQ(app->OnRender(), kOk);
        int n = 0;
        for (const RecordedDraw& d : Device().draws) {
            if (d.format != VertexFormat::Sprite || d.texture != Sprites.fontTexture || d.colours[0] != 0xFFFFFFFFu)
                continue;
            const float cx = (d.screen[0].x + d.screen[1].x) / 2 / 800, cy = (d.screen[0].y + d.screen[2].y) / 2 / 600;
            n += cy > y - 0.01f && cy < y + 0.01f && cx > x0 && cx < x1;
        }
        return n;
    }

    qvtest::TempDir dir;
    std::unique_ptr<Game_Application> app;
    std::vector<std::pair<bool, std::string>> saved;
};

TEST_F(AppLanguages, AFirstRunSpeaksTheDesktopsLanguageAndKeepsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"fr_FR.UTF-8", "FRANCAIS"}, {"es_ES.UTF-8", "ESPANOL"}, {"it_IT.UTF-8", "ITALIANO"},
        {"pt_BR.UTF-8", "PORTUGUES"}, {"pl_PL.UTF-8", "POLSKI"}, {"ru_RU.UTF-8", "RUSSKIY"},
        {"de_DE.UTF-8", "DEUTSCH"},  {"en_US.UTF-8", "ENGLISH"}, {"ja_JP.UTF-8", "ENGLISH"},
        {"C.UTF-8", "ENGLISH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(dir.Write("config.ini", "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n"));  // no language yet
        Desktop(c.first);
        apptest::StartApplication(app);
        EXPECT_STREQ(LanguageName.c_str(), c.second);
        EXPECT_EQ(Setting("LANGUAGE", "Name"), c.second);
        EXPECT_EQ(Setting("OPTIONS", "btnSound"), "1");  // the rest of the file as it was
        // the main menu's first button in that language
        const std::string shown = GetLanguageText("New Game");
        EXPECT_EQ(shown.empty() || shown == "New Game", std::string(c.second) == "ENGLISH") << shown;
        EXPECT_EQ(app->OnRender(), kOk);
        apptest::CloseApplication(app);
    }
    // the choice is kept: another desktop language later changes nothing
    ASSERT_TRUE(dir.Write("config.ini", "[LANGUAGE]\r\nName=POLSKI\r\n"));
    ::setenv("LC_ALL", "it_IT.UTF-8", 1);
    apptest::StartApplication(app);
    EXPECT_STREQ(LanguageName.c_str(), "POLSKI");
    apptest::CloseApplication(app);
    // LC_ALL before LC_MESSAGES before LANG
    ASSERT_TRUE(dir.Write("config.ini", "[OPTIONS]\r\nbtnSound=1\r\n"));
    ::setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    apptest::StartApplication(app);
    EXPECT_STREQ(LanguageName.c_str(), "ITALIANO");
}

TEST_F(AppLanguages, TypedNamesShowAsTypedInEveryLanguage) {
    // "Back" is a key the game translates ("Zurück", "Назад" ...): as a name it stays
    ASSERT_TRUE(dir.Write("config.ini", "[LANGUAGE]\r\nName=DEUTSCH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n"));
    apptest::StartApplication(app);
    HighScores.tables[0][0] = ScoreEntry{};
    std::snprintf(HighScores.tables[0][0].name, kScoreNameBytes, "%s", "Back");
    HighScores.tables[0][0].score = 500;
    SavedGames.fill(SavedGameSlot{});
    SavedGames[0] = {"Back", 1, 2, 300, 3};
    ASSERT_EQ(WriteSavedGames(), 1);
    for (const char* language : {"DEUTSCH", "FRANCAIS", "RUSSKIY"}) {
        SCOPED_TRACE(language);
        LanguageName = language;
        Sprites.LoadFont("Graphics\\font01.tga");
        GameType = 1;
        CurrentScreen = SCREEN_HIGH_SCORES;
        EXPECT_EQ(GlyphsOnLine(0.28f + 0.032f * 1.25f, 0.32f, 0.62f), 4);  // the first place's name
        LoadMode = 1;
        ReadSlots();
        CurrentScreen = SCREEN_SLOTS;
        EXPECT_EQ(GlyphsOnLine(MenuLoad.GetTextY("txtSlot1"), MenuLoad.GetTextX("txtSlot1") - 0.01f, 0.6f), 4);
    }
}

}  // namespace
