// The game's command line: a small table of options, the usage text, the
// version, and the folders a run uses.
//
// A new option is one row of kOptions in command_line.cpp (its name, the
// name of its value or nullptr, one line of help, and the function that
// stores it in CommandLine) and, where it needs one, a field below. A value
// that names a file or folder is made absolute in its store function
// (plat::AbsolutePath): the options are read before the folders of the run
// are chosen, and an installed game then changes its current folder.
#pragma once
#include <cstdio>
#include <string>

#include "platform/files.h"

class Game_Application;

struct CommandLine {
    bool help = false;
    bool version = false;
    int fullScreen = -1;     // -1 as saved in config.ini, 0 a window, 1 full screen (this run only)
    std::string dataFolder;  // --data DIR: portable mode in DIR (absolute once parsed)
    std::string replayFile;  // --replay FILE: watch that replay (absolute once parsed)
    bool verify = false;     // --verify: with --replay, check it without window or sound
    std::string checkFile;   // --check PATH: report on that mission file or campaign (absolute once parsed)
    std::string campaign;    // --campaign PATH: play that campaign folder or zip (absolute once parsed)
};

enum class ParseResult { Run, Usage };

// Reads argv[1..argc-1] into `out`. Usage when an option is unknown, lacks its
// value or a value is given where none is taken, or a plain argument is
// given; `error` then says which.
ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
void PrintUsage(std::FILE* to);

// What the options change in the application once it is built (before its
// window opens): --fullscreen and --window set the mode of this run only,
// the saved choice in config.ini stays as it is.
void ApplyCommandLine(const CommandLine& options, Game_Application& app);

// The one version string of the build ("3.0.0").
const char* GameVersion();

// How the game finds its folders: the markers of a data set, the installed
// data folders to try (beside the executable, then the install prefix's),
// the player's folder under $XDG_DATA_HOME.
plat::FolderRequest GameFolderRequest(const CommandLine& options);

// The log's line after the start banner: the version and the folders in use.
std::string StartUpLogLine();
