// Folders and file removal by the game's names ('\' read as '/', relative to
// the current directory), and the local date and time for file names.
#pragma once
#include <string>

namespace plat {

// Makes the folder (its parent must exist) unless it is already there; true
// when it is a folder afterwards.
bool MakeFolder(const char* gamePath);
// Removes a regular file; true when it is gone afterwards (also when it was
// never there).
bool RemoveFile(const char* gamePath);
// The local date and time now as "YYYYMMDD-HHMMSS" (sorts as it happened).
std::string LocalTimeStamp();

}  // namespace plat
