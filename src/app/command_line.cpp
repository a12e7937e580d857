/*
 * Turns the program's arguments into a CommandLine and passes its choices on to the application
 * and to the search for the game's folders. One table of options drives both the parser and the
 * usage text, so the two cannot name different options. Parsing only fills the record; nothing is
 * opened or started until the caller acts on it. The start-up log line, in contrast, reports the
 * folders that were really chosen.
 */
#include "app/command_line.h"

#include <cstring>

#include "app/game_application.h"

#ifndef QV_VERSION
#define QV_VERSION "0.0.0"
#endif
// Where `make install` puts the data set: relative to the executable's folder,
// and absolute under the prefix the build was configured for.
#ifndef QV_DATA_RELATIVE
#define QV_DATA_RELATIVE "../share/games/quorvale"
#endif
#ifndef QV_DATA_ABSOLUTE
#define QV_DATA_ABSOLUTE "/usr/local/share/games/quorvale"
#endif

namespace {

struct Option {
    const char* name;       // "--data"
    const char* shortName;  // "-h" or nullptr
    // This also decides how the parser treats the option: with nullptr a value is refused,
    // otherwise one is required.
    const char* value;      // the value's name in the usage ("DIR"), nullptr when none is taken
    const char* help;
    // The value is nullptr for options that take none. Otherwise it is never empty, but it lives
    // only during the call, so it has to be copied.
    void (*store)(CommandLine& out, const char* value);
};

// The usage lists the options in this order. Paths are made absolute while parsing, so they still
// hold if the current folder changes later. When an option is repeated the last one wins, and so
// it does between --fullscreen and --window.
const Option kOptions[] = {
    {"--help", "-h", nullptr, "show this help and exit", [](CommandLine& o, const char*) { o.help = true; }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](CommandLine& o, const char*) { o.version = true; }},
    {"--fullscreen", nullptr, nullptr, "play full screen (this run only)",
     [](CommandLine& o, const char*) { o.fullScreen = 1; }},
    {"--window", nullptr, nullptr, "play in a window (this run only)",
     [](CommandLine& o, const char*) { o.fullScreen = 0; }},
    {"--data", nullptr, "DIR", "read and write every file in DIR (portable mode)",
     [](CommandLine& o, const char* v) { o.dataFolder = plat::AbsolutePath(v); }},
    {"--replay", nullptr, "FILE", "watch a replay (a .qvr file of the replays folder)",
     [](CommandLine& o, const char* v) { o.replayFile = plat::AbsolutePath(v); }},
    {"--verify", nullptr, nullptr, "with --replay: play it without window or sound, check it reproduces",
     [](CommandLine& o, const char*) { o.verify = true; }},
    {"--check", nullptr, "PATH", "check a mission file's (or a campaign's) levels, with their enemies, and exit",
     [](CommandLine& o, const char* v) { o.checkFile = plat::AbsolutePath(v); }},
    {"--campaign", nullptr, "PATH", "play a campaign folder or .zip at once (for the people who make them)",
     [](CommandLine& o, const char* v) { o.campaign = plat::AbsolutePath(v); }},
};

// Names must match exactly, capitals included; a shortened name such as "--full" is unknown.
const Option* FindOption(const std::string& name) {
    for (const Option& o : kOptions)
        if (name == o.name || (o.shortName && name == o.shortName)) return &o;
    return nullptr;
}

}  // namespace

// The record is reset first, so nothing of an earlier parse remains. The first mistake ends the
// parse with Usage, and out then holds just the options before it.
ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    out = CommandLine();
    error.clear();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        std::string name = arg, value;
        bool inlineValue = false;
        size_t eq = arg.find('=');
        // The first '=' divides the argument, so "--data=a=b" gives the value "a=b". Short options
        // are not divided: "-h=1" is looked up whole and is unknown.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // There are no positional arguments, and a bare "--" does not end the options but is
        // refused like any other stray word.
        if (arg.empty() || arg[0] != '-' || arg == "-" || arg == "--") {
            error = "unexpected argument '" + arg + "'";
            return ParseResult::Usage;
        }
        const Option* o = FindOption(name);
        if (!o) {
            error = "unknown option '" + name + "'";
            return ParseResult::Usage;
        }
        if (!o->value) {
            // The flag is tested and not the value, so that "--help=" is refused too, although its
            // value is empty.
            if (inlineValue) {
                error = "option '" + name + "' takes no value";
                return ParseResult::Usage;
            }
            o->store(out, nullptr);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc || !argv[i + 1]) {
                error = "option '" + name + "' needs a value (" + o->value + ")";
                return ParseResult::Usage;
            }
            // The next argument is taken as it stands, even if it looks like an option: "--data
            // --window" names a folder "--window". Moving i on keeps it from being parsed again.
            value = argv[++i];
        }
        // This catches both "--data=" and an empty argument after "--data"; an unset shell
        // variable in quotes ends here.
        if (value.empty()) {
            error = "option '" + name + "' needs a value (" + o->value + ")";
            return ParseResult::Usage;
        }
        o->store(out, value.c_str());
    }
    return ParseResult::Run;
}

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "Usage: quorvale [OPTION]...\nQuorvale 3.0, a 3D arcade maze game.\n\n");
    for (const Option& o : kOptions) {
        // The four spaces are as wide as "-h, ", so the long names line up. A left part of more
        // than 22 characters would not be cut but would push its help text to the right.
        std::string left = o.shortName ? std::string(o.shortName) + ", " : std::string("    ");
        left += o.name;
        if (o.value) left += std::string(" ") + o.value;
        std::fprintf(to, "  %-22s %s\n", left.c_str(), o.help);
    }
    std::fprintf(to,
                 "\nWithout --data the game runs portable when the current folder holds its data.\n"
                 "Otherwise it reads its installed data and keeps your files (config.ini,\n"
                 "scores.ini, games.dat, applog.htm) in $XDG_DATA_HOME/quorvale, by default\n"
                 "~/.local/share/quorvale; a file put there overrides the installed one.\n"
                 "Players' campaigns (a folder, or a .zip of one) go into campaigns/ there.\n");
}

void ApplyCommandLine(const CommandLine& options, Game_Application& app) {
    // A negative value means that neither option was given, and the application keeps the mode it
    // had.
    if (options.fullScreen >= 0) app.Windowed = options.fullScreen ? 0 : 1;
}

const char* GameVersion() { return QV_VERSION; }

plat::FolderRequest GameFolderRequest(const CommandLine& options) {
    plat::FolderRequest r;
    r.dataOption = options.dataFolder;
    // These names are looked for to tell a folder with the game's data from any other.
    r.markers = {"language.ini", "menu-main.xml", "Graphics"};
    std::string exe = plat::ExecutableFolder();
    if (!exe.empty()) {
        r.dataCandidates.push_back(exe);  // a build folder: the data beside the game
        // Taken from the executable's folder, this path still fits when the whole installed tree
        // is moved; the absolute one below does not move with it.
        r.dataCandidates.push_back(exe + "/" + QV_DATA_RELATIVE);
    }
    r.dataCandidates.push_back(QV_DATA_ABSOLUTE);
    std::string home = plat::UserDataHome();
    // Without a home for user data, userFolder stays empty rather than becoming "/quorvale" at the
    // root.
    if (!home.empty()) r.userFolder = home + "/quorvale";
    return r;
}

std::string StartUpLogLine() {
    // The folders must have been chosen before this is called, or the line would not show the ones
    // in use. In portable mode data and files share one folder, so it is named once.
    plat::GameFolders f = plat::CurrentGameFolders();
    std::string line = std::string("Quorvale ") + GameVersion();
    if (f.portable) return line + "; portable, data and files in " + f.files;
    return line + "; data in " + f.data + "; files in " + f.files;
}
