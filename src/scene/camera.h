// The world the scene is drawn in, the two cameras, and the composition of
// the game picture and of the board behind the menus.
#pragma once
#include "game/board.h"
#include "gfx/device.h"

// The view matrices of the two cameras (row vectors, left-handed).
struct CameraSetup {
    Vec3 eye, target, up;
};
// Following a player at (x, z) with the camera lifted by `lift`.
CameraSetup GameCamera(float playerX, float playerZ, float lift);
// The swaying menu camera at time t.
CameraSetup MenuCamera(float t);

// The large plane under the board, scrolling slowly. Drawn first, it takes
// no depth test (Cmp::Always); drawn after the slab, with Cmp::LessEqual, it
// fills only what the slab leaves (it lies below the slab, so the picture is
// the same and the covered pixels are not shaded twice).
void DrawBackdrop(Device* device, uint32_t depthTest = Cmp::Always);
// The level being played (camera, board, objects, HUD, debris).
void DrawGameScreen(Device* device);
// The swaying board behind the menus; resets an out-of-range CurrentLevel to 1.
void DrawMenuScene(Device* device);
