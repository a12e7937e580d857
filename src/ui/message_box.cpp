/*
 * Puts up one box at a time, a notice or a question, on a single menu whose buttons are switched
 * to suit. Opening stores the lines and two callbacks in the shared box state; drawing sets the
 * lines on the menu's text anchors. Messages pass through the menu until one gives an answer,
 * which closes the box and then runs the matching callback. Built-in positions and keys stand in
 * when the menu did not load.
 */
#include "ui/message_box.h"

#include <cerrno>
#include <cstring>

#include "audio/sound_manager.h"
#include "platform/window.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

CMenu MenuMessageBox;

namespace {

constexpr int kLines = 3;

struct Box {
    bool shown = false;
    bool question = false;
    FixedText<256> lines[kLines];
    BoxAnswer onYes = nullptr;  // a notice's close
    BoxAnswer onNo = nullptr;
};
Box g_box;

// The -1 equals kNoFocus, so a box without its menu file opens with no focus.
int ButtonIndex(const char* name) {
    for (int i = 0; i < MenuMessageBox.buttonCount; ++i)
        if (MenuMessageBox.buttons[i].name == name) return i;
    return -1;
}

void Open(bool question, const char* l1, const char* l2, const char* l3, BoxAnswer yes, BoxAnswer no) {
    // A box still open is dropped here without either of its callbacks running.
    g_box = Box{};
    g_box.shown = true;
    g_box.question = question;
    g_box.lines[0].assign(l1);
    g_box.lines[1].assign(l2);
    g_box.lines[2].assign(l3);
    g_box.onYes = yes;
    g_box.onNo = no;
    CMenu& m = MenuMessageBox;
    m.ShowElement("btnOk", !question);
    m.ShowElement("btnYes", question);
    m.ShowElement("btnNo", question);
    for (int i = 0; i < m.buttonCount; ++i) m.buttons[i].over = 0;
    // a box always shows where Enter goes: "No" for a question
    m.focus = m.lastFocus = ButtonIndex(question ? "btnNo" : "btnOk");
}

// The callback is copied out and the box cleared before the call, so it may open the next box;
// clearing afterwards would wipe that one.
void Answer(bool yes) {
    BoxAnswer then = yes ? g_box.onYes : g_box.onNo;
    g_box = Box{};
    MenuMessageBox.ClearFocus();
    if (then) then();
}

void PlayClick() {
    const char* name = MenuMessageBox.clickSound.c_str();
    if (name[0]) SoundManager.PlayEntry(SoundManager.FindOrLoadSound(name), 0, 1.0f);
}

}  // namespace

bool LoadMessageBox() {
    const bool loaded = MenuMessageBox.Load("menu-message.xml");
    MenuMessageBox.showFocusAlways = true;  // where Enter goes, also for a mouse player
    return loaded;
}

void ShowNotice(const char* line1, const char* line2, const char* line3, BoxAnswer onClose) {
    Open(false, line1, line2, line3, onClose, onClose);
}

void ShowQuestion(const char* line1, const char* line2, BoxAnswer onYes, BoxAnswer onNo, const char* line3) {
    Open(true, line1, line2, line3, onYes, onNo);
}

bool MessageBoxShown() { return g_box.shown; }
bool MessageBoxIsQuestion() { return g_box.shown && g_box.question; }

const char* MessageBoxLine(int i) { return g_box.shown && i >= 0 && i < kLines ? g_box.lines[i].c_str() : ""; }

void CloseMessageBox() {
    // Neither callback runs, unlike in Answer.
    g_box = Box{};
    MenuMessageBox.ClearFocus();
}

void DrawMessageBox() {
    if (!g_box.shown) return;
    CMenu& m = MenuMessageBox;
    m.Draw();
    // the lines fill the anchors from the top, skipping empty ones
    int anchor = 1;
    for (const auto& line : g_box.lines) {
        if (line.empty()) continue;
        FixedText<16> name;
        name.format("txtBoxLine%d", anchor++);
        float size = m.GetTextSize(name.c_str());
        if (size <= 0) size = 0.04f;  // without the menu file: still readable
        float y = m.GetTextY(name.c_str());
        // The anchor number has already moved on: the first line drawn gets 0.42, the second 0.48,
        // the third 0.54.
        if (y <= 0) y = 0.42f + 0.06f * (anchor - 2);
        float x = m.GetTextX(name.c_str());
        if (x <= 0) x = 0.5f;
        // a long line (or a long translation) shrinks to stay inside the panel
        const float room = (m.imageCount > 0 ? m.images[0].width : 0.8f) - 0.06f;
        const float w = TextWidth(line.c_str(), size);
        // With room 0.74 and a width of 0.925, size 0.04 becomes 0.032.
        if (w > room && room > 0) size *= room / w;
        Sprites.DrawString(x, y, size, 0xFFFFFFFF, TEXT_CENTRE, line.c_str());
    }
}

// True for every message while the box is up, even one that changed nothing, so the caller can
// keep it from the screens below.
bool MessageBoxMessage(const MenuMessage& m) {
    if (!g_box.shown) return false;
    // Taken before the menu sees it, so the click is played here. A notice has one callback for
    // both answers and closes as with OK.
    if ((m.message == Msg::KeyDown && m.p1 == static_cast<uint32_t>(Vk::Escape)) || m.message == Msg::RButtonDown) {
        PlayClick();
        Answer(false);
        return true;
    }
    const char* action = MenuMessageBox.HandleMessage(m);
    if (!std::strcmp(action, "procYes") || !std::strcmp(action, "procOk"))
        Answer(true);
    else if (!std::strcmp(action, "procNo"))
        Answer(false);
    else if (m.message == Msg::KeyDown && m.p1 == static_cast<uint32_t>(Vk::Return) && !MenuMessageBox.KeyTaken())
        Answer(!g_box.question);  // no menu file: Enter closes a notice, says No to a question
    return true;
}

// Expects the errno value of the failed write, saved before other calls can change it; a used-up
// quota counts as a full disk.
const char* WriteFailureReason(int errnum) {
    switch (errnum) {
    case ENOSPC:
    case EDQUOT: return "The disk is full.";
    case EACCES:
    case EPERM:
    case EROFS: return "The file or its folder is write-protected.";
    default: return "The game's log tells the cause.";
    }
}
