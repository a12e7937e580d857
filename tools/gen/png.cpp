/*
 * Encodes a float RGBA image as a PNG in memory and writes it to disk in one call. WritePng turns
 * the pixels into rows of bytes, deflates them with zlib and appends the three chunks after the
 * signature. Chunk frames its data with a length and a checksum, both stored big-endian by Put32.
 * The parent folders are made first, but the file itself is opened after encoding has succeeded.
 */
#include "gen/png.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace gen {

namespace {

// Adding half makes the cast round to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t Byte(float v) { return uint8_t(clamp01(v) * 255.0f + 0.5f); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    // Noted after the length is written, because a PNG checksum covers the type and data but not
    // the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, uInt(out.size() - start));
    Put32(out, uint32_t(crc));
}

}  // namespace

bool WritePng(const std::string& path, const Image& img) {
    MakeParentDirs(path);
    const int w = img.w(), h = img.h();
    // each row: filter type 0, then RGBA; fully transparent pixels are zero
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (size_t(w) * 4 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const Rgba& p = img.at(x, y);
            uint8_t a = Byte(p.a);
            raw.push_back(a ? Byte(p.r) : 0);
            raw.push_back(a ? Byte(p.g) : 0);
            raw.push_back(a ? Byte(p.b) : 0);
            raw.push_back(a);
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(w));
    Put32(header, uint32_t(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace gen
