/*
 * Selects entries of the game folder by name and lays them out in another folder. LayOutDataSet
 * gets its list from DataSetNames, which passes each top-level entry through InDataSet, so that
 * one test decides what belongs. A game folder that cannot be opened gives an empty list, and
 * LayOutDataSet answers that with false.
 */
#include "support/data_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qvtest {

namespace {
#ifdef QV_GAME_DIR
const char* const kGameDir = QV_GAME_DIR;
#else
const char* const kGameDir = "game";
#endif

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& s, const char* suffix) {
    const std::string x = suffix;
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // suffix. For "menu-load.xml" (13 characters) and ".xml" (4) the compare starts at position 9.
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

bool InDataSet(const std::string& name) {
    return name == "Graphics" || name == "Sound" || name == "language.ini" || name == "sound.ini" ||
           name == "quorvale.png" || (StartsWith(name, "menu-") && EndsWith(name, ".xml")) ||
           (StartsWith(name, "mission") && EndsWith(name, ".dat"));
}
}  // namespace

std::vector<std::string> DataSetNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kGameDir, ec)) {
        const std::string name = e.path().filename().string();
        if (InDataSet(name)) names.push_back(name);
    }
    // Directory iteration has no set order; sorting gives the same list on each run.
    std::sort(names.begin(), names.end());
    return names;
}

bool LayOutDataSet(const std::string& dir, bool linkFiles) {
    const std::vector<std::string> names = DataSetNames();
    if (names.empty()) return false;
    bool ok = true;
    for (const std::string& name : names) {
        const fs::path from = fs::path(kGameDir) / name;
        const fs::path to = fs::path(dir) / name;
        std::error_code ec;
        if (fs::is_directory(from))
            fs::create_directory_symlink(from, to, ec);
        else if (linkFiles)
            fs::create_symlink(from, to, ec);
        else
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        // One failure does not stop the loop, so `dir` may be partly filled when the result is
        // false.
        ok = ok && !ec;
    }
    return ok;
}

}  // namespace qvtest
