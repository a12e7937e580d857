#include "app/editor_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/campaign_play.h"
#include "core/fixed_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/utility.h"
#include "core/shell.h"
#include "editor/campaign_store.h"
#include "formats/code_pages.h"
#include "game/campaign.h"
#include "game/enemies.h"
#include "game/level_data.h"
#include "game/player.h"
#include "game/session.h"
#include "persist/replay_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "ui/language_choice.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

CMenu MenuEditorChoose;
CMenu MenuEditor;
CMenu MenuEditorLevels;
CMenu MenuEditorTexts;

namespace {

using editor::EditSession;

// ---- what the editor holds while it runs ----------------------------------

std::unique_ptr<EditSession> g_session;
std::string g_folder;  // under campaigns\ of the player's folder
// the campaign's own files, when it has pictures of its own: its textures
// are found there first, as when it is played
std::shared_ptr<const plat::CampaignSource> g_files;
uint64_t g_sessionSerial = 0;  // counts the campaigns opened (what is kept of one is not another's)
int g_level = 0;
int g_column = 1, g_row = 1;
EditorTool g_tool = EditorTool::Path;
// what is selected: a bridge, a bonus or a creature of the level
enum class Pick : uint8_t { None, Bridge, Bonus, Enemy };
Pick g_pick = Pick::None;
int g_pickIndex = -1;
bool g_endPending = false;  // a bridge's first end is chosen
int g_endColumn = 0, g_endRow = 0;
int g_bonusKind = 4;   // a time bonus first: the kind a new level needs most
int g_enemyKind = 1;
float g_entryTime = 0;
bool g_preview = false;
uint64_t g_previewRevision = ~uint64_t{0};  // the state the preview's scene was built from
int g_previewLevel = -1;
bool g_stroke = false;  // the mouse is held over the board
std::string g_said;     // the last thing done, as a language key (with its values)
FixedText<256> g_saidText;

// the verdict of the level shown, as of this revision
editor::LiveVerdict g_verdict;
uint64_t g_verdictRevision = ~uint64_t{0};
int g_verdictLevel = -1;
// the creatures' tries, a few a frame, for the level and revision asked
struct EnemyTries {
    bool running = false, done = false;
    uint64_t revision = 0;
    int level = -1;
    uint32_t tried = 0, clean = 0, finished = 0;
};
EnemyTries g_tries;
constexpr uint32_t kEnemyTries = 16;

uint64_t g_recoveryRevision = 0;
bool g_menusLoaded = false;

// the chooser and the level list: pages of rows
int g_choosePage = 0;
constexpr int kChooseRows = 6;
int g_levelsPage = 0;
constexpr int kLevelRows = 10;

// the campaign's texts: the language edited, the line typed into
int g_textsLanguage = 0;
int g_typing = -1;  // 0 name, 1 description, 2 author; -1 none
int g_typingPage = 1252;  // the code page of g_typed
std::string g_typed;  // Windows-1252, as the window gives letters
std::string g_typedStart;  // the line as it was shown when typing began

// test play
bool g_testPlaying = false;
int32_t g_keptGameType = 1;
void (*g_keptReplayHook)(const Replay&) = nullptr;
Replay g_lastTestPlay;
int g_testPlays = 0;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kInfo = 0xFFC4D2F0u;
constexpr Color kFair = 0xFF60E070u;
constexpr Color kTight = 0xFFFFD040u;
constexpr Color kBad = 0xFFFF7070u;
constexpr Color kInherited = 0xFF8090B0u;  // a text given by another language

// ---- helpers -----------------------------------------------------------------

FixedText<256> Translated(const char* key) {
    FixedText<256> t;
    const char* v = GetLanguageText(key);
    t.assign(v && v[0] ? v : key);
    return t;
}

FixedText<24> Name(const char* stem, int n) {
    FixedText<24> t;
    t.format("%s%d", stem, n);
    return t;
}

MenuButton* ButtonOf(CMenu& menu, const char* name) {
    for (int i = 0; i < menu.buttonCount; ++i)
        if (menu.buttons[i].name == name) return &menu.buttons[i];
    return nullptr;
}

float Fit(const char* text, uint32_t flags, float size, float maxWidth) {
    const float w = Sprites.TextWidth(size, flags, text);
    return w > maxWidth && w > 0 && maxWidth > 0 ? size * maxWidth / w : size;
}

void Say(const char* key, std::initializer_list<const char*> values = {}) {
    g_said = key;
    g_saidText = ComposeText(key, values);
}

const LevelData* Shown() { return g_session ? g_session->Level(g_level) : nullptr; }

bool OnBoard(int c, int r) { return c >= 0 && c < GRID_SIZE && r >= 0 && r < GRID_SIZE; }

const char* const kToolKeys[kEditorTools] = {"Path", "Wall", "Gap", "Start", "Bridge", "Button", "Bonus", "Creature"};
const char* const kBonusNames[5] = {"Points", "Life", "Time", "Shield", "Freeze"};        // kinds 2..6
const char* const kEnemyNames[5] = {"Blob", "Hopper", "Ghost", "Beetle", "Hunter"};      // types 1..5
const char* const kBonusPictures[5] = {"Graphics\\menu\\pic_points.tga", "Graphics\\menu\\pic_life.tga",
                                       "Graphics\\menu\\pic_time.tga", "Graphics\\menu\\pic_shield.tga",
                                       "Graphics\\menu\\pic_freeze.tga"};

const char* BonusName(int kind) { return kind >= 2 && kind <= 6 ? kBonusNames[kind - 2] : "Bonus"; }
const char* EnemyName(int type) { return type >= 1 && type <= 5 ? kEnemyNames[type - 1] : "Creature"; }

std::string SecondsText(float t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, t == static_cast<int>(t) ? "%.0f" : "%.1f", static_cast<double>(t));
    return buf;
}

// ---- the campaign's texts in the player's language ------------------------------

// A UTF-8 text of the campaign shown in the language's letters.
FixedText<256> ShownText(const std::string& utf8) { return CampaignText(utf8); }

std::vector<std::string> TakenIds() {
    std::vector<std::string> ids;
    for (const Campaign& c : InstalledCampaigns())
        if (!c.ini.id.empty()) ids.push_back(c.ini.id);
    return ids;
}

// ---- opening a campaign -----------------------------------------------------------

void ResetView() {
    g_bonusKind = 4;
    g_enemyKind = 1;
    g_entryTime = 0;
    g_level = 0;
    g_column = g_row = 1;
    g_tool = EditorTool::Path;
    g_pick = Pick::None;
    g_pickIndex = -1;
    g_endPending = false;
    g_preview = false;
    g_stroke = false;
    g_said.clear();
    g_saidText.clear();
    g_verdictRevision = ~uint64_t{0};
    g_previewRevision = ~uint64_t{0};
    g_tries = EnemyTries{};
}

bool LoadEditorMenus() {
    if (g_menusLoaded) return true;
    const struct {
        CMenu* menu;
        const char* file;
    } menus[] = {{&MenuEditorChoose, "menu-editorchoose.xml"},
                 {&MenuEditor, "menu-editor.xml"},
                 {&MenuEditorLevels, "menu-editorlevels.xml"},
                 {&MenuEditorTexts, "menu-editortexts.xml"}};
    for (const auto& m : menus) {
        if (!m.menu->Load(m.file)) {
            FixedText<512> line;
            line.format("FAIL: %s", MenuLoadError());
            LogMessage(line.c_str());
            return false;
        }
    }
    g_menusLoaded = true;
    return true;
}

void StartEditing(std::string folder, editor::EditedCampaign campaign, int level, bool saved) {
    g_session = std::make_unique<EditSession>(std::move(campaign));
    ++g_sessionSerial;
    g_folder = std::move(folder);
    g_files.reset();
    {
        plat::CampaignFault fault;
        std::string detail;
        std::shared_ptr<plat::CampaignSource> source = plat::CampaignSource::Open(
            plat::CurrentGameFolders().files + "/" + kCampaignsFolder + "/" + g_folder, fault, detail);
        if (source && OverridesOf(*source).graphics) g_files = source;
    }
    ResetView();
    g_level = std::max(0, std::min(level, g_session->LevelCountNow() - 1));
    const LevelData* L = Shown();
    if (L) {
        g_column = L->playerColumn;
        g_row = L->playerRow;
        if (!OnBoard(g_column, g_row)) g_column = g_row = 1;
    }
    if (saved) g_session->MarkSaved();
    g_recoveryRevision = g_session->Revision();
    SwitchScreen(SCREEN_EDITOR);
}

void SaveNew(const std::string& id, editor::EditedCampaign campaign) {
    std::string why;
    if (!editor::SaveCampaign(id, campaign, why) || !editor::NoteMadeCampaign(id)) {
        LogMessage(("FAIL: level editor: " + why).c_str());
        ShowNotice("The campaign could not be saved.", WriteFailureReason(plat::LastReplaceErrno()));
        return;
    }
    RefreshCampaigns();  // it is on the select screen at once
    StartEditing(id, std::move(campaign), 0, true);
}

// A copy's name: "Copy of ..." in the player's language, as UTF-8.
std::string CopyName(const std::string& utf8Name) {
    const FixedText<256> shown = ShownText(utf8Name);
    const ComposedText composed = ComposeText("Copy of %1", {shown.c_str()});
    return cp::ToUtf8(Sprites.codePage, composed.c_str());
}

void NewCampaign() {
    std::string name = cp::ToUtf8(Sprites.codePage, Translated("My Campaign").c_str());
    const std::string id = editor::FreeCampaignId("my-campaign", TakenIds());
    if (id.empty()) return;
    // the second one is "My Campaign 2", as its id is
    if (id != "my-campaign" && id.rfind("my-campaign-", 0) == 0) name += " " + id.substr(12);
    editor::EditedCampaign c;
    c.ini.id = id;
    c.ini.version = "1";
    c.ini.common.name = name;
    c.levels.push_back(editor::NewLevel());
    SaveNew(id, std::move(c));
}

void CopyShipped(int gameType) {
    editor::EditedCampaign c;
    std::string why;
    if (!editor::ShippedCampaignLevels(gameType, c.levels, why)) {
        LogMessage(("FAIL: level editor: " + why).c_str());
        ShowNotice("Its levels cannot be read.");
        return;
    }
    const std::string english = GameTypeNames[gameType - 1];
    c.ini.id = editor::FreeCampaignId(english, TakenIds());
    if (c.ini.id.empty()) return;
    c.ini.version = "1";
    c.ini.common.name = CopyName(cp::ToUtf8(Sprites.codePage, Translated(english.c_str()).c_str()));
    const std::string id = c.ini.id;  // the campaign moves on
    SaveNew(id, std::move(c));
}

void CopyInstalled(const Campaign& source) {
    const std::string id = editor::FreeCampaignId(source.ini.id, TakenIds());
    if (id.empty()) return;
    editor::EditedCampaign c;
    std::string why;
    if (!editor::CopyInstalledCampaign(source.path, id, c, why)) {
        LogMessage(("FAIL: level editor: " + why).c_str());
        ShowNotice("The campaign could not be copied.");
        return;
    }
    c.ini.id = id;
    c.ini.common.name = CopyName(formats::CampaignName(c.ini, ""));
    for (formats::CampaignTexts& t : c.ini.languages)
        if (!t.name.empty()) t.name = CopyName(t.name);
    SaveNew(id, std::move(c));
}

void EditOwn(const Campaign& own) {
    editor::EditedCampaign c;
    std::string why;
    if (!editor::OpenPlayerCampaign(own.fileName, c, why)) {
        LogMessage(("FAIL: level editor: " + why).c_str());
        ShowNotice("Its levels cannot be read.");
        return;
    }
    StartEditing(own.fileName, std::move(c), 0, true);
}

// ---- the chooser ---------------------------------------------------------------

int ChoosePages() {
    const int n = static_cast<int>(EditorChoices().size());
    return std::max(1, (n + kChooseRows - 1) / kChooseRows);
}

void UpdateChooseRows() {
    const std::vector<EditorChoice> all = EditorChoices();
    g_choosePage = std::max(0, std::min(g_choosePage, ChoosePages() - 1));
    for (int row = 0; row < kChooseRows; ++row) {
        const int k = g_choosePage * kChooseRows + row;
        MenuButton* b = ButtonOf(MenuEditorChoose, Name("btnRow", row + 1).c_str());
        if (!b) continue;
        const bool shown = k < static_cast<int>(all.size());
        if (shown) b->action.format("procChoose%d", k + 1);
        else b->action.clear();
        MenuEditorChoose.ShowElement(b->name.c_str(), shown);
    }
    MenuEditorChoose.ShowElement("btnPagePrevious", g_choosePage > 0);
    MenuEditorChoose.ShowElement("btnPageNext", g_choosePage + 1 < ChoosePages());
}

void ChooseAction(const char* a) {
    if (!std::strcmp(a, "procNewCampaign")) {
        NewCampaign();
    } else if (!std::strcmp(a, "procPagePrevious") || !std::strcmp(a, "procPageNext")) {
        g_choosePage += !std::strcmp(a, "procPageNext") ? 1 : -1;
        UpdateChooseRows();
    } else if (!std::strcmp(a, "procClose")) {
        SwitchScreen(SCREEN_MAIN_MENU);
    } else if (!std::strncmp(a, "procChoose", 10)) {
        const int k = std::atoi(a + 10) - 1;
        const std::vector<EditorChoice> all = EditorChoices();
        if (k < 0 || k >= static_cast<int>(all.size())) return;
        const EditorChoice& c = all[static_cast<size_t>(k)];
        if (c.gameType) CopyShipped(c.gameType);
        else if (c.own) EditOwn(InstalledCampaigns()[static_cast<size_t>(c.campaign)]);
        else CopyInstalled(InstalledCampaigns()[static_cast<size_t>(c.campaign)]);
    }
}

// ---- the verdict -----------------------------------------------------------------

void RefreshVerdict() {
    if (!g_session) return;
    if (g_verdictRevision == g_session->Revision() && g_verdictLevel == g_level) return;
    const LevelData* L = Shown();
    if (!L) return;
    g_verdict = editor::JudgeLevel(*L, g_level + 1, g_files);
    g_verdictRevision = g_session->Revision();
    g_verdictLevel = g_level;
    if (g_tries.revision != g_verdictRevision || g_tries.level != g_level) g_tries = EnemyTries{};
}

// After every change: the recovery file, the verdict at the next frame.
void Changed() {
    if (!g_session || g_session->Revision() == g_recoveryRevision) return;
    g_recoveryRevision = g_session->Revision();
    if (g_session->Dirty()) editor::WriteRecovery(g_folder, g_level, g_session->Campaign());
    else editor::RemoveRecovery();  // back as saved: nothing to recover
}

// ---- the tools -------------------------------------------------------------------

void ClampSelection() {
    const LevelData* L = Shown();
    if (!L) return;
    const uint32_t count = g_pick == Pick::Bridge ? L->bridgeCount : g_pick == Pick::Bonus ? L->bonusCount
                                                                                               : L->enemyCount;
    if (g_pick != Pick::None && (g_pickIndex < 0 || uint32_t(g_pickIndex) >= count)) {
        g_pick = Pick::None;
        g_pickIndex = -1;
    }
}

void UseTool(int c, int r, bool dragging) {
    if (!g_session || !OnBoard(c, r)) return;
    // what was said of the last action is not said of this one
    if (!dragging) {
        g_said.clear();
        g_saidText.clear();
    }
    EditSession& s = *g_session;
    const LevelData& L = *Shown();
    switch (g_tool) {
    case EditorTool::Path: s.PaintCell(g_level, c, r, CELL_PATH); break;
    case EditorTool::Wall: s.PaintCell(g_level, c, r, CELL_BLOCK); break;
    case EditorTool::Gap: s.PaintCell(g_level, c, r, editor::kCellGap); break;
    case EditorTool::Start: s.SetStart(g_level, c, r); break;
    case EditorTool::Bridge:
        if (dragging) break;
        if (g_endPending) {
            g_endPending = false;
            if (s.AddBridge(g_level, g_endColumn, g_endRow, c, r)) {
                g_pick = Pick::Bridge;
                g_pickIndex = static_cast<int>(Shown()->bridgeCount) - 1;
                Say("Bridge made.");
            } else {
                Say("A bridge joins two cells of one row or column.");
            }
        } else if (editor::BridgeAt(L, c, r) >= 0) {
            g_pick = Pick::Bridge;
            g_pickIndex = editor::BridgeAt(L, c, r);
        } else {
            g_endPending = true;
            g_endColumn = c;
            g_endRow = r;
            Say("Now choose the bridge's other end.");
        }
        break;
    case EditorTool::Button: {
        if (dragging) break;
        int b = g_pick == Pick::Bridge ? g_pickIndex : static_cast<int>(L.bridgeCount) - 1;
        if (b < 0) {
            Say("Make a bridge first.");
            break;
        }
        const BridgeDef& def = L.bridges[b];
        if (def.hasButton && def.buttonColumn == c && def.buttonRow == r) s.ClearBridgeButton(g_level, b);
        else s.SetBridgeButton(g_level, b, c, r);
        g_pick = Pick::Bridge;
        g_pickIndex = b;
        break;
    }
    case EditorTool::Bonus: {
        if (dragging) break;
        const int at = editor::BonusAt(L, c, r);
        if (at >= 0) {
            g_pick = Pick::Bonus;
            g_pickIndex = at;
        } else if (s.AddBonus(g_level, SpawnEntry{g_entryTime, g_bonusKind, 0, c, r, 0})) {
            g_pick = Pick::Bonus;
            g_pickIndex = static_cast<int>(Shown()->bonusCount) - 1;
        } else {
            Say("A level holds 20 of them at most.");
        }
        break;
    }
    case EditorTool::Enemy: {
        if (dragging) break;
        const int at = editor::EnemyAt(L, c, r);
        if (at >= 0) {
            g_pick = Pick::Enemy;
            g_pickIndex = at;
        } else if (s.AddEnemy(g_level, SpawnEntry{g_entryTime, g_enemyKind, 0, c, r, 0})) {
            g_pick = Pick::Enemy;
            g_pickIndex = static_cast<int>(Shown()->enemyCount) - 1;
        } else {
            Say("A level holds 20 of them at most.");
        }
        break;
    }
    }
    ClampSelection();
}

// The selection's kind, time or place changed by a key.
void ChangePicked(int kindStep, float timeStep, bool flipPlace) {
    if (!g_session) return;
    const LevelData& L = *Shown();
    if (g_pick == Pick::Bonus) {
        SpawnEntry e = L.bonuses[g_pickIndex];
        if (kindStep) e.kind = 2 + (e.kind - 2 + kindStep + 5) % 5;
        e.time = std::max(0.0f, std::min(editor::kMaxEntryTime, e.time + timeStep));
        if (flipPlace) e.randomPlace = e.randomPlace ? 0 : 1;
        g_session->SetBonus(g_level, g_pickIndex, e);
        g_bonusKind = e.kind;
        g_entryTime = e.time;
    } else if (g_pick == Pick::Enemy) {
        SpawnEntry e = L.enemies[g_pickIndex];
        if (kindStep) e.kind = 1 + (e.kind - 1 + kindStep + 5) % 5;
        e.time = std::max(0.0f, std::min(editor::kMaxEntryTime, e.time + timeStep));
        g_session->SetEnemy(g_level, g_pickIndex, e);
        g_enemyKind = e.kind;
        g_entryTime = e.time;
    } else {
        // nothing selected: the kind and time the next one gets
        if (g_tool == EditorTool::Enemy && kindStep) g_enemyKind = 1 + (g_enemyKind - 1 + kindStep + 5) % 5;
        else if (kindStep) g_bonusKind = 2 + (g_bonusKind - 2 + kindStep + 5) % 5;
        g_entryTime = std::max(0.0f, std::min(editor::kMaxEntryTime, g_entryTime + timeStep));
    }
}

void RemovePicked() {
    if (!g_session) return;
    if (g_pick == Pick::Bridge) g_session->RemoveBridge(g_level, g_pickIndex);
    else if (g_pick == Pick::Bonus) g_session->RemoveBonus(g_level, g_pickIndex);
    else if (g_pick == Pick::Enemy) g_session->RemoveEnemy(g_level, g_pickIndex);
    g_pick = Pick::None;
    g_pickIndex = -1;
}

// The textures a slot can take: the data set's and the campaign's own
// pictures of the slot's kind.
std::vector<std::string> TextureChoices(int slot) {
    static const char* const kStems[3] = {"sky_", "slab_", "block_"};
    std::vector<std::string> out;
    for (const char* ext : {"bmp", "tga", "png"}) {
        FixedText<64> pattern;
        pattern.format("Graphics\\*.%s", ext);
        for (const std::string& n : plat::ListFiles(pattern.c_str()))
            if (n.rfind(kStems[slot], 0) == 0 && editor::WritableTextureName(n.c_str())) out.push_back(n);
        const std::string own = editor::PlayerCampaignPath(g_folder) + "\\Graphics\\*." + ext;
        for (const std::string& n : plat::ListFiles(own.c_str()))
            if (editor::WritableTextureName(n.c_str())) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void NextTexture(int slot) {
    const LevelData* L = Shown();
    if (!L) return;
    const std::vector<std::string> choices = TextureChoices(slot);
    if (choices.empty()) return;
    auto it = std::find(choices.begin(), choices.end(), std::string(L->textures[slot].name.c_str()));
    const size_t next = it == choices.end() ? 0 : (static_cast<size_t>(it - choices.begin()) + 1) % choices.size();
    const float repeat = L->textures[slot].repeat > 0 ? L->textures[slot].repeat : editor::DefaultRepeat(slot);
    g_session->SetTexture(g_level, slot, choices[next].c_str(), repeat);
}

void ShowLevel(int level) {
    if (!g_session) return;
    g_level = std::max(0, std::min(level, g_session->LevelCountNow() - 1));
    g_pick = Pick::None;
    g_pickIndex = -1;
    g_endPending = false;
}

void UndoRedo(bool redo) {
    if (!g_session) return;
    int level = -1;
    const bool done = redo ? g_session->Redo(&level) : g_session->Undo(&level);
    if (!done) return;
    if (level >= 0 && level != g_level) ShowLevel(level);
    ShowLevel(g_level);  // the level list may have shrunk
    Say(redo ? "Done again." : "Taken back.");
}

void Save() {
    if (!g_session) return;
    std::string why;
    if (!editor::SaveCampaign(g_folder, g_session->Campaign(), why)) {
        LogMessage(("FAIL: level editor: " + why).c_str());
        ShowNotice("The campaign could not be saved.", WriteFailureReason(plat::LastReplaceErrno()),
                   "Your changes are kept until you quit.");
        return;
    }
    g_session->MarkSaved();
    editor::RemoveRecovery();
    g_recoveryRevision = g_session->Revision();
    RefreshCampaigns();  // the select screen shows it as saved
    Say("Saved.");
}

void Leave() {
    g_session.reset();
    g_files.reset();
    g_folder.clear();
    editor::RemoveRecovery();
    RefreshCampaigns();
    // not the last level the preview or a test play built
    g_previewRevision = ~uint64_t{0};
    RestoreMenuBoard();
    SwitchScreen(SCREEN_MAIN_MENU);
}

void AskLeave() {
    if (g_session && g_session->Dirty()) {
        ShowQuestion("Leave without saving?", "Your changes since the last save are lost.", Leave);
        return;
    }
    Leave();
}

// ---- test play -----------------------------------------------------------------

void KeepTestPlay(const Replay& replay) {
    g_lastTestPlay = replay;
    // a player's campaign's replay names it: the one being edited, with the
    // mission text its levels have now
    if (g_lastTestPlay.start.campaignId.empty() && g_session) {
        g_lastTestPlay.start.campaignId = g_session->Campaign().ini.id;
        const std::string text = editor::MissionText(g_session->Campaign().levels);
        g_lastTestPlay.start.missionChecksum = Fnv1a64(text.data(), text.size());
        g_lastTestPlay.start.missionSize = static_cast<uint32_t>(text.size());
    }
    // kept beside the player's files, not among the game's replays: it plays
    // a level that may not be saved yet
    if (!WriteReplayFile("editor-testplay.rpl", g_lastTestPlay))
        LogMessage("WARNING: level editor: the test play's replay cannot be written");
}

void StartTestPlay() {
    const LevelData* L = Shown();
    if (!L) return;
    g_previewRevision = ~uint64_t{0};  // the play moves what the preview showed
    g_stroke = false;
    g_keptGameType = GameType;
    g_keptReplayHook = ReplayFinishedHook;
    ReplayFinishedHook = KeepTestPlay;
    if (g_files) {
        // its own pictures, as in its game (what is saved of it: its files and texts)
        std::string why;
        const Campaign saved = ReadCampaign(plat::CurrentGameFolders().files + "/" + kCampaignsFolder + "/" + g_folder);
        if (!EnterCampaign(saved, why)) LogMessage(("WARNING: level editor: test play without its pictures: " + why).c_str());
    }
    // the level being edited as the last level of a one-level game: its end
    // is the game's end
    for (auto& record : Levels) record = LevelData{};
    const uint32_t number = static_cast<uint32_t>(g_level + 1);
    Levels[number] = *L;
    LevelCount = number;
    GameType = kCampaignGameType;
    ResetGameState();
    g_testPlaying = true;
    ++g_testPlays;
    StartLevel(number);
    SwitchScreen(SCREEN_PLAYING);
    ClearHudCaptions();
    GameRecorder.Begin(0);
}

// ---- the board on screen ------------------------------------------------------------

struct BoardRect {
    float left, top, cellW, cellH;
};

BoardRect Board() {
    int w = 800, h = 600;
    Sprites.GetClientSize(w, h);
    if (w <= 0 || h <= 0) w = 800, h = 600;
    BoardRect b;
    b.cellH = 0.78f / GRID_SIZE;
    b.cellW = b.cellH * static_cast<float>(h) / static_cast<float>(w);
    b.top = 0.1f;
    b.left = 0.035f;
    return b;
}

bool CellAtPoint(int x, int y, int& c, int& r) {
    int w = 800, h = 600;
    Sprites.GetClientSize(w, h);
    if (w <= 0 || h <= 0) return false;
    const BoardRect b = Board();
    const float fx = (static_cast<float>(x) / w - b.left) / b.cellW;
    const float fy = (static_cast<float>(y) / h - b.top) / b.cellH;
    if (fx < 0 || fy < 0) return false;
    c = static_cast<int>(fx);
    r = static_cast<int>(fy);
    return OnBoard(c, r);
}

void Quad(const char* texture, float cx, float cy, float w, float h, Color colour) {
    Sprites.DrawSprite(texture ? Sprites.GetTexture(texture) : nullptr, cx, cy, w, h, 0, 0, 1, 1, colour,
                       SPRITE_BLEND);
}

void Frame(const BoardRect& b, int c, int r, Color colour, float inset) {
    const float x0 = b.left + (c + inset) * b.cellW, x1 = b.left + (c + 1 - inset) * b.cellW;
    const float y0 = b.top + (r + inset) * b.cellH, y1 = b.top + (r + 1 - inset) * b.cellH;
    const float t = b.cellH * 0.1f, tw = b.cellW * 0.1f;
    const char* dot = nullptr;  // a plain colour
    Quad(dot, (x0 + x1) / 2, y0 + t / 2, x1 - x0, t, colour);
    Quad(dot, (x0 + x1) / 2, y1 - t / 2, x1 - x0, t, colour);
    Quad(dot, x0 + tw / 2, (y0 + y1) / 2, tw, y1 - y0, colour);
    Quad(dot, x1 - tw / 2, (y0 + y1) / 2, tw, y1 - y0, colour);
}

void DrawBoard() {
    const LevelData* L = Shown();
    if (!L) return;
    const BoardRect b = Board();
    // a picture of the campaign's own is shown as the default of its slot
    auto picture = [](const LevelData& level, int slot) {
        const std::string name = std::string("Graphics\\") + level.textures[slot].name.c_str();
        return Sprites.GetTexture(name.c_str()) ? name : std::string("Graphics\\") + editor::DefaultTexture(slot);
    };
    const std::string slab = picture(*L, 1);
    const std::string block = picture(*L, 2);
    // the frame of the board, then every cell
    Quad(nullptr, b.left + b.cellW * GRID_SIZE / 2, b.top + b.cellH * GRID_SIZE / 2,
         b.cellW * (GRID_SIZE + 0.4f), b.cellH * (GRID_SIZE + 0.4f), 0xFF1A2030u);
    for (int r = 0; r < GRID_SIZE; ++r)
        for (int c = 0; c < GRID_SIZE; ++c) {
            const float x = b.left + (c + 0.5f) * b.cellW, y = b.top + (r + 0.5f) * b.cellH;
            const uint32_t v = L->map[c][r];
            if (v == CELL_PATH) {
                Quad(slab.c_str(), x, y, b.cellW * 0.96f, b.cellH * 0.96f, 0xFFFFFFFFu);
                Quad("Graphics\\menu\\pic_crystal.tga", x, y, b.cellW * 0.4f, b.cellH * 0.4f, 0xB0FFFFFFu);
            } else if (v == CELL_BLOCK) {
                Quad(block.c_str(), x, y, b.cellW * 0.96f, b.cellH * 0.96f, 0xFFB0B0B0u);
            } else {
                Quad("Graphics\\gap_water.bmp", x, y, b.cellW * 0.96f, b.cellH * 0.96f, 0xFF404860u);
            }
        }
    // bridges, their buttons
    for (uint32_t i = 0; i < L->bridgeCount; ++i) {
        const BridgeDef& d = L->bridges[i];
        for (int r = 0; r < GRID_SIZE; ++r)
            for (int c = 0; c < GRID_SIZE; ++c) {
                bool on = false;
                if (d.row1 == d.row2 && r == d.row1 && c >= std::min(d.column1, d.column2) &&
                    c <= std::max(d.column1, d.column2))
                    on = true;
                if (d.column1 == d.column2 && c == d.column1 && r >= std::min(d.row1, d.row2) &&
                    r <= std::max(d.row1, d.row2))
                    on = true;
                if (on)
                    Quad("Graphics\\menu\\pic_bridge.tga", b.left + (c + 0.5f) * b.cellW, b.top + (r + 0.5f) * b.cellH,
                         b.cellW * 0.8f, b.cellH * 0.8f, d.hasButton ? 0xC0FFD080u : 0xFFFFFFFFu);
            }
        if (d.hasButton && OnBoard(d.buttonColumn, d.buttonRow))
            Quad("Graphics\\menu\\pic_button.tga", b.left + (d.buttonColumn + 0.5f) * b.cellW,
                 b.top + (d.buttonRow + 0.5f) * b.cellH, b.cellW * 0.8f, b.cellH * 0.8f, 0xFFFFFFFFu);
    }
    // bonuses at their places, creatures, the start
    for (uint32_t i = 0; i < L->bonusCount; ++i) {
        const SpawnEntry& e = L->bonuses[i];
        if (e.randomPlace || !OnBoard(e.column, e.row) || e.kind < 2 || e.kind > 6) continue;
        Quad(kBonusPictures[e.kind - 2], b.left + (e.column + 0.5f) * b.cellW, b.top + (e.row + 0.5f) * b.cellH,
             b.cellW * 0.8f, b.cellH * 0.8f, 0xFFFFFFFFu);
    }
    for (uint32_t i = 0; i < L->enemyCount; ++i) {
        const SpawnEntry& e = L->enemies[i];
        if (!OnBoard(e.column, e.row) || e.kind < 1 || e.kind > 5) continue;
        FixedText<64> pic;
        pic.format("Graphics\\menu\\pic_enemy%d.tga", e.kind);
        Quad(pic.c_str(), b.left + (e.column + 0.5f) * b.cellW, b.top + (e.row + 0.5f) * b.cellH, b.cellW * 0.9f,
             b.cellH * 0.9f, 0xFFFFFFFFu);
    }
    if (OnBoard(L->playerColumn, L->playerRow))
        Quad(PlayerModel ? "Graphics\\menu\\pic_boy.tga" : "Graphics\\menu\\pic_girl.tga",
             b.left + (L->playerColumn + 0.5f) * b.cellW, b.top + (L->playerRow + 0.5f) * b.cellH, b.cellW * 0.95f,
             b.cellH * 0.95f, 0xFFFFFFFFu);
    // the cells the checker names
    for (const Cell& cell : g_verdict.cells)
        if (OnBoard(cell.column, cell.row))
            Quad(nullptr, b.left + (cell.column + 0.5f) * b.cellW, b.top + (cell.row + 0.5f) * b.cellH,
                 b.cellW, b.cellH, 0x70FF3030u);
    // the selection, a bridge's first end, the cursor
    if (g_pick == Pick::Bridge) {
        const BridgeDef& d = L->bridges[g_pickIndex];
        Frame(b, d.column1, d.row1, 0xFFFFFFFFu, 0.02f);
        Frame(b, d.column2, d.row2, 0xFFFFFFFFu, 0.02f);
        if (d.hasButton && OnBoard(d.buttonColumn, d.buttonRow)) Frame(b, d.buttonColumn, d.buttonRow, 0xFFFFD040u, 0.02f);
    } else if (g_pick == Pick::Bonus || g_pick == Pick::Enemy) {
        const SpawnEntry& e = g_pick == Pick::Bonus ? L->bonuses[g_pickIndex] : L->enemies[g_pickIndex];
        if (OnBoard(e.column, e.row)) Frame(b, e.column, e.row, 0xFFFFFFFFu, 0.02f);
    }
    if (g_endPending) Frame(b, g_endColumn, g_endRow, 0xFF40E0FFu, 0.1f);
    Frame(b, g_column, g_row, 0xFFFFE040u, -0.08f);
}

// ---- the edit screen's texts -----------------------------------------------------

FixedText<256> VerdictHeadline() {
    switch (g_verdict.verdict) {
    case LevelVerdict::Fair: return Translated("Fair level");
    case LevelVerdict::Tight: return Translated("Tight level");
    default: return Translated("Cannot be finished");
    }
}

// The checker's findings in the player's words, at most three lines.
std::vector<FixedText<256>> VerdictLines() {
    std::vector<FixedText<256>> out;
    const LevelCheck& c = g_verdict.check;
    if (c.walked) {
        out.push_back(ComposeText("Walk: %1 s of 60 s, %2 s to spare",
                                  {SecondsText(c.walkSeconds).c_str(), SecondsText(kCheckTimeLimit - c.walkSeconds).c_str()}));
    }
    if (c.unreachable > 0)
        out.push_back(ComposeText("Crystals out of reach: %1", {NumberText(c.unreachable).c_str()}));
    const LevelData* L = Shown();
    if (L && !(OnBoard(L->playerColumn, L->playerRow) && L->map[L->playerColumn][L->playerRow] == CELL_PATH))
        out.push_back(Translated("the start is not on a path"));
    if (g_verdict.enemyWayBlocked) out.push_back(Translated("a creature blocks the only way"));
    for (const LevelFinding& f : c.findings) {
        if (out.size() >= 3) break;
        if (f.text.find("button") != std::string::npos) {
            out.push_back(Translated("A button or a bridge does not connect."));
            break;
        }
    }
    if (c.walked && c.walkSeconds > kCheckTimeLimit && out.size() < 3)
        out.push_back(Translated("the time is too short for every crystal"));
    if (out.size() > 3) out.resize(3);
    return out;
}

std::string SelectionText() {
    const LevelData* L = Shown();
    if (!L) return std::string();
    if (g_pick == Pick::Bridge) {
        const BridgeDef& d = L->bridges[g_pickIndex];
        const int cells = std::abs(d.column2 - d.column1) + std::abs(d.row2 - d.row1) + 1;
        return (d.hasButton ? ComposeText("Bridge (length %1), lowered by its button", {NumberText(cells).c_str()})
                            : ComposeText("Bridge (length %1), down from the start", {NumberText(cells).c_str()}))
            .c_str();
    }
    if (g_pick == Pick::Bonus) {
        const SpawnEntry& e = L->bonuses[g_pickIndex];
        return ComposeText(e.randomPlace ? "%1 after %2 s, at a random place" : "%1 after %2 s",
                           {Translated(BonusName(e.kind)).c_str(), SecondsText(e.time).c_str()})
            .c_str();
    }
    if (g_pick == Pick::Enemy) {
        const SpawnEntry& e = L->enemies[g_pickIndex];
        return ComposeText("%1 after %2 s", {Translated(EnemyName(e.kind)).c_str(), SecondsText(e.time).c_str()})
            .c_str();
    }
    if (g_tool == EditorTool::Bonus)
        return ComposeText("%1 after %2 s", {Translated(BonusName(g_bonusKind)).c_str(), SecondsText(g_entryTime).c_str()})
            .c_str();
    if (g_tool == EditorTool::Enemy)
        return ComposeText("%1 after %2 s", {Translated(EnemyName(g_enemyKind)).c_str(), SecondsText(g_entryTime).c_str()})
            .c_str();
    return ComposeText("Crystals: %1", {NumberText(g_verdict.check.crystals).c_str()}).c_str();
}

void DrawText(CMenu& m, const char* anchor, Color colour, uint32_t flags, const char* text, float maxWidth = 0) {
    float size = m.GetTextSize(anchor);
    if (maxWidth > 0) size = Fit(text, flags, size, maxWidth);
    Sprites.DrawString(m.GetTextX(anchor), m.GetTextY(anchor), size, colour, flags, text);
}

// The level shown as the game sets it up when it starts (its board, its
// crystals, the player at the start), for the game's own scene and camera;
// built again after a change.
void BuildPreview() {
    const LevelData* L = Shown();
    if (!L || !g_session) return;
    if (g_previewRevision == g_session->Revision() && g_previewLevel == g_level) return;
    const uint32_t number = static_cast<uint32_t>(g_level + 1);
    Levels[number] = *L;
    const float fade = EndFade;
    EndFade = 0;  // no sound of arriving
    Player.lives = 3;  // the head-up display as a game starts
    Score = 0;
    StartLevel(number);
    EndFade = fade;
    LevelIntro = 1;
    SceneBrightness = 1;
    CameraLift = 0;
    LevelCaptionAlpha = 0;
    g_previewRevision = g_session->Revision();
    g_previewLevel = g_level;
}

void DrawEditScreen() {
    RefreshVerdict();
    CMenu& m = MenuEditor;
    if (g_preview && Shown()) {
        // the level as the game shows it, whole, with one line on how to go back
        BuildPreview();
        DrawGameScreen(SharedDevice);
        Quad(nullptr, 0.5f, 0.955f, 1.0f, 0.07f, 0xB0081018u);
        DrawText(m, "txtPreview", kWhite, TEXT_CENTRE | TEXT_AS_GIVEN, Translated("EditorPreview").c_str(), 0.95f);
        return;
    }
    DrawMenuScene(SharedDevice);
    // the scene dimmed under the board and the tools, so both read clearly
    if (!g_preview) Quad(nullptr, 0.5f, 0.5f, 1.0f, 1.0f, 0xB0081018u);
    // the tool chosen: a glow behind its button
    const MenuButton* lit = ButtonOf(m, Name("btnTool", static_cast<int>(g_tool) + 1).c_str());
    if (lit) Quad(nullptr, lit->xc, lit->yc, lit->width + 0.012f, lit->height + 0.016f, 0xFFFFD040u);
    m.Draw();
    if (!g_preview) DrawBoard();
    if (!g_session) return;
    const editor::EditedCampaign& c = g_session->Campaign();
    // the title: the campaign, the level, unsaved
    FixedText<256> title = ShownText(formats::CampaignName(c.ini, LanguageName.c_str()));
    FixedText<256> level = ComposeText("Level %1 of %2", {NumberText(g_level + 1).c_str(),
                                                           NumberText(g_session->LevelCountNow()).c_str()});
    title.append(" \xB7 ");
    title.append(level.c_str());
    if (g_session->Dirty()) {
        title.append(" \xB7 ");
        title.append(Translated("unsaved").c_str());
    }
    DrawText(m, "txtTitle", kWhite, TEXT_CENTRE | TEXT_AS_GIVEN, title.c_str(), 0.6f);
    // the verdict and its findings
    const Color vc = g_verdict.verdict == LevelVerdict::Fair    ? kFair
                     : g_verdict.verdict == LevelVerdict::Tight ? kTight
                                                                : kBad;
    DrawText(m, "txtVerdict", vc, TEXT_AS_GIVEN, VerdictHeadline().c_str(), 0.3f);
    const std::vector<FixedText<256>> lines = VerdictLines();
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(m, Name("txtVerdict", static_cast<int>(i) + 1).c_str(), kInfo, TEXT_AS_GIVEN, lines[i].c_str(), 0.32f);
    // the creatures' tries
    if (g_tries.running || g_tries.done) {
        const FixedText<256> t = ComposeText("Creatures: %1 of %2 tries won, %3 finished",
                                             {NumberText(g_tries.clean).c_str(), NumberText(g_tries.tried).c_str(),
                                              NumberText(g_tries.finished).c_str()});
        DrawText(m, "txtCreatures", g_tries.done ? kInfo : kTight, TEXT_AS_GIVEN, t.c_str(), 0.32f);
    }
    DrawText(m, "txtSelection", kWhite, TEXT_AS_GIVEN, SelectionText().c_str(), 0.32f);
    if (!g_saidText.empty()) DrawText(m, "txtSaid", kInfo, TEXT_AS_GIVEN, g_saidText.c_str(), 0.32f);
    // the textures of the level
    const LevelData* L = Shown();
    if (L) {
        const FixedText<256> t = ComposeText("Textures: %1, %2, %3", {L->textures[0].name.c_str(),
                                                                       L->textures[1].name.c_str(),
                                                                       L->textures[2].name.c_str()});
        DrawText(m, "txtTextures", kInfo, TEXT_AS_GIVEN, t.c_str(), 0.32f);
    }
}

// ---- the level list ----------------------------------------------------------------

void UpdateLevelRows() {
    if (!g_session) return;
    const int n = g_session->LevelCountNow();
    const int pages = std::max(1, (n + kLevelRows - 1) / kLevelRows);
    g_levelsPage = std::max(0, std::min(g_levelsPage, pages - 1));
    for (int row = 0; row < kLevelRows; ++row) {
        const int k = g_levelsPage * kLevelRows + row;
        MenuEditorLevels.ShowElement(Name("btnLevel", row + 1).c_str(), k < n);
    }
    MenuEditorLevels.ShowElement("btnPagePrevious", g_levelsPage > 0);
    MenuEditorLevels.ShowElement("btnPageNext", g_levelsPage + 1 < pages);
}

void LevelsAction(const char* a) {
    if (!g_session || !a[0]) return;
    EditSession& s = *g_session;
    if (!std::strcmp(a, "procAddLevel")) {
        if (s.InsertLevel(g_level + 1, editor::NewLevel())) ShowLevel(g_level + 1);
    } else if (!std::strcmp(a, "procDuplicateLevel")) {
        if (s.DuplicateLevel(g_level)) ShowLevel(g_level + 1);
    } else if (!std::strcmp(a, "procDeleteLevel")) {
        if (s.DeleteLevel(g_level)) ShowLevel(g_level);
    } else if (!std::strcmp(a, "procMoveUp")) {
        if (s.MoveLevel(g_level, g_level - 1)) ShowLevel(g_level - 1);
    } else if (!std::strcmp(a, "procMoveDown")) {
        if (s.MoveLevel(g_level, g_level + 1)) ShowLevel(g_level + 1);
    } else if (!std::strcmp(a, "procPagePrevious")) {
        --g_levelsPage;
    } else if (!std::strcmp(a, "procPageNext")) {
        ++g_levelsPage;
    } else if (!std::strcmp(a, "procClose")) {
        SwitchScreen(SCREEN_EDITOR);
    } else if (!std::strncmp(a, "procLevel", 9)) {
        const int k = g_levelsPage * kLevelRows + std::atoi(a + 9) - 1;
        ShowLevel(k);
    }
    if (g_level / kLevelRows != g_levelsPage && std::strncmp(a, "procPage", 8)) g_levelsPage = g_level / kLevelRows;
    UpdateLevelRows();
}

// The verdicts of the list, judged once for each state of the campaign.
const editor::LiveVerdict& ListedVerdict(int k) {
    static std::vector<editor::LiveVerdict> verdicts;
    static uint64_t revision = ~uint64_t{0};
    static uint64_t session = 0;
    if (session != g_sessionSerial || revision != g_session->Revision() ||
        verdicts.size() != static_cast<size_t>(g_session->LevelCountNow())) {
        session = g_sessionSerial;
        verdicts.assign(static_cast<size_t>(g_session->LevelCountNow()), editor::LiveVerdict{});
        for (size_t i = 0; i < verdicts.size(); ++i) verdicts[i].errors = -1;  // not judged yet
        revision = g_session->Revision();
    }
    editor::LiveVerdict& v = verdicts[static_cast<size_t>(k)];
    if (v.errors < 0) v = editor::JudgeLevel(*g_session->Level(k), k + 1, g_files);
    return v;
}

void DrawLevelsScreen() {
    DrawMenuScene(SharedDevice);
    UpdateLevelRows();
    CMenu& m = MenuEditorLevels;
    m.Draw();
    if (!g_session) return;
    for (int row = 0; row < kLevelRows; ++row) {
        const int k = g_levelsPage * kLevelRows + row;
        if (k >= g_session->LevelCountNow()) break;
        const MenuButton* b = ButtonOf(m, Name("btnLevel", row + 1).c_str());
        if (!b) continue;
        const editor::LiveVerdict& v = ListedVerdict(k);
        FixedText<256> t = ComposeText("Level %1", {NumberText(k + 1).c_str()});
        t.append(" \xB7 ");
        t.append(ComposeText("Crystals: %1", {NumberText(v.check.crystals).c_str()}).c_str());
        const Color colour = k == g_level ? 0xFFFFE060u : kWhite;
        Sprites.DrawString(b->xc - b->width / 2 + 0.03f, b->yc, Fit(t.c_str(), TEXT_AS_GIVEN, 0.03f, b->width * 0.6f),
                           colour, TEXT_AS_GIVEN, t.c_str());
        const Color vc = v.verdict == LevelVerdict::Fair ? kFair : v.verdict == LevelVerdict::Tight ? kTight : kBad;
        const FixedText<256> verdict = v.verdict == LevelVerdict::Fair    ? Translated("Fair level")
                                       : v.verdict == LevelVerdict::Tight ? Translated("Tight level")
                                                                          : Translated("Cannot be finished");
        Sprites.DrawString(b->xc + b->width / 2 - 0.03f, b->yc, Fit(verdict.c_str(), TEXT_AS_GIVEN, 0.028f, b->width * 0.33f),
                           vc, TEXT_RIGHT | TEXT_AS_GIVEN, verdict.c_str());
    }
}

// ---- the campaign's texts -----------------------------------------------------------

std::vector<std::string> TextLanguages();

// The texts screen opens on the player's own language.
void OpenTexts() {
    const std::vector<std::string> all = TextLanguages();
    g_textsLanguage = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == LanguageName.c_str()) g_textsLanguage = static_cast<int>(i);
    g_typing = -1;
    SwitchScreen(SCREEN_EDITOR_TEXTS);
}

// The languages a campaign's texts are given in: the game's own ones.
std::vector<std::string> TextLanguages() { return AvailableLanguages(); }

// The texts of a language in the campaign (its section; ENGLISH: [Campaign]).
formats::CampaignTexts& TextsOf(formats::CampaignIni& ini, const std::string& language) {
    if (language == "ENGLISH" || language.empty()) return ini.common;
    for (formats::CampaignTexts& t : ini.languages)
        if (t.language == language) return t;
    ini.languages.push_back(formats::CampaignTexts{language, "", "", ""});
    return ini.languages.back();
}

std::string TextsLanguage() {
    const std::vector<std::string> all = TextLanguages();
    if (all.empty()) return "ENGLISH";
    g_textsLanguage = (g_textsLanguage % static_cast<int>(all.size()) + static_cast<int>(all.size())) %
                      static_cast<int>(all.size());
    return all[static_cast<size_t>(g_textsLanguage)];
}

// A language by its own name ("Italiano", "Polski") when the player's font has its
// letters, else by its section's name ("Russkiy" on a Western sheet).
FixedText<256> LanguageTitle(const std::string& section) {
    const std::string path = SettingsFilePath(kLanguageFile);
    std::string self, page, out;
    uint32_t missing = 0;
    FixedText<256> title;
    if (plat::ProfileGetString(section.c_str(), kLanguageTitleKey, self, path.c_str()) && !self.empty()) {
        plat::ProfileGetString(section.c_str(), "CodePage", page, path.c_str());
        if (cp::FromUtf8(cp::ToUtf8(cp::FromName(page.c_str()), self), Sprites.codePage, out, missing)) {
            title.assign(out.c_str());
            return title;
        }
    }
    std::string shown = section;
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i] >= 'A' && shown[i] <= 'Z') shown[i] = static_cast<char>(shown[i] - 'A' + 'a');
    title.assign(shown.c_str());
    return title;
}

std::string FieldText(int field) {
    if (!g_session) return std::string();
    formats::CampaignIni ini = g_session->Campaign().ini;
    if (field == 2) return ini.author;
    const formats::CampaignTexts& t = TextsOf(ini, TextsLanguage());
    return field == 0 ? t.name : t.description;
}

// Typing ends: the window's characters are Windows-1252 again.
void EndTyping() {
    g_typing = -1;
    MenuEditorTexts.keysOff = false;
    plat::SetTypingCodePage(1252);
}

void StoreTyped() {
    if (!g_session || g_typing < 0) return;
    if (g_typed == g_typedStart) {
        // nothing typed: the text stays as it is (letters the typing cannot
        // give, a Russian name written into campaign.ini, are kept)
        EndTyping();
        return;
    }
    formats::CampaignIni ini = g_session->Campaign().ini;
    const std::string utf8 = cp::ToUtf8(g_typingPage, g_typed);
    if (g_typing == 2) {
        ini.author = utf8.substr(0, formats::kMaxCampaignShortBytes);
    } else {
        formats::CampaignTexts& t = TextsOf(ini, TextsLanguage());
        if (g_typing == 0) t.name = utf8.substr(0, formats::kMaxCampaignNameBytes);
        else t.description = utf8.substr(0, formats::kMaxCampaignTextBytes);
        // a campaign needs a name: an emptied [Campaign] name keeps the one it had
        if (g_typing == 0 && &t == &ini.common && t.name.empty()) t.name = g_session->Campaign().ini.common.name;
    }
    g_session->SetIni(ini);
    EndTyping();
}

void StartTyping(int field) {
    if (g_typing >= 0) StoreTyped();
    g_typing = field;
    // typed in the letters of the player's font (campaign texts are Unicode,
    // unlike the names saved games and high scores keep in Windows-1252)
    g_typingPage = Sprites.codePage;
    plat::SetTypingCodePage(g_typingPage);
    std::string typed;
    uint32_t missing = 0;
    cp::FromUtf8(FieldText(field), g_typingPage, typed, missing);
    g_typed = typed;
    g_typedStart = typed;
    MenuEditorTexts.keysOff = true;
}

void TextsAction(const char* a) {
    if (!a[0]) return;
    if (!std::strcmp(a, "procEditName")) StartTyping(0);
    else if (!std::strcmp(a, "procEditDescription")) StartTyping(1);
    else if (!std::strcmp(a, "procEditAuthor")) StartTyping(2);
    else if (!std::strcmp(a, "procLanguage")) {
        StoreTyped();
        ++g_textsLanguage;
    } else if (!std::strcmp(a, "procClose")) {
        StoreTyped();
        SwitchScreen(SCREEN_EDITOR);
    }
}

bool TextsTyping(uint32_t message, uint32_t p1) {
    if (g_typing < 0) return false;
    if (message == Msg::Char) {
        const unsigned char ch = static_cast<unsigned char>(p1 & 0xFF);
        if (ch >= ' ' && ch != 0x7F && g_typed.size() < 60) g_typed += static_cast<char>(ch);
        return true;
    }
    if (message != Msg::KeyDown) return false;
    if (p1 == static_cast<uint32_t>(Vk::Back)) {
        if (!g_typed.empty()) g_typed.pop_back();
    } else if (p1 == static_cast<uint32_t>(Vk::Return)) {
        StoreTyped();
    } else if (p1 == static_cast<uint32_t>(Vk::Escape)) {
        EndTyping();  // as it was
    }
    return true;
}

void DrawTextsScreen() {
    DrawMenuScene(SharedDevice);
    CMenu& m = MenuEditorTexts;
    m.Draw();
    const std::vector<std::string> langs = TextLanguages();
    const std::string language = TextsLanguage();
    DrawText(m, "txtLanguageName", kWhite, TEXT_CENTRE | TEXT_AS_GIVEN, LanguageTitle(language).c_str(), 0.3f);
    const char* const anchors[3] = {"txtName", "txtDescription", "txtAuthor"};
    for (int f = 0; f < 3; ++f) {
        if (g_typing == f) {
            std::string shown = g_typed;
            if ((plat::Milliseconds() / 400) % 2 == 0) shown += '_';
            DrawText(m, anchors[f], 0xFFFFE060u, TEXT_AS_GIVEN, shown.c_str(), 0.5f);
            continue;
        }
        const std::string own = FieldText(f);
        if (!own.empty() || f == 2) {
            DrawText(m, anchors[f], kWhite, TEXT_AS_GIVEN, ShownText(own).c_str(), 0.5f);
        } else if (g_session) {
            // none of its own: what players of this language see instead, dimmed
            const formats::CampaignIni& ini = g_session->Campaign().ini;
            const std::string inherited =
                f == 0 ? formats::CampaignName(ini, language) : formats::CampaignDescription(ini, language);
            DrawText(m, anchors[f], kInherited, TEXT_AS_GIVEN, ShownText(inherited).c_str(), 0.5f);
        }
    }
}

}  // namespace

// ---- the screens' entry points ------------------------------------------------------

std::vector<EditorChoice> EditorChoices() {
    std::vector<EditorChoice> out;
    const std::vector<Campaign>& installed = InstalledCampaigns();
    const std::vector<std::string> made = editor::MadeCampaigns();
    auto own = [&](const Campaign& c) {
        return !c.inDataFolder && !c.zip && std::find(made.begin(), made.end(), c.fileName) != made.end();
    };
    // the player's own first: edited where they are
    for (size_t i = 0; i < installed.size(); ++i) {
        const Campaign& c = installed[i];
        if (!own(c) || c.problem == CampaignProblem::Unreadable || c.problem == CampaignProblem::NoIni ||
            c.problem == CampaignProblem::BadIni || c.problem == CampaignProblem::SameId ||
            !formats::ValidCampaignId(c.fileName))
            continue;
        EditorChoice e;
        e.own = true;
        e.campaign = static_cast<int>(i);
        e.name = CampaignShownName(c).c_str();
        out.push_back(e);
    }
    for (int t = 1; t <= 3; ++t) {
        EditorChoice e;
        e.gameType = t;
        e.name = Translated(GameTypeNames[t - 1]).c_str();
        out.push_back(e);
    }
    for (size_t i = 0; i < installed.size(); ++i) {
        const Campaign& c = installed[i];
        if (own(c) || c.problem == CampaignProblem::Unreadable || c.problem == CampaignProblem::NoIni ||
            c.problem == CampaignProblem::BadIni || c.problem == CampaignProblem::NoMission)
            continue;
        EditorChoice e;
        e.campaign = static_cast<int>(i);
        e.name = CampaignShownName(c).c_str();
        out.push_back(e);
    }
    return out;
}

void OpenEditorChooser() {
    if (!LoadEditorMenus()) {
        ShowNotice("The level editor cannot be opened.");
        return;
    }
    RefreshCampaigns();
    g_choosePage = 0;
    MenuEditorChoose.ResetFocus();
    SwitchScreen(SCREEN_EDITOR_CHOOSE);
    UpdateChooseRows();
}

bool IsEditorScreen(int screen) {
    return screen == SCREEN_EDITOR_CHOOSE || screen == SCREEN_EDITOR || screen == SCREEN_EDITOR_LEVELS ||
           screen == SCREEN_EDITOR_TEXTS;
}

namespace {

bool IsKey(uint32_t message, uint32_t p1, int vk) { return message == Msg::KeyDown && p1 == static_cast<uint32_t>(vk); }

// The edit screen's keys; true when one was used.
bool EditKey(uint32_t p1) {
    if (!g_session) return false;
    const bool shift = plat::IsKeyDown(Vk::Shift);
    switch (static_cast<int>(p1)) {
    case Vk::Left: g_column = std::max(0, g_column - 1); break;
    case Vk::Right: g_column = std::min(GRID_SIZE - 1, g_column + 1); break;
    case Vk::Up: g_row = std::max(0, g_row - 1); break;
    case Vk::Down: g_row = std::min(GRID_SIZE - 1, g_row + 1); break;
    case Vk::Return:
    case Vk::Space: UseTool(g_column, g_row, false); break;
    case Vk::Tab: g_tool = static_cast<EditorTool>((static_cast<int>(g_tool) + (shift ? kEditorTools - 1 : 1)) % kEditorTools); g_endPending = false; break;
    case Vk::Delete: RemovePicked(); break;
    case Vk::Prior: ShowLevel(g_level - 1); break;
    case Vk::Next: ShowLevel(g_level + 1); break;
    case Vk::Add:
    case Vk::OemPlus: ChangePicked(0, shift ? 0.5f : 1.0f, false); break;
    case Vk::Subtract:
    case Vk::OemMinus: ChangePicked(0, shift ? -0.5f : -1.0f, false); break;
    case 'Z': UndoRedo(false); break;
    case 'Y': UndoRedo(true); break;
    case 'S': Save(); break;
    case 'P': StartTestPlay(); break;
    case 'V': g_preview = !g_preview; break;
    case 'K': ChangePicked(shift ? -1 : 1, 0, false); break;
    case 'R': ChangePicked(0, 0, true); break;
    case 'B': NextTexture(0); break;
    case 'F': NextTexture(1); break;
    case 'W': NextTexture(2); break;
    case 'E':
        g_tries = EnemyTries{};
        g_tries.running = true;
        g_tries.revision = g_session->Revision();
        g_tries.level = g_level;
        break;
    case 'L': g_levelsPage = g_level / kLevelRows; SwitchScreen(SCREEN_EDITOR_LEVELS); UpdateLevelRows(); break;
    case 'C': OpenTexts(); break;
    default:
        if (p1 >= '1' && p1 < '1' + kEditorTools) {
            g_tool = static_cast<EditorTool>(p1 - '1');
            g_endPending = false;
            break;
        }
        return false;
    }
    ClampSelection();
    return true;
}

void EditAction(const char* a) {
    if (!a[0] || !g_session) return;
    if (!std::strncmp(a, "procTool", 8)) {
        const int t = std::atoi(a + 8) - 1;
        if (t >= 0 && t < kEditorTools) g_tool = static_cast<EditorTool>(t);
        g_endPending = false;
    } else if (!std::strcmp(a, "procUndo")) UndoRedo(false);
    else if (!std::strcmp(a, "procRedo")) UndoRedo(true);
    else if (!std::strcmp(a, "procSave")) Save();
    else if (!std::strcmp(a, "procTestPlay")) StartTestPlay();
    else if (!std::strcmp(a, "procPreview")) g_preview = !g_preview;
    else if (!std::strcmp(a, "procLevels")) {
        g_levelsPage = g_level / kLevelRows;
        SwitchScreen(SCREEN_EDITOR_LEVELS);
        UpdateLevelRows();
    } else if (!std::strcmp(a, "procTexts")) OpenTexts();
    else if (!std::strcmp(a, "procCreatures")) EditKey('E');
    else if (!std::strcmp(a, "procClose")) AskLeave();
}

}  // namespace

bool EditorMessage(const MenuMessage& packet, uint32_t message, uint32_t p1, int32_t p2) {
    (void)p2;
    const bool escape = IsKey(message, p1, Vk::Escape);
    switch (CurrentScreen) {
    case SCREEN_EDITOR_CHOOSE: {
        if (escape) {
            ChooseAction("procClose");
            return true;
        }
        if (IsKey(message, p1, Vk::Next) || IsKey(message, p1, Vk::Prior)) {
            ChooseAction(p1 == static_cast<uint32_t>(Vk::Next) ? "procPageNext" : "procPagePrevious");
            return true;
        }
        UpdateChooseRows();
        ChooseAction(MenuEditorChoose.HandleMessage(packet));
        return true;
    }
    case SCREEN_EDITOR: {
        if (!g_session) {
            SwitchScreen(SCREEN_MAIN_MENU);
            return true;
        }
        // the preview fills the window: a key of its own, Esc, a click or the
        // pad's Accept or Back goes back to the board; nothing else acts
        // unseen under it
        if (g_preview) {
            const bool back = escape || IsKey(message, p1, 'V') || IsKey(message, p1, Vk::Return) ||
                              message == Msg::LButtonDown || message == Msg::RButtonDown ||
                              (message == Msg::PadButtonDown && (p1 == Pad::Accept || p1 == Pad::Back));
            if (back) {
                g_preview = false;
                Changed();
            }
            return true;
        }
        if (escape) {
            if (g_endPending) g_endPending = false;
            else AskLeave();
            Changed();
            return true;
        }
        // the pad: the d-pad and Accept are the arrows and Enter; Start the next tool
        if (message == Msg::PadButtonDown && p1 == Pad::Start) {
            EditKey(Vk::Tab);
            return true;
        }
        if (message == Msg::KeyDown) {
            EditKey(p1);
            Changed();
            return true;
        }
        // the mouse: on the board it draws (held: a stroke, one step), the right button picks
        int c = 0, r = 0;
        const bool onBoard = CellAtPoint(packet.cursorX, packet.cursorY, c, r);
        if (message == Msg::LButtonDown && onBoard) {
            g_column = c;
            g_row = r;
            g_session->BeginStroke();
            g_stroke = true;
            UseTool(c, r, false);
            Changed();
            return true;
        }
        if (message == Msg::MouseMove && g_stroke) {
            if (!plat::IsKeyDown(Vk::LButton)) {
                g_session->EndStroke();
                g_stroke = false;
            } else if (onBoard && (c != g_column || r != g_row)) {
                // a quick drag skips cells between two mouse reports: the
                // stroke paints every cell on the line between them
                const int dc = std::abs(c - g_column), dr = std::abs(r - g_row);
                const int steps = std::max(dc, dr);
                const int fromC = g_column, fromR = g_row;
                for (int k = 1; k <= steps; ++k) {
                    g_column = fromC + ((c - fromC) * k * 2 + (c > fromC ? steps : -steps)) / (2 * steps);
                    g_row = fromR + ((r - fromR) * k * 2 + (r > fromR ? steps : -steps)) / (2 * steps);
                    UseTool(g_column, g_row, true);
                }
                g_column = c;
                g_row = r;
                Changed();
            }
            return true;
        }
        if (message == Msg::LButtonUp && g_stroke) {
            g_session->EndStroke();
            g_stroke = false;
            return true;
        }
        if (message == Msg::RButtonDown && onBoard) {
            g_column = c;
            g_row = r;
            const LevelData& L = *Shown();
            g_pick = Pick::None;
            if (editor::EnemyAt(L, c, r) >= 0) g_pick = Pick::Enemy, g_pickIndex = editor::EnemyAt(L, c, r);
            else if (editor::BonusAt(L, c, r) >= 0) g_pick = Pick::Bonus, g_pickIndex = editor::BonusAt(L, c, r);
            else if (editor::BridgeAt(L, c, r) >= 0) g_pick = Pick::Bridge, g_pickIndex = editor::BridgeAt(L, c, r);
            return true;
        }
        EditAction(MenuEditor.HandleMessage(packet));
        Changed();
        return true;
    }
    case SCREEN_EDITOR_LEVELS: {
        if (escape) {
            LevelsAction("procClose");
            return true;
        }
        UpdateLevelRows();
        LevelsAction(MenuEditorLevels.HandleMessage(packet));
        Changed();
        return true;
    }
    case SCREEN_EDITOR_TEXTS: {
        if (TextsTyping(message, p1)) {
            Changed();
            return true;
        }
        if (escape) {
            TextsAction("procClose");
            return true;
        }
        TextsAction(MenuEditorTexts.HandleMessage(packet));
        Changed();
        return true;
    }
    default: return false;
    }
}

void EditorUpdate() {
    // typing belongs to the texts screen alone
    if (g_typing >= 0 && CurrentScreen != SCREEN_EDITOR_TEXTS) EndTyping();
    if (g_testPlaying && CurrentScreen == SCREEN_GAME_END) EndTestPlay();
    if (g_testPlaying && CurrentScreen == SCREEN_MAIN_MENU) EndTestPlay();
    FollowTestPlayPause();
    // the creatures' tries: one a frame, so the screen never waits for them
    if (g_tries.running && g_session && CurrentScreen == SCREEN_EDITOR) {
        const LevelData* L = Shown();
        if (!L || g_tries.revision != g_session->Revision() || g_tries.level != g_level) {
            g_tries = EnemyTries{};
        } else {
            EnemyCheckOptions eo;
            eo.tries = 1;
            eo.firstSeed = 1 + g_tries.tried;
            eo.levelNumber = g_level + 1;
            const EnemyFairness e = CheckLevelEnemies(*L, eo);
            ++g_tries.tried;
            g_tries.clean += e.clean;
            g_tries.finished += e.finished;
            if (g_tries.tried >= kEnemyTries) {
                g_tries.running = false;
                g_tries.done = true;
            }
        }
    }
}

void DrawEditorScreens() {
    switch (CurrentScreen) {
    case SCREEN_EDITOR_CHOOSE: {
        DrawMenuScene(SharedDevice);
        UpdateChooseRows();
        CMenu& m = MenuEditorChoose;
        m.Draw();
        const std::vector<EditorChoice> all = EditorChoices();
        const std::string remembered = Sprites.GetFontName();
        for (int row = 0; row < kChooseRows; ++row) {
            const int k = g_choosePage * kChooseRows + row;
            if (k >= static_cast<int>(all.size())) break;
            const EditorChoice& e = all[static_cast<size_t>(k)];
            const MenuButton* b = ButtonOf(m, Name("btnRow", row + 1).c_str());
            if (!b) continue;
            Sprites.DrawString(b->xc, b->yc, Fit(e.name.c_str(), TEXT_CENTRE | TEXT_AS_GIVEN, 0.036f, b->width - 0.9f * b->height),
                               kWhite, TEXT_CENTRE | TEXT_AS_GIVEN, e.name.c_str());
            const FixedText<24> anchor = Name("txtRowKind", row + 1);
            DrawText(m, anchor.c_str(), e.own ? kFair : kInfo, TEXT_AS_GIVEN,
                     Translated(e.own ? "Edit it" : "Copy it into a new one").c_str(), 0.3f);
        }
        if (ChoosePages() > 1) {
            FixedText<32> page;
            page.format("%d / %d", g_choosePage + 1, ChoosePages());
            DrawText(m, "txtPage", kWhite, TEXT_CENTRE | TEXT_AS_GIVEN, page.c_str());
        }
        (void)remembered;
        break;
    }
    case SCREEN_EDITOR: DrawEditScreen(); break;
    case SCREEN_EDITOR_LEVELS: DrawLevelsScreen(); break;
    case SCREEN_EDITOR_TEXTS: DrawTextsScreen(); break;
    default: break;
    }
}

bool EditorTestPlaying() { return g_testPlaying; }

void EndTestPlay() {
    if (!g_testPlaying) return;
    if (GameRecorder.Active()) GameRecorder.Finish(GameCompleted ? REPLAY_END_LAST : REPLAY_END_QUIT);
    ReplayFinishedHook = g_keptReplayHook;
    GameType = g_keptGameType;
    g_testPlaying = false;
    MenuPause.ShowElement("btnSave", true);
    MenuPause.ShowElement("btnLoad", true);
    if (GameCompleted) Say("Test play: the level was finished.");
    else if (Player.lives == 0) Say("Test play: every life was lost.");
    else Say("Test play ended.");
    SceneBrightness = 1;
    CameraLift = 0;
    EndFade = 1;
    SwitchScreen(g_session ? SCREEN_EDITOR : SCREEN_MAIN_MENU);
}

void FollowTestPlayPause() {
    if (!g_testPlaying) return;
    MenuPause.ShowElement("btnSave", false);
    MenuPause.ShowElement("btnLoad", false);
}

namespace {
void RecoveryAccepted() {
    std::string folder, why;
    int level = 0;
    editor::EditedCampaign c;
    if (!LoadEditorMenus() || !editor::ReadRecovery(folder, level, c, why)) {
        LogMessage(("WARNING: level editor: the recovery file cannot be read: " + why).c_str());
        return;
    }
    RefreshCampaigns();
    StartEditing(folder, std::move(c), level, false);
    // what was recovered is not what is saved: unsaved until it is
    g_session->MarkUnsaved();
    g_recoveryRevision = g_session->Revision();
    Say("Your unsaved changes are back.");
    FixedText<512> line;
    line.format("Level editor: unsaved changes of campaigns\\%s recovered", folder.c_str());
    LogMessage(line.c_str());
}
void RecoveryDropped() { editor::RemoveRecovery(); }
}  // namespace

void OfferEditorRecovery() {
    if (!editor::RecoveryExists()) return;
    ShowQuestion("Restore your unsaved level editing?", "The game ended before the campaign was saved.",
                 RecoveryAccepted, RecoveryDropped);
}

const editor::EditSession* EditorSession() { return g_session.get(); }
const std::string& EditorFolder() { return g_folder; }
int EditorLevel() { return g_level; }
void EditorCursor(int& column, int& row) {
    column = g_column;
    row = g_row;
}
std::string EditorLanguageTitle(const std::string& section) { return LanguageTitle(section).c_str(); }

bool EditorPreviewShown() { return g_preview; }

EditorTool EditorToolNow() { return g_tool; }
const editor::LiveVerdict& EditorVerdict() {
    RefreshVerdict();
    return g_verdict;
}
const Replay& LastTestPlay() { return g_lastTestPlay; }
bool EditorCreatureTries(uint32_t& tried, uint32_t& clean, uint32_t& finished) {
    tried = g_tries.tried;
    clean = g_tries.clean;
    finished = g_tries.finished;
    return g_tries.done;
}
int TestPlays() { return g_testPlays; }
std::string EditorStatusLine(int i) { return i == 0 ? SelectionText() : std::string(g_saidText.c_str()); }

std::vector<const char*> EditorScreenTexts() {
    return {"Level %1 of %2", "unsaved", "Fair level", "Tight level", "Cannot be finished",
            "Walk: %1 s of 60 s, %2 s to spare", "Crystals out of reach: %1",
            "A button or a bridge does not connect.", "Creatures: %1 of %2 tries won, %3 finished",
            "Bridge (length %1), lowered by its button", "Bridge (length %1), down from the start",
            "%1 after %2 s, at a random place", "%1 after %2 s", "Crystals: %1", "Textures: %1, %2, %3",
            "Bridge made.", "A bridge joins two cells of one row or column.", "Now choose the bridge's other end.",
            "Make a bridge first.", "A level holds 20 of them at most.", "Done again.", "Taken back.", "Saved.",
            "The campaign could not be saved.", "Your changes are kept until you quit.", "Leave without saving?",
            "Your changes since the last save are lost.", "Test play: the level was finished.",
            "Test play: every life was lost.", "Test play ended.", "Restore your unsaved level editing?",
            "The game ended before the campaign was saved.", "Your unsaved changes are back.", "Edit it",
            "Copy it into a new one", "Copy of %1", "My Campaign", "The campaign could not be copied.",
            "The level editor cannot be opened.", "Level %1", "EditorPreview"};
}
