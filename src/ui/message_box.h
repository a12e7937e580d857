// A short message over the current screen that the player dismisses, or a
// question answered Yes or No: a menu of its own ("menu-message.xml": the
// dimmed screen, a panel, up to three lines at "txtBoxLine1".."txtBoxLine3",
// the buttons "btnOk", "btnYes" and "btnNo"). While it is shown it takes
// every message: the mouse, Enter or Space on the focused button, the arrow
// keys and Tab between its buttons, Esc or the right mouse button for "OK"
// or "No". A question starts with the focus on "No".
#pragma once
#include "ui/menu.h"

extern CMenu MenuMessageBox;  // menu-message.xml

// Loads "menu-message.xml" from the current directory; false when it cannot
// be read (a box is then still shown, as its lines alone).
bool LoadMessageBox();

using BoxAnswer = void (*)();

// The lines are language keys or texts already composed (each is drawn
// through DrawString, which translates a key); empty lines are skipped.
// onClose / onYes / onNo run after the box has gone (they may show the next
// one); null: nothing more happens.
void ShowNotice(const char* line1, const char* line2 = "", const char* line3 = "", BoxAnswer onClose = nullptr);
void ShowQuestion(const char* line1, const char* line2, BoxAnswer onYes, BoxAnswer onNo = nullptr,
                  const char* line3 = "");

bool MessageBoxShown();
bool MessageBoxIsQuestion();
// The line i (0..2) shown now, "" when none.
const char* MessageBoxLine(int i);
// Hides the box without an answer.
void CloseMessageBox();

// Drawn last, over the screen it belongs to.
void DrawMessageBox();
// Takes the message while a box is shown (true); false when none is.
bool MessageBoxMessage(const MenuMessage& m);

// The line that tells a player why a file could not be written, as a
// language key, for the system's error number (plat::LastReplaceErrno):
// a full disk, a write-protected file or folder, or else a pointer to the log.
const char* WriteFailureReason(int errnum);
