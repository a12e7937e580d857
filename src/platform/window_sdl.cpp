// The SDL back end of the window: the window and its OpenGL context, and SDL
// events translated into the game's messages.
#include <SDL.h>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/code_pages.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "platform/window_sdl.h"

namespace plat::sdl {

// ---- pure translation ------------------------------------------------------

int VirtualKeyFor(SDL_Scancode sc, SDL_Keycode key, bool numLock) {
    // letters by the layout, so that the key labelled Q gives 'Q'
    if (key >= 'a' && key <= 'z') return static_cast<int>(key - 'a' + 'A');
    // On layouts whose key codes fall outside a to z, such as a Cyrillic one, a letter key is
    // named by its position. The scan codes of the letters run in order, so the key in the Q place
    // gives 'A' + 16 = 'Q'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, so 0 does not fit this sum and has its own case
    // in the switch.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Vk::F1 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return Vk::Return;
    case SDL_SCANCODE_ESCAPE: return Vk::Escape;
    case SDL_SCANCODE_BACKSPACE: return Vk::Back;
    case SDL_SCANCODE_TAB: return Vk::Tab;
    case SDL_SCANCODE_SPACE: return Vk::Space;
    case SDL_SCANCODE_MINUS: return Vk::OemMinus;
    case SDL_SCANCODE_EQUALS: return Vk::OemPlus;
    case SDL_SCANCODE_LEFTBRACKET: return Vk::Oem4;
    case SDL_SCANCODE_RIGHTBRACKET: return Vk::Oem6;
    case SDL_SCANCODE_BACKSLASH: return Vk::Oem5;
    case SDL_SCANCODE_NONUSHASH: return Vk::Oem5;
    case SDL_SCANCODE_SEMICOLON: return Vk::Oem1;
    case SDL_SCANCODE_APOSTROPHE: return Vk::Oem7;
    case SDL_SCANCODE_GRAVE: return Vk::Oem3;
    case SDL_SCANCODE_COMMA: return Vk::OemComma;
    case SDL_SCANCODE_PERIOD: return Vk::OemPeriod;
    case SDL_SCANCODE_SLASH: return Vk::Oem2;
    case SDL_SCANCODE_NONUSBACKSLASH: return Vk::Oem102;
    case SDL_SCANCODE_CAPSLOCK: return Vk::Capital;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_SCROLLLOCK: return Vk::Scroll;
    case SDL_SCANCODE_PAUSE: return Vk::Pause;
    case SDL_SCANCODE_INSERT: return Vk::Insert;
    case SDL_SCANCODE_HOME: return Vk::Home;
    case SDL_SCANCODE_PAGEUP: return Vk::Prior;
    case SDL_SCANCODE_DELETE: return Vk::Delete;
    case SDL_SCANCODE_END: return Vk::End;
    case SDL_SCANCODE_PAGEDOWN: return Vk::Next;
    case SDL_SCANCODE_RIGHT: return Vk::Right;
    case SDL_SCANCODE_LEFT: return Vk::Left;
    case SDL_SCANCODE_DOWN: return Vk::Down;
    case SDL_SCANCODE_UP: return Vk::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return Vk::NumLock;
    case SDL_SCANCODE_KP_DIVIDE: return Vk::Divide;
    case SDL_SCANCODE_KP_MULTIPLY: return Vk::Multiply;
    case SDL_SCANCODE_KP_MINUS: return Vk::Subtract;
    case SDL_SCANCODE_KP_PLUS: return Vk::Add;
    case SDL_SCANCODE_KP_ENTER: return Vk::Return;
    // With Num Lock off each keypad key gives the same code as its twin in the navigation block,
    // so the game cannot tell the two apart. Keypad 5 has no twin and gives Clear.
    case SDL_SCANCODE_KP_1: return numLock ? Vk::Numpad0 + 1 : Vk::End;
    case SDL_SCANCODE_KP_2: return numLock ? Vk::Numpad0 + 2 : Vk::Down;
    case SDL_SCANCODE_KP_3: return numLock ? Vk::Numpad0 + 3 : Vk::Next;
    case SDL_SCANCODE_KP_4: return numLock ? Vk::Numpad0 + 4 : Vk::Left;
    case SDL_SCANCODE_KP_5: return numLock ? Vk::Numpad0 + 5 : Vk::Clear;
    case SDL_SCANCODE_KP_6: return numLock ? Vk::Numpad0 + 6 : Vk::Right;
    case SDL_SCANCODE_KP_7: return numLock ? Vk::Numpad0 + 7 : Vk::Home;
    case SDL_SCANCODE_KP_8: return numLock ? Vk::Numpad0 + 8 : Vk::Up;
    case SDL_SCANCODE_KP_9: return numLock ? Vk::Numpad0 + 9 : Vk::Prior;
    case SDL_SCANCODE_KP_0: return numLock ? Vk::Numpad0 : Vk::Insert;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? Vk::Decimal : Vk::Delete;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    // Left and right modifiers share one code. Code that must know which Alt it was has to look at
    // the scan code or the modifier bits, as TranslateEvent does.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return Vk::Control;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return Vk::Shift;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return Vk::Menu;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    // 0 means no code, and TranslateEvent then drops both the press and the release.
    default: return 0;
    }
}

// Control characters are turned away before the table is asked, so 0 is the one answer for both a
// control character and one the page lacks. The parameter cp does not hide the namespace cp: a
// name before :: is looked up only among namespaces, types and templates.
unsigned char CodePointToWindows1252(uint32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return 0;
    return cp::FromUnicode(cp::kWestern, cp);
}

int Utf8ToWindows1252(const char* utf8, unsigned char* out, int max) {
    return Utf8ToCodePage(utf8, cp::kWestern, out, max);
}

// Each code point gives at most one byte, so the output is never longer than the UTF-8 input. No
// terminating zero is written; the caller must use the returned count.
int Utf8ToCodePage(const char* utf8, int codePage, unsigned char* out, int max) {
    if (!utf8 || !out || max <= 0) return 0;
    const size_t size = std::strlen(utf8);
    int n = 0;
    // The loop has no step of its own: i moves inside NextCodePoint when a character is read, or
    // by one byte on a failure. Text that does not fit in max is cut off without notice.
    for (size_t i = 0; i < size && n < max;) {
        uint32_t cp = 0;
        if (!cp::NextCodePoint(utf8, size, i, cp)) {
            ++i;  // a stray continuation or broken sequence: skipped
            continue;
        }
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;  // control characters
        // A 0 from the table means the page lacks the character. Control characters are gone by
        // now, so the '?' stands for a real character and keeps the length of the text right.
        const unsigned char b = cp::FromUnicode(codePage, cp);
        out[n++] = b ? b : static_cast<unsigned char>('?');
    }
    return n;
}

// Two steps: window units to drawable pixels, then drawable pixels to canvas pixels through the
// rectangle the canvas is shown in. A point outside that rectangle is not clamped and comes out
// negative or past the canvas size.
void WindowPointToCanvas(const TranslateContext& ctx, int x, int y, int& cx, int& cy) {
    // SDL's window units may differ from pixels (high-density displays)
    int px = ctx.windowW > 0 ? static_cast<int>(static_cast<int64_t>(x) * ctx.drawableW / ctx.windowW) : x;
    // The product is taken in 64 bits, as a coordinate times a size could pass the range of an
    // int. With no known window size the coordinate goes through unscaled.
    int py = ctx.windowH > 0 ? static_cast<int>(static_cast<int64_t>(y) * ctx.drawableH / ctx.windowH) : y;
    int rx = 0, ry = 0, rw = 0, rh = 0;
    CanvasRectFor(ctx.drawableW, ctx.drawableH, ctx.canvasW, ctx.canvasH, rx, ry, rw, rh);
    // An empty rectangle would mean a division by zero below, so the drawable pixel itself is the
    // answer.
    if (rw <= 0 || rh <= 0) {
        cx = px;
        cy = py;
        return;
    }
    // Rounds down, where plain division rounds towards zero. One pixel left of a canvas shown at
    // twice its 800 pixels, the sum is -800 / 1600: this gives (800 + 1599) / 1600 = 1, so -1.
    // Plain division would give 0 and put the pointer in the first column.
    auto floorDiv = [](int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); };
    cx = floorDiv(static_cast<int64_t>(px - rx) * ctx.canvasW, rw);
    cy = floorDiv(static_cast<int64_t>(py - ry) * ctx.canvasH, rh);
}

namespace {

// Appends one message and returns the new count, so that calls can be chained. When out is full
// the message is dropped and the count stays as it was.
int Put(Message* out, int max, int n, WindowHandle w, uint32_t id, uint32_t p1, int32_t p2) {
    if (n >= max) return n;
    out[n].window = w;
    out[n].id = id;
    out[n].p1 = p1;
    out[n].p2 = p2;
    return n + 1;
}

}  // namespace

// The key cases read Alt from the event itself, while text and mouse cases rely on ctx for what
// was held before. The result therefore depends only on the arguments, and the caller keeps the
// state up to date between events.
int TranslateEvent(const SDL_Event& e, const TranslateContext& ctx, Message* out, int max) {
    int n = 0;
    WindowHandle w = ctx.window;
    switch (e.type) {
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = e.key.keysym;
        int vk = VirtualKeyFor(k.scancode, k.sym, (k.mod & KMOD_NUM) != 0);
        if (!vk) return 0;
        // Only the left Alt makes system keys. The right one types extra characters on many
        // layouts, so keys pressed with it stay ordinary.
        bool alt = (k.mod & KMOD_LALT) != 0;
        bool repeat = e.key.repeat != 0;
        if (alt && vk == Vk::Return) {
            // the accelerator: the command instead of the key (once per press)
            if (!repeat) n = Put(out, max, n, w, Msg::Command, kCommandToggleFullScreen | (1u << 16), 0);
            // Repeats of a held Alt+Return end here as well, so holding it does not switch back
            // and forth. Its release is still translated in the case below.
            return n;
        }
        // The scan code test covers the left Alt key itself, whatever the modifier bits say at
        // that moment.
        bool sys = alt || vk == Vk::F10 || k.scancode == SDL_SCANCODE_LALT;
        int32_t p2 = detail::KeyParam(repeat, false);
        n = Put(out, max, n, w, sys ? Msg::SysKeyDown : Msg::KeyDown, static_cast<uint32_t>(vk), p2);
        // Characters such as those of Return or Backspace are made here, from the key. The text
        // event makes only printable ones, because Utf8ToCodePage drops control characters, so no
        // character arrives twice. System keys make no Char at all.
        int c = sys ? 0 : detail::ControlCharFor(vk);
        if (c) n = Put(out, max, n, w, Msg::Char, static_cast<uint32_t>(c), p2);
        return n;
    }
    case SDL_KEYUP: {
        const SDL_Keysym& k = e.key.keysym;
        int vk = VirtualKeyFor(k.scancode, k.sym, (k.mod & KMOD_NUM) != 0);
        if (!vk) return 0;
        // The same test as for the press. It looks at Alt as it is at the release, so a key
        // pressed with Alt and let go after it ends with a plain KeyUp.
        bool sys = (k.mod & KMOD_LALT) != 0 || vk == Vk::F10 || k.scancode == SDL_SCANCODE_LALT;
        return Put(out, max, n, w, sys ? Msg::SysKeyUp : Msg::KeyUp, static_cast<uint32_t>(vk),
                   detail::KeyParam(true, true));
    }
    case SDL_TEXTINPUT: {
        // A text event carries no modifier bits, so the held state comes from ctx. Shortcuts with
        // left Alt or Ctrl thus type nothing, while characters made with the right Alt still get
        // through.
        if (ctx.leftAltHeld || ctx.ctrlHeld) return 0;
        // Every character takes at least one byte of UTF-8 and gives at most one here, so a buffer
        // as large as SDL's own text is enough.
        unsigned char bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        int count = Utf8ToCodePage(e.text.text, ctx.typingCodePage, bytes, static_cast<int>(sizeof bytes));
        for (int i = 0; i < count; ++i) n = Put(out, max, n, w, Msg::Char, bytes[i], 1);
        return n;
    }
    case SDL_MOUSEMOTION: {
        int cx = 0, cy = 0;
        WindowPointToCanvas(ctx, e.motion.x, e.motion.y, cx, cy);
        return Put(out, max, n, w, Msg::MouseMove, ctx.mouseFlags, MakePointParam(cx, cy));
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        uint32_t flag = 0, id = 0;
        if (e.button.button == SDL_BUTTON_LEFT) {
            flag = kMouseLButton;
            id = down ? Msg::LButtonDown : Msg::LButtonUp;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            flag = kMouseRButton;
            id = down ? Msg::RButtonDown : Msg::RButtonUp;
        } else {
            // The middle and the extra buttons have no message in the game.
            return 0;
        }
        int cx = 0, cy = 0;
        WindowPointToCanvas(ctx, e.button.x, e.button.y, cx, cy);
        // ctx holds the buttons from before this event, so a press adds its own bit and a release
        // takes it away. With left held, pressing right reports both; letting left go then reports
        // right alone.
        uint32_t flags = down ? (ctx.mouseFlags | flag) : (ctx.mouseFlags & ~flag);
        return Put(out, max, n, w, id, flags, MakePointParam(cx, cy));
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return Put(out, max, n, w, Msg::Close, 0, 0);
        case SDL_WINDOWEVENT_FOCUS_GAINED: return Put(out, max, n, w, Msg::SetFocus, 0, 0);
        case SDL_WINDOWEVENT_FOCUS_LOST: return Put(out, max, n, w, Msg::KillFocus, 0, 0);
        // The 1 in p1 marks the window as minimised; Pump reads it back to set the minimised
        // state. The restored and maximised cases send 0 there.
        case SDL_WINDOWEVENT_MINIMIZED: return Put(out, max, n, w, Msg::Size, 1, 0);
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The size given is the canvas's, not the window's: the picture is scaled to the
            // window, and mouse positions are in canvas pixels too.
            return Put(out, max, n, w, Msg::Size, 0, MakePointParam(ctx.canvasW, ctx.canvasH));
        default: return 0;
        }
    case SDL_QUIT:
        // the session asks the program to end (also Ctrl+C in a terminal)
        return Put(out, max, n, w, Msg::Close, 0, 0);
    default:
        return 0;
    }
}

// ---- the window ------------------------------------------------------------

namespace {

// The window and its context are made together in Create and released together in Destroy; other
// functions here treat a null g_window as no window.
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
// True only when vsync was asked for and the driver accepted it.
bool g_vsync = false;
bool g_software = false;  // the video subsystem was started for Mesa's software rasterizer
// Left Alt and Ctrl as of the last key event that Pump took, kept for the text events that follow.
bool g_leftAlt = false, g_ctrl = false;
SDL_Joystick* g_joystick = nullptr;

// Reads SDL's last error, so it has to be called right after the failure, before another SDL call
// can replace the text. Without an error text only the given words are returned.
std::string SdlError(const char* what) {
    std::string s = what;
    const char* e = SDL_GetError();
    if (e && *e) {
        s += ": ";
        s += e;
    }
    return s;
}

// A snapshot of the state at this moment, taken anew for each event. Without a window the window
// and drawable sizes keep the defaults of the struct.
TranslateContext Context() {
    TranslateContext ctx;
    ctx.window = g_window;
    ctx.leftAltHeld = g_leftAlt;
    ctx.ctrlHeld = g_ctrl;
    ctx.mouseFlags = detail::MouseFlags();
    ctx.typingCodePage = TypingCodePage();
    if (g_window) {
        SDL_GetWindowSize(g_window, &ctx.windowW, &ctx.windowH);
        SDL_GL_GetDrawableSize(g_window, &ctx.drawableW, &ctx.drawableH);
    }
    detail::CanvasSize(ctx.canvasW, ctx.canvasH);
    return ctx;
}

}  // namespace

namespace {

// ---- losing the display ------------------------------------------------

char g_displayName[128] = "";   // the X display in use, for the message
// Fixed buffers filled ahead of time: Xlib hands the handler nothing but the display, and when it
// is called the display can no longer be asked. Longer texts are cut to 127 characters.
char g_windowTitle[128] = "";

// Xlib calls this when the connection to the display is gone (the server
// ended, or dropped us). Its own handler would call exit(), whose static
// destructors call back into Xlib and spin for ever; we say what happened
// once and end at once. Nothing is saved here, so nothing is half written.
extern "C" int OnDisplayLost(void* /*display*/) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "the connection to the display '%s' was lost (its X server ended or closed the connection); the "
                  "game ends",
                  g_displayName[0] ? g_displayName : "?");
    std::fprintf(stderr, "%s: error: %s\n", g_windowTitle[0] ? g_windowTitle : "quorvale", line);
    // _exit flushes no stdio buffers, so the line has to be pushed out here.
    std::fflush(stderr);
    // The hook gets the same text. It points into this stack frame, so it holds only while the
    // hook runs.
    if (DisplayLostHook hook = detail::DisplayLost()) hook(line);
    ::_exit(1);
    // Not reached, as _exit does not return; Xlib's handler type wants an int.
    return 0;
}

// SDL loads Xlib itself; the handler is set in that same library, which
// SDL's X11 driver and Mesa's GLX share. Nothing to do on other drivers.
void CatchDisplayLoss(const char* title) {
    // The title is kept before the driver is looked at. This must run after the video part has
    // started, since only then is a driver chosen and its library loaded.
    std::snprintf(g_windowTitle, sizeof g_windowTitle, "%s", title ? title : "");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcasecmp(driver, "x11") != 0) return;
    const char* name = SDL_getenv("DISPLAY");
    std::snprintf(g_displayName, sizeof g_displayName, "%s", name ? name : "");
    // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads a
    // second one. A null result means there is no Xlib here to set a handler in.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    // The handler type takes a void pointer in place of Xlib's Display pointer, which spares this
    // code the Xlib headers. The previous handler, which the call returns, is not kept.
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetIOErrorHandler"))) set(OnDisplayLost);
    ::dlclose(x11);  // SDL and Mesa keep it loaded
}

// Why no display could be opened, naming the display that was asked for.
std::string NoDisplayMessage() {
    const char* x = SDL_getenv("DISPLAY");
    const char* wl = SDL_getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    const bool hasX = x && *x, hasWl = wl && *wl;
    const char* hint = "; start the game in a desktop session, or set DISPLAY to a display that is running";
    if (hasX && hasWl)
        return std::string("neither the X display '") + x + "' nor the Wayland display '" + wl +
               "' could be opened" + hint;
    if (hasX)
        return std::string("the X display '") + x +
               "' could not be opened (no X server answers there, or it refused the connection)" + hint;
    if (hasWl) return std::string("the Wayland display '") + wl + "' could not be opened" + hint;
    return "no display (DISPLAY or WAYLAND_DISPLAY is not set); start the game in a desktop session";
}

// SDL falls back to drivers that show nothing when there is no display;
// those only count when asked for by name.
bool InvisibleDriverNotAskedFor() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0) return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // SDL_VIDEODRIVER may hold a list, so the driver's name is looked for anywhere in it: with
    // "x11,dummy" asked for and dummy running, the driver was asked for.
    return !(asked && SDL_strcasestr(asked, driver));
}

}  // namespace

// Expects no window to be open, as g_window and g_context are simply overwritten. On failure it
// returns null with error filled in; noDisplay is true only when no display could be opened, not
// when the window or its context failed.
WindowHandle Create(const WindowSettings& settings, std::string* error, bool* noDisplay) {
    *noDisplay = false;
    if (settings.softwareRenderer && !g_software) {
        // Mesa reads this when the display is opened: restart the video part
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Has to be in the environment before the video part starts below, or Mesa would choose
        // its renderer without it.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Stays set for the rest of the run, so the video part is restarted for this at most once,
        // and later windows use the software renderer too.
        g_software = true;
    }
    // The click that brings the window to the front also reaches the game as a button press,
    // instead of being swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // closing the window gives one Close; SIGINT and SIGTERM are ours
    // (CatchCloseSignals), so SDL installs no handlers of its own
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An X display named and no Wayland one: X it is. Otherwise SDL tries
    // Wayland next when the X display does not answer, and its library
    // adds a line about XDG_RUNTIME_DIR that has nothing to do with it.
    const char* xDisplay = SDL_getenv("DISPLAY");
    const char* wlDisplay = SDL_getenv("WAYLAND_DISPLAY");
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    // Only a hint, and only when SDL_VIDEODRIVER is not set, so that a driver chosen by the user
    // keeps the last word.
    if (xDisplay && *xDisplay && !(wlDisplay && *wlDisplay) && !(driver && *driver))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = NoDisplayMessage() + " (" + SdlError("SDL") + ")";
        *noDisplay = true;
        return nullptr;
    }
    if (InvisibleDriverNotAskedFor()) {
        // SDL considers this start a success and has no error to quote, hence the plain message.
        // Stopping the video part lets a later Create look for a display afresh.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *error = NoDisplayMessage();
        *noDisplay = true;
        return nullptr;
    }
    CatchDisplayLoss(settings.title);
    // The attributes outlive a window, so they go back to their defaults first. They must all be
    // set before SDL_CreateWindow, because the window's pixel format is chosen there.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBuffer ? 24 : 0);

    // With ALLOW_HIGHDPI the drawable may have more pixels than the window has units, which is why
    // mouse positions are scaled by both sizes.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The desktop kind of full screen keeps the display's mode and stretches the window over it.
    if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int w = settings.width > 0 ? settings.width : 800;
    int h = settings.height > 0 ? settings.height : 600;
    g_window = SDL_CreateWindow(settings.title ? settings.title : "", SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!g_window) {
        *error = SdlError("the window could not be created");
        return nullptr;
    }
    g_context = SDL_GL_CreateContext(g_window);
    if (!g_context) {
        *error = SdlError("no OpenGL 3.3 core context");
        // The error text is taken before the window goes, since destroying it could replace SDL's
        // last error.
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(g_window, g_context) != 0) {
        *error = SdlError("the OpenGL context could not be made current");
        // Both the window and the context exist by now, and Destroy releases them in the right
        // order.
        Destroy();
        return nullptr;
    }
    // The swap interval belongs to the current context, so this comes after SDL_GL_MakeCurrent. A
    // driver may refuse it; g_vsync then stays false and Vsync tells the caller that Swap does not
    // wait.
    g_vsync = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!settings.vsync) SDL_GL_SetSwapInterval(0);
    // Without this SDL may send no text events, and TranslateEvent would have no printable
    // characters to pass on.
    SDL_StartTextInput();
    g_leftAlt = g_ctrl = false;
    return g_window;
}

// Does nothing for parts that do not exist, so it also serves a Create that failed halfway and may
// be called twice. The video part keeps running, and the next Create finds it started.
void Destroy() {
    if (g_context) {
        // The context is released from the thread before it is deleted, and deleted before its
        // window goes.
        SDL_GL_MakeCurrent(g_window, nullptr);
        SDL_GL_DeleteContext(g_context);
        g_context = nullptr;
    }
    if (g_window) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
    }
    // Whether the cursor shows is a setting of SDL, not of the window, so a cursor the game has
    // hidden would stay hidden after the window is gone.
    if (!SDL_ShowCursor(SDL_QUERY)) SDL_ShowCursor(SDL_ENABLE);
}

bool SetFullScreen(bool fullScreen) {
    if (!g_window) return false;
    return SDL_SetWindowFullscreen(g_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void Swap() {
    if (g_window) SDL_GL_SwapWindow(g_window);
}

bool Vsync() { return g_vsync; }

// 0 means not known: no window, a failed query, or a display that gives no rate. Callers must not
// divide by it unchecked.
int RefreshRate() {
    if (!g_window) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(g_window, &mode) != 0) return 0;
    return mode.refresh_rate;
}

// Empties SDL's queue, translating and delivering one event at a time, so the handlers of one
// message have run before the next event is translated.
void Pump() {
    SDL_Event e;
    // The largest event is a text, which makes at most one Char for each of its bytes, so this
    // many messages are enough for any event.
    Message msgs[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    while (SDL_PollEvent(&e)) {
        // The context is built again each time, because a delivered message may have changed the
        // canvas, the window or the buttons held.
        int n = TranslateEvent(e, Context(), msgs, static_cast<int>(sizeof msgs / sizeof msgs[0]));
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            // Taken from the event rather than from SDL's present state, which may already include
            // keys still waiting in the queue.
            g_leftAlt = (e.key.keysym.mod & KMOD_LALT) != 0;
            g_ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        }
        for (int i = 0; i < n; ++i) {
            const Message& m = msgs[i];
            if (m.id == Msg::MouseMove) {
                // a move to where the cursor already is (after SetCursorPos) says nothing new
                int x = 0, y = 0;
                detail::CursorPos(x, y);
                if (PointParamX(m.p2) == x && PointParamY(m.p2) == y) continue;
            }
            // Set before the delivery, so that whoever handles the Size message already sees the
            // new state.
            if (m.id == Msg::Size) detail::SetMinimisedState(m.p1 == 1);
            // A key let go while another window has the focus sends no release here. Without this
            // an Alt held during the switch would go on blocking typed text.
            if (m.id == Msg::KillFocus) g_leftAlt = g_ctrl = false;
            detail::Deliver(m);
        }
    }
}

// The null pointer leaves the event in the queue: this only waits, and Pump handles the event
// afterwards.
void WaitForEvent(int timeoutMs) { SDL_WaitEventTimeout(nullptr, timeoutMs); }

void WindowSize(int& w, int& h) {
    w = h = 0;
    if (g_window) SDL_GetWindowSize(g_window, &w, &h);
}

// In pixels, unlike WindowSize, whose units may be larger on high-density displays.
void DrawableSize(int& w, int& h) {
    w = h = 0;
    if (g_window) SDL_GL_GetDrawableSize(g_window, &w, &h);
}

void ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// The way back from WindowPointToCanvas. It aims at the middle of the canvas pixel, so that
// rounding down still lands in it. With 800 canvas pixels shown on 1000 from the left edge, pixel
// 3 gives 3.5 * 1.25 = 4.375, so 4, which maps back to 3. Its left edge would give 3.75, so 3,
// which maps back to 2.
void WarpToCanvas(int cx, int cy) {
    if (!g_window) return;
    TranslateContext ctx = Context();
    int rx = 0, ry = 0, rw = 0, rh = 0;
    CanvasRectFor(ctx.drawableW, ctx.drawableH, ctx.canvasW, ctx.canvasH, rx, ry, rw, rh);
    // Without a visible canvas there is nowhere to aim, and the drawable sizes are divisors below.
    if (rw <= 0 || rh <= 0 || ctx.drawableW <= 0 || ctx.drawableH <= 0) return;
    // the centre of the canvas pixel, in drawable pixels, then window units
    double px = rx + (cx + 0.5) * rw / ctx.canvasW;
    double py = ry + (cy + 0.5) * rh / ctx.canvasH;
    int ux = static_cast<int>(px * ctx.windowW / ctx.drawableW);
    int uy = static_cast<int>(py * ctx.windowH / ctx.drawableH);
    SDL_WarpMouseInWindow(g_window, ux, uy);
}

bool CapsLock() { return (SDL_GetModState() & KMOD_CAPS) != 0; }

namespace {

// The two halves are scaled apart because the negative one is a step longer: -32768 gives 0,
// -16384 gives 16383, 0 gives 32767, 16384 gives 49151 and 32767 gives 65535.
int AxisTo16(Sint16 v) {
    // -32768..32767 onto 0..65535 with the rest position at 32767
    if (v < 0) return (static_cast<int>(v) + 32768) * 32767 / 32768;
    // The largest product, 32767 * 32768, still fits in an int.
    return 32767 + static_cast<int>(v) * 32768 / 32767;
}

}  // namespace

namespace {

// The first joystick (device 0), and its game controller when SDL's mapping
// database knows the pad. Both are dropped when it is unplugged.
SDL_GameController* g_controller = nullptr;
// Remembers that the open joystick was already tried as a controller, so a device without a
// mapping is not looked up again at every read.
bool g_controllerTried = false;

// Starting SDL's controller part starts the joystick part with it. Once it runs, a call costs only
// the check, so each read may begin here.
bool StartJoysticks() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            // the raw joystick alone still works without the mapping part
            if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        }
    }
    return true;
}

// Opens (or keeps) device 0; false when no joystick is plugged in.
bool FirstJoystick() {
    if (!StartJoysticks()) return false;
    // Refreshes the state directly, so that a read does not depend on Pump having run.
    SDL_JoystickUpdate();
    if (g_joystick && !SDL_JoystickGetAttached(g_joystick)) {
        // The controller goes before the joystick it is built on. The code below then looks for
        // another device in the same call.
        if (g_controller) SDL_GameControllerClose(g_controller);
        g_controller = nullptr;
        g_controllerTried = false;
        SDL_JoystickClose(g_joystick);
        g_joystick = nullptr;
    }
    if (!g_joystick) {
        if (SDL_NumJoysticks() < 1) return false;
        g_joystick = SDL_JoystickOpen(0);
        if (!g_joystick) return false;
        g_controllerTried = false;
    }
    if (!g_controllerTried) {
        // Set before the attempt, so that a failed one counts as well; the device is then read as
        // a plain joystick.
        g_controllerTried = true;
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_IsGameController(0)) g_controller = SDL_GameControllerOpen(0);
    }
    return true;
}

// These two need an open g_controller; the callers test it first.
Sint16 ControllerAxis(SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(g_controller, a); }
bool ControllerButton(SDL_GameControllerButton b) { return SDL_GameControllerGetButton(g_controller, b) != 0; }

}  // namespace

// x and y come out as 0 to 65535 with the rest position at 32767, and bits 0 to 3 of buttons are
// the first four buttons. On false the arguments are left untouched.
bool JoystickRead(int& x, int& y, uint32_t& buttons, int& buttonCount) {
    if (!FirstJoystick()) return false;
    buttons = 0;
    if (g_controller) {
        // a pad SDL knows: the left stick, the d-pad at full travel, A B X Y
        x = AxisTo16(ControllerAxis(SDL_CONTROLLER_AXIS_LEFTX));
        y = AxisTo16(ControllerAxis(SDL_CONTROLLER_AXIS_LEFTY));
        // A pressed direction overrides the stick on its axis; the other axis keeps the stick's
        // value.
        if (ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) x = 0;
        if (ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) x = 65535;
        if (ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_UP)) y = 0;
        if (ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) y = 65535;
        const SDL_GameControllerButton order[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                   SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
        // The bits follow this order, not the device's own numbering, so A is the first button on
        // any pad with a mapping.
        for (int i = 0; i < 4; ++i)
            if (ControllerButton(order[i])) buttons |= 1u << i;
        // The count is what the device has and may be above four, though only four bits are ever
        // filled in.
        buttonCount = SDL_JoystickNumButtons(g_joystick);
        return true;
    }
    // A missing axis reads as at rest, not as 0, which would mean pushed fully to one side.
    x = SDL_JoystickNumAxes(g_joystick) > 0 ? AxisTo16(SDL_JoystickGetAxis(g_joystick, 0)) : 32767;
    y = SDL_JoystickNumAxes(g_joystick) > 1 ? AxisTo16(SDL_JoystickGetAxis(g_joystick, 1)) : 32767;
    int count = SDL_JoystickNumButtons(g_joystick);
    for (int i = 0; i < std::min(count, 4); ++i)
        if (SDL_JoystickGetButton(g_joystick, i)) buttons |= 1u << i;
    buttonCount = count;
    return true;
}

bool PadRead(uint32_t& held) {
    // Cleared first, so that without a joystick the caller sees nothing held.
    held = 0;
    int x = 32767, y = 32767, count = 0;
    uint32_t buttons = 0;
    if (!JoystickRead(x, y, buttons, count)) return false;
    // JoystickRead has just opened or dropped the controller, so g_controller is up to date here.
    if (g_controller) {
        // The hat is 0 because the d-pad is already part of x and y. Only the first two buttons, A
        // and B, are passed on; X and Y are masked out.
        held = PadHeldFromJoystick(x, y, 0, buttons & (kJoyButton1 | kJoyButton2));
        if (ControllerButton(SDL_CONTROLLER_BUTTON_START)) held |= Pad::Bit(Pad::Start);
        return true;
    }
    // SDL gives the hat as a set of direction bits, 0 at its centre, which is also right for a
    // device without one.
    uint32_t hat = SDL_JoystickNumHats(g_joystick) > 0 ? SDL_JoystickGetHat(g_joystick, 0) : 0;
    held = PadHeldFromJoystick(x, y, hat, buttons);
    return true;
}

}  // namespace plat::sdl
