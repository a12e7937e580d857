// The message hook: menus of the current screen, their actions, and the
// hand-over of the remaining input to play, the end screen and the slots.
#include <cstring>
#include <utility>

#include "app/campaign_play.h"
#include "app/editor_screen.h"
#include "app/game_application.h"
#include "app/options_screen.h"
#include "app/replay_screen.h"
#include "app/select_screen.h"
#include "app/slot_screen.h"
#include "audio/midi.h"
#include "audio/sound_manager.h"
#include "audio/volumes.h"
#include "core/fixed_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/shell.h"
#include "game/player.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/update.h"
#include "persist/campaign_scores.h"
#include "persist/replay_file.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/hud.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/texts.h"

namespace {

void OpenSlots(int loadMode) {
    SwitchScreen(SCREEN_SLOTS);
    LoadMode = loadMode;
    SlotTyping = 0;
    SlotNameSelected = 0;
    ReadSlots();
}

// A key one menu acted on goes to no other menu in the same message (Enter
// on "Options" must not also press the first option).
bool g_keyTaken = false;

const char* Ask(CMenu& menu, const MenuMessage& packet) {
    static const char kNone[] = "";
    if (g_keyTaken && packet.message == Msg::KeyDown) return kNone;
    const char* action = menu.HandleMessage(packet);
    if (menu.KeyTaken()) g_keyTaken = true;
    return action;
}

bool IsEscape(uint32_t message, uint32_t p1) {
    return message == Msg::KeyDown && p1 == static_cast<uint32_t>(Vk::Escape);
}

// ---- failed writes

// The options screen says once per visit that they could not be kept.
bool g_optionsFailureShown = false;

void ReportOptionWrites(int failures) {
    if (failures <= 0) return;
    FixedText<512> line;
    line.format("FAIL: the options could not be written to config.ini: %s", plat::LastReplaceError().c_str());
    if (CurrentScreen != SCREEN_OPTIONS || !g_optionsFailureShown) LogMessage(line.c_str());
    if (CurrentScreen != SCREEN_OPTIONS || g_optionsFailureShown) return;
    g_optionsFailureShown = true;
    ShowNotice("The options could not be saved.", WriteFailureReason(plat::LastReplaceErrno()),
               "They apply until you quit.");
}

void ReportScoreWrites() {
    if (HighScores.saveFailures <= 0) return;
    HighScores.saveFailures = 0;
    ShowNotice("The high scores could not be saved.", WriteFailureReason(plat::LastReplaceErrno()));
}

// ---- questions of the high-score screen

void ClearConfirmed() {
    HighScores.nameEntry = 0;
    if (!HighScores.Clear()) {
        HighScores.saveFailures = 0;
        ShowNotice("The high scores could not be cleared.", WriteFailureReason(plat::LastReplaceErrno()));
    }
}

void DropConfirmed() {
    // as Esc always did: the table comes back from the file
    HighScores.nameEntry = 0;
    HighScores.Load();
}

// Each returns true when the action ends the handling.
bool MainMenuAction(const char* a, WindowHandle window) {
    if (!std::strcmp(a, "procNewGame")) {
        SwitchScreen(SCREEN_SELECT_GAME);
        OpenSelectScreen();  // the campaigns as they are now
        return true;
    }
    if (!std::strcmp(a, "procLoadGame")) { OpenSlots(1); return true; }
    if (!std::strcmp(a, "procOptions")) {
        SwitchScreen(SCREEN_OPTIONS);
        g_optionsFailureShown = false;
        return false;
    }
    if (!std::strcmp(a, "procHighScores")) {
        SwitchScreen(SCREEN_HIGH_SCORES);
        RefreshCampaigns();  // their tables follow the shipped three
        return false;
    }
    if (!std::strcmp(a, "procGameInfo")) { SwitchScreen(SCREEN_INSTRUCTIONS_1); return true; }
    if (!std::strcmp(a, "procLevelEditor")) {
        OpenEditorChooser();
        return true;
    }
    if (!std::strcmp(a, "procExit")) {
        // sent, not posted: the window is closed before this returns
        CD3DApplication::Current()->HandleMessage(window, Msg::Close, 0, 0);
        return false;
    }
    return false;
}

void SelectGameAction(const char* a) {
    if (SelectScreenAction(a)) return;  // a player's campaign, the pages
    for (int t = 1; t <= 3; ++t) {
        FixedText<16> name;
        name.format("procStart%d", t);
        if (name == a) {
            LeaveCampaign();  // the game's own files for its own campaigns
            GameType = t;
            if (NewGame() == 1) {
                ClearHudCaptions();
                GameRecorder.Begin(0);
            }
            return;
        }
    }
    if (!std::strcmp(a, "procClose")) CurrentScreen = SCREEN_MAIN_MENU;
}

// Option writes of the shell itself that failed (the player, the language).
int g_shellWriteFailures = 0;

void OptionsAction(const char* a, Game_Application& app) {
    if (!std::strcmp(a, "procSoundMode")) {
        SoundEnabled = MenuOptions.IsChecked("btnSound");
        ApplyVolumes();
    } else if (!std::strcmp(a, "procMusicMode")) {
        MusicEnabled = MenuOptions.IsChecked("btnMusic");
        ApplyVolumes();
        if (!MusicEnabled) Midi.StopMidi();
    } else if (!std::strcmp(a, "procMusicVolume") || !std::strcmp(a, "procSfxVolume")) {
        for (int i = 0; i < MenuOptions.sliderCount; ++i)  // heard while the slider moves
            SetVolumeSlider(MenuOptions.sliders[i].name.c_str(), MenuOptions.sliders[i].value);
    } else if (!std::strcmp(a, "procFullScreenMode")) {
        bool checked = MenuOptions.IsChecked("btnFullScreen");
        if ((checked && app.Windowed) || (!checked && !app.Windowed)) {
            app.HandleMessage(MainWindow, Msg::Command, kCommandToggleFullScreen, 0);
        }
    } else if (!std::strcmp(a, "procSharpPicture")) {
        app.SharpPicture = MenuOptions.IsChecked("btnSharpPicture") ? 1 : 0;  // from the next frame
    } else if (!std::strcmp(a, "procJoystick")) {
        JoystickEnabled = MenuOptions.IsChecked("btnJoystick");
        if (JoystickEnabled) ProbeJoystick();  // one may have been plugged in since the start
    } else if (!std::strcmp(a, "procLanguage")) {
        if (!ChooseNextLanguage()) ++g_shellWriteFailures;
    } else if (!std::strcmp(a, "procPlayer")) {
        PlayerModel = PlayerModel == 0 ? 1 : 0;
        FixedText<16> v;
        v.format("%d", PlayerModel);
        if (!WriteSetting("OPTIONS", "btnPlayer", v.c_str())) ++g_shellWriteFailures;
    } else if (!std::strcmp(a, "procClose")) {
        CurrentScreen = SCREEN_MAIN_MENU;
    }
}

void HighScoresAction(const char* a) {
    if (WatchAction(a)) return;
    if (!std::strcmp(a, "procClear")) {
        // every table of every journey goes: the player says so first
        if (ShownScoreTable() == kCampaignTable) {
            // a player's campaign: its own table only
            SelectScoreTable();
            ShowQuestion("Clear the high scores of this campaign?",
                         CampaignText(formats::CampaignName(CurrentCampaign.ini, LanguageName.c_str())).c_str(),
                         ClearConfirmed);
        } else {
            ShowQuestion("Clear every high score?", "The tables of all three journeys are emptied.", ClearConfirmed);
        }
    } else if (!std::strcmp(a, "procClose")) {
        HighScores.nameEntry = 0;
        SwitchScreen(SCREEN_MAIN_MENU);
    } else if (!std::strcmp(a, "procPrevious")) {
        StepScoreTable(-1);  // the shipped three, then the installed campaigns
        HighScores.nameEntry = 0;
    } else if (!std::strcmp(a, "procNext")) {
        StepScoreTable(1);
        HighScores.nameEntry = 0;
    }
}

// ---- the pause menu

// "End Game", once the player said Yes: the game ends as a lost last life
// ends it, with the end screen's caption and final score, and 3 s later the
// score is offered (OnUpdate).
void EndConfirmed() {
    if (CurrentScreen != SCREEN_PAUSE) return;
    GameRecorder.Finish(REPLAY_END_QUIT);  // ended from the pause menu
    EndFade = 0;
    // the fade's own clock starts now: the last frame's reading is as old as the pause
    EndFadeClock = static_cast<float>(plat::Milliseconds()) * 0.001f;
    PlayGameSample("gameover.wav");
    SwitchScreen(SCREEN_GAME_END);
    EndScreenStart = AppTime;
}

bool PauseAction(const char* a) {
    if (!std::strcmp(a, "procSave")) { OpenSlots(0); return true; }
    if (!std::strcmp(a, "procLoad")) { OpenSlots(1); return true; }
    if (!std::strcmp(a, "procResume")) {
        ResumeGame();
        return true;
    }
    if (!std::strcmp(a, "procEnd")) {
        // a game cannot be taken back: the player says so first ("No" has the focus)
        ShowQuestion("End this game?", ComposeText("Final score: %1", {NumberText(Score).c_str()}).c_str(),
                     EndConfirmed);
        return true;
    }
    return false;
}

// The pause menu opens on "Resume" every time, whichever button was used
// the time before (or in an earlier game).
ScreenId g_screenSeen = SCREEN_MAIN_MENU;
void FollowScreen() {
    if (CurrentScreen == SCREEN_PAUSE && g_screenSeen != SCREEN_PAUSE) MenuPause.ResetFocus();
    g_screenSeen = CurrentScreen;
}

// Gamepad presses become the keys they stand for: on the menus the d-pad is
// the arrow keys, the first button Enter, the second Esc, Start Enter (Esc on
// the pause menu, to play on); in play Start pauses, and the rest of the pad
// is the game's own joystick.
bool PadAsKey(uint32_t& message, uint32_t& p1, int32_t& p2) {
    if (message != Msg::PadButtonDown) return false;
    int vk = 0;
    const bool boxShown = MessageBoxShown();
    if (CurrentScreen == SCREEN_PLAYING && !boxShown) {
        vk = p1 == Pad::Start ? Vk::Escape : 0;
    } else {
        switch (p1) {
        case Pad::Up: vk = Vk::Up; break;
        case Pad::Down: vk = Vk::Down; break;
        case Pad::Left: vk = Vk::Left; break;
        case Pad::Right: vk = Vk::Right; break;
        case Pad::Accept: vk = Vk::Return; break;
        case Pad::Back: vk = Vk::Escape; break;
        case Pad::Start:
            // on the editor's board Start takes the next tool
            vk = CurrentScreen == SCREEN_EDITOR && !boxShown  ? Vk::Tab
                 : CurrentScreen == SCREEN_PAUSE && !boxShown ? Vk::Escape
                                                              : Vk::Return;
            break;
        default: break;
        }
    }
    if (!vk) return false;
    message = Msg::KeyDown;
    p1 = static_cast<uint32_t>(vk);
    p2 = 0;
    return true;
}

void Dispatch(Game_Application& app, WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) {
    PadAsKey(message, p1, p2);
    MenuMessage packet = MakeMenuMessage(window, message, p1, p2);
    g_keyTaken = false;

    if (Watching()) {  // a replay takes no input but its own keys
        if (message == Msg::Command && (p1 & 0xFFFF) == kCommandToggleFullScreen)
            MenuOptions.SetChecked("btnFullScreen", app.Windowed ? 1 : 0);
        WatchMessage(message, p1, p2);
        return;
    }
    if (message == Msg::KillFocus) {
        Midi.StopMidi();
        if (CurrentScreen == SCREEN_PLAYING) PauseGame();
    }
    if (message == Msg::Command && (p1 & 0xFFFF) == kCommandToggleFullScreen)
        MenuOptions.SetChecked("btnFullScreen", app.Windowed ? 1 : 0);
    ReportOptionWrites(std::exchange(MenuOptions.writeFailures, 0));

    // a message or question on screen takes everything until it is answered
    if (MessageBoxMessage(packet)) return;

    const bool escape = IsEscape(message, p1);
    if (escape) SetMenuKeysActive(true);  // the next screen shows its focus at once
    if (CurrentScreen == SCREEN_MAIN_MENU) {
        if (escape) {
            // Esc does not quit at once: it shows the way out
            MenuMain.SetFocus("btnExit");
            return;
        }
        if (MainMenuAction(Ask(MenuMain, packet), window)) return;
    }
    if (CurrentScreen == SCREEN_SELECT_GAME) {
        if (escape) {
            SelectGameAction(MenuSelectGame.ActivateAction("procClose"));
            return;
        }
        if (SelectScreenKey(message, p1)) return;  // Page Up, Page Down
        UpdateSelectRows();
        SelectGameAction(Ask(MenuSelectGame, packet));
    }
    if (CurrentScreen == SCREEN_OPTIONS) {
        if (escape) {
            OptionsAction(MenuOptions.ActivateAction("procClose"), app);
            return;
        }
        OptionsAction(Ask(MenuOptions, packet), app);
        ReportOptionWrites(std::exchange(MenuOptions.writeFailures, 0) + std::exchange(g_shellWriteFailures, 0));
    }
    if (CurrentScreen == SCREEN_HIGH_SCORES) {
        UpdateWatchButtons();  // a button without a replay takes no click
        if (HighScores.nameEntry) {
            if (escape) {
                FixedText<24> score;
                score = NumberText(HighScores.Entry(HighScores.currentTable, HighScores.insertPos).score).c_str();
                ShowQuestion("Drop this high score?",
                             ComposeText("Your score of %1 is not kept.", {score.c_str()}).c_str(), DropConfirmed);
                return;
            }
            if (!g_keyTaken)
                HighScores.HandleMessage(packet.window, packet.message, packet.p1, packet.p2, 0, packet.cursorX,
                                         packet.cursorY);
            // while a name is typed the keys are the name's: the menu has the mouse
            const bool key = message == Msg::KeyDown || message == Msg::Char;
            if (!key && !g_keyTaken) HighScoresAction(MenuHighScores.HandleMessage(packet));
        } else if (escape) {
            HighScoresAction(MenuHighScores.ActivateAction("procClose"));
            return;
        } else {
            if (!g_keyTaken)
                HighScores.HandleMessage(packet.window, packet.message, packet.p1, packet.p2, 0, packet.cursorX,
                                         packet.cursorY);
            HighScoresAction(Ask(MenuHighScores, packet));
        }
        ReportScoreWrites();
    }
    if (IsEditorScreen(CurrentScreen)) {
        EditorMessage(packet, message, p1, p2);
        return;
    }
    if (CurrentScreen == SCREEN_PLAYING && EditorTestPlaying() && escape) {
        EndTestPlay();  // a test play: Esc is back to the editor, as it was
        return;
    }
    if (CurrentScreen == SCREEN_PAUSE) {
        FollowTestPlayPause();
        if (escape) {
            PauseAction(MenuPause.ActivateAction("procResume"));
            return;
        }
        if (PauseAction(Ask(MenuPause, packet))) return;
    }
    if (CurrentScreen >= SCREEN_INSTRUCTIONS_1 && CurrentScreen <= SCREEN_INSTRUCTIONS_3) {
        CMenu& page = CurrentScreen == SCREEN_INSTRUCTIONS_1   ? MenuInstructions1
                      : CurrentScreen == SCREEN_INSTRUCTIONS_2 ? MenuInstructions2
                                                               : MenuInstructions3;
        if (escape) {
            // every page closes as the last one's "Close" does (with its click)
            if (!page.ActivateAction("procClose")[0]) page.ActivateAction("procNext");
            SwitchScreen(SCREEN_MAIN_MENU);
            return;
        }
        const char* a = Ask(page, packet);
        if (a[0]) {
            if (CurrentScreen == SCREEN_INSTRUCTIONS_1 && !std::strcmp(a, "procNext"))
                SwitchScreen(SCREEN_INSTRUCTIONS_2);
            else if (CurrentScreen == SCREEN_INSTRUCTIONS_2 && !std::strcmp(a, "procNext"))
                SwitchScreen(SCREEN_INSTRUCTIONS_3);
            else if (CurrentScreen == SCREEN_INSTRUCTIONS_3 && !std::strcmp(a, "procClose"))
                SwitchScreen(SCREEN_MAIN_MENU);
            return;
        }
    }

    switch (CurrentScreen) {
    case SCREEN_PLAYING:
        if (!g_keyTaken) PlayingScreenMessage(message, p1, p2);
        break;
    case SCREEN_GAME_END: EndScreenMessage(message, p1, p2); break;
    case SCREEN_SLOTS:
        if (!g_keyTaken) SlotScreenMessage(message, p1, p2);
        break;
    default: break;
    }
}

}  // namespace

int Game_Application::HandleMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) {
    FollowScreen();
    Dispatch(*this, window, message, p1, p2);
    FollowScreen();
    return CD3DApplication::HandleMessage(window, message, p1, p2);
}

// Offers the score of the game just ended to its table.
void OfferScore() {
    GameRecorder.Finish(REPLAY_END_QUIT);  // ended from the pause menu (at the end screen: done already)
    SelectScoreTable();  // a player's campaign: its own table
    if (HighScores.Insert(Score)) {
        NoteScoreOffered(ShownScoreTable(), HighScores.insertPos, Score);
        RefreshCampaigns();  // the arrows of the high-score screen go on from it
        SwitchScreen(SCREEN_HIGH_SCORES);
    } else {
        SwitchScreen(SCREEN_MAIN_MENU);
    }
}
