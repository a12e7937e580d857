// Menus: loading the XML model, drawing it, and reacting to messages.
#include "ui/menu.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "ui/number_text.h"
#include "ui/sprite_manager.h"

namespace {

constexpr Color kWhite = 0xFFFFFFFFu;
const char* const kOptions = "OPTIONS";

// An absent attribute leaves the field untouched, so the default of a freshly constructed element
// stands. An attribute that is present but empty does replace it.
template <size_t N>
void ReadText(const tinyxml2::XMLElement* e, const char* attr, FixedText<N>& field) {
    const char* v = e->Attribute(attr);
    if (v) field.assign(v);  // longer values are cut to the field
}

// Keeps the default when the attribute is absent, as ReadText does.
void ReadNumber(const tinyxml2::XMLElement* e, const char* attr, float& field) {
    const char* v = e->Attribute(attr);
    if (v) field = ui::LeadingNumber(v);
}

void LogCapacity(const char* prefix, int capacity) {
    FixedText<256> line;
    line.format("%s%d", prefix, capacity);
    LogMessage(line.c_str());
}

// Gives 0 for a zero divisor, so that a client area without width or height cannot put infinities
// or not-a-number into the sizes that Draw stores and the hit tests read later.
float SafeDiv(float a, float b) { return b != 0 ? a / b : 0.0f; }

// The pointer is inside the rectangle (client fractions), borders excluded.
// The edges are whole pixels, cut towards zero from the float products.
bool InsideRect(float left, float top, float width, float height, int x, int y) {
    int W, H;
    Sprites.GetClientSize(W, H);
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    // On a client 800 pixels wide, left 0.25 and width 0.5 give the edges 200 and 600, so x from
    // 201 to 599 is inside. A rectangle without width or height contains no point at all, which
    // HitSlider relies on before it divides by the track width.
    const float x0 = std::trunc(fw * left), x1 = std::trunc(fw * (left + width));
    const float y0 = std::trunc(fh * top), y1 = std::trunc(fh * (top + height));
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    return x0 < px && px < x1 && y0 < py && py < y1;
}

// Both return false when config.ini could not be written.
bool WriteOptionInt(const char* name, int value) {
    if (!name[0]) return true;  // no key without a name
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteSetting(kOptions, name, text) != 0;
}

bool WriteOptionFloat(const char* name, float value) {
    // Counts as success, so that an element without a name does not raise the caller's
    // writeFailures.
    if (!name[0]) return true;
    char text[64];
    // Six decimals: 0.35 is stored as "0.350000", which Load reads back through LeadingNumber.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return WriteSetting(kOptions, name, text) != 0;
}

// Whether the player is on the keys (true) or on the pointer. It is shared by all menus, so a
// newly opened menu shows a focus at once when the previous one was worked by keys. HandleKey sets
// it; pointer moves and clicks on elements clear it.
bool g_menuKeysActive = false;
// Where the pointer was at the last move any menu saw: a move of a pixel
// (the nudge of a screen change) is no player's move.
int g_pointerX = -100000, g_pointerY = -100000;

// Codes not listed here are left alone by HandleKey, which lets HandleMessage go on to its own
// handling of them, such as the backspace.
bool IsMenuKey(uint32_t code) {
    switch (code) {
    case Vk::Up:
    case Vk::Down:
    case Vk::Left:
    case Vk::Right:
    case Vk::Tab:
    case Vk::Return:
    case Vk::Space: return true;
    default: return false;
    }
}

// Label alignment flags of text and edit elements.
uint32_t AlignFlags(const FixedText<40>& align, const FixedText<40>& stretch) {
    // Anything but "left" and "right" centres the label, an empty or misspelt value included; left
    // is the absence of both flags.
    uint32_t flags = align == "left" ? 0 : align == "right" ? TEXT_RIGHT : TEXT_CENTRE;
    if (stretch == "no") flags |= TEXT_PIXEL_EXACT;
    return flags;
}

}  // namespace

bool MenuKeysActive() { return g_menuKeysActive; }
void SetMenuKeysActive(bool active) { g_menuKeysActive = active; }

// The cursor position is asked for at this moment, not unpacked from p2, so it can be newer than
// the message itself.
MenuMessage MakeMenuMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) {
    MenuMessage m;
    m.window = window;
    m.message = message;
    m.p1 = p1;
    m.p2 = p2;
    m.zero = 0;
    int x = 0, y = 0;
    plat::GetCursorPos(x, y);
    m.cursorX = x;
    m.cursorY = y;
    return m;
}

// ---------------------------------------------------------------- loading

namespace {

// The reason for the latest failed load, one buffer for all menus. Each Load clears it first, so
// after a successful load it is empty, and text obtained from MenuLoadError changes with the next
// load.
FixedText<512> g_menuLoadError;

// A menu file into a document with its "Screen": a regular file of at most
// kMaxMenuFileBytes that parses. False with the reason otherwise.
const tinyxml2::XMLElement* ReadMenuFile(const char* path, tinyxml2::XMLDocument& doc, FixedText<512>& why) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes, plat::kMaxMenuFileBytes)) {
        why.assign(plat::LastReadError().c_str());
        return nullptr;
    }
    if (doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS) {
        why.format("not a menu: %s on line %d", doc.ErrorName(), doc.ErrorLineNum());
        return nullptr;
    }
    // The element belongs to `doc`: it may be used only until the document is cleared, parsed
    // again or destroyed.
    const tinyxml2::XMLElement* screen = doc.FirstChildElement("Screen");
    if (!screen) why.assign("not a menu: no Screen element");
    return screen;
}

}  // namespace

const char* MenuLoadError() { return g_menuLoadError.c_str(); }

// Builds the menu in two passes: first the elements from the XML, in file order, then the checked
// states and slider values that config.ini holds for them by name. An element's position in its
// array is its identity afterwards, for the focus, the hit tests and the drawing order. True means
// a Screen element was read; elements beyond an array's capacity are logged and dropped without
// failing the load.
bool CMenu::Load(const char* fileName) {
    *this = CMenu();  // a failed load leaves an empty menu
    if (!fileName) fileName = "";
    FixedText<512> line;
    g_menuLoadError.clear();

    tinyxml2::XMLDocument doc;
    FixedText<512> why;
    const tinyxml2::XMLElement* screen = ReadMenuFile(fileName, doc, why);
    if (!screen) {
        // the player's own copy is damaged: the game's own takes its place
        const std::string shipped = plat::ShippedCopyOf(fileName);
        // Without a shipped counterpart there is no second attempt and `why` keeps the first
        // reason. When the second attempt fails as well, `why` has been overwritten, and the error
        // reported below tells what was wrong with the shipped file.
        if (!shipped.empty()) {
            line.format("WARNING: the menu file %s in your folder cannot be read (%s); the game's own is used",
                        fileName, why.c_str());
            LogMessage(line.c_str());
            doc.Clear();
            screen = ReadMenuFile(shipped.c_str(), doc, why);
        }
    }
    if (!screen) {
        line.format("Loading XML menu:  '%s' ... FAILED", fileName);
        LogMessage(line.c_str());
        g_menuLoadError.format("the menu file %s cannot be read (%s)", fileName, why.c_str());
        return false;
    }

    ReadNumber(screen, "xc", xc);
    ReadNumber(screen, "yc", yc);
    ReadNumber(screen, "width", width);
    ReadNumber(screen, "height", height);
    ReadText(screen, "bgImage", bgImage);
    ReadText(screen, "clickSound", clickSound);
    ReadText(screen, "overSound", overSound);
    ReadText(screen, "buttonFont", buttonFont);
    ReadText(screen, "buttonOverFont", buttonOverFont);
    ReadText(screen, "focus", focusFirst);

    for (const tinyxml2::XMLElement* e = screen->FirstChildElement("Button"); e;
         e = e->NextSiblingElement("Button")) {
        MenuButton& b = buttons[buttonCount];
        ReadText(e, "name", b.name);
        ReadText(e, "radioGroup", b.radioGroup);
        ReadText(e, "text", b.text);
        ReadText(e, "align", b.align);
        ReadText(e, "stretch", b.stretch);
        ReadNumber(e, "xc", b.xc);
        ReadNumber(e, "yc", b.yc);
        ReadNumber(e, "width", b.width);
        ReadNumber(e, "height", b.height);
        ReadText(e, "outImg", b.outImg);
        ReadText(e, "overImg", b.overImg);
        ReadText(e, "outImgChecked", b.outImgChecked);
        ReadText(e, "overImgChecked", b.overImgChecked);
        ReadText(e, "action", b.action);
        b.over = 0;
        b.checked = 0;
        // The count is tested as soon as it has grown, so buttons[buttonCount] at the top of the
        // loop is always within the array. The loops for the other element kinds follow the same
        // pattern, and their order of test and increment must stay as it is.
        if (++buttonCount >= kMaxMenuButtons) {
            LogCapacity("WARNING: Too many buttons in menu - ", kMaxMenuButtons);
            break;
        }
    }

    for (const tinyxml2::XMLElement* e = screen->FirstChildElement("Slider"); e;
         e = e->NextSiblingElement("Slider")) {
        MenuSlider& s = sliders[sliderCount];
        ReadText(e, "name", s.name);
        ReadNumber(e, "xc", s.xc);
        ReadNumber(e, "yc", s.yc);
        ReadText(e, "outSliderImg", s.outSliderImg);
        ReadText(e, "overSliderImg", s.overSliderImg);
        ReadText(e, "outThumbImg", s.outThumbImg);
        ReadText(e, "overThumbImg", s.overThumbImg);
        ReadText(e, "action", s.action);
        s.over = 0;
        // The position of a slider that has no name or no stored value; the pass over config.ini
        // below replaces it otherwise.
        s.value = 0.75f;
        if (++sliderCount >= kMaxMenuSliders) {
            LogCapacity("WARNING: Too many sliders in menu - ", kMaxMenuSliders);
            break;
        }
    }

    for (const tinyxml2::XMLElement* e = screen->FirstChildElement("Edit"); e; e = e->NextSiblingElement("Edit")) {
        MenuEdit& d = edits[editCount];
        ReadText(e, "name", d.name);
        ReadText(e, "text", d.text);
        ReadText(e, "align", d.align);
        ReadText(e, "stretch", d.stretch);
        ReadText(e, "blockedchars", d.blockedchars);
        ReadNumber(e, "xc", d.xc);
        ReadNumber(e, "yc", d.yc);
        ReadNumber(e, "size", d.size);
        ReadNumber(e, "maxlen", d.maxlen);
        if (++editCount >= kMaxMenuEdits) {
            LogCapacity("WARNING: Too many edit boxes in menu - ", kMaxMenuEdits);
            break;
        }
    }

    for (const tinyxml2::XMLElement* e = screen->FirstChildElement("Image"); e;
         e = e->NextSiblingElement("Image")) {
        MenuImage& m = images[imageCount];
        ReadText(e, "stretch", m.stretch);
        ReadNumber(e, "xc", m.xc);
        ReadNumber(e, "yc", m.yc);
        ReadNumber(e, "width", m.width);
        ReadNumber(e, "height", m.height);
        ReadText(e, "img", m.img);
        if (++imageCount >= kMaxMenuImages) {
            LogCapacity("WARNING: Too many images in menu - ", kMaxMenuImages);
            break;
        }
    }

    for (const tinyxml2::XMLElement* e = screen->FirstChildElement("Text"); e; e = e->NextSiblingElement("Text")) {
        MenuText& t = texts[textCount];
        ReadText(e, "stretch", t.stretch);
        ReadText(e, "name", t.name);
        ReadText(e, "text", t.text);
        ReadText(e, "align", t.align);
        ReadNumber(e, "xc", t.xc);
        ReadNumber(e, "yc", t.yc);
        ReadNumber(e, "size", t.size);
        ReadText(e, "font", t.font);
        if (++textCount >= kMaxMenuTexts) {
            LogCapacity("WARNING: Too many text strings in menu - ", kMaxMenuTexts);
            break;
        }
    }

    // Every attribute has been copied into the menu's own fields by now. From here on `screen` and
    // the elements reached from it are gone.
    doc.Clear();
    line.format("Loading XML menu:  '%s' ... OK", fileName);
    LogMessage(line.c_str());

    // Persisted option states.
    char value[256];
    for (int i = 0; i < buttonCount; ++i) {
        MenuButton& b = buttons[i];
        // Only a button with a checked image is a check box or radio button with a state to
        // restore, and without a name there is no key to look up.
        if (b.outImgChecked.empty() || b.name.empty()) continue;
        if (ReadSetting(kOptions, b.name.c_str(), value) && value[0])
            b.checked = ui::TruncToInt(ui::LeadingNumber(value));
    }
    for (int i = 0; i < sliderCount; ++i) {
        MenuSlider& s = sliders[i];
        if (s.name.empty()) continue;
        if (ReadSetting(kOptions, s.name.c_str(), value) && value[0]) s.value = ui::LeadingNumber(value);
    }
    return true;
}

// ---------------------------------------------------------------- queries

bool CMenu::IsChecked(const char* name) const {
    // With several buttons of the same name, one that is checked is enough.
    if (!name) return false;
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i].name == name && buttons[i].checked != 0) return true;
    return false;
}

void CMenu::SetChecked(const char* name, int value) {
    if (!name) return;
    for (int i = 0; i < buttonCount; ++i) {
        if (!(buttons[i].name == name)) continue;
        buttons[i].checked = value;
        // Runs between the assignment and the write, because it can change the value: a button in
        // a radio group ends up checked even when `value` is 0, and it is that final state which
        // is stored.
        SelectRadio(i);
        if (!WriteOptionInt(buttons[i].name.c_str(), buttons[i].checked)) ++writeFailures;
    }
}

// Makes the button the one checked member of its radio group by clearing every other button with
// the same group name. Does nothing for a button without a group, so callers need not ask first.
void CMenu::SelectRadio(int index) {
    if (index < 0 || index >= kMaxMenuButtons || index >= buttonCount) return;
    MenuButton& b = buttons[index];
    if (b.radioGroup.empty()) return;
    b.checked = 1;
    for (int j = 0; j < buttonCount; ++j)
        if (j != index && buttons[j].radioGroup == b.radioGroup.c_str()) buttons[j].checked = 0;
}

// The first text of that name in file order, or null; the getters below turn null into 0.
const MenuText* CMenu::FindText(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < textCount; ++i)
        if (texts[i].name == name) return &texts[i];
    return nullptr;
}

float CMenu::GetTextX(const char* name) const {
    const MenuText* t = FindText(name);
    return t ? t->xc : 0.0f;
}
float CMenu::GetTextY(const char* name) const {
    const MenuText* t = FindText(name);
    return t ? t->yc : 0.0f;
}
float CMenu::GetTextSize(const char* name) const {
    const MenuText* t = FindText(name);
    return t ? t->size : 0.0f;
}

// ---------------------------------------------------------------- focus

bool CMenu::Focusable(int element) const {
    // Buttons and sliders share one number range: a button is its index, slider i is kFocusSlider
    // + i. Sliders within the count can always take the focus; a button must be shown and have an
    // action, so purely decorative buttons are passed over.
    if (element >= kFocusSlider) return element - kFocusSlider < sliderCount;
    if (element < 0 || element >= buttonCount) return false;
    const MenuButton& b = buttons[element];
    return !b.hidden && !b.action.empty();
}

// Writes the focusable elements to `out` in reading order, at most `max` of them, and returns how
// many were written. HandleKey walks this list, and DefaultFocus takes its first entry.
int CMenu::FocusOrder(int* out, int max) const {
    struct Item {
        int element;
        float x, y;
    };
    Item items[kMaxMenuButtons + kMaxMenuSliders];
    int n = 0;
    for (int i = 0; i < buttonCount; ++i)
        if (Focusable(i)) items[n++] = {i, buttons[i].xc, buttons[i].yc};
    for (int i = 0; i < sliderCount; ++i) items[n++] = {kFocusSlider + i, sliders[i].xc, sliders[i].yc};
    // top to bottom; elements whose centres lie within 0.02 of a row's first
    // element share its row and go left to right
    std::stable_sort(items, items + n, [](const Item& a, const Item& b) { return a.y < b.y; });
    // Rows are measured from their first element, not from neighbour to neighbour: centres at
    // 0.30, 0.315 and 0.33 make a row of the first two, and 0.33 starts another because it is 0.03
    // away. The sort inside a row is stable, so elements with equal x keep their order by y.
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && items[end].y - items[start].y < 0.02f) ++end;
        std::stable_sort(items + start, items + end, [](const Item& a, const Item& b) { return a.x < b.x; });
        start = end;
    }
    int count = 0;
    for (int i = 0; i < n && count < max; ++i) out[count++] = items[i].element;
    return count;
}

int CMenu::DefaultFocus() const {
    // The button named by the screen's "focus" attribute wins only while it can take the focus;
    // when it is hidden, or nothing has that name, reading order decides. kNoFocus comes back when
    // the menu has nothing to focus.
    if (!focusFirst.empty())
        for (int i = 0; i < buttonCount; ++i)
            if (buttons[i].name == focusFirst.c_str() && Focusable(i)) return i;
    int order[kMaxMenuButtons + kMaxMenuSliders];
    return FocusOrder(order, kMaxMenuButtons + kMaxMenuSliders) > 0 ? order[0] : kNoFocus;
}

void CMenu::ShowFocusAt(int element, bool sound) {
    // the focus takes the hover look; the pointer's hover goes until it moves
    for (int i = 0; i < buttonCount; ++i) buttons[i].over = 0;
    for (int i = 0; i < sliderCount; ++i) sliders[i].over = 0;
    // Must come before `focus` is assigned, since the sound is due only when the focus really
    // changes place.
    if (sound && element != focus && element != kNoFocus) PlaySound(overSound.c_str());
    focus = element;
    // Not overwritten by kNoFocus, so the menu still knows where to resume after the focus has
    // been cleared.
    if (element != kNoFocus) lastFocus = element;
}

// Places the focus without declaring the player to be on the keys: it becomes visible only if
// g_menuKeysActive or showFocusAlways is set. False when no button of that name can take the
// focus, and then the focus stays where it was.
bool CMenu::SetFocus(const char* buttonName) {
    if (!buttonName) return false;
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i].name == buttonName && Focusable(i)) {
            ShowFocusAt(i, focus != i);
            return true;
        }
    return false;
}

// Keeps lastFocus, so the next menu key, or the next Draw while the keys are active, brings the
// focus back to the same element. ResetFocus forgets that place and aims at the default instead.
void CMenu::ClearFocus() { focus = kNoFocus; }

void CMenu::ResetFocus() {
    focus = kNoFocus;
    lastFocus = DefaultFocus();
}

// Applies to every button and every text of that name, and tells whether there was one. Showing a
// button again does not give it back a focus it lost when it was hidden.
bool CMenu::ShowElement(const char* name, bool shown) {
    if (!name) return false;
    bool found = false;
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i].name == name) {
            buttons[i].hidden = shown ? 0 : 1;
            if (!shown) {
                buttons[i].over = 0;
                if (focus == i) focus = kNoFocus;
                // Forgotten as well, so that the focus returns to the menu's default and not to an
                // element that cannot be seen.
                if (lastFocus == i) lastFocus = kNoFocus;
            }
            found = true;
        }
    for (int i = 0; i < textCount; ++i)
        if (texts[i].name == name) {
            texts[i].hidden = shown ? 0 : 1;
            found = true;
        }
    return found;
}

// Does what a click does, for the pointer, the keys and ActivateAction alike: sound, toggled
// state, radio group. The result points into the button's own field, so it must be used or copied
// before this menu is loaded again. A hidden button or an index out of range gives "" and changes
// nothing.
const char* CMenu::Activate(int index) {
    static const char kNone[] = "";
    if (index < 0 || index >= buttonCount || buttons[index].hidden) return kNone;
    MenuButton& b = buttons[index];
    PlaySound(clickSound.c_str());
    if (!b.outImgChecked.empty()) {
        b.checked = b.checked == 0 ? 1 : 0;
        if (!WriteOptionInt(b.name.c_str(), b.checked)) ++writeFailures;
    }
    SelectRadio(index);
    return b.action.c_str();
}

// The first button in file order that is shown and carries this action is pressed in full, with
// its sound and toggle; later ones with the same action are not reached.
const char* CMenu::ActivateAction(const char* action) {
    static const char kNone[] = "";
    if (!action || !action[0]) return kNone;
    for (int i = 0; i < buttonCount; ++i)
        if (!buttons[i].hidden && buttons[i].action == action) return Activate(i);
    return kNone;
}

// The index is not checked here: HandleKey calls it only with a focus that Focusable has accepted.
// As in Activate, the result points into the menu.
const char* CMenu::StepSlider(int index, float direction) {
    MenuSlider& sl = sliders[index];
    // on a grid of the step, so that repeated presses land on round values
    float v = std::round(sl.value / kSliderKeyStep + direction) * kSliderKeyStep;
    // Rounding happens after the step is added. If the step were 0.05, a value of 0.72 would go up
    // by 14.4 + 1 = 15.4, rounded to 15, to 0.75, and down by 13.4, rounded to 13, to 0.65. The
    // clamp holds the ends, where a further press leaves the value as it is but still sounds and
    // is stored.
    v = std::clamp(v, 0.0f, 1.0f);
    PlaySound(clickSound.c_str());
    sl.value = v;
    if (!WriteOptionFloat(sl.name.c_str(), sl.value)) ++writeFailures;
    return sl.action.c_str();
}

// Arrow keys, Tab and Shift+Tab move the focus in reading order (round at
// the ends); Left and Right move a focused slider instead; Enter and Space
// activate the focused button. The first such key of a player who was not on
// the keys only shows the focus.
const char* CMenu::HandleKey(uint32_t code) {
    static const char kNone[] = "";
    // Returns with keyTaken still false, which tells HandleMessage that the key was not used here.
    if (!IsMenuKey(code) || keysOff) return kNone;
    if (code == Vk::Space && editCount > 0) return kNone;  // a blank for the edit boxes
    int order[kMaxMenuButtons + kMaxMenuSliders];
    const int n = FocusOrder(order, kMaxMenuButtons + kMaxMenuSliders);
    if (n == 0) return kNone;
    // From here on the key belongs to the menu even if it yields no action. Without this mark
    // HandleMessage could not tell a key that only moved the focus from one that was not wanted.
    keyTaken = true;
    // Read before it is set, because the branch below needs to know how the player was working
    // until now.
    const bool keysWereActive = g_menuKeysActive;
    g_menuKeysActive = true;
    // The focus can also be stale, for instance on an element that is no longer focusable, so it
    // is checked again and not just compared with kNoFocus.
    if (focus == kNoFocus || !Focusable(focus)) {
        const int start = Focusable(lastFocus) ? lastFocus : DefaultFocus();
        if (!keysWereActive) {
            ShowFocusAt(start, true);
            return kNone;
        }
        // the player was on the keys already: the focus was due to show
        // there (the screen has not been drawn since it opened)
        ShowFocusAt(start, false);
    }
    const bool onSlider = focus >= kFocusSlider;
    if (onSlider && (code == Vk::Left || code == Vk::Right))
        return StepSlider(focus - kFocusSlider, code == Vk::Left ? -1.0f : 1.0f);
    // Enter and Space on a slider are swallowed: the key counts as taken, but there is nothing to
    // activate.
    if (code == Vk::Return || code == Vk::Space) return onSlider ? kNone : Activate(focus);

    int at = 0;
    while (at < n && order[at] != focus) ++at;
    int step = (code == Vk::Up || code == Vk::Left) ? -1 : 1;
    if (code == Vk::Tab && plat::IsKeyDown(Vk::Shift)) step = -1;
    // Adding n before the second remainder keeps the index from going negative: with four
    // elements, going back from 0 gives -1 % 4 = -1, then 3, the last one. Going on from 3 gives 4
    // % 4 = 0, the first.
    ShowFocusAt(order[((at + step) % n + n) % n], true);
    return kNone;
}

// ---------------------------------------------------------------- hit tests

bool HitButton(const MenuButton& b, int x, int y) {
    if (b.hidden) return false;
    // The position is the button's centre. For a button with stretch "no" the size is the one the
    // last Draw took from its image, so what reacts to the pointer is what was drawn.
    return InsideRect(b.xc - b.width / 2, b.yc - b.height / 2, b.width, b.height, x, y);
}

// Returns how far along the track the pointer is, 0 at the left end and 1 at the right, or -1 when
// it is off the track. The track size comes from Draw, so the result means something only once the
// slider has been drawn.
float HitSlider(const MenuSlider& s, int x, int y) {
    float left = s.xc - s.trackWidth / 2;
    float top = s.yc - s.trackHeight / 2;
    if (!InsideRect(left, top, s.trackWidth, s.trackHeight, x, y)) return -1.0f;
    int W, H;
    Sprites.GetClientSize(W, H);
    // With a client 1000 pixels wide, a centre at 0.5 and a track 0.4 wide, the left end is at
    // 0.3; x = 400 then gives (0.4 - 0.3) / 0.4 = 0.25.
    return (static_cast<float>(x) / static_cast<float>(W) - left) / s.trackWidth;
}

// ---------------------------------------------------------------- drawing

void CMenu::Draw() {
    // Drawing also settles state: it may place the focus, and it stores the sizes that HitButton
    // and HitSlider use until the next frame. Later kinds of element cover earlier ones:
    // background, images, texts, edit boxes, buttons, sliders.
    if (keysOff && g_menuKeysActive) focus = kNoFocus;
    if (focus == kNoFocus && g_menuKeysActive && !keysOff && (buttonCount > 0 || sliderCount > 0))
        ShowFocusAt(Focusable(lastFocus) ? lastFocus : DefaultFocus(), false);
    CSpriteManager& sm = Sprites;
    int W, H;
    sm.GetClientSize(W, H);
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);

    if (!bgImage.empty())
        sm.DrawSprite(sm.GetTexture(bgImage.c_str()), xc, yc, width, height, 0, 0, 1, 1, kWhite, SPRITE_BLEND);

    for (int i = 0; i < imageCount; ++i) {
        const MenuImage& m = images[i];
        uint32_t flags = m.stretch == "no" ? SPRITE_BLEND | SPRITE_PIXEL_EXACT : SPRITE_BLEND;
        sm.DrawSprite(sm.GetTexture(m.img.c_str()), m.xc, m.yc, m.width, m.height, 0, 0, 1, 1, kWhite, flags);
    }

    for (int i = 0; i < textCount; ++i) {
        const MenuText& t = texts[i];
        if (t.text.empty() || t.hidden) continue;
        uint32_t flags = AlignFlags(t.align, t.stretch);
        FixedText<255> previous;
        bool switched = !t.font.empty();
        if (switched) {
            // Copied before LoadFont, which changes the current font name. It is put back after
            // this one string, so a text without a font of its own uses the font that was set when
            // drawing began.
            previous.assign(sm.GetFontName());
            sm.LoadFont(t.font.c_str());
        }
        sm.DrawString(t.xc, t.yc, t.size, kWhite, flags, t.text.c_str());
        if (switched) sm.LoadFont(previous.c_str());
    }

    // Changes every half second: an underscore from 0 to 499 ms, a blank from 500 to 999 ms, and
    // so on. It is appended to a copy, so the edit's text never contains it.
    const char caret = (plat::Milliseconds() / 500) % 2 == 0 ? '_' : ' ';
    for (int i = 0; i < editCount; ++i) {
        const MenuEdit& d = edits[i];
        FixedText<102> shown(d.text.c_str());
        shown.append(caret);
        sm.DrawString(d.xc, d.yc, d.size, kWhite, AlignFlags(d.align, d.stretch), shown.c_str());
    }

    // The buttons load fonts as they need them and do not restore them one by one; the single
    // LoadFont after the loop does it for all.
    FixedText<255> remembered(sm.GetFontName());
    for (int i = 0; i < buttonCount; ++i) {
        MenuButton& b = buttons[i];
        if (b.hidden) continue;
        // The pointer's hover look is the menus' own, exactly as it always
        // was; the keys' focus has the hover look too (on the keys it alone
        // has it), but never one that hides the element or changes its
        // size: an empty hover image gives the focus the plain image, and
        // a button sized by its image keeps the plain image's size.
        const bool focused = (g_menuKeysActive || showFocusAlways) && focus == i;
        const bool hovered = !g_menuKeysActive && b.over;
        const bool over = hovered || focused;
        const FixedText<80>& plain = b.checked ? b.outImgChecked : b.outImg;
        const FixedText<80>* image = &plain;
        const FixedText<70>* font = b.checked ? &buttonOverFont : &buttonFont;
        if (over) {
            const FixedText<80>& hover = b.checked ? b.overImgChecked : b.overImg;
            // The plain image steps in only for a focus without the pointer's hover. A button
            // under the pointer takes its hover image even when that is empty, and is then drawn
            // without an image.
            if (!(focused && !hovered && hover.empty())) image = &hover;
            font = &buttonOverFont;
        }
        Texture* texture = image->empty() ? nullptr : sm.GetTexture(image->c_str());
        if (!font->empty()) sm.LoadFont(font->c_str());

        b.textSize = 0.04f;
        uint32_t spriteFlags = SPRITE_BLEND;
        const bool exact = b.stretch == "no";
        if (exact) {
            spriteFlags = SPRITE_BLEND | SPRITE_PIXEL_EXACT;
            int tw, th;
            Texture* sized = texture;
            if (focused && !hovered) sized = plain.empty() ? nullptr : sm.GetTexture(plain.c_str());
            sm.GetTextureSize(sized, tw, th);
            // Pixels become fractions of the client area, stored in the button for the hit test:
            // an image 200 pixels wide on a client of 800 gives 0.25. This replaces the width and
            // height read from the file.
            b.width = SafeDiv(static_cast<float>(tw), fw);
            b.height = SafeDiv(static_cast<float>(th), fh);
            int cellW, cellH;
            sm.FontCellSize(cellW, cellH);
            b.textSize = SafeDiv(static_cast<float>(cellH), fh);
        }
        if (texture) sm.DrawSprite(texture, b.xc, b.yc, b.width, b.height, 0, 0, 1, 1, kWhite, spriteFlags);
        if (!b.text.empty()) {
            float x = b.xc;
            uint32_t flags = TEXT_CENTRE;
            if (b.align == "left") {
                // The label stands outside the button. With xc 0.5 and width 0.1 the button's
                // right edge is at 0.55 and the text is placed at 0.6; "right" mirrors this to 0.4
                // on the other side.
                x = b.xc + b.width;
                flags = 0;
            } else if (b.align == "right") {
                x = b.xc - b.width;
                flags = TEXT_RIGHT;
            }
            if (exact) flags |= TEXT_PIXEL_EXACT;
            sm.DrawString(x, b.yc, b.textSize, kWhite, flags, b.text.c_str());
        }
    }
    sm.LoadFont(remembered.c_str());

    for (int i = 0; i < sliderCount; ++i) {
        MenuSlider& s = sliders[i];
        // as the buttons: the pointer's hover as always, the focus with the
        // plain images' sizes and never with nothing
        const bool focused = (g_menuKeysActive || showFocusAlways) && focus == kFocusSlider + i;
        const bool hovered = !g_menuKeysActive && s.over;
        const bool focusLook = focused && !hovered;
        // Chooses the image for the track and for the thumb by the same rule as for buttons: the
        // pointer's hover takes the hover image as it is, the focus takes it only when there is
        // one.
        auto pick = [&](const FixedText<80>& out, const FixedText<80>& hover) -> const FixedText<80>& {
            if (hovered) return hover;
            return focusLook && !hover.empty() ? hover : out;
        };
        Texture* track = sm.GetTexture(pick(s.outSliderImg, s.overSliderImg).c_str());
        Texture* thumb = sm.GetTexture(pick(s.outThumbImg, s.overThumbImg).c_str());
        Texture* trackSized = focusLook ? sm.GetTexture(s.outSliderImg.c_str()) : track;
        Texture* thumbSized = focusLook ? sm.GetTexture(s.outThumbImg.c_str()) : thumb;
        int tw, th;
        sm.GetTextureSize(trackSized, tw, th);
        // Kept in the slider because HitSlider turns pointer positions into values with it.
        s.trackWidth = SafeDiv(static_cast<float>(tw), fw);
        s.trackHeight = SafeDiv(static_cast<float>(th), fh);
        sm.DrawSprite(track, s.xc, s.yc, s.trackWidth, s.trackHeight, 0, 0, 1, 1, kWhite,
                      SPRITE_BLEND | SPRITE_PIXEL_EXACT);
        sm.GetTextureSize(thumbSized, tw, th);
        s.thumbWidth = SafeDiv(static_cast<float>(tw), fw);
        s.thumbHeight = SafeDiv(static_cast<float>(th), fh);
        // the thumb's centre follows the value along the track, and stops
        // half a thumb short of each end: at 0 and 1 it stays on the track
        float thumbX = s.xc - s.trackWidth / 2 + s.value * s.trackWidth;
        const float inset = (s.trackWidth - s.thumbWidth) / 2;
        // With a centre at 0.5, a track of 0.4 and a thumb of 0.04 the inset is 0.18: value 0
        // would put the thumb at 0.3 and is held at 0.32, value 1 stops at 0.68. A thumb as wide
        // as the track or wider is not clamped, as the lower bound would no longer be below the
        // upper one.
        if (inset > 0) thumbX = std::clamp(thumbX, s.xc - inset, s.xc + inset);
        sm.DrawSprite(thumb, thumbX, s.yc, s.thumbWidth, s.thumbHeight, 0, 0, 1, 1, kWhite,
                      SPRITE_BLEND | SPRITE_PIXEL_EXACT);
    }
}

// ---------------------------------------------------------------- messages

void CMenu::PlaySound(const char* name) const {
    if (!name || !name[0]) return;
    SoundManager.PlayEntry(SoundManager.FindOrLoadSound(name), 0, 1.0f);
}

const char* CMenu::HandleMessage(const MenuMessage& m) {
    return HandleMessage(m.window, m.message, m.p1, m.p2, m.zero, m.cursorX, m.cursorY);
}

// Returns the action of the element this message activated, or "" when there is none. x and y are
// pixels of the client area, as the hit tests compare them with its size. Buttons are tried before
// sliders, each in file order, and a click ends at the first one hit. The window, the second
// parameter and the zero field are not used.
const char* CMenu::HandleMessage(WindowHandle, uint32_t message, uint32_t code, int32_t, uint32_t, int x, int y) {
    static const char kNone[] = "";
    // Cleared for every message, so that it speaks only of the one being handled.
    keyTaken = false;

    if (message == Msg::MouseMove || message == Msg::LButtonDown) {
        bool onElement = false;
        bool moved = true;
        if (message == Msg::MouseMove) {
            moved = std::abs(x - g_pointerX) > 1 || std::abs(y - g_pointerY) > 1;
            g_pointerX = x;
            g_pointerY = y;
        }
        // while the player is on the keys, only a real move takes the focus
        const bool takesFocus = moved || !g_menuKeysActive;
        for (int i = 0; i < buttonCount; ++i) {
            MenuButton& b = buttons[i];
            bool hit = !b.hidden && HitButton(b, x, y);
            if (message == Msg::MouseMove) {
                if (hit) {
                    // Sounds on entering only: while the pointer stays on the button, `over` is
                    // already 1.
                    if (b.over == 0) PlaySound(overSound.c_str());
                    b.over = 1;
                    // onElement limits this to the first element under the pointer. A button
                    // without an action gets the hover look but not the focus.
                    if (!onElement && !b.action.empty() && takesFocus) {
                        // the focus follows the pointer onto a button
                        focus = lastFocus = i;
                        g_menuKeysActive = false;
                    }
                    onElement = true;
                } else {
                    b.over = 0;
                }
            } else if (hit) {
                g_menuKeysActive = false;
                // A button without an action is still activated by the click below; it just does
                // not become the place the keys start from.
                if (!b.action.empty()) focus = lastFocus = i;
                return Activate(i);
            }
        }

        for (int i = 0; i < sliderCount; ++i) {
            MenuSlider& s = sliders[i];
            float p = HitSlider(s, x, y);
            bool inside = p >= 0 && p <= 1;
            if (message == Msg::MouseMove) {
                if (inside) {
                    if (s.over == 0) PlaySound(overSound.c_str());
                    s.over = 1;
                    if (!onElement && takesFocus) {
                        focus = lastFocus = kFocusSlider + i;
                        g_menuKeysActive = false;
                    }
                    onElement = true;
                    // Dragging needs no state of its own: each move over the track with the button
                    // down sets and stores the value and reports the slider's action. Outside the
                    // track the value stays as last set.
                    if (plat::IsKeyDown(Vk::LButton)) {  // held at this moment
                        s.value = p;
                        if (!WriteOptionFloat(s.name.c_str(), s.value)) ++writeFailures;
                        return s.action.c_str();
                    }
                } else {
                    s.over = 0;
                }
            } else if (inside) {
                g_menuKeysActive = false;
                focus = lastFocus = kFocusSlider + i;
                PlaySound(clickSound.c_str());
                s.value = p;
                if (!WriteOptionFloat(s.name.c_str(), s.value)) ++writeFailures;
                return s.action.c_str();
            }
        }
        // off every element: a focus the pointer gave goes with it, a focus
        // the keys gave stays
        if (message == Msg::MouseMove && !onElement && !g_menuKeysActive) focus = kNoFocus;
        return kNone;
    }

    if (message == Msg::KeyDown) {
        const char* action = HandleKey(code);
        // The answer may be "" even though the key was used, hence the test of keyTaken and not of
        // the action. Only keys the menu did not want go on to the handling below.
        if (keyTaken) return action;
    }

    if (message == Msg::KeyDown && code == 8) {
        for (int i = 0; i < editCount; ++i) {
            MenuEdit& d = edits[i];
            size_t n = d.text.size();
            if (n > 0) {
                // The terminator shortens the text in place. The first edit box in file order that
                // has any text is the one that loses a character; the others are left alone.
                d.text[n - 1] = 0;
                return kNone;
            }
        }
        return kNone;
    }

    if (message == Msg::Char) {
        const unsigned char ch = static_cast<unsigned char>(code & 0xFF);
        // A character for which the current font has no symbol is not accepted, since it could not
        // be drawn. The blank is exempt from that test.
        if (ch != ' ' && Sprites.FindSymbol(ch) < 0) return kNone;
        // Needed before strchr, which would find a zero at the end of any blocked list, and before
        // the append.
        if (ch == 0) return kNone;
        for (int i = 0; i < editCount; ++i) {
            MenuEdit& d = edits[i];
            if (std::strchr(d.blockedchars.c_str(), static_cast<char>(ch))) return kNone;
            const float len = static_cast<float>(d.text.size());
            // Both limits hold: the program's own and the one from the file, whose fraction is cut
            // off. With maxlen 8.9 a text of 7 characters takes one more, and a text of 8 takes
            // none.
            if (len < kMaxEditLength && len < std::trunc(d.maxlen)) d.text.append(static_cast<char>(ch));
        }
        return kNone;
    }
    return kNone;
}
