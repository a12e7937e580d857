// BMP and TGA images by our own readers: every variant the old loader
// accepted (palettes, RLE, 16-bit with bit fields, both row orders).
#include "formats/image.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxSide = formats::kMaxImageSide;

struct Reader {
    const uint8_t* p;
    size_t size;
    bool Has(size_t off, size_t n) const { return off <= size && n <= size - off; }
    uint8_t U8(size_t off) const { return Has(off, 1) ? p[off] : 0; }
    uint16_t U16(size_t off) const { return Has(off, 2) ? static_cast<uint16_t>(p[off] | (p[off + 1] << 8)) : 0; }
    uint32_t U32(size_t off) const {
        return Has(off, 4) ? (static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
                              (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24))
                           : 0;
    }
};

void Put(Image& img, int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    uint8_t* d = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
    d[0] = b;
    d[1] = g;
    d[2] = r;
    d[3] = a;
}

bool Allocate(Image& img, int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    img.width = w;
    img.height = h;
    img.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
    return true;
}

// A channel from a bit field, scaled to 0..255.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    void Set(uint32_t m) {
        mask = m;
        shift = 0;
        max = 0;
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    uint8_t Get(uint32_t v, uint8_t none) const {
        if (!mask) return none;
        uint32_t x = (v & mask) >> shift;
        return static_cast<uint8_t>((static_cast<uint64_t>(x) * 255 + max / 2) / max);
    }
};

// Where the file's alpha bytes are all zero, the alpha channel is unused
// (X8R8G8B8 written as 32 bits): the image is opaque.
void OpaqueIfNoAlpha(Image& img) {
    for (size_t i = 3; i < img.bgra.size(); i += 4)
        if (img.bgra[i]) return;
    for (size_t i = 3; i < img.bgra.size(); i += 4) img.bgra[i] = 255;
}

// ---- BMP ----

// What an RLE bitmap's bytes can stand for: a run of the most pixels takes
// two bytes for 255 of them, and skips (line ends, deltas) leave pixels out
// for a few bytes; a picture of more pixels than this many a byte of its
// data, or than kSmallPicture in any case, is not one a real file holds (a
// header of a few bytes would otherwise allocate gigabytes).
constexpr uint64_t kRlePixelsPerByte = 4096;
constexpr uint64_t kSmallPicture = uint64_t{1} << 20;

bool DecodeRle(const Reader& r, size_t off, int w, int h, bool four, std::vector<uint8_t>& idx) {
    // Indices bottom-up as the file stores them; skipped pixels keep index 0.
    // The column and the row never pass the picture's width and height,
    // whatever the runs and deltas add up to: pixels beyond the right edge
    // are dropped until the line ends.
    idx.assign(static_cast<size_t>(w) * h, 0);
    int x = 0, y = 0;
    while (r.Has(off, 2)) {
        uint8_t n = r.p[off], c = r.p[off + 1];
        off += 2;
        if (n > 0) {
            const int room = std::min<int>(n, w - x);
            uint8_t* d = idx.data() + static_cast<size_t>(y) * w + x;
            for (int i = 0; i < room; ++i) d[i] = four ? ((i & 1) ? (c & 15) : (c >> 4)) : c;
            x += room;
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return true;
        } else if (c == 2) {
            if (!r.Has(off, 2)) return false;
            x = std::min(w, x + r.p[off]);
            y = std::min(h, y + r.p[off + 1]);
            off += 2;
        } else {
            size_t bytes = four ? (c + 1) / 2 : c;
            if (!r.Has(off, bytes)) return false;
            const int room = std::min<int>(c, w - x);
            if (y < h) {
                uint8_t* d = idx.data() + static_cast<size_t>(y) * w + x;
                for (int i = 0; i < room; ++i) {
                    uint8_t b = r.p[off + (four ? i / 2 : i)];
                    d[i] = four ? ((i & 1) ? (b & 15) : (b >> 4)) : b;
                }
            }
            x += room;
            off += (bytes + 1) & ~static_cast<size_t>(1);
        }
        if (y >= h) return true;
    }
    return true;  // a missing end marker ends the picture
}

bool LoadBmp(const Reader& r, Image& out) {
    if (!r.Has(0, 18) || r.p[0] != 'B' || r.p[1] != 'M') return false;
    uint32_t dataOff = r.U32(10);
    uint32_t hdr = r.U32(14);
    int w, h, bpp;
    uint32_t comp = 0, clrUsed = 0;
    bool topDown = false;
    size_t palOff, palEntry;
    Field fr, fg, fb, fa;
    if (hdr == 12) {
        w = r.U16(18);
        h = static_cast<int16_t>(r.U16(20));
        bpp = r.U16(24);
        palOff = 14 + 12;
        palEntry = 3;
    } else if (hdr >= 40 && r.Has(14, hdr)) {
        w = static_cast<int32_t>(r.U32(18));
        int32_t hh = static_cast<int32_t>(r.U32(22));
        if (hh == INT32_MIN) return false;
        h = hh;
        bpp = r.U16(28);
        comp = r.U32(30);
        clrUsed = r.U32(46);
        palOff = 14 + hdr;
        palEntry = 4;
        if (comp == 3 || comp == 6) {  // bit fields
            size_t m = 14 + 40;
            if (hdr == 40) palOff += comp == 6 ? 16 : 12;
            fr.Set(r.U32(m));
            fg.Set(r.U32(m + 4));
            fb.Set(r.U32(m + 8));
            if (comp == 6 || hdr >= 56) fa.Set(r.U32(m + 12));
        }
    } else {
        return false;
    }
    if (h < 0) {
        topDown = true;
        h = -h;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    if (comp != 0 && comp != 1 && comp != 2 && comp != 3 && comp != 6) return false;
    if (comp == 1 && bpp != 8) return false;
    if (comp == 2 && bpp != 4) return false;
    if ((comp == 3 || comp == 6) && bpp != 16 && bpp != 32) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // Nothing is allocated for pixels the file cannot hold.
    const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    if (comp == 1 || comp == 2) {
        if (!r.Has(dataOff, 2)) return false;
        if (pixels > std::max(kSmallPicture, kRlePixelsPerByte * (r.size - dataOff))) return false;
    } else if (!r.Has(dataOff, stride * (h - 1) + (static_cast<size_t>(w) * bpp + 7) / 8)) {
        return false;
    }

    // Palette
    std::vector<uint32_t> pal;
    if (bpp <= 8) {
        if (bpp != 1 && bpp != 4 && bpp != 8) return false;
        uint32_t n = clrUsed ? clrUsed : (1u << bpp);
        if (n > 256) n = 256;
        pal.assign(256, 0xFF000000u);
        for (uint32_t i = 0; i < n; ++i) {
            size_t o = palOff + i * palEntry;
            if (!r.Has(o, 3)) return false;
            pal[i] = 0xFF000000u | (uint32_t(r.p[o + 2]) << 16) | (uint32_t(r.p[o + 1]) << 8) | r.p[o];
        }
    }
    auto putPal = [&](int x, int y, uint32_t i) {
        uint32_t c = pal[i & 255];
        Put(out, x, y, c & 255, (c >> 8) & 255, (c >> 16) & 255, 255);
    };

    if (comp == 1 || comp == 2) {
        std::vector<uint8_t> idx;
        if (!DecodeRle(r, dataOff, w, h, comp == 2, idx)) return false;
        if (!Allocate(out, w, h)) return false;
        // rows in file order: bottom-up, or top-down for a negative height
        // (not in the format's first description, but written and read by
        // common tools)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) putPal(x, topDown ? y : h - 1 - y, idx[static_cast<size_t>(y) * w + x]);
        return true;
    }

    if (!Allocate(out, w, h)) return false;
    if (bpp == 16 && comp == 0) {
        fr.Set(0x7C00);
        fg.Set(0x03E0);
        fb.Set(0x001F);
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = r.p + dataOff + stride * y;
        int dy = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            case 1: putPal(x, dy, (row[x >> 3] >> (7 - (x & 7))) & 1); break;
            case 4: putPal(x, dy, (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)); break;
            case 8: putPal(x, dy, row[x]); break;
            case 16: {
                uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
                Put(out, x, dy, fb.Get(v, 0), fg.Get(v, 0), fr.Get(v, 0), fa.Get(v, 255));
                break;
            }
            case 24: Put(out, x, dy, row[3 * x], row[3 * x + 1], row[3 * x + 2], 255); break;
            case 32: {
                const uint8_t* s = row + 4 * x;
                if (comp == 0) {
                    Put(out, x, dy, s[0], s[1], s[2], s[3]);
                } else {
                    uint32_t v = s[0] | (s[1] << 8) | (s[2] << 16) | (uint32_t(s[3]) << 24);
                    Put(out, x, dy, fb.Get(v, 0), fg.Get(v, 0), fr.Get(v, 0), fa.Get(v, 255));
                }
                break;
            }
            }
        }
    }
    if (bpp == 32 && comp == 0) OpaqueIfNoAlpha(out);
    return true;
}

// ---- TGA ----

// The attributes type of a TGA 2.0 extension area (found through the footer
// at the end of the file), or -1 when the file has none: 0 no alpha, 1 and 2
// undefined (to be ignored), 3 alpha, 4 premultiplied alpha.
int TgaAttributesType(const Reader& r) {
    static const char kSignature[] = "TRUEVISION-XFILE.";  // with its zero: 18 bytes
    if (r.size < 18 + 26) return -1;
    const size_t footer = r.size - 26;
    if (std::memcmp(r.p + footer + 8, kSignature, 18) != 0) return -1;
    const uint32_t ext = r.U32(footer);
    if (ext < 18 || !r.Has(ext, 495) || ext + 495 > footer || r.U16(ext) < 495) return -1;
    return r.U8(ext + 494);
}

// Straight alpha from premultiplied colours.
void Unpremultiply(Image& img) {
    for (size_t i = 0; i + 3 < img.bgra.size(); i += 4) {
        const uint32_t a = img.bgra[i + 3];
        if (a == 0 || a == 255) continue;
        for (size_t c = 0; c < 3; ++c) {
            uint32_t v = (img.bgra[i + c] * 255u + a / 2) / a;
            img.bgra[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

void MakeOpaque(Image& img) {
    for (size_t i = 3; i < img.bgra.size(); i += 4) img.bgra[i] = 255;
}

// What a TGA's bytes can stand for: an RLE packet of the most pixels is a
// header byte and one pixel for 128 of them.
constexpr uint64_t kTgaRlePixelsPerByte = 128;

bool LoadTga(const Reader& r, Image& out, const formats::SheetRows& sheet) {
    if (!r.Has(0, 18)) return false;
    uint8_t idLen = r.p[0], cmType = r.p[1], type = r.p[2];
    uint16_t cmFirst = r.U16(3), cmLen = r.U16(5);
    uint8_t cmBits = r.p[7];
    int w = r.U16(12), h = r.U16(14);
    uint8_t bpp = r.p[16], desc = r.p[17];
    int baseType = type & 7;
    bool rle = (type & 8) != 0;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (cmType > 1) return false;
    if (baseType == 1 && (cmType != 1 || (bpp != 8 && bpp != 16))) return false;
    if (baseType == 2 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (baseType == 3 && bpp != 8 && bpp != 16) return false;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    int alphaBits = desc & 15;
    // Which alpha the pixels carry: an extension area says so by its
    // attributes type; without one the descriptor's count of alpha bits does.
    // A colour map of 32-bit entries carries its own alpha, which the
    // descriptor (it counts the alpha bits of the pixels, the indices) does
    // not describe: without an extension area it is kept, unless every entry
    // used has 0 there (an X8R8G8B8 map).
    const int attributes = TgaAttributesType(r);
    const bool alphaDeclared = attributes >= 0 ? attributes >= 3 : alphaBits > 0;
    const bool alphaInMap = baseType == 1 && cmType == 1 && cmBits == 32 && attributes < 0;

    size_t off = 18 + idLen;
    auto decode16 = [&](uint32_t v, uint8_t* bgra) {
        auto ex = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        bgra[0] = ex(v & 31);
        bgra[1] = ex((v >> 5) & 31);
        bgra[2] = ex((v >> 10) & 31);
        bgra[3] = alphaDeclared ? ((v & 0x8000) ? 255 : 0) : 255;
    };
    // Colour map
    std::vector<uint8_t> cmap;
    if (cmType == 1) {
        if (cmBits != 15 && cmBits != 16 && cmBits != 24 && cmBits != 32) return false;
        size_t eb = (cmBits + 7) / 8;
        if (!r.Has(off, eb * cmLen)) return false;
        cmap.resize(size_t(cmLen) * 4);
        for (size_t i = 0; i < cmLen; ++i) {
            const uint8_t* s = r.p + off + i * eb;
            uint8_t* d = &cmap[i * 4];
            if (eb == 2) {
                decode16(s[0] | (s[1] << 8), d);
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = eb == 4 ? s[3] : 255;
            }
        }
        off += eb * cmLen;
    }
    size_t pb = (bpp + 7) / 8;
    const size_t total = static_cast<size_t>(w) * h;
    // Nothing is allocated for pixels the file cannot hold.
    if (!r.Has(off, 0)) return false;
    const size_t left = r.size - off;
    if (rle ? total > kTgaRlePixelsPerByte * left : total * pb > left) return false;
    // the picture's rows kept (a sheet down to its rows in use): the others
    // are read and checked, their pixels not stored
    int keptRows = 0;
    const int keptH = formats::KeptHeight(h, sheet, &keptRows);
    if (!Allocate(out, w, keptH)) return false;
    out.keptRows = keptRows;

    // One pixel from its bytes into BGRA.
    auto pixel = [&](const uint8_t* s, uint8_t* d) -> bool {
        if (baseType == 1) {
            uint32_t i = pb == 1 ? s[0] : uint32_t(s[0] | (s[1] << 8));
            if (i < cmFirst || i - cmFirst >= cmLen) return false;
            std::memcpy(d, &cmap[(i - cmFirst) * 4], 4);
        } else if (baseType == 3) {
            d[0] = d[1] = d[2] = s[0];
            d[3] = pb == 2 ? s[1] : 255;
        } else if (pb == 2) {
            decode16(s[0] | (s[1] << 8), d);
        } else {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = pb == 4 ? s[3] : 255;
        }
        return true;
    };
    // Pixel i of the file's order, where it goes in the picture (row 0 on top).
    const bool topDown = (desc & 0x20) != 0, rightToLeft = (desc & 0x10) != 0;
    uint8_t unkept[4];  // where a pixel of a row not kept goes
    bool anyAlpha = false;  // in any pixel, kept or not (an all-zero fourth byte is padding)
    auto at = [&](size_t i) -> uint8_t* {
        const size_t y = i / static_cast<size_t>(w), x = i % static_cast<size_t>(w);
        const size_t dy = topDown ? y : h - 1 - y, dx = rightToLeft ? w - 1 - x : x;
        return dy < static_cast<size_t>(keptH) ? &out.bgra[(dy * w + dx) * 4] : unkept;
    };
    auto put = [&](const uint8_t* s, size_t i) -> bool {
        uint8_t* d = at(i);
        if (!pixel(s, d)) return false;
        anyAlpha = anyAlpha || d[3] != 0;
        return true;
    };
    if (!rle) {
        for (size_t i = 0; i < total; ++i)
            if (!put(r.p + off + i * pb, i)) return false;
    } else {
        size_t i = 0;
        while (i < total) {
            if (!r.Has(off, 1)) return false;
            uint8_t hd = r.p[off++];
            size_t n = (hd & 0x7F) + 1u;
            if (n > total - i) n = total - i;
            if (hd & 0x80) {
                if (!r.Has(off, pb)) return false;
                uint8_t c[4];
                if (!pixel(r.p + off, c)) return false;
                anyAlpha = anyAlpha || c[3] != 0;
                off += pb;
                for (size_t k = 0; k < n; ++k) std::memcpy(at(i + k), c, 4);
            } else {
                if (!r.Has(off, n * pb)) return false;
                for (size_t k = 0; k < n; ++k)
                    if (!put(r.p + off + k * pb, i + k)) return false;
                off += n * pb;
            }
            i += n;
        }
    }
    if (alphaInMap) {
        if (alphaBits == 0 && !anyAlpha) MakeOpaque(out);  // a map whose fourth bytes are all 0 is padding
    } else if (!alphaDeclared) {
        MakeOpaque(out);  // e.g. 32 bits with 0 alpha bits: the fourth byte is padding
    } else if (attributes == 4) {
        Unpremultiply(out);
    }
    return true;
}

}  // namespace

namespace formats {

bool AllocateImage(Image& img, int w, int h) { return Allocate(img, w, h); }

int KeptHeight(int height, const SheetRows& rows, int* keptRows) {
    if (keptRows) *keptRows = 0;
    if (rows.gridRows <= 0 || rows.keepRows <= 0 || rows.keepRows >= rows.gridRows) return height;
    if (height <= 0 || height % rows.gridRows != 0) return height;
    if (keptRows) *keptRows = rows.keepRows;
    return height / rows.gridRows * rows.keepRows;
}

void KeepSheetRows(Image& img, const SheetRows& rows) {
    if (img.keptRows > 0) return;  // cut already
    int kept = 0;
    const int height = KeptHeight(img.height, rows, &kept);
    if (kept == 0) return;
    img.height = height;
    img.bgra.resize(static_cast<size_t>(img.width) * height * 4);
    img.bgra.shrink_to_fit();
    img.keptRows = kept;
}

bool DecodeBmp(const uint8_t* bytes, size_t size, Image& out) {
    out = Image{};
    if (!bytes) return false;
    const bool ok = LoadBmp(Reader{bytes, size}, out);
    if (!ok) out = Image{};
    return ok;
}

bool DecodeTga(const uint8_t* bytes, size_t size, Image& out, const SheetRows& rows) {
    out = Image{};
    if (!bytes) return false;
    const bool ok = LoadTga(Reader{bytes, size}, out, rows);
    if (!ok) out = Image{};
    return ok;
}

}  // namespace formats
