// The level editor's screens: the choice of a campaign to edit (one of the
// player's, a new one, or a copy of a shipped or installed one), the edit
// screen (the board from above, its tools, the live verdict, undo and redo,
// saving, the preview in the game's camera, test play), the level list and
// the campaign's texts. The model is editor/edit_model.h; the files
// editor/campaign_store.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editor/edit_model.h"
#include "editor/live_verdict.h"
#include "game/replay.h"
#include "ui/menu.h"

extern CMenu MenuEditorChoose;  // menu-editorchoose.xml
extern CMenu MenuEditor;        // menu-editor.xml
extern CMenu MenuEditorLevels;  // menu-editorlevels.xml
extern CMenu MenuEditorTexts;   // menu-editortexts.xml

// The tools of the board, in the order of their keys 1 to 8.
enum class EditorTool : uint8_t { Path, Wall, Gap, Start, Bridge, Button, Bonus, Enemy };
constexpr int kEditorTools = 8;

// "procLevelEditor" of the main menu: the choice of a campaign.
void OpenEditorChooser();
// Whether the screen is one of the editor's.
bool IsEditorScreen(int screen);
// The window's messages while an editor screen is shown (true when taken).
bool EditorMessage(const MenuMessage& packet, uint32_t message, uint32_t p1, int32_t p2);
// The frame: the end of a test play, the creatures' tries a few at a time.
void EditorUpdate();
void DrawEditorScreens();

// A test play runs (the level of the editor in the real game).
bool EditorTestPlaying();
// Esc during a test play, or its end: back to the editor as it was.
void EndTestPlay();
// A test play's pause menu: the ways to save and load are not shown.
void FollowTestPlayPause();

// At start: changes the editor did not save (a crash, a kill) are offered
// back with a question.
void OfferEditorRecovery();

// ---- for tests and the screens' texts
const editor::EditSession* EditorSession();
const std::string& EditorFolder();
int EditorLevel();
void EditorCursor(int& column, int& row);
EditorTool EditorToolNow();
// The level shown in the game's own camera (V) instead of the board.
bool EditorPreviewShown();
const editor::LiveVerdict& EditorVerdict();
// The last test play's recording (its end says how it ended).
const Replay& LastTestPlay();
// The autopilot's tries of the level shown (E): how many so far, won
// without a loss, finished; true once all are done.
bool EditorCreatureTries(uint32_t& tried, uint32_t& clean, uint32_t& finished);
int TestPlays();
// A line of the status (0: what is selected, 1: the last thing done).
std::string EditorStatusLine(int i);
// How the texts screen names a language of language.ini (its section's name).
std::string EditorLanguageTitle(const std::string& section);
// Every text key the editor's screens draw besides their menus' own.
std::vector<const char*> EditorScreenTexts();
// The chooser's rows: how many, and what the row at k offers.
struct EditorChoice {
    bool own = false;   // one of the player's (edited in place)
    int gameType = 0;   // a shipped one (1..3) to copy
    int campaign = -1;  // an installed one (index into InstalledCampaigns)
    std::string name;   // as shown (the language's code page)
};
std::vector<EditorChoice> EditorChoices();
