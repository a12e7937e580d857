// A campaign's folder or zip as the game's file functions see it while it is
// played: what it may stand in for, what it never can, links and other
// things that are not its files, and that nothing is ever written into it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/campaign_files.h"
#include "platform/files.h"
#include "support/campaigns.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using plat::CampaignFault;
using plat::CampaignSource;

std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::string ReadGame(const char* gamePath) {
    std::vector<uint8_t> b;
    if (!plat::ReadWholeFile(gamePath, b)) return "<" + plat::LastReadError() + ">";
    return Bytes(b);
}

// The game's own folder in the temporary directory, and a campaign beside it.
class CampaignFiles : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UsePortableFolder();
        for (const char* f : {"Graphics/sky.bmp", "Graphics/menu/panel.tga", "Graphics/font01.tga", "Sound/collect.wav",
                              "Sound/menu_click.wav", "Sound/music_1.mid", "menu-main.xml", "config.ini"})
            dir.Write(f, std::string("game's ") + f);
    }
    void TearDown() override { plat::UseCampaignFiles(nullptr); }

    std::shared_ptr<CampaignSource> Open(const std::string& path) {
        CampaignFault fault;
        std::string detail;
        std::shared_ptr<CampaignSource> s = CampaignSource::Open(path, fault, detail);
        EXPECT_TRUE(s) << plat::CampaignFaultText(fault, detail);
        return s;
    }

    qvtest::TempDir dir;
};

// Everything of a campaign it may replace, it replaces while it is played,
// and only then; the rest is always the game's own.
TEST_F(CampaignFiles, ItStandsInForThePlaysFilesOnlyWhileItIsPlayed) {
    std::vector<qvtest::ZipItem> files;
    for (const char* f : {"Graphics/sky.bmp", "Graphics/castle.bmp", "Graphics/menu/panel.tga", "Graphics/font01.tga",
                          "Sound/collect.wav", "Sound/menu_click.wav", "Sound/music_1.mid", "menu-main.xml",
                          "config.ini"})
        files.push_back({f, std::string("campaign's ") + f});
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "a zip" : "a folder");
        const std::string path = dir.File(zip ? "castle.zip" : "castle");
        if (zip) {
            ASSERT_TRUE(qvtest::WriteCampaignZip(path, "castle", "Castle", "LEVEL (1)\r\n", "castle", files));
        } else {
            ASSERT_TRUE(qvtest::WriteCampaignFolder(path, "castle", "Castle", "LEVEL (1)\r\n", files));
        }
        std::shared_ptr<CampaignSource> s = Open(path);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->IsZip(), zip);
        EXPECT_TRUE(s->Holds("campaign.ini"));
        EXPECT_EQ(ReadGame("campaign:mission.dat"), "<no campaign is being played>");
        plat::UseCampaignFiles(s);
        struct Case {
            const char* gamePath;
            const char* expected;
        } cases[] = {
            {"Graphics\\sky.bmp", "campaign's Graphics/sky.bmp"},
            {"graphics\\SKY.BMP", "campaign's Graphics/sky.bmp"},
            {"Graphics\\castle.bmp", "campaign's Graphics/castle.bmp"},
            {"Sound\\collect.wav", "campaign's Sound/collect.wav"},
            {"Sound\\music_1.mid", "campaign's Sound/music_1.mid"},
            {"campaign:mission.dat", "LEVEL (1)\r\n"},
            // never the menus' art, the font sheets, the menus' sounds or the game's files
            {"Graphics\\menu\\panel.tga", "game's Graphics/menu/panel.tga"},
            {"Graphics\\font01.tga", "game's Graphics/font01.tga"},
            {"Sound\\menu_click.wav", "game's Sound/menu_click.wav"},
            {"menu-main.xml", "game's menu-main.xml"},
            {"config.ini", "game's config.ini"},
            {"mission.dat", "<no such file>"},
            {"campaign:nothing.dat", "<no such file in the campaign>"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.gamePath);
            EXPECT_EQ(ReadGame(c.gamePath), c.expected);
        }
        EXPECT_TRUE(plat::FileExists("Graphics\\castle.bmp"));
        EXPECT_FALSE(plat::FileExists("campaign:castle.bmp"));
        // a FILE of the campaign's bytes, read and moved in as any file
        std::FILE* f = plat::OpenFile("campaign:mission.dat", "rb");
        ASSERT_NE(f, nullptr);
        char line[32] = {};
        ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
        EXPECT_STREQ(line, "LEVEL (1)\r\n");
        EXPECT_EQ(std::fseek(f, 2, SEEK_SET), 0);
        EXPECT_EQ(std::fgetc(f), 'V');
        std::fclose(f);
        // the campaign's pictures first in a listing, each name once
        const std::vector<std::string> listed = plat::ListFiles("Graphics\\*.bmp");
        EXPECT_EQ(listed, (std::vector<std::string>{"castle.bmp", "sky.bmp"}));
        // writes never go into it: the game's folder gets them
        ASSERT_TRUE(plat::ReplaceFile("Graphics\\sky.bmp", "written", 7));
        plat::UseCampaignFiles(nullptr);
        EXPECT_EQ(ReadGame("Graphics\\sky.bmp"), "written");
        EXPECT_EQ(ReadGame("Graphics\\castle.bmp"), "<no such file>");
        if (!zip) {
            EXPECT_EQ(dir.Read("castle/Graphics/sky.bmp"), "campaign's Graphics/sky.bmp");
        }
        dir.Write("Graphics/sky.bmp", "game's Graphics/sky.bmp");
    }
}

TEST_F(CampaignFiles, AFolderWithALinkOrSomethingElseThatIsNoFileOfItIsRefused) {
    ASSERT_TRUE(dir.Write("outside/secret.txt", "secret"));
    struct Case {
        const char* what;
        void (*plant)(const std::string& folder, const std::string& outside);
        CampaignFault fault;
        const char* detail;
    } cases[] = {
        {"a link out of the folder",
         [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/secret.txt", f + "/Graphics/sky.bmp"); },
         CampaignFault::LinkOutside, "Graphics/sky.bmp"},
        {"a link to a folder outside",
         [](const std::string& f, const std::string& o) { fs::create_directory_symlink(o, f + "/Sound"); },
         CampaignFault::LinkOutside, "Sound"},
        {"a link that goes up and back in by another way",
         [](const std::string& f, const std::string&) { fs::create_symlink("../../etc/passwd", f + "/readme.txt"); },
         CampaignFault::LinkOutside, "readme.txt"},
        {"a dangling link",
         [](const std::string& f, const std::string&) { fs::create_symlink("nothing-here", f + "/gone.bmp"); },
         CampaignFault::LinkOutside, "gone.bmp"},
        {"a FIFO", [](const std::string& f, const std::string&) { ::mkfifo((f + "/pipe.wav").c_str(), 0600); },
         CampaignFault::NotAFile, "pipe.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.File("c");
        fs::remove_all(folder);
        ASSERT_TRUE(qvtest::WriteCampaignFolder(folder, "c", "C", "LEVEL (1)\r\n", {{"Graphics/wall.bmp", "w"}}));
        c.plant(folder, dir.File("outside"));
        CampaignFault fault;
        std::string detail;
        EXPECT_FALSE(CampaignSource::Open(folder, fault, detail));
        EXPECT_EQ(fault, c.fault) << plat::CampaignFaultText(fault, detail);
        EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    }
    // a link of the maker's that stays inside is the campaign's own, and so is
    // the player's link to the campaign itself; hidden files are no part of it
    const std::string folder = dir.File("c");
    fs::remove_all(folder);
    ASSERT_TRUE(qvtest::WriteCampaignFolder(folder, "c", "C", "LEVEL (1)\r\n", {{"Graphics/wall.bmp", "w"}}));
    fs::create_symlink("wall.bmp", folder + "/Graphics/wall2.bmp");
    fs::create_directory_symlink(dir.File("outside"), folder + "/.git");
    fs::create_directory_symlink(folder, dir.File("linked"));
    std::shared_ptr<CampaignSource> s = Open(dir.File("linked"));
    ASSERT_TRUE(s);
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_TRUE(s->Read("Graphics/wall2.bmp", out, 100, why)) << why;
    EXPECT_EQ(Bytes(out), "w");
    EXPECT_FALSE(s->Holds(".git/secret.txt"));
}

// Files change while a campaign is played: a file turned into a link out of
// it afterwards is refused when it is read, and every read keeps its limit.
TEST_F(CampaignFiles, EachReadIsConfinedAndBoundedAgain) {
    const std::string folder = dir.File("c");
    ASSERT_TRUE(dir.Write("outside/secret.txt", "secret"));
    ASSERT_TRUE(qvtest::WriteCampaignFolder(folder, "c", "C", "LEVEL (1)\r\n",
                                            {{"Graphics/sky.bmp", std::string(5000, 's')}}));
    std::shared_ptr<CampaignSource> s = Open(folder);
    ASSERT_TRUE(s);
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_FALSE(s->Read("Graphics/sky.bmp", out, 4999, why));
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    fs::remove(folder + "/Graphics/sky.bmp");
    fs::create_symlink(dir.File("outside/secret.txt"), folder + "/Graphics/sky.bmp");
    EXPECT_FALSE(s->Read("Graphics/sky.bmp", out, 1 << 20, why));
    EXPECT_EQ(why, "it leads out of the campaign");
    EXPECT_TRUE(out.empty());
    // the names a file gives are confined as ever
    for (const char* name : {"../outside/secret.txt", "/etc/passwd", "C:\\x", "Graphics\\..\\..\\outside\\secret.txt"})
        EXPECT_FALSE(s->Holds(name)) << name;
}

TEST(CampaignReplace, WhatACampaignMayStandInFor) {
    struct Case {
        const char* gamePath;
        bool may;
    } cases[] = {{"Graphics\\slab_grass.bmp", true}, {"Graphics\\enN1_1.x", true},   {"graphics/sub/x.tga", true},
                 {"Graphics\\menu\\button.tga", false}, {"Graphics\\FONT02.TGA", false}, {"Sound\\death.wav", true},
                 {"Sound\\Menu_Over.wav", false},     {"Sound\\music_5.mid", true},  {"Sound\\music_6.mid", false},
                 {"Sound\\music.sf2", false},         {"Sound\\x\\y.wav", false},    {"language.ini", false},
                 {"scores.ini", false},               {"mission1.dat", false},       {"/abs/Graphics/x.bmp", false},
                 {"Graphics\\..\\config.ini", false}, {"campaign:Graphics\\x.bmp", false}};
    for (const Case& c : cases) EXPECT_EQ(plat::CampaignMayReplace(c.gamePath), c.may) << c.gamePath;
}

}  // namespace
