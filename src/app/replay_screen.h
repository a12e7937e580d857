// Watching a replay in the window: the recorded game runs through the game's
// own frames and drawing, at its recorded pace (Space pauses, the right
// arrow plays four times as fast, Esc stops), with a caption saying it is a
// replay. Nothing of the player's own files changes meanwhile: no score is
// offered, nothing is saved or recorded, the music rotation's counts are put
// back afterwards. Also the "Watch" buttons of the high-score screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/replay.h"

enum ReplayReturn {
    REPLAY_BACK_TO_HIGH_SCORES,  // watched from the high-score screen
    REPLAY_BACK_TO_EXIT,         // started by --replay: the program ends
};

// Starts watching; false, with the reason in why, when it cannot be played
// here (nothing has changed then). The parts of a game played over saves and
// loads play joined (CReplayPlayback::BeginJoined); startsAtLoad: the
// earliest part is a loaded game whose earlier part is gone, which the
// screen says for a while.
bool StartWatching(std::vector<Replay> parts, bool startsAtLoad, ReplayReturn back, std::string& why);
bool StartWatching(const Replay& replay, ReplayReturn back, std::string& why);
// The note shown now ("" none), for tests.
const char* WatchNote();
bool Watching();
// Ends watching and goes back (the high-score screen, or closes the window).
void StopWatching();

// The frame hook's part while watching, instead of the game's update.
void WatchUpdate(float time);
// The message hook's part while watching (the game itself gets no input).
void WatchMessage(uint32_t message, uint32_t p1, int32_t p2);
// The caption over the drawn game, on a band below the HUD's bar.
void DrawWatchCaption();
// Where the band lies: centre and size (screen fractions).
struct WatchBand {
    float x, y, width, height;
};
WatchBand WatchBandPlace();
// State of the watching, for tests: paused, speed factor, recorded frames played.
bool WatchPaused();
int WatchSpeed();
uint32_t WatchFramesPlayed();

// Set by the command line for "--replay FILE": the program only watches, so
// its start-up writes nothing either (no empty scores.ini, no language key).
extern bool WatchOnlyRun;

// The high-score screen: hides the Watch buttons of entries without a replay
// (and all of them while a name is typed), and draws their labels and the
// last message about a replay that could not be watched.
void UpdateWatchButtons();
void DrawWatchLabels();
// The label of a Watch button: its size (kept within the button) and its
// colour while the pointer or the keys' focus is on it.
struct MenuButton;
float WatchLabelSize(const MenuButton& button);
constexpr uint32_t kWatchLabelLit = 0xFFFFE080u;
// "procWatch1".."procWatch10": watches that entry's replay. True when the
// action was one of them.
bool WatchAction(const char* action);
// The player's message for a replay that cannot begin.
const char* RefusalMessage(ReplayRefusal refusal);
// Every text this screen draws (the translations must have each).
std::vector<const char*> ReplayScreenTexts();
// The message shown on the high-score screen ("" none).
const char* WatchProblem();
// Why the last StartWatching failed when the replay's campaign is gone or
// has changed ("" when that was not why).
const char* WatchCampaignMessage();
