// The pause menu on the real application: it opens on "Resume" every time,
// and what cannot be taken back (ending the game, loading over it) is asked
// first.
#include <gtest/gtest.h>

#include "app/slot_screen.h"
#include "fixtures/app/app_driver.h"
#include "game/player.h"
#include "game/replay.h"
#include "persist/saved_games.h"
#include "support/temp_dir.h"
#include "ui/menus.h"
#include "ui/message_box.h"

namespace {

using apptest::Driver;

class PauseMenu : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::CopyDataSet(dir.Path());
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
        game.Start();
        t = 0.1f;
        game.Frame(t);
    }
    void Frames(float seconds) {
        for (float end = t + seconds; t < end;) game.Frame(t += 0.016f);
    }
    void StartGame(int type) {
        CurrentScreen = SCREEN_SELECT_GAME;
        game.Click(MenuSelectGame, ("procStart" + std::to_string(type)).c_str());
        ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
        game.MoveTo(5, 5);  // the pointer rests beside the menus
        Frames(0.5f);
    }
    std::string Focused() { return Driver::Focused(MenuPause); }
    // A game of type 2 at level 3 in slot 2 of games.dat.
    void WriteSlot() {
        ASSERT_EQ(ReadSavedGames(), 0);
        std::snprintf(SavedGames[1].name, sizeof SavedGames[1].name, "ann");
        SavedGames[1].gameType = 2;
        SavedGames[1].level = 3;
        SavedGames[1].score = 4200;
        SavedGames[1].lives = 2;
        ASSERT_EQ(WriteSavedGames(), 1);
    }

    qvtest::TempDir dir;
    Driver game;
    float t = 0;
};

TEST_F(PauseMenu, OpensOnResumeWhicheverButtonWasUsedLast) {
    StartGame(1);
    // by keys: End Game, then No; Load Game, then back
    game.Key(Vk::Escape);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    Frames(0.1f);
    EXPECT_EQ(Focused(), "btnResume");
    game.Key(Vk::Up);  // round to "End Game"
    EXPECT_EQ(Focused(), "btnEnd");
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Key(Vk::Return);  // the question starts on "No"
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
    game.Key(Vk::Escape);  // play on
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    Frames(0.2f);
    game.Key(Vk::Escape);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    Frames(0.1f);
    EXPECT_EQ(Focused(), "btnResume");

    game.Key(Vk::Down);
    game.Key(Vk::Down);
    EXPECT_EQ(Focused(), "btnLoad");
    game.Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_SLOTS);
    game.Key(Vk::Escape);  // back to the pause menu
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    Frames(0.1f);
    EXPECT_EQ(Focused(), "btnResume");

    // an Enter at once after the pause key resumes, it never ends or loads
    game.Key(Vk::Escape);
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    game.Key(Vk::Down);  // (steers in play)
    game.Key(Vk::Escape);
    game.Key(Vk::Return);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);

    // by the mouse: End Game clicked and declined, the pointer moved away,
    // then Esc and the pause key: the keys lead again, on Resume
    Frames(0.2f);
    game.Key('P');
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    game.Click(MenuPause, "procEnd");
    game.Click(MenuMessageBox, "procNo");
    game.MoveTo(5, 5);
    game.Key(Vk::Escape);
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    Frames(0.2f);
    game.Key('P');
    Frames(0.1f);
    EXPECT_EQ(Focused(), "btnResume");
}

TEST_F(PauseMenu, ALaterGameOpensOnResumeToo) {
    StartGame(1);
    game.Key(Vk::Escape);
    game.Key(Vk::Up);
    game.Key(Vk::Return);
    game.Key(Vk::Left);  // "Yes"
    game.Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);
    Frames(3.2f);
    ASSERT_EQ(CurrentScreen, SCREEN_MAIN_MENU);  // no score to name
    StartGame(2);
    game.Key(Vk::Escape);
    Frames(0.1f);
    EXPECT_EQ(Focused(), "btnResume");
    game.Key(Vk::Return);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
}

TEST_F(PauseMenu, LoadingOverARunningGameAsksFirst) {
    WriteSlot();
    StartGame(1);
    Score = 55;
    game.Key(Vk::Escape);
    game.Click(MenuPause, "procLoad");
    ASSERT_EQ(CurrentScreen, SCREEN_SLOTS);
    game.Click(MenuLoad, "procSlot2");
    ASSERT_TRUE(MessageBoxIsQuestion());
    EXPECT_STREQ(MessageBoxLine(0), "Load the game in slot 2?");
    EXPECT_NE(std::string(MessageBoxLine(1)).find("ann"), std::string::npos) << MessageBoxLine(1);
    EXPECT_STREQ(MessageBoxLine(2), "The game you are playing ends.");
    // nothing is replaced while the question stands, nor after No
    EXPECT_EQ(GameType, 1);
    EXPECT_TRUE(GameRecorder.Active());
    game.Click(MenuMessageBox, "procNo");
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    EXPECT_EQ(GameType, 1);
    EXPECT_EQ(Score, 55u);
    EXPECT_TRUE(GameRecorder.Active());

    game.Click(MenuLoad, "procSlot2");
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Click(MenuMessageBox, "procYes");
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(GameType, 2);
    EXPECT_EQ(CurrentLevel, 3u);
    EXPECT_EQ(Score, 4200u);
    EXPECT_EQ(Player.lives, 2u);
    EXPECT_EQ(GameRecorder.Current().start.fromSave, 1);
}

TEST_F(PauseMenu, LoadingFromTheMainMenuDoesNotAsk) {
    WriteSlot();
    game.Click(MenuMain, "procLoadGame");
    ASSERT_EQ(CurrentScreen, SCREEN_SLOTS);
    game.Click(MenuLoad, "procSlot2");
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(CurrentLevel, 3u);
}

}  // namespace
