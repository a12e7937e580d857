// The level editor's files: a player's campaign read into the editor and
// saved back (campaigns\<folder>\ in the player's folder: mission.dat in the
// game's mission format, campaign.ini), a new campaign made as a copy of a
// shipped or installed one (the shipped files are only read), and the
// recovery file that keeps every change until the campaign is saved.
//
// The recovery file ("editor-recovery.dat" beside config.ini) is itself a
// mission file the game's reader reads: comment lines first (the campaign's
// folder, the level shown, campaign.ini in hexadecimal), then the levels.
// It is replaced whole after every change, so a game killed at any moment
// leaves the state before or after the last change.
#pragma once
#include <string>
#include <vector>

#include "editor/edit_model.h"

namespace editor {

constexpr const char* kRecoveryFileName = "editor-recovery.dat";
// A recovery file holds a mission file and a campaign.ini in hexadecimal.
constexpr size_t kMaxRecoveryBytes = size_t{4} << 20;

// The game path of a player's campaign's folder: "campaigns\<folder>".
std::string PlayerCampaignPath(const std::string& folder);

// The levels of a mission file (a game path) as the game's reader gives
// them: levels 1 to LevelCount. The game's level records are left as they
// were. False, with why, when the file gives no level.
bool ReadMissionLevels(const char* gamePath, std::vector<LevelData>& out, std::string& why);

// One of the player's campaign folders (campaigns\<folder>) read for editing.
bool OpenPlayerCampaign(const std::string& folder, EditedCampaign& out, std::string& why);
// The levels of a shipped campaign (game type 1 to 3); the texts are the caller's.
bool ShippedCampaignLevels(int gameType, std::vector<LevelData>& out, std::string& why);
// An installed campaign (a native path: a folder or a zip) as a new one in
// campaigns\<folder>: its own files (pictures, sounds, music) copied there,
// its levels and texts into `out`, whose id and name the caller then sets.
// Nothing is written to the source. Nothing is saved yet but the copied files.
bool CopyInstalledCampaign(const std::string& nativePath, const std::string& folder, EditedCampaign& out,
                           std::string& why);

// A folder name under campaigns\ that is free (no file or folder of the
// name) and an id that none of `takenIds` has, both from `base` (folded
// to an id's letters); "" when none is found.
std::string FreeCampaignId(const std::string& base, const std::vector<std::string>& takenIds);

// Writes campaigns\<folder>\mission.dat, then campaign.ini, each replaced
// atomically (plat::ReplaceFile). False, with why, when either cannot be
// written; what was there before stays whole.
bool SaveCampaign(const std::string& folder, const EditedCampaign& campaign, std::string& why);

// The campaigns this player made in the editor (new ones and copies): the
// ones edited where they are. Any other campaign, a shipped sample in
// campaigns\ of a portable game too, is only ever copied. Kept one folder
// name a line in "editor-campaigns.txt" beside config.ini.
constexpr const char* kMadeCampaignsFileName = "editor-campaigns.txt";
std::vector<std::string> MadeCampaigns();
bool NoteMadeCampaign(const std::string& folder);

// The recovery file: written after every change, removed when the campaign
// is saved or the changes are dropped.
bool WriteRecovery(const std::string& folder, int level, const EditedCampaign& campaign);
bool RecoveryExists();
bool ReadRecovery(std::string& folder, int& level, EditedCampaign& out, std::string& why);
void RemoveRecovery();
// The recovery file's text (for tests and the benchmark).
std::string RecoveryText(const std::string& folder, int level, const EditedCampaign& campaign);

}  // namespace editor
