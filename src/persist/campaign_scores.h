// The high scores of players' campaigns: one table of the shape of
// scores.ini's (ten places of a name and a score) per campaign, in a file of
// its own named by the campaign's id, "campaign-scores\<id>.ini" beside
// scores.ini:
//   [HIGH SCORES]  Data=  the 360-byte table, encoded as scores.ini's block
//   [CAMPAIGN]     Id=<id>  Missions=<ten checksums, 16 hex digits each>
// (Missions: the mission file each place was played on.) scores.ini and its
// three shipped tables are never touched by these. A removed campaign keeps
// its file; installed again, its scores are there.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "persist/scores.h"

constexpr const char* kCampaignScoresFolder = "campaign-scores";

// The game path of a campaign's table: "campaign-scores\<id>.ini"; "" for an
// id no campaign can have.
std::string CampaignScoresPath(const std::string& id);

struct CampaignTable {
    std::array<ScoreEntry, kScoreEntries> entries{};
    std::array<uint64_t, kScoreEntries> missions{};
};
// A campaign's table from its file; false (and an empty table) when it has
// none or it cannot be read whole.
bool ReadCampaignTable(const std::string& id, CampaignTable& out);
// The best score of a campaign's table (0: none).
uint32_t BestCampaignScore(const std::string& id);

// HighScores shows and takes entries into the table of this campaign (read
// from its file), a new place naming `mission` (the campaign's mission
// file's checksum now).
void UseCampaignTable(CScores& scores, const std::string& id, uint64_t mission);
// CScores::Load and Save on the campaign table (kCampaignTable). Save makes
// the folder when needed, keeps a file there that does not read (as
// scores.ini's), and logs why it failed.
bool LoadCampaignTable(CScores& scores);
bool SaveCampaignTable(CScores& scores);
