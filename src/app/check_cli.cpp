#include "app/check_cli.h"

#include <cstdio>
#include <string>

#include "game/level_check.h"

namespace {

void PrintFindings(const std::vector<LevelFinding>& findings, const char* indent) {
    for (const LevelFinding& f : findings)
        std::printf("%s%s: %s\n", indent, f.error ? "error" : "warning", f.text.c_str());
}

}  // namespace

int CheckMissionCli(const char* file) {
    LevelCheckOptions options;
    options.gameGraphics = true;  // the textures as the game finds them
    const MissionCheck m = CheckMissionFile(file, options);
    if (!m.opened) {
        std::fprintf(stderr, "quorvale: %s: cannot be opened\n", file);
        return 2;
    }
    std::printf("%s: %u level%s\n", file, m.levelCount, m.levelCount == 1 ? "" : "s");
    PrintFindings(m.findings, "");
    int errors = m.errors, warnings = m.warnings, unfinished = 0;
    for (size_t i = 0; i < m.checks.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const LevelCheck& c = m.checks[i];
        LevelVerdict verdict = c.verdict;
        std::string reason = c.reason;
        std::string figures;
        if (c.walked) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%d crystals, walk %.1f s of %.0f s (%.0f %% spare)", c.crystals,
                          double(c.walkSeconds), double(kCheckTimeLimit), double(c.sparePercent));
            figures = buf;
        }
        if (m.present[i] && c.verdict != LevelVerdict::CannotBeFinished) {
            EnemyCheckOptions eo;
            eo.tries = kCheckTries;
            eo.levelNumber = n;
            const EnemyFairness e = CheckLevelEnemies(m.levels[i], eo);
            char buf[200];
            std::snprintf(buf, sizeof buf,
                          "; with its enemies won without losing a life in %u of %u tries, finished in %u", e.clean,
                          e.tries, e.finished);
            figures += buf;
            if (e.verdict == LevelVerdict::CannotBeFinished) ++errors;
            else if (e.verdict == LevelVerdict::Tight) ++warnings;
            if (static_cast<int>(e.verdict) > static_cast<int>(verdict)) {
                verdict = e.verdict;
                reason = e.reason;
            }
        }
        if (verdict == LevelVerdict::CannotBeFinished) ++unfinished;
        if (verdict == LevelVerdict::Fair || reason.empty()) std::printf("level %d: %s\n", n, VerdictName(verdict));
        else std::printf("level %d: %s: %s\n", n, VerdictName(verdict), reason.c_str());
        if (!figures.empty()) std::printf("  %s\n", figures.c_str());
        PrintFindings(c.findings, "  ");
    }
    std::printf("%d level%s cannot be finished; %d error(s), %d warning(s)\n", unfinished, unfinished == 1 ? "" : "s",
                errors, warnings);
    return unfinished || errors ? 1 : 0;
}
