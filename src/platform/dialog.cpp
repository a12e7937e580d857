// Error boxes: standard error always, an SDL message box where a display exists.
#include "platform/dialog.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window.h"
#include "platform/window_script.h"

namespace plat {
namespace {

bool g_enabled = true;

bool DisplayExists() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

void Show(Uint32 kind, const char* label, const char* caption, const char* message) {
    if (!caption) caption = "";
    if (!message) message = "";
    std::fprintf(stderr, "%s: %s: %s\n", caption, label, message);
    std::fflush(stderr);
    // no box in tests (scripted back end or turned off) or without a display
    if (!g_enabled || script::Active() || !DisplayExists()) return;
    SDL_ShowSimpleMessageBox(kind, caption, message, static_cast<SDL_Window*>(GameWindow()));
}

}  // namespace

void ShowError(const char* caption, const char* message) { Show(SDL_MESSAGEBOX_ERROR, "error", caption, message); }

void ShowWarning(const char* caption, const char* message) {
    Show(SDL_MESSAGEBOX_WARNING, "warning", caption, message);
}

void SetDialogsEnabled(bool enabled) { g_enabled = enabled; }

}  // namespace plat
