// What the options screen shows and does beyond its menu file: the language
// choice, a note when the joystick box is ticked but no joystick answers, and
// looking for a joystick again when the box is ticked.
#pragma once

// The current language's own name at "txtLanguage", and at "txtJoystickNote"
// the note on a missing joystick while "btnJoystick" is ticked.
void DrawOptionsExtras();
// "procLanguage": the next language of language.ini, at once. 0 when the
// choice could not be written to config.ini (it holds for this run).
int ChooseNextLanguage();
// Looks for joystick 1 and captures it (JoystickPresent 1), unless it is
// already present; a joystick that answers with both axes at their maximum
// counts as none, as at start.
void ProbeJoystick();
// The frame rate (held F1) at the in-game menu's "txtFps", clear of the HUD.
void DrawFrameRate(float framesPerSecond);
