// A bridge's button on the board: a round plate in a dark socket that stands
// up from the floor, yellow with a pulsing glow around it while its bridge is
// raised, pressed down and green once the bridge is lowered. It reads as a
// button on every floor texture, also with a crystal standing on it.
#pragma once
#include <cstdint>

#include "gfx/device.h"

// Sizes as fractions of a cell and heights above the board surface.
constexpr float ButtonSocketRadius = 0.46f;  // the dark ring the plate sits in
constexpr float ButtonPlateRadius = 0.36f;
constexpr float ButtonRaisedHeight = 0.0075f;
constexpr float ButtonPressedHeight = 0.002f;
constexpr float ButtonGlowRadius = 0.8f;  // the glow of a raised button
constexpr int ButtonSides = 16;

// Draws the button of the cell (column, row): `lowered` says whether its
// bridge is down; brightness is the scene's light factor, time drives the
// pulse. Leaves alpha blending off, lighting as it was, world = identity.
void DrawBridgeButton(Device* device, int column, int row, bool lowered, float brightness, float time);
