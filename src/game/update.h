// One frame of the game.
#pragma once

extern float ClockNow;    // system milliseconds x 0.001 at the frame's start
extern float ClockPrev;   // -100 when there is no previous frame
extern float FrameDelta;  // seconds since the previous game frame

void UpdateGame();

#include <array>
#include <cstdint>

// Plays a sound effect of the game by file name. The names played are also
// kept, the last 64 of them, so a run can be checked for its sounds.
void PlayGameSample(const char* name);
constexpr uint32_t kGameSampleLogSize = 64;
extern std::array<const char*, kGameSampleLogSize> GameSampleLog;  // ring, by GameSampleCount % 64
extern uint32_t GameSampleCount;  // sounds played since the start (or the last clear)
void ClearGameSampleLog();
