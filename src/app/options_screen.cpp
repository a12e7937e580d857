/*
 * Draws the language title, the joystick note and the frame rate at anchors looked up by name in
 * the menus, and carries out the language and joystick choices. ProbeJoystick leaves its finding
 * in JoystickPresent, which DrawOptionsExtras reads to decide on the note.
 */
#include "app/options_screen.h"

#include <string>

#include "core/fixed_text.h"
#include "core/shell.h"
#include "platform/window.h"
#include "ui/language_choice.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

namespace {
constexpr Color kNoteColour = 0xFFFFB860;  // a soft orange: a remark, not an alarm
}

void DrawOptionsExtras() {
    const std::string title = CurrentLanguageTitle();
    Sprites.DrawString(MenuOptions.GetTextX("txtLanguage"), MenuOptions.GetTextY("txtLanguage"),
                       MenuOptions.GetTextSize("txtLanguage"), 0xFFFFFFFF, TEXT_CENTRE, title.c_str());
    if (MenuOptions.IsChecked("btnJoystick") && !JoystickPresent)
        Sprites.DrawString(MenuOptions.GetTextX("txtJoystickNote"), MenuOptions.GetTextY("txtJoystickNote"),
                           MenuOptions.GetTextSize("txtJoystickNote"), kNoteColour, 0, "No joystick found");
}

int ChooseNextLanguage() {
    const std::string next = NextLanguage(LanguageName.c_str());
    // With no next language, or the current one again, nothing is selected and the result is 1:
    // the caller takes 0 as a failed write.
    if (!next.empty() && next != LanguageName.c_str()) return SelectLanguage(next.c_str());
    return 1;
}

void ProbeJoystick() {
    if (JoystickPresent) return;
    int x = 0, y = 0;
    uint32_t buttons = 0;
    plat::JoystickCaps caps;
    JoystickPresent = plat::JoystickGetPosition(x, y, buttons) && plat::JoystickGetCaps(caps) ? 1 : 0;
    // Capture comes only after the test for both axes at maximum. When it fails, JoystickPresent
    // goes back to 0, so a later call probes again.
    if (JoystickPresent && x == caps.xMax && y == caps.yMax)
        JoystickPresent = 0;
    else if (JoystickPresent)
        JoystickPresent = plat::JoystickCapture(MainWindow, 20) ? 1 : 0;
}

void DrawFrameRate(float framesPerSecond) {
    FixedText<32> fps;
    fps.format("FPS: %d", static_cast<int>(framesPerSecond));
    float x = MenuInGame.GetTextX("txtFps"), y = MenuInGame.GetTextY("txtFps");
    float size = MenuInGame.GetTextSize("txtFps");
    if (size <= 0) {  // an in-game menu without the anchor: under the bar at the right
        x = 0.985f;
        y = 0.13f;
        size = 0.032f;
    }
    Sprites.DrawString(x, y, size, 0xFFFFFFFF, TEXT_RIGHT, fps.c_str());
}
