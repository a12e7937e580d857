/*
 * Drives the saved-games screen through its message handler and checks both the in-memory
 * SavedGames table and the bytes of games.dat. Each test runs in its own temporary directory,
 * because the file is opened by relative path. The fixture resets the shared globals, opens the
 * slot screen from the pause menu, and then tests set the typing state and send key messages.
 * Enter saves and leaves the screen; Esc or the right button cancels.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/slot_screen.h"
#include "core/shell.h"
#include "game/session.h"
#include "persist/saved_games.h"
#include "platform/window.h"
#include "platform/window_script.h"

namespace {

class SavedGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-saves-XXXXXX";
        // mkdtemp fills in the X's of tmpl in place, so the buffer must be a writable array; dir_
        // keeps its own copy.
        dir_ = mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        plat::script::Reset();
        ResetShellGlobals();
        SavedGames.fill(SavedGameSlot{});
        SlotTyping = 0;
        TypingSlot = 0;
        LoadMode = 0;
        LevelStartSnapshot = {2, 7, 1234, 2};
        // opened from the pause menu
        CurrentScreen = SCREEN_PAUSE;
        SwitchScreen(SCREEN_SLOTS);
    }
    void TearDown() override {
        // Leave the directory before deleting it, so the next test does not start in one that is
        // gone.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void StartTyping(int slot) {
        SlotTyping = 1;
        TypingSlot = slot;
    }
    void Key(int vk) { SlotScreenMessage(Msg::KeyDown, static_cast<uint32_t>(vk), 0); }
    // Characters double as key codes, so letters must be given in upper case; the resulting case
    // comes from Shift and Caps Lock.
    void Keys(const char* s) {
        for (; *s; ++s) Key(*s);
    }
    std::vector<uint8_t> File() {
        std::ifstream f("games.dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    std::string dir_;
    std::filesystem::path old_;
};

// Little-endian: bytes D2 04 00 00 give 0x04D2 = 1234. The caller must ensure that at + 3 is
// inside the vector.
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

TEST_F(SavedGamesTest, FreshInstallSaveInSlotThreeWritesTheWholeTable) {
    EXPECT_EQ(ReadSavedGames(), 0);
    StartTyping(2);
    Keys("ABC");
    Key(Vk::Return);
    EXPECT_EQ(SlotTyping, 0);
    EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);

    std::vector<uint8_t> b = File();
    ASSERT_EQ(b.size(), 360u);
    // A record is 36 bytes, a 20-byte name and four 4-byte integers, so index 2 starts at 2 * 36 =
    // 72 and ends before 108.
    EXPECT_EQ(std::memcmp(&b[72], "abc", 3), 0);  // no Shift, no Caps Lock
    for (size_t i = 75; i < 92; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(IntAt(b, 92), 2);
    EXPECT_EQ(IntAt(b, 96), 7);
    EXPECT_EQ(IntAt(b, 100), 1234);
    EXPECT_EQ(IntAt(b, 104), 2);
    for (size_t i = 0; i < 360; ++i)
        if (i < 72 || i >= 108) EXPECT_EQ(b[i], 0) << i;
}

TEST_F(SavedGamesTest, TypedCharactersFollowTheKeysAndTheLimit) {
    StartTyping(0);
    Keys("7 X");
    Key(Vk::Numpad0 + 1);  // keypad digits are not accepted
    Key(Vk::Tab);
    EXPECT_STREQ(SavedGames[0].name, "7 x");
    Keys("ABCDEFGHIJKLM");  // the 13th character is refused
    EXPECT_EQ(std::strlen(SavedGames[0].name), 12u);
    Key(Vk::Back);
    EXPECT_EQ(std::strlen(SavedGames[0].name), 11u);
}

TEST_F(SavedGamesTest, LetterCaseFollowsShiftAndCapsLock) {
    struct Case {
        bool caps, shift;
        char expected;
    } cases[] = {{false, false, 'a'}, {false, true, 'A'}, {true, false, 'A'}, {true, true, 'a'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.expected));
        // Typing appends, so without clearing the slot name[0] would still hold the previous
        // case's letter.
        SavedGames[0] = SavedGameSlot{};
        StartTyping(0);
        plat::script::SetCapsLock(c.caps);
        plat::script::SetKeyHeld(Vk::Shift, c.shift);
        Key('A');
        EXPECT_EQ(SavedGames[0].name[0], c.expected);
    }
}

TEST_F(SavedGamesTest, EnterWithAnEmptyNameStillSaves) {
    StartTyping(4);
    Key(Vk::Return);
    // Reading back replaces the table, so the checks below see what reached the disk.
    ASSERT_EQ(ReadSavedGames(), 1);
    EXPECT_STREQ(SavedGames[4].name, "");
    EXPECT_EQ(SavedGames[4].level, 7);
}

TEST_F(SavedGamesTest, EscapeOrRightButtonWhileTypingKeepsTheOldName) {
    StartTyping(1);
    Keys("OLD");
    Key(Vk::Return);
    for (bool rightButton : {false, true}) {
        SCOPED_TRACE(rightButton ? "right button" : "Esc");
        CurrentScreen = SCREEN_PAUSE;
        SwitchScreen(SCREEN_SLOTS);
        ReadSavedGames();
        StartTyping(1);
        Keys("NEW");
        if (rightButton)
            SlotScreenMessage(Msg::RButtonDown, kMouseRButton, 0);
        else
            Key(Vk::Escape);
        EXPECT_EQ(SlotTyping, 0);
        EXPECT_EQ(CurrentScreen, SCREEN_PAUSE);
        EXPECT_STREQ(SavedGames[1].name, "old");
    }
}

TEST_F(SavedGamesTest, EscapeFromTheMainMenuGoesBackThere) {
    CurrentScreen = SCREEN_MAIN_MENU;
    SwitchScreen(SCREEN_SLOTS);
    LoadMode = 1;
    Key(Vk::Escape);
    EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
}

TEST_F(SavedGamesTest, RecordsBeyondTheFiveSlotsSurviveARewrite) {
    std::vector<uint8_t> b(360, 0);
    // The cast wraps at 256, giving a varied pattern from byte 180 = 5 * 36, where the records
    // after the five slots begin.
    for (size_t i = 180; i < 360; ++i) b[i] = static_cast<uint8_t>(i);
    std::ofstream("games.dat", std::ios::binary).write(reinterpret_cast<char*>(b.data()), 360);
    ASSERT_EQ(ReadSavedGames(), 1);
    StartTyping(0);
    Key(Vk::Return);
    std::vector<uint8_t> after = File();
    ASSERT_EQ(after.size(), 360u);
    EXPECT_TRUE(std::equal(after.begin() + 180, after.end(), b.begin() + 180));
}

TEST_F(SavedGamesTest, AShortFileReadsAsAllEmpty) {
    std::ofstream("games.dat", std::ios::binary) << "short";
    // A stale value, so the test can tell a cleared table from an untouched one.
    SavedGames[0].level = 3;
    EXPECT_EQ(ReadSavedGames(), 0);
    EXPECT_EQ(SavedGames[0].level, 0);
}

}  // namespace
