// Level textures (backdrops, floor slabs, wall blocks), particle images, the
// bridge button and the colour atlas of the meshes.
#include <cmath>

#include "gen/gen.h"
#include "gen/image.h"
#include "gen/palette.h"

namespace gen {

namespace {

constexpr int kTex = 256;

// A tileable backdrop: two colour ramps driven by fractal noise, and stars.
Image Backdrop(Rgba deep, Rgba mid, Rgba glow, uint32_t seed, float stars) {
    Image img(kTex, kTex);
    Rng rng(seed);
    img.each([&](int x, int y, Rgba& p) {
        float u = x / float(kTex) * 4, v = y / float(kTex) * 4;
        float n = fbm(u, v, 4, 5, seed);
        float m = fbm(u * 2 + 7, v * 2 + 3, 8, 4, seed + 9);
        Rgba c = mix(deep, mid, smooth(0.35f, 0.75f, n));
        c = mix(c, glow, smooth(0.62f, 0.95f, m) * 0.6f);
        p = c;
        p.a = 1;
    });
    int count = int(stars);
    for (int i = 0; i < count; ++i) {
        float sx = rng.uniform() * kTex, sy = rng.uniform() * kTex, r = 0.6f + rng.uniform() * 1.1f;
        float b = 0.5f + rng.uniform() * 0.5f;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                int px = (int(sx) + dx + kTex) % kTex, py = (int(sy) + dy + kTex) % kTex;
                float d = std::hypot(px + 0.5f - sx - (px - int(sx) - dx), py + 0.5f - sy - (py - int(sy) - dy));
                float k = std::exp(-(dx * dx + dy * dy) / (r * r)) * b;
                (void)d;
                img.add(px, py, {1, 1, 1, 0}, k);
            }
    }
    return img;
}

// A square tile with a bevelled rim; one tile per cell when repeated 17 times.
Image Tile(Rgba base, Rgba alt, float grain, float bevel, uint32_t seed) {
    Image img(kTex, kTex);
    img.each([&](int x, int y, Rgba& p) {
        float u = x / float(kTex), v = y / float(kTex);
        float n = fbm(u * 8, v * 8, 8, 4, seed);
        Rgba c = mix(base, alt, smooth(0.3f, 0.8f, n));
        c = scale(c, 1 - grain / 2 + grain * noise2(u * 64, v * 64, 64, seed + 5));
        // bevel: light from the top left
        float e = std::min(std::min(u, v), std::min(1 - u, 1 - v));
        if (e < bevel) {
            float k = 1 - e / bevel;
            bool lit = (u < v) ? (u < 1 - v) : (v < 1 - u);  // left or top edge
            c = lit ? mix(c, {1, 1, 1, 1}, 0.35f * k) : scale(c, 1 - 0.45f * k);
        }
        p = c;
        p.a = 1;
    });
    return img;
}

Image Bricks(uint32_t seed) {
    Image img(kTex, kTex);
    img.each([&](int x, int y, Rgba& p) {
        int rowH = kTex / 4, row = y / rowH;
        int off = (row % 2) * (kTex / 4);
        int bx = ((x + off) % kTex) / (kTex / 2);
        float lx = float((x + off) % (kTex / 2)), ly = float(y % rowH);
        float e = std::min(std::min(lx, kTex / 2 - lx), std::min(ly, rowH - ly));
        float n = fbm(x / 32.0f, y / 32.0f, 8, 4, seed + bx * 7 + row * 13);
        Rgba brick = mix(rgb(0xB4553C), rgb(0x7E3426), n);
        brick = mix(brick, rgb(0xD9835F), smooth(6, 0, e) * 0.0f);
        Rgba mortar = rgb(0xCBBBA4);
        float k = smooth(3, 6, e);
        p = mix(mortar, brick, k);
        if (e > 3 && e < 9 && (lx < ly || ly < 9)) p = mix(p, {1, 1, 1, 1}, 0.12f);
        p.a = 1;
    });
    return img;
}

Image Glow(int size, Rgba inner, Rgba outer, float falloff) {
    Image img(size, size, {0, 0, 0, 1});
    img.each([&](int x, int y, Rgba& p) {
        float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f) / (size / 2.0f);
        float k = std::exp(-d * d * falloff) * clamp01(1 - d);
        Rgba c = mix(outer, inner, std::exp(-d * d * falloff * 3));
        p = {c.r * k, c.g * k, c.b * k, 1};
    });
    return img;
}

Image Spark(int size) {
    Image img(size, size, {0, 0, 0, 1});
    img.each([&](int x, int y, Rgba& p) {
        float dx = (x + 0.5f - size / 2.0f) / (size / 2.0f), dy = (y + 0.5f - size / 2.0f) / (size / 2.0f);
        float d = std::hypot(dx, dy);
        float star = std::exp(-std::fabs(dx) * 14) * std::exp(-std::fabs(dy) * 2.2f) +
                     std::exp(-std::fabs(dy) * 14) * std::exp(-std::fabs(dx) * 2.2f);
        float k = clamp01(std::exp(-d * d * 9) + star * 0.8f) * clamp01(1.2f - d);
        Rgba c = mix(rgb(0xFF8A1C), rgb(0xFFFBE0), clamp01(k * 1.3f));
        p = {c.r * k, c.g * k, c.b * k, 1};
    });
    return img;
}

// The water at the bottom of a gap: deep blue-black, lighter swells and thin
// bright ripple lines, tileable (the board repeats it every two cells).
Image GapWater(uint32_t seed) {
    const int n = 128;
    Image img(n, n);
    img.each([&](int x, int y, Rgba& p) {
        float u = x / float(n), v = y / float(n);
        float swell = fbm(u * 4, v * 4, 4, 4, seed);
        float ripple = fbm(u * 8 + 3, v * 8 + 1, 8, 3, seed + 7);
        Rgba c = mix(rgb(0x020813), rgb(0x0B2E4C), smooth(0.3f, 0.85f, swell));
        float line = smooth(0.58f, 0.63f, ripple) * (1 - smooth(0.63f, 0.7f, ripple));
        c = mix(c, rgb(0x5FB6DC), 0.45f * line);
        p = c;
        p.a = 1;
    });
    return img;
}

// The bridge button's face: a light disc with a white rim, a bright centre
// and four darker arrows pointing inwards (the game tints it yellow or green
// and lays it on the button's plate).
Image ButtonPlate(int size) {
    Image img(size, size, {0, 0, 0, 1});
    float c = size / 2.0f, s = size / 64.0f;
    // a filled plate, so the button lifts the whole disc towards its colour and
    // stands out on light paths too, not only its rim
    img.fillSdf([&](float x, float y) { return sdCircle(x, y, c, c, 26 * s); }, rgb(0xD2D2D2));
    img.fillSdf([&](float x, float y) { return std::fabs(sdCircle(x, y, c, c, 26 * s)) - 2.5f * s; },
                rgb(0xFFFFFF));
    img.fillSdf([&](float x, float y) { return sdCircle(x, y, c, c, 11 * s); }, rgb(0xE8E8E8));
    img.fillSdf([&](float x, float y) { return sdCircle(x, y, c - 3 * s, c - 3 * s, 5 * s); },
                rgb(0xFFFFFF));
    for (int k = 0; k < 4; ++k) {
        float ang = k * 1.5707963f, ca = std::cos(ang), sa = std::sin(ang);
        auto P = [&](float r, float t) { return std::pair<float, float>{c + ca * r - sa * t, c + sa * r + ca * t}; };
        auto a = P(22 * s, -5 * s), b = P(22 * s, 5 * s), d = P(15 * s, 0);
        std::vector<float> tri = {a.first, a.second, b.first, b.second, d.first, d.second};
        img.fillSdf([&](float x, float y) { return sdPolygon(x, y, tri); }, rgb(0x7A7A7A));
    }
    img.boxBlur(0);
    return img;
}

}  // namespace

// The colour atlas shared by every mesh: 8 x 8 swatches of 32 pixels, each a
// soft vertical ramp from its light to its dark colour.
Image AtlasImage() {
    Image img(256, 256);
    for (int i = 0; i < kSwatchCount; ++i) {
        int sx = (i % 8) * 32, sy = (i / 8) * 32;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                Rgba c = mix(rgb(kSwatches[i].light), rgb(kSwatches[i].dark), y / 31.0f);
                img.at(sx + x, sy + y) = c;
            }
    }
    return img;
}

bool MakeCampaignPictures(const std::string& lantern, const std::string& moss) {
    bool ok = true;
    // Lantern Lane's own evening sky, in place of the game's dusk: deep blue
    // with the warm light of lanterns low in it
    ok &= WriteBmp(lantern + "/Graphics/sky_dusk.bmp", Backdrop(rgb(0x050B26), rgb(0x173A6E), rgb(0xFFB347), 71, 70));
    // Moss Garden's floor, a name of its own, and its hedges dressed in moss
    ok &= WriteBmp(moss + "/Graphics/slab_moss.bmp", Tile(rgb(0x6E9A3C), rgb(0x4E7A2A), 0.22f, 0.05f, 73));
    ok &= WriteBmp(moss + "/Graphics/block_hedge.bmp", Tile(rgb(0x3F7A32), rgb(0x5E8C2E), 0.40f, 0.12f, 79));
    return ok;
}

bool MakeTextures(const Paths& p) {
    const std::string g = p.out + "/Graphics/";
    bool ok = true;
    // backdrops
    ok &= WriteBmp(g + "sky_nebula.bmp", Backdrop(rgb(0x070A24), rgb(0x2A1B5E), rgb(0x6B3FA8), 11, 90));
    ok &= WriteBmp(g + "sky_aurora.bmp", Backdrop(rgb(0x031820), rgb(0x0E5A5A), rgb(0x4FE3A0), 23, 60));
    ok &= WriteBmp(g + "sky_dusk.bmp", Backdrop(rgb(0x1E0B2A), rgb(0x7A2E52), rgb(0xF08A4B), 37, 30));
    ok &= WriteBmp(g + "sky_ocean.bmp", Backdrop(rgb(0x031634), rgb(0x0B4C8C), rgb(0x5CC8F0), 41, 20));
    ok &= WriteBmp(g + "sky_ember.bmp", Backdrop(rgb(0x120404), rgb(0x4A0E0A), rgb(0xE0481A), 53, 25));
    // floor slabs: one tile per cell at repeat 17
    ok &= WriteBmp(g + "slab_stone.bmp", Tile(rgb(0x8C93A8), rgb(0x6B7288), 0.10f, 0.07f, 3));
    ok &= WriteBmp(g + "slab_grass.bmp", Tile(rgb(0xA8D86A), rgb(0x86C052), 0.14f, 0.06f, 5));
    ok &= WriteBmp(g + "slab_sand.bmp", Tile(rgb(0xE2C58F), rgb(0xC9A56C), 0.12f, 0.06f, 7));
    ok &= WriteBmp(g + "slab_ice.bmp", Tile(rgb(0xCFEAF7), rgb(0x9CCBE6), 0.06f, 0.08f, 9));
    ok &= WriteBmp(g + "slab_metal.bmp", Tile(rgb(0x9AA3AD), rgb(0x7D8793), 0.05f, 0.10f, 13));
    // wall blocks: repeat 17 puts one whole tile on every block top
    ok &= WriteBmp(g + "block_brick.bmp", Bricks(17));
    ok &= WriteBmp(g + "block_hedge.bmp", Tile(rgb(0x2A6A30), rgb(0x143C1A), 0.35f, 0.12f, 19));
    ok &= WriteBmp(g + "block_crystal.bmp", Tile(rgb(0x9E6BE0), rgb(0x5B2FA3), 0.08f, 0.18f, 29));
    ok &= WriteBmp(g + "block_wood.bmp", Tile(rgb(0xB07A45), rgb(0x7A4E28), 0.22f, 0.14f, 31));
    ok &= WriteBmp(g + "block_marble.bmp", Tile(rgb(0xF2EFEA), rgb(0xC9C4BD), 0.05f, 0.12f, 43));
    ok &= WriteBmp(g + "block_basalt.bmp", Tile(rgb(0x3A3440), rgb(0x1F1B24), 0.20f, 0.12f, 47));
    // particles and the bridge button
    ok &= WriteBmp(g + "particle.bmp", Glow(64, rgb(0xFFFFFF), rgb(0x3FB8FF), 2.5f));
    ok &= WriteBmp(g + "dot.bmp", Glow(32, rgb(0xFFF6D0), rgb(0xFFB347), 3.0f));
    ok &= WriteBmp(g + "spark.bmp", Spark(32));
    ok &= WriteBmp(g + "bridge_b.bmp", ButtonPlate(64));
    ok &= WriteBmp(g + "gap_water.bmp", GapWater(61));
    ok &= WriteBmp(g + "atlas.bmp", AtlasImage());
    return ok || Fail("textures");
}

}  // namespace gen
