// Players' campaigns in the application: the campaigns installed, a game,
// a saved game or a replay of one started with its files in use, what is
// loaded again when those files come into use and go, the high-score table
// a campaign keeps, and its texts on screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/fixed_text.h"
#include "game/campaign.h"

// The installed campaigns as read last (game/campaign.h ListCampaigns);
// RefreshCampaigns reads them again (a screen that shows them opens).
const std::vector<Campaign>& InstalledCampaigns();
void RefreshCampaigns();

// The campaign of that id with that mission file made the one being played
// (its files in use): Entered, or why not: Gone (not installed, or it cannot
// be played now), Changed (its mission file is another now).
enum class CampaignMatch { Entered, Gone, Changed };
CampaignMatch EnterNamedCampaign(const std::string& id, uint64_t mission, uint32_t missionSize, std::string& why);

// A new game of a player's campaign, as "procStart1" starts the first
// shipped one: its files in use, GameType 4, NewGame, the recording, and
// the hint of its first level. False, with the player told why, when it
// cannot be played (it changed or went since it was listed).
bool StartCampaignGame(const Campaign& campaign);

// A campaign's files stay in use while its game runs (play, pause, the save
// and load screen, the end screen) or a replay of it plays; on any other
// screen the game's own files come back. Called every frame.
void FollowCampaign();
// The board behind the menus is the game's own again, as at the start
// (after a campaign's game, the editor's preview or test play).
void RestoreMenuBoard();

// What the campaign's files stand in for, loaded again (the files now in
// use): the pictures and models, the sound effects, the music. The
// application's CampaignFilesChangedHook.
void ReloadForCampaignFiles(const plat::CampaignSource& source);

// A campaign's text (UTF-8) in the letters of the current language's code
// page, to be drawn with TEXT_AS_GIVEN: each letter the page has stays, one
// it lacks is shown without its accent, anything else becomes '?'.
FixedText<256> CampaignText(const std::string& utf8);
// The campaign's name and description in the player's language.
FixedText<256> CampaignShownName(const Campaign& campaign);
FixedText<256> CampaignShownDescription(const Campaign& campaign);

// The high-score table of GameType: scores.ini's GameType - 1, or, for a
// player's campaign, CurrentCampaign's own.
void SelectScoreTable();
// The table shown, as HighScores knows it (0..2, or kCampaignTable).
int ShownScoreTable();
// The name of the campaign whose table is shown, and whether it is a
// campaign's own text (TEXT_AS_GIVEN) rather than a language key.
FixedText<256> ShownScoreTitle(bool& given);
// The high-score screen's arrows: the table before or after the one shown,
// over the shipped three and then the installed campaigns. False when
// there is none.
bool StepScoreTable(int step);

// The campaign hint over the first seconds of a player's campaign's first level.
void DrawCampaignHint();
constexpr float kCampaignHintSeconds = 8.0f;
