// The message hook: menus of the current screen, their actions, and the
// hand-over of the remaining input to play, the end screen and the slots.
#include <cstring>

#include "core/fixed_text.h"
#include "app/game_application.h"
#include "core/settings.h"
#include "core/shell.h"
#include "audio/midi.h"
#include "audio/sound_manager.h"
#include "audio/volumes.h"
#include "game/player.h"
#include "game/session.h"
#include "game/update.h"
#include "app/options_screen.h"
#include "app/slot_screen.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/window.h"
#include "ui/menu.h"
#include "ui/menus.h"

namespace {

void OpenSlots(int loadMode) {
    SwitchScreen(SCREEN_SLOTS);
    LoadMode = loadMode;
    SlotTyping = 0;
    ReadSavedGames();
}

// Each returns true when the action ends the handling.
bool MainMenuAction(const char* a, WindowHandle window) {
    if (!std::strcmp(a, "procNewGame")) { SwitchScreen(SCREEN_SELECT_GAME); return true; }
    if (!std::strcmp(a, "procLoadGame")) { OpenSlots(1); return true; }
    if (!std::strcmp(a, "procOptions")) { SwitchScreen(SCREEN_OPTIONS); return false; }
    if (!std::strcmp(a, "procHighScores")) { SwitchScreen(SCREEN_HIGH_SCORES); return false; }
    if (!std::strcmp(a, "procGameInfo")) { SwitchScreen(SCREEN_INSTRUCTIONS_1); return true; }
    if (!std::strcmp(a, "procExit")) {
        // sent, not posted: the window is closed before this returns
        CD3DApplication::Current()->HandleMessage(window, Msg::Close, 0, 0);
        return false;
    }
    return false;
}

void SelectGameAction(const char* a) {
    for (int t = 1; t <= 3; ++t) {
        FixedText<16> name;
        name.format("procStart%d", t);
        if (name == a) {
            GameType = t;
            NewGame();
            return;
        }
    }
    if (!std::strcmp(a, "procClose")) CurrentScreen = SCREEN_MAIN_MENU;
}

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
    } else if (!std::strcmp(a, "procJoystick")) {
        JoystickEnabled = MenuOptions.IsChecked("btnJoystick");
        if (JoystickEnabled) ProbeJoystick();  // one may have been plugged in since the start
    } else if (!std::strcmp(a, "procLanguage")) {
        ChooseNextLanguage();
    } else if (!std::strcmp(a, "procPlayer")) {
        PlayerModel = PlayerModel == 0 ? 1 : 0;
        FixedText<16> v;
        v.format("%d", PlayerModel);
        WriteSetting("OPTIONS", "btnPlayer", v.c_str());
    } else if (!std::strcmp(a, "procClose")) {
        CurrentScreen = SCREEN_MAIN_MENU;
    }
}

void HighScoresAction(const char* a) {
    if (!std::strcmp(a, "procClear")) {
        HighScores.nameEntry = 0;
        HighScores.Clear();
    } else if (!std::strcmp(a, "procClose")) {
        HighScores.nameEntry = 0;
        SwitchScreen(SCREEN_MAIN_MENU);
    } else if (!std::strcmp(a, "procPrevious")) {
        if (GameType > 1) --GameType;
        HighScores.nameEntry = 0;
    } else if (!std::strcmp(a, "procNext")) {
        if (GameType < 3) ++GameType;
        HighScores.nameEntry = 0;
    }
}

bool PauseAction(const char* a) {
    if (!std::strcmp(a, "procSave")) { OpenSlots(0); return true; }
    if (!std::strcmp(a, "procLoad")) { OpenSlots(1); return true; }
    if (!std::strcmp(a, "procResume")) {
        SwitchScreen(SCREEN_PLAYING);
        LevelStartTime += AppTime - PauseStartTime;
        PauseStartTime = -100;
        ClockPrev = -100;
        return true;
    }
    if (!std::strcmp(a, "procEnd")) { OfferScore(); return true; }
    return false;
}

void Dispatch(Game_Application& app, WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) {
    MenuMessage packet = MakeMenuMessage(window, message, p1, p2);

    if (message == Msg::KillFocus) {
        Midi.StopMidi();
        if (CurrentScreen == SCREEN_PLAYING) PauseGame();
    }
    if (message == Msg::Command && (p1 & 0xFFFF) == kCommandToggleFullScreen)
        MenuOptions.SetChecked("btnFullScreen", app.Windowed ? 1 : 0);

    if (CurrentScreen == SCREEN_MAIN_MENU) {
        if (MainMenuAction(MenuMain.HandleMessage(packet), window)) return;
    }
    if (CurrentScreen == SCREEN_SELECT_GAME) SelectGameAction(MenuSelectGame.HandleMessage(packet));
    if (CurrentScreen == SCREEN_OPTIONS) OptionsAction(MenuOptions.HandleMessage(packet), app);
    if (CurrentScreen == SCREEN_HIGH_SCORES) {
        HighScores.HandleMessage(packet.window, packet.message, packet.p1, packet.p2, 0, packet.cursorX,
                                 packet.cursorY);
        HighScoresAction(MenuHighScores.HandleMessage(packet));
    }
    if (CurrentScreen == SCREEN_PAUSE) {
        if (PauseAction(MenuPause.HandleMessage(packet))) return;
    }
    if (CurrentScreen >= SCREEN_INSTRUCTIONS_1 && CurrentScreen <= SCREEN_INSTRUCTIONS_3) {
        CMenu& page = CurrentScreen == SCREEN_INSTRUCTIONS_1   ? MenuInstructions1
                      : CurrentScreen == SCREEN_INSTRUCTIONS_2 ? MenuInstructions2
                                                               : MenuInstructions3;
        const char* a = page.HandleMessage(packet);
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
    case SCREEN_PLAYING: PlayingScreenMessage(message, p1, p2); break;
    case SCREEN_GAME_END: EndScreenMessage(message, p1, p2); break;
    case SCREEN_SLOTS: SlotScreenMessage(message, p1, p2); break;
    default: break;
    }
}

}  // namespace

int Game_Application::HandleMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) {
    Dispatch(*this, window, message, p1, p2);
    return CD3DApplication::HandleMessage(window, message, p1, p2);
}

// Offers the score of the game just ended to its table.
void OfferScore() {
    HighScores.SetTable(static_cast<unsigned>(GameType - 1));
    if (HighScores.Insert(Score))
        SwitchScreen(SCREEN_HIGH_SCORES);
    else
        SwitchScreen(SCREEN_MAIN_MENU);
}
