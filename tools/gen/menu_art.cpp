// Menu and HUD art: the title, panels, buttons in their out and over states,
// check boxes, sliders, slot bars, the HUD strip and the pictures of the
// instruction pages. One palette: deep night blue glass with gold rims,
// turning to teal light under the pointer.
#include <cmath>

#include "gen/gen.h"
#include "gen/image.h"
#include "gen/models.h"

namespace gen {

namespace {

// The second argument of rgb is opacity, so the glass stays slightly see-through even at its
// brightest.
const Rgba kGlassTop = rgb(0x24346E, 0.92f), kGlassBottom = rgb(0x0E1538, 0.92f);
const Rgba kHoverTop = rgb(0x2E8FB8, 0.95f), kHoverBottom = rgb(0x10406E, 0.95f);
const Rgba kGold = rgb(0xF2C14E), kGoldDeep = rgb(0xB07A1E), kTeal = rgb(0x7FF3FF);

// A rounded rectangle of the whole image: gradient glass, a soft top sheen,
// a rim, and a faint outer glow.
Image Plate(int w, int h, float radius, Rgba top, Rgba bottom, Rgba rim, float rimWidth, Rgba glow, float glowSize,
            float sheen = 0.18f) {
    Image img(w, h);
    // The plate shrinks by glowSize + 1 on every side so that the glow fits inside the image. A
    // 280 x 48 button with a glow of 6 gets half sizes 133 and 17, so its visible plate is 266 x
    // 34.
    float cx = w / 2.0f, cy = h / 2.0f, hw = w / 2.0f - glowSize - 1, hh = h / 2.0f - glowSize - 1;
    // The glow overwrites pixels instead of blending, so it has to come before the glass and the
    // rim.
    if (glowSize > 0)
        img.each([&](int x, int y, Rgba& p) {
            float d = sdRoundRect(x + 0.5f, y + 0.5f, cx, cy, hw, hh, radius);
            // Distances are negative inside a shape and positive outside, so this touches only the
            // surroundings of the plate.
            if (d > 0) {
                // A bell curve of the distance: at d = glowSize the factor is exp(-1 / 0.35),
                // about 0.06, so the glow has nearly vanished where the image ends.
                float k = std::exp(-d * d / (glowSize * glowSize * 0.35f)) * glow.a;
                p = {glow.r, glow.g, glow.b, k};
            }
        });
    img.fillSdfFn([&](float x, float y) { return sdRoundRect(x, y, cx, cy, hw, hh, radius); },
                  [&](float x, float y) {
                      // Runs from 0 at the plate's top edge to 1 at its bottom edge, not over the
                      // whole image, so the glow margin does not shift the gradient.
                      float t = clamp01((y - (cy - hh)) / (2 * hh));
                      Rgba c = mix(top, bottom, t);
                      // The sheen is strongest at the top and reaches zero at 45% of the height,
                      // so it ends without a visible step. The white takes c.a as its alpha, which
                      // keeps the glass as transparent as before.
                      if (t < 0.45f) c = mix(c, {1, 1, 1, c.a}, sheen * (1 - t / 0.45f));
                      return c;
                  });
    // The outline is moved inwards by half the rim width and then thickened by that half both
    // ways. A rim of 3 therefore covers the outermost 3 pixels of the plate and never grows into
    // the glow. The radius shrinks along with it to keep the corners parallel.
    img.fillSdf([&](float x, float y) {
        return std::fabs(sdRoundRect(x, y, cx, cy, hw - rimWidth / 2, hh - rimWidth / 2, radius - rimWidth / 2)) -
               rimWidth / 2;
    }, rim);
    return img;
}

Image Button(int w, int h, bool over) {
    // Both states use the same glow size, which is what sets the plate's outline, so the button
    // does not jump or change size when the pictures are swapped. Only the colours, the sheen and
    // the glow's tint and strength differ.
    return over ? Plate(w, h, h * 0.42f, kHoverTop, kHoverBottom, kTeal, 3, rgb(0x5FE8FF, 0.7f), 6, 0.25f)
                : Plate(w, h, h * 0.42f, kGlassTop, kGlassBottom, kGold, 3, rgb(0x000000, 0.4f), 6);
}

// The Watch button beside a high score: twice its size on the 800 x 600
// screen, with a rim and a hover and focus ring wide enough to show there.
Image WatchButton(int w, int h, bool over) {
    // The rims differ, 5 against 4, but a rim grows inwards, so the outer shape is the same in
    // both states.
    return over ? Plate(w, h, h * 0.42f, kHoverTop, kHoverBottom, kTeal, 5, rgb(0x5FE8FF, 0.9f), 6, 0.25f)
                : Plate(w, h, h * 0.42f, kGlassTop, kGlassBottom, kGold, 4, rgb(0x000000, 0.4f), 6);
}

Image Panel(int w, int h) {
    // The glow of 10 takes 11 pixels from each side: a 340 x 380 panel shows a plate of 318 x 358.
    // Allow for this margin when choosing a panel size.
    return Plate(w, h, 26, rgb(0x141D45, 0.82f), rgb(0x070B20, 0.88f), rgb(0xC9A24A, 0.9f), 2.5f,
                 rgb(0x000000, 0.55f), 10, 0.08f);
}

Image CheckBox(bool checked, bool over) {
    const int s = 48;
    Image img = Plate(s, s, 10, over ? kHoverTop : kGlassTop, over ? kHoverBottom : kGlassBottom,
                      over ? kTeal : kGold, 3, rgb(over ? 0x5FE8FF : 0x000000, 0.5f), 4, 0.2f);
    if (checked) {
        // Corner points as x, y pairs in pixels. With a glow of 4 the plate spans 5 to 43, so the
        // tick, 9 to 40 across, stays inside it; a change of s or of the glow needs new points.
        std::vector<float> tick = {12, 25, 20, 33, 37, 14, 40, 17, 20, 39, 9, 28};
        // The tick's dark shadow is drawn in an image of its own, because blurring img itself
        // would smear the plate too.
        Image glow(s, s);
        glow.fillSdf([&](float x, float y) { return sdPolygon(x, y, tick); }, rgb(0x000000, 0.6f));
        glow.boxBlur(2);
        // Here each only serves as a loop over the pixels; the shadow is blended through img. It
        // must go in before the coloured tick, which would otherwise be darkened.
        img.each([&](int x, int y, Rgba& p) { (void)p; img.blend(x, y, glow.at(x, y), 1); });
        img.fillSdfFn([&](float x, float y) { return sdPolygon(x, y, tick); },
                      [&](float, float y) { return mix(rgb(0xFFFFFF), rgb(over ? 0x9FFBFF : 0xFFD66B), y / s); });
    }
    return img;
}

Image Arrow(bool right, bool over) {
    const int s = 64;
    Image img(s, s);
    img.fillSdfFn([&](float x, float y) { return sdCircle(x, y, 32, 32, 27); },
                  [&](float, float y) { return mix(over ? kHoverTop : kGlassTop, over ? kHoverBottom : kGlassBottom, y / s); });
    // A ring from radius 24 to 27, so its outer edge meets the edge of the disc.
    img.fillSdf([&](float x, float y) { return std::fabs(sdCircle(x, y, 32, 32, 25.5f)) - 1.5f; },
                over ? kTeal : kGold);
    // The two triangles mirror each other about x = 32: 25 becomes 39 and the tip at 46 becomes
    // 18.
    std::vector<float> tri = right ? std::vector<float>{25, 18, 46, 32, 25, 46} : std::vector<float>{39, 18, 18, 32, 39, 46};
    // Subtracting 1 from the distance grows the triangle by a pixel on all sides and softens its
    // corners.
    img.fillSdf([&](float x, float y) { return sdPolygon(x, y, tri) - 1; }, over ? rgb(0xFFFFFF) : kGold);
    return img;
}

// The options' volume track: 220 pixels, so that the track with its thumb
// and the label before it fit on the options panel.
Image SliderTrack(bool over) {
    const int w = 220;
    // Six pixels stay free at each end, so the track runs from x = 6 to 214. Its corner radius
    // equals its half height of 6, which makes the ends fully round.
    const float c = w / 2.0f, half = c - 6;
    Image img(w, 28);
    img.fillSdfFn([&](float x, float y) { return sdRoundRect(x, y, c, 14, half, 6, 6); },
                  [&](float x, float) { return mix(rgb(0x0A1030, 0.95f), over ? rgb(0x2E8FB8) : rgb(0x3A4A8A), x / w); });
    // This line straddles the edge, one pixel to each side, unlike the rim of a plate, which lies
    // wholly inside.
    img.fillSdf([&](float x, float y) { return std::fabs(sdRoundRect(x, y, c, 14, half, 6, 6)) - 1; },
                over ? kTeal : kGold);
    return img;
}

Image SliderThumb(bool over) {
    Image img(28, 40);
    img.fillSdfFn([&](float x, float y) { return sdRoundRect(x, y, 14, 20, 10, 16, 7); },
                  [&](float, float y) { return mix(rgb(0xFFFFFF), over ? rgb(0x5FE8FF) : kGold, y / 40); });
    img.fillSdf([&](float x, float y) { return std::fabs(sdRoundRect(x, y, 14, 20, 10, 16, 7)) - 1; },
                kGoldDeep);
    return img;
}

// A soft darkening of the screen edges, so that menu text reads well over
// the moving board.
Image Vignette() {
    Image img(256, 192);
    img.each([&](int x, int y, Rgba& p) {
        float u = (x + 0.5f) / 256 * 2 - 1, v = (y + 0.5f) / 192 * 2 - 1;
        // The factor 0.8 weakens the sideways part, so the left and right edges darken less than
        // the top and bottom. Opacity goes from 0.15 in the centre to about 0.7 in the corners.
        float d = std::sqrt(u * u * 0.8f + v * v);
        p = {0.01f, 0.02f, 0.06f, clamp01(0.15f + 0.55f * smooth(0.35f, 1.35f, d))};
    });
    return img;
}

// All pixels are equal, so the picture can be tiny and still be stretched without loss.
Image Dim() { return Image(8, 8, {0.0f, 0.01f, 0.04f, 0.5f}); }

Image HudBar() {
    Image img(1024, 80);
    img.each([&](int x, int y, Rgba& p) {
        float t = y / 80.0f;
        // The strip keeps its full strength down to row 44 (0.55 * 80) and then fades out towards
        // the bottom.
        p = mix(rgb(0x0B1232, 0.85f), rgb(0x0B1232, 0.0f), smooth(0.55f, 1.0f, t));
        // A gold line three rows high, full at x = 512 and fading sideways. Dividing by 560 rather
        // than 512 leaves about 9% of it at the picture's ends instead of nothing.
        if (y >= 52 && y < 55) p = mix(p, rgb(0xC9A24A, 0.8f), 1 - std::fabs(x - 512) / 560.0f);
    });
    return img;
}

Image Flag() {
    const int s = 64;
    Image img(s, s);
    img.fillSdf([&](float x, float y) { return sdRoundRect(x, y, 18, 33, 2.5f, 26, 2); }, rgb(0xE8E8F0));
    // A swallow-tailed cloth: the point at 44, 24 is the notch. It spans y = 9 to 36, the range
    // that the gradient below divides by.
    std::vector<float> f = {21, 9, 52, 16, 44, 24, 52, 32, 21, 36};
    img.fillSdfFn([&](float x, float y) { return sdPolygon(x, y, f); },
                  [&](float, float y) { return mix(rgb(0x6FF0A0), rgb(0x1E9A5A), (y - 9) / 27); });
    return img;
}

// The arrow keys, with the space bar, as the first instruction page shows them.
Image KeysPicture() {
    Image img(256, 192);
    // Draws one key centred on cx, cy. dir counts quarter turns from pointing right, and a
    // negative value leaves the key blank.
    auto key = [&](float cx, float cy, float w, float h, int dir) {
        img.fillSdf([&](float x, float y) { return sdRoundRect(x, y + 3, cx, cy, w / 2, h / 2, 9); }, rgb(0x05081A, 0.8f));
        img.fillSdfFn([&](float x, float y) { return sdRoundRect(x, y, cx, cy, w / 2, h / 2, 9); },
                      [&](float, float y) { return mix(rgb(0xF4F6FF), rgb(0xAEB8D8), (y - cy + h / 2) / h); });
        img.fillSdf([&](float x, float y) { return std::fabs(sdRoundRect(x, y, cx, cy, w / 2, h / 2, 9)) - 1.2f; },
                    rgb(0x5A6490));
        if (dir < 0) return;
        float a = dir * 1.5707963f, c = std::cos(a), s = std::sin(a);
        // Turns a point given relative to the key's centre. As y grows downwards, positive angles
        // turn clockwise on screen: for dir = 3 the tip (12, 0) lands 12 pixels above the centre.
        auto P = [&](float fx, float fy) { return std::pair<float, float>{cx + c * fx - s * fy, cy + s * fx + c * fy}; };
        auto p0 = P(12, 0), p1 = P(-8, -11), p2 = P(-8, 11);
        std::vector<float> tri = {p0.first, p0.second, p1.first, p1.second, p2.first, p2.second};
        img.fillSdf([&](float x, float y) { return sdPolygon(x, y, tri); }, rgb(0x1E2A5A));
    };
    key(128, 48, 56, 52, 3);    // up (pointing up: angle 270)
    key(68, 106, 56, 52, 2);    // left
    key(128, 106, 56, 52, 1);   // down
    key(188, 106, 56, 52, 0);   // right
    key(128, 166, 200, 36, -1);  // space
    return img;
}

// A cloud of glowing points: the shield as the board shows it.
Image ShieldPicture() {
    const int s = 128;
    Image img(s, s);
    // The fixed seed gives the same cloud on every run.
    Rng rng(7);
    for (int i = 0; i < 40; ++i) {
        float a = rng.uniform() * 6.2832f, b = rng.uniform() * 6.2832f;
        // A point on a sphere of radius 40 seen from the front, with its depth dropped. With the
        // 10 pixel splat around it, it stays within 14 to 114 of the 128 pixels.
        float x = 64 + std::cos(a) * 40 * std::cos(b), y = 64 - std::sin(b) * 40;
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -10; dx <= 10; ++dx) {
                float d2 = float(dx * dx + dy * dy);
                // The splat falls from 0.9 in its middle to below 0.001 ten pixels away, so the
                // square cut-off of the loops does not show.
                img.add(int(x) + dx, int(y) + dy, {0.55f, 0.85f, 1.0f, 1.0f}, std::exp(-d2 / 14) * 0.9f);
            }
    }
    img.each([](int, int, Rgba& p) {
        // Overlapping points add up beyond 1. Dividing by the largest channel keeps the hue where
        // plain clamping would bleach it: 1.1, 1.7, 2.0 becomes 0.55, 0.85, 1.0. The 1.0 in the
        // list leaves darker pixels alone and prevents a division by zero.
        float m = std::max({p.r, p.g, p.b, 1.0f});
        p = {p.r / m, p.g / m, p.b / m, clamp01(p.a)};
    });
    return img;
}

// The glowing button with the lowered bridge behind it.
// The bridge button as the board shows it, seen a little from above: a gold
// plate with a white rim and arrows pointing in, standing in a dark socket
// inside its yellow glow.
Image ButtonPicture() {
    const int s = 128;
    Image img(s, s);
    const float squash = 0.68f;  // the plate seen at an angle
    // Stretches y so that the ellipse becomes a circle, then scales the distance back. The result
    // is exact straight above and below but too small sideways, so outlines come out wider at the
    // left and right, as on a tilted plate.
    auto ellipse = [&](float x, float y, float cx, float cy, float r) {
        return sdCircle(x, cy + (y - cy) / squash, cx, cy, r) * squash;
    };
    img.each([&](int x, int y, Rgba& p) {
        float d = std::hypot(x + 0.5f - 64, (y + 0.5f - 70) / squash) / 62;
        // The second factor takes the glow to zero at d = 1.15, about 71 pixels sideways, so it is
        // already very faint at the picture's edge. It overwrites pixels and so has to come first.
        p = {1.0f, 0.86f, 0.25f, clamp01(0.75f * std::exp(-d * d * 2.2f) * clamp01(1.15f - d))};
    });
    img.fillSdf([&](float x, float y) { return ellipse(x, y, 64, 72, 48); }, rgb(0x1C1C24));
    // The plate's side wall: min joins the lower ellipse with a box from x = 27 to 101 and y = 65
    // to 74, and max cuts that box out of two bands. The top face, centred 9 pixels higher, then
    // covers the upper part and leaves the wall showing below.
    img.fillSdf([&](float x, float y) { return std::min(ellipse(x, y, 64, 74, 37), std::max(std::fabs(x - 64) - 37, std::fabs(y - 69.5f) - 4.5f)); },
                rgb(0xB07A1E));
    img.fillSdfFn([&](float x, float y) { return ellipse(x, y, 64, 65, 37); },
                  [&](float, float y) { return mix(rgb(0xFFF2A8), rgb(0xF2C14E), clamp01((y - 40) / 50)); });
    img.fillSdf([&](float x, float y) { return std::fabs(ellipse(x, y, 64, 65, 34)) - 1.8f; }, rgb(0xFFFFFF));
    for (int k = 0; k < 4; ++k) {
        float ang = k * 1.5707963f, ca = std::cos(ang), sa = std::sin(ang);
        // r runs outwards from the centre and t across. Only the vertical part is squashed, so the
        // arrows lie flat on the plate. Their base is at r = 29 and their tip at 19, hence they
        // point in.
        auto P = [&](float r, float t) {
            return std::pair<float, float>{64 + ca * r - sa * t, 65 + (sa * r + ca * t) * squash};
        };
        auto a = P(29, -6), b = P(29, 6), d = P(19, 0);
        std::vector<float> tri = {a.first, a.second, b.first, b.second, d.first, d.second};
        img.fillSdf([&](float x, float y) { return sdPolygon(x, y, tri); }, rgb(0x9A6A16));
    }
    img.fillSdf([&](float x, float y) { return ellipse(x, y, 64, 65, 10); }, rgb(0xFFFBE0));
    return img;
}

Image Slot(bool over) {
    return over ? Plate(480, 44, 14, rgb(0x2E8FB8, 0.85f), rgb(0x10406E, 0.85f), kTeal, 2, rgb(0x5FE8FF, 0.5f), 4, 0.2f)
                : Plate(480, 44, 14, rgb(0x1A2656, 0.8f), rgb(0x0B1030, 0.8f), rgb(0x8C7434), 2, rgb(0, 0.3f), 4, 0.1f);
}

}  // namespace

bool MakeMenuArt(const Paths& p) {
    const std::string m = p.out + "/Graphics/menu/";
    bool ok = true;
    // The &= does not short-circuit, so a failed file does not stop the rest; the failure is
    // reported once at the end.
    auto put = [&](const std::string& name, const Image& img) { ok &= WriteTga(m + name, img, true); };
    {
        std::string bold = p.fontDir + "/DejaVuSans-Bold.ttf";
        Image word = TextImage(bold, "Quorvale", 150, rgb(0xFFF6C8), rgb(0xE8961E), rgb(0x1A0E02, 0.95f), 7, 24);
        Image ver = TextImage(bold, "3.0", 80, rgb(0xC8FBFF), rgb(0x3FB8FF), rgb(0x02101A, 0.95f), 4, 8);
        Image title(1024, 256);
        // a soft glow behind the word
        Image glow(1024, 256);
        // The word sits 40 pixels left of the middle to leave room for the version number at its
        // right.
        int ox = (1024 - word.w()) / 2 - 40, oy = (256 - word.h()) / 2;
        for (int y = 0; y < word.h(); ++y)
            for (int x = 0; x < word.w(); ++x) glow.blend(ox + x, oy + y, rgb(0xFFB347, 0.55f), word.at(x, y).a);
        glow.boxBlur(10);
        title.each([&](int x, int y, Rgba& px) { px = glow.at(x, y); });
        for (int y = 0; y < word.h(); ++y)
            for (int x = 0; x < word.w(); ++x) title.blend(ox + x, oy + y, word.at(x, y), 1);
        // The number overlaps the word's image by 10 pixels, which its transparent padding allows,
        // and its bottom edge lies 30 pixels above the word's.
        int vx = ox + word.w() - 10, vy = oy + word.h() - ver.h() - 30;
        for (int y = 0; y < ver.h(); ++y)
            for (int x = 0; x < ver.w(); ++x) title.blend(vx + x, vy + y, ver.at(x, y), 1);
        put("title.tga", title);
        // the loading screen: night gradient, the title, the boy and the girl between crystals
        Image load(800, 600);
        load.each([&](int x, int y, Rgba& px) {
            // Distance scaled by the half sizes, so it is 1 in the middle of each edge. Times 0.8,
            // the darkest colour is reached at d = 1.25, just before the corners.
            float d = std::hypot((x - 400) / 400.0f, (y - 300) / 300.0f);
            px = mix(rgb(0x1A2A60), rgb(0x03050F), clamp01(d * 0.8f));
        });
        Rng rng(99);
        for (int i = 0; i < 160; ++i) {
            int sx = rng.range(0, 799), sy = rng.range(0, 599);
            float b = 0.3f + 0.7f * rng.uniform();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) load.add(sx + dx, sy + dy, {1, 1, 1, 0}, (dx || dy ? 0.25f : 1.0f) * b);
        }
        auto paste = [&](const Image& src, int x0, int y0, int w, int h) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Picks the nearest source pixel with whole-number arithmetic: the title
                    // shrinks from 1024 to 640, so x = 320 reads column 512. The last column, 639,
                    // reads 1022 and stays in range.
                    const Rgba& c = src.at(x * src.w() / w, y * src.h() / h);
                    load.blend(x0 + x, y0 + y, c, 1);
                }
        };
        // Later pictures cover earlier ones: the boy spans x = 255 to 447 and the girl starts at
        // 370, so she stands partly in front of him, and the right crystal in front of her.
        paste(title, 80, 90, 640, 160);
        paste(ModelPicture("crystal", 128), 150, 330, 128, 128);
        paste(ModelPicture("boy", 192), 255, 300, 192, 192);
        paste(ModelPicture("girl", 192), 370, 300, 192, 192);
        paste(ModelPicture("crystal", 128), 530, 330, 128, 128);
        ok &= WriteBmp(m + "loading.bmp", load);
    }
    put("vignette.tga", Vignette());
    put("dim.tga", Dim());
    put("panel_main.tga", Panel(340, 380));
    put("panel_wide.tga", Panel(660, 380));
    put("panel_options.tga", Panel(500, 444));
    put("panel_scores.tga", Panel(528, 300));
    put("panel_pause.tga", Panel(320, 330));
    put("panel_page.tga", Panel(700, 440));
    put("panel_slots.tga", Panel(576, 380));
    put("panel_message.tga", Panel(560, 230));
    // Keep the out and over pictures of a control the same size, since Plate derives the outline
    // from it.
    put("button.tga", Button(280, 48, false));
    put("button_over.tga", Button(280, 48, true));
    put("button_small.tga", Button(180, 44, false));
    put("button_small_over.tga", Button(180, 44, true));
    put("button_watch.tga", WatchButton(180, 44, false));
    put("button_watch_over.tga", WatchButton(180, 44, true));
    put("check.tga", CheckBox(false, false));
    put("check_over.tga", CheckBox(false, true));
    put("check_on.tga", CheckBox(true, false));
    put("check_on_over.tga", CheckBox(true, true));
    put("arrow_left.tga", Arrow(false, false));
    put("arrow_left_over.tga", Arrow(false, true));
    put("arrow_right.tga", Arrow(true, false));
    put("arrow_right_over.tga", Arrow(true, true));
    put("slider.tga", SliderTrack(false));
    put("slider_over.tga", SliderTrack(true));
    put("thumb.tga", SliderThumb(false));
    put("thumb_over.tga", SliderThumb(true));
    put("slot.tga", Slot(false));
    put("slot_over.tga", Slot(true));
    put("hud_bar.tga", HudBar());
    put("icon_level.tga", Flag());
    put("pic_keys.tga", KeysPicture());
    put("pic_shield.tga", ShieldPicture());
    put("pic_button.tga", ButtonPicture());
    // Each name selects the model in ModelPicture and also forms the file name, so "boy" ends up
    // as pic_boy.tga.
    const char* models[] = {"boy", "girl", "enemy1", "enemy2", "enemy3", "enemy4", "enemy5",
                            "crystal", "points", "life", "time", "freeze", "bridge"};
    for (const char* name : models) put(std::string("pic_") + name + ".tga", ModelPicture(name, 128));
    return ok || Fail("menu art");
}

}  // namespace gen
