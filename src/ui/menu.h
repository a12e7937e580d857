// Menus: the model read from a menu XML file, drawing it, and its reaction
// to window messages (hover, clicks, check boxes, radio groups, sliders,
// edit boxes). Positions and sizes are client-area fractions.
#pragma once
#include <array>
#include <cstdint>

#include "base/types.h"
#include "core/fixed_text.h"

// The packet the shell hands to a menu: window, message id, the two message
// parameters, a reserved 0, and the cursor in client pixels at that moment.
struct MenuMessage {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uint32_t p1 = 0;
    int32_t p2 = 0;
    uint32_t zero = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
};

// Builds the packet, reading the cursor position now (client coordinates).
MenuMessage MakeMenuMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2);

constexpr int kMaxMenuButtons = 30;
constexpr int kMaxMenuTexts = 45;
constexpr int kMaxMenuImages = 20;
constexpr int kMaxMenuSliders = 5;
constexpr int kMaxMenuEdits = 3;
constexpr int kMaxEditLength = 20;  // characters an edit box ever accepts

struct MenuButton {
    FixedText<40> name;
    FixedText<40> radioGroup;
    FixedText<40> text;
    FixedText<40> align;
    FixedText<40> stretch;
    float textSize = 0;
    float xc = 0, yc = 0, width = 0, height = 0;
    FixedText<80> outImg, overImg, outImgChecked, overImgChecked;
    FixedText<40> action;
    int over = 0;
    int checked = 0;
    int hidden = 0;  // not drawn, not hit, not focused (ShowElement)
};

struct MenuSlider {
    FixedText<40> name;
    float xc = 0, yc = 0;
    float trackWidth = 0, trackHeight = 0, thumbWidth = 0, thumbHeight = 0;
    FixedText<80> outSliderImg, overSliderImg, outThumbImg, overThumbImg;
    FixedText<40> action;
    int over = 0;
    float value = 0;
};

struct MenuEdit {
    FixedText<40> stretch;
    FixedText<40> name;
    FixedText<100> text;
    FixedText<40> align;
    FixedText<80> blockedchars;
    float xc = 0, yc = 0, size = 0, maxlen = 0;
};

struct MenuImage {
    FixedText<40> stretch;
    float xc = 0, yc = 0, width = 0, height = 0;
    FixedText<80> img;
};

struct MenuText {
    FixedText<40> stretch;
    FixedText<40> name;
    FixedText<100> text;
    FixedText<40> align;
    float xc = 0, yc = 0, size = 0;
    FixedText<72> font;
    int hidden = 0;  // not drawn (ShowElement)
};

// The keyboard focus: a button index, or kFocusSlider + a slider index.
constexpr int kFocusSlider = 1000;
constexpr int kNoFocus = -1;
// Left and Right move a focused slider by this much.
constexpr float kSliderKeyStep = 0.05f;

// Whether the player is steering the menus by keys or pad (true from a key
// or pad press until the mouse next moves onto a button or clicks). While it
// holds, every menu shows its focus at once, also a screen just opened.
bool MenuKeysActive();
void SetMenuKeysActive(bool active);

// Why the last CMenu::Load failed, naming the file ("" when it loaded).
const char* MenuLoadError();

class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu() = default;

    // Reads the menu file and restores check boxes and sliders from
    // config.ini; false (and an empty menu) when the file cannot be read.
    // A copy in the player's folder that cannot be read gives way to the
    // game's own (installed), with a line in the log.
    bool Load(const char* fileName);

    void Draw();
    // The action name of the element activated, "" when none. The text lives
    // in the menu.
    const char* HandleMessage(const MenuMessage& m);
    const char* HandleMessage(WindowHandle window, uint32_t message, uint32_t code, int32_t lParam,
                              uint32_t reserved, int x, int y);

    // Keyboard and pad: shows the focus on the named button (true when it
    // exists and can take the focus), or hides it.
    bool SetFocus(const char* buttonName);
    void ClearFocus();
    // Forgets where the focus was: the next key starts on DefaultFocus()
    // (a screen that always opens on the same button).
    void ResetFocus();
    // The focused element (kNoFocus when none is shown), and the one a
    // keyboard starts on: the button named by the file's "focus" attribute,
    // else the first in reading order.
    int Focus() const { return focus; }
    int DefaultFocus() const;
    // The focusable elements (shown buttons with an action, sliders) in
    // reading order: rows from the top, each from the left. Returns the count.
    int FocusOrder(int* out, int max) const;
    // Activates a button as a click does (click sound, check box, radio
    // group); returns its action, "" for no such button.
    const char* Activate(int button);
    // The first shown button with this action, activated; "" when none.
    const char* ActivateAction(const char* action);
    // The last message was a key the menu acted on (moved the focus,
    // activated, moved a slider): the caller gives it to no other menu.
    bool KeyTaken() const { return keyTaken; }
    // Shows or hides every button and text element of this name; false when
    // the menu has none.
    bool ShowElement(const char* name, bool shown);

    bool IsChecked(const char* name) const;
    void SetChecked(const char* name, int value);
    void SelectRadio(int index);
    float GetTextX(const char* name) const;
    float GetTextY(const char* name) const;
    float GetTextSize(const char* name) const;

    FixedText<80> bgImage;
    float xc = 0, yc = 0, width = 0, height = 0;
    FixedText<80> clickSound;
    FixedText<80> overSound;
    FixedText<70> buttonFont;
    FixedText<70> buttonOverFont;
    std::array<MenuButton, kMaxMenuButtons> buttons{};
    int buttonCount = 0;
    std::array<MenuText, kMaxMenuTexts> texts{};
    int textCount = 0;
    std::array<MenuImage, kMaxMenuImages> images{};
    int imageCount = 0;
    std::array<MenuSlider, kMaxMenuSliders> sliders{};
    int sliderCount = 0;
    std::array<MenuEdit, kMaxMenuEdits> edits{};
    int editCount = 0;

    FixedText<40> focusFirst;  // "Screen" attribute "focus": the button keys start on
    int focus = kNoFocus;      // the focus shown
    int lastFocus = kNoFocus;  // where the next key press starts when none is shown
    // Option writes to config.ini that failed (check boxes, sliders,
    // SetChecked); the shell tells the player and sets it back to 0.
    int writeFailures = 0;
    // The keys belong to something else for now (a name being typed): no
    // focus is shown and keys are not taken.
    bool keysOff = false;
    // The focus has its look for the mouse too (the message box: where
    // Enter goes is always shown). Other menus show it only on the keys, so
    // a mouse player sees them exactly as the pointer's hover makes them.
    bool showFocusAlways = false;

private:
    const MenuText* FindText(const char* name) const;
    void PlaySound(const char* name) const;
    bool Focusable(int element) const;
    void ShowFocusAt(int element, bool sound);
    const char* HandleKey(uint32_t code);
    const char* StepSlider(int slider, float direction);
    bool keyTaken = false;
};

// Hit tests in client pixels; the border pixels do not hit.
bool HitButton(const MenuButton& button, int x, int y);
// Position along the track, 0 at its left edge to 1 at its right, or -1.
float HitSlider(const MenuSlider& slider, int x, int y);
