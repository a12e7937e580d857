// The menus without a mouse, on the real application: keys and pad presses
// through the scripted window, the mouse beside them, Esc on every screen;
// the save screen's typing and questions; the high-score screen's questions.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "app/slot_screen.h"
#include "audio/sound_manager.h"
#include "core/settings.h"
#include "fixtures/app/app_driver.h"
#include "persist/saved_games.h"
#include "scene/hud.h"
#include "support/temp_dir.h"
#include "ui/menus.h"
#include "ui/message_box.h"

namespace {

using apptest::Driver;

class MenusByKeys : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::CopyDataSet(dir.Path());
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
        game.Start();
        game.Frame(0.1f);
    }
    std::string Focused(const CMenu& m) { return Driver::Focused(m); }

    qvtest::TempDir dir;
    Driver game;
};

TEST_F(MenusByKeys, TheFirstKeyShowsTheFocusAndEnterFollowsIt) {
    EXPECT_EQ(Focused(MenuMain), "-");  // nothing shown to a player who has not pressed a key
    game.Key(Vk::Down);
    EXPECT_EQ(Focused(MenuMain), "btnNewGame");
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    game.Key(Vk::Down);
    game.Key(Vk::Down);
    EXPECT_EQ(Focused(MenuMain), "btnOptions");
    const bool full = MenuOptions.IsChecked("btnFullScreen");
    game.Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_OPTIONS);
    // the Enter that opened the options presses nothing there
    EXPECT_EQ(MenuOptions.IsChecked("btnFullScreen"), full);
    game.Frame(0.2f);
    EXPECT_EQ(Focused(MenuOptions), "btnFullScreen");  // shown at once: the player uses keys
    game.Key(Vk::Down);
    EXPECT_EQ(Focused(MenuOptions), "btnSharpPicture");
    game.Key(Vk::Down);
    game.Key(Vk::Space);
    EXPECT_EQ(SoundEnabled, 0);
    EXPECT_FALSE(MenuOptions.IsChecked("btnSound"));
    char v[256];
    ASSERT_EQ(ReadSetting("OPTIONS", "btnSound", v), 1);
    EXPECT_STREQ(v, "0");
    // the two "Change" buttons, the two sliders and Back follow the check boxes
    for (const char* next :
         {"btnMusic", "btnJoystick", "btnChangePlayer", "btnChangeLanguage", "MusicVolume", "SfxVolume", "btnClose"}) {
        game.Key(Vk::Tab);
        EXPECT_EQ(Focused(MenuOptions), next);
    }
    game.Key(Vk::Up);
    game.Key(Vk::Right);
    ASSERT_EQ(ReadSetting("OPTIONS", "SfxVolume", v), 1);
    EXPECT_STREQ(v, "0.800000");
    EXPECT_FLOAT_EQ(SoundManager.SfxVolume, 0.8f);  // heard at once, as a drag is
    game.Key(Vk::Escape);  // Esc is "Back"
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(MenusByKeys, EscOnEveryScreen) {
    // main menu: the focus goes to "Exit", nothing quits
    game.Key(Vk::Escape);
    EXPECT_EQ(Focused(MenuMain), "btnExit");
    EXPECT_NE(game.app->GetDevice(), nullptr);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);

    struct Case {
        const char* opener;
        ScreenId screen;
    } cases[] = {{"procNewGame", SCREEN_SELECT_GAME}, {"procOptions", SCREEN_OPTIONS},
                 {"procHighScores", SCREEN_HIGH_SCORES}, {"procGameInfo", SCREEN_INSTRUCTIONS_1},
                 {"procLoadGame", SCREEN_SLOTS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        CurrentScreen = SCREEN_MAIN_MENU;
        game.Click(MenuMain, c.opener);
        ASSERT_EQ(CurrentScreen, c.screen);
        game.Key(Vk::Escape);
        EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    }
    // the second instruction page too
    CurrentScreen = SCREEN_MAIN_MENU;
    game.Click(MenuMain, "procGameInfo");
    game.Click(MenuInstructions1, "procNext");
    ASSERT_EQ(CurrentScreen, SCREEN_INSTRUCTIONS_2);
    game.Key(Vk::Escape);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);

    // in play Esc pauses, on the pause menu it plays on
    CurrentScreen = SCREEN_SELECT_GAME;
    game.Click(MenuSelectGame, "procStart1");
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    game.Frame(1);
    game.Key(Vk::Escape);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    game.Frame(1.5f);
    EXPECT_EQ(Focused(MenuPause), "btnResume");
    game.Key(Vk::Escape);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(PauseStartTime, -100.0f);

    // "Exit" by keys does quit
    game.Key(Vk::Escape);
    game.Key(Vk::Up);  // End Game, round from the top
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Key(Vk::Left);  // "Yes"
    game.Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);
    game.Frame(6);  // the end screen's 3 seconds, no score to name
    ASSERT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    game.Key(Vk::Escape);
    game.Key(Vk::Return);
    EXPECT_EQ(game.app->GetDevice(), nullptr);
}

TEST_F(MenusByKeys, ThePadIsTheArrowsEnterAndEsc) {
    game.PressPad(Pad::Down);  // shows the focus
    game.PressPad(Pad::Accept);
    ASSERT_EQ(CurrentScreen, SCREEN_SELECT_GAME);
    game.PressPad(Pad::Back);
    ASSERT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    game.PressPad(Pad::Up);
    game.PressPad(Pad::Down);
    EXPECT_EQ(Focused(MenuMain), "btnNewGame");
    game.PressPad(Pad::Start);  // Start presses too
    ASSERT_EQ(CurrentScreen, SCREEN_SELECT_GAME);
    game.PressPad(Pad::Down);
    game.PressPad(Pad::Accept);
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(GameType, 2);
    game.Frame(1);
    // in play only Start is the menus': it pauses; the rest is the game's joystick
    game.PressPad(Pad::Back);
    game.PressPad(Pad::Up);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    game.PressPad(Pad::Start);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    game.PressPad(Pad::Start);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    // the end screen takes a press as it takes Enter
    game.Frame(2);
    SwitchScreen(SCREEN_GAME_END);
    EndScreenStart = 2;
    SceneBrightness = 0.4f;
    game.PressPad(Pad::Accept);
    EXPECT_EQ(SceneBrightness, 1.0f);
}

TEST_F(MenusByKeys, TheMouseAndTheKeysSideBySide) {
    const MenuButton* hs = Driver::Find(MenuMain, "btnHighScores");
    game.MoveTo(static_cast<int>(hs->xc * 800), static_cast<int>(hs->yc * 600));
    EXPECT_EQ(Focused(MenuMain), "btnHighScores");
    game.Key(Vk::Down);  // on from where the pointer is
    EXPECT_EQ(Focused(MenuMain), "btnGameInfo");
    EXPECT_EQ(MenuMain.buttons[3].over, 0);  // one button looks chosen, not two
    game.MoveTo(5, 5);  // the keys' focus stays while the pointer is over nothing
    EXPECT_EQ(Focused(MenuMain), "btnGameInfo");
    game.Key(Vk::Return);
    EXPECT_EQ(CurrentScreen, SCREEN_INSTRUCTIONS_1);
}

TEST_F(MenusByKeys, SavingByKeysOverAnOldGameAsksFirst) {
    SavedGames.fill(SavedGameSlot{});
    SavedGames[1] = {"ann", 2, 5, 900, 2};
    ASSERT_EQ(WriteSavedGames(), 1);
    std::string before = dir.Read("games.dat");
    CurrentScreen = SCREEN_SELECT_GAME;
    game.Click(MenuSelectGame, "procStart1");
    game.Frame(1);
    game.Key(Vk::Escape);
    game.Key(Vk::Down);
    game.Key(Vk::Return);  // Save Game
    ASSERT_EQ(CurrentScreen, SCREEN_SLOTS);
    ASSERT_EQ(LoadMode, 0);
    game.Frame(1.2f);
    EXPECT_EQ(Focused(MenuSave), "btnSlot1");  // shown at once, wherever the pointer rests
    game.Key(Vk::Down);
    game.Key(Vk::Return);
    ASSERT_EQ(SlotTyping, 1);
    EXPECT_EQ(TypingSlot, 1);
    EXPECT_EQ(SlotNameSelected, 1);  // the old name, selected
    game.Key('B');
    EXPECT_STREQ(SavedGames[1].name, "b");  // typing replaced it
    EXPECT_EQ(SlotNameSelected, 0);
    game.Key('O');
    game.Key('B');
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxIsQuestion());
    EXPECT_STREQ(MessageBoxLine(0), "Save over the game in slot 2?");
    EXPECT_STREQ(MessageBoxLine(1), "ann \xB7 Nice Journey \xB7 level 5 \xB7 score 900 \xB7 lives 2");
    game.Key(Vk::Return);  // "No" has the focus
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    EXPECT_EQ(SlotTyping, 0);
    EXPECT_STREQ(SavedGames[1].name, "ann");
    EXPECT_EQ(dir.Read("games.dat"), before);

    // again, keeping the name, and yes
    game.Key(Vk::Return);
    ASSERT_EQ(SlotNameSelected, 1);
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Key(Vk::Left);
    game.Key(Vk::Return);
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
    ASSERT_EQ(ReadSavedGames(), 1);
    EXPECT_STREQ(SavedGames[1].name, "ann");
    EXPECT_EQ(SavedGames[1].gameType, 1);
    EXPECT_EQ(SavedGames[1].level, 1);
    HudTexts notice;
    CollectHudNotice(notice);
    ASSERT_EQ(notice.count, 1);
    EXPECT_EQ(notice.items[0].text, "Game saved");
    game.Frame(1.2f + kHudNoticeSeconds + 0.1f);
    CollectHudNotice(notice);
    EXPECT_EQ(notice.count, 0);
}

TEST_F(MenusByKeys, BackspaceOnASelectedNameClearsItAndAnArrowKeepsIt) {
    SavedGames.fill(SavedGameSlot{});
    SavedGames[0] = {"old", 1, 1, 0, 3};
    ASSERT_EQ(WriteSavedGames(), 1);
    CurrentScreen = SCREEN_PAUSE;
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot1");
    ASSERT_EQ(SlotNameSelected, 1);
    game.Key(Vk::Right);  // the name stays and typing goes on at its end
    EXPECT_EQ(SlotNameSelected, 0);
    game.Key('X');
    EXPECT_STREQ(SavedGames[0].name, "oldx");
    game.Key(Vk::Escape);
    CurrentScreen = SCREEN_PAUSE;
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot1");
    game.Key(Vk::Back);
    EXPECT_STREQ(SavedGames[0].name, "");
    EXPECT_EQ(SlotNameSelected, 0);
    // an empty slot starts with nothing selected
    game.Key(Vk::Escape);
    CurrentScreen = SCREEN_PAUSE;
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot4");
    EXPECT_EQ(SlotNameSelected, 0);
}

TEST_F(MenusByKeys, EachSlotSaysWhatItHoldsInEveryLanguage) {
    SavedGames.fill(SavedGameSlot{});
    SavedGames[2] = {"cid", 3, 12, 4321, 1};
    ASSERT_EQ(WriteSavedGames(), 1);
    CurrentScreen = SCREEN_MAIN_MENU;
    game.Click(MenuMain, "procLoadGame");
    char info[256], when[64];
    DescribeSlot(2, info, sizeof info);
    EXPECT_STREQ(info, "Big Adventure \xB7 level 12 \xB7 score 4321 \xB7 lives 1");
    DescribeSlotTime(2, when, sizeof when);
    EXPECT_STREQ(when, "");  // saved without the side file: no time, still loads
    DescribeSlot(0, info, sizeof info);
    EXPECT_STREQ(info, "");

    // saved by this version: the time too
    CurrentScreen = SCREEN_PAUSE;
    LevelStartSnapshot = {2, 3, 77, 2};
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot1");
    game.Key('Z');
    game.Key(Vk::Return);
    ReadSlots();
    DescribeSlotTime(0, when, sizeof when);
    EXPECT_TRUE(std::regex_match(when, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)"))) << when;
    LanguageName = "DEUTSCH";
    DescribeSlot(0, info, sizeof info);
    EXPECT_STREQ(info, "Sch\xF6ne Reise \xB7 Stufe 3 \xB7 Punkte 77 \xB7 Leben 2");
    DescribeSlotTime(0, when, sizeof when);
    EXPECT_TRUE(std::regex_match(when, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)"))) << when;
    LanguageName = "ENGLISH";
    // and the slot screen draws them
    CurrentScreen = SCREEN_SLOTS;
    EXPECT_EQ(game.app->OnRender(), kOk);
    // the game in slot 3 still loads (over the game running: asked first)
    LoadMode = 1;
    game.Click(MenuLoad, "procSlot3");
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Click(MenuMessageBox, "procYes");
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(CurrentLevel, 12u);
}

TEST_F(MenusByKeys, AHighScoreIsNotLostByASlip) {
    const auto hintShown = [] {
        for (int i = 0; i < MenuHighScores.textCount; ++i)
            if (MenuHighScores.texts[i].name == "txtNameHint") return MenuHighScores.texts[i].hidden == 0;
        ADD_FAILURE() << "no hint";
        return false;
    };
    CurrentScreen = SCREEN_HIGH_SCORES;
    game.Frame(0.2f);
    EXPECT_FALSE(hintShown());
    // a game ends with a score that enters the table
    GameType = 1;
    Score = 640;
    OfferScore();
    ASSERT_EQ(HighScores.nameEntry, 1);
    game.Frame(0.3f);
    EXPECT_TRUE(hintShown());
    game.Key('A');
    game.Key(Vk::Space);  // a blank in the name, not a press of a button
    game.Type("l");
    EXPECT_STREQ(HighScores.Entry(0, HighScores.insertPos).name, "a l");
    EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    game.Key(Vk::Escape);
    ASSERT_TRUE(MessageBoxIsQuestion());
    EXPECT_STREQ(MessageBoxLine(0), "Drop this high score?");
    EXPECT_STREQ(MessageBoxLine(1), "Your score of 640 is not kept.");
    game.Key(Vk::Return);  // No: the name goes on
    EXPECT_EQ(HighScores.nameEntry, 1);
    game.Type("!");
    EXPECT_STREQ(HighScores.Entry(0, HighScores.insertPos).name, "a l!");
    game.Key(Vk::Escape);
    game.ClickAt(static_cast<int>(Driver::Find(MenuMessageBox, "btnYes")->xc * 800),
                 static_cast<int>(Driver::Find(MenuMessageBox, "btnYes")->yc * 600));
    EXPECT_EQ(HighScores.nameEntry, 0);
    EXPECT_EQ(HighScores.Entry(0, 0).score, 0u);  // dropped, as Esc always did
    game.Frame(0.4f);
    EXPECT_FALSE(hintShown());

    // Clear asks, and No keeps every table
    Score = 300;
    OfferScore();
    game.Type("Bo");
    game.Key(Vk::Return);
    ASSERT_EQ(HighScores.nameEntry, 0);
    std::string file = dir.Read("scores.ini");
    game.Click(MenuHighScores, "procClear");
    ASSERT_TRUE(MessageBoxIsQuestion());
    EXPECT_STREQ(MessageBoxLine(0), "Clear every high score?");
    game.Key(Vk::Escape);
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(HighScores.Entry(0, 0).score, 300u);
    EXPECT_EQ(dir.Read("scores.ini"), file);
    game.Key(Vk::Escape);  // without a name being typed: "Close"
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

}  // namespace
