// Files of scores and saves the game could not read whole are never simply
// written over: their bytes are kept beside them first.
#pragma once
#include <string>

// Copies the bytes of `name` (a file in the current folder the game could
// not read) to the first free one of "<name>.damaged", "<name>.damaged.1" ..
// "<name>.damaged.9" (the last one is reused when all are taken) and logs
// where. True when the copy was kept, or when there is nothing to keep (no
// file, or an empty one); false when it could not be made: the caller then
// leaves the file as it is. `keptAs` gets the copy's name (empty if none).
bool KeepDamagedFile(const char* name, std::string* keptAs = nullptr);
