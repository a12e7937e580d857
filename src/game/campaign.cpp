/*
 * Reads campaigns from folders and zips, judges whether they can be played, and switches the
 * game's file lookup to one of them and back. ReadCampaign runs its checks in order and stops at
 * the first problem, which it leaves in the returned record; ListCampaigns does this for each
 * place found and then settles double ids. EnterCampaign opens the source afresh and compares the
 * mission file with the listed record before it changes anything. While a campaign is entered,
 * g_entered holds its source, and CurrentCampaign describes it.
 */
#include "game/campaign.h"

#include <algorithm>
#include <cstring>

#include "core/fixed_text.h"
#include "core/log.h"
#include "core/utility.h"
#include "formats/ascii.h"
#include "game/level_data.h"
#include "platform/files.h"

Campaign CurrentCampaign;
void (*CampaignFilesChangedHook)(const plat::CampaignSource& source) = nullptr;

namespace {

std::shared_ptr<const plat::CampaignSource> g_entered;

// Trailing slashes are dropped first, so "/a/b/" gives "b" and not an empty name.
std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The campaign's files in front of the game's for as long as it lives.
class ScopedFiles {
public:
    // kept_ takes the source in use before the body installs the new one, and the destructor puts
    // it back. That lets ReadCampaign check one campaign while another is being played, and
    // restores the lookup on every way out of the scope.
    explicit ScopedFiles(std::shared_ptr<const plat::CampaignSource> source) : kept_(plat::CampaignFiles()) {
        plat::UseCampaignFiles(std::move(source));
    }
    ~ScopedFiles() { plat::UseCampaignFiles(kept_); }

private:
    std::shared_ptr<const plat::CampaignSource> kept_;
};

// A prefix test that ignores case. The size is compared first because SameNoCase is given n
// characters of `a` to read.
bool Lowered(const std::string& a, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return a.size() >= n && formats::SameNoCase(a.data(), n, prefix, n);
}

bool EndsWithNoCase(const std::string& a, const char* end) {
    const size_t n = std::strlen(end);
    if (a.size() < n) return false;
    return Lowered(a.substr(a.size() - n), end);
}

}  // namespace

// Keeps the worst level's verdict. It relies on the LevelVerdict values growing with severity, and
// the strict comparison lets the earliest level win among equals: with levels 3 and 5 tight and
// the rest fair, level 3 is reported.
CampaignVerdict JudgeMission(const MissionCheck& m) {
    CampaignVerdict out;
    for (size_t i = 0; i < m.checks.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const LevelCheck& c = m.checks[i];
        CampaignLevelReason reason = CampaignLevelReason::None;
        LevelVerdict verdict = c.verdict;
        std::string text = c.reason;
        if (c.verdict == LevelVerdict::CannotBeFinished) {
            // The order matters: a missing level is named as such before its other figures are
            // looked at, and TooLong is what remains when the start is on a path and no crystal is
            // out of reach.
            if (!m.present[i]) reason = CampaignLevelReason::Missing;
            else if (c.unreachable > 0) reason = CampaignLevelReason::Unreachable;
            else if (!c.walked) reason = CampaignLevelReason::StartOffPath;
            else reason = CampaignLevelReason::TooLong;
        } else {
            // the enemies by the map and the schedule: one that cannot be passed
            EnemyCheckOptions eo;
            // No tries by the autopilot: the map and the schedule alone decide here, which keeps
            // listing many campaigns quick.
            eo.tries = 0;
            eo.levelNumber = n;
            const EnemyFairness e = CheckLevelEnemies(m.levels[i], eo);
            if (e.verdict == LevelVerdict::CannotBeFinished) {
                verdict = e.verdict;
                reason = CampaignLevelReason::BlockedWay;
                text = e.reason;
            } else if (c.verdict == LevelVerdict::Tight) {
                reason = CampaignLevelReason::LittleTime;
            }
        }
        if (static_cast<int>(verdict) > static_cast<int>(out.verdict)) {
            out.verdict = verdict;
            out.level = n;
            out.reason = reason;
            out.text = text;
            // Nothing ranks above this verdict, so later levels could not change the answer.
            if (verdict == LevelVerdict::CannotBeFinished) break;
        }
    }
    return out;
}

std::string CampaignProblemText(const Campaign& c) {
    switch (c.problem) {
    case CampaignProblem::None: return "";
    case CampaignProblem::Unreadable: return plat::CampaignFaultText(c.fault, c.detail);
    case CampaignProblem::NoIni: return std::string("it has no ") + kCampaignIniName;
    case CampaignProblem::BadIni:
        return std::string(formats::CampaignIniFaultText(c.iniFault)) + (c.detail.empty() ? "" : ": " + c.detail);
    case CampaignProblem::NoMission: return std::string("it has no ") + kCampaignMissionName;
    case CampaignProblem::BadMission: return std::string("its ") + kCampaignMissionName + " cannot be played: " + c.detail;
    case CampaignProblem::CannotBeFinished:
        return "level " + std::to_string(c.verdictLevel) + " cannot be finished: " + c.detail;
    case CampaignProblem::SameId: return "another campaign has its id '" + c.ini.id + "': " + c.detail;
    }
    return "";
}

// Never fails outright: the record comes back with `problem` set and with whatever was learnt up
// to that point, so a broken campaign can still be listed by its path and file name.
Campaign ReadCampaign(const std::string& nativePath) {
    Campaign c;
    c.path = nativePath;
    c.fileName = BaseName(nativePath);
    std::shared_ptr<plat::CampaignSource> source = plat::CampaignSource::Open(nativePath, c.fault, c.detail);
    if (!source) {
        c.problem = CampaignProblem::Unreadable;
        // Without an open source there is no IsZip() to ask, so the file name has to tell.
        c.zip = EndsWithNoCase(c.fileName, ".zip");
        return c;
    }
    c.zip = source->IsZip();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!source->Holds(kCampaignIniName)) {
        c.problem = CampaignProblem::NoIni;
        return c;
    }
    if (!source->Read(kCampaignIniName, bytes, formats::kMaxCampaignIniBytes, why)) {
        c.problem = CampaignProblem::BadIni;
        // The reader gives its reason only as text, so one that begins with "too" is taken as the
        // file being too large. With any other reason iniFault stays None, and the block below
        // reports a damaged campaign instead of a bad campaign.ini.
        c.iniFault = why.compare(0, 3, "too") == 0 ? formats::CampaignIniFault::TooLarge : c.iniFault;
        c.detail = why;
        if (c.iniFault == formats::CampaignIniFault::None) {
            c.problem = CampaignProblem::Unreadable;
            c.fault = plat::CampaignFault::Damaged;
            c.detail = std::string(kCampaignIniName) + " (" + why + ")";
        }
        return c;
    }
    if (!formats::ParseCampaignIni(bytes.data(), bytes.size(), c.ini, c.iniFault, c.detail)) {
        c.problem = CampaignProblem::BadIni;
        return c;
    }
    if (!source->Holds(kCampaignMissionName)) {
        c.problem = CampaignProblem::NoMission;
        return c;
    }
    if (!source->Read(kCampaignMissionName, bytes, kMaxCampaignMissionBytes, why)) {
        c.problem = CampaignProblem::BadMission;
        c.detail = why;
        return c;
    }
    // Checksum and size together identify the mission file: EnterCampaign and MatchCampaign
    // compare both to notice that it has changed.
    c.missionChecksum = Fnv1a64(bytes.data(), bytes.size());
    c.missionSize = static_cast<uint32_t>(bytes.size());

    // the levels, read by the game's own loader from the campaign's files
    // (its textures looked up as the game would, the campaign's first)
    MissionCheck m;
    MissionLoadReport report;
    {
        // The loader finds the mission by the path for kCampaignGameType, so the campaign's files
        // must be in front while it runs. The report is fetched inside the same block, straight
        // after the load it describes.
        ScopedFiles files(source);
        LevelCheckOptions options;
        options.gameGraphics = true;
        m = CheckMissionFile(MissionFilePath(kCampaignGameType).c_str(), options);
        report = LastMissionLoadReport();
    }
    c.levelCount = m.levelCount;
    if (!m.opened || report.stoppedEarly || m.levelCount == 0) {
        c.problem = CampaignProblem::BadMission;
        // An empty mission is named before the stop line, so a file that could not be opened and
        // gave no level gets this text too.
        if (m.levelCount == 0) c.detail = "it holds no level";
        else {
            FixedText<96> at;
            at.format("reading stopped at line %d", report.stopLine);
            c.detail = at.c_str();
        }
        return c;
    }
    const CampaignVerdict v = JudgeMission(m);
    c.verdict = v.verdict;
    c.verdictLevel = v.level;
    c.verdictReason = v.reason;
    c.verdictText = v.text;
    if (v.verdict == LevelVerdict::CannotBeFinished) {
        c.problem = CampaignProblem::CannotBeFinished;
        c.detail = v.text;
    }
    return c;
}

std::vector<std::string> CampaignFolders() {
    std::vector<std::string> out;
    const plat::GameFolders f = plat::CurrentGameFolders();
    out.push_back(f.files + "/" + kCampaignsFolder);
    if (!f.portable) out.push_back(f.data + "/" + kCampaignsFolder);
    return out;
}

std::vector<Campaign> ListCampaigns() {
    std::vector<Campaign> list;
    const std::vector<std::string> folders = CampaignFolders();
    for (size_t f = 0; f < folders.size(); ++f) {
        const std::vector<std::string> names = plat::CampaignPlaces(folders[f], kMaxListedCampaigns);
        for (const std::string& name : names) {
            // The limit is shared by both folders. The player's folder comes first, so with 100
            // campaigns there none of the data folder's are listed.
            if (list.size() >= kMaxListedCampaigns) break;
            Campaign c = ReadCampaign(folders[f] + "/" + name);
            c.inDataFolder = f > 0;
            list.push_back(std::move(c));
        }
    }
    // an id stands for one campaign: the first listed keeps it
    for (size_t i = 0; i < list.size(); ++i) {
        // These three problems arise before campaign.ini has been parsed successfully, so there is
        // no id to rely on. Campaigns with later problems do take part: one whose level cannot be
        // finished still keeps its id against those listed after it.
        if (list[i].problem == CampaignProblem::Unreadable || list[i].problem == CampaignProblem::NoIni ||
            list[i].problem == CampaignProblem::BadIni)
            continue;
        for (size_t j = 0; j < i; ++j) {
            // Entries already marked SameId are passed over, so a third campaign with the id names
            // the first one in its detail, not the second.
            if (list[j].ini.id != list[i].ini.id || list[j].problem == CampaignProblem::SameId) continue;
            list[i].problem = CampaignProblem::SameId;
            list[i].detail = list[j].fileName;
            break;
        }
    }
    for (const Campaign& c : list) {
        if (c.Playable()) continue;
        FixedText<512> line;
        line.format("WARNING: the campaign %s cannot be played: %s", c.path.c_str(), CampaignProblemText(c).c_str());
        LogMessage(line.c_str());
    }
    return list;
}

const Campaign* FindCampaign(const std::vector<Campaign>& list, const std::string& id) {
    for (const Campaign& c : list)
        if (c.ini.id == id && c.problem != CampaignProblem::SameId) return &c;
    return nullptr;
}

// `gone` starts as true and is cleared once a playable campaign with the id is found. A null
// result with `gone` false therefore means that only the mission file differs.
const Campaign* MatchCampaign(const std::vector<Campaign>& list, const std::string& id, uint64_t checksum,
                              uint32_t size, bool& gone) {
    gone = true;
    const Campaign* c = FindCampaign(list, id);
    if (!c || !c->Playable()) return nullptr;
    if (c->missionChecksum != checksum || c->missionSize != size) {
        gone = false;
        return nullptr;
    }
    gone = false;
    return c;
}

bool EnterCampaign(const Campaign& campaign, std::string& why) {
    plat::CampaignFault fault;
    std::string detail;
    std::shared_ptr<plat::CampaignSource> source = plat::CampaignSource::Open(campaign.path, fault, detail);
    if (!source) {
        why = plat::CampaignFaultText(fault, detail);
        return false;
    }
    // the one listed, still: the same mission file
    std::vector<uint8_t> bytes;
    // These checks come before LeaveCampaign, so a failure leaves the campaign in use untouched.
    // On a failed read, `why` is what the reader put there.
    if (!source->Read(kCampaignMissionName, bytes, kMaxCampaignMissionBytes, why)) return false;
    if (Fnv1a64(bytes.data(), bytes.size()) != campaign.missionChecksum || bytes.size() != campaign.missionSize) {
        why = "its mission file has changed since it was listed";
        return false;
    }
    // Has to come before the assignment below, because LeaveCampaign logs the id in
    // CurrentCampaign. Going from one campaign straight to another calls the hook twice: for the
    // one left, then for the one entered.
    LeaveCampaign();
    CurrentCampaign = campaign;
    g_entered = source;
    plat::UseCampaignFiles(source);
    FixedText<512> line;
    line.format("Campaign '%s' (%s): its files are in use", campaign.ini.id.c_str(), campaign.path.c_str());
    LogMessage(line.c_str());
    if (CampaignFilesChangedHook) CampaignFilesChangedHook(*source);
    return true;
}

void LeaveCampaign() {
    if (!g_entered) return;
    // This copy keeps the source alive for the hook after g_entered is cleared. CurrentCampaign is
    // not reset, so its id and scores can still be shown; CampaignEntered() tells whether its
    // files are in use.
    const std::shared_ptr<const plat::CampaignSource> left = g_entered;
    g_entered.reset();
    plat::UseCampaignFiles(nullptr);
    FixedText<512> line;
    line.format("Campaign '%s': the game's own files again", CurrentCampaign.ini.id.c_str());
    LogMessage(line.c_str());
    if (CampaignFilesChangedHook) CampaignFilesChangedHook(*left);
}

bool CampaignEntered() { return g_entered != nullptr; }

CampaignOverrides OverridesOf(const plat::CampaignSource& source) {
    CampaignOverrides o;
    for (const std::string& name : source.Files()) {
        if (!plat::CampaignMayReplace(name)) continue;
        // The folder is tested before the endings, so a .wav under graphics/ counts as graphics
        // and not as a sound. "graphics/a.x" sets both graphics and meshes.
        if (Lowered(name, "graphics/")) {
            o.graphics = true;
            if (EndsWithNoCase(name, ".x")) o.meshes = true;
        } else if (EndsWithNoCase(name, ".wav")) {
            o.sounds = true;
        } else if (EndsWithNoCase(name, ".mid")) {
            o.music = true;
        }
    }
    return o;
}
