// The level editor's model and files: the mission writer against the
// game's reader (every shipped level, awkward records), undo and redo of a
// long random edit sequence, what counts as unsaved, saving, the recovery
// file, and the live verdict against the mission checker.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "editor/campaign_store.h"
#include "editor/edit_model.h"
#include "editor/live_verdict.h"
#include "editor/mission_writer.h"
#include "game/campaign.h"
#include "game/level_check.h"
#include "platform/files.h"
#include "support/campaigns.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Levels and whole campaigns are sent through the editor's writer, undo history and store, and
// what comes back is compared with what went in. The EditorFiles tests work in a temporary folder,
// so relative names such as back.dat and campaigns/drawn land there, while shipped data is reached
// through this path, which has to be absolute because the current directory changes. Levels go
// from MissionText through ReadBack to SameLevel. The EditorHistory tests stay in memory and
// compare copies of the campaign with SameCampaign. Tests that step into the game folder have to
// step back before they write anything by a relative name.
const std::string kGameDir = QV_GAME_DIR;

// The shipped mission files: the three journeys and the sample campaign folder.
std::vector<std::string> ShippedMissions() {
    return {kGameDir + "/mission1.dat", kGameDir + "/mission2.dat", kGameDir + "/mission3.dat",
            kGameDir + "/campaigns/lantern-lane/mission.dat"};
}

// Binary mode keeps line ends as given, which the byte comparisons rely on. The stream closes on
// return, so a read that follows sees the whole text.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that is missing or cannot be opened gives an empty string and no failure, so a comparison
// with known bytes is what notices it.
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each call overwrites back.dat. A failed read is recorded but does not stop the test; the callers
// therefore assert the number of levels before they index into the result.
std::vector<LevelData> ReadBack(const std::string& text) {
    WriteText("back.dat", text);
    std::vector<LevelData> levels;
    std::string why;
    EXPECT_TRUE(editor::ReadMissionLevels("back.dat", levels, why)) << why;
    return levels;
}

class EditorFiles : public qvtest::TempDirTest {};

TEST_F(EditorFiles, EveryShippedLevelComesBackFromTheWriterAndTheTextIsByteStable) {
    for (const std::string& file : ShippedMissions()) {
        SCOPED_TRACE(file);
        std::vector<LevelData> levels;
        std::string why;
        ASSERT_TRUE(editor::ReadMissionLevels(file.c_str(), levels, why)) << why;
        ASSERT_GE(levels.size(), 2u);
        const std::string text = editor::MissionText(levels);
        const std::vector<LevelData> back = ReadBack(text);
        ASSERT_EQ(back.size(), levels.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_TRUE(editor::SameLevel(back[i], levels[i]));
            // the checker says of the written level what it says of the shipped one
            const LevelCheck a = CheckLevel(levels[i], LevelCheckOptions{int(i) + 1, {}, false, 0});
            // The level number counts from 1 and is the same for both checks, so a differing
            // verdict or walkCells can only come from the written text.
            const LevelCheck b = CheckLevel(back[i], LevelCheckOptions{int(i) + 1, {}, false, 0});
            EXPECT_EQ(a.verdict, b.verdict);
            EXPECT_EQ(a.walkCells, b.walkCells);
        }
        EXPECT_EQ(editor::MissionText(back), text) << "a second writing changes nothing";
        // every line within the reader's 79 characters
        std::istringstream lines(text);
        // getline takes off the newline but would leave a carriage return in the line, so 79
        // characters and that one make 80.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
}

// Each case spoils one fresh level, and all of them are written as a single mission, so a record
// that upset the reader would also disturb the levels after it. The position in cases is the
// level's index in back, which the checks at the end use: back[5] is the bridge without a button,
// back[6] the texture names.
TEST_F(EditorFiles, AwkwardRecordsAreWrittenAsTheReaderReadsThem) {
    struct Case {
        const char* what;
        void (*make)(LevelData&);
    } cases[] = {
        {"cell codes other than path and block", [](LevelData& L) { L.map[3][4] = 7; L.map[0][0] = 0xFFFFFFFF; }},
        {"a bonus at a random place with cells", [](LevelData& L) {
             L.bonuses[L.bonusCount++] = SpawnEntry{12.5f, 4, 1, 9, 9, 1};
         }},
        {"times that need every digit", [](LevelData& L) {
             // Neither 0.1 nor 1/3 is exact in binary. A float needs up to nine significant digits
             // to come back as the same value, and fewer would make the exact comparison of
             // back[2] fail.
             L.enemies[L.enemyCount++] = SpawnEntry{0.1f, 3, 0, 5, 5, 1};
             L.bonuses[L.bonusCount++] = SpawnEntry{1.0f / 3, 2, 0, 1, 1, 0};
             L.textures[1].repeat = 0.7f;
         }},
        {"a time that is no number", [](LevelData& L) { L.enemies[L.enemyCount++] = SpawnEntry{NAN, 1, 0, 2, 2, 0}; }},
        {"cells far off the board", [](LevelData& L) {
             // Two thousand million still fits a 32-bit int, whose top is 2147483647, so the
             // numbers are extreme without overflowing.
             L.bridges[L.bridgeCount++] = BridgeDef{-2000000000, 2000000000, 7, 7, 123456789, -5, 0, 1};
             L.playerColumn = -77777;
         }},
        {"a bridge without a button keeps its button cell", [](LevelData& L) {
             L.bridges[L.bridgeCount++] = BridgeDef{2, 6, 3, 3, 11, 12, 1, 0};
         }},
        {"texture names that are no word", [](LevelData& L) {
             // An empty name would leave nothing to read in its place, and a space would split a
             // name in two. The empty one comes back as the default texture of its slot.
             L.textures[0].name.assign("");
             L.textures[2].name.assign("two words.bmp");
         }},
        {"twenty entries of each", [](LevelData& L) {
             // Fills the arrays exactly to their capacity; one more entry would be written past
             // the end. Cells wrap at 17, so i = 16 gives column 16 and i = 17 gives column 0
             // again, while the bridges' button cells run on to i itself.
             for (int i = 0; i < MAX_LEVEL_ENTRIES; ++i) {
                 L.bonuses[L.bonusCount++] = SpawnEntry{float(i), 2 + i % 5, 1, i % 17, i / 2, 0};
                 L.enemies[L.enemyCount++] = SpawnEntry{float(i) * 1.5f, 1 + i % 5, 1, 16 - i % 17, i % 17, 0};
                 L.bridges[L.bridgeCount++] = BridgeDef{i % 17, i % 17, 0, 16, i, i, 0, i % 2};
             }
         }},
    };
    std::vector<LevelData> levels;
    for (const Case& c : cases) {
        LevelData L = editor::NewLevel();
        c.make(L);
        levels.push_back(L);
    }
    const std::string text = editor::MissionText(levels);
    const std::vector<LevelData> back = ReadBack(text);
    ASSERT_EQ(back.size(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The awkward values themselves are not expected back, only their canonical form: the cell
        // code 7, for one, returns as kCellGap.
        EXPECT_TRUE(editor::SameLevel(back[i], editor::CanonicalLevel(levels[i])));
        EXPECT_TRUE(editor::SameLevel(editor::CanonicalLevel(back[i]), back[i])) << "the reader gives canonical records";
    }
    EXPECT_EQ(back[0].map[3][4], editor::kCellGap);
    EXPECT_EQ(back[1].bonuses[0].randomPlace, 1);
    EXPECT_EQ(back[2].bonuses[0].time, 1.0f / 3);
    EXPECT_STREQ(back[6].textures[0].name.c_str(), editor::DefaultTexture(0));
    // The cell survives although the record's last value, 0, says there is no button, so an editor
    // user who brings the button back would find it where it was.
    EXPECT_EQ(back[5].bridges[0].buttonColumn, 11);
    EXPECT_EQ(back[5].bridges[0].lowered, 1);
    EXPECT_EQ(editor::MissionText(back), text);
}

// Snapshots of a whole campaign, compared field by field.
bool SameCampaign(const editor::EditedCampaign& a, const editor::EditedCampaign& b) {
    // Of the ini only the author and the common name are compared. That is enough for
    // RandomChange, which touches nothing there but the author; the saving test looks at the
    // languages by itself.
    if (a.levels.size() != b.levels.size() || a.ini.author != b.ini.author || a.ini.common.name != b.ini.common.name)
        return false;
    for (size_t i = 0; i < a.levels.size(); ++i)
        if (!editor::SameLevel(a.levels[i], b.levels[i])) return false;
    return true;
}

// One random change of every kind the editor makes.
void RandomChange(editor::EditSession& s, std::mt19937& rng, int& level) {
    // Gives 0 to n - 1, so n has to be at least 1; the level count meets this because the last
    // level cannot be deleted.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int n = s.LevelCountNow();
    level = pick(n);
    const int c = pick(17), r = pick(17);
    // Painting has four of the seventeen numbers, so it comes up most often. Many picks may be
    // refused, such as deleting the only level; the caller sees this by the unchanged number of
    // undo steps.
    switch (pick(17)) {
    case 0: case 1: case 2: case 3: s.PaintCell(level, c, r, static_cast<uint32_t>(pick(3))); break;
    case 4: s.SetStart(level, c, r); break;
    // Each end coordinate repeats the start's about half the time. With two free picks nearly
    // every bridge would be slanted, and AddBridge refuses those.
    case 5: s.AddBridge(level, c, r, pick(2) ? c : pick(17), pick(2) ? r : pick(17)); break;
    case 6: s.SetBridgeButton(level, pick(3), c, r); break;
    case 7: s.RemoveBridge(level, pick(3)); break;
    // Kinds run from 2 to 6 because 1, the crystal, is refused as a bonus. Times go from 0 to 59.5
    // in half seconds.
    case 8: s.AddBonus(level, SpawnEntry{float(pick(120)) / 2, 2 + pick(5), 0, c, r, pick(2)}); break;
    case 9: s.AddEnemy(level, SpawnEntry{float(pick(60)), 1 + pick(5), 0, c, r, 0}); break;
    case 10: s.SetEnemy(level, pick(3), SpawnEntry{float(pick(60)), 1 + pick(5), 0, c, r, 0}); break;
    case 11: s.SetTexture(level, pick(3), pick(2) ? "slab_ice.bmp" : "sky_ocean.bmp", float(1 + pick(6))); break;
    // n + 1 places are possible for n levels: 0 puts the new one first, n puts it last.
    case 12: s.InsertLevel(pick(n + 1), editor::NewLevel()); break;
    case 13: s.DuplicateLevel(level); break;
    case 14: s.DeleteLevel(level); break;
    case 15: {
        formats::CampaignIni ini = s.Campaign().ini;
        ini.author = "Author " + std::to_string(pick(1000));
        s.SetIni(ini);
        break;
    }
    case 16: s.MoveLevel(level, pick(n)); break;
    }
}

TEST(EditorHistory, UndoAndRedoOfALongRandomSequenceGiveBackEveryEarlierState) {
    editor::EditSession s;
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(2601);
    std::vector<editor::EditedCampaign> states{s.Campaign()};
    int level = 0;
    for (int i = 0; i < 3000; ++i) {
        const size_t before = s.UndoSteps();
        if (i % 97 == 0) {
            // a stroke: many cells, one step
            s.BeginStroke();
            // Paints columns 2 to 13 of row 5 in turn as block and path. Without the stroke around
            // them these could be up to twelve steps, and the count below would no longer match.
            for (int k = 0; k < 12; ++k) s.PaintCell(0, k + 2, 5, k % 2 ? CELL_PATH : CELL_BLOCK);
            s.EndStroke();
        } else {
            RandomChange(s, rng, level);
        }
        // A snapshot is taken only when a step was added, so states[k] is the campaign after k
        // steps and states[0] the one at the start.
        if (s.UndoSteps() != before) states.push_back(s.Campaign());
        // Fails if one change leaves two steps, or if the history drops old steps to stay within a
        // limit.
        ASSERT_EQ(s.UndoSteps() + 1, states.size());
    }
    // Keeps the test from passing on a sequence in which most changes were refused.
    ASSERT_GT(states.size(), 2000u);
    // all the way back, each state on the way
    for (size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(s.Undo());
        ASSERT_TRUE(SameCampaign(s.Campaign(), states[k - 1])) << "after undoing step " << k;
    }
    EXPECT_FALSE(s.Undo());
    // Nothing was ever saved here, so the campaign the session began with is what counts as saved.
    EXPECT_FALSE(s.Dirty());
    // and forward again
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(s.Redo());
        ASSERT_TRUE(SameCampaign(s.Campaign(), states[k])) << "after redoing step " << k;
    }
    EXPECT_FALSE(s.Redo());
    // half way back, then a new change: the steps taken back are gone
    for (int k = 0; k < 10; ++k) s.Undo();
    EXPECT_EQ(s.RedoSteps(), 10u);
    // Painting a cell with what it already holds is no change and would leave the redo steps
    // alone, so the opposite of the present value is chosen.
    ASSERT_TRUE(s.PaintCell(0, 8, 8, s.Level(0)->map[8][8] == CELL_PATH ? CELL_BLOCK : CELL_PATH));
    EXPECT_EQ(s.RedoSteps(), 0u);
}

TEST(EditorHistory, UnsavedMeansTheCampaignDiffersFromTheSavedOne) {
    editor::EditSession s;
    EXPECT_FALSE(s.Dirty());
    EXPECT_FALSE(s.PaintCell(0, 0, 0, CELL_BLOCK)) << "a change to what is there is none";
    EXPECT_FALSE(s.Dirty());
    ASSERT_TRUE(s.PaintCell(0, 2, 2, CELL_PATH));
    EXPECT_TRUE(s.Dirty());
    s.Undo();
    EXPECT_FALSE(s.Dirty()) << "back where it was opened";
    s.Redo();
    s.MarkSaved();
    EXPECT_FALSE(s.Dirty());
    // The saved point lies one step ahead now. Being unsaved is therefore not a matter of having
    // undo steps, but of standing somewhere else than the saved campaign.
    s.Undo();
    EXPECT_TRUE(s.Dirty()) << "the saved file has the cell";
    s.Redo();
    EXPECT_FALSE(s.Dirty());
    // refused changes change nothing and leave no step
    const size_t steps = s.UndoSteps();
    EXPECT_FALSE(s.AddBridge(0, 2, 2, 5, 6));   // neither one row nor one column
    EXPECT_FALSE(s.AddBridge(0, 2, 2, 2, 2));   // one cell
    EXPECT_FALSE(s.AddEnemy(0, SpawnEntry{0, 9, 0, 3, 3, 0}));
    EXPECT_FALSE(s.AddBonus(0, SpawnEntry{0, 1, 0, 3, 3, 0}));  // a crystal is no bonus
    EXPECT_FALSE(s.SetTexture(0, 1, "two words.bmp", 1));
    EXPECT_FALSE(s.DeleteLevel(0)) << "the last level stays";
    // The session has one level, index 0, and the board's columns end at 16, so this call and the
    // next each name a place just outside what exists.
    EXPECT_FALSE(s.PaintCell(3, 1, 1, CELL_PATH));
    EXPECT_FALSE(s.SetStart(0, 17, 0));
    EXPECT_EQ(s.UndoSteps(), steps);
    EXPECT_FALSE(s.Dirty());
}

TEST_F(EditorFiles, SavingWritesWhatTheGameReadsAndARecoveryFileGivesBackEveryChange) {
    editor::EditSession s;
    formats::CampaignIni ini;
    ini.id = "drawn";
    ini.author = "Tess";
    ini.common.name = "Drawn \xC3\xA9";
    ini.languages.push_back(formats::CampaignTexts{"DEUTSCH", "Gezeichnet", "Ein Level", ""});
    s.SetIni(ini);
    // A path along row 1 from column 1 to 15 with an enemy at its end, doubled into two levels,
    // gives the game something it accepts as playable.
    for (int c = 1; c < 16; ++c) s.PaintCell(0, c, 1, CELL_PATH);
    s.AddEnemy(0, SpawnEntry{20, 1, 0, 15, 1, 0});
    s.DuplicateLevel(0);
    std::string why;
    ASSERT_TRUE(editor::SaveCampaign("drawn", s.Campaign(), why)) << why;
    const std::string mission = ReadText("campaigns/drawn/mission.dat");
    // the game lists and reads it as a campaign of the player's
    const Campaign c = ReadCampaign(plat::CurrentDirectory() + "/campaigns/drawn");
    EXPECT_TRUE(c.Playable()) << CampaignProblemText(c);
    EXPECT_EQ(c.levelCount, 2u);
    EXPECT_EQ(c.ini.author, "Tess");
    // opened again: the same campaign, saved again: the same bytes
    editor::EditedCampaign opened;
    ASSERT_TRUE(editor::OpenPlayerCampaign("drawn", opened, why)) << why;
    EXPECT_TRUE(SameCampaign(opened, s.Campaign()));
    EXPECT_EQ(opened.ini.languages.size(), 1u);
    ASSERT_TRUE(editor::SaveCampaign("drawn", opened, why));
    // Equal bytes show that opening loses nothing the writer puts into the mission file.
    EXPECT_EQ(ReadText("campaigns/drawn/mission.dat"), mission);
    // shared as a zip of its folder, it is the same campaign
    ASSERT_TRUE(qvtest::WriteZip("drawn.zip", {{"drawn/mission.dat", mission},
                                               {"drawn/campaign.ini", ReadText("campaigns/drawn/campaign.ini")}}));
    const Campaign zipped = ReadCampaign(plat::CurrentDirectory() + "/drawn.zip");
    EXPECT_TRUE(zipped.Playable()) << CampaignProblemText(zipped);
    // The checksum depends on the mission's bytes and not on whether they come from a folder or a
    // zip.
    EXPECT_EQ(zipped.missionChecksum, c.missionChecksum);
    EXPECT_EQ(zipped.ini.id, "drawn");

    // the recovery file: the campaign, its folder and the level shown
    ASSERT_TRUE(editor::WriteRecovery("drawn", 1, s.Campaign()));
    EXPECT_TRUE(editor::RecoveryExists());
    std::string folder;
    int level = -1;
    editor::EditedCampaign recovered;
    ASSERT_TRUE(editor::ReadRecovery(folder, level, recovered, why)) << why;
    EXPECT_EQ(folder, "drawn");
    EXPECT_EQ(level, 1);
    EXPECT_TRUE(SameCampaign(recovered, s.Campaign()));
    EXPECT_EQ(recovered.ini.common.name, "Drawn \xC3\xA9");
    // the checker reads it as a mission file too
    const MissionCheck m = CheckMissionFile(editor::kRecoveryFileName);
    EXPECT_EQ(m.levelCount, 2u);
    // cut short, it is refused, not half taken
    const std::string text = ReadText(editor::kRecoveryFileName);
    WriteText(editor::kRecoveryFileName, text.substr(0, 120));
    EXPECT_FALSE(editor::ReadRecovery(folder, level, recovered, why));
    // a folder name that leaves campaigns\ is refused
    std::string evil = text;
    // Both texts are 14 characters long, so only the folder name changes and the refusal cannot
    // come from a shifted or shortened file. If the line were not found, replace would throw and
    // the test would fail.
    evil.replace(evil.find("; folder drawn"), 14, "; folder ../..");
    WriteText(editor::kRecoveryFileName, evil);
    EXPECT_FALSE(editor::ReadRecovery(folder, level, recovered, why));
    editor::RemoveRecovery();
    EXPECT_FALSE(editor::RecoveryExists());
}

TEST_F(EditorFiles, ASaveThatCannotBeWrittenSaysWhyAndLeavesTheSavedCampaignWhole) {
    editor::EditSession s;
    std::string why;
    ASSERT_TRUE(editor::SaveCampaign("kept", s.Campaign(), why)) << why;
    const std::string before = ReadText("campaigns/kept/mission.dat");
    s.PaintCell(0, 5, 5, CELL_PATH);
    // Root is let through whatever the permission bits say, so the save would succeed if the test
    // ran as root.
    qvtest::RunAsOrdinaryUser(
        [&] {
            // Without the write right on the folder no file can be created, renamed or removed in
            // it. The right is given back afterwards.
            ASSERT_EQ(::chmod("campaigns/kept", 0555), 0);
            std::string reason;
            EXPECT_FALSE(editor::SaveCampaign("kept", s.Campaign(), reason));
            EXPECT_NE(reason.find("mission.dat"), std::string::npos) << reason;
            ::chmod("campaigns/kept", 0755);
        },
        {dir.Path()});
    // The session has had a cell painted since the first save, so a save that got through even in
    // part would show as different bytes.
    EXPECT_EQ(ReadText("campaigns/kept/mission.dat"), before);
}

TEST_F(EditorFiles, CopiesOfShippedAndInstalledCampaignsLeaveTheSourcesAsTheyWere) {
    std::vector<LevelData> shipped;
    std::string why;
    ASSERT_TRUE(plat::SetCurrentDirectory(kGameDir.c_str()));
    // The result is kept and asserted only after the way back. An ASSERT here would leave the test
    // at once, with the current directory still in the game folder.
    const bool read = editor::ShippedCampaignLevels(1, shipped, why);  // the data set's, through the game paths
    ASSERT_TRUE(plat::SetCurrentDirectory(dir.Path().c_str()));
    ASSERT_TRUE(read) << why;
    EXPECT_GE(shipped.size(), 10u);
    // an installed folder campaign, copied with its own files
    const std::string source = kGameDir + "/campaigns/lantern-lane";
    std::map<std::string, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(source))
        if (e.is_regular_file()) before[e.path().string()] = ReadText(e.path().string());
    editor::EditedCampaign copy;
    ASSERT_TRUE(editor::CopyInstalledCampaign(source, "lantern-copy", copy, why)) << why;
    // The copy keeps the id of its source; only the folder has the new name.
    EXPECT_EQ(copy.ini.id, "lantern-lane");
    EXPECT_GE(copy.levels.size(), 2u);
    // A source file that had been removed would read as empty and so differ from its earlier
    // bytes.
    for (const auto& [path, bytes] : before) EXPECT_EQ(ReadText(path), bytes) << path;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), source).string();
        // These two are held in copy as levels and ini, so only the campaign's other files are
        // looked for in the new folder.
        if (rel == "mission.dat" || rel == "campaign.ini") continue;
        EXPECT_TRUE(fs::exists("campaigns/lantern-copy/" + rel)) << rel;
    }
    // and the zipped sample, read in place
    ASSERT_TRUE(editor::CopyInstalledCampaign(kGameDir + "/campaigns/moss-garden.zip", "moss-copy", copy, why)) << why;
    EXPECT_GE(copy.levels.size(), 2u);
    // a free id: not one taken, not a folder that is there
    EXPECT_EQ(editor::FreeCampaignId("Lantern Copy!", {}), "lantern-copy-2");
    // The name is turned to lower case before it is compared with the ids taken, and the first
    // number tried is 2.
    EXPECT_EQ(editor::FreeCampaignId("Moss", {"moss"}), "moss-2");
    // Two accented letters leave no character an id can use, so the fallback name is given.
    EXPECT_EQ(editor::FreeCampaignId("\xC3\xA9\xC3\xA9", {}), "my-campaign");
}

// The editor's verdict and mission_check's (without the autopilot's tries:
// the map and the schedule) agree on every shipped level.
TEST_F(EditorFiles, TheLiveVerdictIsTheMissionCheckersOnEveryShippedLevel) {
    ASSERT_TRUE(plat::SetCurrentDirectory(kGameDir.c_str()));  // the textures as the game finds them
    for (const std::string& file : ShippedMissions()) {
        SCOPED_TRACE(file);
        // The command goes through the shell, and the quotes keep a path with spaces in one piece.
        // The checker is expected beside the game folder, one level up.
        const std::string cmd = "'" + kGameDir + "/../mission_check' --tries 0 '" + file + "'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::map<int, std::string> checker;
        char line[1024];
        while (std::fgets(line, sizeof line, p)) {
            int n = 0;
            char what[512] = {};
            const char* at = std::strstr(line, ": level ");
            // Takes the text after "verdict: " up to the next colon or the line's end, at most 511
            // characters and the closing zero. Lines without both the number and the verdict are
            // passed over.
            if (at && std::sscanf(at, ": level %d: verdict: %511[^:\n]", &n, what) == 2) checker[n] = what;
        }
        pclose(p);
        std::vector<LevelData> levels;
        std::string why;
        ASSERT_TRUE(editor::ReadMissionLevels(file.c_str(), levels, why)) << why;
        // Demands a verdict for as many levels as the file holds. Were a number missing all the
        // same, checker would answer an empty string below and the comparison would fail.
        ASSERT_EQ(checker.size(), levels.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            const editor::LiveVerdict v = editor::JudgeLevel(levels[i], int(i) + 1);
            EXPECT_EQ(VerdictName(v.verdict), checker[int(i) + 1]) << "level " << i + 1;
        }
    }
    ASSERT_TRUE(plat::SetCurrentDirectory(dir.Path().c_str()));
}

}  // namespace
