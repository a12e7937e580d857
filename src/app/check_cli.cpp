/*
 * Checks the levels of a mission file or campaign and turns the result into printed lines and an
 * exit code. Both entry points switch the log off before anything is read and end in Report, which
 * joins the check of each level with the tries against its enemies. A campaign must first get past
 * the refusals, which go to stderr with code 2. Its files are then in use just while Report runs,
 * because Report reads through a game path.
 */
#include "app/check_cli.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"
#include "formats/ascii.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "game/level_check.h"
#include "platform/campaign_files.h"
#include "platform/files.h"

namespace {

void PrintFindings(const std::vector<LevelFinding>& findings, const char* indent) {
    for (const LevelFinding& f : findings)
        std::printf("%s%s: %s\n", indent, f.error ? "error" : "warning", f.text.c_str());
}

// The report on a mission file read by its game path; `shown` names it.
int Report(const char* file, const char* shown) {
    LevelCheckOptions options;
    options.gameGraphics = true;  // the textures as the game finds them
    const MissionCheck m = CheckMissionFile(file, options);
    if (!m.opened) {
        std::fprintf(stderr, "quorvale: %s: cannot be opened\n", shown);
        return 2;
    }
    std::printf("%s: %u level%s\n", shown, m.levelCount, m.levelCount == 1 ? "" : "s");
    PrintFindings(m.findings, "");
    // The counts start from those of the file check, and the enemy tries below add their own. A
    // level counts as unfinished once, by the worse of its two verdicts.
    int errors = m.errors, warnings = m.warnings, unfinished = 0;
    for (size_t i = 0; i < m.checks.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const LevelCheck& c = m.checks[i];
        // The verdict starts as that of the level check and can only get worse through the
        // enemies.
        LevelVerdict verdict = c.verdict;
        std::string reason = c.reason;
        std::string figures;
        if (c.walked) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%d crystals, walk %.1f s of %.0f s (%.0f %% spare)", c.crystals,
                          double(c.walkSeconds), double(kCheckTimeLimit), double(c.sparePercent));
            figures = buf;
        }
        // The tries are run just for levels that are present and that the first check did not
        // already rule out.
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
            // The enemy result is counted even when it does not change the verdict. A level that
            // is tight on both counts adds one warning here and keeps the reason of the level
            // check.
            if (e.verdict == LevelVerdict::CannotBeFinished) ++errors;
            else if (e.verdict == LevelVerdict::Tight) ++warnings;
            // The comparison needs the values of LevelVerdict to rise from the mildest to the
            // worst; a new value has to be put in its place in that order.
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
    // Warnings alone still give 0, so a tight level does not fail the check.
    return unfinished || errors ? 1 : 0;
}

}  // namespace

int CheckMissionCli(const char* file) {
    SetLogFileOn(false);  // a report writes nothing into the folder it runs in
    return Report(file, file);
}

bool IsCampaignPath(const char* path) {
    if (!path || !*path) return false;
    const size_t n = std::strlen(path);
    // The length test keeps n - 4 from wrapping round and wants at least one letter before the
    // ending: "a.ZIP" passes, ".zip" alone does not. The name is enough here, whether or not the
    // file exists.
    const bool zip = n > 4 && path[n - 4] == '.' && formats::SameNoCase(path + n - 3, 3, "zip", 3);
    return zip || plat::IsFolder(path);
}

int CheckCampaignCli(const char* path) {
    SetLogFileOn(false);
    const Campaign c = ReadCampaign(path);
    const char* shown = path;
    // These cases end the check because there are no levels to report on. BadMission goes on
    // through default, since its campaign.ini was read and its mission file can still be examined.
    switch (c.problem) {
    case CampaignProblem::Unreadable:
        std::fprintf(stderr, "quorvale: %s: not a campaign that can be played: %s\n", shown,
                     plat::CampaignFaultText(c.fault, c.detail).c_str());
        return 2;
    case CampaignProblem::NoIni:
        std::fprintf(stderr, "quorvale: %s: not a campaign: it has no %s\n", shown, kCampaignIniName);
        return 2;
    case CampaignProblem::BadIni:
        std::fprintf(stderr, "quorvale: %s: %s%s%s\n", shown, formats::CampaignIniFaultText(c.iniFault),
                     c.detail.empty() ? "" : ": ", c.detail.c_str());
        return 2;
    case CampaignProblem::NoMission:
        std::fprintf(stderr, "quorvale: %s: the campaign has no %s\n", shown, kCampaignMissionName);
        return 2;
    default: break;
    }
    // Version and author are optional in campaign.ini; an empty one takes its label with it.
    std::printf("%s: campaign \"%s\" (id %s%s%s%s%s)\n", shown, formats::CampaignName(c.ini, "ENGLISH").c_str(),
                c.ini.id.c_str(), c.ini.version.empty() ? "" : ", version ", c.ini.version.c_str(),
                c.ini.author.empty() ? "" : ", by ", c.ini.author.c_str());
    if (c.problem == CampaignProblem::BadMission) {
        std::fprintf(stderr, "quorvale: %s: its %s cannot be played: %s\n", shown, kCampaignMissionName,
                     c.detail.c_str());
        // the report still says what is wrong with it
    }
    plat::CampaignFault fault;
    std::string detail;
    // The campaign is opened again for the report, and this can fail even after ReadCampaign
    // succeeded, for instance when the folder has gone in between.
    std::shared_ptr<plat::CampaignSource> source = plat::CampaignSource::Open(path, fault, detail);
    if (!source) {
        std::fprintf(stderr, "quorvale: %s: %s\n", shown, plat::CampaignFaultText(fault, detail).c_str());
        return 2;
    }
    // This must come before Report, so that the mission's game path leads into the campaign. The
    // name built below is for display only: inside a zip it is no path on the disk. Afterwards the
    // null source puts the game's own files back.
    plat::UseCampaignFiles(source);
    const std::string mission = std::string(shown) + "/" + kCampaignMissionName;
    const int code = Report(MissionFilePath(kCampaignGameType).c_str(), mission.c_str());
    plat::UseCampaignFiles(nullptr);
    // A mission file that was refused must not end in success: 0 becomes 1, while 1 and 2 stay as
    // they are.
    return c.problem == CampaignProblem::BadMission && code == 0 ? 1 : code;
}
