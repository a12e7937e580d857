// The frame-loop framework: window, device, message loop, clock, full-screen
// switch and closing. See framework.h for the order of the hooks.
#include "core/framework.h"

#include <cstdio>
#include <string>

#include "core/log.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

// Carries the application from start-up to shutdown: CreateWindowAndDevice opens the window and
// device, RunMessageLoop alternates between messages and RenderFrame, and CloseApplication tears
// down and posts the quit message that ends the loop. The window procedure is a plain function, so
// this pointer leads it to the object. Device objects go before the device, and the device before
// the window. The flags closed_, ready_ and deviceObjects_ record what still stands, which lets a
// hook close the window or switch modes in the middle of a frame.
CD3DApplication* g_current = nullptr;

// SendMessage lands here, as in a window procedure.
int Procedure(const Message& m) {
    return g_current ? g_current->HandleMessage(m.window, m.id, m.p1, m.p2) : 0;
}

std::unique_ptr<Device> OpenGlDevice(bool depthBuffer, bool /*software*/, std::string* error) {
    // the software choice is made by the window's context; the device uses it
    return CreateGlDevice(depthBuffer, error);
}

// Frame pacing on a real window: frames start no faster than the display
// refreshes (60 Hz when unknown, at most 120). Where vsync works the swap
// already waits that long and the floor, a millisecond short, never sleeps;
// where it does not (no vsync, virtual displays) it keeps the loop from
// spinning.
uint32_t FrameFloorMs() {
    // Integer division sets the floor: 60 Hz gives 16 ms, or 15 with vsync; 120 Hz gives 8, or 7.
    int hz = plat::DisplayRefreshRate();
    if (hz < 60) hz = 60;
    if (hz > 120) hz = 120;
    uint32_t ms = static_cast<uint32_t>(1000 / hz);
    return plat::VsyncEnabled() ? ms - 1 : ms;
}
// Without the focus the window keeps drawing, about 20 times a second;
// minimised or paused it only waits for messages.
constexpr uint32_t kUnfocusedFrameMs = 50;
// Bounds the wait, so the loop looks at its state again even when no message comes.
constexpr int kIdleWaitMs = 250;

// The "FAIL" in the prefix is what makes LogMessage highlight the line.
void LogDisplayLost(const char* message) {
    std::string line = "FAIL: ";
    line += message;
    LogMessage(line.c_str());
}

// The cast prints a negative code as its 32-bit pattern, so -1 shows as 0xFFFFFFFF.
std::string WithCode(const char* what, HResult code) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (error 0x%08X)", static_cast<unsigned>(code));
    return std::string(what) + buf;
}

// The loader could not open a library the window needs (SDL opens the
// OpenGL library only when the window is made).
bool LibraryMissing(const std::string& error) {
    return error.find("cannot open shared object file") != std::string::npos;
}

// The window's reason, said once: SDL's own message may name the window already.
std::string WindowFailure(const std::string& error) {
    static const std::string kWhat = "the window could not be created";
    return error.compare(0, kWhat.size(), kWhat) == 0 ? error : kWhat + ": " + error;
}

}  // namespace

std::string StartupFailureText(const std::string& reason, bool noDisplay) {
    // the platform's reason for a missing display says what to do already
    if (noDisplay) return "Quorvale cannot start: " + reason + ".";
    std::string head, todo;
    if (LibraryMissing(reason)) {
        head = "Quorvale cannot start: the OpenGL library is not installed.";
        todo = "Install it with the graphics drivers (as root):\napt install libgl1 libegl1 libgl1-mesa-dri";
    } else if (reason.find("window") != std::string::npos || reason.find("OpenGL") != std::string::npos ||
               reason.find("graphics device") != std::string::npos) {
        head = "Quorvale cannot start: the graphics driver offers no OpenGL 3.3, and neither does the "
               "software renderer.";
        todo = "The game needs an OpenGL 3.3 driver. Install the driver of your graphics card, or Mesa's "
               "drivers, which can also draw without one (as root):\napt install libgl1-mesa-dri";
    } else {
        head = "Quorvale cannot start.";
        todo = "The game's log, applog.htm, may tell more.";
    }
    return head + "\n\n" + todo + "\n\nDetails: " + reason + ".";
}

CD3DApplication::CD3DApplication() {
    WindowTitle = "Direct3D Application";
    g_current = this;
    // SIGINT and SIGTERM close the game through Close, in every state, and
    // a display that goes away ends it at once with one clear line
    plat::CatchCloseSignals();
    plat::SetDisplayLostHook(LogDisplayLost);
}

CD3DApplication::~CD3DApplication() {
    // the hooks cannot run from here; just let go of what is still open
    if (window_ && !closed_) {
        device_.reset();
        plat::DestroyGameWindow();
        window_ = nullptr;
    }
    // Another application object may have become current since; only the current one may unhook
    // the procedure.
    if (g_current == this) {
        g_current = nullptr;
        plat::SetWindowProcedure(nullptr);
    }
}

CD3DApplication* CD3DApplication::Current() { return g_current; }

HResult CD3DApplication::OnInit() { return kOk; }
HResult CD3DApplication::OnCreateDeviceObjects() { return kOk; }
HResult CD3DApplication::OnReleaseDeviceObjects() { return kOk; }
HResult CD3DApplication::OnRender() { return kOk; }
HResult CD3DApplication::OnUpdate(float) { return kOk; }
HResult CD3DApplication::OnRestoreSurfaces() { return kOk; }
HResult CD3DApplication::OnCleanup() { return kOk; }
HResult CD3DApplication::OnSuspendQuery() { return kOk; }
HResult CD3DApplication::OnResume() { return kOk; }

bool CD3DApplication::IsActive() const { return window_ != nullptr && !plat::IsWindowMinimised(); }

float CD3DApplication::CurrentTime() const {
    if (!ready_) return 0.0f;
    // While paused, time stands at the moment the outermost pause began.
    uint32_t now = pauseCount_ > 0 ? pauseBeganMs_ : plat::Milliseconds();
    // Unsigned arithmetic stays right when the millisecond counter wraps. Started at 1000, paused
    // from 4000 to 6000, read at 7000: 7000 - 1000 - 2000 = 4000 ms, so 4.0 s.
    uint32_t ms = now - startMs_ - pausedMs_;
    return static_cast<float>(ms / 1000.0);
}

// ---- start-up ----------------------------------------------------------------

bool CD3DApplication::OpenWindow(bool software, std::string* error) {
    plat::WindowSettings ws;
    ws.title = WindowTitle.c_str();
    ws.width = CreationWidth;
    ws.height = CreationHeight;
    ws.fullScreen = Windowed == 0;
    ws.depthBuffer = UseDepthBuffer != 0;
    ws.softwareRenderer = software;
    window_ = plat::CreateGameWindow(ws);
    if (!window_) {
        *error = plat::LastWindowError();
        return false;
    }
    return true;
}

HResult CD3DApplication::CreateDevice(std::string* error) {
    DeviceFactory make = factory_ ? factory_ : OpenGlDevice;
    error->clear();
    device_ = make(UseDepthBuffer != 0, software_, error);
    if (!device_) {
        if (error->empty()) *error = "no reason given";
        return kFail;
    }
    ApplyPictureOptions();
    return kOk;
}

void CD3DApplication::ApplyPictureOptions() {
    if (!device_) return;
    PictureOptions options;
    options.sharp = SharpPicture != 0;
    options.samples = Multisampling;
    SetPictureOptions(*device_, options);
}

void CD3DApplication::ReleaseDevice() { device_.reset(); }

// Device and device objects; one retry on the software rasterizer when the
// hardware driver fails. The warning comes when the retry worked: told
// before it, a retry that fails as well would say the same thing twice.
HResult CD3DApplication::CreateDeviceWithFallback() {
    std::string firstFailure;
    for (;;) {
        std::string error;
        HResult hr = CreateDevice(&error);
        std::string why = "the graphics device could not be created: " + error;
        if (Succeeded(hr)) {
            hr = OnCreateDeviceObjects();
            if (Succeeded(hr)) {
                deviceObjects_ = true;
                if (!firstFailure.empty()) WarnSoftwareRenderer(firstFailure);
                return hr;
            }
            OnReleaseDeviceObjects();
            ReleaseDevice();
            why = WithCode("the device objects could not be created", hr);
        }
        if (software_) {
            lastError_ = why;
            return Failed(hr) ? hr : kFail;
        }
        firstFailure = why;
        NoteSoftwareRetry(why);
        software_ = true;
        plat::DestroyGameWindow();
        window_ = nullptr;
        if (!OpenWindow(true, &error)) {
            lastError_ = WindowFailure(error);
            return kFail;
        }
    }
}

void CD3DApplication::NoteSoftwareRetry(const std::string& why) {
    std::string line = "WARNING: the graphics driver failed (" + why + "); trying the software renderer";
    LogMessage(line.c_str());
    std::fprintf(stderr, "%s: %s\n", WindowTitle.c_str(), line.c_str() + 9);
}

void CD3DApplication::WarnSoftwareRenderer(const std::string& why) {
    std::string text =
        "The graphics driver offers no OpenGL 3.3, so the game draws with the software renderer, "
        "which is slower.\n\nFor the full speed, install the OpenGL 3.3 driver of your graphics card.\n\n"
        "Details: " + why + ".";
    plat::ShowWarning(WindowTitle.c_str(), text.c_str());
}

void CD3DApplication::StartupFailed(HResult code, const char* what) {
    if (lastError_.empty()) lastError_ = WithCode(what, code);
    const std::string text = StartupFailureText(lastError_, plat::WindowFailedForNoDisplay());
    std::string line = "FAIL: " + text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    LogMessage(line.c_str());
    plat::ShowError(WindowTitle.c_str(), text.c_str());
    ReleaseDevice();
    if (window_) {
        plat::DestroyGameWindow();
        window_ = nullptr;
    }
    ready_ = false;
}

HResult CD3DApplication::CreateWindowAndDevice(void*, const char*) {
    g_current = this;
    plat::SetWindowProcedure(Procedure);
    lastError_.clear();
    closed_ = false;
    ready_ = false;

    HResult hr = OnInit();
    if (Failed(hr)) {
        StartupFailed(hr, "the game could not be initialised");
        return hr;
    }

    std::string error;
    if (!OpenWindow(software_, &error)) {
        bool retried = false;
        // a missing library or display is missing for the software renderer too
        if (!software_ && !plat::WindowFailedForNoDisplay() && !LibraryMissing(error)) {
            const std::string first = error;
            NoteSoftwareRetry(error);
            software_ = true;
            retried = OpenWindow(true, &error);
            if (retried) WarnSoftwareRenderer(first);
        }
        if (!retried) {
            lastError_ = WindowFailure(error);
            StartupFailed(kFail, "");
            return kFail;
        }
    }

    hr = CreateDeviceWithFallback();
    if (Failed(hr)) {
        StartupFailed(hr, "the graphics device could not be created");
        return hr;
    }

    startMs_ = plat::Milliseconds();
    pausedMs_ = 0;
    pauseBeganMs_ = startMs_;
    lastFrameMs_ = startMs_ - kUnfocusedFrameMs;
    ready_ = true;
    ApplyCursor();
    return kOk;
}

// ---- the loop ----------------------------------------------------------------

HResult CD3DApplication::RenderFrame() {
    if (!device_) return kFail;
    lastFrameMs_ = plat::Milliseconds();
    ApplyPictureOptions();
    HResult hr = OnUpdate(CurrentTime());
    if (Failed(hr)) return hr;
    if (closed_ || !device_) return kOk;  // the update closed the window or switched modes
    hr = OnRender();
    if (Failed(hr)) return hr;
    if (closed_ || !device_) return kOk;
    ApplyCursor();
    return device_->Present();
}

int CD3DApplication::RunMessageLoop() {
    // No window and not closed means start-up failed or never ran. A window closed before the loop
    // passes this test, so its quit message is still collected below.
    if (!window_ && !closed_) {
        if (lastError_.empty()) lastError_ = "the window and device were not created";
        return 1;
    }
    for (;;) {
        // Worked out anew on every turn, since the last message or frame may have closed, paused
        // or minimised the window.
        bool canDraw = window_ && device_ && IsReady() && IsActive();
        bool focused = plat::IsWindowActive();
        Message m;
        bool got;
        if (canDraw && focused) {
            got = plat::PeekMessage(m);
        } else if (canDraw) {
            uint32_t since = plat::Milliseconds() - lastFrameMs_;
            // A frame begun 30 ms ago leaves 20 ms to wait; at 50 ms or more the queue is only
            // polled.
            int wait = since >= kUnfocusedFrameMs ? 0 : static_cast<int>(kUnfocusedFrameMs - since);
            got = wait > 0 ? plat::WaitMessage(m, wait) : plat::PeekMessage(m);
        } else {
            got = plat::WaitMessage(m, kIdleWaitMs);
        }
        if (got) {
            if (m.id == Msg::Quit) return static_cast<int>(m.p1);
            if (closed_) continue;  // the window is gone: nothing to hand it to
            HandleMessage(m.window, m.id, m.p1, m.p2);
            if (m.id == Msg::MouseMove) ApplyCursor();
            // Goes back for the next message, so a frame is drawn only once the queue is empty.
            continue;
        }
        if (closed_) return plat::QuitExitCode();  // the quit message went missing
        if (!canDraw) continue;
        // The wait can end early without a message; this keeps the unfocused rate from rising.
        if (!focused && plat::Milliseconds() - lastFrameMs_ < kUnfocusedFrameMs) continue;
        if (focused && plat::HasWindow()) {
            uint32_t floorMs = FrameFloorMs();
            uint32_t since = plat::Milliseconds() - lastFrameMs_;
            // With a floor of 16 ms and a frame begun 10 ms ago, this sleeps 6 ms.
            if (since < floorMs) plat::SleepMs(floorMs - since);
        }
        HResult hr = RenderFrame();
        if (Failed(hr)) {
            lastError_ = WithCode("a frame failed; the game ends", hr);
            std::fprintf(stderr, "%s: %s\n", WindowTitle.c_str(), lastError_.c_str());
            // Does not return here: closing posts the quit message, and the loop returns its code
            // 1 when that arrives.
            CloseApplication(1);
        }
    }
}

// ---- messages ----------------------------------------------------------------

int CD3DApplication::HandleMessage(WindowHandle, uint32_t message, uint32_t p1, int32_t) {
    switch (message) {
    case Msg::Command:
        // Only the low 16 bits name the command, so 105539 (0x10000 + 40003) also matches. While
        // minimised, paused or closed, the request is dropped, not postponed.
        if ((p1 & 0xFFFF) == kCommandToggleFullScreen && IsActive() && IsReady() && !closed_) {
            HResult hr = ToggleFullScreen();
            if (Failed(hr)) {
                if (lastError_.empty()) lastError_ = "switching between window and full screen failed";
                lastError_ = WithCode(lastError_.c_str(), hr);
                plat::ShowError(WindowTitle.c_str(), lastError_.c_str());
                CloseApplication(1);
            }
        }
        return 0;
    case Msg::Close:
        CloseApplication(0);
        return 0;
    default:
        return 0;
    }
}

// Device objects belong to the old device, so they are released first and made again on the new
// one. The clock is not paused here, so the switch counts as elapsed time.
HResult CD3DApplication::ToggleFullScreen() {
    lastError_.clear();
    if (deviceObjects_) {
        OnReleaseDeviceObjects();
        deviceObjects_ = false;
    }
    ReleaseDevice();
    Windowed = Windowed ? 0 : 1;
    // A refused switch is not an error: the flag is flipped back and a new device is made for the
    // unchanged window.
    if (!plat::SetFullScreen(Windowed == 0)) {
        // the window stays as it was; keep the setting true to it
        Windowed = Windowed ? 0 : 1;
        std::fprintf(stderr, "%s: the window could not switch between window and full screen\n",
                     WindowTitle.c_str());
    }
    std::string error;
    HResult hr = CreateDevice(&error);
    if (Failed(hr)) {
        // Stored without the code, because HandleMessage appends it.
        lastError_ = error;
        return hr;
    }
    hr = OnCreateDeviceObjects();
    if (Failed(hr)) {
        OnReleaseDeviceObjects();
        ReleaseDevice();
        lastError_ = "the device objects could not be created";
        return hr;
    }
    deviceObjects_ = true;
    ApplyCursor();
    return kOk;
}

void CD3DApplication::CloseApplication(int exitCode) {
    // A second call does nothing, so the first exit code stands. closed_ is set before the hooks
    // run, so a hook that calls back in returns here instead of tearing down twice.
    if (closed_ || !window_) return;
    closed_ = true;
    ready_ = false;
    if (deviceObjects_) {
        OnReleaseDeviceObjects();
        deviceObjects_ = false;
    }
    ReleaseDevice();
    OnCleanup();
    plat::ShowCursor(true);
    plat::DestroyGameWindow();
    window_ = nullptr;
    plat::PostQuitMessage(exitCode);
}

void CD3DApplication::SetPaused(bool paused) {
    if (paused) {
        // Only the outermost pause takes the time. Pauses at 4000 and 5000 with resumes at 6000
        // and 7000 add 3000 ms once, at the last resume.
        if (pauseCount_++ == 0) pauseBeganMs_ = plat::Milliseconds();
        return;
    }
    if (pauseCount_ == 0) return;  // more resumes than pauses: nothing to undo
    if (--pauseCount_ == 0) pausedMs_ += plat::Milliseconds() - pauseBeganMs_;
}

void CD3DApplication::ApplyCursor() {
    if (!window_) return;
    int flag = Windowed ? CursorInWindow : CursorInFullScreen;
    // Without the focus the cursor is shown whatever the flag says, so it is not lost over other
    // windows.
    plat::ShowCursor(!(plat::IsWindowActive() && flag == 0));
}
