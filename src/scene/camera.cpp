/*
 * Works out the two camera views and composes the pictures drawn through them, the game in play
 * and the board behind the menus. Both scene functions turn lighting on and set the view first,
 * then draw from the game's global state. Either one builds the level geometry when there is none
 * yet, so callers need not prepare it.
 */
#include "scene/camera.h"

#include <cmath>

#include "core/fixed_text.h"
#include "core/shell.h"
#include "game/level_data.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/hud.h"
#include "scene/level_geometry.h"
#include "scene/meshes.h"
#include "scene/objects.h"
#include "scene/particles.h"
#include "scene/scene_light.h"
#include "ui/sprite_manager.h"

namespace {
constexpr float kFollow = 3.0f;

// The record of the level whose board is shown (an empty one for an index
// past the table).
const LevelData& ShownLevel() { return ActiveLevel(); }

void SetView(Device* device, const CameraSetup& c) {
    device->SetTransform(TransformState::View, MatrixLookAtLH(c.eye, c.target, c.up));
}

// The test is written as !(f > 0) so that NaN gives 0 as well; casting NaN or a value out of range
// would be undefined. Fractions are cut off: 127.5 gives 127.
uint32_t ByteOf(float f) {
    if (!(f > 0)) return 0;
    if (f > 255) return 255;
    return static_cast<uint32_t>(f);
}
}  // namespace

// dx and dz are the player's offset from the middle of the board, and the camera follows by a
// third of it: 0.3 off the middle moves it 0.1. Eye and target shift by the same amount, so only
// `lift` changes the viewing angle.
CameraSetup GameCamera(float playerX, float playerZ, float lift) {
    const float dx = playerX - BoardSize.x / 2 - BoardMin;
    const float dz = playerZ - BoardSize.z / 2 - BoardMin;
    CameraSetup c;
    c.up = {0, 1, 0};
    c.target = {BoardOrigin.x + dx / kFollow, BoardOrigin.y, BoardOrigin.z - BoardSize.z / 8 + dz / kFollow};
    c.eye = {BoardOrigin.x + dx / kFollow, BoardOrigin.y + 0.4f + lift, dz / kFollow + 0.01f};
    return c;
}

// The game camera's formula for a player fixed at (0.5, 0.5), raised by 0.3. Only the eye sways
// while the target stays put, its height running from 0.55 to 0.85 above BoardOrigin.y. The three
// rates are multiples of 0.1, so the path repeats every 20 pi of t, about 62.8.
CameraSetup MenuCamera(float t) {
    const float sx = 0.1f * std::cos(0.2f * t);
    const float sz = 0.15f * std::sin(0.5f * t) - 0.05f;
    const float sy = 0.15f * std::sin(0.1f * t);
    const float dx = 0.5f - BoardSize.x / 2 - BoardMin;
    const float dz = 0.5f - BoardSize.z / 2 - BoardMin;
    CameraSetup c;
    c.up = {0, 1, 0};
    c.target = {BoardOrigin.x + dx / kFollow, BoardOrigin.y,
                BoardOrigin.z - BoardSize.z / 8 + dz / kFollow - 0.1f};
    c.eye = {BoardOrigin.x + dx / kFollow + sx, BoardOrigin.y + 0.4f + 0.3f + sy, dz / kFollow + 0.01f + sz};
    return c;
}

void DrawBackdrop(Device* device, uint32_t depthTest) {
    Color nearColour = 0xFFFFFFFFu;
    if (CurrentScreen == SCREEN_PLAYING) {
        const uint32_t b = ByteOf(SceneBrightness * 255);
        nearColour = MakeArgb(b, b, b, b);
    }
    // The two corners at z 3.5 have colour and alpha 0, so the plane fades out with distance. In
    // play the near edge follows SceneBrightness.
    const QuadCorner corners[4] = {
        {-2.5f, 0.1f, -2.5f, nearColour},
        {3.5f, 0.1f, -2.5f, nearColour},
        {-2.5f, 0.1f, 3.5f, 0},
        {3.5f, 0.1f, 3.5f, 0},
    };
    const LevelData& level = ShownLevel();
    FixedText<300> path;
    path.format("Graphics\\%s", level.textures[0].name.c_str());
    Texture* texture = Sprites.GetTexture(path.c_str());
    device->SetRenderState(RenderState::ZFunc, depthTest);
    DrawScrollingQuad(device, texture, corners, AppTime, level.textures[0].repeat, 0, -0.025f);
    // Put back whatever test was asked for, or Cmp::Always would still hold for the board drawn
    // next.
    device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
}

void DrawGameScreen(Device* device) {
    device->SetRenderState(RenderState::Lighting, 1);
    SetView(device, GameCamera(Player.x, Player.y, CameraLift));
    SetSceneLight(device, 1.0f * SceneBrightness);
    if (!HasLevelGeometry()) BuildLevelGeometry(device, ShownLevel());
    // The slab first, then the backdrop where the slab left the depth
    // clear: the same picture as the backdrop drawn first and the slab over
    // it, without shading the backdrop's pixels the slab covers.
    DrawLevelSlab(device);
    DrawBackdrop(device, Cmp::LessEqual);
    SetSceneLight(device, 1.0f * SceneBrightness);
    DrawLevelAboveSlab(device);
    SetSceneLight(device, 0.9f * SceneBrightness);
    DrawButtonsAndBridges(device);
    DrawPickups(device);
    DrawEnemies(device);
    DrawPlayer(device);
    DrawHud(device);
    DrawBurstParticles(device);
}

void DrawMenuScene(Device* device) {
    device->SetRenderState(RenderState::Lighting, 1);
    SetView(device, MenuCamera(AppTime));
    SetSceneLight(device, 1.0f);
    DrawBackdrop(device);
    // Valid levels run from 1 to LevelCount. This writes the global itself, so the corrected
    // number outlasts the frame.
    if (CurrentLevel == 0 || CurrentLevel > LevelCount) CurrentLevel = 1;
    SetSceneLight(device, 0.9f);
    if (!HasLevelGeometry()) BuildLevelGeometry(device, ShownLevel());
    DrawLevelGeometry(device);
}
