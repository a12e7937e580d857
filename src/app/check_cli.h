// `quorvale --check FILE` (a row of the option table in command_line.cpp):
// the checks of game/level_check.h on one mission file, with its enemies,
// printed as a report for the person who made or changed it.
#pragma once

// Prints, per level, its plain verdict (fair, tight, cannot be finished)
// with the reason, the collecting walk against the level's 60 s, how often
// the autopilot won it without losing a life and finished it at all over
// kCheckTries tries, and every error and warning. Exit code: 0 when every
// level can be finished, 1 when a level cannot be finished or the file has
// errors, 2 when the file cannot be read.
int CheckMissionCli(const char* file);

constexpr unsigned kCheckTries = 16;
