// The game's own sound files as the audio modules read them: every wave file
// of the data set loads into the bank with its name, the menu sounds load in
// the sound manager, "sound.ini" gives its events, and the five music tracks
// load and play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "audio/midi.h"
#include "audio/sound_manager.h"
#include "audio/wave_bank.h"
#include "core/shell.h"
#include "fixtures/audio/audio_files.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "sound/sound.h"
#include "support/temp_dir.h"

using namespace audiotest;

namespace {

#ifdef QV_GAME_DIR
const std::string kGame = QV_GAME_DIR;

class AudioDataSet : public ::testing::Test {
protected:
    void SetUp() override {
        UseDummyAudio();
        if (!plat::FileExists((kGame + "/sound.ini").c_str())) GTEST_SKIP() << "the data set is not built";
        // The game's names ("Sound\\...") are relative to its folder; the log stays here.
        ASSERT_EQ(symlink((kGame + "/Sound").c_str(), dir.File("Sound").c_str()), 0);
        Bytes ini = ReadFile(kGame + "/sound.ini");
        ASSERT_TRUE(dir.Write("sound.ini", std::string(ini.begin(), ini.end())));
    }
    qvtest::TempDir dir;  // the log goes here
};

TEST_F(AudioDataSet, EveryWaveFileLoadsUnderItsName) {
    SoundEnabled = 1;
    ASSERT_EQ(InitWaveBank(nullptr), 0);
    LoadWaveFolder("Sound\\");
    std::vector<std::string> files = plat::ListFiles("Sound\\*.wav");
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(WaveSampleCount, static_cast<int>(files.size()));
    for (const std::string& f : files) EXPECT_GE(FindSample(f.c_str()), 1) << f << " did not load";
    for (const char* played : {"arrive.wav", "death.wav", "gameover.wav", "gamecomp.wav", "level.wav",
                               "timeout.wav", "collect.wav", "getbonus.wav", "killbonus.wav", "mondeath.wav",
                               "monsters.wav", "bridge.wav", "choose.wav", "change.wav"}) {
        int i = FindSample(played);
        EXPECT_GE(i, 1) << played;
        if (i >= 1) {
            EXPECT_EQ(PlaySample(i, 0), 1) << played;
        }
    }
    ReleaseWaveBank();
}

TEST_F(AudioDataSet, MenuSoundsAndEventsLoad) {
    ASSERT_EQ(SoundManager.InitSoundManager(), 1);
    int sections = static_cast<int>(plat::ProfileSectionNames((kGame + "/sound.ini").c_str()).size());
    EXPECT_EQ(SoundManager.EventCount(), std::min(sections, MAX_SOUND_EVENTS));
    int click = SoundManager.FindOrLoadSound("Sound\\menu_click.wav");
    int over = SoundManager.FindOrLoadSound("Sound\\menu_over.wav");
    EXPECT_GE(click, 0);
    EXPECT_GE(over, 0);
    EXPECT_EQ(SoundManager.PlayEntry(click, 0, 1.0f), 1);
    SoundManager.FreeMusicManager();
}

TEST_F(AudioDataSet, TheFiveTracksLoadAndPlay) {
    if (plat::FindSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_EQ(Midi.InitMidi(), 1);
    for (int i = 1; i <= 5; ++i) {
        std::string name = "Sound\\music_" + std::to_string(i) + ".mid";
        ASSERT_EQ(Midi.LoadMidiTrack(name.c_str()), 1) << name;
        EXPECT_EQ(Midi.PlayMidiTrack(name.c_str(), 1), 1) << name;
        EXPECT_EQ(Midi.IsMidiPlaying(), 1) << name;
    }
    Midi.ShutdownMidi();
}
#endif

}  // namespace
