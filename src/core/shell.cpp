/*
 * Holds the shell's shared state as plain globals that other modules read and write directly.
 * SwitchScreen is the one function here that moves between screens while remembering the last one,
 * and ResetShellGlobals repeats the initial values below, so a changed initial value must be
 * changed in both places.
 */
#include "core/shell.h"

#include "platform/window.h"

ScreenId CurrentScreen = SCREEN_MAIN_MENU;
ScreenId PreviousScreen = SCREEN_MAIN_MENU;
float AppTime = 0;
float FramesPerSecond = 0;
Device* SharedDevice = nullptr;
WindowHandle MainWindow = nullptr;
unsigned ScreenWidth = 0, ScreenHeight = 0;
int MusicEnabled = 0, SoundEnabled = 0, JoystickEnabled = 0, JoystickPresent = 0;
int PlayerModel = 0;
FixedText<255> LanguageName;
int TrackPlayCounts[5] = {};
// AppTime starts at 0, so this already lies 100 seconds behind it.
float LastMusicCheck = -100;

const char* const MidiTrackNames[5] = {"Sound\\music_1.mid", "Sound\\music_2.mid", "Sound\\music_3.mid",
                                       "Sound\\music_4.mid", "Sound\\music_5.mid"};
const char* const GameTypeNames[3] = {"Baby Trip", "Nice Journey", "Big Adventure"};

void SwitchScreen(ScreenId next) {
    // Saved before CurrentScreen is overwritten; one step back is all that is kept.
    PreviousScreen = CurrentScreen;
    CurrentScreen = next;
    int x = 0, y = 0;
    plat::GetCursorPos(x, y);
    plat::SetCursorPos(x, y + 1);
}

void ResetShellGlobals() {
    CurrentScreen = PreviousScreen = SCREEN_MAIN_MENU;
    AppTime = 0;
    FramesPerSecond = 0;
    SharedDevice = nullptr;
    MainWindow = nullptr;
    ScreenWidth = ScreenHeight = 0;
    MusicEnabled = SoundEnabled = JoystickEnabled = JoystickPresent = 0;
    PlayerModel = 0;
    LanguageName.clear();
    for (int& c : TrackPlayCounts) c = 0;
    LastMusicCheck = -100;
}
