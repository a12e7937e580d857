// Images for the data generators: float RGBA pixels, simple antialiased
// shapes drawn from distance functions, periodic noise, and writers for the
// BMP (24-bit) and TGA (32-bit, optionally run-length encoded) files the game
// loads.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline Rgba rgb(uint32_t hex, float a = 1.0f) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}
inline Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Rgba scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Coverage of a shape edge at signed distance d (pixels, negative inside).
inline float cover(float d) { return clamp01(0.5f - d); }

class Image {
public:
    Image(int w, int h, Rgba fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(size_t(w) * h, fill) {}
    int w() const { return w_; }
    int h() const { return h_; }
    Rgba& at(int x, int y) { return px_[size_t(y) * w_ + x]; }
    const Rgba& at(int x, int y) const { return px_[size_t(y) * w_ + x]; }
    // Source-over compositing of colour c with coverage k.
    void blend(int x, int y, Rgba c, float k) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        float a = clamp01(c.a * k);
        if (a <= 0) return;
        Rgba& d = at(x, y);
        float oa = a + d.a * (1 - a);
        if (oa <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / oa;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / oa;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / oa;
        d.a = oa;
    }
    // Additive light (alpha grows with the added brightness).
    void add(int x, int y, Rgba c, float k) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        Rgba& d = at(x, y);
        d.r += c.r * k;
        d.g += c.g * k;
        d.b += c.b * k;
        d.a = clamp01(d.a + c.a * k);
    }
    template <class F>
    void each(F f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) f(x, y, at(x, y));
    }
    // Fills a shape given by a signed distance function (pixels) with colour c.
    template <class D>
    void fillSdf(D dist, Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float k = cover(dist(x + 0.5f, y + 0.5f));
                if (k > 0) blend(x, y, c, k);
            }
    }
    // Fills a shape with a colour that depends on the pixel.
    template <class D, class C>
    void fillSdfFn(D dist, C colour) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float k = cover(dist(x + 0.5f, y + 0.5f));
                if (k > 0) blend(x, y, colour(x + 0.5f, y + 0.5f), k);
            }
    }
    void boxBlur(int radius);  // alpha and colour, premultiplied
    const std::vector<Rgba>& pixels() const { return px_; }

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Signed distances (pixels).
inline float sdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
inline float sdRoundRect(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float sdSegment(float x, float y, float ax, float ay, float bx, float by);
// Distance to a convex or concave polygon (even-odd inside test).
float sdPolygon(float x, float y, const std::vector<float>& xy);

// Periodic value noise in [0,1] with the given period (cells) and seed.
float noise2(float x, float y, int period, uint32_t seed);
// Fractal sum of periodic noise: octaves halving in size, tileable over `period`.
float fbm(float x, float y, int period, int octaves, uint32_t seed);

bool WriteBmp(const std::string& path, const Image& img);
bool WriteTga(const std::string& path, const Image& img, bool rle);
// Creates every missing folder of path's parent.
void MakeParentDirs(const std::string& path);

// Deterministic small random generator.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float uniform() { return (next() >> 8) / 16777216.0f; }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

}  // namespace gen
