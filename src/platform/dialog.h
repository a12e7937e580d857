// Error boxes: the whole message goes to standard error, and into a message
// box where a display exists.
//
// The box's lines are broken at blanks to at most kBoxLineWidth characters
// (the box is as wide as its longest line, and a long reason would be wider
// than the screen); a line break in the message starts a new line, an empty
// line a new paragraph. Standard error gets the message as written.
//
// While a box is open, SIGINT and SIGTERM still end the program: the box is
// closed (it runs in a process of its own) and the signal then goes to the
// handler that was in place before the box (the framework's close, see
// plat::CatchCloseSignals), or ends the process where there was none.
#pragma once
#include <string>

namespace plat {
void ShowError(const char* caption, const char* message);
void ShowWarning(const char* caption, const char* message);
// Tests turn the boxes off (standard error only).
void SetDialogsEnabled(bool enabled);

constexpr int kBoxLineWidth = 64;
// The text broken into lines of at most `width` characters at blanks (a word
// longer than a line is cut); its own line breaks are kept.
std::string WrapText(const char* text, int width = kBoxLineWidth);
}  // namespace plat
