/*
 * Loads an image file and hands it to SDL as the icon of the game window, returning false if the
 * window, the path or the pixels are missing.
 */
#include "gfx/window_icon.h"

#include <SDL.h>

#include "gfx/device.h"
#include "gfx/textures.h"
#include "platform/window.h"

namespace plat {

bool SetWindowIcon(const char* gamePath) {
    SDL_Window* window = static_cast<SDL_Window*>(GameWindow());
    if (!window || !gamePath) return false;
    Image image;
    if (!LoadImageFile(gamePath, image) || image.width <= 0 || image.height <= 0) return false;
    // The surface uses the image's pixels without copying them, so image must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.bgra.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_BGRA32);
    if (!surface) return false;
    SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace plat
