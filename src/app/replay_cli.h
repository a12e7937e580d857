// The replay options of the command line (rows of the option table in
// command_line.cpp): "--replay FILE" watches a replay in the window,
// "--replay FILE --verify" plays it with no window and no sound as fast as
// it can and says whether it reproduces the recorded game.
#pragma once

// --verify: prints "score S level L lives N frames F state H" and whether
// it reproduced what the file records at its end. Exit code 0 when it did,
// 1 when it did not, 2 when the replay cannot be played here.
int VerifyReplay(const char* file);

// --replay without --verify, once the window is there: starts watching;
// false (the reason on standard error) when the replay cannot be played.
bool WatchReplayFile(const char* file);
// The same checks before the window opens (read, decode, rules version,
// mission file), so a bad file is refused without a window.
bool CheckReplayFile(const char* file);
