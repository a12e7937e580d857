// The frame-loop framework on the scripted window with recording devices:
// hook order, frame rules, the pause clock, the full-screen switch, closing,
// and start-up failures.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "core/framework.h"
#include "gfx/device_record.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "platform/window_script.h"

namespace {

// What the device factory does; reset by each test.
struct FactoryScript {
    std::vector<bool> calls;  // the software flag of each call
    bool failHardware = false;
    bool failSoftware = false;
};
// Global because MakeRecording is a plain function with no way to reach a test's own state. It has
// to be filled in before CreateWindowAndDevice.
FactoryScript g_factory;

std::unique_ptr<Device> MakeRecording(bool /*depth*/, bool software, std::string* error) {
    // Noted before the outcome is decided, so failed attempts show in `calls` as well.
    g_factory.calls.push_back(software);
    if ((software && g_factory.failSoftware) || (!software && g_factory.failHardware)) {
        *error = software ? "no software device" : "no hardware device";
        return nullptr;
    }
    return std::make_unique<RecordingDevice>(800, 600);
}

// An application whose hooks write their names into `log`, so a test can compare the whole order
// of a run at once. The fields below make it close, fail or switch at a chosen frame; tests that
// need more derive from it and call these hooks from their own.
class TestApp : public CD3DApplication {
public:
    std::vector<std::string> log;
    std::vector<float> times;
    int frames = 0;
    // Frames are counted from 1, so -1 here and in the two fields below matches none of them.
    int closeAfterFrames = -1;   // queues a close after this many frames
    int failRenderAt = -1;       // OnRender of this frame fails
    int toggleAtFrame = -1;      // queues the command 40003 after this frame
    HResult initResult = kOk;
    int failCreateObjects = 0;   // this many OnCreateDeviceObjects calls fail
    uint32_t msPerFrame = 16;    // the scripted clock moves on per frame
    // Starts as true, so a false at the end proves both that OnCleanup ran and that it found no
    // device.
    bool deviceInCleanup = true;

    TestApp() {
        log.push_back("constructor");
        WindowTitle = "Test";
        // The factory must be in place before CreateWindowAndDevice asks for a device.
        SetDeviceFactory(MakeRecording);
    }
    HResult OnInit() override {
        log.push_back("init");
        return initResult;
    }
    HResult OnCreateDeviceObjects() override {
        // Windowed already has its new value when this runs, so the log shows which mode the
        // device was made for.
        log.push_back(Windowed ? "create(window)" : "create(full)");
        EXPECT_NE(GetDevice(), nullptr);
        EXPECT_NE(GetWindow(), nullptr);
        // Counts down over the attempts: with 1 the first try fails and the retry succeeds, with 2
        // both fail.
        if (failCreateObjects > 0) {
            --failCreateObjects;
            return kFail;
        }
        return kOk;
    }
    HResult OnReleaseDeviceObjects() override {
        log.push_back("release");
        EXPECT_NE(GetDevice(), nullptr);  // still there to release from
        return kOk;
    }
    HResult OnUpdate(float time) override {
        log.push_back("update");
        times.push_back(time);
        return kOk;
    }
    HResult OnRender() override {
        log.push_back("render");
        // Counted first, so the first frame is number 1. The clock moves on before the checks
        // below, so a frame that fails or closes has used its time too.
        ++frames;
        plat::script::AdvanceClock(msPerFrame);
        if (frames == failRenderAt) return kFail;
        // Commands and closes are queued, not carried out here; the frame is finished first and
        // the loop meets them afterwards.
        if (frames == toggleAtFrame) plat::script::SendCommand(kCommandToggleFullScreen);
        if (frames == closeAfterFrames) plat::script::Close();
        return kOk;
    }
    HResult OnCleanup() override {
        log.push_back("cleanup");
        deviceInCleanup = GetDevice() != nullptr;
        return kOk;
    }
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first, then the scripted clock. Its start at 5000 is not 0, so a framework
        // that handed out the raw clock instead of the time since start would be noticed.
        plat::script::Reset();
        plat::script::SetClock(5000);
        // The failure tests would otherwise put up message boxes; some of them read the text from
        // stderr instead.
        plat::SetDialogsEnabled(false);
        g_factory = FactoryScript{};
    }
    // Other tests in the same process may depend on time that really passes.
    void TearDown() override { plat::script::UseRealClock(); }
};

std::vector<std::string> Seq(std::initializer_list<const char*> items) {
    return std::vector<std::string>(items.begin(), items.end());
}

TEST_F(Framework, DefaultsOfTheSettings) {
    CD3DApplication app;
    EXPECT_TRUE(app.WindowTitle == "Direct3D Application");
    EXPECT_EQ(app.CursorInFullScreen, 1);
    EXPECT_EQ(app.CursorInWindow, 1);
    EXPECT_EQ(app.Windowed, 1);
}

TEST_F(Framework, HookOrderOverARun) {
    TestApp app;
    app.closeAfterFrames = 3;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    // One call, with the software flag false: the hardware renderer is tried first and was enough.
    EXPECT_EQ(g_factory.calls, std::vector<bool>{false});
    EXPECT_EQ(app.RunMessageLoop(), 0);
    // The close queued in frame 3 lets that frame end; there is no fourth update before the
    // release.
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "update", "render", "update", "render",
                            "update", "render", "release", "cleanup"}));
    EXPECT_FALSE(app.deviceInCleanup);  // the device is gone before the clean-up
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_STREQ(app.LastError(), "");
}

TEST_F(Framework, EachFramePresentsOnce) {
    struct CountingApp : TestApp {
        std::vector<size_t> presentsSeen;
        HResult OnUpdate(float t) override {
            // Every device in these tests comes from MakeRecording, so the cast holds.
            auto* dev = static_cast<RecordingDevice*>(GetDevice());
            size_t n = 0;
            // Adds 1 for each recorded Present. As the count is taken at the start of an update,
            // it shows the frames presented before this one: 0, then 1, then 2.
            for (const RecordedCall& c : dev->calls) n += c.kind == RecordedCall::Present;
            presentsSeen.push_back(n);
            return TestApp::OnUpdate(t);
        }
    } app;
    app.closeAfterFrames = 3;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    app.RunMessageLoop();
    EXPECT_EQ(app.presentsSeen, (std::vector<size_t>{0, 1, 2}));
}

TEST_F(Framework, TimeIsSecondsSinceStartWithMillisecondSteps) {
    TestApp app;
    app.closeAfterFrames = 3;
    // 17 ms a frame gives 0, 0.017 and 0.034 s; a clock with coarser steps than a millisecond
    // would miss these values.
    app.msPerFrame = 17;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    app.RunMessageLoop();
    ASSERT_EQ(app.times.size(), 3u);
    EXPECT_FLOAT_EQ(app.times[0], 0.0f);
    EXPECT_FLOAT_EQ(app.times[1], 0.017f);
    EXPECT_FLOAT_EQ(app.times[2], 0.034f);
}

TEST_F(Framework, PausesNestAndTheClockStandsWhilePaused) {
    TestApp app;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    plat::script::AdvanceClock(100);
    EXPECT_FLOAT_EQ(app.CurrentTime(), 0.1f);
    // Time stops at 0.1 s with this first pause. The 500 and 200 ms that follow fall within the
    // pause, so after the last resume another 50 ms gives 0.15 s, not 0.85.
    app.SetPaused(true);
    app.SetPaused(true);
    plat::script::AdvanceClock(500);
    // Takes the count from 2 to 1, so the application is still paused and the clock still stands.
    app.SetPaused(false);
    EXPECT_EQ(app.PauseCount(), 1);
    EXPECT_FALSE(app.IsReady());
    plat::script::AdvanceClock(200);
    EXPECT_FLOAT_EQ(app.CurrentTime(), 0.1f);
    app.SetPaused(false);
    EXPECT_TRUE(app.IsReady());
    EXPECT_FLOAT_EQ(app.CurrentTime(), 0.1f);
    plat::script::AdvanceClock(50);
    EXPECT_FLOAT_EQ(app.CurrentTime(), 0.15f);
    // a resume too many does not pause for ever or shift the clock
    app.SetPaused(false);
    EXPECT_EQ(app.PauseCount(), 0);
    EXPECT_TRUE(app.IsReady());
    EXPECT_FLOAT_EQ(app.CurrentTime(), 0.15f);
}

TEST_F(Framework, NoFramesWhilePausedOrMinimised) {
    // a message handler that reports how many frames ran before it
    struct App : TestApp {
        std::vector<int> framesAtTimer;
        int HandleMessage(WindowHandle w, uint32_t id, uint32_t p1, int32_t p2) override {
            if (id == Msg::Timer) {
                framesAtTimer.push_back(frames);
                // p1 says what the message has to do: 1 ends the pause, 2 restores the window, 0
                // just records the frame count.
                if (p1 == 1) SetPaused(false);
                if (p1 == 2) plat::script::SetMinimised(false);
            }
            return CD3DApplication::HandleMessage(w, id, p1, p2);
        }
        HResult OnRender() override {
            HResult hr = TestApp::OnRender();
            Message m;
            m.id = Msg::Timer;
            if (frames == 1) {
                // Two messages wait while the loop is paused. The first resumes and the second is
                // handled before the next frame, so both record 1.
                SetPaused(true);
                plat::script::AdvanceClock(1000);  // paused: not counted
                m.p1 = 1;
                plat::PostMessage(m);
                plat::PostMessage(Message{nullptr, Msg::Timer, 0, 0});
            }
            if (frames == 2) {
                // Here the order is turned round: the message that does nothing comes first and
                // the one that restores the window second. Messages must be handled while
                // minimised, or the window would not come back; both record 2.
                plat::script::SetMinimised(true);
                m.p1 = 2;
                plat::PostMessage(Message{nullptr, Msg::Timer, 0, 0});
                plat::PostMessage(m);
            }
            return hr;
        }
    } app;
    app.closeAfterFrames = 3;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    app.RunMessageLoop();
    EXPECT_EQ(app.framesAtTimer, (std::vector<int>{1, 1, 2, 2}));
    ASSERT_EQ(app.times.size(), 3u);
    // Frame 1 moves the clock by 16 ms before it pauses, and that part counts. With the paused
    // second the time would be 1.016.
    EXPECT_FLOAT_EQ(app.times[1], 0.016f);  // the paused second is left out
}

TEST_F(Framework, FullScreenCommandRecreatesTheDevice) {
    TestApp app;
    app.toggleAtFrame = 1;
    app.closeAfterFrames = 3;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    EXPECT_FALSE(plat::IsFullScreen());
    app.RunMessageLoop();
    // The switch comes after the render of frame 1: the objects are released from the old device
    // and created on a new one. OnInit and OnCleanup are not repeated.
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "update", "render", "release", "create(full)",
                            "update", "render", "update", "render", "release", "cleanup"}));
    EXPECT_EQ(app.Windowed, 0);
    // The second device is asked for as hardware again.
    EXPECT_EQ(g_factory.calls, (std::vector<bool>{false, false}));
}

TEST_F(Framework, AltEnterSwitchesBackAndForth) {
    struct App : TestApp {
        HResult OnRender() override {
            HResult hr = TestApp::OnRender();
            if (frames == 1 || frames == 2) {
                // The Menu key is Alt. It must be down while Return is pressed and is let go
                // afterwards, so that it does not stay held into the next frame.
                plat::script::KeyDown(Vk::Menu);
                plat::script::PressKey(Vk::Return);
                plat::script::KeyUp(Vk::Menu);
            }
            return hr;
        }
    } app;
    // Set before the window is made, so the run begins in full screen; frame 1 switches to the
    // window and frame 2 back.
    app.Windowed = 0;
    app.closeAfterFrames = 3;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    EXPECT_TRUE(plat::IsFullScreen());
    app.RunMessageLoop();
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(full)", "update", "render", "release", "create(window)",
                            "update", "render", "release", "create(full)", "update", "render", "release",
                            "cleanup"}));
}

TEST_F(Framework, CloseSentFromAMessageHandlerEndsAtOnce) {
    struct App : TestApp {
        int HandleMessage(WindowHandle w, uint32_t id, uint32_t p1, int32_t p2) override {
            if (id == Msg::LButtonDown) {
                log.push_back("click");
                // SendMessage handles the close before it returns, unlike a posted message. The
                // release and the clean-up are therefore logged ahead of "after close", and the
                // base class's handler still runs below with the window gone.
                plat::SendMessage(Message{w, Msg::Close, 0, 0});  // the menu's exit
                log.push_back("after close");
            }
            return CD3DApplication::HandleMessage(w, id, p1, p2);
        }
    } app;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    // The click waits in the queue before the loop starts, so the game ends without a single
    // update or render.
    plat::script::ClickLeft(10, 10);
    EXPECT_EQ(app.RunMessageLoop(), 0);
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "click", "release", "cleanup", "after close"}));
}

// SIGTERM and SIGINT close the game as the close button does, in the
// middle of a run: the same hooks, status 0.
TEST_F(Framework, ATermOrInterruptSignalClosesThroughClose) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // The second round needs a fresh start: a further signal in the same process otherwise
        // ends it at once.
        plat::script::Reset();
        struct App : TestApp {
            int sig = 0;
            HResult OnRender() override {
                HResult hr = TestApp::OnRender();
                // raise returns once the handler has run, so frame 2 is completed. The log has its
                // render, then the release, and no third update.
                if (frames == 2) ::raise(sig);  // caught: the frame goes on
                return hr;
            }
        } app;
        app.sig = sig;
        ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
        EXPECT_EQ(app.RunMessageLoop(), 0);
        EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "update", "render", "update", "render",
                                "release", "cleanup"}));
        // Which signal asked for the close can still be read after the loop has ended.
        EXPECT_EQ(plat::CloseSignal(), sig);
    }
}

TEST_F(Framework, ASignalBeforeTheWindowClosesOnceItIsThere) {
    // Constructed before the signal is raised. SIGTERM must be caught by then, since its default
    // action would end the test process.
    TestApp app;
    ::raise(SIGTERM);  // while loading
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    EXPECT_EQ(app.RunMessageLoop(), 0);
    // The close is kept until the window exists and is handled before the first frame, so there is
    // no update or render, but the objects are released and the clean-up runs.
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "release", "cleanup"}));
}

// A game that does not come to its close (or is ending already) is not held
// up by a second signal.
TEST_F(Framework, ASecondSignalOrOneWhileEndingEndsAtOnce) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // EXPECT_EXIT runs the block in a child process, so the signals do not end the tests. The
    // first one just asks for a close, the second ends the process with 128 + 15 = 143; reaching
    // exit(0) would fail the check.
    EXPECT_EXIT(
        {
            TestApp app;
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "ended at once by a second signal");
    // Here the run is over before the signal comes, so even a first one ends the process, with 128
    // + 2 = 130. Exit code 3 would tell that the run itself had failed, and the empty pattern
    // accepts any output.
    EXPECT_EXIT(
        {
            TestApp app;
            app.closeAfterFrames = 1;
            if (app.CreateWindowAndDevice() != kOk || app.RunMessageLoop() != 0) std::exit(3);
            ::raise(SIGINT);  // static destructors or a hang at exit
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST_F(Framework, AFailedFrameClosesTheWindowAndEndsNonZero) {
    TestApp app;
    app.failRenderAt = 2;
    // A backstop: should the failed frame not end the loop, the run closes at frame 5 and the
    // comparison of the log fails instead of the test hanging.
    app.closeAfterFrames = 5;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    EXPECT_NE(app.RunMessageLoop(), 0);
    // The release and the clean-up run after a failure just as they do after a normal close.
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "update", "render", "update", "render",
                            "release", "cleanup"}));
    EXPECT_STRNE(app.LastError(), "");
    EXPECT_EQ(app.GetWindow(), nullptr);
}

TEST_F(Framework, AFailedPresentEndsTheGameToo) {
    struct App : TestApp {
        HResult OnRender() override {
            // `frames` is still 0 in the first render, as TestApp::OnRender counts it up. This
            // arms the failure before the frame is presented.
            if (frames == 0) static_cast<RecordingDevice*>(GetDevice())->FailNext(RecordedCall::Present);
            return TestApp::OnRender();
        }
    } app;
    app.closeAfterFrames = 5;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    EXPECT_NE(app.RunMessageLoop(), 0);
    // The render itself succeeded, so frame 1 counts; the failed Present then keeps a second one
    // from starting.
    EXPECT_EQ(app.frames, 1);
    EXPECT_EQ(app.log.back(), "cleanup");
}

TEST_F(Framework, CursorHiddenOnlyWhileActiveAndAskedFor) {
    struct App : TestApp {
        std::vector<bool> shown;
        HResult OnUpdate(float t) override {
            // Noted before the focus changes below, so a change shows in the next update. Updates
            // 1 and 2 see the cursor hidden, and the second takes the focus away; update 3 sees it
            // shown and gives the focus back; update 4 sees it hidden again.
            shown.push_back(plat::IsCursorShown());
            if (frames == 1) plat::script::LoseFocus();
            if (frames == 2) plat::script::GainFocus();
            return TestApp::OnUpdate(t);
        }
    } app;
    app.CursorInWindow = 0;
    app.closeAfterFrames = 4;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    EXPECT_FALSE(plat::IsCursorShown());
    app.RunMessageLoop();
    // frame 1 hidden; frame 2 after the focus went: shown; frame 3 back
    EXPECT_EQ(app.shown, (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(plat::IsCursorShown());  // given back at the end

    // in full screen the other flag counts
    plat::script::Reset();
    // Hidden beforehand, so that a visible cursor after the start proves that the application
    // showed it.
    plat::ShowCursor(false);
    App full;
    full.Windowed = 0;
    full.CursorInWindow = 0;
    ASSERT_EQ(full.CreateWindowAndDevice(), kOk);
    EXPECT_TRUE(plat::IsCursorShown());
    full.CursorInFullScreen = 0;  // as OnRender sets it while a level is played
    full.closeAfterFrames = 2;
    full.RunMessageLoop();
    // The first update still sees the cursor, although the flag was cleared before the loop; the
    // change is taken up during the first frame and shows in the second.
    EXPECT_EQ(full.shown, (std::vector<bool>{true, false}));
}

// ---- start-up failures ------------------------------------------------------------

TEST_F(Framework, FailedInitEndsStartUpWithItsCode) {
    TestApp app;
    // A particular code and not plain kFail, to show that it is handed on unchanged.
    app.initResult = kOutOfMemory;
    EXPECT_EQ(app.CreateWindowAndDevice(), kOutOfMemory);
    EXPECT_EQ(app.log, Seq({"constructor", "init"}));
    // OnInit runs before the window and the device. Its failure ends the start there, without a
    // second try in software.
    EXPECT_TRUE(g_factory.calls.empty());
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_STRNE(app.LastError(), "");
    EXPECT_NE(app.RunMessageLoop(), 0);  // nothing to run
}

TEST_F(Framework, NoWindowIsAFailureAfterTheSoftwareRetry) {
    // Stays in force for both attempts, so the retry fails as well.
    plat::script::SetWindowCreationFails(true);
    TestApp app;
    HResult hr = app.CreateWindowAndDevice();
    EXPECT_TRUE(Failed(hr));
    EXPECT_TRUE(app.UsingSoftwareRenderer());
    // The factory is asked after the window has been made, so neither attempt got as far as a
    // device.
    EXPECT_TRUE(g_factory.calls.empty());
    EXPECT_NE(std::string(app.LastError()).find("window"), std::string::npos);
}

TEST_F(Framework, HardwareDeviceFailureFallsBackToSoftware) {
    g_factory.failHardware = true;
    TestApp app;
    app.closeAfterFrames = 1;
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    // First the hardware device, then the software one, within the same CreateWindowAndDevice
    // call.
    EXPECT_EQ(g_factory.calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(app.UsingSoftwareRenderer());
    EXPECT_EQ(app.RunMessageLoop(), 0);
}

TEST_F(Framework, DeviceFailingEverywhereEndsStartUp) {
    g_factory.failHardware = true;
    g_factory.failSoftware = true;
    TestApp app;
    EXPECT_TRUE(Failed(app.CreateWindowAndDevice()));
    EXPECT_EQ(g_factory.calls, (std::vector<bool>{false, true}));
    // LastError keeps the reason of the last attempt, not that of the hardware device.
    EXPECT_NE(std::string(app.LastError()).find("no software device"), std::string::npos);
    // No device, so no objects were created and there is nothing to release; OnCleanup does not
    // run either.
    EXPECT_EQ(app.log, Seq({"constructor", "init"}));
    EXPECT_EQ(app.GetWindow(), nullptr);
}

TEST_F(Framework, DeviceObjectsFailingAreReleasedAndRetriedOnce) {
    TestApp app;
    app.failCreateObjects = 2;
    EXPECT_TRUE(Failed(app.CreateWindowAndDevice()));
    // A failed create is followed by a release, so that whatever was made before the failure can
    // go while the device is still there. The retry gets a new device but no second OnInit.
    EXPECT_EQ(app.log, Seq({"constructor", "init", "create(window)", "release", "create(window)", "release"}));
    EXPECT_EQ(g_factory.calls, (std::vector<bool>{false, true}));

    TestApp second;
    second.failCreateObjects = 1;
    // Clears the calls left by the first application.
    g_factory = FactoryScript{};
    EXPECT_EQ(second.CreateWindowAndDevice(), kOk);
    EXPECT_TRUE(second.UsingSoftwareRenderer());
}

// One box says it all, once: a retry on the software renderer that fails
// as well gives no warning before the error.
TEST_F(Framework, AStartThatFailsEverywhereSaysItOnceWithWhatToDo) {
    g_factory.failHardware = true;
    g_factory.failSoftware = true;
    TestApp app;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Failed(app.CreateWindowAndDevice()));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The first failure must stay quiet, as it is not known yet whether the software renderer will
    // do. The error comes after the second one and names the last reason.
    EXPECT_EQ(err.find(": warning: "), std::string::npos) << err;
    size_t error = err.find(": error: ");
    ASSERT_NE(error, std::string::npos) << err;
    // Searches on from behind the first match, so a second error message would be found.
    EXPECT_EQ(err.find(": error: ", error + 1), std::string::npos) << err;
    EXPECT_NE(err.find("needs an OpenGL 3.3 driver"), std::string::npos) << err;
    EXPECT_NE(err.find("Details: the graphics device could not be created: no software device."), std::string::npos)
        << err;
}

TEST_F(Framework, TheSoftwareRendererIsToldOnceItRuns) {
    g_factory.failHardware = true;
    TestApp app;
    app.closeAfterFrames = 1;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(app.CreateWindowAndDevice(), kOk);
    const std::string err = ::testing::internal::GetCapturedStderr();
    size_t warning = err.find(": warning: The graphics driver offers no OpenGL 3.3");
    ASSERT_NE(warning, std::string::npos) << err;
    // The warning comes once, when the software device is running, and carries the reason the
    // hardware one failed.
    EXPECT_EQ(err.find(": warning: ", warning + 1), std::string::npos) << err;
    EXPECT_NE(err.find("no hardware device"), std::string::npos) << err;
    EXPECT_EQ(err.find(": error: "), std::string::npos) << err;
    EXPECT_EQ(app.RunMessageLoop(), 0);
}

TEST(StartupFailure, TheTextSaysWhatFailedWhatToDoAndTheDetails) {
    struct Case {
        const char* reason;
        bool noDisplay;
        const char* head;
        const char* todo;
    } cases[] = {
        {"the window could not be created: Failed loading libGL.so.1: libGL.so.1: cannot open shared object "
         "file: No such file or directory",
         false, "the OpenGL library is not installed.", "apt install libgl1 libegl1 libgl1-mesa-dri"},
        {"the window could not be created: no OpenGL 3.3 core context: GLXBadFBConfig", false,
         "offers no OpenGL 3.3", "needs an OpenGL 3.3 driver"},
        {"the graphics device could not be created: OpenGL 3.3 is not available", false, "offers no OpenGL 3.3",
         "apt install libgl1-mesa-dri"},
        {"the game could not be initialised (error 0x8007000E)", false, "Quorvale cannot start.", "applog.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string text = StartupFailureText(c.reason, c.noDisplay);
        // rfind from position 0 can match at the very start only, so this checks the beginning of
        // the text.
        EXPECT_EQ(text.rfind("Quorvale cannot start", 0), 0u) << text;
        EXPECT_NE(text.find(c.head), std::string::npos) << text;
        EXPECT_NE(text.find(c.todo), std::string::npos) << text;
        // The reason is repeated unchanged after a blank line, and the function adds the full
        // stop.
        EXPECT_NE(text.find(std::string("\n\nDetails: ") + c.reason + "."), std::string::npos) << text;
    }
    // without a display the reason says where to start the game, once
    const char* noDisplay = "the X display ':9' could not be opened; start the game in a desktop session";
    // Here the reason itself completes the first sentence, and the exact comparison rules out a
    // Details paragraph that would repeat it.
    EXPECT_EQ(StartupFailureText(noDisplay, true), std::string("Quorvale cannot start: ") + noDisplay + ".");
}

}  // namespace
