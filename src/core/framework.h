// CD3DApplication: the frame-loop framework the game's application object
// derives from. It owns the window and the graphics device and calls the
// hooks below; the hooks return 0 (kOk) or a negative error code.
//
// Over a run:
//   constructor (settings)            -- the derived class sets WindowTitle ...
//   CreateWindowAndDevice:
//     OnInit                          -- one-time initialisation, no window yet
//     window (WindowTitle, CreationWidth x CreationHeight, Windowed)
//     device (depth buffer when UseDepthBuffer), made current on the window
//     OnCreateDeviceObjects           -- GetDevice(), GetWindow() are valid here
//     the clock starts
//   RunMessageLoop:
//     every queued message goes to HandleMessage(window, id, p1, p2);
//     when no message waits, the window is not minimised and nothing is
//     paused: one frame = OnUpdate(time), OnRender, Present.
//     time = seconds since the clock started, less the paused time
//     (milliseconds from plat::Milliseconds, so float keeps ms precision).
//     A negative OnUpdate/OnRender result closes the window (as Close does)
//     and the loop returns a non-zero code with the reason in LastError().
//   The device is told SharpPicture and Multisampling when it is made and
//   before every frame (SetPictureOptions; the game keeps its canvas size).
//   Command 40003 (Msg::Command, low 16 bits of p1; also Alt+Enter):
//     OnReleaseDeviceObjects, device released, Windowed flipped, the window
//     switched (plat::SetFullScreen), new device, OnCreateDeviceObjects.
//   Msg::Close: OnReleaseDeviceObjects, device released, OnCleanup, the
//     window destroyed, quit (RunMessageLoop returns 0).
//
// A derived HandleMessage should end by calling CD3DApplication::HandleMessage
// so the framework sees Close and the command 40003.
//
// Start-up failures: CreateWindowAndDevice shows one error box captioned
// WindowTitle that says what failed, what the player can do about it and the
// details (StartupFailureText; the same text on standard error and in the
// log) and returns a negative code; the reason stays available in
// LastError() so the program entry can exit with a non-zero status. A
// window or device that cannot be made on the hardware driver is retried
// once on Mesa's software rasterizer (not when a library or the display is
// missing: the software renderer needs them too); a warning box says so when
// the retry worked.
//
// The system cursor is hidden while the window is active and the cursor flag
// of the current mode (CursorInFullScreen or CursorInWindow) is 0; this is
// applied on every frame and every mouse move.
//
// Tests: SetDeviceFactory replaces the OpenGL device (e.g. with a
// RecordingDevice); with plat::script::Reset() the whole framework runs on the
// scripted window back end and the scripted clock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/types.h"
#include "core/fixed_text.h"
#include "gfx/device.h"

// Makes the device for the current window. software: Mesa's software
// rasterizer was asked for (the retry after a hardware failure). Returns
// nullptr with the reason in *error on failure.
using DeviceFactory = std::unique_ptr<Device> (*)(bool depthBuffer, bool software, std::string* error);

// The text of the start-up failure box: what failed, what to do, the details.
std::string StartupFailureText(const std::string& reason, bool noDisplay);

class CD3DApplication {
public:
    CD3DApplication();

    // The hooks, in slot order. Defaults do nothing and return kOk.
    virtual HResult OnInit();
    virtual HResult OnCreateDeviceObjects();
    virtual HResult OnReleaseDeviceObjects();
    virtual HResult OnRender();
    virtual HResult OnUpdate(float time);
    virtual HResult OnRestoreSurfaces();
    virtual HResult OnCleanup();
    virtual HResult OnSuspendQuery();
    virtual HResult OnResume();
    // instance and commandLine are accepted and not used.
    virtual HResult CreateWindowAndDevice(void* instance = nullptr, const char* commandLine = "");
    // Runs until the quit message; returns the exit code (0 after a normal
    // close, non-zero after a failure that ended the program).
    virtual int RunMessageLoop();
    // The framework's own message handling; returns 0.
    virtual int HandleMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2);
    // Nested pauses: the clock and the frames stand while the count is above 0.
    virtual void SetPaused(bool paused);

    virtual ~CD3DApplication();

    // Settings (read by CreateWindowAndDevice and the frame loop).
    FixedText<256> WindowTitle;  // "Direct3D Application"
    int UseDepthBuffer = 0;
    int CreationWidth = 800;
    int CreationHeight = 600;
    int Windowed = 1;            // 0: desktop full screen
    int CursorInFullScreen = 1;  // 0: hide the system cursor in full screen
    int CursorInWindow = 1;      // 0: hide the system cursor in a window
    // The picture at the window's own pixel size (1), or the canvas scaled
    // into the window (0); multisampling of the sharp picture (-1 the
    // device's choice, 0 off, else samples per pixel). Read at every frame.
    int SharpPicture = 1;
    int Multisampling = -1;

    // The device of the current device objects (nullptr when none) and the window.
    Device* GetDevice() const { return device_.get(); }
    WindowHandle GetWindow() const { return window_; }
    // Frames run only when active (window not minimised) and ready (started, not paused).
    bool IsActive() const;
    bool IsReady() const { return ready_ && pauseCount_ == 0; }
    int PauseCount() const { return pauseCount_; }
    // The time the next OnUpdate would get, in seconds.
    float CurrentTime() const;
    // Why start-up or the last frame failed; "" when nothing failed.
    const char* LastError() const { return lastError_.c_str(); }
    // Replaces the device maker (nullptr: the OpenGL device).
    void SetDeviceFactory(DeviceFactory factory) { factory_ = factory; }
    // True once the software rasterizer has been asked for.
    bool UsingSoftwareRenderer() const { return software_; }

    // The one running application (the window procedure's target).
    static CD3DApplication* Current();

protected:
    // One frame: OnUpdate, OnRender, Present. Negative result on failure.
    HResult RenderFrame();
    // Release hook, device released, clean-up hook, window destroyed, quit.
    void CloseApplication(int exitCode);
    HResult ToggleFullScreen();

private:
    bool OpenWindow(bool software, std::string* error);
    HResult CreateDevice(std::string* error);
    HResult CreateDeviceWithFallback();
    void ReleaseDevice();
    void StartupFailed(HResult code, const char* what);
    void NoteSoftwareRetry(const std::string& why);
    void WarnSoftwareRenderer(const std::string& why);
    void ApplyPictureOptions();
    void ApplyCursor();

    std::unique_ptr<Device> device_;
    WindowHandle window_ = nullptr;
    DeviceFactory factory_ = nullptr;
    bool software_ = false;
    bool ready_ = false;
    bool closed_ = false;
    bool deviceObjects_ = false;
    int pauseCount_ = 0;
    uint32_t startMs_ = 0;
    uint32_t pausedMs_ = 0;
    uint32_t pauseBeganMs_ = 0;
    uint32_t lastFrameMs_ = 0;
    std::string lastError_;
};
