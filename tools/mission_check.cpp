// mission_check: reads mission files with the game's own loader and reports,
// for every level, what would stop it from being played well.
//
//   mission_check [--graphics DIR] [--min-spare PERCENT] [--tries N] [--quiet] FILE...
//
// The checks are the game's own (game/level_check.h); this is their front
// end. Errors (exit code 1): what the loader skipped or stopped at, gaps in
// the level numbering, a start cell or spawn cell off the board or not on a
// path cell, bridges whose ends are not in one row or one column (or are one
// cell), kinds out of range, missing texture files, crystals the player
// cannot reach, a collecting walk that does not fit the level's own 60
// seconds (or leaves less than --min-spare percent of them), and a level
// that cannot be finished with its enemies. Time bonuses are not counted: a
// creature may smash them, and a level must be fair without them. Warnings
// do not change the exit code; among them a first level of a campaign
// (levels 1 to 3) that leaves less than 30 % of its 60 seconds to spare,
// and a level that is tight with its enemies.
//
// With its enemies: the autopilot (game/autopilot.h) plays every level
// --tries times (16 unless told), each with its own seed, and the report
// says how often it won without losing a life and finished at all. With
// --tries 0 only the map and the schedule are judged (an enemy on the only
// way).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/level_check.h"

namespace {

struct Counts {
    int errors = 0, warnings = 0;
};

bool DirExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Print(const char* file, int level, const LevelFinding& f, bool quiet) {
    if (!f.error && quiet) return;
    if (level > 0) std::printf("%s: level %d: %s: %s\n", file, level, f.error ? "error" : "warning", f.text.c_str());
    else std::printf("%s: %s: %s\n", file, f.error ? "error" : "warning", f.text.c_str());
}

void CheckFile(const char* shown, const char* path, std::string graphics, float minSpare, unsigned tries, bool quiet,
               Counts& counts) {
    if (graphics.empty()) {
        std::string p = path;
        size_t slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
        if (DirExists(dir + "/Graphics")) graphics = dir + "/Graphics";
    }
    LevelCheckOptions options;
    options.graphicsFolder = graphics;
    options.minSpare = minSpare;
    const MissionCheck m = CheckMissionFile(path, options);
    for (const LevelFinding& f : m.findings) Print(shown, 0, f, quiet);
    counts.errors += m.errors;
    counts.warnings += m.warnings;
    if (!m.opened) return;
    if (!quiet) std::printf("%s: %u levels\n", shown, m.levelCount);
    for (size_t i = 0; i < m.checks.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const LevelCheck& c = m.checks[i];
        if (!quiet && c.walked)
            std::printf("%s: level %d: %d crystals, walk %d cells with %d turns: %.1f s of %.0f s (%.0f %% spare)%s\n",
                        shown, n, c.crystals, c.walkCells, c.walkTurns, double(c.walkSeconds),
                        double(kCheckTimeLimit), double(c.sparePercent),
                        c.timeBonuses ? ", not counting its time bonuses" : "");
        for (const LevelFinding& f : c.findings) Print(shown, n, f, quiet);
        if (!m.present[i]) continue;
        LevelVerdict verdict = c.verdict;
        std::string reason = c.reason;
        if (c.verdict != LevelVerdict::CannotBeFinished) {
            // with no tries only the map and the schedule are judged
            EnemyCheckOptions eo;
            eo.tries = tries;
            eo.levelNumber = n;
            const EnemyFairness e = CheckLevelEnemies(m.levels[i], eo);
            if (!quiet && tries > 0)
                std::printf("%s: level %d: with its enemies, %u tries: won without losing a life in %u, finished in %u"
                            " (%.0f %%, %.0f %%)\n",
                            shown, n, e.tries, e.clean, e.finished, 100.0 * e.cleanRate, 100.0 * e.finishRate);
            if (e.verdict == LevelVerdict::CannotBeFinished) {
                Print(shown, n, LevelFinding{true, "cannot be finished with its enemies: " + e.reason, {}}, quiet);
                ++counts.errors;
            } else if (e.verdict == LevelVerdict::Tight) {
                Print(shown, n, LevelFinding{false, "tight with its enemies: " + e.reason, {}}, quiet);
                ++counts.warnings;
            }
            if (static_cast<int>(e.verdict) > static_cast<int>(verdict)) {
                verdict = e.verdict;
                reason = e.reason;
            }
        }
        if (!quiet) {
            if (verdict == LevelVerdict::Fair) std::printf("%s: level %d: verdict: fair\n", shown, n);
            else std::printf("%s: level %d: verdict: %s: %s\n", shown, n, VerdictName(verdict), reason.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string graphics;
    float minSpare = 0;
    unsigned tries = 16;
    bool quiet = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--graphics") && i + 1 < argc) graphics = argv[++i];
        else if (!std::strcmp(argv[i], "--min-spare") && i + 1 < argc) minSpare = float(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--tries") && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            tries = static_cast<unsigned>(std::min(1000L, std::max(0L, n)));
        } else if (!std::strcmp(argv[i], "--quiet")) quiet = true;
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "mission_check: unknown option %s\n", argv[i]);
            return 2;
        } else files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: mission_check [--graphics DIR] [--min-spare PERCENT] [--tries N] [--quiet] FILE...\n");
        return 2;
    }
    // The game's loader writes its log into the current folder: work in a
    // temporary one, with every path made absolute first.
    auto absolute = [](const std::string& p) {
        char buf[PATH_MAX];
        return realpath(p.c_str(), buf) ? std::string(buf) : p;
    };
    std::vector<std::string> paths;
    for (const char* f : files) paths.push_back(absolute(f));
    if (!graphics.empty()) graphics = absolute(graphics);
    char cwd[PATH_MAX];
    bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mission_check_XXXXXX";
    std::vector<char> dir(tmpl.begin(), tmpl.end());
    dir.push_back(0);
    bool inTemp = mkdtemp(dir.data()) && chdir(dir.data()) == 0;
    Counts counts;
    for (size_t i = 0; i < files.size(); ++i)
        CheckFile(files[i], paths[i].c_str(), graphics, minSpare, tries, quiet, counts);
    if (inTemp) {
        if (haveCwd && chdir(cwd) != 0) std::fprintf(stderr, "mission_check: cannot return to %s\n", cwd);
        if (DIR* d = opendir(dir.data())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    unlink((std::string(dir.data()) + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(dir.data());
    }
    std::printf("%d error(s), %d warning(s)\n", counts.errors, counts.warnings);
    return counts.errors ? 1 : 0;
}
