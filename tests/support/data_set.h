// The shipped data set of the built game folder, for tests that run the game
// on it: only what the game reads (menus, missions, language and sound files,
// Graphics/, Sound/, the icon), never what a run there wrote (settings, scores,
// saves, replays, logs, damaged copies), so a test neither sees a player's
// files nor writes through to them.
#pragma once
#include <string>
#include <vector>

namespace qvtest {

// Names in the game folder that belong to the data set.
std::vector<std::string> DataSetNames();

// Lays the data set out in `dir`: folders as links; files copied (a test may
// change its copy), or linked when `linkFiles`. False when something could
// not be made.
bool LayOutDataSet(const std::string& dir, bool linkFiles = false);

}  // namespace qvtest
