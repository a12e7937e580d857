// The generated data set in the game folder: every file the game names is
// there and reads with the game's own loaders, the keyframes of each
// character match, the models stand where their drawing code puts them, the
// menus hold the elements and actions the screens use, and every text a
// menu draws is translated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/mesh.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "ui/menu.h"

namespace {

// Loads the shipped data from the folder in QV_GAME_DIR and holds it against tables written into
// the tests. G makes full paths from relative names, which is needed because the DataSet fixture
// makes a temporary folder current for each test. Meshes, menus and language texts go through the
// game's own loaders, while sounds and music are read as raw bytes and decoded here. ASSERT guards
// what later steps index or use, and EXPECT lets one run report several faults. The tests share no
// results, so they can run in any order.
const std::string kGame = QV_GAME_DIR;

std::string G(const std::string& rel) { return kGame + "/" + rel; }

// Menus log into the current folder: work in a temporary one.
class DataSet : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so the template must be a writable array, and
        // dir_ can be copied from it only after the call.
        char tmpl[] = "/tmp/qv_dataset_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Taken before the change of folder; TearDown has no other record of where to return.
        old_ = plat::CurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(dir_.c_str()));
    }
    void TearDown() override {
        // Leaves the temporary folder before it is removed, so the process never stands in a
        // deleted directory. The path comes from the template above and holds no quote, so the
        // single quotes in the command are enough.
        plat::SetCurrentDirectory(old_.c_str());
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }
    std::string dir_, old_;
};

// The result of the read is not passed on, so a caller must check the size before it indexes the
// bytes, as both loops of the sound test do.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> b;
    plat::ReadWholeFile(path.c_str(), b);
    return b;
}

// Puts the lowest byte first, the order RIFF uses: 24 08 00 00 gives 0x0824 = 2084. The top byte
// is cast before its shift, since a byte of 0x80 or more shifted by 24 would not fit an int. The
// caller ensures that o + 3 is within the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
}

TEST_F(DataSet, EveryNamedFileIsThere) {
    // Names that must exist whatever the menus refer to. Character meshes are opened by the
    // keyframe test, and button pictures and sounds are looked up by the menu test, so they are
    // not repeated here.
    std::vector<std::string> files = {
        "mission1.dat", "mission2.dat", "mission3.dat", "language.ini", "sound.ini", "config.ini",
        "Graphics/font01.tga", "Graphics/particle.bmp", "Graphics/dot.bmp", "Graphics/spark.bmp",
        "Graphics/bridge_b.bmp", "Graphics/gap_water.bmp", "Graphics/bridge.x", "Graphics/bonus_1.x", "Graphics/bonus_2.x",
        "Graphics/bonus_3.x", "Graphics/bonus_4.x", "Graphics/bonus_6.x"};
    for (const char* m : {"menu-main.xml", "menu-options.xml", "menu-selectgame.xml", "menu-highscores.xml",
                          "menu-pause.xml", "menu-ingame.xml", "menu-instructions.xml", "menu-instructions2.xml",
                          "menu-instructions3.xml", "menu-load.xml", "menu-save.xml"})
        files.push_back(m);
    // Bare names, completed to paths such as Sound/arrive.wav; a new effect needs only its name
    // here.
    for (const char* s : {"arrive", "death", "gameover", "gamecomp", "level", "timeout", "collect", "getbonus",
                          "killbonus", "mondeath", "monsters", "bridge", "choose", "change"})
        files.push_back(std::string("Sound/") + s + ".wav");
    for (int i = 1; i <= 5; ++i) files.push_back("Sound/music_" + std::to_string(i) + ".mid");
    for (const std::string& f : files) EXPECT_TRUE(plat::FileExists(G(f).c_str())) << f;
}

TEST_F(DataSet, KeyframesMatchAndModelsStandOnTheBoard) {
    // up axis, lowest point expected on that axis, and the widest a walker may be
    struct Model {
        // Only this first frame is measured; the second is compared by its vertex and index counts
        // alone.
        const char* first;
        const char* second;
        int up;          // 1 = y, 2 = z
        float lowest;    // the feet or base, in the mesh's own units
        float maxWidth;  // across the two horizontal axes
    } models[] = {
        {"plN1_1.x", "plN1_2.x", 2, -0.033f, 0.047f}, {"plN2_1.x", "plN2_2.x", 2, -0.033f, 0.047f},
        {"enN1_1.x", "enN1_2.x", 1, -0.013f, 0.047f}, {"enN4_1.x", "enN4_2.x", 1, -0.013f, 0.047f},
        {"enN2_1.x", "enN2_2.x", 2, -0.033f, 0.047f}, {"enN5_1.x", "enN5_2.x", 2, -0.033f, 0.047f},
        {"enN3_1.x", "enN3_2.x", 2, -0.033f, 0.08f},  // the flyer floats: its lowest point is higher
    };
    for (const Model& m : models) {
        MeshFile a, b;
        // Both loads must succeed before the frames are asked for; a failure ends the whole test,
        // so later models are not reported in that run.
        ASSERT_EQ(a.Load(G(std::string("Graphics/") + m.first).c_str()), kOk) << m.first;
        ASSERT_EQ(b.Load(G(std::string("Graphics/") + m.second).c_str()), kOk) << m.second;
        uint32_t va = 0, vb = 0, ia = 0, ib = 0;
        MeshVertex* pa = a.FrameVertices("meshname", &va);
        ASSERT_NE(pa, nullptr) << m.first;
        b.FrameVertices("meshname", &vb);
        a.FrameIndices("meshname", &ia);
        b.FrameIndices("meshname", &ib);
        EXPECT_GT(va, 0u);
        // Equal counts give each vertex and index of one keyframe a partner at the same place in
        // the other.
        EXPECT_EQ(va, vb) << m.first;
        EXPECT_EQ(ia, ib) << m.first;
        // Each range starts inside out, so the first vertex sets both ends: an up value of -0.033
        // lowers lo from 1 and raises hi from -1 to that same number. This relies on coordinates
        // between -1 and 1, far wider than the sizes allowed below.
        float lo = 1, hi = -1, w0 = 1, w1 = -1, d0 = 1, d1 = -1;
        for (uint32_t i = 0; i < va; ++i) {
            // x is a horizontal axis for both kinds of model; whichever of y and z is not up
            // becomes the depth.
            float up = m.up == 1 ? pa[i].y : pa[i].z, side = pa[i].x, depth = m.up == 1 ? pa[i].z : pa[i].y;
            lo = std::min(lo, up), hi = std::max(hi, up);
            w0 = std::min(w0, side), w1 = std::max(w1, side), d0 = std::min(d0, depth), d1 = std::max(d1, depth);
        }
        // The flyer's lowest value in the table is not used: its lowest vertex only has to lie
        // above -0.02, against about -0.033 for the walkers that share its up axis.
        if (std::string(m.first) == "enN3_1.x") EXPECT_GT(lo, -0.02f) << "the flyer hovers above the walls";
        else EXPECT_NEAR(lo, m.lowest, 0.002f) << m.first;
        // The two bounds on the height catch a model that is nearly flat or exported at another
        // scale.
        EXPECT_GT(hi - lo, 0.012f) << m.first;
        EXPECT_LT(hi - lo, 0.06f) << m.first;
        EXPECT_LE(std::max(w1 - w0, d1 - d0), m.maxWidth) << m.first;
    }
    // the rigid models: one "meshname" frame each; the crystal stands on the board
    for (const char* f : {"bonus_1.x", "bonus_2.x", "bonus_3.x", "bonus_4.x", "bonus_6.x", "bridge.x"}) {
        // These have no second keyframe, so loading and having at least one vertex is enough,
        // except for the crystal, where no vertex may lie below y = 0.
        MeshFile mesh;
        ASSERT_EQ(mesh.Load(G(std::string("Graphics/") + f).c_str()), kOk) << f;
        uint32_t n = 0;
        MeshVertex* v = mesh.FrameVertices("meshname", &n);
        ASSERT_NE(v, nullptr) << f;
        EXPECT_GT(n, 0u) << f;
        if (std::string(f) == "bonus_1.x") {
            for (uint32_t i = 0; i < n; ++i) EXPECT_GE(v[i].y, 0.0f);
        }
    }
}

TEST_F(DataSet, MenusHoldTheElementsTheScreensUse) {
    struct Need {
        const char* file;
        std::vector<std::string> actions, texts;
    } needs[] = {
        {"menu-main.xml", {"procNewGame", "procLoadGame", "procOptions", "procHighScores", "procGameInfo", "procExit"}, {}},
        {"menu-selectgame.xml", {"procStart1", "procStart2", "procStart3", "procClose"}, {}},
        {"menu-options.xml",
         {"procSoundMode", "procMusicMode", "procFullScreenMode", "procJoystick", "procPlayer", "procClose"},
         {"txtPlayer"}},
        {"menu-highscores.xml", {"procClear", "procClose", "procPrevious", "procNext"}, {"txtGameType"}},
        {"menu-pause.xml", {"procSave", "procLoad", "procResume", "procEnd"}, {}},
        {"menu-ingame.xml",
         {},
         {"txtLevelNum", "txtCrystalsNum", "txtLivesNum", "txtScoreNum", "txtTimeNum", "txtFreeze", "txtFreezeNum",
          "txtShield", "txtShieldNum"}},
        {"menu-instructions.xml", {"procNext"}, {}},
        {"menu-instructions2.xml", {"procNext"}, {}},
        {"menu-instructions3.xml", {"procClose"}, {}},
        {"menu-load.xml", {"procSlot1", "procSlot2", "procSlot3", "procSlot4", "procSlot5", "procClose"},
         {"txtSlot1", "txtSlot2", "txtSlot3", "txtSlot4", "txtSlot5"}},
        {"menu-save.xml", {"procSlot1", "procSlot2", "procSlot3", "procSlot4", "procSlot5", "procClose"}, {}},
    };
    std::string lang = G("language.ini");
    // The lists are minimums: a menu may hold further actions and texts, but one that is missing
    // is reported with its file.
    for (const Need& n : needs) {
        CMenu menu;
        ASSERT_TRUE(menu.Load(G(n.file).c_str())) << n.file;
        // A set, because only the presence of an action matters; two buttons may share one.
        std::set<std::string> actions;
        for (int i = 0; i < menu.buttonCount; ++i) {
            const MenuButton& b = menu.buttons[i];
            actions.insert(b.action.c_str());
            EXPECT_TRUE(plat::FileExists(G(b.outImg.c_str()).c_str())) << n.file << " " << b.outImg.c_str();
            EXPECT_TRUE(plat::FileExists(G(b.overImg.c_str()).c_str())) << n.file << " " << b.overImg.c_str();
            // a button that toggles nothing must not be a check box (it would be saved)
            if (std::string(b.action.c_str()) == "procPlayer") {
                EXPECT_TRUE(b.outImgChecked.empty());
            }
        }
        for (const std::string& a : n.actions) EXPECT_TRUE(actions.count(a)) << n.file << " lacks " << a;
        // A text is looked up by its element name, and a size above zero is taken as proof that it
        // is there and can be drawn.
        for (const std::string& t : n.texts) EXPECT_GT(menu.GetTextSize(t.c_str()), 0.0f) << n.file << " " << t;
        for (int i = 0; i < menu.imageCount; ++i)
            EXPECT_TRUE(plat::FileExists(G(menu.images[i].img.c_str()).c_str())) << n.file << " "
                                                                                 << menu.images[i].img.c_str();
        // hover and click sounds for every button
        EXPECT_TRUE(plat::FileExists(G(menu.clickSound.c_str()).c_str())) << n.file;
        EXPECT_TRUE(plat::FileExists(G(menu.overSound.c_str()).c_str())) << n.file;
        // every text a menu draws has its translation
        std::vector<std::string> keys;
        // The text of a button or text element is itself the key for the language file, so
        // changing the wording in a menu means changing the key there too.
        for (int i = 0; i < menu.buttonCount; ++i) keys.push_back(menu.buttons[i].text.c_str());
        for (int i = 0; i < menu.textCount; ++i) keys.push_back(menu.texts[i].text.c_str());
        for (const std::string& k : keys) {
            // Empty texts and those of digits, blanks and slashes read the same everywhere: "1 /
            // 3" is skipped, while "Level 3" is looked up.
            if (k.empty() || k.find_first_not_of("0123456789 /") == std::string::npos) continue;
            for (const std::string& section : plat::ProfileSectionNames(lang.c_str())) {
                if (section == "ENGLISH") continue;  // the game's own language: its keys are its texts
                std::string v;
                EXPECT_TRUE(plat::ProfileGetString(section.c_str(), k.c_str(), v, lang.c_str()) && !v.empty())
                    << n.file << ": no " << section << " translation of '" << k << "'";
            }
        }
    }
    // the options' check boxes are check boxes
    CMenu options;
    ASSERT_TRUE(options.Load(G("menu-options.xml").c_str()));
    for (const char* name : {"btnFullScreen", "btnJoystick", "btnSound", "btnMusic"}) {
        // A check box is known by its picture for the checked state. A name that no button has
        // leaves this false, so the failure covers both a missing button and a plain one.
        bool found = false;
        for (int i = 0; i < options.buttonCount; ++i)
            if (std::string(options.buttons[i].name.c_str()) == name) found = !options.buttons[i].outImgChecked.empty();
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(DataSet, LanguagesHaveTheirGlyphTablesAndEveryLetter) {
    std::string lang = G("language.ini");
    std::vector<std::string> sections = plat::ProfileSectionNames(lang.c_str());
    ASSERT_NE(std::find(sections.begin(), sections.end(), "ENGLISH"), sections.end());
    ASSERT_NE(std::find(sections.begin(), sections.end(), "DEUTSCH"), sections.end());
    // Each section counts as a language, so adding one means changing this number.
    EXPECT_EQ(sections.size(), 8u);
    for (const std::string& section : sections) {
        const char* s = section.c_str();
        std::string symbols, cols, rows;
        ASSERT_TRUE(plat::ProfileGetString(s, "SymbolList", symbols, lang.c_str()));
        ASSERT_TRUE(plat::ProfileGetString(s, "SYMBOLS_IN_ROW", cols, lang.c_str()));
        ASSERT_TRUE(plat::ProfileGetString(s, "SYMBOLS_IN_COL", rows, lang.c_str()));
        // atoi gives 0 for text that is no number; the grid then has no cells and the test of the
        // symbol count against it fails.
        int c = std::atoi(cols.c_str()), r = std::atoi(rows.c_str());
        EXPECT_LE(size_t(c * r), 255u);
        EXPECT_GE(symbols.size(), 95u);
        // A symbol's position in the list is its cell, so a longer list would have letters without
        // a cell. A shorter one just leaves cells unused.
        EXPECT_LE(symbols.size(), size_t(c * r));
        for (int row = 1; row <= r; ++row) {
            char key[32];
            // Rows count from 1 and are written with two digits: row 9 asks for Line09_Width, row
            // 10 for Line10_Width.
            std::snprintf(key, sizeof key, row < 10 ? "Line0%d_Width" : "Line%d_Width", row);
            std::string widths;
            EXPECT_TRUE(plat::ProfileGetString(s, key, widths, lang.c_str())) << key;
            // One width for each column means one comma fewer: 16 columns need 15. The numbers
            // themselves are not read here.
            EXPECT_EQ(std::count(widths.begin(), widths.end(), ','), c - 1) << key;
        }
        for (const char* text : {"Game Over", "Game Complete", "Level_N", "Freeze", "Shield", "Boy", "Girl",
                                 "Baby Trip", "Nice Journey", "Big Adventure", "...................."}) {
            // Without a translation the key itself is checked, so its letters must be in the
            // symbol list too.
            std::string shown = text, v;
            if (plat::ProfileGetString(s, text, v, lang.c_str()) && !v.empty()) shown = v;
            for (char ch : shown) EXPECT_NE(symbols.find(ch), std::string::npos) << s << ": '" << ch << "' of " << text;
        }
    }
    std::string v;
    for (const std::string& section : sections) {
        const char* s = section.c_str();
        // the loading screen is a picture named by the language
        ASSERT_TRUE(plat::ProfileGetString(s, "Loading...", v, lang.c_str())) << s;
        EXPECT_NE(v.find(".bmp"), std::string::npos) << v;
        EXPECT_TRUE(plat::FileExists(G(v).c_str())) << v;
    }
    EXPECT_TRUE(plat::ProfileGetString("DEUTSCH", "Girl", v, lang.c_str()));
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // the d and c of "dchen" are hex digits.
    EXPECT_EQ(v, "M\xe4" "dchen");  // Windows-1252
}

TEST_F(DataSet, SoundsAreWaveFilesAndMusicLastsOneToThreeMinutes) {
    // Takes each wave file in the folder, including those no list names. An empty folder would
    // pass here, but the test of named files would fail.
    for (const std::string& f : plat::ListFiles(G("Sound/*.wav").c_str())) {
        std::vector<uint8_t> b = Bytes(G("Sound/" + f));
        // Guards the fixed offsets read below, the highest of which is 21.
        ASSERT_GE(b.size(), 46u) << f;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << f;
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE") << f;
        EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "fmt ") << f;
        EXPECT_EQ(b[20] | b[21] << 8, 1) << f;  // PCM
        // The RIFF size field leaves out the first 8 bytes, so a file of 2092 bytes stores 2084. A
        // truncated file or one with extra bytes at the end fails.
        EXPECT_EQ(U32(b, 4) + 8, b.size()) << f;
    }
    // File length stands in for content: two pieces of equal length count once, and the final
    // count falls below five.
    std::set<size_t> sizes;
    for (int i = 1; i <= 5; ++i) {
        std::vector<uint8_t> b = Bytes(G("Sound/music_" + std::to_string(i) + ".mid"));
        ASSERT_GE(b.size(), 14u);
        ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "MThd");
        // MIDI stores numbers with the high byte first. The track count is at byte 10 and the
        // ticks for a quarter note at byte 12 of the 14-byte header.
        int tracks = b[10] << 8 | b[11], tpq = b[12] << 8 | b[13];
        EXPECT_GE(tracks, 4) << "melody, harmony, bass and drums";
        // walk the tracks: the tempo, the last tick, and the channels used
        double usPerQuarter = 500000;
        uint32_t lastTick = 0;
        std::set<int> channels;
        size_t p = 14;
        for (int t = 0; t < tracks; ++t) {
            ASSERT_EQ(std::string(b.begin() + p, b.begin() + p + 4), "MTrk");
            uint32_t len = uint32_t(b[p + 4]) << 24 | b[p + 5] << 16 | b[p + 6] << 8 | b[p + 7];
            // The track's data starts after the 4-byte name and the 4-byte length.
            size_t q = p + 8, end = q + len;
            // Time and the remembered status start afresh in each track, since tracks play side by
            // side.
            uint32_t tick = 0;
            uint8_t status = 0;
            while (q < end) {
                uint32_t d = 0;
                // A delta time has 7 bits in each byte, and a set high bit means another byte
                // follows: 81 48 gives 1 x 128 + 72 = 200 ticks.
                do d = d << 7 | (b[q] & 0x7F);
                while (b[q++] & 0x80);
                tick += d;
                // Running status: a byte below 0x80 is already data, so the previous status stays
                // in force and q must not move.
                if (b[q] & 0x80) status = b[q++];
                if (status == 0xFF) {
                    uint8_t type = b[q++], l = b[q++];
                    // The tempo is three bytes of microseconds for a quarter note: 07 A1 20 is
                    // 500000. The last tempo read times the whole piece, and without one the
                    // starting value of 500000 holds.
                    if (type == 0x51) usPerQuarter = b[q] << 16 | b[q + 1] << 8 | b[q + 2];
                    q += l;
                } else {
                    int kind = status & 0xF0;
                    // A channel counts as used only when a note-on event names it; program changes
                    // alone do not count.
                    if (kind == 0x90) channels.insert(status & 15);
                    // Program change and channel pressure carry one data byte, the other channel
                    // messages two. A wrong step here would read data as delta times from then on.
                    q += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                }
            }
            // The longest track sets the length of the piece.
            lastTick = std::max(lastTick, tick);
            p = end;
        }
        // With 480 ticks to the quarter and a tempo of 500000, a last tick of 57600 is 120
        // quarters, or 60 seconds, just long enough.
        double seconds = lastTick / double(tpq) * usPerQuarter / 1e6;
        EXPECT_GE(seconds, 60.0) << i;
        EXPECT_LE(seconds, 180.0) << i;
        // Channels count from 0 in the file, so 9 is the General MIDI drum channel, usually called
        // 10.
        EXPECT_TRUE(channels.count(9)) << "drums in track " << i;
        EXPECT_GE(channels.size(), 4u) << i;
        sizes.insert(b.size());
    }
    EXPECT_EQ(sizes.size(), 5u) << "five different pieces";
}

}  // namespace
