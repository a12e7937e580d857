// The world the scene is drawn in, the two cameras, and the composition of
// the game picture and of the board behind the menus.
#pragma once
#include "platform/gfx.h"

// World layout (y is up; board x is world x, board y is world z).
constexpr Vec3 BoardOrigin{0.5f, 0.18f, 0.5f};  // centre of the slab
constexpr Vec3 BoardSize{0.8f, 0.03f, 0.8f};    // extent of the slab
constexpr int GridColumns = 17;
constexpr int GridRows = 17;
constexpr float BlockHeight = 0.016f;
constexpr float CellWidth = BoardSize.x / GridColumns;
constexpr float CellDepth = BoardSize.z / GridRows;
constexpr float BoardSurfaceY = BoardSize.y / 2 + BoardOrigin.y;  // top face of the slab, 0.195

// The view matrices of the two cameras (row vectors, left-handed).
struct CameraSetup {
    Vec3 eye, target, up;
};
// Following a player at (x, z) with the camera lifted by `lift`.
CameraSetup GameCamera(float playerX, float playerZ, float lift);
// The swaying menu camera at time t.
CameraSetup MenuCamera(float t);

// The large plane under the board, scrolling slowly.
void DrawBackdrop(Device* device);
// The level being played (camera, board, objects, HUD, debris).
void DrawGameScreen(Device* device);
// The swaying board behind the menus; resets an out-of-range CurrentLevel to 1.
void DrawMenuScene(Device* device);
