// The folders of a run: portable and installed mode, reading from the
// player's folder first and the data folder second, writes that never reach
// the data folder, and how the folders are chosen at start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Goes through the game's own lookup, so it shows which folder's copy wins; dir.Read takes a real
// path below the test folder instead. The marker text keeps a failed read apart from a file that
// is there but empty.
std::string ReadAll(const char* gamePath) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(gamePath, bytes)) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// Every entry below a folder with its size and change time: equal snapshots
// mean nothing was written there.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Keyed by full path, so an added, removed or renamed entry changes the map even when the
    // other entries stay the same. The folder itself is not among the entries.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        ::lstat(e.path().c_str(), &st);
        // Size, change time to the nanosecond, and the mode in decimal with its file type bits. A
        // 9-byte regular file with mode 0644 ends in ":33188", that is 0100644. A chmod therefore
        // changes the snapshot too, but the bytes of a file are not compared.
        out[e.path().string()] = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_mode);
    }
    return out;
}

// Handed to SetUpGameFolders as the names by which a data folder is recognised. SetUp writes all
// three below data/; "Graphics" is a folder and exists through the font in it.
const std::vector<std::string> kMarkers = {"language.ini", "menu-main.xml", "Graphics"};

// The chosen folders and the current directory belong to the process, not to the fixture, so each
// test starts from portable mode and TearDown has to bring it back. SetUp fills only the data
// folder.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.Path();
        data = root + "/data";
        // Only the path is built here. The folder appears when a test puts a file into it or when
        // the installed mode is set up.
        user = root + "/home/.local/share/quorvale";
        dir.Write("data/language.ini", "[ENGLISH]\r\nNew Game=New Game\r\n");
        dir.Write("data/menu-main.xml", "data menu");
        // The mixed case matters: the tests ask for this file as "font01.tga" and would prove
        // nothing about letter case if the names were equal.
        dir.Write("data/Graphics/Font01.TGA", "data font");
        dir.Write("data/Sound/a.wav", "a");
        dir.Write("data/Sound/b.wav", "data b");
        // Both switches start as 1, so after a test writes btnSound=0 the untouched btnMusic=1
        // shows that the shipped defaults were carried over.
        dir.Write("data/config.ini", "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=1\r\n[LANGUAGE]\r\nName=ENGLISH\r\n");
    }
    // Without this the next test in the process would start with installed folders and a current
    // directory inside this test's tree.
    void TearDown() override {
        plat::UsePortableFolder();
        ASSERT_TRUE(plat::SetCurrentDirectory(root.c_str()));
    }
    // Makes the player's folder if needed and moves the current directory into it. A failed ASSERT
    // leaves only this helper; the calling test runs on with the failure recorded.
    void Install() {
        std::string error;
        ASSERT_TRUE(plat::UseInstalledFolders(data, user, error)) << error;
    }
    // Paths count from the test folder, not from the current directory, so files for the player
    // need the whole "home/.local/share/quorvale/" prefix even after Install().
    void Put(const std::string& path, const std::string& text) { ASSERT_TRUE(dir.Write(path, text)) << path; }

    qvtest::TempDir dir;
    std::string root, data, user;
};

TEST_F(FoldersTest, InstalledReadsThePlayersFolderFirstThenTheDataFolderInAnyLetterCase) {
    Install();
    EXPECT_EQ(plat::CurrentDirectory(), user);
    // Spelled unlike the shipped "menu-main.xml". The lookup has to prefer this inexact match in
    // the player's folder to the exact one in the data folder.
    Put("home/.local/share/quorvale/MENU-Main.XML", "player menu");
    struct Case {
        const char* name;
        const char* content;  // nullptr: found nowhere
    } cases[] = {
        {"menu-main.xml", "player menu"},          // dropped in: overrides the shipped file
        {"graphics\\font01.tga", "data font"},     // only shipped, other letter case
        {"Sound\\B.WAV", "data b"},
        {"./language.ini", "[ENGLISH]\r\nNew Game=New Game\r\n"},
        {"nothing.dat", nullptr},
        {"Graphics\\nothing.tga", nullptr},
    };
    // For "graphics\\font01.tga" the player has no Graphics folder yet, so the search goes on to
    // data/Graphics/Font01.TGA. Rows with a null content must fail both the existence check and
    // the open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::FileExists(c.name), c.content != nullptr);
        if (c.content) EXPECT_EQ(ReadAll(c.name), c.content);
        else EXPECT_EQ(plat::OpenFile(c.name, "rb"), nullptr);
    }
    // the full path the settings use names the player's folder, and still finds shipped files
    EXPECT_EQ(ReadAll((user + "\\language.ini").c_str()), "[ENGLISH]\r\nNew Game=New Game\r\n");
    std::string value;
    // The player has no config.ini here, so the value can come only from the shipped one: profile
    // reads fall back in the same way as file reads.
    EXPECT_TRUE(plat::ProfileGetString("OPTIONS", "btnMusic", value, "config.ini"));
    EXPECT_EQ(value, "1");
    // a later drop-in is seen at once
    Put("home/.local/share/quorvale/Graphics/font01.tga", "player font");
    // The same file gave "data font" in the table above, so an earlier answer must not be
    // remembered.
    EXPECT_EQ(ReadAll("Graphics\\Font01.tga"), "player font");
}

TEST_F(FoldersTest, WritesGoToThePlayersFolderAndNeverToTheDataFolder) {
    Install();
    // Taken after Install() and before the first write, so setting up the folders is not measured,
    // only what the writes do.
    const auto before = Snapshot(data);

    // a whole-file replace of a shipped name
    ASSERT_TRUE(plat::ReplaceFile("menu-main.xml", "mine", 4));
    // The real path proves where the bytes went; the read by game name after it proves that the
    // lookup now prefers the new file.
    EXPECT_EQ(dir.Read("home/.local/share/quorvale/menu-main.xml"), "mine");
    EXPECT_EQ(ReadAll("menu-main.xml"), "mine");
    // appending and writing by fopen
    for (const char* mode : {"ab", "wb", "w+b", "a"}) {
        SCOPED_TRACE(mode);
        std::FILE* f = plat::OpenFile("applog.htm", mode);
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    // "ab" makes the file with one x, "wb" and "w+b" each cut it back to one x, and "a" adds the
    // second.
    EXPECT_EQ(dir.Read("home/.local/share/quorvale/applog.htm"), "xx");
    // updating a file that exists only in the data folder is refused, not done there
    EXPECT_EQ(plat::OpenFile("language.ini", "r+b"), nullptr);
    EXPECT_EQ(plat::OpenFile("Graphics\\font01.tga", "ab"), nullptr);  // no Graphics folder of the player's
    // a setting, by the relative name and by the full path the settings build: the
    // shipped defaults are kept in the player's new file
    ASSERT_TRUE(plat::ProfileWriteString("OPTIONS", "btnSound", "0", "config.ini"));
    ASSERT_TRUE(plat::ProfileWriteString("OPTIONS", "btnPlayer", "1", (user + "\\config.ini").c_str()));
    // btnSound changes in place, btnMusic comes over from the defaults, and the new btnPlayer goes
    // at the end of its own section, before [LANGUAGE], not at the end of the file.
    EXPECT_EQ(dir.Read("home/.local/share/quorvale/config.ini"),
              "[OPTIONS]\r\nbtnSound=0\r\nbtnMusic=1\r\nbtnPlayer=1\r\n[LANGUAGE]\r\nName=ENGLISH\r\n");

    EXPECT_EQ(Snapshot(data), before);
    // The snapshot holds no contents, so the shipped settings are compared byte for byte as well.
    EXPECT_EQ(dir.Read("data/config.ini"), "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=1\r\n[LANGUAGE]\r\nName=ENGLISH\r\n");
}

TEST_F(FoldersTest, ListingsJoinBothFoldersAndThePlayersNamesWin) {
    Put("home/.local/share/quorvale/Sound/B.WAV", "player b");
    Put("home/.local/share/quorvale/Sound/c.wav", "c");
    Put("home/.local/share/quorvale/extra.ini", "");
    Install();
    std::vector<std::string> names = plat::ListFiles("sound\\*.wav");
    // Sorted because the order of a folder's entries is up to the file system. Capitals come
    // before small letters in this order, hence B.WAV before a.wav.
    std::sort(names.begin(), names.end());
    // Two names from each folder give three, not four: the shipped b.wav and the player's B.WAV
    // count as one name, and the player's spelling is the one listed.
    EXPECT_EQ(names, (std::vector<std::string>{"B.WAV", "a.wav", "c.wav"}));
    EXPECT_EQ(ReadAll("Sound\\b.wav"), "player b");
    names = plat::ListFiles("*.ini");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config.ini", "extra.ini", "language.ini"}));
    // a folder only the data set has
    EXPECT_EQ(plat::ListFiles("Graphics\\*.tga"), std::vector<std::string>{"Font01.TGA"});
}

TEST_F(FoldersTest, PortableModeReadsOnlyTheCurrentFolder) {
    // the default, and what UsePortableFolder gives back
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(plat::CurrentGameFolders().portable);
        // The test folder itself is current here and the file lies one level down in data/, so the
        // bare name finds nothing while the path with the folder does.
        EXPECT_FALSE(plat::FileExists("menu-main.xml"));
        EXPECT_TRUE(plat::FileExists("data/MENU-MAIN.xml"));
        EXPECT_TRUE(plat::ListFiles("*.ini").empty());
        Install();
        EXPECT_TRUE(plat::FileExists("menu-main.xml"));
        plat::UsePortableFolder();
        // Install() moved into the player's folder; the second round needs the test folder again
        // for "data/MENU-MAIN.xml" to be found.
        ASSERT_TRUE(plat::SetCurrentDirectory(root.c_str()));
    }
}

TEST_F(FoldersTest, CopyToWrittenFilesGivesThePlayerTheDefaultsOnce) {
    EXPECT_TRUE(plat::CopyToWrittenFiles("config.ini"));  // portable: nothing to do
    EXPECT_FALSE(dir.Exists("config.ini"));
    Install();
    EXPECT_TRUE(plat::CopyToWrittenFiles("config.ini"));
    EXPECT_EQ(dir.Read("home/.local/share/quorvale/config.ini"), dir.Read("data/config.ini"));
    // Lacks btnMusic and [LANGUAGE], so a second copy of the defaults over it would be noticed.
    Put("home/.local/share/quorvale/config.ini", "[OPTIONS]\r\nbtnSound=0\r\n");
    EXPECT_TRUE(plat::CopyToWrittenFiles("config.ini"));  // the player's own file stays
    EXPECT_EQ(dir.Read("home/.local/share/quorvale/config.ini"), "[OPTIONS]\r\nbtnSound=0\r\n");
    // A name that neither folder has counts as success, and no empty file is made for it.
    EXPECT_TRUE(plat::CopyToWrittenFiles("nothing.ini"));
    EXPECT_FALSE(dir.Exists("home/.local/share/quorvale/nothing.ini"));
}

// ---- choosing the folders ---------------------------------------------------

TEST_F(FoldersTest, TheFoldersAreChosenAsTheGameStarts) {
    struct Case {
        const char* what;
        std::string cwd;         // relative to the test folder
        std::string dataOption;  // relative to the test folder, "" for none
        std::vector<std::string> candidates;
        // A failed setup leaves the portable mode that the loop sets before each row, so the
        // failing rows expect portable to be true.
        bool ok, portable;
        std::string expectCwd;   // where the game runs then (relative), or "user"
        std::string errorHas;
    };
    Put("elsewhere/readme.txt", "");
    Put("nodata/readme.txt", "");
    Put("afile", "");
    // Both rows with a bad --data also offer a good candidate: the option must fail rather than
    // fall back to it. In the installed row "missing" and "nodata" are passed over before "data"
    // is taken.
    const Case cases[] = {
        {"the current folder holds the data", "data", "", {"nodata"}, true, true, "data", ""},
        {"installed, first candidate holding the data", "elsewhere", "", {"missing", "nodata", "data"}, true, false,
         "user", ""},
        {"--data with the data", "elsewhere", "data", {}, true, true, "data", ""},
        {"--data that is not a folder", "elsewhere", "afile", {"data"}, false, true, "elsewhere", "not a folder"},
        {"--data without the data", "elsewhere", "nodata", {"data"}, false, true, "elsewhere",
         "does not hold the game's data"},
        {"no data anywhere", "elsewhere", "", {"nodata", "missing"}, false, true, "elsewhere", "/nodata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous row's choice; otherwise a failing row could report the folders of
        // the row before it.
        plat::UsePortableFolder();
        ASSERT_TRUE(plat::SetCurrentDirectory((root + "/" + c.cwd).c_str()));
        plat::FolderRequest r;
        r.markers = kMarkers;
        if (!c.dataOption.empty()) r.dataOption = root + "/" + c.dataOption;
        for (const std::string& cand : c.candidates) r.dataCandidates.push_back(root + "/" + cand);
        r.userFolder = user;
        std::string error;
        EXPECT_EQ(plat::SetUpGameFolders(r, error), c.ok) << error;
        // An empty errorHas is found at position 0 of whatever text there is, so rows that succeed
        // pass this check without a case of their own.
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        EXPECT_EQ(plat::CurrentGameFolders().portable, c.portable);
        // For the failing rows this is the folder they started in: a refused setup must not move
        // the game elsewhere.
        EXPECT_EQ(plat::CurrentDirectory(), c.expectCwd == "user" ? user : root + "/" + c.expectCwd);
        EXPECT_EQ(plat::WrittenFilesFolder(), plat::CurrentDirectory());
        if (c.ok && !c.portable) {
            // The data folder is reported with links resolved, so the expected path is brought to
            // the same form before comparing.
            EXPECT_EQ(plat::CurrentGameFolders().data, fs::canonical(data).string());
            EXPECT_EQ(plat::CurrentGameFolders().files, user);
        }
    }
}

TEST_F(FoldersTest, ThePlayersFolderIsMadePrivateAndIsNeverTakenForAPortableGame) {
    plat::FolderRequest r;
    r.markers = kMarkers;
    r.dataCandidates = {data};
    r.userFolder = user;
    ASSERT_TRUE(plat::SetCurrentDirectory(root.c_str()));
    std::string error;
    ASSERT_TRUE(plat::SetUpGameFolders(r, error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((root + "/home/.local").c_str(), &st), 0);  // missing parents are made too
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // the player's folder holding dropped-in copies of every marker is still the player's folder
    Put("home/.local/share/quorvale/language.ini", "");
    Put("home/.local/share/quorvale/menu-main.xml", "");
    // Completes the set of markers. From a folder holding all of them the game would otherwise run
    // as portable, as the first row of the table above does.
    Put("home/.local/share/quorvale/Graphics/x.tga", "");
    plat::UsePortableFolder();
    ASSERT_TRUE(plat::SetUpGameFolders(r, error)) << error;
    EXPECT_FALSE(plat::CurrentGameFolders().portable);
    EXPECT_EQ(plat::CurrentGameFolders().data, fs::canonical(data).string());
}

TEST_F(FoldersTest, AFolderThatCannotBeMadeIsAClearError) {
    Put("home/.local/share/blocked", "a file where a folder should be");
    plat::FolderRequest r;
    r.markers = kMarkers;
    r.dataCandidates = {data};
    // Its parent is a regular file, so no folder can be made below it, whoever runs the test, root
    // included.
    r.userFolder = root + "/home/.local/share/blocked/quorvale";
    std::string error;
    EXPECT_FALSE(plat::SetUpGameFolders(r, error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    EXPECT_TRUE(plat::CurrentGameFolders().portable);
    EXPECT_EQ(plat::CurrentDirectory(), root);

    r.userFolder.clear();  // no home known
    EXPECT_FALSE(plat::SetUpGameFolders(r, error));
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;

    // Taking this would send the game's own writes into the shipped data.
    r.userFolder = data;  // the data folder itself
    EXPECT_FALSE(plat::SetUpGameFolders(r, error));
    EXPECT_NE(error.find("data folder"), std::string::npos) << error;
    EXPECT_TRUE(plat::CurrentGameFolders().portable);
}

// A player (uid 65534) with the data folder owned by root and read-only, as
// installed: the game's writes go to the player's folder; a player's folder
// that cannot be made (a parent the player may not write) is refused.
TEST_F(FoldersTest, AsAPlayerTheInstalledDataStaysUntouched) {
    // Only root may switch to another user id, which asPlayer below depends on.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    // The .keep files serve only to make the two parent folders, one the player may write to and
    // one it may not.
    Put("players/.keep", "");
    Put("locked/.keep", "");
    ::chmod(root.c_str(), 0755);
    ::chmod((root + "/players").c_str(), 0777);
    ::chmod((root + "/locked").c_str(), 0555);
    for (const auto& e : fs::recursive_directory_iterator(data))
        ::chmod(e.path().c_str(), e.is_directory() ? 0555 : 0444);
    ::chmod(data.c_str(), 0555);
    // Must follow the chmod calls, as the mode is part of each entry.
    const auto before = Snapshot(data);

    // Runs body in a child process as uid 65534 and hands back its exit code. The folders and
    // current directory chosen there end with the child, so the parent stays in portable mode.
    // Test checks failing in the child would not reach the parent, which is why body reports by
    // number. 90 means the user could not be changed, -1 that the child did not exit normally.
    auto asPlayer = [&](auto body) {
        pid_t child = ::fork();
        if (child == 0) {
            // The group goes first: once the user id is given up, the process may no longer change
            // its group. _exit skips the exit handlers and buffers inherited from the parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Each step has its own number, so a failure names the call that went wrong: 3, for example,
    // is the write of scores.ini.
    int played = asPlayer([&] {
        std::string error;
        if (!plat::UseInstalledFolders(data, root + "/players/p/quorvale", error)) return 1;
        if (!plat::ProfileWriteString("OPTIONS", "btnSound", "0", "config.ini")) return 2;
        if (!plat::ReplaceFile("scores.ini", "s", 1)) return 3;
        if (ReadAll("menu-main.xml") != "data menu") return 4;
        return 0;
    });
    EXPECT_EQ(played, 0);
    // The shipped file is read-only, yet the player's new one takes its defaults and the changed
    // value.
    EXPECT_EQ(dir.Read("players/p/quorvale/config.ini"),
              "[OPTIONS]\r\nbtnSound=0\r\nbtnMusic=1\r\n[LANGUAGE]\r\nName=ENGLISH\r\n");
    EXPECT_EQ(dir.Read("players/p/quorvale/scores.ini"), "s");
    EXPECT_EQ(Snapshot(data), before);

    // 1 means the folder was accepted, 2 that it was refused without both the reason and the path
    // in the message.
    int refused = asPlayer([&] {
        std::string error;
        if (plat::UseInstalledFolders(data, root + "/locked/quorvale", error)) return 1;
        return error.find("Permission denied") != std::string::npos && error.find("/locked/quorvale") != std::string::npos
                   ? 0
                   : 2;
    });
    EXPECT_EQ(refused, 0);
    ::chmod((root + "/locked").c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(data)) ::chmod(e.path().c_str(), 0755);
    ::chmod(data.c_str(), 0755);
}

// ---- where the player's folder is -------------------------------------------

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept apart from an empty one, so that TearDown can remove it
            // again instead of leaving it set to "".
            saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    void TearDown() override {
        for (auto& [name, v] : saved) {
            if (v) ::setenv(name.c_str(), v->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    // A null value removes the variable, which the table uses as a case different from the empty
    // string.
    static void Set(const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(EnvironmentTest, ThePlayersFolderFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expect;
    } cases[] = {
        {"/srv/data", "/home/p", "/srv/data"},
        {"relative/data", "/home/p", "/home/p/.local/share"},  // not absolute: ignored
        {"", "/home/p/", "/home/p/.local/share"},
        {nullptr, "/home/p", "/home/p/.local/share"},
        {nullptr, "/", "/.local/share"},
    };
    // An absolute XDG_DATA_HOME is taken as it is, with nothing added. The HOME rows also check
    // the joining: "/home/p/" and "/" must both give a single slash before ".local".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(plat::UserDataHome(), c.expect);
    }
    // no HOME: the password database's home
    Set("XDG_DATA_HOME", nullptr);
    Set("HOME", nullptr);
    std::string fromPasswd = plat::UserDataHome();
    // The account running the test is not known beforehand, so only the form is checked: an
    // absolute path containing "/.local/share".
    EXPECT_FALSE(fromPasswd.empty());
    EXPECT_EQ(fromPasswd.front(), '/');
    EXPECT_NE(fromPasswd.find("/.local/share"), std::string::npos);
}

TEST(Folders, AbsolutePathAndExecutableFolder) {
    // While it lives, this is the current directory that relative paths are completed with.
    qvtest::TempDir dir;
    EXPECT_EQ(plat::AbsolutePath("x/y"), dir.Path() + "/x/y");
    EXPECT_EQ(plat::AbsolutePath("./x"), dir.Path() + "/x");
    EXPECT_EQ(plat::AbsolutePath("."), dir.Path());
    EXPECT_EQ(plat::AbsolutePath("/abs/p"), "/abs/p");
    // An empty path stays empty and does not become the current directory, unlike ".".
    EXPECT_EQ(plat::AbsolutePath(""), "");
    std::string exe = plat::ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    // Ties the test to the name of its own program: renaming the executable needs a change here.
    EXPECT_TRUE(fs::exists(exe + "/platform_folders_test"));
}

}  // namespace
