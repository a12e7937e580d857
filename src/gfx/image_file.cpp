// Image files for textures: BMP and TGA by our own readers, PNG, JPG and
// anything else SDL2_image reads through it. Output is 32-bit BGRA, row 0 on top.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <string>

#include "formats/image.h"
#include "gfx/textures.h"
#include "platform/files.h"

namespace {

// ---- PNG, JPG and anything else SDL2_image reads ----

bool LoadWithSdlImage(const std::vector<uint8_t>& bytes, Image& out) {
    // once, also when images are decoded on several threads at once
    static const bool inited = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG), true);
    (void)inited;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    bool ok = formats::AllocateImage(out, c->w, c->h);
    if (ok) {
        SDL_LockSurface(c);
        for (int y = 0; y < c->h; ++y)
            std::memcpy(&out.bgra[static_cast<size_t>(y) * c->w * 4], static_cast<const uint8_t*>(c->pixels) + y * c->pitch,
                        static_cast<size_t>(c->w) * 4);
        SDL_UnlockSurface(c);
    }
    SDL_FreeSurface(c);
    return ok;
}

bool EndsWithNoCase(const std::string& s, const char* ext) {
    size_t n = std::strlen(ext);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (a != ext[i]) return false;
    }
    return true;
}

}  // namespace

bool LoadImageFile(const char* gamePath, Image& out, const formats::SheetRows& sheet) {
    out = Image{};
    if (!gamePath || !*gamePath) return false;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(gamePath, bytes, plat::kMaxImageFileBytes) || bytes.empty()) return false;
    bool ok;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        ok = formats::DecodeBmp(bytes.data(), bytes.size(), out);
    } else if (EndsWithNoCase(gamePath, ".tga")) {
        ok = formats::DecodeTga(bytes.data(), bytes.size(), out, sheet);
    } else {
        ok = LoadWithSdlImage(bytes, out);
        if (!ok) ok = formats::DecodeTga(bytes.data(), bytes.size(), out, sheet);  // TGA has no signature
    }
    if (!ok) {
        out = Image{};
        return false;
    }
    formats::KeepSheetRows(out, sheet);  // the readers that decode the whole picture
    return true;
}

// SDL keeps an error text per thread, made at its first error (a file it
// cannot decode) and freed only for its own threads: ours free it here.
void ImageDecoderThreadEnds() { SDL_TLSCleanup(); }
