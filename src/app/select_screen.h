// The campaign select screen ("menu-selectgame.xml"): the three shipped
// campaigns first, then every installed one (app/campaign_play.h), a page of
// kSelectRows rows at a time. Each row: the campaign's picture, its name on
// its button, the levels and the author, the player's best score on it, and
// its description; a campaign that cannot be played is greyed, with the
// reason in the player's language, and its button is gone; one with a tight
// level is marked. The menu file holds the rows' places (the anchors
// "txtRowPic<n>", "txtRowFacts<n>", "txtRowBest<n>", "txtRowLine<n>" and the
// button "btnRow<n>"), the page arrows ("btnPagePrevious", "btnPageNext")
// and "txtPage"; the shell fills them.
//
// A row's button returns "procStart1" .. "procStart3" for the shipped
// campaigns (as the screen always did) and "procCampaign<k>" for the k-th
// installed one. The pages turn by the arrows (mouse, keys, pad) and by
// Page Up and Page Down.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed_text.h"

constexpr int kSelectRows = 5;

// Reads the installed campaigns again and shows the first page.
void OpenSelectScreen();
// Sets the rows' buttons and the arrows for the page shown (every frame).
void UpdateSelectRows();
// "procCampaign<k>", "procPagePrevious", "procPageNext": true when it was
// one of them (the shipped campaigns and "procClose" are the flow's).
bool SelectScreenAction(const char* action);
// Page Up and Page Down: true when taken.
bool SelectScreenKey(uint32_t message, uint32_t p1);
void DrawSelectScreen();

int SelectPage();
int SelectPageCount();
void SetSelectPage(int page);

// What a row of the page shows (for tests): its campaign, whether it can be
// played, and the texts drawn (in the language's code page).
struct SelectRow {
    bool shown = false;
    int gameType = 0;   // 1..3 for a shipped campaign, 0 for an installed one
    int campaign = -1;  // the installed one: its index in InstalledCampaigns()
    bool playable = false;
    bool tight = false;
    FixedText<256> name, facts, best, line;
};
SelectRow SelectRowAt(int row);

// Every language key the select screen and the players' campaigns' messages
// draw (the translations must have each).
std::vector<const char*> CampaignScreenTexts();
