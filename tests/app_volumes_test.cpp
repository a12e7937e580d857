// The options' volumes heard as a player hears them: the whole application
// on the scripted window with the shipped data set, its sound captured by
// SDL's disk audio driver. The effects slider scales the sounds of play and
// of the menus, the music slider the MIDI music; both while the slider is
// dragged, both from config.ini at start, and the check boxes silence them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_application.h"
#include "audio/midi.h"
#include "audio/sound_manager.h"
#include "audio/wave_bank.h"
#include "core/settings.h"
#include "core/shell.h"
#include "fixtures/app/app_driver.h"
#include "fixtures/audio/audio_files.h"
#include "game/session.h"
#include "game/update.h"
#include "gfx/device_record.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_script.h"
#include "sound/sound.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/menu.h"
#include "ui/menus.h"

namespace fs = std::filesystem;
using namespace audiotest;

namespace {

// Real time (the scripted clock only moves when told): the mixer plays on.
void Wait(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

void WaitMixed(uint64_t frames) {
    const uint64_t start = plat::MixedFrames();
    for (int i = 0; i < 3000 && plat::MixedFrames() - start < frames; ++i) Wait(2);
}

class AppVolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path()));
        capture = dir.File("heard.raw");
        UseDiskAudio(capture);
    }
    void TearDown() override {
        apptest::CloseApplication(app);
        UseDummyAudio();
    }

    void Start(const std::string& options) {
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\n" + options);
        apptest::StartApplication(app);
    }
    // Frames on the options screen: the menu is drawn (the sliders get their size).
    void Frame(float t) {
        plat::script::SetClock(static_cast<uint32_t>(t * 1000));
        app->OnUpdate(t);
        app->OnRender();
    }
    void Send(uint32_t message, uint32_t p1 = 0, int32_t p2 = 0) {
        app->HandleMessage(app->GetWindow(), message, p1, p2);
    }
    const MenuSlider& Slider(const char* name) {
        for (int i = 0; i < MenuOptions.sliderCount; ++i)
            if (MenuOptions.sliders[i].name == name) return MenuOptions.sliders[i];
        ADD_FAILURE() << "no slider " << name;
        return MenuOptions.sliders[0];
    }
    // Drags the slider's thumb to `value` with the left button held, as the
    // player does: a press on the track, moves, and the release.
    void Drag(const char* name, float value) {
        CurrentScreen = SCREEN_OPTIONS;
        Frame(time += 0.02f);
        const MenuSlider& s = Slider(name);
        ASSERT_GT(s.trackWidth, 0.0f) << "drawn";
        const float left = s.xc - s.trackWidth / 2;
        const int y = static_cast<int>(s.yc * 600);
        // the track's border pixels do not hit: its ends are the first and last pixels that do
        int first = 800, last = -1;
        for (int x = 0; x < 800; ++x)
            if (HitSlider(s, x, y) >= 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        ASSERT_LE(first, last);
        auto xAt = [&](float v) {
            int x = static_cast<int>(std::lround((left + v * s.trackWidth) * 800));
            return x < first ? first : (x > last ? last : x);
        };
        const float from = s.value;
        plat::script::MoveMouse(xAt(from), y);
        plat::ClearMessages();
        plat::script::SetKeyHeld(Vk::LButton, true);
        Send(Msg::LButtonDown, kMouseLButton, MakePointParam(xAt(from), y));
        for (int step = 1; step <= 4; ++step) {
            const int x = xAt(from + (value - from) * step / 4);
            plat::script::MoveMouse(x, y);
            plat::ClearMessages();
            Send(Msg::MouseMove, kMouseLButton, MakePointParam(x, y));
        }
        plat::script::SetKeyHeld(Vk::LButton, false);
        Send(Msg::LButtonUp, 0, MakePointParam(xAt(value), y));
        EXPECT_NEAR(s.value, value, 0.011f) << name;
    }
    void ClickCheckBox(const char* name) {
        CurrentScreen = SCREEN_OPTIONS;
        Frame(time += 0.02f);
        for (int i = 0; i < MenuOptions.buttonCount; ++i) {
            const MenuButton& b = MenuOptions.buttons[i];
            if (b.name != name) continue;
            const int x = static_cast<int>(b.xc * 800), y = static_cast<int>(b.yc * 600);
            plat::script::MoveMouse(x, y);
            plat::ClearMessages();
            Send(Msg::LButtonDown, kMouseLButton, MakePointParam(x, y));
            return;
        }
        ADD_FAILURE() << "no check box " << name;
    }
    // Plays a sound of play and lets it sound out; the frame it started at.
    uint64_t PlayEffect(const char* name) {
        WaitMixed(44100 / 5);  // the menu's own click sounds out first
        const uint64_t at = plat::MixedFrames();
        PlayGameSample(name);
        WaitMixed(44100 * 6 / 10);
        return at;
    }
    float Option(const char* key) {
        float v = -1;
        ReadSettingFloat("OPTIONS", key, &v);
        return v;
    }
    // Stops the application so the capture is complete, and reads it.
    Capture Heard() {
        app->HandleMessage(app->GetWindow(), Msg::Close, 0, 0);
        app.reset();
        return Capture(capture);
    }

    qvtest::TempDir dir;
    std::unique_ptr<Game_Application> app;
    std::string capture;
    float time = 0;
};

// The peak of an effect started at `at` (it lasts under 0.6 s).
int EffectPeak(const Capture& c, uint64_t at) { return c.Peak(at, at + 44100 * 6 / 10); }

TEST_F(AppVolumesTest, EffectsSliderScalesTheSoundsOfPlayWhileDragged) {
    Start("btnSound=1\r\nbtnMusic=0\r\nSfxVolume=1.0\r\n");
    ASSERT_GE(FindSample("collect.wav"), 1);
    const uint64_t full = PlayEffect("collect.wav");
    Drag("SfxVolume", 0.5f);
    EXPECT_NEAR(Option("SfxVolume"), 0.5f, 0.01f) << "kept in config.ini";
    const uint64_t half = PlayEffect("collect.wav");
    const uint64_t death = PlayEffect("mondeath.wav");
    Drag("SfxVolume", 0.0f);
    const uint64_t zero = PlayEffect("collect.wav");
    Drag("SfxVolume", 0.5f);
    ClickCheckBox("btnSound");  // off
    ASSERT_EQ(SoundEnabled, 0);
    const uint64_t off = PlayEffect("collect.wav");
    ClickCheckBox("btnSound");  // on again: at the slider's volume
    ASSERT_EQ(SoundEnabled, 1);
    const uint64_t on = PlayEffect("collect.wav");
    const uint64_t deathOn = PlayEffect("mondeath.wav");
    Capture heard = Heard();

    const int fullPeak = EffectPeak(heard, full);
    ASSERT_GT(fullPeak, 3000);
    EXPECT_NEAR(double(EffectPeak(heard, half)) / fullPeak, 0.5, 0.03);
    EXPECT_GT(EffectPeak(heard, death), 1000) << "every effect, not only one";
    EXPECT_EQ(EffectPeak(heard, zero), 0) << "the slider at 0 is silence";
    EXPECT_EQ(EffectPeak(heard, off), 0) << "the check box off is silence";
    EXPECT_NEAR(double(EffectPeak(heard, on)) / fullPeak, 0.5, 0.03) << "on again at the slider's volume";
    EXPECT_NEAR(double(EffectPeak(heard, deathOn)) / EffectPeak(heard, death), 1.0, 0.03);
}

TEST_F(AppVolumesTest, EffectsVolumeOfConfigIsHeardFromTheStart) {
    Start("btnSound=1\r\nbtnMusic=0\r\nSfxVolume=0.25\r\n");
    const uint64_t quarter = PlayEffect("collect.wav");
    Drag("SfxVolume", 1.0f);
    const uint64_t full = PlayEffect("collect.wav");
    Capture heard = Heard();
    EXPECT_NEAR(double(EffectPeak(heard, quarter)) / EffectPeak(heard, full), 0.25, 0.03);
}

// The menus' sounds follow the same slider: the click of a check box.
TEST_F(AppVolumesTest, MenuSoundsFollowTheEffectsSlider) {
    Start("btnSound=1\r\nbtnMusic=0\r\nSfxVolume=1.0\r\nbtnJoystick=0\r\n");
    auto click = [&] {
        WaitMixed(44100 / 5);
        const uint64_t at = plat::MixedFrames();
        ClickCheckBox("btnJoystick");
        WaitMixed(44100 / 2);
        return at;
    };
    const uint64_t full = click();
    Drag("SfxVolume", 0.5f);
    const uint64_t half = click();
    Drag("SfxVolume", 0.0f);
    const uint64_t zero = click();
    Capture heard = Heard();
    const int fullPeak = heard.Peak(full, full + 44100 / 2);
    ASSERT_GT(fullPeak, 1000);
    EXPECT_NEAR(double(heard.Peak(half, half + 44100 / 2)) / fullPeak, 0.5, 0.05);
    EXPECT_EQ(heard.Peak(zero, zero + 44100 / 2), 0);
}

class AppMusicVolumeTest : public AppVolumesTest {
protected:
    void SetUp() override {
        if (plat::FindSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
        AppVolumesTest::SetUp();
    }
    // The first track from its start, for a second; the frame it started at.
    uint64_t PlayFirstTrack() {
        Midi.StopMidi();
        WaitMixed(44100 / 5);
        const uint64_t at = plat::MixedFrames();
        EXPECT_EQ(Midi.PlayMidiTrack("Sound\\music_1.mid", 0), 1);
        WaitMixed(44100);
        return at;
    }
};

TEST_F(AppMusicVolumeTest, MusicSliderScalesTheMusicWhileDragged) {
    Start("btnSound=0\r\nbtnMusic=1\r\nMusicVolume=1.0\r\n");
    ASSERT_EQ(Midi.TrackCount(), 5);
    const uint64_t full = PlayFirstTrack();
    Drag("MusicVolume", 0.5f);
    EXPECT_NEAR(Option("MusicVolume"), 0.5f, 0.01f) << "kept in config.ini";
    const uint64_t half = PlayFirstTrack();
    // dragged to 0 while the track plays
    Midi.StopMidi();
    WaitMixed(44100 / 5);
    const uint64_t playing = plat::MixedFrames();
    ASSERT_EQ(Midi.PlayMidiTrack("Sound\\music_1.mid", 0), 1);
    WaitMixed(44100 / 2);
    Drag("MusicVolume", 0.0f);
    const uint64_t dragged = plat::MixedFrames();
    WaitMixed(44100 / 2);
    Capture heard = Heard();

    // the same passage from its onset: its loudness, not its peak, which
    // moves by a tenth with the phase the synthesizer's chorus happens to be in
    auto loudness = [&](uint64_t at) {
        const uint64_t on = heard.Onset(at);
        return heard.Rms(on, on + 44100 * 8 / 10);
    };
    const uint64_t fullOn = heard.Onset(full);
    ASSERT_GT(heard.Peak(fullOn, fullOn + 44100 * 8 / 10), 2000);
    EXPECT_NEAR(loudness(half) / loudness(full), 0.5, 0.03);
    EXPECT_GT(heard.Peak(playing, dragged), 500);
    EXPECT_EQ(heard.Peak(dragged + 1024, dragged + 44100 / 2), 0) << "silent at once";
}

TEST_F(AppMusicVolumeTest, MusicVolumeOfConfigAndTheCheckBox) {
    // music volume 0 in config.ini: the rotation's tracks are silent from the start
    Start("btnSound=0\r\nbtnMusic=1\r\nMusicVolume=0\r\n");
    const uint64_t start = plat::MixedFrames();
    for (int i = 1; i <= 30; ++i) Frame(time += 0.05f);  // the rotation starts a track
    EXPECT_EQ(Midi.IsMidiPlaying(), 1);
    WaitMixed(44100 / 2);
    const uint64_t silentEnd = plat::MixedFrames();
    Drag("MusicVolume", 0.8f);
    WaitMixed(44100 / 2);
    const uint64_t loudEnd = plat::MixedFrames();
    ClickCheckBox("btnMusic");  // off: silence
    ASSERT_EQ(MusicEnabled, 0);
    EXPECT_EQ(Midi.IsMidiPlaying(), 0);
    const uint64_t offAt = plat::MixedFrames();
    for (int i = 1; i <= 30; ++i) Frame(time += 0.05f);  // no rotation while off
    WaitMixed(44100 / 2);
    const uint64_t offEnd = plat::MixedFrames();
    ClickCheckBox("btnMusic");  // on again, at the slider's volume
    for (int i = 1; i <= 30; ++i) Frame(time += 0.05f);
    EXPECT_EQ(Midi.IsMidiPlaying(), 1);
    WaitMixed(44100 / 2);
    const uint64_t onEnd = plat::MixedFrames();
    Capture heard = Heard();
    EXPECT_EQ(heard.Peak(start, silentEnd), 0);
    EXPECT_GT(heard.Peak(silentEnd + 1024, loudEnd), 500);
    EXPECT_EQ(heard.Peak(offAt + 1024, offEnd), 0);
    EXPECT_GT(heard.Peak(offEnd, onEnd), 500);
}

}  // namespace
