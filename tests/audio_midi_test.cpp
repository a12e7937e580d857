// The music player: loading and finding tracks by exact name, playing with
// a repeat count, stopping, the end of a track as the rotation sees it, a
// start without an output, and a track heard through the disk audio driver.
#include "audio/midi.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/audio/audio_files.h"
#include "platform/clock.h"
#include "sound/sound.h"
#include "support/temp_dir.h"

using namespace audiotest;

namespace {

// Used both as file names and as lookup keys. Loading them in this order gives each track its
// array position as index, which the name test relies on.
const char* const kTracks[5] = {"Sound\\music_1.mid", "Sound\\music_2.mid", "Sound\\music_3.mid",
                                "Sound\\music_4.mid", "Sound\\music_5.mid"};
// The slack allowed when timing a track's end: 512 frames are about 12 ms at 44100 per second.
constexpr uint64_t kPeriod = 512;  // frames mixed at a time

// Writes five short tracks into a fresh folder for each test but loads none, so a test can start
// from an empty player. The player itself is one global shared by all tests, hence the shutdown
// after each.
class MidiPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseDummyAudio();
        if (plat::FindSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
        // 0.3 seconds each, a different note per track
        for (int i = 0; i < 5; ++i) {
            // 288 ticks last 0.3 s, so 960 ticks make a second.
            Bytes f = MidiFile({{0, 200, static_cast<uint8_t>(60 + i)}}, 288);
            ASSERT_TRUE(dir.Write("Sound/music_" + std::to_string(i + 1) + ".mid", std::string(f.begin(), f.end())));
        }
    }
    // GoogleTest runs this even when SetUp skipped, so ShutdownMidi must cope with a player that
    // was not started.
    void TearDown() override { Midi.ShutdownMidi(); }
    void LoadAll() {
        ASSERT_EQ(Midi.InitMidi(), 1);
        for (const char* t : kTracks) ASSERT_EQ(Midi.LoadMidiTrack(t), 1) << t;
    }
    qvtest::TempDir dir;
};

TEST_F(MidiPlayerTest, TracksAreFoundByTheirExactNames) {
    LoadAll();
    EXPECT_EQ(Midi.TrackCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Midi.FindMidiTrack(kTracks[i]), i);
    EXPECT_EQ(Midi.FindMidiTrack("sound\\music_1.mid"), -1) << "another case is another name";
    // The files are written with a forward slash and still load by their backslash names, but the
    // lookup compares the name as loaded.
    EXPECT_EQ(Midi.FindMidiTrack("Sound/music_1.mid"), -1);
    EXPECT_EQ(Midi.FindMidiTrack("music_1.mid"), -1);
    EXPECT_EQ(Midi.FindMidiTrack(""), -1);
    EXPECT_EQ(Midi.PlayMidiTrack("sound\\music_1.mid", 1), 0);
    EXPECT_EQ(Midi.IsMidiPlaying(), 0);
}

TEST_F(MidiPlayerTest, MissingOrBadFilesAreNotLoaded) {
    // The right four-byte signature with no valid header behind it: a loader that checked only the
    // signature would accept this.
    ASSERT_TRUE(dir.Write("Sound/bad.mid", "MThd but nothing after"));
    ASSERT_EQ(Midi.InitMidi(), 1);
    EXPECT_EQ(Midi.LoadMidiTrack("Sound\\missing.mid"), 0);
    EXPECT_EQ(Midi.LoadMidiTrack("Sound\\bad.mid"), 0);
    EXPECT_EQ(Midi.TrackCount(), 0);
    EXPECT_EQ(Midi.PlayMidiTrack("Sound\\missing.mid", 1), 0);
    EXPECT_NE(dir.Read("applog.htm").find("Loading music: 'Sound\\missing.mid' ... FAILED"), std::string::npos);
}

TEST_F(MidiPlayerTest, PlayStopAndIsPlaying) {
    LoadAll();
    EXPECT_EQ(Midi.IsMidiPlaying(), 0) << "before any start";
    EXPECT_EQ(Midi.PlayMidiTrack(kTracks[2], 1), 1);
    EXPECT_EQ(Midi.IsMidiPlaying(), 1);
    EXPECT_EQ(Midi.StopMidi(), 1);
    EXPECT_EQ(Midi.IsMidiPlaying(), 0);
    // A start while another plays replaces it.
    EXPECT_EQ(Midi.PlayMidiTrack(kTracks[0], 1), 1);
    EXPECT_EQ(Midi.PlayMidiTrack(kTracks[4], 1), 1);
    EXPECT_EQ(Midi.IsMidiPlaying(), 1);
    // One stop is enough after two starts: the replaced track does not resume.
    EXPECT_EQ(Midi.StopMidi(), 1);
    EXPECT_EQ(Midi.IsMidiPlaying(), 0);
}

// With repeats 1 the track plays twice; IsMidiPlaying turns 0 within one
// mixing period of the end, so the rotation can start the next track at once.
TEST_F(MidiPlayerTest, RepeatsPlayTheTrackAgainThenItEnds) {
    LoadAll();
    // One pass is 13230 frames. With repeats 3 the end is due after four passes, from 52920 to
    // below 53432 frames.
    const uint64_t pass = 44100 * 3 / 10;
    for (int repeats : {0, 1, 3}) {
        SCOPED_TRACE(repeats);
        // Read before the start, so a delay in starting can only lengthen the measured time and
        // never breaks the lower bound.
        uint64_t start = plat::MixedFrames();
        ASSERT_EQ(Midi.PlayMidiTrack(kTracks[1], repeats), 1);
        // Watches two passes beyond the expected end, so a track that repeats too often is caught.
        EndSeen seen = WatchEnd([] { return Midi.IsMidiPlaying() != 0; }, start, pass * (repeats + 3));
        EXPECT_GE(seen.firstEnded, pass * (repeats + 1)) << "all passes are played";
        EXPECT_LT(seen.lastPlaying, pass * (repeats + 1) + kPeriod) << "0 within a mixing period of the end";
        EXPECT_EQ(Midi.IsMidiPlaying(), 0);
        // The next track starts right away.
        ASSERT_EQ(Midi.PlayMidiTrack(kTracks[3], 0), 1);
        EXPECT_EQ(Midi.IsMidiPlaying(), 1);
        Midi.StopMidi();
    }
}

TEST_F(MidiPlayerTest, ShutdownLetsGoOfEverything) {
    LoadAll();
    Midi.PlayMidiTrack(kTracks[0], 1);
    // 0 is the normal result here, not a failure. Shutting down in mid-track also closes the
    // output and drops the tracks, which must be loaded again after the next InitMidi.
    EXPECT_EQ(Midi.ShutdownMidi(), 0);
    EXPECT_EQ(Midi.TrackCount(), 0);
    EXPECT_EQ(Midi.IsMidiPlaying(), 0);
    EXPECT_EQ(Midi.StopMidi(), 0);
    EXPECT_EQ(Midi.PlayMidiTrack(kTracks[0], 1), 0);
    EXPECT_FALSE(plat::OutputOpen());
    LoadAll();  // and starts again
    EXPECT_EQ(Midi.PlayMidiTrack(kTracks[0], 0), 1);
}

TEST(MidiNoDevice, MusicIsSilentAndNothingFails) {
    qvtest::TempDir dir;
    // A valid file, so the failed load below comes from the missing output and not from the data.
    Bytes f = MidiFile({{0, 200, 60}}, 288);
    ASSERT_TRUE(dir.Write("Sound/music_1.mid", std::string(f.begin(), f.end())));
    UseNoAudioDevice();
    EXPECT_EQ(Midi.InitMidi(), 0);
    EXPECT_EQ(Midi.LoadMidiTrack(kTracks[0]), 0);
    EXPECT_EQ(Midi.PlayMidiTrack(kTracks[0], 1), 0);
    EXPECT_EQ(Midi.StopMidi(), 0);
    EXPECT_EQ(Midi.IsMidiPlaying(), 0);
    EXPECT_EQ(Midi.ShutdownMidi(), 0);
    // Later tests need the dummy driver back. Only EXPECT checks follow the switch to no device,
    // so this line is reached even when one fails.
    UseDummyAudio();
}

TEST(MidiHeard, TrackReachesTheOutput) {
    if (plat::FindSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    qvtest::TempDir dir;
    Bytes f = MidiFile({{0, 240, 64}, {240, 240, 67}, {480, 240, 72}}, 800);
    ASSERT_TRUE(dir.Write("Sound/music_1.mid", std::string(f.begin(), f.end())));
    std::string out = dir.File("out.raw");
    UseDiskAudio(out);
    ASSERT_EQ(Midi.InitMidi(), 1);
    ASSERT_EQ(Midi.LoadMidiTrack(kTracks[0]), 1);
    uint64_t start = plat::MixedFrames();
    ASSERT_EQ(Midi.PlayMidiTrack(kTracks[0], 0), 1);
    while (Midi.IsMidiPlaying()) plat::SleepMs(5);
    // Shut down before the capture is read, so that the recording is complete.
    Midi.ShutdownMidi();
    UseDummyAudio();

    Capture heard(out);
    EXPECT_EQ(heard.Peak(0, start), 0);
    // Notes are timed from the first audible frame, since sound may begin later than the call to
    // play.
    const uint64_t begin = heard.Onset(start);
    ASSERT_LT(begin, heard.Frames()) << "something is heard";
    // Each of the three notes is heard.
    for (int note = 0; note < 3; ++note) {
        // Notes start 240 ticks apart, a quarter second or 11025 frames. Note 1 is checked from
        // 11466 to 19845 frames after the onset, which ends before note 2 begins at 22050.
        uint64_t at = begin + static_cast<uint64_t>(note) * 44100 / 4;
        EXPECT_GT(heard.Peak(at + 441, at + 44100 / 5), 1000) << "note " << note;
    }
}

}  // namespace
