// The shell's globals: screen state, the frame clock, the device, options.
#pragma once
#include <cstdint>

#include "base/types.h"
#include "core/fixed_text.h"

class Device;

enum ScreenId : int {
    SCREEN_MAIN_MENU = 0,
    SCREEN_SELECT_GAME = 1,
    SCREEN_PLAYING = 2,
    SCREEN_GAME_END = 3,
    SCREEN_PAUSE = 4,
    SCREEN_HIGH_SCORES = 5,
    SCREEN_OPTIONS = 6,
    SCREEN_INSTRUCTIONS_1 = 7,
    SCREEN_INSTRUCTIONS_2 = 8,
    SCREEN_INSTRUCTIONS_3 = 9,
    SCREEN_SLOTS = 11,
    // the level editor (app/editor_screen.h): the choice of a campaign, the
    // board, the level list, the campaign's texts
    SCREEN_EDITOR_CHOOSE = 12,
    SCREEN_EDITOR = 13,
    SCREEN_EDITOR_LEVELS = 14,
    SCREEN_EDITOR_TEXTS = 15,
};

extern ScreenId CurrentScreen;
extern ScreenId PreviousScreen;
extern float AppTime;          // seconds of the frame loop, standing still while paused
extern float FramesPerSecond;
extern Device* SharedDevice;
extern WindowHandle MainWindow;
extern unsigned ScreenWidth, ScreenHeight;
extern int MusicEnabled, SoundEnabled, JoystickEnabled, JoystickPresent;
extern int PlayerModel;  // 1 boy, 0 girl
extern FixedText<255> LanguageName;
extern int TrackPlayCounts[5];
extern float LastMusicCheck;  // starts at -100

extern const char* const MidiTrackNames[5];
extern const char* const GameTypeNames[3];

// Changes screen and nudges the cursor one pixel down, so that the new
// screen's menu updates its hover state at once.
void SwitchScreen(ScreenId next);

// Back to the values at program start (for tests).
void ResetShellGlobals();
