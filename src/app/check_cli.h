// `quorvale --check PATH` (a row of the option table in command_line.cpp):
// the checks of game/level_check.h on one mission file, or on a player's
// campaign (a folder, or a .zip of one), with its enemies, printed as a
// report for the person who made or changed it. A check writes nothing:
// not even the log (applog.htm) of the folder it runs in.
#pragma once

// Prints, per level, its plain verdict (fair, tight, cannot be finished)
// with the reason, the collecting walk against the level's 60 s, how often
// the autopilot won it without losing a life and finished it at all over
// kCheckTries tries, and every error and warning. Exit code: 0 when every
// level can be finished, 1 when a level cannot be finished or the file has
// errors, 2 when the file cannot be read.
int CheckMissionCli(const char* file);
// The same for a campaign folder or zip: first what the campaign is (or why
// it cannot be read: its folder or zip, its campaign.ini, its mission file,
// each refused with the reason, exit code 2), then its levels as above,
// read from the campaign with its own pictures looked up first.
int CheckCampaignCli(const char* path);
// Whether --check PATH names a campaign: a folder, or a file ending in ".zip".
bool IsCampaignPath(const char* path);

constexpr unsigned kCheckTries = 16;
