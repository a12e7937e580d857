// The command line: the option table, its errors and the usage text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/temp_dir.h"

namespace {

// Puts a program name in front, because the parser gets its arguments as main does, with the first
// one naming the program. The list is taken by value, so the insertion leaves the caller's table
// alone.
ParseResult Parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
    args.insert(args.begin(), "quorvale");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

// Each row gives the arguments and the fields expected after parsing. In fullScreen, -1 means that
// neither mode option was given, 1 full screen and 0 a window.
TEST(CommandLine, OptionsAreReadIntoTheirFields) {
    qvtest::TempDir dir;
    // The relative rows expect paths that begin with dir.Path(), so they rely on this folder being
    // the current one during the test.
    struct Case {
        std::vector<const char*> args;
        bool help, version;
        int fullScreen;
        std::string data;
    } cases[] = {
        {{}, false, false, -1, ""},
        {{"--help"}, true, false, -1, ""},
        {{"-h"}, true, false, -1, ""},
        {{"--version"}, false, true, -1, ""},
        {{"--fullscreen"}, false, false, 1, ""},
        {{"--window"}, false, false, 0, ""},
        {{"--fullscreen", "--window"}, false, false, 0, ""},  // the last one counts
        {{"--data", "/srv/q"}, false, false, -1, "/srv/q"},
        {{"--data=/srv/q", "--window"}, false, false, 0, "/srv/q"},
        {{"--data", "games/q"}, false, false, -1, dir.Path() + "/games/q"},  // made absolute at once
        {{"--data", "-odd-name"}, false, false, -1, dir.Path() + "/-odd-name"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const char* a : c.args) joined += std::string(a) + " ";
        // Names the row in a failure message, since the checks below are the same lines for each
        // row.
        SCOPED_TRACE(joined);
        CommandLine out;
        std::string error;
        ASSERT_EQ(Parse(c.args, out, error), ParseResult::Run) << error;
        EXPECT_EQ(out.help, c.help);
        EXPECT_EQ(out.version, c.version);
        EXPECT_EQ(out.fullScreen, c.fullScreen);
        EXPECT_EQ(out.dataFolder, c.data);
        EXPECT_TRUE(error.empty());
    }
}

// The messages are matched by a part of their text, so a row may leave out the end, such as the
// "(DIR)" after "needs a value". The row with "--nope" between two good options shows that one
// mistake spoils the whole line.
TEST(CommandLine, MistakesAreUsageErrorsThatSayWhat) {
    struct Case {
        std::vector<const char*> args;
        const char* errorHas;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--Help"}, "unknown option '--Help'"},
        {{"--data"}, "'--data' needs a value (DIR)"},
        {{"--data="}, "'--data' needs a value"},
        {{"--data", ""}, "'--data' needs a value"},
        {{"--window=yes"}, "'--window' takes no value"},
        {{"level3"}, "unexpected argument 'level3'"},
        {{"--window", "-"}, "unexpected argument '-'"},
        {{"--"}, "unexpected argument '--'"},
        {{"--fullscreen", "--nope", "--window"}, "unknown option '--nope'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorHas);
        CommandLine out;
        std::string error;
        EXPECT_EQ(Parse(c.args, out, error), ParseResult::Usage);
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
    }
}

TEST(CommandLine, TheUsageNamesEveryOptionAndThePlayersFolder) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    PrintUsage(f);
    // The stream was just written to; C requires a repositioning before the same stream is read.
    std::rewind(f);
    std::string text;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    std::fclose(f);
    for (const char* s : {"Usage: quorvale", "-h, --help", "--version", "--fullscreen", "--window", "--data DIR",
                          "~/.local/share/quorvale"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

TEST(CommandLine, OneVersionAndTheFoldersTheGameLooksIn) {
    std::string v = GameVersion();
    EXPECT_FALSE(v.empty());
    // No character outside digits and dots may be found, so a suffix such as "-beta" would fail
    // here.
    EXPECT_EQ(v.find_first_not_of("0123456789."), std::string::npos) << v;
    CommandLine options;
    options.dataFolder = "/srv/q";
    plat::FolderRequest r = GameFolderRequest(options);
    EXPECT_EQ(r.dataOption, "/srv/q");
    // Compared as a whole, so the order of the markers counts as well.
    EXPECT_EQ(r.markers, (std::vector<std::string>{"language.ini", "menu-main.xml", "Graphics"}));
    ASSERT_EQ(r.dataCandidates.size(), 3u);
    EXPECT_EQ(r.dataCandidates[0], plat::ExecutableFolder());  // a build folder: the data beside the game
    EXPECT_NE(r.dataCandidates[1].find("/share/games/quorvale"), std::string::npos);
    // Only checks that the last candidate is an absolute path, since its exact place is not fixed
    // here.
    EXPECT_EQ(r.dataCandidates[2].front(), '/');
    EXPECT_EQ(r.userFolder, plat::UserDataHome() + "/quorvale");
}

}  // namespace
