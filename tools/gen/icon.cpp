// qv_icons: the game's icon, a crystal of the game on a night-sky tile with a
// gold rim, drawn from one description as PNG files of the usual sizes and as
// an SVG file, so that every size shows the same picture.
//   qv_icons <folder>    writes <folder>/hicolor/<N>x<N>/apps/quorvale.png
//                        and <folder>/hicolor/scalable/apps/quorvale.svg
#include <cstdio>
#include <string>
#include <vector>

#include "gen/image.h"
#include "gen/png.h"

namespace gen {
namespace {

// ---- the picture, in a unit square (x right, y down) -------------------------

struct Stop {
    // Position along the gradient from 0 to 1. PaintAt() walks the stops in order, so they must be
    // listed ascending.
    float at;
    uint32_t rgb;
    float alpha;
};

// The kind decides which fields count: Solid uses rgb and alpha, the gradients use the coordinates
// and the stops.
struct Paint {
    enum Kind { Solid, Linear, Radial } kind = Solid;
    uint32_t rgb = 0;
    float alpha = 1;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // linear: from (x1, y1) to (x2, y2); radial: centre (x1, y1), radius x2
    // Must not be empty for a gradient, since PaintAt() reads the first and last stop unchecked.
    std::vector<Stop> stops;
};

// One element of the picture. All numbers, radii and stroke width included, are fractions of the
// picture's side, so a single factor turns them into pixels or SVG units. Shapes are painted in
// list order, later ones on top.
struct Shape {
    enum Kind { RoundRect, Polygon, Circle } kind;
    std::vector<float> v;  // round rect: cx cy hw hh r; polygon: x y pairs; circle: cx cy r
    Paint paint;
    // The line is centred on the shape's edge, half of it inside and half outside.
    float stroke = 0;  // > 0: only the outline, this wide
};

Paint Solid(uint32_t rgb, float alpha = 1) {
    Paint p;
    p.rgb = rgb;
    p.alpha = alpha;
    return p;
}

// y1 and y2 must differ, because PaintAt() divides by the squared length of the gradient.
Paint Vertical(uint32_t top, uint32_t bottom, float y1, float y2) {
    Paint p;
    p.kind = Paint::Linear;
    p.x1 = 0.5f, p.y1 = y1, p.x2 = 0.5f, p.y2 = y2;
    p.stops = {{0, top, 1}, {1, bottom, 1}};
    return p;
}

// The picture for a size in pixels (0: the vector drawing). Small sizes
// leave out the stars (below 48 pixels) and the sparkle (below 32), which
// would only blur there.
std::vector<Shape> Picture(int size) {
    // Sizes 16, 22 and 24 get neither, 32 gets the sparkle alone, and 48 and up get both.
    const bool stars = size == 0 || size >= 48, sparkle = size == 0 || size >= 32;
    std::vector<Shape> s;
    // gold rim and the night-sky tile inside it
    s.push_back({Shape::RoundRect, {0.5f, 0.5f, 0.47f, 0.47f, 0.19f}, Vertical(0xFFE27A, 0xC97A14, 0.03f, 0.97f)});
    // This tile covers the middle of the gold one, leaving a rim of 0.47 - 0.435 = 0.035, about 9
    // pixels at size 256.
    s.push_back({Shape::RoundRect, {0.5f, 0.5f, 0.435f, 0.435f, 0.16f}, Vertical(0x2A509C, 0x0B1535, 0.065f, 0.935f)});
    // stars
    const float kStars[][3] = {{0.22f, 0.24f, 0.014f}, {0.79f, 0.21f, 0.012f}, {0.81f, 0.71f, 0.014f},
                              {0.20f, 0.69f, 0.011f}, {0.32f, 0.84f, 0.010f}, {0.69f, 0.85f, 0.010f},
                              {0.15f, 0.46f, 0.009f}, {0.86f, 0.46f, 0.010f}};
    for (const auto& st : kStars)
        if (stars) s.push_back({Shape::Circle, {st[0], st[1], st[2]}, Solid(0xFFFFFF, 0.85f)});
    // the crystal's glow
    Paint glow;
    // The gradient's radius equals that of the circle it fills and its last stop is fully
    // transparent, so the glow fades out without a visible edge.
    glow.kind = Paint::Radial;
    glow.x1 = 0.5f, glow.y1 = 0.5f, glow.x2 = 0.36f;
    glow.stops = {{0, 0x7FE8FF, 0.6f}, {0.5f, 0x5AD8F8, 0.2f}, {1, 0x5AD8F8, 0}};
    s.push_back({Shape::Circle, {0.5f, 0.5f, 0.36f}, glow});
    // the crystal: two six-sided pyramids, three faces of each seen
    const float ax = 0.5f, ay = 0.1f, bx = 0.5f, by = 0.9f;  // top and bottom points
    // Four points of the crystal's middle, from left to right. The upper and lower faces share
    // them, so moving one keeps the faces joined.
    const float lx = 0.27f, ly = 0.42f, flx = 0.42f, fly = 0.48f, frx = 0.58f, fry = 0.48f, rx = 0.73f, ry = 0.42f;
    s.push_back({Shape::Polygon, {ax, ay, lx, ly, flx, fly}, Solid(0xA8F0FF)});
    s.push_back({Shape::Polygon, {ax, ay, flx, fly, frx, fry}, Solid(0xE6FDFF)});
    s.push_back({Shape::Polygon, {ax, ay, frx, fry, rx, ry}, Solid(0x6FD0F2)});
    s.push_back({Shape::Polygon, {lx, ly, flx, fly, bx, by}, Solid(0x3C9FD0)});
    s.push_back({Shape::Polygon, {flx, fly, frx, fry, bx, by}, Solid(0x62C4EA)});
    s.push_back({Shape::Polygon, {frx, fry, rx, ry, bx, by}, Solid(0x2376B0)});
    // Only the outer contour, top, right, bottom, left, is stroked. It comes after the faces so
    // that it covers their outer edges.
    Shape outline{Shape::Polygon, {ax, ay, rx, ry, bx, by, lx, ly}, Solid(0x0A2A55)};
    outline.stroke = 0.024f;
    s.push_back(outline);
    if (!sparkle) return s;
    // a sparkle at the top right
    const float cx = 0.655f, cy = 0.215f, arm = 0.095f, w = 0.02f;
    // Eight points alternating between a tip, arm away from the centre, and an inner corner, w
    // away on both axes, which gives a four-pointed star.
    s.push_back({Shape::Polygon,
                 {cx, cy - arm, cx + w, cy - w, cx + arm, cy, cx + w, cy + w, cx, cy + arm, cx - w, cy + w, cx - arm, cy,
                  cx - w, cy - w},
                 Solid(0xFFFFFF)});
    return s;
}

// ---- drawing into pixels ----------------------------------------------------

Rgba PaintAt(const Paint& p, float x, float y) {
    // Colour of a paint at a point of the unit square: the point is turned into a position t along
    // the gradient, then the two stops around t are mixed.
    if (p.kind == Paint::Solid) return rgb(p.rgb, p.alpha);
    float t;
    if (p.kind == Paint::Linear) {
        float dx = p.x2 - p.x1, dy = p.y2 - p.y1;
        // Projects the point onto the gradient's line. For the rim, from 0.03 to 0.97, a point at
        // y = 0.5 gives 0.47 * 0.94 / 0.8836 = 0.5.
        t = ((x - p.x1) * dx + (y - p.y1) * dy) / (dx * dx + dy * dy);
    } else {
        t = std::hypot(x - p.x1, y - p.y1) / p.x2;
    }
    t = clamp01(t);
    const std::vector<Stop>& st = p.stops;
    // After this check t lies beyond the first stop, so in the loop it is greater than the
    // previous stop's position and the division below can't be by zero.
    if (t <= st.front().at) return rgb(st.front().rgb, st.front().alpha);
    for (size_t i = 1; i < st.size(); ++i) {
        if (t <= st[i].at) {
            // In the glow t = 0.25 lies halfway between the stops at 0 and 0.5, so k is 0.5 and
            // the alpha 0.4.
            float k = (t - st[i - 1].at) / (st[i].at - st[i - 1].at);
            return mix(rgb(st[i - 1].rgb, st[i - 1].alpha), rgb(st[i].rgb, st[i].alpha), k);
        }
    }
    return rgb(st.back().rgb, st.back().alpha);
}

Image Draw(int size) {
    Image img(size, size);
    const float n = float(size);
    for (const Shape& sh : Picture(size)) {
        std::vector<float> v = sh.v;
        // The shapes are scaled to pixels, not the pixels to the unit square, because the fill
        // softens edges over one pixel of distance.
        for (float& f : v) f *= n;
        auto dist = [&](float x, float y) {
            float d;
            if (sh.kind == Shape::RoundRect)
                d = sdRoundRect(x, y, v[0], v[1], v[2], v[3], v[4]);
            else if (sh.kind == Shape::Circle)
                d = sdCircle(x, y, v[0], v[1], v[2]);
            else
                d = sdPolygon(x, y, v);
            // Taking the absolute distance turns the area into a band around the edge: at size 256
            // the crystal's outline reaches 0.024 * 256 / 2, about 3 pixels, to each side.
            return sh.stroke > 0 ? std::fabs(d) - sh.stroke * n / 2 : d;
        };
        // Paints are still described in the unit square, so the pixel position is divided by the
        // size again.
        img.fillSdfFn(dist, [&](float x, float y) { return PaintAt(sh.paint, x / n, y / n); });
    }
    return img;
}

// ---- the same picture as SVG ------------------------------------------------

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v * 512.0f);
    // Trailing zeros are dropped, then a bare point: 0.5 becomes "256.00" and then "256", while
    // 0.47 stays "240.64". The two decimals guarantee a point, which stops the loop before it eats
    // zeros of the whole number.
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The mask keeps the value to six digits; with the hash sign and the terminator that fills the
// buffer exactly.
std::string Colour(uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(rgb & 0xFFFFFF));
    return buf;
}

// Also used for stop offsets, since both are plain fractions that are not scaled to the drawing's
// 512 units.
std::string Opacity(float a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", a);
    return buf;
}

// Builds the file from the same shape list as Draw(). Gradients are collected in defs and shapes
// in body, so each gradient can be written while its shape is handled and still end up ahead of
// it.
std::string Svg() {
    std::string defs, body;
    int gradients = 0;
    for (const Shape& sh : Picture(0)) {
        const Paint& p = sh.paint;
        std::string fill;
        if (p.kind == Paint::Solid) {
            fill = Colour(p.rgb);
            // The string closes the colour's quote and leaves the one of the opacity open, because
            // the code that builds the attribute adds the final quote: #FFFFFF"
            // fill-opacity="0.85.
            if (p.alpha < 1) fill += "\" " + std::string(sh.stroke > 0 ? "stroke" : "fill") + "-opacity=\"" + Opacity(p.alpha);
        } else {
            // Ids count up in drawing order. The gradients use userSpaceOnUse, so their
            // coordinates are in the same 512-unit space as the shapes.
            std::string id = "g" + std::to_string(++gradients);
            if (p.kind == Paint::Linear)
                defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + Num(p.x1) +
                        "\" y1=\"" + Num(p.y1) + "\" x2=\"" + Num(p.x2) + "\" y2=\"" + Num(p.y2) + "\">\n";
            else
                defs += "    <radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(p.x1) +
                        "\" cy=\"" + Num(p.y1) + "\" r=\"" + Num(p.x2) + "\">\n";
            for (const Stop& st : p.stops) {
                defs += "      <stop offset=\"" + Opacity(st.at) + "\" stop-color=\"" + Colour(st.rgb) + "\"";
                if (st.alpha < 1) defs += " stop-opacity=\"" + Opacity(st.alpha) + "\"";
                defs += "/>\n";
            }
            defs += p.kind == Paint::Linear ? "    </linearGradient>\n" : "    </radialGradient>\n";
            fill = "url(#" + id + ")";
        }
        // SVG centres a stroke on the path, which matches the band that Draw() makes from the
        // absolute distance.
        std::string paint = sh.stroke > 0 ? "fill=\"none\" stroke=\"" + fill + "\" stroke-width=\"" + Num(sh.stroke) +
                                                "\" stroke-linejoin=\"round\""
                                          : "fill=\"" + fill + "\"";
        const std::vector<float>& v = sh.v;
        if (sh.kind == Shape::RoundRect) {
            // The shape stores centre and half sizes, SVG wants corner and full sizes: the rim
            // gets x 15.36 and width 481.28.
            body += "  <rect x=\"" + Num(v[0] - v[2]) + "\" y=\"" + Num(v[1] - v[3]) + "\" width=\"" + Num(2 * v[2]) +
                    "\" height=\"" + Num(2 * v[3]) + "\" rx=\"" + Num(v[4]) + "\" " + paint + "/>\n";
        } else if (sh.kind == Shape::Circle) {
            body += "  <circle cx=\"" + Num(v[0]) + "\" cy=\"" + Num(v[1]) + "\" r=\"" + Num(v[2]) + "\" " + paint + "/>\n";
        } else {
            std::string pts;
            for (size_t i = 0; i + 1 < v.size(); i += 2) pts += (i ? " " : "") + Num(v[i]) + "," + Num(v[i + 1]);
            body += "  <polygon points=\"" + pts + "\" " + paint + "/>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
           "  <title>Quorvale</title>\n"
           "  <defs>\n" +
           defs + "  </defs>\n" + body + "</svg>\n";
}

}  // namespace
}  // namespace gen

// Returns 2 for wrong usage and 1 at the first file that can't be written; files written before
// that stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_icons <folder>\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/hicolor/";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        std::string dir = out + std::to_string(size) + "x" + std::to_string(size) + "/apps/quorvale.png";
        if (!gen::WritePng(dir, gen::Draw(size))) {
            std::fprintf(stderr, "qv_icons: cannot write %s\n", dir.c_str());
            return 1;
        }
    }
    std::string svg = out + "scalable/apps/quorvale.svg";
    // fopen() creates no folders, so they have to exist first.
    gen::MakeParentDirs(svg);
    std::FILE* f = std::fopen(svg.c_str(), "wb");
    std::string text = gen::Svg();
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only on closing, so a failing fclose() counts as a write
    // error too.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "qv_icons: cannot write %s\n", svg.c_str());
        return 1;
    }
    return 0;
}
