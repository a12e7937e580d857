// Players' campaigns through the whole application (the scripted window, the
// shipped data set, campaigns made by the test): the select screen lists
// them after the shipped three, in pages, each that cannot be played greyed
// with its reason; one plays with its own files, keeps its own high scores,
// saves and loads, and its replay verifies; one removed or changed is told
// of on loading and watching, and nothing is written then.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/campaign_play.h"
#include "app/replay_screen.h"
#include "app/select_screen.h"
#include "app/slot_screen.h"
#include "core/settings.h"
#include "fixtures/app/app_driver.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "persist/campaign_scores.h"
#include "persist/replay_file.h"
#include "persist/saved_game_info.h"
#include "persist/saved_games.h"
#include "platform/campaign_files.h"
#include "platform/files.h"
#include "support/campaigns.h"
#include "support/temp_dir.h"
#include "ui/language_choice.h"
#include "ui/menus.h"
#include "ui/message_box.h"

namespace fs = std::filesystem;

namespace {

const std::string kGameDir = QV_GAME_DIR;

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file of the folder (links not followed) and its bytes: what a run
// wrote, or did not.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink()) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().filename() != "applog.htm")
            out[fs::relative(it->path(), folder).string()] = FileText(it->path().string());
    }
    return out;
}

class AppCampaigns : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::CopyDataSet(dir.Path());
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
        fs::create_directories(dir.File("campaigns"));
        // "Rings" stands in for the grass floor with the ice picture
        ice = FileText(kGameDir + "/Graphics/slab_ice.bmp");
        grass = FileText(kGameDir + "/Graphics/slab_grass.bmp");
        ASSERT_TRUE(qvtest::WriteCampaignFolder(dir.File("campaigns/rings"), "rings", "Rings", qvtest::FairMission(),
                                                {{"Graphics/slab_grass.bmp", ice}}));
    }
    void TearDown() override {
        game.Stop();
        LeaveCampaign();
    }
    void Start() { game.Start(); }
    void TypeChars(const char* text) {
        for (const char* p = text; *p; ++p) game.Send(Msg::Char, static_cast<unsigned char>(*p), 0);
    }
    // Plays for `seconds` of frames of 16 ms, the right arrow held: crystals taken, points made.
    void PlayRight(float& t, float seconds) {
        plat::script::SetKeyHeld(Vk::Right, true);
        for (float end = t + seconds; t < end; t += 0.016f) game.Frame(t);
        plat::script::SetKeyHeld(Vk::Right, false);
    }
    int RowOf(const std::string& fileName) {
        for (size_t i = 0; i < InstalledCampaigns().size(); ++i)
            if (InstalledCampaigns()[i].fileName == fileName) return static_cast<int>(i);
        return -1;
    }
    // Opens the select screen and starts the installed campaign of that file.
    void StartCampaign(const std::string& fileName) {
        CurrentScreen = SCREEN_MAIN_MENU;
        game.Click(MenuMain, "procNewGame");
        ASSERT_EQ(CurrentScreen, SCREEN_SELECT_GAME);
        const int k = RowOf(fileName);
        ASSERT_GE(k, 0) << fileName;
        SetSelectPage((3 + k) / kSelectRows);
        FixedText<24> action;
        action.format("procCampaign%d", k + 1);
        game.Click(MenuSelectGame, action.c_str());
    }
    // Runs a process of the game in the test's folder; its exit code and output.
    int Quorvale(const std::string& args, std::string& out) {
        const std::string cmd = "cd '" + dir.Path() + "' && SDL_AUDIODRIVER=dummy '" + kGameDir + "/quorvale' " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        size_t n;
        out.clear();
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    qvtest::TempDir dir;
    apptest::Driver game;
    std::string ice, grass;
};

TEST_F(AppCampaigns, TheSelectScreenListsThemAfterTheShippedOnesInPagesWithTheirReasons) {
    const std::string fair = qvtest::FairMission();
    ASSERT_TRUE(qvtest::WriteCampaignZip(dir.File("campaigns/rings2.zip"), "rings-two", "Rings Two", fair, "rings2"));
    ASSERT_TRUE(qvtest::WriteZip(dir.File("campaigns/bomb.zip"),
                                 {{"campaign.ini", qvtest::CampaignIniText("bomb", "Free Levels")},
                                  {"mission.dat", fair},
                                  {"Graphics/slab_grass.bmp", std::string(8 << 20, '\0')}}));
    ASSERT_TRUE(qvtest::WriteZip(dir.File("campaigns/escape.zip"),
                                 {{"campaign.ini", qvtest::CampaignIniText("escape", "Escape")},
                                  {"mission.dat", fair},
                                  {"../../.profile", "x"}}));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir.File("campaigns/linkout"), "linkout", "Link Out", fair));
    fs::create_symlink("/etc/hostname", dir.File("campaigns/linkout/Graphics.bmp"));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(dir.File("campaigns/broken"), "broken", "Half Done", ""));
    Start();
    game.Click(MenuMain, "procNewGame");
    ASSERT_EQ(CurrentScreen, SCREEN_SELECT_GAME);
    game.Frame(3);  // drawn once, every row
    // the shipped three, then the installed ones by their file names: nine, two pages
    ASSERT_EQ(InstalledCampaigns().size(), 6u);
    EXPECT_EQ(SelectPageCount(), 2);
    EXPECT_EQ(SelectPage(), 0);
    struct Row {
        int page, row;
        const char* name;
        bool playable;
        const char* facts;  // part of the upper line
        const char* line;   // part of the lower line
    } rows[] = {
        {0, 0, "Baby Trip", true, "10 levels \xB7 by Quorvale", "slow creatures"},
        {0, 2, "Big Adventure", true, "20 levels", "tight mazes"},
        {0, 3, "bomb.zip", false, "A zip bomb, far too large unpacked:", "Graphics/slab_grass.bmp"},
        {0, 4, "Half Done", false, "It has no mission.dat.", "broken"},
        {1, 0, "escape.zip", false, "A name in it leads out of it:", "../../.profile"},
        {1, 1, "linkout", false, "A link in it leads out of it:", "Graphics.bmp"},
        {1, 2, "Rings", true, "2 levels \xB7 by A Tester", ""},
        {1, 3, "Rings Two", true, "2 levels", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetSelectPage(r.page);
        const SelectRow shown = SelectRowAt(r.row);
        EXPECT_TRUE(shown.shown);
        EXPECT_STREQ(shown.name.c_str(), r.name);
        EXPECT_EQ(shown.playable, r.playable);
        EXPECT_NE(std::string(shown.facts.c_str()).find(r.facts), std::string::npos) << shown.facts.c_str();
        EXPECT_NE(std::string(shown.line.c_str()).find(r.line), std::string::npos) << shown.line.c_str();
        // a campaign that cannot be played has no button to press
        FixedText<16> button;
        button.format("btnRow%d", r.row + 1);
        EXPECT_EQ(game.Find(MenuSelectGame, button.c_str())->hidden, r.playable ? 0 : 1);
    }
    SetSelectPage(1);
    EXPECT_FALSE(SelectRowAt(4).shown);
    EXPECT_EQ(game.Find(MenuSelectGame, "btnRow5")->hidden, 1);
    EXPECT_EQ(game.Find(MenuSelectGame, "btnRow3")->action, "procCampaign5");
    // the pages turn by the arrows (the mouse), Page Up and Down, and the keys' focus
    game.Click(MenuSelectGame, "procPagePrevious");
    EXPECT_EQ(SelectPage(), 0);
    EXPECT_EQ(game.Find(MenuSelectGame, "btnPagePrevious")->hidden, 1);
    game.Key(Vk::Next);
    EXPECT_EQ(SelectPage(), 1);
    game.Key(Vk::Prior);
    EXPECT_EQ(SelectPage(), 0);
    for (int i = 0; i < 4; ++i) game.Key(Vk::Down);  // Baby Trip, Nice Journey, Big Adventure, the arrow
    EXPECT_EQ(apptest::Driver::Focused(MenuSelectGame), "btnPageNext");
    game.Key(Vk::Return);
    EXPECT_EQ(SelectPage(), 1);
    game.PressPad(Pad::Back);  // the pad's back: the main menu, as Back
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    // in the player's language, with a campaign's name as it stands
    ASSERT_TRUE(SelectLanguage("DEUTSCH"));
    game.Click(MenuMain, "procNewGame");
    SetSelectPage(1);
    EXPECT_STREQ(SelectRowAt(0).facts.c_str(), "Ein Name darin f\xFChrt hinaus:");
    EXPECT_STREQ(SelectRowAt(2).facts.c_str(), "2 Stufen \xB7 von A Tester");
    SetSelectPage(0);
    EXPECT_STREQ(SelectRowAt(0).best.c_str(), "Noch kein Rekord");
    game.Frame(4);
}

TEST_F(AppCampaigns, OnePlaysWithItsFilesKeepsItsScoresSavesLoadsAndItsReplayVerifies) {
    Start();
    const std::string shippedScores = dir.Read("scores.ini");
    StartCampaign("rings");
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(GameType, kCampaignGameType);
    EXPECT_TRUE(CampaignEntered());
    EXPECT_EQ(CurrentCampaign.Id(), "rings");
    EXPECT_EQ(LevelCount, 2u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile("Graphics\\slab_grass.bmp", bytes));
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == ice) << "the campaign's floor while it is played";
    float t = 3;
    PlayRight(t, 4);

    // saved in slot 1: games.dat keeps its layout, games.ini names the campaign
    game.Key(Vk::Escape);
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot1");
    game.Key('R');
    game.Key(Vk::Return);
    ASSERT_EQ(CurrentScreen, SCREEN_PAUSE);
    EXPECT_EQ(fs::file_size(dir.File("games.dat")), static_cast<uintmax_t>(kSavedFileBytes));
    ASSERT_EQ(ReadSavedGames(), 1);
    EXPECT_EQ(SavedGames[0].gameType, kCampaignGameType);
    EXPECT_EQ(SavedGames[0].level, 1);
    ReadSavedGameInfo();
    EXPECT_EQ(SavedGameInfo[0].campaignId, "rings");
    EXPECT_EQ(SavedGameInfo[0].campaignMission, CurrentCampaign.missionChecksum);

    // ended with the crystals' points: they go into the campaign's own table
    const uint32_t score = Score;
    ASSERT_GT(score, 0u);
    game.Click(MenuPause, "procEnd");
    game.Click(MenuMessageBox, "procYes");
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);
    game.Frame(t + 4);
    ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    EXPECT_EQ(HighScores.currentTable, kCampaignTable);
    EXPECT_EQ(HighScores.campaignId, "rings");
    TypeChars("Zed");
    game.Key(Vk::Return);
    EXPECT_EQ(HighScores.nameEntry, 0);
    EXPECT_EQ(BestCampaignScore("rings"), score);
    EXPECT_EQ(dir.Read("scores.ini"), shippedScores);  // the shipped tables untouched
    bool given = false;
    EXPECT_STREQ(ShownScoreTitle(given).c_str(), "Rings");
    EXPECT_TRUE(given);
    // its replay names it, and is linked to its entry
    const std::string replay = ReplayOfEntry(kCampaignTable, 0);
    ASSERT_FALSE(replay.empty());
    Replay r;
    std::string why;
    ASSERT_TRUE(ReadReplayFile(replay.c_str(), r, why)) << why;
    EXPECT_EQ(r.start.gameType, kCampaignGameType);
    EXPECT_EQ(r.start.campaignId, "rings");

    // off its game, the game's own files come back
    game.Frame(t + 5);
    EXPECT_FALSE(CampaignEntered());
    ASSERT_TRUE(plat::ReadWholeFile("Graphics\\slab_grass.bmp", bytes));
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == grass);
    // the arrows go from the campaign's table to the shipped ones and back
    game.Click(MenuHighScores, "procPrevious");
    EXPECT_EQ(GameType, 3);
    EXPECT_EQ(HighScores.currentTable, 2);
    game.Click(MenuHighScores, "procNext");
    EXPECT_EQ(GameType, kCampaignGameType);
    EXPECT_EQ(HighScores.Current()[0].score, score);
    game.Click(MenuHighScores, "procNext");  // the last table: it stays
    EXPECT_EQ(GameType, kCampaignGameType);

    // loaded from the main menu: the campaign's files in use again, the level as saved
    game.Click(MenuHighScores, "procClose");
    game.Click(MenuMain, "procLoadGame");
    game.Click(MenuLoad, "procSlot1");
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    EXPECT_EQ(GameType, kCampaignGameType);
    EXPECT_TRUE(CampaignEntered());
    EXPECT_EQ(CurrentLevel, 1u);
    game.Stop();

    // the replay reproduces in a run of its own
    std::string out;
    EXPECT_EQ(Quorvale("--replay '" + replay + "' --verify", out), 0) << out;
    EXPECT_NE(out.find("reproduced"), std::string::npos) << out;
}

TEST_F(AppCampaigns, ARemovedOrChangedCampaignIsToldOnLoadingAndWatchingAndNothingIsWritten) {
    Start();
    StartCampaign("rings");
    ASSERT_EQ(CurrentScreen, SCREEN_PLAYING);
    float t = 3;
    PlayRight(t, 3);
    game.Key(Vk::Escape);
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot1");
    game.Key(Vk::Return);
    ASSERT_GT(Score, 0u);
    game.Click(MenuPause, "procEnd");
    game.Click(MenuMessageBox, "procYes");
    game.Frame(t + 4);
    ASSERT_EQ(CurrentScreen, SCREEN_HIGH_SCORES);
    TypeChars("Ann");
    game.Key(Vk::Return);
    const std::string replay = ReplayOfEntry(kCampaignTable, 0);
    ASSERT_FALSE(replay.empty());
    game.Frame(t + 5);
    const Campaign played = CurrentCampaign;
    const std::string kept = dir.File("kept-rings");

    struct Case {
        const char* what;
        void (*change)(const std::string& dir, const std::string& kept);
        const char* load;   // the notice on loading
        const char* watch;  // the message on watching
        const char* verify;  // --verify's words
    } cases[] = {
        {"removed", [](const std::string& d, const std::string& k) { fs::rename(d + "/campaigns/rings", k); },
         "The campaign of this saved game is not installed.", "The campaign of this replay is not installed.",
         "is not installed"},
        {"changed",
         [](const std::string& d, const std::string&) {
             std::ofstream(d + "/campaigns/rings/mission.dat", std::ios::app) << "; a level retuned\r\n";
         },
         "The campaign of this saved game has changed.", "The campaign of this replay has changed.", "has changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (fs::exists(kept)) fs::rename(kept, dir.File("campaigns/rings"));
        c.change(dir.Path(), kept);
        const std::map<std::string, std::string> before = Snapshot(dir.Path());
        // loading the save: told, and the slot screen stays
        CurrentScreen = SCREEN_MAIN_MENU;
        game.Click(MenuMain, "procLoadGame");
        game.Click(MenuLoad, "procSlot1");
        EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
        ASSERT_TRUE(MessageBoxShown());
        EXPECT_STREQ(MessageBoxLine(0), c.load);
        game.Key(Vk::Return);
        EXPECT_FALSE(CampaignEntered());
        // watching its high score's replay: told under the table
        game.Key(Vk::Escape);
        game.Click(MenuMain, "procHighScores");
        GameType = kCampaignGameType;
        CurrentCampaign = played;
        SelectScoreTable();
        UpdateWatchButtons();
        game.Click(MenuHighScores, "procWatch1");
        EXPECT_FALSE(Watching());
        EXPECT_STREQ(WatchProblem(), c.watch);
        EXPECT_FALSE(CampaignEntered());
        game.Frame(t + 6);
        // and nothing of the player's files changed
        EXPECT_TRUE(Snapshot(dir.Path()) == before);
        game.Click(MenuHighScores, "procClose");
    }
    game.Stop();
    std::string out;
    EXPECT_EQ(Quorvale("--replay '" + replay + "' --verify", out), 2) << out;
    EXPECT_NE(out.find("has changed"), std::string::npos) << out;
}

}  // namespace
