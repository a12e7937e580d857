#include "app/slot_screen.h"

#include "app/campaign_play.h"

#include <cstdio>
#include <cstring>

#include "audio/wave_bank.h"
#include "core/fixed_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/utility.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "persist/saved_game_info.h"
#include "persist/saved_games.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

int LoadMode = 0;
int SlotTyping = 0;
// Counts from 0, while SlotOfAction and the anchor names count from 1. It keeps its value after
// EndTyping and means something only while SlotTyping is set.
int TypingSlot = 0;
int SlotNameSelected = 0;

namespace {
// A sample that is not in the bank is silent: FindSample gives -1, which PlaySample rejects as out
// of range.
void Play(const char* name) { PlaySample(FindSample(name), 0); }

// The bound keeps a record without a terminator from being read past its name field.
size_t NameLength(const SavedGameSlot& s) { return strnlen(s.name, kSlotNameBytes - 1); }

// A damaged or foreign record would start a campaign that does not exist, a
// level outside the table, or a game without lives that can never end.
bool Loadable(const SavedGameSlot& s) {
    return s.gameType >= 1 && s.gameType <= kCampaignGameType && s.level <= 50 && s.lives >= 1;
}

// The installed campaign a slot's game was saved in, with the same levels;
// null when it is gone (gone) or has changed (!gone).
const Campaign* CampaignOfSlot(int index, bool& gone) {
    gone = true;
    const SavedGameFacts& f = SavedGameInfo[index];
    if (f.campaignId.empty()) return nullptr;
    return MatchCampaign(InstalledCampaigns(), f.campaignId, f.campaignMission, f.campaignMissionSize, gone);
}

// Whether the slot's game can be started here; tells the player why not
// when `tell` (a player's campaign that is gone or changed).
bool SlotStartable(int index, bool tell) {
    const SavedGameSlot& s = SavedGames[index];
    if (s.level <= 0 || !Loadable(s)) return false;
    if (s.gameType != kCampaignGameType) return static_cast<uint32_t>(s.level) <= MissionLevelCount(s.gameType);
    RefreshCampaigns();  // as they are now
    bool gone = true;
    const Campaign* c = CampaignOfSlot(index, gone);
    if (!c) {
        if (tell && gone)
            ShowNotice("The campaign of this saved game is not installed.", "Install it again to go on with it.");
        else if (tell)
            ShowNotice("The campaign of this saved game has changed.",
                       "Its levels are not the ones the game was saved in.");
        return false;
    }
    return static_cast<uint32_t>(s.level) <= c->levelCount;
}

bool AnyCampaignSlot() {
    for (int i = 0; i < kSavedSlots; ++i)
        if (SavedGames[i].level > 0 && SavedGames[i].gameType == kCampaignGameType) return true;
    return false;
}
}  // namespace

void ReadSlots() {
    ReadSavedGames();
    ReadSavedGameInfo();
    if (AnyCampaignSlot()) RefreshCampaigns();  // the campaigns' names
}

void DescribeSlot(int slot, char* out, unsigned capacity) {
    if (!out || capacity == 0) return;
    out[0] = 0;
    if (slot < 0 || slot >= kSavedSlots || SavedGames[slot].level <= 0) return;
    const SavedGameSlot& s = SavedGames[slot];
    FixedText<128> campaign;
    if (s.gameType >= 1 && s.gameType <= 3) {
        const char* t = GetLanguageText(GameTypeNames[s.gameType - 1]);
        campaign.assign(t && t[0] ? t : GameTypeNames[s.gameType - 1]);
    } else if (s.gameType == kCampaignGameType && !SavedGameInfo[slot].campaignId.empty()) {
        // a player's campaign: its name when it is installed, else its id
        const Campaign* c = FindCampaign(InstalledCampaigns(), SavedGameInfo[slot].campaignId);
        campaign.assign(c && c->problem != CampaignProblem::Unreadable && c->problem != CampaignProblem::NoIni &&
                                !c->ini.id.empty()
                            ? CampaignShownName(*c).c_str()
                            : CampaignText(SavedGameInfo[slot].campaignId).c_str());
    } else {
        campaign = "?";
    }
    ComposedText text = ComposeText("SlotInfo", {campaign.c_str(), NumberText(s.level).c_str(),
                                                 NumberText(s.score).c_str(), NumberText(s.lives).c_str()});
    std::snprintf(out, capacity, "%s", text.c_str());
}

void DescribeSlotTime(int slot, char* out, unsigned capacity) {
    if (!out || capacity == 0) return;
    out[0] = 0;
    if (slot < 0 || slot >= kSavedSlots || SavedGames[slot].level <= 0 || SavedGameInfo[slot].savedAt <= 0) return;
    plat::LocalTime t;
    if (!plat::ToLocalTime(SavedGameInfo[slot].savedAt, t)) return;
    // Two digits with a leading zero, so March is "03" and five past nine is "09" and "05"; the
    // order of the parts is left to the "SlotTime" text.
    FixedText<8> mo, d, h, mi;
    mo.format("%02d", t.month);
    d.format("%02d", t.day);
    h.format("%02d", t.hour);
    mi.format("%02d", t.minute);
    ComposedText text = ComposeText("SlotTime", {NumberText(t.year).c_str(), mo.c_str(), d.c_str(), h.c_str(), mi.c_str()});
    std::snprintf(out, capacity, "%s", text.c_str());
}

namespace {
constexpr Color kSlotWhite = 0xFFFFFFFFu;
constexpr Color kSlotDetail = 0xFFC4D2F0u;     // the facts under the name
constexpr Color kSlotSelection = 0x904FC3E0u;  // behind a selected name

// The size that keeps a text within maxWidth (never above its own size).
float FittingSize(const char* text, float size, float maxWidth) {
    // A text 300 wide at size 20 with 240 to spare gets 20 * 240 / 300 = 16. With no positive room
    // the size is left alone, so it never becomes zero or negative.
    float w = TextWidth(text, size);
    return w > maxWidth && w > 0 && maxWidth > 0 ? size * maxWidth / w : size;
}
}  // namespace

void DrawSlotScreen() {
    DrawMenuScene(SharedDevice);
    (LoadMode ? MenuLoad : MenuSave).Draw();
    const CMenu& m = MenuLoad;
    for (int i = 0; i < kSavedSlots; ++i) {
        const SavedGameSlot& slot = SavedGames[i];
        FixedText<64> text;
        text.assign(slot.name, kSlotNameBytes);
        const bool typing = SlotTyping && TypingSlot == i;
        const bool selected = typing && SlotNameSelected && !text.empty();
        if (!typing && text.empty()) text = "....................";
        FixedText<64> shown(text.c_str());
        if (typing) shown.append(static_cast<int>(AppTime * 2) % 2 == 0 ? "_" : " ");
        FixedText<24> nameAnchor, infoAnchor, timeAnchor;
        nameAnchor.format("txtSlot%d", i + 1);
        infoAnchor.format("txtSlotInfo%d", i + 1);
        timeAnchor.format("txtSlotTime%d", i + 1);

        const float x = m.GetTextX(nameAnchor.c_str()), size = m.GetTextSize(nameAnchor.c_str());
        float y = m.GetTextY(nameAnchor.c_str());
        const bool rows = m.GetTextSize(infoAnchor.c_str()) > 0;  // a data set with the facts' places
        char info[256];
        DescribeSlot(i, info, sizeof info);
        // a slot without facts has its name in the middle of its bar
        if (rows && !info[0]) y = (y + m.GetTextY(infoAnchor.c_str())) / 2;
        if (selected) {
            float w = Sprites.TextWidth(size, TEXT_AS_TYPED, text.c_str());
            Sprites.DrawSprite(nullptr, x + w / 2, y, w + 0.01f, size * 1.1f, 0, 0, 1, 1, kSlotSelection,
                               SPRITE_BLEND);
        }
        Sprites.DrawString(x, y, size, kSlotWhite, TEXT_AS_TYPED, shown.c_str());  // a name, as typed
        if (!rows || !info[0]) continue;

        const float timeX = m.GetTextX(timeAnchor.c_str());
        const float infoX = m.GetTextX(infoAnchor.c_str()), infoSize = m.GetTextSize(infoAnchor.c_str());
        // composed from translated parts, and it may hold a campaign's own name:
        // drawn as it stands (never taken for a key or an image's name)
        Sprites.DrawString(infoX, m.GetTextY(infoAnchor.c_str()), FittingSize(info, infoSize, timeX - infoX),
                           kSlotDetail, TEXT_AS_GIVEN, info);
        char when[64];
        DescribeSlotTime(i, when, sizeof when);
        if (when[0])
            Sprites.DrawString(timeX, m.GetTextY(timeAnchor.c_str()), m.GetTextSize(timeAnchor.c_str()), kSlotDetail,
                               TEXT_RIGHT, when);
    }
}

namespace {
int SlotOfAction(const char* action) {
    for (int i = 1; i <= kSavedSlots; ++i) {
        FixedText<16> name;
        name.format("procSlot%d", i);
        // The result counts from 1 so that 0 can stand for an action that is no slot; callers
        // subtract 1 for the table.
        if (name == action) return i;
    }
    return 0;
}
}  // namespace

namespace {

// The name of the slot being typed into when it was clicked, for the question.
FixedText<kSlotNameBytes + 1> g_oldName;

void EndTyping() {
    SlotTyping = 0;
    SlotNameSelected = 0;
    g_oldName.clear();
}

void CommitSave() {
    SavedGameSlot& s = SavedGames[TypingSlot];
    s.gameType = LevelStartSnapshot.gameType;
    s.level = LevelStartSnapshot.level;
    s.score = LevelStartSnapshot.score;
    s.lives = LevelStartSnapshot.lives;
    const int slot = TypingSlot;
    EndTyping();
    if (WriteSavedGames() != 1) {
        // the file keeps the games it had: so does the screen, and it says so
        const int errnum = plat::LastReplaceErrno();
        ReadSlots();
        ShowNotice("The game could not be saved.", WriteFailureReason(errnum));
        return;
    }
    // a player's campaign's game is loaded only with that campaign: which it
    // is goes into the side file (games.dat has no room for it)
    const bool campaign = s.gameType == kCampaignGameType;
    if (!WriteSavedGameCampaign(slot, campaign ? CurrentCampaign.ini.id : std::string(),
                                campaign ? CurrentCampaign.missionChecksum : 0,
                                campaign ? CurrentCampaign.missionSize : 0) &&
        campaign) {
        const int errnum = plat::LastReplaceErrno();
        ReadSlots();
        ShowNotice("The game could not be saved.", WriteFailureReason(errnum));
        return;
    }
    const int64_t savedAt = plat::CalendarSeconds();
    // a failure only loses the date (logged), and with it the joining of
    // the replays of this game and of one loaded from the save
    if (WriteSavedGameInfo(slot, savedAt)) {
        LevelSnapshot saved;
        saved.gameType = s.gameType;
        saved.level = s.level;
        saved.score = s.score;
        saved.lives = s.lives;
        GameRecorder.NoteSave(SavedRecordCheck(SavedGames[slot]), savedAt, saved);
    }
    SwitchScreen(SCREEN_PAUSE);
    ShowHudNotice("Game saved");
}

void OverwriteDeclined() {
    EndTyping();
    ReadSlots();  // the old name comes back
}

// Starts the saved game of a slot (the table read just now).
void LoadSlot(int index) {
    ReadSavedGameInfo();  // for the table as read just now
    const SavedGameSlot s = SavedGames[index];
    const uint32_t record = SavedRecordCheck(s);
    const int64_t savedAt = SavedGameInfo[index].savedAt;
    const int32_t previousType = GameType;
    // a player's campaign: its files in use (it was checked just now); a
    // shipped one: the game's own
    if (s.gameType == kCampaignGameType) {
        const SavedGameFacts f = SavedGameInfo[index];
        std::string why;
        if (EnterNamedCampaign(f.campaignId, f.campaignMission, f.campaignMissionSize, why) != CampaignMatch::Entered) {
            ShowNotice("The campaign of this saved game has changed.",
                       "Its levels are not the ones the game was saved in.");
            return;
        }
    } else {
        LeaveCampaign();
    }
    GameType = s.gameType;
    GameRecorder.Finish(REPLAY_END_LOADED);  // the game in progress, if any, ends here
    if (NewGame() != 1) {  // that campaign's mission file gave no level
        GameType = previousType;
        ReadSavedGameInfo();
        return;
    }
    StartLevel(s.level);
    Score = s.score;
    Player.lives = s.lives;
    LevelStartSnapshot.score = s.score;
    LevelStartSnapshot.lives = s.lives;
    GameRecorder.Begin(1, record, savedAt);  // the save it came from: its replay joins this one
    ClearHudCaptions();
}

// The slot a question about loading over the running game is for.
int g_loadSlot = -1;

void LoadOverConfirmed() {
    const int index = g_loadSlot;
    g_loadSlot = -1;
    // the file may have changed while the question stood: the slot as it is now
    if (CurrentScreen != SCREEN_SLOTS || !LoadMode || index < 0 || ReadSavedGames() != 1) return;
    ReadSavedGameInfo();
    if (!SlotStartable(index, true)) return;
    LoadSlot(index);
}

void LoadOverDeclined() { g_loadSlot = -1; }

void AskToLoadOver(int index) {
    g_loadSlot = index;
    char facts[256];
    DescribeSlot(index, facts, sizeof facts);
    FixedText<256> what;
    if (SavedGames[index].name[0]) {
        what.assign(SavedGames[index].name, kSlotNameBytes);
        what.append(" \xB7 ");
    }
    what.append(facts);
    ShowQuestion(ComposeText("Load the game in slot %1?", {NumberText(index + 1).c_str()}).c_str(), what.c_str(),
                 LoadOverConfirmed, LoadOverDeclined, "The game you are playing ends.");
}

}  // namespace

void SlotScreenMessage(uint32_t message, uint32_t p1, int32_t p2) {
    MenuMessage packet = MakeMenuMessage(MainWindow, message, p1, p2);

    if (LoadMode) {
        FixedText<40> action;
        action = MenuLoad.HandleMessage(packet);
        int slot = SlotOfAction(action.c_str());
        if (slot && ReadSavedGames() == 1) ReadSavedGameInfo();
        if (slot && SavedGames[slot - 1].level > 0 && SlotStartable(slot - 1, true)) {
            if (PreviousScreen != SCREEN_MAIN_MENU) {
                // a game is running behind this screen: the player says whether it goes
                AskToLoadOver(slot - 1);
                return;
            }
            LoadSlot(slot - 1);
            return;
        }
        if (slot) ReadSavedGameInfo();  // the table was read again
        if (action == "procClose") SwitchScreen(PreviousScreen);
    } else if (!SlotTyping) {
        FixedText<40> action;
        action = MenuSave.HandleMessage(packet);
        int slot = SlotOfAction(action.c_str());
        if (slot) {
            SlotTyping = 1;
            TypingSlot = slot - 1;
            // a name already there is selected: typing starts it afresh
            SlotNameSelected = NameLength(SavedGames[TypingSlot]) > 0 ? 1 : 0;
            g_oldName.assign(SavedGames[TypingSlot].name, kSlotNameBytes);
            return;
        }
        if (action == "procClose") SwitchScreen(PreviousScreen);
    }

    int key = 0;
    if (message == Msg::RButtonDown) key = 27;
    else if (message == Msg::KeyDown) key = static_cast<int>(p1);

    if (SlotTyping) {
        SavedGameSlot& s = SavedGames[TypingSlot];
        size_t len = NameLength(s);
        if (key == 13) {
            Play("choose.wav");
            if (s.level > 0) {
                // a saved game is there: the player says whether it goes
                char facts[256];
                DescribeSlot(TypingSlot, facts, sizeof facts);
                FixedText<256> what;
                if (!g_oldName.empty()) {
                    what.assign(TypedText(g_oldName.c_str()).c_str());
                    what.append(" \xB7 ");
                }
                what.append(facts);
                ShowQuestion(ComposeText("Save over the game in slot %1?", {NumberText(TypingSlot + 1).c_str()}).c_str(),
                             what.c_str(), CommitSave, OverwriteDeclined);
                return;
            }
            CommitSave();
        } else if (key == 8) {
            if (SlotNameSelected && len > 0) {
                Play("change.wav");
                s.name[0] = 0;
                SlotNameSelected = 0;
            } else if (len > 0) {
                Play("change.wav");
                s.name[len - 1] = 0;
            }
        } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == ' ') {
            if (SlotNameSelected) {
                std::memset(s.name, 0, sizeof s.name);
                len = 0;
                SlotNameSelected = 0;
            }
            if (len < static_cast<size_t>(kSlotNameMax)) {
                char c = static_cast<char>(key);
                if (key >= 'A' && key <= 'Z') c = LetterWithCase(key);
                Play("change.wav");
                s.name[len] = c;
                s.name[len + 1] = 0;
            }
        } else if (key == Vk::Left || key == Vk::Right || key == Vk::Home || key == Vk::End) {
            SlotNameSelected = 0;  // the name stays; typing goes on at its end
        }
    }

    if (key == 27) {
        Play("choose.wav");
        if (PreviousScreen != SCREEN_MAIN_MENU) {
            EndTyping();
            ReadSlots();
            SwitchScreen(SCREEN_PAUSE);
        } else {
            SwitchScreen(SCREEN_MAIN_MENU);
        }
    }
}
