// Error boxes: the message goes to standard error, and into a message box
// where a display exists.
#pragma once

namespace plat {
void ShowError(const char* caption, const char* message);
void ShowWarning(const char* caption, const char* message);
// Tests turn the boxes off (standard error only).
void SetDialogsEnabled(bool enabled);
}  // namespace plat
