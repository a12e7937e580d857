// One frame of the game.
#pragma once

extern float ClockNow;    // system milliseconds x 0.001 at the frame's start
extern float ClockPrev;   // -100 when there is no previous frame
extern float FrameDelta;  // seconds since the previous game frame

void UpdateGame();
