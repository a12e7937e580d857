// A failed write is never taken for a success: the real application in a
// folder its (ordinary) user may not write, and on a full file system. The
// player is told on screen, the old files stay, the log says why.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "app/slot_screen.h"
#include "fixtures/app/app_driver.h"
#include "persist/saved_games.h"
#include "platform/files.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"
#include "ui/language_choice.h"
#include "ui/menus.h"
#include "ui/message_box.h"

namespace {

using apptest::Driver;

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// What the player does and what each failure must show; `reason` is the line
// that says why.
void PlayThroughTheFailures(Driver& game, const char* reason) {
    game.Start();
    game.Frame(0.1f);

    // an option: in force for this run, and the player knows it is not kept
    CurrentScreen = SCREEN_MAIN_MENU;
    game.Click(MenuMain, "procOptions");
    ASSERT_EQ(CurrentScreen, SCREEN_OPTIONS);
    game.Click(MenuOptions, "btnSound");
    EXPECT_EQ(SoundEnabled, 0);
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_FALSE(MessageBoxIsQuestion());
    EXPECT_STREQ(MessageBoxLine(0), "The options could not be saved.");
    EXPECT_STREQ(MessageBoxLine(1), reason);
    EXPECT_STREQ(MessageBoxLine(2), "They apply until you quit.");
    game.Key(Vk::Return);
    EXPECT_FALSE(MessageBoxShown());
    game.Click(MenuOptions, "btnMusic");  // told once per visit
    EXPECT_FALSE(MessageBoxShown());
    game.Key(Vk::Escape);
    // the next visit tells again; the language changes for the run all the same
    game.Click(MenuMain, "procOptions");
    game.Click(MenuOptions, "procLanguage");
    EXPECT_STREQ(LanguageName.c_str(), "DEUTSCH");
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "The options could not be saved.");
    game.Key(Vk::Return);
    // round the other languages (told once per visit) back to the first
    for (size_t i = 2; i < AvailableLanguages().size(); ++i) game.Click(MenuOptions, "procLanguage");
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_STREQ(LanguageName.c_str(), "RUSSKIY");
    game.Click(MenuOptions, "procLanguage");
    EXPECT_STREQ(LanguageName.c_str(), "ENGLISH");
    game.Key(Vk::Escape);

    // saving over a game: the save screen stays and shows the old game again
    CurrentScreen = SCREEN_SELECT_GAME;
    game.Click(MenuSelectGame, "procStart1");
    game.Frame(1);
    game.Key(Vk::Escape);
    game.Click(MenuPause, "procSave");
    game.Click(MenuSave, "procSlot1");
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Key(Vk::Left);
    game.Key(Vk::Return);  // yes, save over it
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "The game could not be saved.");
    EXPECT_STREQ(MessageBoxLine(1), reason);
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);  // not back to the pause menu as if saved
    EXPECT_STREQ(SavedGames[0].name, "old");
    EXPECT_EQ(SavedGames[0].level, 4);
    game.Key(Vk::Return);
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(CurrentScreen, SCREEN_SLOTS);
    EXPECT_EQ(SlotTyping, 0);

    // "Clear": the table on screen stays what the file holds
    CurrentScreen = SCREEN_HIGH_SCORES;
    game.Click(MenuHighScores, "procClear");
    ASSERT_TRUE(MessageBoxIsQuestion());
    game.Key(Vk::Left);
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "The high scores could not be cleared.");
    EXPECT_STREQ(MessageBoxLine(1), reason);
    EXPECT_EQ(HighScores.Entry(0, 0).score, 500u);
    game.Key(Vk::Return);

    // a new high score: the name stays in entry, Enter can try again
    GameType = 1;
    Score = 700;
    OfferScore();
    ASSERT_EQ(HighScores.nameEntry, 1);
    game.Type("Ada");
    game.Key(Vk::Return);
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "The high scores could not be saved.");
    EXPECT_EQ(HighScores.nameEntry, 1);
    game.Key(Vk::Return);
    game.Stop();
}

class WriteFailures : public ::testing::Test {
protected:
    // The data set, options, a saved game in slot 1 and a score, in `folder`.
    void Prepare(const std::string& folder) {
        apptest::CopyDataSet(folder);
        WriteFile(folder + "/config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
        SavedGames.fill(SavedGameSlot{});
        SavedGames[0] = {"old", 2, 4, 900, 2};
        uint8_t bytes[kSavedFileBytes];
        EncodeSavedGames(bytes);
        WriteFile(folder + "/games.dat", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        CScores scores;
        scores.Entry(0, 0).score = 500;
        std::strcpy(scores.Entry(0, 0).name, "Old");
        const std::string here = plat::CurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.c_str()));
        ASSERT_TRUE(scores.Save());
        ASSERT_TRUE(plat::SetCurrentDirectory(here.c_str()));
        for (const char* f : {"config.ini", "games.dat", "scores.ini"}) before[f] = Read(folder + "/" + f);
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    void ExpectUnchanged(const std::string& folder) {
        for (const auto& [name, text] : before) EXPECT_EQ(Read(folder + "/" + name), text) << name;
    }
    std::map<std::string, std::string> before;
};

TEST_F(WriteFailures, AReadOnlyFolderAsAnOrdinaryUser) {
    qvtest::TempDir dir;
    Prepare(dir.Path());
    std::ofstream("applog.htm").close();  // the log alone may be written
    ::chmod("applog.htm", 0666);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    qvtest::RunAsOrdinaryUser([&] {
        Driver game;
        PlayThroughTheFailures(game, "The file or its folder is write-protected.");
    });
    ::chmod(dir.Path().c_str(), 0700);
    ExpectUnchanged(dir.Path());
    std::string log = Read("applog.htm");
    for (const char* line : {"FAIL: the options could not be written to config.ini: Permission denied",
                             "FAIL: the saved games could not be written to games.dat: Permission denied",
                             "FAIL: the high scores could not be written to scores.ini: Permission denied"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(WriteFailures, AFullFileSystem) {
    qvtest::TempDir dir;
    const std::string disk = dir.File("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string at, back;
        ~Unmount() {
            plat::SetCurrentDirectory(back.c_str());
            EXPECT_EQ(::umount(at.c_str()), 0) << std::strerror(errno);
        }
    } unmount{disk, dir.Path()};
    Prepare(disk);
    // the log lives on another disk, so that it can say why: that disk's
    // file is mounted in its place (the game writes no log through a link)
    {
        std::ofstream(dir.File("applog.htm")).flush();
        std::ofstream(disk + "/applog.htm").flush();
    }
    ASSERT_EQ(::mount(dir.File("applog.htm").c_str(), (disk + "/applog.htm").c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    struct UnmountLog {
        std::string at;
        ~UnmountLog() { ::umount(at.c_str()); }
    } unmountLog{disk + "/applog.htm"};
    {
        std::ofstream filler(disk + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    ASSERT_TRUE(plat::SetCurrentDirectory(disk.c_str()));
    {
        Driver game;
        PlayThroughTheFailures(game, "The disk is full.");
    }
    ExpectUnchanged(disk);
    std::string log = Read(dir.File("applog.htm"));
    EXPECT_NE(log.find("FAIL: the saved games could not be written to games.dat: No space left on device"),
              std::string::npos)
        << log;
}

}  // namespace
