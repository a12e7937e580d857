// The objects on the board: buttons and bridges, pickups, enemies and the
// player, the characters animated by blending two keyframe meshes.
#pragma once
#include "gfx/device.h"
#include "gfx/mesh.h"

// Triangle-wave weight of keyframe A (1 = pose A, 0 = pose B).
float MorphWeight(float time, float rate);
// One blended frame of A and B under the current world transform; kFail
// (nothing drawn) when the keyframes do not match or one is missing.
HResult DrawMorphedMesh(Device* device, MeshFile* meshA, MeshFile* meshB, float time, float rate);

// World transform of a lowered bridge between two cells.
Matrix BridgeTransform(int column1, int row1, int column2, int row2);
// Colour of a bridge button (green when lowered, pulsing yellow when raised).
Color ButtonColour(bool lowered, float brightness, float time);

void DrawButtonsAndBridges(Device* device);
void DrawPickups(Device* device);
void DrawEnemies(Device* device);
void DrawPlayer(Device* device);
