/*
 * Draws one line of text into an image with the first system font that opens, tried in the order
 * of kFontPaths. SDL_ttf renders the text, and the result is converted to 32-bit pixels and copied
 * row by row. out is written only after these steps have succeeded, so a false return leaves it as
 * it was.
 */
#include "gfx/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>

namespace plat {
namespace {
const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};
}  // namespace

bool RenderText(const char* text, int pixelHeight, Color colour, Image& out) {
    if (!text || !*text || pixelHeight <= 0) return false;
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    TTF_Font* font = nullptr;
    for (const char* path : kFontPaths)
        if ((font = TTF_OpenFont(path, pixelHeight)) != nullptr) break;
    if (!font) return false;
    // Red, green and blue come from the low 24 bits, so 0xFF8000 gives 255, 128, 0. The top byte
    // is ignored and the text is opaque.
    SDL_Color c{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
                255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, c);
    TTF_CloseFont(font);
    if (!s) return false;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return false;
    out.width = conv->w;
    out.height = conv->h;
    out.bgra.resize(static_cast<size_t>(conv->w) * conv->h * 4);
    SDL_LockSurface(conv);
    // Surface rows may be padded to pitch bytes, while the image holds them without gaps.
    for (int y = 0; y < conv->h; ++y)
        std::memcpy(out.bgra.data() + static_cast<size_t>(y) * conv->w * 4,
                    static_cast<const uint8_t*>(conv->pixels) + static_cast<size_t>(y) * conv->pitch,
                    static_cast<size_t>(conv->w) * 4);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return true;
}

}  // namespace plat
