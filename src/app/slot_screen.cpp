#include "app/slot_screen.h"

#include <cstring>

#include "core/fixed_text.h"
#include "core/shell.h"
#include "core/utility.h"
#include "audio/wave_bank.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "persist/saved_games.h"
#include "platform/window.h"
#include "scene/camera.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

int LoadMode = 0;
int SlotTyping = 0;
int TypingSlot = 0;

namespace {
void Play(const char* name) { PlaySample(FindSample(name), 0); }

size_t NameLength(const SavedGameSlot& s) { return strnlen(s.name, kSlotNameBytes - 1); }

// A damaged or foreign record would start a campaign that does not exist, a
// level outside the table, or a game without lives that can never end.
bool Loadable(const SavedGameSlot& s) {
    return s.gameType >= 1 && s.gameType <= 3 && s.level <= 50 && s.lives >= 1;
}
}  // namespace

void DrawSlotScreen() {
    DrawMenuScene(SharedDevice);
    (LoadMode ? MenuLoad : MenuSave).Draw();
    for (int i = 0; i < kSavedSlots; ++i) {
        FixedText<64> text;
        text.assign(SavedGames[i].name, kSlotNameBytes);
        bool typing = SlotTyping && TypingSlot == i;
        if (!typing && text.empty()) text = "....................";
        if (typing) text.append(static_cast<int>(AppTime * 2) % 2 == 0 ? "_" : " ");
        FixedText<16> anchor;
        anchor.format("txtSlot%d", i + 1);
        Sprites.DrawString(MenuLoad.GetTextX(anchor.c_str()), MenuLoad.GetTextY(anchor.c_str()),
                           MenuLoad.GetTextSize(anchor.c_str()), 0xFFFFFFFF, 0, text.c_str());
    }
}

namespace {
int SlotOfAction(const char* action) {
    for (int i = 1; i <= kSavedSlots; ++i) {
        FixedText<16> name;
        name.format("procSlot%d", i);
        if (name == action) return i;
    }
    return 0;
}
}  // namespace

void SlotScreenMessage(uint32_t message, uint32_t p1, int32_t p2) {
    MenuMessage packet = MakeMenuMessage(MainWindow, message, p1, p2);

    if (LoadMode) {
        FixedText<40> action;
        action = MenuLoad.HandleMessage(packet);
        int slot = SlotOfAction(action.c_str());
        if (slot && ReadSavedGames() == 1 && SavedGames[slot - 1].level > 0 && Loadable(SavedGames[slot - 1]) &&
            static_cast<uint32_t>(SavedGames[slot - 1].level) <= MissionLevelCount(SavedGames[slot - 1].gameType)) {
            const SavedGameSlot s = SavedGames[slot - 1];
            const int32_t previousType = GameType;
            GameType = s.gameType;
            GameRecorder.Finish(REPLAY_END_LOADED);  // the game in progress, if any, ends here
            if (NewGame() != 1) {  // that campaign's mission file gave no level
                GameType = previousType;
                return;
            }
            StartLevel(s.level);
            Score = s.score;
            Player.lives = s.lives;
            LevelStartSnapshot.score = s.score;
            LevelStartSnapshot.lives = s.lives;
            GameRecorder.Begin(1);
            return;
        }
        if (action == "procClose") SwitchScreen(PreviousScreen);
    } else if (!SlotTyping) {
        FixedText<40> action;
        action = MenuSave.HandleMessage(packet);
        int slot = SlotOfAction(action.c_str());
        if (slot) {
            SlotTyping = 1;
            TypingSlot = slot - 1;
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
            s.gameType = LevelStartSnapshot.gameType;
            s.level = LevelStartSnapshot.level;
            s.score = LevelStartSnapshot.score;
            s.lives = LevelStartSnapshot.lives;
            WriteSavedGames();
            SlotTyping = 0;
            SwitchScreen(SCREEN_PAUSE);
        } else if (key == 8) {
            if (len > 0) {
                Play("change.wav");
                s.name[len - 1] = 0;
            }
        } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == ' ') {
            if (len < static_cast<size_t>(kSlotNameMax)) {
                char c = static_cast<char>(key);
                if (key >= 'A' && key <= 'Z') c = LetterWithCase(key);
                Play("change.wav");
                s.name[len] = c;
                s.name[len + 1] = 0;
            }
        }
    }

    if (key == 27) {
        Play("choose.wav");
        if (PreviousScreen != SCREEN_MAIN_MENU) {
            SlotTyping = 0;
            ReadSavedGames();
            SwitchScreen(SCREEN_PAUSE);
        } else {
            SwitchScreen(SCREEN_MAIN_MENU);
        }
    }
}
