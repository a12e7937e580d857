/*
 * Draws the board's objects by setting a world transform on the device and then submitting a mesh
 * or a particle cloud. Pickups, buttons and bridges are placed from their cells, characters from
 * their own coordinates, and characters are blended from two keyframes on the CPU. Device state
 * persists between calls, so pickups, enemies and the player set their light before drawing, while
 * the button and bridge routine sets none itself. SceneBrightness scales those lights, and AppTime
 * drives the spinning, pulsing and morphing.
 */
#include "scene/objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fixed_text.h"
#include "core/shell.h"
#include "game/enemies.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/bridge_button.h"
#include "scene/camera.h"
#include "scene/meshes.h"
#include "scene/particles.h"
#include "scene/scene_light.h"
#include "ui/sprite_manager.h"

namespace {
constexpr float kScenePi = 3.1415927f;

uint32_t ByteOf(float f) {
    // Written as a negated test so that NaN gives 0 too; the range checks must precede the cast,
    // which is undefined for values that do not fit.
    if (!(f > 0)) return 0;
    if (f > 255) return 255;
    return static_cast<uint32_t>(f);
}

Matrix Mul(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }

// The crystal mesh, looked up once per loaded registry.
MeshFile* CrystalMesh() {
    static MeshFile* cached = nullptr;
    static unsigned generation = ~0u;
    // A changed generation forces a new lookup, so no pointer from an earlier registry is kept. A
    // null result is cached as well, until the next change.
    if (generation != MeshRegistryGeneration) {
        cached = FindMesh("bonus_1.x");
        generation = MeshRegistryGeneration;
    }
    return cached;
}
}  // namespace

// A full A-B-A cycle takes 1 / (10 * rate) seconds: fractions 0, 0.25 and 0.5 give 1, 0.5 and 0.
// The product must not be negative, or the weight exceeds 1.
float MorphWeight(float time, float rate) {
    const float f = time * rate * 10;
    const float frac = f - std::trunc(f);
    return std::fabs(2 * frac - 1);
}

HResult DrawMorphedMesh(Device* device, MeshFile* meshA, MeshFile* meshB, float time, float rate) {
    if (!meshA || !meshB) return kFail;
    uint32_t countA = 0, countB = 0;
    MeshVertex* a = meshA->FrameVertices("meshname", &countA);
    MeshVertex* b = meshB->FrameVertices("meshname", &countB);
    if (!a || !b || countA != countB) return kFail;
    // The blend is written into mesh A's own vertices for the draw, so the original pose is saved
    // first and put back even when Render fails. Otherwise the next frame would blend from an
    // already blended pose.
    std::vector<MeshVertex> blend(countA), saved(a, a + countA);
    uint32_t indicesA = 0, indicesB = 0;
    const uint16_t* ia = meshA->FrameIndices("meshname", &indicesA);
    const uint16_t* ib = meshB->FrameIndices("meshname", &indicesB);
    if (!ia || !ib || indicesA != indicesB) return kFail;

    const float w = MorphWeight(time, rate);
    for (uint32_t k = 0; k < countA; ++k) {
        const float* fa = &a[k].x;
        const float* fb = &b[k].x;
        float* out = &blend[k].x;
        // Treats the vertex as eight consecutive floats starting at x, so MeshVertex must keep
        // that layout.
        for (int c = 0; c < 8; ++c) out[c] = w * fa[c] + (1 - w) * fb[c];
    }
    std::copy(blend.begin(), blend.end(), a);
    HResult r = meshA->Render(device);
    std::copy(saved.begin(), saved.end(), a);
    return r;
}

Matrix BridgeTransform(int column1, int row1, int column2, int row2) {
    const BoardPoint p1 = CellCentre(column1, row1);
    const BoardPoint p2 = CellCentre(column2, row2);
    const int dc = column2 - column1;
    const int dr = row2 - row1;
    // For cells in one row or column this is their distance in cells: columns 2 to 5 in the same
    // row give 3.
    const float length = static_cast<float>(std::abs(dc) + std::abs(dr));
    Matrix m = Mul(MatrixRotationX(-kScenePi / 2), MatrixScaling(length, length, 1));
    // Shifted before the quarter turn below, so the offset turns with the bridge.
    m = Mul(m, MatrixTranslation(0, 0, CellSize / 3));
    if (dc == 0) m = Mul(m, MatrixRotationY(kScenePi / 2));
    return Mul(m, MatrixTranslation((p1.x + p2.x) / 2, BoardSurfaceY + 0.007f, (p1.y + p2.y) / 2));
}

Color ButtonColour(bool lowered, float brightness, float time) {
    if (lowered) {
        const uint32_t g = ByteOf(255 * brightness);
        return MakeArgb(g, 0, g, 0);
    }
    // The sine factor runs from 0.2 to 0.8, so at brightness 1 the byte swings between about 51
    // and 204, roughly once a second.
    const uint32_t v = ByteOf(255 * brightness * (0.3f * std::sin(6 * time) + 0.5f));
    return MakeArgb(v, v, v, 0);
}

void DrawButtonsAndBridges(Device* device) {
    const LevelData& level = ActiveLevel();
    for (uint32_t i = 0; i < level.bridgeCount && i < level.bridges.size(); ++i) {
        const BridgeDef& b = level.bridges[i];
        if (b.hasButton) DrawBridgeButton(device, b.buttonColumn, b.buttonRow, b.lowered != 0, SceneBrightness, AppTime);
        // Independent of the button test: a raised bridge shows at most its button, and a lowered
        // one is drawn even without a button.
        if (b.lowered) {
            device->SetTransform(TransformState::World, BridgeTransform(b.column1, b.row1, b.column2, b.row2));
            DrawMesh(device, FindMesh("bridge.x"));
        }
    }
}

void DrawPickups(Device* device) {
    SetSceneLight(device, 0.8f * SceneBrightness);
    const float t = AppTime;
    for (uint32_t i = 0; i < PickupCount && i < Pickups.size(); ++i) {
        const Pickup& p = Pickups[i];
        // Anything but exactly 1 is skipped, which leaves out pickups that are fading away as
        // debris.
        if (p.presence != 1) continue;
        const BoardPoint c = CellCentre(p.column, p.row);
        if (p.kind == PICKUP_CRYSTAL) {
            device->SetTransform(TransformState::World, MatrixTranslation(c.x, BoardSurfaceY, c.y));
            device->SetRenderState(RenderState::SpecularEnable, 1);
            SetSceneLight(device, (0.1f * std::sin(4 * t) + 0.7f) * SceneBrightness);
            DrawMesh(device, CrystalMesh());
            // Undoes the crystal's pulsing light and specular highlight, which would otherwise
            // carry over to the pickups drawn after it.
            SetSceneLight(device, 0.8f * SceneBrightness);
            device->SetRenderState(RenderState::SpecularEnable, 0);
            continue;
        }
        // The mesh is tilted first and then turned about the vertical axis; the reverse order
        // would tilt the spin axis itself.
        const Matrix spin = Mul(MatrixRotationX(-kScenePi / 2), MatrixRotationY(2 * t));
        const Matrix place = MatrixTranslation(c.x, p.height, c.y);
        if (p.kind == PICKUP_LIVES) {
            const float s = 0.1f * std::sin(6 * t) + 0.9f;
            device->SetTransform(TransformState::World, Mul(Mul(spin, MatrixScaling(s, s, s)), place));
            DrawMesh(device, FindMesh("bonus_3.x"));
            continue;
        }
        device->SetTransform(TransformState::World, Mul(spin, place));
        switch (p.kind) {
            case PICKUP_POINTS: DrawMesh(device, FindMesh("bonus_2.x")); break;
            case PICKUP_TIME: DrawMesh(device, FindMesh("bonus_4.x")); break;
            case PICKUP_FREEZE: DrawMesh(device, FindMesh("bonus_6.x")); break;
            case PICKUP_SHIELD: {
                const uint32_t b = ByteOf(255 * SceneBrightness);
                DrawOrbitingParticles(device, 40, c.x, p.height, c.y, 0.015f, t, 0.4f, 0.015f, MakeArgb(b, b, b, b),
                                      Sprites.GetTexture("Graphics\\particle.bmp"));
                break;
            }
            default: break;
        }
    }
}

void DrawEnemies(Device* device) {
    SetSceneLight(device, 1.0f * SceneBrightness);
    for (uint32_t i = 0; i < EnemyCount && i < Enemies.size(); ++i) {
        const Actor& e = Enemies[i];
        if (e.presence != 1) continue;
        // Keeps the EnemyBaseSpeed index below within 0..4 and lets the switch treat its default
        // case as type 3.
        if (e.type < 1 || e.type > 5) continue;
        Matrix m = MatrixIdentity();
        // Enemies are scaled by 1 - Respawn, so 0.25 draws them at three quarters size. The value
        // 1 means normal play and must bypass this, or they would shrink to nothing.
        if (Respawn != 1) m = MatrixScaling(1 - Respawn, 1 - Respawn, 1 - Respawn);
        const float a = 3 * kScenePi / 2 - e.angle;
        // The meshes need different turns to stand upright, all applied before the heading and the
        // translation.
        switch (e.type) {
            case 1:
            case 4:
                m = Mul(Mul(m, MatrixRotationY(a)), MatrixTranslation(e.x, e.height - 0.02f, e.y));
                break;
            case 2:
            case 5:
                m = Mul(m, MatrixRotationZ(kScenePi / 2));
                m = Mul(m, MatrixRotationX(-kScenePi / 2));
                m = Mul(Mul(m, MatrixRotationY(a)), MatrixTranslation(e.x, e.height, e.y));
                break;
            default:  // 3
                m = Mul(m, MatrixRotationX(-kScenePi / 2));
                m = Mul(Mul(m, MatrixRotationY(a)), MatrixTranslation(e.x, e.height, e.y));
                break;
        }
        device->SetTransform(TransformState::World, m);
        FixedText<32> first, second;
        first.format("enN%d_1.x", static_cast<int>(e.type));
        second.format("enN%d_2.x", static_cast<int>(e.type));
        float rate = EnemyBaseSpeed[e.type - 1];
        if (e.type == 3) rate = 1.5f * EnemyBaseSpeed[2];
        DrawMorphedMesh(device, FindMesh(first.c_str()), FindMesh(second.c_str()), AppTime, rate);
    }
}

void DrawPlayer(Device* device) {
    SetSceneLight(device, 0.8f * SceneBrightness);
    Matrix m = MatrixRotationX(3 * kScenePi / 2);
    // Tumbles the player by up to one and a half turns as Respawn nears 1. At exactly 1 the
    // formula would leave the model upside down, so it is skipped.
    if (Respawn != 1) m = Mul(m, MatrixRotationX(-3 * kScenePi * Respawn));
    m = Mul(m, MatrixRotationY(3 * kScenePi / 2 - Player.angle));
    m = Mul(m, MatrixTranslation(Player.x, Player.height, Player.y));
    device->SetTransform(TransformState::World, m);
    if (PlayerModel)
        DrawMorphedMesh(device, FindMesh("plN1_1.x"), FindMesh("plN1_2.x"), AppTime, PlayerSpeed);
    else
        DrawMorphedMesh(device, FindMesh("plN2_1.x"), FindMesh("plN2_2.x"), AppTime, PlayerSpeed);

    const float e = LevelTime - ShieldStart;
    const float duration = static_cast<float>(ShieldDuration);
    if (e < duration) {
        float k = 1;
        // Fades the cloud linearly over the shield's last two seconds: with a duration of 10, an
        // elapsed time of 9 gives k = 0.5.
        if (e > duration - 2) k = (duration - e) / 2;
        const uint32_t b = ByteOf(SceneBrightness * 255 * k);
        DrawOrbitingParticles(device, 40, Player.x, Player.height, Player.y, 0.025f, LevelTime, 0.4f, 0.02f,
                              MakeArgb(b, b, b, b), Sprites.GetTexture("Graphics\\particle.bmp"));
    }
}
