// The level editor through the whole application (the scripted window, the
// shipped data set), by its own keys, clicks and pad presses: a level drawn
// from empty is judged fair, test-played and finished by the data set's bot
// and comes back with its undo history; saved, it is a campaign the select
// screen lists and the game plays; the level list, the campaign's texts, a
// copy of a shipped campaign; unsaved changes asked about only when there
// are some; and a real process killed in the middle of editing loses at most
// its last change.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/campaign_play.h"
#include "app/editor_screen.h"
#include "app/select_screen.h"
#include "core/shell.h"
#include "editor/campaign_store.h"
#include "editor/mission_writer.h"
#include "fixtures/app/app_driver.h"
#include "fixtures/game/replay_bot.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "persist/replay_file.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "ui/language_choice.h"
#include "ui/menus.h"
#include "ui/message_box.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class AppEditor : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::CopyDataSet(dir.Path());
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=0\r\nbtnMusic=0\r\n");
        editor::RemoveRecovery();
    }
    void TearDown() override {
        game.Stop();
        LeaveCampaign();
    }
    void Keys(int vk, int times = 1) {
        for (int i = 0; i < times; ++i) game.Key(vk);
    }
    // Opens the editor on a new campaign of the player's.
    void NewCampaign() {
        game.Click(MenuMain, "procLevelEditor");
        ASSERT_EQ(CurrentScreen, SCREEN_EDITOR_CHOOSE);
        game.Click(MenuEditorChoose, "procNewCampaign");
        ASSERT_EQ(CurrentScreen, SCREEN_EDITOR);
        ASSERT_NE(EditorSession(), nullptr);
    }
    // The level drawn by the editor's keys from the empty new level: a
    // corridor along the top, down the right side, over a gap on a bridge
    // lowered by a button on the way, and back along row 12; a time bonus
    // on the way and a blob that comes late.
    void DrawLevel() {
        int c = 0, r = 0;
        EditorCursor(c, r);
        ASSERT_EQ(c, 1);
        ASSERT_EQ(r, 1);
        game.Key('1');  // path
        for (int i = 0; i < 14; ++i) {
            game.Key(Vk::Right);
            game.Key(Vk::Return);
        }
        for (int i = 0; i < 7; ++i) {
            game.Key(Vk::Down);
            game.Key(Vk::Return);
        }
        Keys(Vk::Down, 4);  // (15, 12): the gap of rows 9..11 between
        game.Key(Vk::Return);
        for (int i = 0; i < 5; ++i) {
            game.Key(Vk::Left);
            game.Key(Vk::Return);
        }
        // the level cannot be finished yet: the crystals beyond the gap
        EXPECT_EQ(EditorVerdict().verdict, LevelVerdict::CannotBeFinished);
        EXPECT_GT(EditorVerdict().check.unreachable, 0);
        EXPECT_FALSE(EditorVerdict().cells.empty()) << "the crystals out of reach are shown";
        // the bridge from (15, 8) to (15, 12), then its button at (5, 1)
        game.Key('5');
        Keys(Vk::Right, 5);
        Keys(Vk::Up, 4);
        game.Key(Vk::Return);
        Keys(Vk::Down, 4);
        game.Key(Vk::Return);
        ASSERT_EQ(EditorSession()->Level(0)->bridgeCount, 1u) << EditorStatusLine(1);
        EXPECT_EQ(EditorStatusLine(1), "Bridge made.");
        game.Key('6');
        Keys(Vk::Up, 11);
        Keys(Vk::Left, 10);
        game.Key(Vk::Return);
        EXPECT_EQ(EditorSession()->Level(0)->bridges[0].hasButton, 1);
        EXPECT_EQ(EditorStatusLine(1), "") << "said of the bridge, not of its button";
        // a time bonus at (8, 1), a blob at (10, 12) after 40 s
        game.Key('7');
        Keys(Vk::Right, 3);
        game.Key(Vk::Return);
        game.Key('8');
        Keys(Vk::Right, 2);
        Keys(Vk::Down, 11);
        game.Key(Vk::Return);
        Keys(Vk::OemPlus, 40);
        ASSERT_EQ(EditorSession()->Level(0)->enemyCount, 1u);
        EXPECT_EQ(EditorSession()->Level(0)->enemies[0].time, 40.0f);
        EXPECT_EQ(EditorStatusLine(0), "Blob after 40 s");
    }
    // Plays the current level with the data set's bot until the screen changes.
    void PlayByBot(float& t, ScreenId until, float seconds) {
        for (float end = t + seconds; t < end && CurrentScreen != until; t += 0.016f) {
            if (CurrentScreen == SCREEN_PLAYING) gametest::HoldDirection(gametest::BotStep());
            game.Frame(t);
        }
        gametest::HoldDirection(DIR_NONE);
    }

    qvtest::TempDir dir;
    apptest::Driver game;
};

TEST_F(AppEditor, ALevelDrawnFromEmptyIsFairTestPlaysIsFinishedByTheBotAndComesBackAsItWas) {
    game.Start();
    NewCampaign();
    const std::string folder = EditorFolder();
    EXPECT_TRUE(fs::exists(dir.File("campaigns/" + folder + "/mission.dat"))) << "made at once";
    DrawLevel();
    const editor::LiveVerdict& v = EditorVerdict();
    EXPECT_EQ(v.verdict, LevelVerdict::Fair) << v.reason;
    EXPECT_EQ(v.check.unreachable, 0);
    EXPECT_TRUE(v.check.walked);
    EXPECT_EQ(v.check.crystals, 28);
    game.Frame(1);  // drawn: the board, the verdict

    // test play from where the cursor is, and back
    int c0 = 0, r0 = 0;
    EditorCursor(c0, r0);
    const size_t steps = EditorSession()->UndoSteps();
    const LevelData drawn = *EditorSession()->Level(0);
    game.Key('P');
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_TRUE(EditorTestPlaying());
    float t = 2;
    PlayByBot(t, SCREEN_EDITOR, 80);
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR) << "the level's end is the way back";
    EXPECT_FALSE(EditorTestPlaying());
    EXPECT_EQ(LastTestPlay().end.completed, 1) << "finished by the bot";
    EXPECT_EQ(LastTestPlay().end.reason, REPLAY_END_COMPLETED);
    EXPECT_GT(LastTestPlay().events.size(), 100u);
    {
        // the recording kept beside the player's files reads back as the game's replays do
        Replay kept;
        std::string whyNot;
        ASSERT_TRUE(ReadReplayFile("editor-testplay.rpl", kept, whyNot)) << whyNot;
        EXPECT_EQ(kept.end.completed, 1);
        EXPECT_EQ(kept.events.size(), LastTestPlay().events.size());
        EXPECT_EQ(kept.start.gameType, kCampaignGameType);
    }
    EXPECT_EQ(EditorStatusLine(1), "Test play: the level was finished.");
    int c1 = 0, r1 = 0;
    EditorCursor(c1, r1);
    EXPECT_EQ(c1, c0);
    EXPECT_EQ(r1, r0);
    EXPECT_EQ(EditorStatusLine(0), "Blob after 40 s") << "the selection as it was";
    EXPECT_EQ(EditorSession()->UndoSteps(), steps) << "the undo history as it was";
    EXPECT_TRUE(editor::SameLevel(*EditorSession()->Level(0), drawn));
    // Esc in a second test play comes back as well, and undo goes on from there
    game.Key('P');
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    game.Frame(t += 0.5f);
    game.Key(Vk::Escape);
    EXPECT_EQ(CurrentScreen, SCREEN_EDITOR);
    game.Key('Z');
    EXPECT_EQ(EditorSession()->Level(0)->enemies[0].time, 39.0f) << "the last change taken back";
    game.Key('Y');
    EXPECT_EQ(EditorSession()->Level(0)->enemies[0].time, 40.0f);

    // saved: the game's reader gives back the level, the select screen lists it
    EXPECT_TRUE(EditorSession()->Dirty());
    game.Key('S');
    EXPECT_FALSE(EditorSession()->Dirty());
    EXPECT_FALSE(editor::RecoveryExists()) << "nothing left to recover once saved";
    const std::string mission = FileText(dir.File("campaigns/" + folder + "/mission.dat"));
    EXPECT_EQ(mission, editor::MissionText(EditorSession()->Campaign().levels));
    std::vector<LevelData> read;
    std::string why;
    ASSERT_TRUE(editor::ReadMissionLevels(("campaigns\\" + folder + "\\mission.dat").c_str(), read, why)) << why;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(editor::SameLevel(read[0], drawn));
    // nothing unsaved: Back leaves at once
    game.Click(MenuEditor, "procClose");
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);

    // a made campaign is a campaign: listed, played, finished
    game.Click(MenuMain, "procNewGame");
    ASSERT_EQ(CurrentScreen, SCREEN_SELECT_GAME);
    int row = -1;
    for (size_t i = 0; i < InstalledCampaigns().size(); ++i)
        if (InstalledCampaigns()[i].fileName == folder) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(InstalledCampaigns()[row].Playable()) << CampaignProblemText(InstalledCampaigns()[row]);
    EXPECT_EQ(InstalledCampaigns()[row].levelCount, 1u);
    ASSERT_TRUE(StartCampaignGame(InstalledCampaigns()[row]));
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(GameType, kCampaignGameType);
    PlayByBot(t, SCREEN_GAME_END, 80);
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);
    EXPECT_EQ(GameCompleted, 1);
    game.Frame(t + 4);
    EXPECT_EQ(CurrentScreen, SCREEN_HIGH_SCORES) << "its score is offered to its own table";
}

TEST_F(AppEditor, UnsavedChangesAreAskedAboutOnlyWhenThereAreSomeAndTheMouseAndPadDraw) {
    game.Start();
    NewCampaign();
    // no change: Esc leaves without a question
    game.Key(Vk::Escape);
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    // the same campaign again, chosen in the list: the player's own, edited where it is
    game.Click(MenuMain, "procLevelEditor");
    const std::vector<EditorChoice> choices = EditorChoices();
    ASSERT_FALSE(choices.empty());
    EXPECT_TRUE(choices[0].own);
    EXPECT_EQ(choices[0].name, "My Campaign");
    for (const EditorChoice& e : choices) {
        if (e.gameType == 0 && e.campaign >= 0 && !e.own) {
            EXPECT_NE(InstalledCampaigns()[e.campaign].fileName, "");
        }
    }
    game.Click(MenuEditorChoose, "procChoose1");
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR);
    EXPECT_FALSE(EditorSession()->Dirty());
    // a stroke of the mouse: one step however many cells
    auto cellX = [](int c) { return static_cast<int>((0.035f + (c + 0.5f) * (0.78f / 17) * 600 / 800) * 800); };
    auto cellY = [](int r) { return static_cast<int>((0.1f + (r + 0.5f) * (0.78f / 17)) * 600); };
    game.ClickAt(cellX(3), cellY(5));
    plat::script::SetKeyHeld(Vk::LButton, true);
    for (int c = 4; c <= 9; ++c) game.MoveTo(cellX(c), cellY(5));
    plat::script::SetKeyHeld(Vk::LButton, false);
    game.Send(Msg::LButtonUp, 0, MakePointParam(cellX(9), cellY(5)));
    for (int c = 3; c <= 9; ++c) EXPECT_EQ(EditorSession()->Level(0)->map[c][5], CELL_PATH) << c;
    EXPECT_EQ(EditorSession()->UndoSteps(), 1u);
    // a quick drag reports the mouse only now and then: every cell between
    // two reports is drawn too (a straight run, then a slant)
    game.ClickAt(cellX(9), cellY(6));
    plat::script::SetKeyHeld(Vk::LButton, true);
    game.MoveTo(cellX(9), cellY(14));
    game.MoveTo(cellX(13), cellY(10));
    plat::script::SetKeyHeld(Vk::LButton, false);
    game.Send(Msg::LButtonUp, 0, MakePointParam(cellX(13), cellY(10)));
    for (int r = 6; r <= 14; ++r) EXPECT_EQ(EditorSession()->Level(0)->map[9][r], CELL_PATH) << r;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(EditorSession()->Level(0)->map[9 + k][14 - k], CELL_PATH) << k;
    EXPECT_EQ(EditorSession()->Level(0)->map[10][10], editor::kCellGap) << "only the line is drawn";
    EXPECT_EQ(EditorSession()->UndoSteps(), 2u);
    game.Click(MenuEditor, "procUndo");
    EXPECT_EQ(EditorSession()->Level(0)->map[9][10], editor::kCellGap);
    EXPECT_EQ(EditorSession()->UndoSteps(), 1u);
    // the pad: the d-pad moves, Accept draws, Start takes the next tool
    int c = 0, r = 0;
    EditorCursor(c, r);
    game.PressPad(Pad::Down);
    game.PressPad(Pad::Start);  // wall
    EXPECT_EQ(EditorToolNow(), EditorTool::Wall);
    game.PressPad(Pad::Accept);
    EXPECT_EQ(EditorSession()->Level(0)->map[c][r + 1], CELL_BLOCK);
    EXPECT_EQ(EditorSession()->UndoSteps(), 2u);
    // changes: Esc asks; No stays; undoing both is as saved again
    game.Key(Vk::Escape);
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "Leave without saving?");
    game.Click(MenuMessageBox, "procNo");
    EXPECT_EQ(CurrentScreen, SCREEN_EDITOR);
    EXPECT_TRUE(editor::RecoveryExists()) << "every change is kept";
    game.Click(MenuEditor, "procUndo");
    game.Click(MenuEditor, "procUndo");
    EXPECT_FALSE(EditorSession()->Dirty());
    EXPECT_FALSE(editor::RecoveryExists());
    game.Key(Vk::Escape);
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(AppEditor, KindsTimesPlacesTexturesAndTheCreaturesTriesByKeys) {
    game.Start();
    const LevelData menuBoard = Levels[1];
    NewCampaign();
    DrawLevel();
    // the blob selected: K makes it the next kind, - takes a second off, Del removes it
    game.Key('K');
    EXPECT_EQ(EditorSession()->Level(0)->enemies[0].kind, 2);
    EXPECT_EQ(EditorStatusLine(0), "Hopper after 40 s");
    game.Key(Vk::OemMinus);
    EXPECT_EQ(EditorSession()->Level(0)->enemies[0].time, 39.0f);
    // the bonus picked by the right button: a random place, then back
    auto cellX = [](int c) { return static_cast<int>((0.035f + (c + 0.5f) * (0.78f / 17) * 600 / 800) * 800); };
    auto cellY = [](int r) { return static_cast<int>((0.1f + (r + 0.5f) * (0.78f / 17)) * 600); };
    plat::script::MoveMouse(cellX(8), cellY(1));
    game.Send(Msg::RButtonDown, kMouseRButton, MakePointParam(cellX(8), cellY(1)));
    EXPECT_EQ(EditorStatusLine(0), "Time after 0 s");
    game.Key('R');
    EXPECT_EQ(EditorSession()->Level(0)->bonuses[0].randomPlace, 1);
    EXPECT_EQ(EditorStatusLine(0), "Time after 0 s, at a random place");
    game.Key('K');
    EXPECT_EQ(EditorSession()->Level(0)->bonuses[0].kind, 5) << "a shield";
    game.Key(Vk::Delete);
    EXPECT_EQ(EditorSession()->Level(0)->bonusCount, 0u);
    // the floor: the next of the data set's slab pictures, a file the game finds
    const std::string before = EditorSession()->Level(0)->textures[1].name.c_str();
    game.Key('F');
    const std::string after = EditorSession()->Level(0)->textures[1].name.c_str();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.rfind("slab_", 0), 0u) << after;
    EXPECT_TRUE(plat::FileExists(("Graphics\\" + after).c_str())) << after;
    EXPECT_EQ(EditorVerdict().verdict, LevelVerdict::Fair);
    // the creatures' tries run one a frame; a change stops them
    game.Key('E');
    uint32_t tried = 0, clean = 0, finished = 0;
    for (int f = 0; f < 8; ++f) game.Frame(1 + f * 0.02f);
    EXPECT_FALSE(EditorCreatureTries(tried, clean, finished));
    EXPECT_EQ(tried, 8u);
    for (int f = 8; f < 20; ++f) game.Frame(1 + f * 0.02f);
    EXPECT_TRUE(EditorCreatureTries(tried, clean, finished));
    EXPECT_EQ(tried, 16u);
    EXPECT_GE(finished, 8u) << "a hopper coming after 39 s does not stop a 10 s walk";
    game.Key('W');
    game.Frame(2);
    EXPECT_FALSE(EditorCreatureTries(tried, clean, finished));
    EXPECT_EQ(tried, 0u);
    // the preview fills the window: keys act on nothing under it, and V, Esc,
    // a click or the pad goes back to the board (Esc does not ask to leave)
    const struct {
        uint32_t message, p1;
    } backs[] = {{Msg::KeyDown, 'V'}, {Msg::KeyDown, Vk::Escape}, {Msg::LButtonDown, kMouseLButton},
                 {Msg::PadButtonDown, Pad::Back}};
    for (const auto& back : backs) {
        game.Key('V');
        ASSERT_TRUE(EditorPreviewShown());
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        EditorCursor(c0, r0);
        const size_t steps = EditorSession()->UndoSteps();
        game.Key(Vk::Right);
        game.Key('Z');
        game.Frame(2.1f);
        EditorCursor(c1, r1);
        EXPECT_EQ(c1, c0);
        EXPECT_EQ(EditorSession()->UndoSteps(), steps);
        game.Send(back.message, back.p1, back.message == Msg::LButtonDown ? MakePointParam(cellX(5), cellY(5)) : 0);
        EXPECT_FALSE(EditorPreviewShown()) << back.message << " " << back.p1;
        EXPECT_EQ(CurrentScreen, SCREEN_EDITOR);
        EXPECT_FALSE(MessageBoxShown());
        EXPECT_EQ(EditorSession()->UndoSteps(), steps) << "the click that ends the preview draws nothing";
    }
    // every one of these changes undoes
    for (int i = 0; i < 7; ++i) game.Key('Z');
    EXPECT_EQ(EditorSession()->Level(0)->enemies[0].kind, 1);
    EXPECT_EQ(EditorSession()->Level(0)->bonusCount, 1u);
    EXPECT_EQ(EditorSession()->Level(0)->textures[1].name.c_str(), before);
    // left: the board behind the menus is the game's own again, not the preview's
    game.Key(Vk::Escape);
    ASSERT_TRUE(MessageBoxShown());
    game.Click(MenuMessageBox, "procYes");
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    EXPECT_TRUE(editor::SameLevel(Levels[1], menuBoard));
}

TEST_F(AppEditor, TheLevelListAndTheCampaignsTextsAreChangesThatUndo) {
    game.Start();
    NewCampaign();
    game.Key('1');
    Keys(Vk::Right, 1);
    game.Key(Vk::Return);  // level 1 has two path cells
    game.Click(MenuEditor, "procLevels");
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR_LEVELS);
    game.Click(MenuEditorLevels, "procDuplicateLevel");
    game.Click(MenuEditorLevels, "procAddLevel");
    EXPECT_EQ(EditorSession()->LevelCountNow(), 3);
    EXPECT_EQ(EditorLevel(), 2);
    game.Click(MenuEditorLevels, "procMoveUp");
    EXPECT_EQ(EditorLevel(), 1);
    EXPECT_EQ(EditorSession()->Level(2)->map[2][1], CELL_PATH) << "the copy is now third";
    game.Click(MenuEditorLevels, "procLevel1");
    EXPECT_EQ(EditorLevel(), 0);
    game.Click(MenuEditorLevels, "procDeleteLevel");
    EXPECT_EQ(EditorSession()->LevelCountNow(), 2);
    game.Frame(1);
    game.Click(MenuEditorLevels, "procClose");
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR);
    // the texts: the name in English, typed
    game.Click(MenuEditor, "procTexts");
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR_TEXTS);
    game.Click(MenuEditorTexts, "procEditName");
    for (int i = 0; i < 11; ++i) game.Key(Vk::Back);
    game.Type("Rain Maze");
    game.Key(Vk::Return);
    game.Click(MenuEditorTexts, "procEditAuthor");
    game.Type("Ida");
    game.Key(Vk::Return);
    EXPECT_EQ(EditorSession()->Campaign().ini.common.name, "Rain Maze");
    EXPECT_EQ(EditorSession()->Campaign().ini.author, "Ida");
    // languages by their own names where the player's letters have them
    const struct {
        const char *player, *section, *shown;
    } titles[] = {{"ENGLISH", "FRANCAIS", "Fran\xE7" "ais"},  // Windows-1252
                  {"ENGLISH", "POLSKI", "Polski"},
                  {"ENGLISH", "RUSSKIY", "Russkiy"},  // no Cyrillic on a Western sheet
                  {"RUSSKIY", "RUSSKIY", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"},  // Windows-1251
                  {"RUSSKIY", "FRANCAIS", "Francais"}};
    for (const auto& t : titles) {
        SelectLanguage(t.player);
        EXPECT_EQ(EditorLanguageTitle(t.section), t.shown) << t.player << " " << t.section;
    }
    SelectLanguage("ENGLISH");
    // a language of its own: German
    game.Click(MenuEditorTexts, "procLanguage");
    game.Click(MenuEditorTexts, "procEditName");
    game.Type("Regen");
    game.Key(Vk::Return);
    ASSERT_EQ(EditorSession()->Campaign().ini.languages.size(), 1u);
    EXPECT_EQ(EditorSession()->Campaign().ini.languages[0].language, "DEUTSCH");
    EXPECT_EQ(EditorSession()->Campaign().ini.languages[0].name, "Regen");
    game.Frame(2);
    game.Key(Vk::Escape);
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR);
    // every change back: one level of one cell, the name as made
    while (EditorSession()->CanUndo()) game.Key('Z');
    EXPECT_EQ(EditorSession()->LevelCountNow(), 1);
    EXPECT_EQ(EditorSession()->Campaign().ini.common.name, "My Campaign");
    EXPECT_EQ(EditorSession()->Level(0)->map[2][1], editor::kCellGap);
    while (EditorSession()->CanRedo()) game.Key('Y');
    EXPECT_EQ(EditorSession()->LevelCountNow(), 2);
    EXPECT_EQ(EditorSession()->Campaign().ini.author, "Ida");
    game.Key('S');
    const Campaign saved = ReadCampaign(dir.File("campaigns/" + EditorFolder()));
    EXPECT_EQ(saved.ini.author, "Ida");
    EXPECT_EQ(formats::CampaignName(saved.ini, "DEUTSCH"), "Regen");
}

TEST_F(AppEditor, ATextTheTypingCannotGiveStaysWhenNothingIsTyped) {
    // a campaign of the player's with a Russian name written into campaign.ini by hand
    editor::EditedCampaign c;
    c.ini.id = "rus";
    c.ini.common.name = "Rus";
    c.ini.languages.push_back(formats::CampaignTexts{"RUSSKIY", "\xD0\x9B\xD0\xB5\xD1\x81", "", ""});
    c.levels.push_back(editor::NewLevel());
    std::string why;
    ASSERT_TRUE(editor::SaveCampaign("rus", c, why)) << why;
    ASSERT_TRUE(editor::NoteMadeCampaign("rus"));
    game.Start();
    game.Click(MenuMain, "procLevelEditor");
    ASSERT_TRUE(EditorChoices()[0].own);
    game.Click(MenuEditorChoose, "procChoose1");
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR);
    game.Key('C');
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR_TEXTS);
    // from the player's language (English) on to Russian
    const std::vector<std::string> langs = AvailableLanguages();
    const long from = std::find(langs.begin(), langs.end(), "ENGLISH") - langs.begin();
    const long to = std::find(langs.begin(), langs.end(), "RUSSKIY") - langs.begin();
    ASSERT_LT(to, static_cast<long>(langs.size()));
    for (long i = from; i != to; i = (i + 1) % static_cast<long>(langs.size()))
        game.Click(MenuEditorTexts, "procLanguage");
    game.Frame(1);
    game.Click(MenuEditorTexts, "procEditName");
    game.Key(Vk::Return);
    EXPECT_EQ(EditorSession()->Campaign().ini.languages[0].name, "\xD0\x9B\xD0\xB5\xD1\x81");
    EXPECT_FALSE(EditorSession()->Dirty());
    EXPECT_EQ(plat::TypingCodePage(), 1252);
    // a Russian player types in Russian: the window's characters are of the
    // font's page (1251) while a line takes typing, Windows-1252 again after
    SelectLanguage("RUSSKIY");
    game.Click(MenuEditorTexts, "procEditDescription");
    EXPECT_EQ(plat::TypingCodePage(), 1251);
    game.Type("\xCB\xE5\xF1 2");  // "Лес 2" in Windows-1251
    game.Key(Vk::Return);
    EXPECT_EQ(EditorSession()->Campaign().ini.languages[0].description, "\xD0\x9B\xD0\xB5\xD1\x81 2");
    EXPECT_EQ(plat::TypingCodePage(), 1252);
    game.Click(MenuEditorTexts, "procEditAuthor");
    EXPECT_EQ(plat::TypingCodePage(), 1251);
    game.Key(Vk::Escape);
    EXPECT_EQ(plat::TypingCodePage(), 1252) << "given back when typing is called off too";
    SelectLanguage("ENGLISH");
}

TEST_F(AppEditor, ACopyOfAShippedCampaignIsANewOneAndTheShippedFileStaysAsItWas) {
    const std::string shipped = FileText(dir.File("mission1.dat"));
    // the sample folder campaign, as a portable game has it beside the player's
    fs::create_directories(dir.File("campaigns"));
    fs::copy(std::string(QV_GAME_DIR) + "/campaigns/lantern-lane", dir.File("campaigns/lantern-lane"),
             fs::copy_options::recursive);
    const std::string sample = FileText(dir.File("campaigns/lantern-lane/mission.dat"));
    game.Start();
    game.Click(MenuMain, "procLevelEditor");
    int k = -1;
    const std::vector<EditorChoice> choices = EditorChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].gameType == 1) k = static_cast<int>(i);
    ASSERT_GE(k, 0);
    FixedText<24> action;
    action.format("procChoose%d", k + 1);
    game.Click(MenuEditorChoose, action.c_str());
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR) << (MessageBoxShown() ? MessageBoxLine(0) : "");
    EXPECT_EQ(EditorSession()->LevelCountNow(), 10);
    EXPECT_EQ(EditorSession()->Campaign().ini.common.name, "Copy of Baby Trip");
    EXPECT_EQ(EditorFolder(), "baby-trip");
    game.Key(Vk::Next);
    EXPECT_EQ(EditorLevel(), 1);
    game.Key(Vk::Return);  // a change to level 2 of the copy
    game.Key('S');
    EXPECT_EQ(FileText(dir.File("mission1.dat")), shipped);
    EXPECT_NE(FileText(dir.File("campaigns/baby-trip/mission.dat")), "");
    // an installed one with pictures of its own: copied with them, played with them
    game.Click(MenuEditor, "procClose");
    game.Click(MenuMain, "procLevelEditor");
    const std::vector<EditorChoice> again = EditorChoices();
    k = -1;
    for (size_t i = 0; i < again.size(); ++i)
        if (!again[i].own && again[i].campaign >= 0 &&
            InstalledCampaigns()[again[i].campaign].fileName == "lantern-lane")
            k = static_cast<int>(i);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 6) << "on the first page";
    action.format("procChoose%d", k + 1);
    game.Click(MenuEditorChoose, action.c_str());
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR) << (MessageBoxShown() ? MessageBoxLine(0) : "");
    EXPECT_EQ(EditorSession()->Campaign().ini.common.name, "Copy of Lantern Lane");
    EXPECT_EQ(EditorFolder(), "lantern-lane-2");
    EXPECT_EQ(FileText(dir.File("campaigns/lantern-lane-2/Graphics/sky_dusk.bmp")),
              FileText(std::string(QV_GAME_DIR) + "/campaigns/lantern-lane/Graphics/sky_dusk.bmp"));
    // the copy's verdicts are the campaign list's: every level playable
    const Campaign listed = ReadCampaign(dir.File("campaigns/lantern-lane-2"));
    EXPECT_TRUE(listed.Playable()) << CampaignProblemText(listed);
    for (int n = 0; n < EditorSession()->LevelCountNow(); ++n) {
        EXPECT_NE(EditorVerdict().verdict, LevelVerdict::CannotBeFinished) << "level " << n + 1;
        EXPECT_EQ(EditorVerdict().errors, 0) << "level " << n + 1 << ": " << EditorVerdict().reason;
        game.Key(Vk::Next);
    }
    game.Key('P');
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_TRUE(CampaignEntered()) << "its own pictures in the test play";
    game.Key(Vk::Escape);
    game.Frame(3);
    EXPECT_EQ(CurrentScreen, SCREEN_EDITOR);
    EXPECT_FALSE(CampaignEntered()) << "the game's own files again";
    EXPECT_EQ(FileText(dir.File("campaigns/lantern-lane/mission.dat")), sample) << "a shipped sample is only read";
}

// A real process of the game's application killed (SIGKILL) in the middle of
// editing: the recovery file holds every change it had made but the last at
// most, and the next start offers it back.
TEST_F(AppEditor, AKillInTheMiddleOfEditingLosesAtMostTheLastChange) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        apptest::Driver g;
        g.Start();
        g.Click(MenuMain, "procLevelEditor");
        g.Click(MenuEditorChoose, "procNewCampaign");
        g.Key('1');
        for (int n = 1; n <= 14 * 15; ++n) {
            // change n: the next cell of rows 1 to 15, columns 2 to 15, made a path
            if (n > 1 && (n - 1) % 14 == 0) {
                g.Key(Vk::Down);
                for (int i = 0; i < 13; ++i) g.Key(Vk::Left);
            } else {
                g.Key(Vk::Right);
            }
            g.Key(n % 2 ? Vk::Return : Vk::Space);
            const int done = static_cast<int>(EditorSession()->UndoSteps());
            if (::write(report[1], &done, sizeof done) != sizeof done) ::_exit(3);
        }
        // every change made before the kill came (a starved parent): wait for it
        for (;;) ::pause();
    }
    ::close(report[1]);
    int done = 0, last = 0;
    while (::read(report[0], &done, sizeof done) == sizeof done) {
        last = done;
        if (last >= 40) break;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // the child went on editing until the kill landed: its last report is the
    // last change it finished (on a busy machine many after the 40th)
    while (::read(report[0], &done, sizeof done) == sizeof done) last = done;
    ::close(report[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 40);
    ASSERT_TRUE(editor::RecoveryExists());
    std::string folder, why;
    int level = -1;
    editor::EditedCampaign recovered;
    ASSERT_TRUE(editor::ReadRecovery(folder, level, recovered, why)) << why;
    int paths = 0;
    for (int c = 0; c < 17; ++c)
        for (int r = 0; r < 17; ++r) paths += recovered.levels[0].map[c][r] == CELL_PATH;
    // the start cell, and one cell a change: every change reported, and the one under way at most
    EXPECT_GE(paths - 1, last);
    EXPECT_LE(paths - 1, last + 2);
    // the next start offers it back
    game.Start();
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "Restore your unsaved level editing?");
    game.Click(MenuMessageBox, "procYes");
    ASSERT_EQ(CurrentScreen, SCREEN_EDITOR);
    EXPECT_EQ(EditorFolder(), folder);
    EXPECT_TRUE(EditorSession()->Dirty());
    EXPECT_TRUE(editor::SameLevel(*EditorSession()->Level(0), recovered.levels[0]));
    game.Key('S');
    EXPECT_FALSE(editor::RecoveryExists());
}

}  // namespace
