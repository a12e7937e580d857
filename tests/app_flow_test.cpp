// The whole application driven through its message hook on the scripted
// window, with the shipped data set and a recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/game_application.h"
#include "app/slot_screen.h"
#include "audio/midi.h"
#include "core/settings.h"
#include "core/shell.h"
#include "fixtures/app/app_driver.h"
#include "game/level_data.h"
#include "game/session.h"
#include "game/update.h"
#include "gfx/device_record.h"
#include "gfx/mesh.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "scene/hud.h"
#include "scene/meshes.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"

namespace fs = std::filesystem;

namespace {

// Runs the application inside the test process: messages go straight to HandleMessage, frames run
// at times the test picks, and the checks read the global game state, the menus and the files in a
// temporary folder. SetUp lays out the data and a config there, and a test may rewrite that
// config, but it must do so before Start, which reads it. Start must come before Frame, Send, Key
// or the click helpers, since they go through the application. Tests often assign CurrentScreen
// directly to reach a menu without walking to it. TearDown closes the application, which releases
// its resources.
class AppFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // the shipped data, without what a run writes
        ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path()));
        // With no extra options the defaults stand alone: sound on, music off.
        WriteConfig("");
    }
    // Runs even when a test has closed the application itself, as the end screen test does after
    // each round, so closing twice must be harmless.
    void TearDown() override { Stop(); }

    // Closes the window as the player would, so every release hook runs.
    void Stop() {
        apptest::CloseApplication(app);
    }

    // Sound on, music off unless the options say otherwise (the first of two equal keys wins).
    void WriteConfig(const std::string& options) {
        // The options go in front of the defaults, so passing "btnMusic=1\r\n" gives btnMusic=1
        // followed by btnMusic=0, and the 1 counts. Each option passed must end with its own line
        // break, or it would run into btnSound.
        dir.Write("config.ini",
                  "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\n" + options + "btnSound=1\r\nbtnMusic=0\r\n");
    }

    void Start() {
        apptest::StartApplication(app);
    }

    // A frame at time t (seconds).
    void Frame(float t) {
        // Sets the scripted clock to t in milliseconds rather than advancing it, so that code
        // reading the clock and code taking t agree. Time can therefore go backwards: start-up
        // leaves the clock at 2000, and a following Frame(1) puts it at 1000.
        plat::script::SetClock(static_cast<uint32_t>(t * 1000));
        app->OnUpdate(t);
        app->OnRender();
    }

    void Send(uint32_t message, uint32_t p1 = 0, int32_t p2 = 0) {
        // Calls the handler directly instead of queueing, so a test can check the outcome on its
        // next line.
        app->HandleMessage(app->GetWindow(), message, p1, p2);
    }
    void ClickAt(int x, int y) {
        // The position goes both to the scripted mouse and into the message parameter, so code
        // that reads either one sees the same point.
        plat::script::MoveMouse(x, y);
        plat::ClearMessages();
        Send(Msg::LButtonDown, kMouseLButton, MakePointParam(x, y));
    }
    static const MenuButton* Find(const CMenu& menu, const char* actionOrName) {
        // Action and name are tested together in button order, so the first button matching either
        // way wins. The pointer returned leads into the menu itself and is not a copy.
        for (int i = 0; i < menu.buttonCount; ++i)
            if (menu.buttons[i].action == actionOrName || menu.buttons[i].name == actionOrName)
                return &menu.buttons[i];
        return nullptr;
    }
    // Clicks the centre of the menu's button with that action (or name).
    void Click(const CMenu& menu, const char* actionOrName) {
        const MenuButton* b = Find(menu, actionOrName);
        // A fatal assertion in a helper leaves just the helper. When the button is missing the
        // failure is recorded, but the calling test goes on with its next line.
        ASSERT_NE(b, nullptr) << actionOrName;
        // Button centres are fractions of an 800 by 600 canvas: 0.5 and 0.4 become the point 400,
        // 240.
        ClickAt(static_cast<int>(b->xc * 800), static_cast<int>(b->yc * 600));
    }
    void Key(int vk) { Send(Msg::KeyDown, static_cast<uint32_t>(vk), 0); }

    void StartGame(int type) {
        // Set by hand so that the click lands on the select menu whatever screen the test was on.
        // Type 2 then presses the button whose action is "procStart2".
        CurrentScreen = SCREEN_SELECT_GAME;
        FixedText<16> action;
        action.format("procStart%d", type);
        Click(MenuSelectGame, action.c_str());
    }

    // Declared before app and so destroyed after it: the folder outlives the application that
    // writes into it.
    qvtest::TempDir dir;
    std::unique_ptr<Game_Application> app;
};

TEST_F(AppFlowTest, StartUpReadsOptionsAndWritesTheLanguage) {
    // Replaces the config from SetUp with one that has no LANGUAGE section, so the language has to
    // come from the locale set below.
    dir.Write("config.ini", "[OPTIONS]\r\nbtnPlayer=1.9\r\nbtnSound=1\r\n");
    // a desktop in the C locale: English (app_languages_test has the others)
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C", 1);
    Start();
    // The 1.9 in the file is cut to 1, not rounded to 2.
    EXPECT_EQ(PlayerModel, 1);
    EXPECT_EQ(SoundEnabled, 1);
    EXPECT_STREQ(LanguageName.c_str(), "ENGLISH");
    char name[256];
    ASSERT_EQ(ReadSetting("LANGUAGE", "Name", name), 1);
    EXPECT_STREQ(name, "ENGLISH");
    EXPECT_TRUE(dir.Exists("scores.ini"));  // an empty table is written at once
    EXPECT_EQ(dir.Read("applog.htm").find("SESSION STARTED") != std::string::npos, true);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    EXPECT_GT(LevelCount, 0u);
}

TEST_F(AppFlowTest, StartUpLoadsWithinTheLoadingScreensTwoSeconds) {
    Start();
    // The loading screen (the first present) shows for 2 s of the clock, and
    // everything the first menu frame needs is loaded inside them: meshes,
    // the mesh images, the main menu's textures, the font.
    EXPECT_EQ(plat::Milliseconds(), 2000u);
    EXPECT_NE(FindMesh("bonus_1.x"), nullptr);
    EXPECT_NE(TextureRegistry::Find("atlas.bmp"), nullptr);
    EXPECT_NE(Sprites.fontTexture, nullptr);
    auto loaded = [](const char* name) {
        for (unsigned i = 0; i < Sprites.textureCount; ++i)
            if (Sprites.textureNames[i] == name) return true;
        return false;
    };
    EXPECT_TRUE(loaded(MenuMain.bgImage.c_str())) << MenuMain.bgImage.c_str();
    for (int i = 0; i < MenuMain.buttonCount; ++i) EXPECT_TRUE(loaded(MenuMain.buttons[i].outImg.c_str()));
    // only images a mesh uses are mesh images: the font sheets are not among them
    EXPECT_EQ(TextureRegistry::Find("font01.tga"), nullptr);
    // The cast holds because the fixture starts the application on a recording device, whose call
    // list shows what was presented.
    auto* rec = static_cast<RecordingDevice*>(app->GetDevice());
    unsigned presents = 0;
    for (const RecordedCall& c : rec->calls) presents += c.kind == RecordedCall::Present;
    EXPECT_EQ(presents, 1u);  // the loading screen; the prepared menu frame is not shown
    // the first real frame needs nothing more from the files
    unsigned before = Sprites.textureCount;
    // The clock already stands at 2000 ms, so this frame adds no time of its own.
    Frame(2.0f);
    EXPECT_EQ(Sprites.textureCount, before);
    EXPECT_NE(dir.Read("applog.htm").find("Loading finished: first frame 2000 ms after the loading screen"),
              std::string::npos);  // on the scripted clock: the 2 s and nothing more
}

TEST_F(AppFlowTest, MainMenuActions) {
    Start();
    struct Case {
        const char* action;
        ScreenId screen;
    } cases[] = {
        {"procNewGame", SCREEN_SELECT_GAME},  {"procGameInfo", SCREEN_INSTRUCTIONS_1},
        {"procHighScores", SCREEN_HIGH_SCORES}, {"procOptions", SCREEN_OPTIONS},
        {"procLoadGame", SCREEN_SLOTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The previous case left its own target screen behind, so each round goes back to the main
        // menu before it clicks.
        CurrentScreen = SCREEN_MAIN_MENU;
        Click(MenuMain, c.action);
        EXPECT_EQ(CurrentScreen, c.screen);
        EXPECT_EQ(PreviousScreen, SCREEN_MAIN_MENU);
    }
    // Holds because procLoadGame is the last case: opening the slots to load sets the mode to 1,
    // while opening them to save sets it to 0.
    EXPECT_EQ(LoadMode, 1);
}

TEST_F(AppFlowTest, InstructionPagesLeadBackToTheMainMenu) {
    Start();
    CurrentScreen = SCREEN_MAIN_MENU;
    Click(MenuMain, "procGameInfo");
    Click(MenuInstructions1, "procNext");
    EXPECT_EQ(CurrentScreen, SCREEN_INSTRUCTIONS_2);
    Click(MenuInstructions2, "procNext");
    EXPECT_EQ(CurrentScreen, SCREEN_INSTRUCTIONS_3);
    Click(MenuInstructions3, "procClose");
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(AppFlowTest, TheClickThatOpensTheOptionsAlsoReachesThem) {
    Start();
    const MenuButton* opener = Find(MenuMain, "procOptions");
    ASSERT_NE(opener, nullptr);
    // put the sound check box under the spot of the main menu's options button
    MenuButton* sound = const_cast<MenuButton*>(Find(MenuOptions, "btnSound"));
    ASSERT_NE(sound, nullptr);
    // With the same centre and size as the opener, one point hits both buttons. The press first
    // changes the screen and is then handled by the options menu too, which toggles the box.
    sound->xc = opener->xc;
    sound->yc = opener->yc;
    sound->width = opener->width;
    sound->height = opener->height;
    bool before = MenuOptions.IsChecked("btnSound");
    CurrentScreen = SCREEN_MAIN_MENU;
    Click(MenuMain, "procOptions");
    EXPECT_EQ(CurrentScreen, SCREEN_OPTIONS);
    EXPECT_NE(MenuOptions.IsChecked("btnSound"), before);
    EXPECT_EQ(SoundEnabled, MenuOptions.IsChecked("btnSound") ? 1 : 0);
}

TEST_F(AppFlowTest, OptionsActions) {
    Start();
    CurrentScreen = SCREEN_OPTIONS;
    // A value that closing the options would have no reason to set, so finding it unchanged at the
    // end shows that closing leaves PreviousScreen alone.
    PreviousScreen = SCREEN_HIGH_SCORES;
    int model = PlayerModel;
    char value[256];
    Click(MenuOptions, "procPlayer");
    // The model flips between 0 and 1. Two clicks bring it back, and the settings file is read
    // after each one to show that it follows at once.
    EXPECT_EQ(PlayerModel, 1 - model);
    ASSERT_EQ(ReadSetting("OPTIONS", "btnPlayer", value), 1);
    EXPECT_EQ(std::atoi(value), 1 - model);
    Click(MenuOptions, "procPlayer");
    ASSERT_EQ(ReadSetting("OPTIONS", "btnPlayer", value), 1);
    EXPECT_EQ(std::atoi(value), model);

    bool music = MenuOptions.IsChecked("btnMusic");
    Click(MenuOptions, "btnMusic");
    EXPECT_EQ(MusicEnabled, music ? 0 : 1);
    Click(MenuOptions, "btnJoystick");
    EXPECT_EQ(JoystickEnabled, MenuOptions.IsChecked("btnJoystick") ? 1 : 0);

    Click(MenuOptions, "procClose");
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    EXPECT_EQ(PreviousScreen, SCREEN_HIGH_SCORES);  // a plain assignment
}

TEST_F(AppFlowTest, FullScreenCommandUpdatesTheCheckBox) {
    Start();
    ASSERT_EQ(app->Windowed, 1);
    Send(Msg::Command, kCommandToggleFullScreen, 0);  // e.g. Alt+Enter
    EXPECT_EQ(app->Windowed, 0);
    EXPECT_TRUE(MenuOptions.IsChecked("btnFullScreen"));
    char value[256];
    ASSERT_EQ(ReadSetting("OPTIONS", "btnFullScreen", value), 1);
    EXPECT_STREQ(value, "1");
    // the box already agrees with the mode: nothing happens
    CurrentScreen = SCREEN_OPTIONS;
    // Changes the box alone, so it now disagrees with the full screen mode. Without this step the
    // next click would uncheck the box and return to a window straight away.
    MenuOptions.SetChecked("btnFullScreen", 0);
    Click(MenuOptions, "btnFullScreen");  // checks it again, the mode already is full screen
    EXPECT_EQ(app->Windowed, 0);
    Click(MenuOptions, "btnFullScreen");  // unchecked: back to a window
    EXPECT_EQ(app->Windowed, 1);
}

TEST_F(AppFlowTest, SelectGameStartsTheCampaignAndCloseKeepsThePreviousScreen) {
    Start();
    CurrentScreen = SCREEN_SELECT_GAME;
    PreviousScreen = SCREEN_OPTIONS;
    Click(MenuSelectGame, "procClose");
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    EXPECT_EQ(PreviousScreen, SCREEN_OPTIONS);

    StartGame(2);
    EXPECT_EQ(GameType, 2);
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(Player.lives, 3u);
    EXPECT_EQ(Score, 0u);
}

TEST_F(AppFlowTest, APauseOfAnyLengthDoesNotShortenTheTimeLeft) {
    Start();
    StartGame(1);
    float t = 1;
    // Plays 300 frames 0.02 s apart, from 1 s to about 6.98 s, leaving t one step further on, at
    // about 7.
    for (int i = 0; i < 300; ++i, t += 0.02f) Frame(t);
    float left = TimeLeft;
    Key(Vk::Escape);
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
    for (int i = 0; i < 50; ++i, t += 2.0f) Frame(t);  // 100 seconds paused
    // Takes back the loop's last increment, so t is the time of the last paused frame, about 105
    // s. The frame after resuming then comes just 0.02 s later.
    t -= 2.0f;
    Click(MenuPause, "procResume");
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    // On resuming, both times hold -100, which no frame time here can equal, so neither still
    // refers to a moment before or during the pause.
    EXPECT_EQ(PauseStartTime, -100.0f);
    EXPECT_EQ(ClockPrev, -100.0f);
    Frame(t + 0.02f);
    // One step of 0.02 s may be charged, with some room for float error. Had the pause counted,
    // about 98 s would be missing.
    EXPECT_NEAR(TimeLeft, left - 0.02f, 0.01f);
}

TEST_F(AppFlowTest, FocusLossPausesPlayOnly) {
    Start();
    CurrentScreen = SCREEN_OPTIONS;
    Send(Msg::KillFocus);
    EXPECT_EQ(CurrentScreen, SCREEN_OPTIONS);
    StartGame(1);
    Frame(1);
    Send(Msg::KillFocus);
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
}

TEST_F(AppFlowTest, EndScreenMovesOnAfterThreeSeconds) {
    struct Case {
        unsigned score;
        ScreenId next;
    } cases[] = {{0, SCREEN_MAIN_MENU}, {1500, SCREEN_HIGH_SCORES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Start();
        StartGame(1);
        Frame(1);
        SwitchScreen(SCREEN_GAME_END);
        // Pins the start of the end screen to 1 s, so its three seconds run out at 4 s: the frame
        // at 3.9 is still inside them and the one at 4.1 is past them.
        EndScreenStart = 1;
        // Set after StartGame, which resets the score to 0.
        Score = c.score;
        Frame(3.9f);
        EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
        Send(Msg::LButtonDown, kMouseLButton, 0);  // a click does not leave the end screen
        EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
        Frame(4.1f);
        EXPECT_EQ(CurrentScreen, c.next);
        EXPECT_EQ(HighScores.nameEntry, c.score > 0 ? 1 : 0);
        // A global that outlives this round, so the name entry opened by the 1500 points is closed
        // by hand.
        HighScores.nameEntry = 0;
        Stop();
    }
}

TEST_F(AppFlowTest, PauseMenuEndAsksThenEndsAsAGameOverAndOffersTheScore) {
    Start();
    StartGame(3);
    Frame(1);
    Score = 777;
    Key('P');
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    Click(MenuPause, "procEnd");
    ASSERT_TRUE(MessageBoxIsQuestion());  // a game cannot be taken back
    EXPECT_STREQ(MessageBoxLine(0), "End this game?");
    EXPECT_STREQ(MessageBoxLine(1), "Final score: 777");
    Click(MenuMessageBox, "procNo");
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
    EXPECT_EQ(Score, 777u);

    Click(MenuPause, "procEnd");
    Click(MenuMessageBox, "procYes");
    // the end screen, as a lost last life gives it: the caption grows in, the final score below
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);
    EXPECT_EQ(GameCompleted, 0);
    // The game ended at 1 s, so this is 0.2 s into the end screen, early enough to catch the
    // caption while it is still growing.
    Frame(1.2f);
    HudTexts texts;
    CollectEndTexts(texts);
    ASSERT_GE(texts.count, 2);
    EXPECT_STREQ(texts.items[0].text.c_str(), "Game Over");
    EXPECT_GT(EndFade, 0.0f);
    EXPECT_LT(EndFade, 0.5f);  // growing, not there at once
    EXPECT_STREQ(texts.items[1].text.c_str(), "Final score: 777");
    Frame(3.9f);
    EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
    Frame(4.1f);
    EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    // Tables count from 0 and game types from 1, so type 3 scores in table 2.
    EXPECT_EQ(HighScores.currentTable, 2);
    EXPECT_EQ(HighScores.Entry(2, 0).score, 777u);
    EXPECT_EQ(HighScores.nameEntry, 1);

    // a score that does not enter goes to the main menu the same way
    StartGame(1);
    // This game ends at 5 s, so the frame at 8.1 is 3.1 s later, past the end screen's three
    // seconds.
    Frame(5);
    Score = 0;
    Key('P');
    Click(MenuPause, "procEnd");
    Click(MenuMessageBox, "procYes");
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);
    Frame(8.1f);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(AppFlowTest, HighScoreButtons) {
    Start();
    CurrentScreen = SCREEN_HIGH_SCORES;
    struct Case {
        int from;
        const char* action;
        int to;
    } cases[] = {{1, "procPrevious", 1}, {2, "procPrevious", 1}, {3, "procNext", 3}, {2, "procNext", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        GameType = c.from;
        // Opened before each click, because changing the table must also drop a name entry in
        // progress, even at either end of the range where GameType stays as it is.
        HighScores.nameEntry = 1;
        Click(MenuHighScores, c.action);
        EXPECT_EQ(GameType, c.to);
        EXPECT_EQ(HighScores.nameEntry, 0);
    }
    // GameType is still 3 from the last case, so table 0 is chosen explicitly. The 50 then takes
    // its first place.
    HighScores.SetTable(0);
    HighScores.Insert(50);
    Click(MenuHighScores, "procClear");  // asks first
    ASSERT_TRUE(MessageBoxIsQuestion());
    EXPECT_EQ(HighScores.Entry(0, 0).score, 50u);
    Click(MenuMessageBox, "procYes");
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(HighScores.Entry(0, 0).score, 0u);
    Click(MenuHighScores, "procClose");
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(AppFlowTest, SaveThenLoadRestartsTheLevelWithItsScoreAndLives) {
    Start();
    StartGame(2);
    Frame(1);
    Key(Vk::Escape);
    Click(MenuPause, "procSave");
    ASSERT_EQ(CurrentScreen, SCREEN_SLOTS);
    EXPECT_EQ(LoadMode, 0);
    Click(MenuSave, "procSlot2");
    EXPECT_EQ(SlotTyping, 1);
    // Slot buttons count from 1 and the slot array from 0, so procSlot2 types into slot 1.
    EXPECT_EQ(TypingSlot, 1);
    // Letters are sent as key codes, which match the upper-case characters. With no shift held the
    // name is stored as "ann".
    for (const char* k = "ANN"; *k; ++k) Key(*k);
    Key(Vk::Return);
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);

    // hand-edit the saved level, score and lives, then load from the main menu
    ASSERT_EQ(ReadSavedGames(), 1);
    EXPECT_STREQ(SavedGames[1].name, "ann");
    EXPECT_EQ(SavedGames[1].gameType, 2);
    SavedGames[1].level = 3;
    SavedGames[1].score = 4200;
    SavedGames[1].lives = 1;
    ASSERT_EQ(WriteSavedGames(), 1);

    Click(MenuPause, "procEnd");
    Click(MenuMessageBox, "procYes");
    CurrentScreen = SCREEN_MAIN_MENU;
    // Differs from the slot's type 2, so the check after loading proves that the type came from
    // the slot.
    GameType = 1;
    Click(MenuMain, "procLoadGame");
    ASSERT_EQ(CurrentScreen, SCREEN_SLOTS);
    Click(MenuLoad, "procSlot1");  // empty: nothing happens
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    Click(MenuLoad, "procSlot2");
    EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(GameType, 2);
    EXPECT_EQ(CurrentLevel, 3u);
    EXPECT_EQ(Score, 4200u);
    EXPECT_EQ(Player.lives, 1u);
    // Loading must also refill the snapshot taken at the level's start, not just the live values.
    EXPECT_EQ(LevelStartSnapshot.gameType, 2);
    EXPECT_EQ(LevelStartSnapshot.level, 3);
    EXPECT_EQ(LevelStartSnapshot.score, 4200);
    EXPECT_EQ(LevelStartSnapshot.lives, 1);
}

int PlayCountTotal() {
    int n = 0;
    for (int c : TrackPlayCounts) n += c;
    return n;
}

TEST_F(AppFlowTest, MusicRotationPlaysEveryTrackBeforeRepeating) {
    WriteConfig("btnMusic=1\r\n");
    Start();
    ASSERT_EQ(MusicEnabled, 1);
    float t = 1;
    Frame(t);
    ASSERT_EQ(PlayCountTotal(), 1);
    // The first frame started one track and this loop starts four more. Five starts with every
    // count at 1 mean that no track repeated before all had played.
    for (int started = 2; started <= 5; ++started) {
        Midi.StopMidi();  // as if the track had ended
        // Just over the half second between two checks of the music, so each frame is due to look
        // for a finished track.
        t += 0.6f;
        Frame(t);
        ASSERT_EQ(PlayCountTotal(), started);
    }
    for (int c : TrackPlayCounts) EXPECT_EQ(c, 1);
    Midi.StopMidi();
    Frame(t += 0.6f);
    int twice = 0;
    // Counts the tracks played exactly twice: the sixth start must repeat one track and no more.
    for (int c : TrackPlayCounts) twice += c == 2;
    EXPECT_EQ(twice, 1);
}

TEST_F(AppFlowTest, NextTrackStartsWithinHalfASecondOfTheEnd) {
    WriteConfig("btnMusic=1\r\n");
    Start();
    Frame(1.0f);  // the first track starts; the next check is half a second later
    ASSERT_EQ(PlayCountTotal(), 1);
    // Play counts rise even where no sound can be produced, so whether music is really playing is
    // checked at the end only if it was at the start.
    bool audible = Midi.IsMidiPlaying() != 0;
    Midi.StopMidi();
    Frame(1.3f);
    EXPECT_EQ(PlayCountTotal(), 1);
    Frame(1.52f);
    EXPECT_EQ(PlayCountTotal(), 2);
    if (audible) {
        EXPECT_TRUE(Midi.IsMidiPlaying());
    }
}

TEST_F(AppFlowTest, MusicStopsOnFocusLossAndWhenSwitchedOff) {
    WriteConfig("btnMusic=1\r\n");
    Start();
    Frame(1.0f);
    if (!Midi.IsMidiPlaying()) GTEST_SKIP() << "no soundfont or no audio output: music is silent here";
    Send(Msg::KillFocus);
    EXPECT_FALSE(Midi.IsMidiPlaying());
    // The check due at 1.5 s has passed, so the rotation finds the music stopped and starts a
    // track.
    Frame(1.6f);  // the rotation brings the music back
    EXPECT_TRUE(Midi.IsMidiPlaying());
    CurrentScreen = SCREEN_OPTIONS;
    Click(MenuOptions, "btnMusic");
    EXPECT_EQ(MusicEnabled, 0);
    EXPECT_FALSE(Midi.IsMidiPlaying());
    // Well past the next checks: with music switched off, the rotation must not start it again.
    Frame(3.0f);
    EXPECT_FALSE(Midi.IsMidiPlaying());
}

TEST_F(AppFlowTest, DamagedSlotsDoNotLoad) {
    Start();
    struct Case {
        const char* what;
        // The slot's fields are signed, so a file can hold negative lives, as the last case does.
        int32_t gameType, level, lives;
    } cases[] = {{"no such campaign", 7, 1, 3}, {"level beyond the table", 1, 51, 3}, {"no lives", 1, 2, 0},
                 {"negative lives", 1, 2, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties every slot first, so slot 0 is the only one holding data and the refusal can
        // come from its values alone.
        SavedGames.fill(SavedGameSlot{});
        SavedGames[0] = {"bad", c.gameType, c.level, 100, c.lives};
        ASSERT_EQ(WriteSavedGames(), 1);
        CurrentScreen = SCREEN_MAIN_MENU;
        Click(MenuMain, "procLoadGame");
        Click(MenuLoad, "procSlot1");
        EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    }
}

TEST_F(AppFlowTest, ASlotBeyondItsCampaignDoesNotLoad) {
    Start();
    // a game in progress, paused: loading a damaged slot must leave it alone
    StartGame(2);
    Frame(1);
    Key(Vk::Escape);
    // Kept for comparison: an unchanged level number and crystal total show that the refused load
    // did not replace the level being played.
    uint32_t level = CurrentLevel, crystals = CrystalsTotal;
    SavedGames.fill(SavedGameSlot{});
    SavedGames[0] = {"far", 1, 30, 500, 2};  // Baby Trip has fewer levels
    ASSERT_EQ(WriteSavedGames(), 1);
    Click(MenuPause, "procLoad");
    Click(MenuLoad, "procSlot1");
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    EXPECT_EQ(GameType, 2);
    EXPECT_EQ(CurrentLevel, level);
    EXPECT_EQ(CrystalsTotal, crystals);
}

TEST_F(AppFlowTest, ASlotWhoseCampaignFileIsMissingDoesNotLoad) {
    Start();
    // Removed after start-up. The slot's own values are plausible, so the missing file is what
    // must stop the load.
    fs::remove(dir.File("mission3.dat"));
    SavedGames.fill(SavedGameSlot{});
    SavedGames[0] = {"gone", 3, 2, 100, 3};
    ASSERT_EQ(WriteSavedGames(), 1);
    // Differs from the slot's type 3, so finding 1 afterwards shows that the refused load did not
    // switch the campaign.
    GameType = 1;
    CurrentScreen = SCREEN_MAIN_MENU;
    Click(MenuMain, "procLoadGame");
    Click(MenuLoad, "procSlot1");
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    EXPECT_EQ(GameType, 1);
}

TEST_F(AppFlowTest, ExitClosesTheWindowAndCleansUp) {
    Start();
    CurrentScreen = SCREEN_MAIN_MENU;
    Click(MenuMain, "procExit");
    // The application object still exists here, but its device is already released. TearDown then
    // closes it once more.
    EXPECT_EQ(app->GetDevice(), nullptr);
    EXPECT_EQ(JoystickPresent, 0);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(AppFlowTest, EveryScreenRendersWithoutFailing) {
    Start();
    const ScreenId screens[] = {SCREEN_MAIN_MENU,      SCREEN_SELECT_GAME,    SCREEN_OPTIONS,
                                SCREEN_HIGH_SCORES,    SCREEN_INSTRUCTIONS_1, SCREEN_INSTRUCTIONS_2,
                                SCREEN_INSTRUCTIONS_3, SCREEN_SLOTS};
    for (ScreenId s : screens) {
        SCOPED_TRACE(static_cast<int>(s));
        // Switches by assignment and renders without an update, so each screen must be drawable
        // from the state it finds.
        CurrentScreen = s;
        EXPECT_EQ(app->OnRender(), kOk);
    }
    // The play, pause and end screens draw a game, so one is started before they are rendered.
    StartGame(1);
    for (ScreenId s : {SCREEN_PLAYING, SCREEN_PAUSE, SCREEN_GAME_END}) {
        CurrentScreen = s;
        EXPECT_EQ(app->OnRender(), kOk);
    }
}

}  // namespace
