// The game window's icon (the picture the desktop shows for the window).
#pragma once

namespace plat {

// Sets the icon of the game window from an image file (a game path, found as
// every other file is). False when there is no window (or on the scripted
// back end) or the file cannot be read.
bool SetWindowIcon(const char* gamePath);

}  // namespace plat
