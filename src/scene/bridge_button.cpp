/*
 * Draws a bridge button from geometry rebuilt on each call, in world coordinates and with lighting
 * switched off, so the shading is worked out here and stored in the vertex colours. A raised
 * button first gets an additive glow quad. Then come one untextured batch with the socket and the
 * plate's side, and one textured batch with the plate's face. Both batches go through the same
 * vertex and index vectors, which the disc helper appends to. No state is kept between calls: the
 * pulse depends on the time passed in alone.
 */
#include "scene/bridge_button.h"

#include <array>
#include <cmath>
#include <vector>

#include "game/board.h"
#include "game/player.h"
#include "scene/meshes.h"
#include "scene/objects.h"
#include "ui/sprite_manager.h"

namespace {
constexpr float kButtonTurn = 6.2831853f;
constexpr float kSocketLift = 0.001f;  // just above the floor, below the plate
// Lower than kSocketLift, so the socket lies above the glow and the two planes never share a
// depth.
constexpr float kGlowLift = 0.0008f;

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The negated test sends NaN to 0 along with zero and negatives, so the cast only sees values in
// 0..255. Fractions are cut off, not rounded.
uint32_t Byte(float v) {
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return static_cast<uint32_t>(v);
}

// A k above 1 brightens until each channel stops at 255 on its own; alpha stays opaque whatever k
// is.
Color Shade(Rgb c, float k) { return MakeArgb(255, Byte(c.r * k), Byte(c.g * k), Byte(c.b * k)); }

// A fan of triangles around (cx, y, cz), clockwise seen from above.
void AddDisc(std::vector<QuadVertex>& v, std::vector<uint16_t>& idx, float cx, float y, float cz, float r,
             Color centre, Color rim, float uvRadius) {
    // Indices are offset by the vertices already in v, so a disc can join a batch that holds other
    // shapes. It adds ButtonSides + 1 vertices and 3 * ButtonSides indices: 17 and 48 for 16
    // sides.
    const uint16_t base = static_cast<uint16_t>(v.size());
    v.push_back({cx, y, cz, centre, 0.5f, 0.5f});
    for (int k = 0; k < ButtonSides; ++k) {
        const float a = kButtonTurn * k / ButtonSides;
        // The sine is subtracted in v but added in z, so the image's v falls as z grows.
        v.push_back({cx + r * std::cos(a), y, cz + r * std::sin(a), rim, 0.5f + uvRadius * std::cos(a),
                     0.5f - uvRadius * std::sin(a)});
    }
    for (int k = 0; k < ButtonSides; ++k) {
        const uint16_t a = static_cast<uint16_t>(base + 1 + k);
        // The modulo closes the fan: for k = 15 of 16 sides, b wraps round to the first rim
        // vertex.
        const uint16_t b = static_cast<uint16_t>(base + 1 + (k + 1) % ButtonSides);
        idx.insert(idx.end(), {base, b, a});
    }
}
}  // namespace

void DrawBridgeButton(Device* device, int column, int row, bool lowered, float brightness, float time) {
    // The board point is two-dimensional: its y serves as world z throughout this function.
    const BoardPoint c = CellCentre(column, row);
    const float surface = BoardSurfaceY;
    // Even pressed, the plate's top (0.002) stays above the socket (0.001), so the side keeps some
    // height and the face does not coincide with the socket.
    const float top = surface + (lowered ? ButtonPressedHeight : ButtonRaisedHeight);
    // Swings between 0 and 1, about once a second (2 pi / 6 = 1.05), which keeps Mix between its
    // two colours.
    const float pulse = 0.5f + 0.5f * std::sin(6 * time);
    const float k = brightness < 0 ? 0 : brightness;
    const Rgb plate = lowered ? Rgb{110, 235, 120} : Mix(Rgb{255, 200, 55}, Rgb{255, 248, 165}, pulse);
    const Rgb side = lowered ? Rgb{30, 125, 45} : Rgb{200, 135, 25};

    // The caller's lighting state is read before it is switched off and put back after the last
    // draw; an early return added in between would have to restore it too.
    uint32_t lighting = 1;
    device->GetRenderState(RenderState::Lighting, &lighting);
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetTransform(TransformState::World, MatrixIdentity());

    // the glow of a raised button, added to the floor around it
    if (!lowered) {
        const float g = ButtonGlowRadius * CellSize;
        const Vec3 corners[4] = {{c.x - g, surface + kGlowLift, c.y - g},
                                 {c.x + g, surface + kGlowLift, c.y - g},
                                 {c.x - g, surface + kGlowLift, c.y + g},
                                 {c.x + g, surface + kGlowLift, c.y + g}};
        const Color glow = ButtonColour(false, brightness, time);
        const Color colours[4] = {glow, glow, glow, glow};
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        // One plus One adds the quad to the picture, so black parts of the texture leave the floor
        // as it is. Blending goes off again before the opaque socket and plate are drawn.
        device->SetRenderState(RenderState::SrcBlend, Blend::One);
        device->SetRenderState(RenderState::DestBlend, Blend::One);
        DrawQuad(device, Sprites.GetTexture("Graphics\\dot.bmp"), corners, QUAD_USE_COLOURS, colours);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    }

    // the socket and the plate's side, untextured
    std::vector<QuadVertex> v;
    std::vector<uint16_t> idx;
    // Room for 98 vertices. The first batch needs 81 (17 for the socket, 64 for the sides) and the
    // face 17, so v does not reallocate.
    v.reserve(4 * ButtonSides + 2 * (ButtonSides + 1));
    const Color socket = Shade({28, 28, 36}, k);
    AddDisc(v, idx, c.x, surface + kSocketLift, c.y, ButtonSocketRadius * CellSize, socket, socket, 0.5f);
    const float r = ButtonPlateRadius * CellSize;
    for (int s = 0; s < ButtonSides; ++s) {
        const float a0 = kButtonTurn * s / ButtonSides, a1 = kButtonTurn * (s + 1) / ButtonSides;
        // The angle at the middle of the facet stands for its outward direction, so the whole
        // facet gets one light value, from 0.55 facing away to 1.0 facing (-0.6, -0.8) in x and z.
        const float mid = (a0 + a1) / 2;
        // lit from the front left, as the scene's light falls
        const float light = 0.55f + 0.45f * std::fmax(0.0f, -0.6f * std::cos(mid) - 0.8f * std::sin(mid));
        const Color col = Shade(side, light * k);
        const uint16_t base = static_cast<uint16_t>(v.size());
        const float x0 = c.x + r * std::cos(a0), z0 = c.y + r * std::sin(a0);
        const float x1 = c.x + r * std::cos(a1), z1 = c.y + r * std::sin(a1);
        // Each facet has four vertices of its own, since sharing them with its neighbour would
        // blend the two colours across the edge.
        v.push_back({x0, top, z0, col, 0, 0});
        v.push_back({x1, top, z1, col, 1, 0});
        v.push_back({x0, surface + kSocketLift, z0, col, 0, 1});
        v.push_back({x1, surface + kSocketLift, z1, col, 1, 1});
        idx.insert(idx.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                               static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2),
                               static_cast<uint16_t>(base + 1)});
    }
    device->SetTexture(0, nullptr);
    device->DrawIndexedTriangles(VertexFormat::Quad, v.data(), static_cast<uint32_t>(v.size()), idx.data(),
                                 static_cast<uint32_t>(idx.size()));

    // the plate's face, with the button image (a rim and arrows pointing in)
    v.clear();
    idx.clear();
    // The rim is 15% darker than the centre. The uv radius of 0.42 keeps the lookup within
    // 0.08..0.92 of the image, clear of its border.
    AddDisc(v, idx, c.x, top, c.y, r, Shade(plate, k), Shade(plate, 0.85f * k), 0.42f);
    device->SetTexture(0, Sprites.GetTexture("Graphics\\bridge_b.bmp"));
    device->DrawIndexedTriangles(VertexFormat::Quad, v.data(), static_cast<uint32_t>(v.size()), idx.data(),
                                 static_cast<uint32_t>(idx.size()));
    device->SetRenderState(RenderState::Lighting, lighting);
}
