// Players' campaigns: one folder, or one .zip holding such a folder, in
// "campaigns\" of the player's folder (and of the data folder, for the ones
// a package installs; in portable mode the two are one). A campaign holds a
// mission file "mission.dat" in the game's own format, a "campaign.ini"
// (formats/campaign_ini.h) and, if it likes, pictures, models, sounds and
// music of its own that stand in for the game's while it is played
// (platform/campaign_files.h says which).
//
// Such a campaign is played as GameType kCampaignGameType, with the rules
// of the three shipped ones; which campaign that is, is CurrentCampaign
// (its id and its mission file's checksum are what scores, saves and
// replays name). The shipped campaigns stay GameType 1 to 3 as ever.
//
// Reading a campaign checks it whole: its folder or zip (confined, bounded),
// campaign.ini, its mission file, and every level by the level checks
// (game/level_check.h: the map, the collecting walk, an enemy on the only
// way). A campaign that cannot be read, or has a level that cannot be
// finished, is listed with its problem and cannot be played; one that is
// only tight is playable and says so.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/campaign_ini.h"
#include "game/level_check.h"
#include "platform/campaign_files.h"

constexpr int32_t kCampaignGameType = 4;
// In the player's folder and in the data folder.
constexpr const char* kCampaignsFolder = "campaigns";
constexpr const char* kCampaignIniName = "campaign.ini";
constexpr const char* kCampaignMissionName = "mission.dat";
// At most this many campaigns are listed (the first in name order).
constexpr size_t kMaxListedCampaigns = 100;
// A mission file holds 50 levels of a few hundred bytes each.
constexpr size_t kMaxCampaignMissionBytes = size_t{1} << 20;

enum class CampaignProblem : uint8_t {
    None,
    Unreadable,        // the folder or zip itself (fault, detail)
    NoIni,             // no campaign.ini in it
    BadIni,            // campaign.ini does not tell the campaign (iniFault, detail)
    NoMission,         // no mission.dat in it
    BadMission,        // the mission file cannot be read, or holds no level (detail: why)
    CannotBeFinished,  // a level (problemLevel) cannot be finished (detail: the checker's reason)
    SameId,            // another campaign listed before it has its id (detail: that one's file name)
};

// Why a level cannot be finished, or is tight, as a player is told it.
enum class CampaignLevelReason : uint8_t {
    None,
    StartOffPath,   // the player's start is not on a path
    Unreachable,    // crystals that cannot be reached
    TooLong,        // collecting every crystal takes longer than the time
    BlockedWay,     // an enemy on the only way
    Missing,        // no block of the file for a level it plays
    LittleTime,     // (tight) little time to spare
};

struct Campaign {
    std::string path;      // native, absolute: its folder or zip
    std::string fileName;  // the folder's or the zip's own name
    bool zip = false;
    bool inDataFolder = false;  // installed with the game (not the player's)
    formats::CampaignIni ini;
    uint64_t missionChecksum = 0;  // FNV-1a 64 of mission.dat (as replays name a mission file)
    uint32_t missionSize = 0;
    uint32_t levelCount = 0;
    CampaignProblem problem = CampaignProblem::None;
    plat::CampaignFault fault = plat::CampaignFault::None;
    formats::CampaignIniFault iniFault = formats::CampaignIniFault::None;
    std::string detail;
    // the worst level: the first that cannot be finished, else the first tight one
    LevelVerdict verdict = LevelVerdict::Fair;
    int verdictLevel = 0;
    CampaignLevelReason verdictReason = CampaignLevelReason::None;
    std::string verdictText;  // the checker's own words (log, command line)

    bool Playable() const { return problem == CampaignProblem::None; }
    const std::string& Id() const { return ini.id; }
};

// The checker's word on a mission file, as the list tells it: the worst
// level's verdict, number and reason (static checks and the enemy on the
// only way; the autopilot's tries are --check's).
struct CampaignVerdict {
    LevelVerdict verdict = LevelVerdict::Fair;
    int level = 0;
    CampaignLevelReason reason = CampaignLevelReason::None;
    std::string text;
};
CampaignVerdict JudgeMission(const MissionCheck& check);
// Why a campaign cannot be played, as an English sentence (log, command line).
std::string CampaignProblemText(const Campaign& campaign);

// Reads and checks one campaign. Nothing of the game's changes (the level
// records, the campaign being played); nothing is written.
Campaign ReadCampaign(const std::string& nativePath);
// Every campaign of the campaigns folders: the player's first, then the data
// folder's, each folder in name order; a second one with an id already
// listed gets CampaignProblem::SameId.
std::vector<Campaign> ListCampaigns();
// Where ListCampaigns looks: the player's folder's "campaigns", then the
// data folder's (installed mode only).
std::vector<std::string> CampaignFolders();
const Campaign* FindCampaign(const std::vector<Campaign>& list, const std::string& id);

// The campaign GameType kCampaignGameType names: the one played (entered),
// or the one whose high scores are shown.
extern Campaign CurrentCampaign;

// Its files stand in front of the game's own (and it becomes
// CurrentCampaign); a campaign entered before is left first. False, with
// why, when it cannot be read any more; nothing changes then.
bool EnterCampaign(const Campaign& campaign, std::string& why);
// The game's own files again.
void LeaveCampaign();
bool CampaignEntered();
// Called after the files in use changed (entered, left): the layers above
// load again what the campaign stands in for. `source` is the campaign
// entered or left. Null: nothing to do.
extern void (*CampaignFilesChangedHook)(const plat::CampaignSource& source);
// Whether a campaign stands in for any of the game's own files of a kind:
// pictures and models, models alone, sound effects, music tracks.
struct CampaignOverrides {
    bool graphics = false;
    bool meshes = false;
    bool sounds = false;
    bool music = false;
};
CampaignOverrides OverridesOf(const plat::CampaignSource& source);

// Checks what a replay, a save or a score names against the installed
// campaigns: the campaign of that id, with the same mission file. Returns
// the campaign, or null with `gone` (no such campaign, or it cannot be
// played now) or not (it has changed: another mission file).
const Campaign* MatchCampaign(const std::vector<Campaign>& list, const std::string& id, uint64_t checksum,
                              uint32_t size, bool& gone);
