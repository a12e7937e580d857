/*
 * Blurs images, measures distances to segments and polygons, makes tileable noise and writes BMP
 * and TGA files. The distance functions feed the fill methods of Image, which turn a distance into
 * edge coverage. fbm() sums layers of noise2(), which blends hashed grid values, so equal seeds
 * give equal pictures. Both writers create the folders, build the whole file in memory and write
 * it in one go, reporting failure by their result.
 */
#include "gen/image.h"

#include <cstdio>
#include <sys/stat.h>

namespace gen {

void Image::boxBlur(int radius) {
    if (radius <= 0) return;
    // premultiply, blur rows then columns, un-premultiply
    std::vector<Rgba> tmp(px_.size());
    // Weighting by alpha keeps the hidden colour of transparent pixels from bleeding into visible
    // ones.
    for (auto& p : px_) p = {p.r * p.a, p.g * p.a, p.b * p.a, p.a};
    auto pass = [&](bool horizontal) {
        int n = horizontal ? w_ : h_, lines = horizontal ? h_ : w_;
        for (int l = 0; l < lines; ++l)
            for (int i = 0; i < n; ++i) {
                Rgba s{};
                int cnt = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int j = i + k;
                    // Near the border only pixels inside the image are averaged, so edges don't
                    // darken.
                    if (j < 0 || j >= n) continue;
                    const Rgba& p = horizontal ? px_[size_t(l) * w_ + j] : px_[size_t(j) * w_ + l];
                    s.r += p.r, s.g += p.g, s.b += p.b, s.a += p.a;
                    ++cnt;
                }
                Rgba& d = horizontal ? tmp[size_t(l) * w_ + i] : tmp[size_t(i) * w_ + l];
                d = {s.r / cnt, s.g / cnt, s.b / cnt, s.a / cnt};
            }
        // Each pass leaves its result in px_, where the next one reads it.
        px_.swap(tmp);
    };
    pass(true);
    pass(false);
    for (auto& p : px_) {
        if (p.a > 1e-6f) p = {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
        else p = {0, 0, 0, 0};
    }
}

float sdSegment(float x, float y, float ax, float ay, float bx, float by) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // Clamping picks the nearer end when the foot of the perpendicular falls outside the segment.
    // The ends must differ, or this divides by zero.
    float h = clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    return std::hypot(px - dx * h, py - dy * h);
}

float sdPolygon(float x, float y, const std::vector<float>& xy) {
    size_t n = xy.size() / 2;
    float d = 1e30f;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is included.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        d = std::min(d, sdSegment(x, y, xj, yj, xi, yi));
        // Toggles for each edge crossed to the right of the point. The first test also rules out
        // horizontal edges, so yj - yi is not zero.
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    return inside ? -d : d;
}

static float hashf(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0f;
}

float noise2(float x, float y, int period, uint32_t seed) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Taking the remainder twice handles negative cells: with period 8, -1 becomes 7.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    float a = hashf(wrap(xi), wrap(yi), seed), b = hashf(wrap(xi + 1), wrap(yi), seed);
    float c = hashf(wrap(xi), wrap(yi + 1), seed), d = hashf(wrap(xi + 1), wrap(yi + 1), seed);
    float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

float fbm(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise2(x, y, period, seed + o * 101);
        norm += amp;
        // The period doubles along with the coordinates, so every octave still tiles. Dividing by
        // norm, 0.75 for two octaves, keeps the range; at least one octave is needed.
        x *= 2, y *= 2, period *= 2, amp *= 0.5f;
    }
    return sum / norm;
}

void MakeParentDirs(const std::string& path) {
    // Starts at 1 to skip a leading slash. Results of mkdir() are ignored because existing folders
    // are normal; a real failure shows when the file is opened.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

static uint8_t byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

bool WriteBmp(const std::string& path, const Image& img) {
    MakeParentDirs(path);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    int w = img.w(), h = img.h(), stride = (w * 3 + 3) & ~3;
    uint32_t dataSize = uint32_t(stride) * h, fileSize = 54 + dataSize;
    std::vector<uint8_t> f(fileSize, 0);
    auto put16 = [&](size_t o, uint32_t v) { f[o] = v & 255, f[o + 1] = (v >> 8) & 255; };
    auto put32 = [&](size_t o, uint32_t v) { put16(o, v & 0xFFFF), put16(o + 2, v >> 16); };
    f[0] = 'B', f[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        // A positive height means bottom row first, so rows are read from the end.
        const Rgba* row = &img.pixels()[size_t(h - 1 - y) * w];
        uint8_t* out = &f[54 + size_t(y) * stride];
        for (int x = 0; x < w; ++x) {
            // BMP has no alpha here: the colour is stored as seen over black
            out[3 * x] = byte(row[x].b * row[x].a);
            out[3 * x + 1] = byte(row[x].g * row[x].a);
            out[3 * x + 2] = byte(row[x].r * row[x].a);
        }
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), fp) == f.size();
    // Closes the file first, so that it happens even after a failed write.
    return std::fclose(fp) == 0 && ok;
}

bool WriteTga(const std::string& path, const Image& img, bool rle) {
    MakeParentDirs(path);
    int w = img.w(), h = img.h();
    std::vector<uint8_t> f(18, 0);
    f[2] = rle ? 10 : 2;
    // Width and height are 16-bit fields, low byte first, so neither may exceed 65535.
    f[12] = w & 255, f[13] = w >> 8, f[14] = h & 255, f[15] = h >> 8;
    f[16] = 32;
    f[17] = 8;  // 8 alpha bits, origin bottom left
    std::vector<uint32_t> row(w);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Rgba& p = img.at(x, y);
            row[x] = uint32_t(byte(p.b)) | uint32_t(byte(p.g)) << 8 | uint32_t(byte(p.r)) << 16 |
                     uint32_t(byte(p.a)) << 24;
            if (byte(p.a) == 0) row[x] = 0;  // keeps empty areas uniform (and small)
        }
        auto pix = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k) f.push_back((v >> (8 * k)) & 255);
        };
        if (!rle) {
            for (int x = 0; x < w; ++x) pix(row[x]);
            continue;
        }
        int x = 0;
        // Packets hold up to 128 pixels and stay within a row. The header stores the count less
        // one, with the top bit set for a run: A A A B C becomes 0x82 A, then 0x01 B C.
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 128 && row[x + run] == row[x]) ++run;
            if (run > 1) {
                f.push_back(uint8_t(0x80 | (run - 1)));
                pix(row[x]);
                x += run;
                continue;
            }
            // A literal packet ends just before two equal pixels, which then start a run.
            int lit = 1;
            while (x + lit < w && lit < 128 && !(x + lit + 1 < w && row[x + lit] == row[x + lit + 1])) ++lit;
            f.push_back(uint8_t(lit - 1));
            for (int k = 0; k < lit; ++k) pix(row[x + k]);
            x += lit;
        }
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), fp) == f.size();
    return std::fclose(fp) == 0 && ok;
}

}  // namespace gen
