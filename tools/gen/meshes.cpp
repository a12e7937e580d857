// The ".x" meshes of the game: the boy and the girl, the five enemy types
// (two keyframes each, same topology), the crystal, four bonuses and the
// bridge. Everything is modelled in one "character space" (x to the
// character's right, y up, z forward, units of 0.001 board units, feet or
// base at y = 0) and then turned into the axes and origin its drawing code
// expects:
//   player, flyer (type 3), bonuses: z up, facing +y, right = -x
//   types 1 and 4: y up, facing -z, right = -x
//   types 2 and 5: z up, facing +x, right = +y
//   crystal: y up (no turn), base on the board surface
// Triangles are wound clockwise seen from outside, as the device culls.
// All meshes use one material textured with the colour atlas.
#include <cmath>
#include <functional>
#include <sstream>

#include "gen/gen.h"
#include "gen/image.h"
#include "gen/palette.h"
#include "gen/models.h"

namespace gen {

namespace {

// Builds the game's models from ellipsoids and extruded outlines and turns them into ".x" text or
// small pictures. The shape functions append to a Mesh, which holds vertices with normals and
// atlas coordinates plus index triples. MakeMeshes passes each mesh through XFile, which applies
// the axis change, scale and shift, and writes the text; ModelPicture sends the same builders to
// RenderModel instead. Two keyframes of one actor come from one builder called with different
// phases, so a phase may move parts but must not change how many are added or their order.
constexpr float kPi = 3.14159265f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector becomes straight up instead of dividing by zero, so callers get a unit vector in
// either case.
V3 norm(V3 a) {
    float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// A rotation about a pivot (degrees about x, then z, then y).
struct Pose {
    // The point that stays fixed while turning, in the same space as the points given to apply.
    V3 pivot;
    float ax = 0, ay = 0, az = 0;
    V3 offset;                   // moved after turning
    // Not owned: the pose pointed to must outlive the use of this one.
    const Pose* then = nullptr;  // a second pose applied afterwards
    // For points: turns about the pivot, adds the offset, then hands the result to the chained
    // pose.
    V3 apply(V3 p) const {
        V3 r = own(p - pivot) + pivot + offset;
        return then ? then->apply(r) : r;
    }
    // For directions such as normals: the same turns without pivot or offset. That is enough
    // because a pose never scales.
    V3 rot(V3 v) const { return then ? then->rot(own(v)) : own(v); }
    // This pose's turn alone. Positive angles take y towards z for ax, x towards y for az, and x
    // towards -z for ay; the last sign is why the bridge rails negate their slope. Note that b
    // holds the z angle and c the y angle.
    V3 own(V3 v) const {
        float a = ax * kPi / 180, b = az * kPi / 180, c = ay * kPi / 180;
        V3 r{v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
        r = {r.x * std::cos(b) - r.y * std::sin(b), r.x * std::sin(b) + r.y * std::cos(b), r.z};
        r = {r.x * std::cos(c) + r.z * std::sin(c), r.y, -r.x * std::sin(c) + r.z * std::cos(c)};
        return r;
    }
};

struct Vert {
    V3 p, n;
    float u, v;
};

// Indices in tris go in threes. Vertices are not merged, so faces share one only when a builder
// reuses its index.
struct Mesh {
    std::vector<Vert> verts;
    std::vector<int> tris;
    // Appends a vertex and returns its index. The normal may have any length; t picks the shade
    // within the swatch, 0 the light end and 1 the dark end.
    int add(V3 p, V3 n, int swatch, float t) {
        Vert v{p, norm(n), 0, 0};
        SwatchUv(swatch, t, v.u, v.v);
        verts.push_back(v);
        return int(verts.size()) - 1;
    }
    // A triangle wound so that it faces away from `inside`.
    void tri(int a, int b, int c, V3 inside) {
        // The sign of this cross product tells which way the corners run; swapping two of them
        // reverses it, so callers need not care about corner order.
        V3 n = cross(verts[b].p - verts[a].p, verts[c].p - verts[a].p);
        V3 mid = (verts[a].p + verts[b].p + verts[c].p) * (1.0f / 3);
        // The test is right when `inside` lies behind the triangle's plane, as the centre of a
        // convex solid does. It must be in the same space as the vertices, after any pose.
        if (dot(n, mid - inside) < 0) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
    // A triangle wound so that its face normal points along `out`.
    void triDir(int a, int b, int c, V3 out) {
        // For flat faces whose direction is already known; `out` need not have unit length but
        // must not lie in the triangle's plane.
        V3 n = cross(verts[b].p - verts[a].p, verts[c].p - verts[a].p);
        if (dot(n, out) < 0) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
};

// Ellipsoid around c with radii r, turned by `pose`; shade runs from light
// at the top to dark at the bottom (t from `t0` to `t1`).
void Ellipsoid(Mesh& m, V3 c, V3 r, int swatch, const Pose& pose = {}, int seg = 10, int rings = 7,
               float t0 = 0.0f, float t1 = 1.0f) {
    std::vector<int> idx;
    // One surface point: th is the latitude from -90 to 90 degrees, ph the angle round the y axis.
    auto vert = [&](float th, float ph) {
        V3 d{std::cos(th) * std::cos(ph), std::sin(th), std::cos(th) * std::sin(ph)};
        V3 p = c + V3{d.x * r.x, d.y * r.y, d.z * r.z};
        // Dividing by the radii gives the true normal of an ellipsoid; the direction from the
        // centre would be wrong wherever the radii differ. No radius may be zero.
        V3 n{d.x / r.x, d.y / r.y, d.z / r.z};
        // Taken from the unposed height, so the shading turns with the part: a tilted ear is
        // lightest at its own tip.
        float t = t0 + (t1 - t0) * (1 - (d.y + 1) / 2);
        return m.add(pose.apply(p), pose.rot(n), swatch, t);
    };
    int bottom = vert(-kPi / 2, 0);
    // The poles are single vertices, with rings - 1 circles between them, so rings must be at
    // least 2. The defaults of 10 and 7 give 62 vertices and 120 triangles.
    std::vector<std::vector<int>> ring(rings - 1);
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < seg; ++j) ring[i - 1].push_back(vert(-kPi / 2 + kPi * i / rings, 2 * kPi * j / seg));
    int top = vert(kPi / 2, 0);
    // Posed as well, because the winding test compares it with posed vertices.
    V3 centre = pose.apply(c);
    for (int j = 0; j < seg; ++j) {
        // The last column joins back to the first vertices, so the surface closes without a seam.
        int k = (j + 1) % seg;
        m.tri(bottom, ring[0][j], ring[0][k], centre);
        m.tri(top, ring[rings - 2][j], ring[rings - 2][k], centre);
        // Two triangles for each cell between neighbouring circles; with rings = 2 there are none
        // and the pole fans meet.
        for (int i = 0; i + 1 < rings - 1; ++i) {
            m.tri(ring[i][j], ring[i][k], ring[i + 1][j], centre);
            m.tri(ring[i][k], ring[i + 1][k], ring[i + 1][j], centre);
        }
    }
}

// A flat shape extruded along z from -depth/2 to depth/2 around c, with
// flat caps and side walls; the outline is counter-clockwise in x-y.
void Extrude(Mesh& m, const std::vector<std::pair<float, float>>& outline, V3 c, float depth, int swatch,
             int sideSwatch, const Pose& pose = {}) {
    size_t n = outline.size();
    float ymin = 1e9f, ymax = -1e9f;
    for (auto& p : outline) ymin = std::min(ymin, p.second), ymax = std::max(ymax, p.second);
    // Shade follows height: 0.1 at the outline's top and 0.9 at its bottom. The lower bound on the
    // divisor covers an outline with no height.
    auto shade = [&](float y) { return 0.1f + 0.8f * (1 - (y - ymin) / std::max(1e-3f, ymax - ymin)); };
    // caps: fan from the centroid (outlines here are star-shaped around it)
    float cx = 0, cy = 0;
    // The average of the corner points, used as the hub of both caps. The outline must not be
    // empty.
    for (auto& p : outline) cx += p.first, cy += p.second;
    cx /= n, cy /= n;
    // The back cap, then the front one, each with vertices of its own so that its normals stay
    // flat.
    for (int side = -1; side <= 1; side += 2) {
        V3 nrm = pose.rot({0, 0, float(side)});
        V3 zc = c + V3{cx, cy, side * depth / 2};
        int centre = m.add(pose.apply(zc), nrm, swatch, shade(cy));
        std::vector<int> ring;
        for (auto& p : outline)
            ring.push_back(m.add(pose.apply(c + V3{p.first, p.second, side * depth / 2}), nrm, swatch, shade(p.second)));
        for (size_t i = 0; i < n; ++i) m.triDir(centre, ring[i], ring[(i + 1) % n], nrm);
    }
    // A wall has four vertices of its own, not shared with its neighbours or the caps, which keeps
    // the edges sharp under lighting. A box comes to 26 vertices and 16 triangles.
    for (size_t i = 0; i < n; ++i) {
        auto a = outline[i], b = outline[(i + 1) % n];
        V3 edge{b.first - a.first, b.second - a.second, 0};
        // For the bottom edge of a square, running left to right, (1, 0) gives (0, -1), which
        // points down and out. A clockwise outline would turn the walls' normals and winding
        // inwards.
        V3 out = pose.rot(norm(V3{edge.y, -edge.x, 0}));  // right of the counter-clockwise edge
        int v0 = m.add(pose.apply(c + V3{a.first, a.second, -depth / 2}), out, sideSwatch, shade(a.second));
        int v1 = m.add(pose.apply(c + V3{b.first, b.second, -depth / 2}), out, sideSwatch, shade(b.second));
        int v2 = m.add(pose.apply(c + V3{a.first, a.second, depth / 2}), out, sideSwatch, shade(a.second));
        int v3 = m.add(pose.apply(c + V3{b.first, b.second, depth / 2}), out, sideSwatch, shade(b.second));
        m.triDir(v0, v1, v2, out);
        m.triDir(v1, v3, v2, out);
    }
}

// h holds half sizes, while Extrude wants the full depth, hence the doubling. The corners are
// listed counter-clockwise as Extrude needs.
void Box(Mesh& m, V3 c, V3 h, int swatch, const Pose& pose = {}) {
    std::vector<std::pair<float, float>> sq = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    Extrude(m, sq, c, 2 * h.z, swatch, swatch, pose);
}

// Cylinder along z (a disc standing upright, facing forward).
void Disc(Mesh& m, V3 c, float radius, float depth, int swatch, int rimSwatch, int seg = 20,
          const Pose& pose = {}) {
    // Growing angles give the counter-clockwise order. The rim is made of flat facets, so a larger
    // seg looks rounder.
    std::vector<std::pair<float, float>> o;
    for (int i = 0; i < seg; ++i)
        o.push_back({radius * std::cos(2 * kPi * i / seg), radius * std::sin(2 * kPi * i / seg)});
    Extrude(m, o, c, depth, swatch, rimSwatch, pose);
}

// Tips and notches alternate at steps of 180 / points degrees, starting with a tip at `turn`,
// straight up by default. Star(5, ...) has tips 72 degrees apart with a notch halfway between.
std::vector<std::pair<float, float>> Star(int points, float outer, float inner, float turn = 90) {
    std::vector<std::pair<float, float>> o;
    for (int i = 0; i < 2 * points; ++i) {
        float a = (turn + 180.0f * i / points) * kPi / 180, r = (i % 2) ? inner : outer;
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

// ---------------------------------------------------------------- characters

void Eyes(Mesh& m, V3 head, float spread, float up, float fwd, float size, int iris = SW_BLACK,
          const Pose& pose = {}) {
    for (int s = -1; s <= 1; s += 2) {
        // head is the centre of whatever carries the eyes; up and fwd are measured from there.
        V3 e = head + V3{s * spread, up, fwd};
        Ellipsoid(m, e, {size, size * 1.3f, size * 0.6f}, SW_WHITE, pose, 8, 5, 0, 0.4f);
        // The iris is set forward so that it shows: its front reaches 0.45 + 0.35 = 0.8 of size,
        // while the white ends at 0.6.
        Ellipsoid(m, e + V3{0, -size * 0.15f, size * 0.45f}, {size * 0.55f, size * 0.75f, size * 0.35f}, iris, pose,
                  8, 5);
    }
}

// swing: -1 .. 1, the walk phase of this keyframe.
Mesh Kid(bool girl, float swing) {
    // Boy and girl differ in parts and therefore in vertex count; the two frames of one child do
    // not, since swing only enters the poses.
    Mesh m;
    float leg = 25 * swing, arm = 22 * swing;
    int legSw = girl ? SW_SKIN : SW_TROUSERS;
    for (int s = -1; s <= 1; s += 2) {
        // Hinged at the hip, 14 up, with opposite angles for the two legs. At swing = 1 the right
        // leg turns 25 degrees and its foot goes back, while the left one goes forward. The shoe
        // shares the pose and stays on the leg.
        Pose p{{s * 4.0f, 14, 0}, s * leg, 0, 0};
        Ellipsoid(m, {s * 4.0f, 8, 0}, {2.8f, 7, 2.8f}, legSw, p, 8, 5);
        Ellipsoid(m, {s * 4.0f, 2, 1.5f}, {3.2f, 2.2f, 4.8f}, girl ? SW_DRESS : SW_SHOE, p, 8, 5);
    }
    if (girl) {
        Ellipsoid(m, {0, 15, 0}, {10, 9, 8.5f}, SW_DRESS, {}, 12, 7);     // skirt
        Ellipsoid(m, {0, 22, 0}, {7, 6.5f, 5.5f}, SW_PINK, {}, 10, 6);     // bodice
    } else {
        Ellipsoid(m, {0, 19, 0}, {8, 8, 6}, SW_SHIRT_BLUE, {}, 12, 7);
        Ellipsoid(m, {0, 13, 0}, {6.5f, 3.5f, 5}, SW_TROUSERS, {}, 10, 5);  // belt line
    }
    for (int s = -1; s <= 1; s += 2) {
        // The sign is opposite to that of the leg on the same side, so arm and leg swing against
        // each other. The fixed 8 degrees tilts the hands in towards the body.
        Pose p{{s * 8.0f, 25, 0}, -s * arm, 0, float(-s * 8)};
        Ellipsoid(m, {s * 9.5f, 20, 0}, {2.4f, 6, 2.4f}, girl ? SW_SKIN : SW_SHIRT_BLUE, p, 8, 5);
        Ellipsoid(m, {s * 9.8f, 13.8f, 0}, {2.2f, 2.2f, 2.2f}, SW_SKIN, p, 6, 4);  // hand
    }
    V3 head{0, 34, 0};
    Ellipsoid(m, head, {10, 9.5f, 9.5f}, SW_SKIN, {}, 14, 9, 0, 0.6f);
    Eyes(m, head, 3.6f, 0.5f, 8.4f, 2.0f);
    Ellipsoid(m, head + V3{0, -4.8f, 8.6f}, {2.2f, 0.9f, 0.8f}, SW_MOUTH, {}, 8, 4);
    if (girl) {
        // Larger than the head but moved back: the hair ends 8.2 in front of the head's centre and
        // the face 9.5, so the face comes through. Moving it forward would bury the eyes.
        Ellipsoid(m, head + V3{0, 2.5f, -1.8f}, {10.8f, 8.2f, 10}, SW_HAIR_GOLD, {}, 14, 8);
        for (int s = -1; s <= 1; s += 2)
            Ellipsoid(m, head + V3{s * 10.5f, -2, -2}, {3.2f, 6.5f, 3.2f}, SW_HAIR_GOLD, {}, 8, 5);
        Ellipsoid(m, head + V3{0, 9.5f, -1}, {4, 2, 3}, SW_RED, {}, 8, 4);  // bow
    } else {
        // The same trick as for the girl, with the front of the hair at 7.6.
        Ellipsoid(m, head + V3{0, 3, -2.2f}, {10.6f, 7.8f, 9.8f}, SW_HAIR_BROWN, {}, 14, 8);
        Ellipsoid(m, head + V3{2, 7.5f, 5}, {5, 2.5f, 3}, SW_HAIR_BROWN, {}, 8, 4);  // fringe
    }
    return m;
}

Mesh Slime(float squash) {  // type 1: a blob that pulses
    Mesh m;
    // The blob grows taller as it gets narrower: 10 high and 15 wide in radius at 0, 13 and 12.5
    // at 1. The body's centre is at h, so its base stays on the floor.
    float h = 10 + 3 * squash, w = 15 - 2.5f * squash;
    Ellipsoid(m, {0, h, 0}, {w, h, w}, SW_SLIME, {}, 16, 9);
    Ellipsoid(m, {0, h * 0.35f, 0}, {w * 1.05f, h * 0.4f, w * 1.05f}, SW_SLIME_DARK, {}, 16, 5);
    // Placed by h and w, so the face rides on the surface as the shape changes.
    Eyes(m, {0, h * 1.15f, 0}, 5, 1, w * 0.78f, 3.2f);
    Ellipsoid(m, {0, h * 0.7f, w * 0.93f}, {4, 1.2f, 1}, SW_MOUTH, {}, 8, 4);
    return m;
}

Mesh Beetle(float phase) {  // type 4: a stone beetle on six legs
    Mesh m;
    for (int s = -1; s <= 1; s += 2)
        for (int k = -1; k <= 1; ++k) {
            // The sign alternates along a side and between the sides. A turn about y sends left
            // and right legs opposite ways, so the legs of a pair move together: at phase 1 the
            // front and rear pairs swing back and the middle pair forward.
            float a = ((k + 1 + (s > 0)) % 2 ? 1 : -1) * 22 * phase;
            // from the body's side, out and down to the floor, swinging forward and back
            Pose p{{s * 8.0f, 7, k * 7.0f}, 0, a, float(-s * 30)};
            // The leg's inner end, 14 - 6 = 8, lies on the pivot. Turned down by 30 degrees its
            // outer end drops 6, from 7 to 1, just above the floor.
            Ellipsoid(m, {s * 14.0f, 7, k * 7.0f}, {6, 1.2f, 1.2f}, SW_BLACK, p, 6, 4);
        }
    Ellipsoid(m, {0, 9, -1}, {11, 7.5f, 13}, SW_CLOCK, {}, 14, 8);
    Ellipsoid(m, {0, 12.5f, -2}, {8, 3.5f, 10}, SW_ICE_DARK, {}, 12, 5, 0, 0.5f);
    Ellipsoid(m, {0, 13.2f, -2}, {0.8f, 3.2f, 10.5f}, SW_BLACK, {}, 6, 4);  // the seam of the wing cases
    V3 head{0, 8.5f, 12.5f};
    Ellipsoid(m, head, {6.5f, 5, 5}, SW_ROCK_DARK, {}, 10, 6);
    Eyes(m, head, 2.8f, 1.5f, 4.2f, 1.8f, SW_RED);
    for (int s = -1; s <= 1; s += 2) {
        // The feelers lean back between 20 and 40 degrees as the phase goes from -1 to 1.
        Pose p{head + V3{s * 2.0f, 3, 3}, -30.0f - 10 * phase, 0, float(s * 25)};
        Ellipsoid(m, head + V3{s * 2.0f, 6, 6}, {0.9f, 4, 0.9f}, SW_BLACK, p, 5, 3);
    }
    return m;
}

Mesh Hopper(float up) {  // type 2: an orange hopper; keyframe B is in the air
    Mesh m;
    // On the ground sq is 0.85, which makes the body 10.2 tall and 13.8 wide in radius; in the air
    // it is 1 and the body is 12 both ways.
    float lift = 9 * up, sq = 1 - 0.15f * (1 - up);
    V3 body{0, 13 + lift, 0};
    for (int s = -1; s <= 1; s += 2) {
        // The feet rise by only 0.6 of the lift, 5.4 against 9, so they trail below the body in
        // the jump.
        Ellipsoid(m, {s * 6.0f, 2 + lift * 0.6f, 2}, {3.5f, 2.2f, 5}, SW_ORANGE, {}, 8, 4);
        // The ears lean outwards by 20 degrees on the ground and 35 in the air.
        Pose ear{body + V3{s * 5.0f, 9, 0}, 0, 0, float(s * (-20 - 15 * up))};
        Ellipsoid(m, body + V3{s * 5.0f, 15, 0}, {2.5f, 7, 1.8f}, SW_ORANGE, ear, 8, 5, 0, 0.6f);
        Ellipsoid(m, body + V3{s * 5.0f, 15, 0.9f}, {1.4f, 5, 1.2f}, SW_PINK, ear, 6, 4);
    }
    Ellipsoid(m, body, {12 * (2 - sq), 12 * sq, 11 * (2 - sq)}, SW_ORANGE, {}, 16, 9);
    Ellipsoid(m, body + V3{0, -3, 6}, {7, 6, 5}, SW_YELLOW, {}, 10, 6);
    Eyes(m, body + V3{0, 3, 0}, 4.2f, 0, 9.5f, 2.8f);
    Ellipsoid(m, body + V3{0, -1, 11}, {1.8f, 1.4f, 1.2f}, SW_MOUTH, {}, 6, 4);
    return m;
}

Mesh Hunter(float swing) {  // type 5: a red horned hunter that runs
    Mesh m;
    for (int s = -1; s <= 1; s += 2) {
        // Hips at 12 up; the legs take opposite angles, 30 degrees at full swing.
        Pose p{{s * 5.0f, 12, 0}, s * 30 * swing, 0, 0};
        Ellipsoid(m, {s * 5.0f, 7, 0}, {3.2f, 6.5f, 3.2f}, SW_RED_DARK, p, 8, 5);
        Ellipsoid(m, {s * 5.0f, 1.8f, 2}, {3.6f, 2, 5}, SW_BLACK, p, 8, 4);
    }
    V3 body{0, 22, 0};
    Ellipsoid(m, body, {12, 11, 10}, SW_RED, {}, 16, 9);
    for (int s = -1; s <= 1; s += 2) {
        // Set against the leg of the same side, as in Kid.
        Pose arm{body + V3{s * 10.0f, 3, 0}, -s * 28 * swing, 0, float(-s * 10)};
        Ellipsoid(m, body + V3{s * 12.5f, -2, 0}, {2.8f, 6, 2.8f}, SW_RED_DARK, arm, 8, 5);
        Pose horn{body + V3{s * 6.0f, 9, 0}, 0, 0, float(s * -25)};
        Ellipsoid(m, body + V3{s * 6.0f, 13, 0}, {2, 5.5f, 2}, SW_YELLOW, horn, 8, 5);
    }
    Eyes(m, body + V3{0, 3, 0}, 4.4f, 0, 8.6f, 2.6f);
    for (int s = -1; s <= 1; s += 2) {  // angry brows
        // Turned so that the inner ends dip towards the middle and the outer ends rise.
        Pose brow{body + V3{s * 4.4f, 6.5f, 9}, 0, 0, float(s * 20)};
        Ellipsoid(m, body + V3{s * 4.4f, 6.5f, 9}, {3.4f, 0.9f, 1}, SW_BLACK, brow, 6, 3);
    }
    Ellipsoid(m, body + V3{0, -4, 9}, {4.5f, 1.3f, 1.2f}, SW_MOUTH, {}, 8, 4);
    return m;
}

Mesh Flyer(float flap) {  // type 3: a bat-winged ghost that flaps
    Mesh m;
    V3 body{0, 45, 0};
    // 38 degrees at flap = 0 and -32 at flap = 1.
    float a = 38 - 70 * flap;  // wing angle, up in A and down in B
    for (int s = -1; s <= 1; s += 2) {
        // Both wing parts share this hinge at the body's side, so they move as one; multiplying by
        // s mirrors the angle.
        Pose w{body + V3{s * 6.0f, 2, 0}, 0, 0, float(s * a)};
        Ellipsoid(m, body + V3{s * 17.0f, 2, -1}, {12, 1.4f, 7}, SW_GHOST_WING, w, 10, 4);
        Ellipsoid(m, body + V3{s * 25.0f, 2, 3}, {4, 1.2f, 4}, SW_GHOST_WING, w, 6, 3);
    }
    Ellipsoid(m, body, {9.5f, 11, 9}, SW_GHOST, {}, 14, 8);
    Ellipsoid(m, body + V3{0, -9, -1}, {6, 5, 5.5f}, SW_GHOST, {}, 10, 5, 0.3f, 1.0f);  // tail
    for (int s = -1; s <= 1; s += 2)
        Ellipsoid(m, body + V3{s * 5.0f, 10, -1}, {2, 4, 2}, SW_GHOST_WING, Pose{body + V3{s * 5.0f, 8, 0}, 0, 0, float(s * -20)}, 6, 4);
    Eyes(m, body + V3{0, 2, 0}, 3.6f, 0, 7.6f, 2.5f, SW_RED);
    Ellipsoid(m, body + V3{0, -3.5f, 8.4f}, {3, 1, 0.9f}, SW_MOUTH, {}, 8, 4);
    return m;
}

// ---------------------------------------------------------------- pickups

Mesh Crystal() {
    // Two eight-sided pyramids on one ring. Each of the 16 faces has its own three vertices, so
    // the facets are lit flat and do not blend.
    Mesh m;
    const int n = 8;
    float r = 7, mid = 14, top = 29, bot = 3;
    std::vector<V3> ring;
    for (int i = 0; i < n; ++i) ring.push_back({r * std::cos(2 * kPi * i / n), mid, r * std::sin(2 * kPi * i / n)});
    V3 apex{0, top, 0}, base{0, bot, 0}, centre{0, mid, 0};
    for (int i = 0; i < n; ++i) {
        V3 a = ring[i], b = ring[(i + 1) % n];
        for (int half = 0; half < 2; ++half) {
            V3 tip = half ? base : apex;
            V3 nrm = norm(cross(b - a, tip - a));
            // Flips the normal when it points towards the middle, so the order of the ring does
            // not matter. The winding is settled separately by tri.
            if (dot(nrm, (a + b + tip) * (1.0f / 3) - centre) < 0) nrm = nrm * -1;
            int sw = (i % 2) ? SW_CRYSTAL : SW_CRYSTAL_DEEP;
            // Swatches alternate round the ring, and the shade runs from light at the top point to
            // dark at the bottom one.
            int ia = m.add(a, nrm, sw, 0.5f), ib = m.add(b, nrm, sw, 0.5f), it = m.add(tip, nrm, sw, half ? 1.0f : 0.0f);
            m.tri(ia, ib, it, centre);
        }
    }
    return m;
}

Mesh Coin() {
    Mesh m;
    // The centre lies 12 units below the origin, the same as in the heart, clock and snowflake, so
    // the four bonuses hang at one height.
    V3 c{0, -12, 0};
    Disc(m, c, 12.5f, 3.2f, SW_GOLD, SW_GOLD_DARK, 24);
    // Deeper than the disc, 5 against 3.2, so the star stands out by 0.9 on both faces.
    Extrude(m, Star(5, 7.5f, 3.2f), c, 5.0f, SW_YELLOW, SW_GOLD_DARK);
    return m;
}

Mesh Heart() {
    Mesh m;
    std::vector<std::pair<float, float>> o;
    for (int i = 0; i < 36; ++i) {
        // A closed curve through 36 points, starting at the notch on top; t does not reach 2 pi,
        // so the first point is not repeated.
        float t = 2 * kPi * i / 36;
        float x = 16 * std::pow(std::sin(t), 3);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        o.push_back({-x * 0.78f, y * 0.78f});
    }
    // counter-clockwise
    std::vector<std::pair<float, float>> ccw(o.rbegin(), o.rend());
    // Twice the signed area by the shoelace sum. It is positive for a counter-clockwise outline;
    // otherwise the reversed copy is used, since Extrude takes its wall directions from that
    // order.
    float area = 0;
    for (size_t i = 0; i < o.size(); ++i)
        area += o[i].first * o[(i + 1) % o.size()].second - o[(i + 1) % o.size()].first * o[i].second;
    Extrude(m, area > 0 ? o : ccw, {0, -12, 0}, 6.5f, SW_HEART, SW_RED_DARK);
    return m;
}

Mesh Clock() {
    Mesh m;
    V3 c{0, -12, 0};
    Disc(m, c, 12, 4, SW_CLOCK, SW_CLOCK, 24);
    // The face is 5 deep inside a case of 4, so it shows half a unit proud on both sides.
    Disc(m, c, 9.5f, 5, SW_CLOCK_FACE, SW_CLOCK_FACE, 24);
    for (int side = -1; side <= 1; side += 2) {
        // The hands span 2.4 to 3.4 from the middle while the face ends at 2.5: sunk in by 0.1 so
        // that no gap shows, and raised by 0.9 to be seen.
        Box(m, c + V3{0, 3, side * 2.9f}, {0.9f, 4, 0.5f}, SW_BLACK);
        Box(m, c + V3{2.2f, 0, side * 2.9f}, {3, 0.8f, 0.5f}, SW_BLACK);
    }
    for (int s = -1; s <= 1; s += 2)
        Ellipsoid(m, c + V3{s * 7.0f, 12, 0}, {3.5f, 2.5f, 2.5f}, SW_CLOCK, Pose{c + V3{s * 7.0f, 12, 0}, 0, 0, float(s * 30)}, 8, 5);
    Box(m, c + V3{0, 12.5f, 0}, {1.2f, 1.5f, 1.2f}, SW_CLOCK);
    return m;
}

Mesh Snowflake() {
    Mesh m;
    V3 c{0, -12, 0};
    Extrude(m, Star(6, 5, 3.5f), c, 3, SW_ICE, SW_ICE_DARK);
    for (int k = 0; k < 6; ++k) {
        // Six arms at steps of 60 degrees. The box is modelled on the upright arm, from 2.5 to
        // 14.5 above the centre, and turned into place.
        Pose arm{c, 0, 0, 60.0f * k};
        Box(m, c + V3{0, 8.5f, 0}, {1.2f, 6, 1.3f}, SW_ICE, arm);
        for (int s = -1; s <= 1; s += 2) {
            // Turns the twig by 50 degrees about a point 10 up the upright arm, then follows that
            // arm's own turn. The box starts exactly at this pivot, so it stays attached. arm
            // lives through the inner loop, which the stored pointer needs.
            Pose branch{c + V3{0, 10, 0}, 0, 0, float(s * 50), {}, &arm};
            Box(m, c + V3{0, 13, 0}, {0.9f, 3, 1.1f}, SW_ICE_DARK, branch);
        }
    }
    return m;
}

// ---------------------------------------------------------------- output

using Remap = std::function<V3(V3)>;

// Returns the whole file as text. Vertex order is kept as built, so two keyframes from one builder
// match index by index.
std::string XFile(const Mesh& src, const Remap& map, float scale, V3 shift, bool specular) {
    std::ostringstream o;
    // Six fixed decimals: at a scale of 0.001 that still resolves a thousandth of a modelling
    // unit, and no number turns into exponent form.
    o.setf(std::ios::fixed);
    o.precision(6);
    o << "xof 0303txt 0032\n\n";
    o << "Material atlas_material {\n  1.000000;1.000000;1.000000;1.000000;;\n  "
      << (specular ? "24.000000;\n  0.900000;0.900000;0.900000;;\n" : "6.000000;\n  0.150000;0.150000;0.150000;;\n")
      << "  0.000000;0.000000;0.000000;;\n  TextureFilename {\n    \"atlas.bmp\";\n  }\n}\n\n";
    // An identity matrix, so the mesh coordinates stand as written.
    o << "Frame meshname {\n  FrameTransformMatrix {\n"
         "    1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
         "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n  }\n";
    o << "  Mesh mesh {\n    " << src.verts.size() << ";\n";
    for (size_t i = 0; i < src.verts.size(); ++i) {
        // The shift comes last and is therefore in the target's axes and in board units, not in
        // modelling units.
        V3 p = map(src.verts[i].p) * scale + shift;
        // Entries are separated by commas and the last one is closed by a semicolon; the lists
        // below follow the same rule.
        o << "    " << p.x << ";" << p.y << ";" << p.z << ";" << (i + 1 < src.verts.size() ? "," : ";") << "\n";
    }
    size_t nf = src.tris.size() / 3;
    // Written twice, for the mesh and for its normals. The same indices serve both because each
    // vertex carries exactly one normal.
    auto faces = [&](const char* indent) {
        o << indent << nf << ";\n";
        for (size_t f = 0; f < nf; ++f)
            o << indent << "3;" << src.tris[3 * f] << "," << src.tris[3 * f + 1] << "," << src.tris[3 * f + 2] << ";"
              << (f + 1 < nf ? "," : ";") << "\n";
    };
    faces("    ");
    o << "    MeshNormals {\n      " << src.verts.size() << ";\n";
    for (size_t i = 0; i < src.verts.size(); ++i) {
        // Normals take the axis change but neither scale nor shift, which would bend their
        // direction.
        V3 n = norm(map(src.verts[i].n));
        o << "      " << n.x << ";" << n.y << ";" << n.z << ";" << (i + 1 < src.verts.size() ? "," : ";") << "\n";
    }
    faces("      ");
    o << "    }\n    MeshTextureCoords {\n      " << src.verts.size() << ";\n";
    for (size_t i = 0; i < src.verts.size(); ++i)
        o << "      " << src.verts[i].u << ";" << src.verts[i].v << ";" << (i + 1 < src.verts.size() ? "," : ";")
          << "\n";
    o << "    }\n    MeshMaterialList {\n      1;\n      " << nf << ";\n";
    // One entry per triangle, each naming material 0, the single one in the list.
    for (size_t f = 0; f < nf; ++f) o << "      0" << (f + 1 < nf ? "," : ";") << "\n";
    o << "      { atlas_material }\n    }\n  }\n}\n";
    return o.str();
}

// character space (right, up, forward) to each mesh's axes
V3 ZUpFacingY(V3 p) { return {-p.x, p.z, p.y}; }
// Like the other axis changes here this is a pure rotation. A mapping that mirrors would reverse
// the winding of the triangles, and the device would then cull the outer faces.
V3 YUpFacingMinusZ(V3 p) { return {-p.x, p.y, -p.z}; }
V3 ZUpFacingX(V3 p) { return {p.z, p.x, p.y}; }
V3 Same(V3 p) { return p; }

// The bridge, in its own axes: x along (one cell from end centre to end
// centre before the game scales it by the length), y across (centred on a
// third of a cell, which the game's transform moves back), z up along the
// arch that the actors walk on.
Mesh BridgeMesh() {
    Mesh m;
    // One cell in modelling units, 800 / 17 or about 47.06, which makes the half width about 16.9
    // and the centre line about 15.7.
    const float C = 1000.0f * 0.8f / 17, halfWidth = 0.36f * C, yc = C / 3;
    // Height of the walking surface: half a cosine wave between the two end centres, peaking at C
    // / 2, and flat beyond them. The whole is lowered by 2, so the top is at about 21.5.
    auto deck = [&](float x) {
        float ax = std::fabs(x);
        float h = ax < C / 2 ? (C / 2) * std::cos(kPi * x / C) : 0.0f;
        return h - 2.0f;
    };
    const int planks = 12;
    // The deck runs 0.2 of a cell past both end centres, onto the flat part of the curve.
    float x0 = -0.7f * C, x1 = 0.7f * C, step = (x1 - x0) / planks;
    for (int i = 0; i < planks; ++i) {
        // Each plank gives up 6% of its step at both ends, which leaves a gap of about 0.66
        // between neighbours.
        float a = x0 + i * step + 0.06f * step, b = x0 + (i + 1) * step - 0.06f * step;
        float za = deck(a), zb = deck(b), th = 2.2f;
        int sw = (i % 3 == 1) ? SW_WOOD_DARK : SW_WOOD;
        // a plank: top, bottom and four sides, following the arch
        V3 p[8] = {{a, yc - halfWidth, za}, {b, yc - halfWidth, zb}, {a, yc + halfWidth, za}, {b, yc + halfWidth, zb},
                   {a, yc - halfWidth, za - th}, {b, yc - halfWidth, zb - th}, {a, yc + halfWidth, za - th},
                   {b, yc + halfWidth, zb - th}};
        // Midway between two opposite corners, used to tell outside from inside for the six faces.
        V3 centre = (p[0] + p[7]) * 0.5f;
        // Corners go row by row, so positions 1 and 2 share the diagonal that splits the quad. The
        // second entry is the underside, which gets the dark shade below.
        int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
        for (int qi = 0; qi < 6; ++qi) {
            const int* q = quads[qi];
            V3 nrm = norm(cross(p[q[1]] - p[q[0]], p[q[2]] - p[q[0]]));
            V3 mid = (p[q[0]] + p[q[3]]) * 0.5f;
            if (dot(nrm, mid - centre) < 0) nrm = nrm * -1;
            float t = qi == 1 ? 1.0f : 0.3f;
            int v0 = m.add(p[q[0]], nrm, sw, t), v1 = m.add(p[q[1]], nrm, sw, t);
            int v2 = m.add(p[q[2]], nrm, sw, t), v3 = m.add(p[q[3]], nrm, sw, t);
            // Both triangles use the corrected normal, so the quads need no particular corner
            // order.
            m.triDir(v0, v1, v2, nrm);
            m.triDir(v1, v3, v2, nrm);
        }
    }
    // rope rails on posts
    for (int s = -1; s <= 1; s += 2) {
        // Just outside the edge of the planks, once for each side.
        float y = yc + s * (halfWidth + 0.8f);
        const int segs = 10;
        for (int i = 0; i < segs; ++i) {
            // Ten straight pieces over 1.1 cells follow the curve as chords.
            float a = -0.55f * C + i * 1.1f * C / segs, b = a + 1.1f * C / segs;
            float za = deck(a) + 6.5f, zb = deck(b) + 6.5f;
            V3 pa{a, y, za}, pb{b, y, zb};
            V3 mid = (pa + pb) * 0.5f, dir = pb - pa;
            float len = std::sqrt(dot(dir, dir)), ang = std::atan2(dir.z, dir.x) * 180 / kPi;
            // a thin box along x turned to the slope (a turn about y)
            Box(m, mid, {len / 2 + 0.3f, 0.7f, 0.7f}, SW_ROPE, Pose{mid, 0, -ang, 0});
        }
        for (int k = -2; k <= 2; ++k) {
            float x = k * 0.27f * C;
            // The post spans from 1 below the deck line to 7 above it, where it meets the rope at
            // 6.5.
            Box(m, {x, y, deck(x) + 3}, {0.9f, 0.9f, 4}, SW_WOOD_DARK);
        }
    }
    return m;
}

// A small software renderer for pictures of the models (the instruction
// pages show them): orthographic, seen from the front and a little above,
// lit from the upper left, drawn three times larger and filtered down.
Image RenderModel(const Mesh& m, int size, float yaw, float pitch) {
    const int ss = 3, W = size * ss;
    // Yaw about the upright axis first, then the tilt; the other way round the model would lean
    // sideways as it turns.
    auto view = [&](V3 p) {
        Pose turn{{0, 0, 0}, 0, yaw, 0};
        Pose tilt{{0, 0, 0}, pitch, 0, 0, {}, nullptr};
        V3 r = turn.apply(p);
        return tilt.apply(r);
    };
    std::vector<V3> vp(m.verts.size()), vn(m.verts.size());
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < m.verts.size(); ++i) {
        vp[i] = view(m.verts[i].p);
        Pose turn{{0, 0, 0}, 0, yaw, 0};
        Pose tilt{{0, 0, 0}, pitch, 0, 0};
        // The same two turns as for the points, so that light and shape agree.
        vn[i] = norm(tilt.rot(turn.rot(m.verts[i].n)));
        lo = {std::min(lo.x, vp[i].x), std::min(lo.y, vp[i].y), lo.z};
        hi = {std::max(hi.x, vp[i].x), std::max(hi.y, vp[i].y), hi.z};
    }
    // Scales by the larger side so that the model fits whatever its proportions; the factor leaves
    // a margin of about 5% at each side.
    float span = std::max(hi.x - lo.x, hi.y - lo.y) * 1.12f;
    float cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    auto sx = [&](V3 p) { return (p.x - cx) / span * W + W / 2.0f; };
    // Flipped, because image rows grow downwards while y points up.
    auto sy = [&](V3 p) { return (cy - p.y) / span * W + W / 2.0f; };
    std::vector<float> depth(size_t(W) * W, -1e9f);
    std::vector<Rgba> col(size_t(W) * W, {0, 0, 0, 0});
    V3 light = norm({-0.45f, 0.75f, 0.55f});
    for (size_t t = 0; t + 2 < m.tris.size(); t += 3) {
        int id[3] = {m.tris[t], m.tris[t + 1], m.tris[t + 2]};
        float X[3], Y[3];
        for (int k = 0; k < 3; ++k) X[k] = sx(vp[id[k]]), Y[k] = sy(vp[id[k]]);
        // Twice the signed area on screen. The weights below are divided by this signed value, so
        // either winding is drawn and nothing is culled; hidden faces lose by depth.
        float area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        // Skips triangles seen edge-on, which would divide by almost zero.
        if (std::fabs(area) < 1e-6f) continue;
        // The bounding box is clipped to the canvas, so the indices into depth and col stay in
        // range.
        int x0 = std::max(0, int(std::floor(std::min({X[0], X[1], X[2]})))),
            x1 = std::min(W - 1, int(std::ceil(std::max({X[0], X[1], X[2]}))));
        int y0 = std::max(0, int(std::floor(std::min({Y[0], Y[1], Y[2]})))),
            y1 = std::min(W - 1, int(std::ceil(std::max({Y[0], Y[1], Y[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                // The weights of the three corners at the pixel's centre. They add up to 1, and a
                // negative one means the pixel lies outside.
                float w0 = ((X[1] - px) * (Y[2] - py) - (X[2] - px) * (Y[1] - py)) / area;
                float w1 = ((X[2] - px) * (Y[0] - py) - (X[0] - px) * (Y[2] - py)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                float z = w0 * vp[id[0]].z + w1 * vp[id[1]].z + w2 * vp[id[2]].z;
                // the viewer looks along -z: larger z is nearer
                size_t k = size_t(y) * W + x;
                // On equal depth the triangle drawn first stays.
                if (z <= depth[k]) continue;
                depth[k] = z;
                // Blended across the triangle, which gives round parts a smooth look; faces with
                // equal normals at the corners stay flat.
                V3 n = norm(vn[id[0]] * w0 + vn[id[1]] * w1 + vn[id[2]] * w2);
                float u = w0 * m.verts[id[0]].u + w1 * m.verts[id[1]].u + w2 * m.verts[id[2]].u;
                float v = w0 * m.verts[id[0]].v + w1 * m.verts[id[1]].v + w2 * m.verts[id[2]].v;
                // Recovers the swatch from the texture coordinates, eight to a row, and takes its
                // colours from the palette, so no atlas image is needed. This has to stay in step
                // with SwatchUv.
                int sw = std::min(kSwatchCount - 1, int(u * 8) + 8 * int(v * 8));
                // The shade within the swatch: rows are 32 pixels of 256, with a 2 pixel border
                // around 28 of gradient. On row 1 at pixel 48 this is (48 - 32 - 2) / 28 = 0.5.
                float tt = clamp01((v * 256 - (sw / 8) * 32 - 2) / 28);
                Rgba c = mix(rgb(kSwatches[sw].light), rgb(kSwatches[sw].dark), tt);
                float d = std::max(0.0f, dot(n, light));
                // Halfway between the light and the viewer on +z; the closer the normal is to it,
                // the brighter the highlight.
                V3 h = norm(light + V3{0, 0, 1});
                float specular = std::pow(std::max(0.0f, dot(n, h)), 24.0f) * 0.35f;
                // Faces turned away still get 0.42. Full light gives 1.12, which is why the
                // channels are capped at 1 below.
                float k2 = 0.42f + 0.7f * d;
                col[k] = {std::min(1.0f, c.r * k2 + specular), std::min(1.0f, c.g * k2 + specular),
                          std::min(1.0f, c.b * k2 + specular), 1};
            }
    }
    Image out(size, size);
    out.each([&](int x, int y, Rgba& p) {
        Rgba s{};
        for (int j = 0; j < ss; ++j)
            for (int i = 0; i < ss; ++i) {
                const Rgba& c = col[size_t(y * ss + j) * W + x * ss + i];
                // Weighted by alpha, so empty samples do not darken the model's edge. With 3 of 9
                // samples covered the colour is the average of those three and the alpha is one
                // third.
                s.r += c.r * c.a, s.g += c.g * c.a, s.b += c.b * c.a, s.a += c.a;
            }
        p = s.a > 0 ? Rgba{s.r / s.a, s.g / s.a, s.b / s.a, s.a / (ss * ss)} : Rgba{0, 0, 0, 0};
    });
    return out;
}

}  // namespace

Image ModelPicture(const std::string& which, int size) {
    // A view turned slightly and from a little above. The phases passed below lie between the
    // keyframes, except for those models that have none.
    float yaw = -25, pitch = 18;
    if (which == "boy") return RenderModel(Kid(false, 0.4f), size, yaw, pitch);
    if (which == "girl") return RenderModel(Kid(true, 0.4f), size, yaw, pitch);
    if (which == "enemy1") return RenderModel(Slime(0.5f), size, yaw, pitch);
    if (which == "enemy2") return RenderModel(Hopper(0.3f), size, yaw, pitch);
    if (which == "enemy3") return RenderModel(Flyer(0.2f), size, yaw, pitch);
    if (which == "enemy4") return RenderModel(Beetle(0.5f), size, yaw, pitch);
    if (which == "enemy5") return RenderModel(Hunter(0.5f), size, yaw, pitch);
    if (which == "crystal") return RenderModel(Crystal(), size, yaw, pitch);
    if (which == "points") return RenderModel(Coin(), size, -20, 5);
    if (which == "life") return RenderModel(Heart(), size, -20, 5);
    if (which == "time") return RenderModel(Clock(), size, -20, 5);
    if (which == "freeze") return RenderModel(Snowflake(), size, -20, 5);
    // The bridge is modelled with z up, so it must be tipped by -90 degrees to stand upright;
    // stopping at -70 leaves a view from 20 degrees above.
    if (which == "bridge") return RenderModel(BridgeMesh(), size, -20, -70);
    // An unknown name is not reported; the caller gets an image into which nothing was drawn.
    return Image(size, size);
}

bool MakeMeshes(const Paths& p) {
    const std::string g = p.out + "/Graphics/";
    // From modelling units to board units: a height of 33 becomes 0.033.
    const float s = 0.001f;
    bool ok = true;
    // Each file is attempted even after a failure. The shift is along the mesh's own up axis: z
    // for the z-up types, y for types 1 and 4.
    auto write = [&](const std::string& name, const Mesh& m, Remap map, V3 shift, bool glossy = false) {
        ok &= WriteText(g + name, XFile(m, map, s, shift, glossy));
    };
    // the player stands at StandHeight, 0.033 above the board: feet at -0.033
    write("plN1_1.x", Kid(false, 1), ZUpFacingY, {0, 0, -0.033f});
    // Frame 2 is the same stride with the opposite sign, so left and right change places.
    write("plN1_2.x", Kid(false, -1), ZUpFacingY, {0, 0, -0.033f});
    write("plN2_1.x", Kid(true, 1), ZUpFacingY, {0, 0, -0.033f});
    write("plN2_2.x", Kid(true, -1), ZUpFacingY, {0, 0, -0.033f});
    // types 1 and 4 are drawn 0.02 lower: feet at -0.013
    write("enN1_1.x", Slime(0), YUpFacingMinusZ, {0, -0.013f, 0});
    // The same builder at the other end of its pulse; its vertices pair up with those of frame 1.
    write("enN1_2.x", Slime(1), YUpFacingMinusZ, {0, -0.013f, 0});
    write("enN4_1.x", Beetle(1), YUpFacingMinusZ, {0, -0.013f, 0});
    write("enN4_2.x", Beetle(-1), YUpFacingMinusZ, {0, -0.013f, 0});
    write("enN2_1.x", Hopper(0), ZUpFacingX, {0, 0, -0.033f});
    // Frame 1 sits squashed on the floor and this one is in the air; the lift is part of the mesh
    // itself.
    write("enN2_2.x", Hopper(1), ZUpFacingX, {0, 0, -0.033f});
    write("enN5_1.x", Hunter(1), ZUpFacingX, {0, 0, -0.033f});
    write("enN5_2.x", Hunter(-1), ZUpFacingX, {0, 0, -0.033f});
    write("enN3_1.x", Flyer(0), ZUpFacingY, {0, 0, -0.033f});
    write("enN3_2.x", Flyer(1), ZUpFacingY, {0, 0, -0.033f});
    // the crystal stands on the board surface; the bonuses float around
    // their origin at StandHeight
    write("bonus_1.x", Crystal(), Same, {0, 0, 0}, true);
    // The last argument selects the stronger, tighter highlight in the material, used for the
    // crystal and the bonuses.
    write("bonus_2.x", Coin(), ZUpFacingY, {0, 0, 0}, true);
    write("bonus_3.x", Heart(), ZUpFacingY, {0, 0, 0.0f}, true);
    write("bonus_4.x", Clock(), ZUpFacingY, {0, 0, 0}, true);
    write("bonus_6.x", Snowflake(), ZUpFacingY, {0, 0, 0}, true);
    // Already modelled in the axes the game uses, so it is only scaled.
    write("bridge.x", BridgeMesh(), Same, {0, 0, 0});
    // No message of its own: WriteText has reported any file it could not write.
    return ok;
}

}  // namespace gen
