// The audio output: static buffers, samples with their playback limit,
// channels, MIDI playback and its end, and what really reaches the output
// (captured with SDL's disk driver).
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "fixtures/audio/audio_files.h"
#include "formats/midi.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

using namespace audiotest;

namespace {

// A constant level: overlapping voices add up exactly, so the captured peak
// tells how many sounded at once.
Bytes DcPcm(int frames, double level) {
    // Each sample takes two little-endian bytes and rounds to the nearest step, so level 0.25
    // gives 8191.75 and is stored as 8192, and 0.1 is stored as 3277. The level has to stay within
    // -1 to 1, or the cast to 16 bits would change it.
    Bytes b;
    for (int i = 0; i < frames; ++i) Le16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(level * 32767))));
    return b;
}
// Uncompressed 16-bit mono: 2 bytes a frame, hence 44100 * 2 = 88200 bytes a second. With one
// channel, the frame count given to DcPcm is also the buffer's length in frames.
constexpr plat::WaveFormat kMono44{1, 1, 44100, 88200, 2, 16, 0};

// Counts from the frames already mixed at the call, not from the opening of the output. After 2000
// sleeps of 2 ms it gives up and returns without reporting anything, so a stalled output shows up
// in the checks that follow and not as a hang.
void WaitMixed(uint64_t frames) {
    uint64_t start = plat::MixedFrames();
    for (int i = 0; i < 2000 && plat::MixedFrames() - start < frames; ++i) plat::SleepMs(2);
}

// Tests write through dir.File() but load by bare name, so they depend on a bare name being found
// in this directory. The member is destroyed after TearDown, which means the output is closed
// before the directory goes.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver has to be chosen before the output is opened, because the opening is what
        // picks it up.
        UseDummyAudio();
        ASSERT_TRUE(plat::OpenOutput());
    }
    void TearDown() override { plat::CloseOutput(); }
    qvtest::TempDir dir;
};

// The buffer lasts a full second, so each playing state seen here comes from a call and not from
// the sound running out. This test sees just the playing flag; that a second start adds no second
// voice is measured in OneVoicePerBufferAndFivePlaybacksPerSampleAreHeard.
TEST_F(SoundTest, StaticBufferHasOneVoiceThatANewStartCuts) {
    Bytes pcm = DcPcm(44100, 0.2);
    plat::BufferHandle b = plat::CreateStaticBuffer(kMono44, pcm.data(), static_cast<uint32_t>(pcm.size()));
    ASSERT_NE(b, 0u);
    EXPECT_FALSE(plat::StaticBufferPlaying(b));
    EXPECT_TRUE(plat::PlayStaticBuffer(b, false));
    EXPECT_TRUE(plat::StaticBufferPlaying(b));
    EXPECT_TRUE(plat::PlayStaticBuffer(b, false));
    EXPECT_TRUE(plat::StaticBufferPlaying(b));
    EXPECT_TRUE(plat::StopStaticBuffer(b));
    EXPECT_FALSE(plat::StaticBufferPlaying(b));
    plat::ReleaseStaticBuffer(b);
    EXPECT_FALSE(plat::PlayStaticBuffer(b, false));  // released
}

TEST_F(SoundTest, StaticBufferRefusesWhatItCannotPlay) {
    Bytes pcm = DcPcm(100, 0.2);
    // The sizes are whole frames for the bad formats, so the format alone is the reason for the
    // refusal: 198 bytes are 33 frames of 6, 192 are 8 frames of 24. In the last two cases the
    // format is good and the size is what fails. No size may exceed the 200 bytes that pcm holds.
    struct Case {
        const char* what;
        plat::WaveFormat format;
        uint32_t size;
    } cases[] = {
        {"compressed format", {2, 1, 44100, 88200, 2, 16, 0}, 200},
        {"12-bit", {1, 1, 44100, 88200, 2, 12, 0}, 200},
        {"16-bit float", {3, 1, 44100, 88200, 2, 16, 0}, 200},
        {"extensible, unknown sub-format", {0xFFFE, 1, 44100, 88200, 2, 16, 22, 0}, 200},
        {"extensible, compressed sub-format", {0xFFFE, 1, 44100, 88200, 2, 16, 22, 2}, 200},
        {"three channels", {1, 3, 44100, 264600, 6, 16, 0}, 198},
        {"six channels of float", {3, 6, 44100, 1058400, 24, 32, 0}, 192},
        {"rate 0", {1, 1, 0, 0, 2, 16, 0}, 200},
        {"less than one frame", kMono44, 1},
        {"no data", kMono44, 0},
    };
    // Handle 0 is the refusal, so a real buffer must not get that number.
    for (const Case& c : cases) EXPECT_EQ(plat::CreateStaticBuffer(c.format, pcm.data(), c.size), 0u) << c.what;
}

TEST_F(SoundTest, LoopingBufferGoesOnUntilStopped) {
    Bytes pcm = DcPcm(441, 0.2);  // 10 ms
    plat::BufferHandle once = plat::CreateStaticBuffer(kMono44, pcm.data(), static_cast<uint32_t>(pcm.size()));
    plat::BufferHandle loop = plat::CreateStaticBuffer(kMono44, pcm.data(), static_cast<uint32_t>(pcm.size()));
    ASSERT_TRUE(plat::PlayStaticBuffer(once, false));
    ASSERT_TRUE(plat::PlayStaticBuffer(loop, true));
    // 8820 frames are 0.2 s, twenty times the buffer's length. That is ample for the single
    // playback to end, while the loop has to have wrapped many times to be still playing.
    WaitMixed(44100 / 5);
    EXPECT_FALSE(plat::StaticBufferPlaying(once));
    EXPECT_TRUE(plat::StaticBufferPlaying(loop));
    plat::StopStaticBuffer(loop);
    EXPECT_FALSE(plat::StaticBufferPlaying(loop));
}

TEST_F(SoundTest, SampleSoundsAtMostItsLimitAndTakesOverTheOldest) {
    // The count of 5 below holds while no playback has run out, so the sound must outlast the
    // whole sequence of starts.
    ASSERT_TRUE(WriteFile(dir.File("long.wav"), SimpleWave({1, 16, 22050}, 44100)));
    plat::SampleHandle s = plat::SampleLoad("long.wav", 5);
    ASSERT_NE(s, 0u);
    std::vector<plat::ChannelHandle> started;
    for (int i = 0; i < 5; ++i) {
        // SampleGetChannel picks a playback and ChannelPlay starts it. The two are used in pairs
        // here, since a channel that was fetched but not started would still be free and could be
        // handed out again.
        plat::ChannelHandle ch = plat::SampleGetChannel(s);
        ASSERT_NE(ch, 0u);
        for (plat::ChannelHandle other : started) EXPECT_NE(ch, other) << "a free playback is used first";
        ASSERT_TRUE(plat::ChannelPlay(ch, false));
        started.push_back(ch);
    }
    EXPECT_EQ(plat::SamplePlayingCount(s), 5);
    // The sixth and seventh starts take over the first and second playbacks.
    plat::ChannelHandle sixth = plat::SampleGetChannel(s);
    // With five playing, the one started longest ago is handed out. Starting it again makes it the
    // youngest, which is why the next request gives started[1] and not started[0] once more.
    EXPECT_EQ(sixth, started[0]);
    plat::ChannelPlay(sixth, false);
    EXPECT_EQ(plat::SampleGetChannel(s), started[1]);
    plat::ChannelPlay(started[1], false);
    // A takeover restarts an existing playback, so seven starts still leave five sounding.
    EXPECT_EQ(plat::SamplePlayingCount(s), 5);

    EXPECT_TRUE(plat::SampleStop(s));
    EXPECT_EQ(plat::SamplePlayingCount(s), 0);
    plat::SampleFree(s);
    EXPECT_EQ(plat::SampleGetChannel(s), 0u);
    // The channel handles belong to the sample and end with it, so callers may keep them past
    // SampleFree and get a plain refusal.
    EXPECT_FALSE(plat::ChannelPlay(started[2], false)) << "channels of a freed sample are gone";
}

// The second load may land in the place the first one left. A handle must therefore differ from
// the earlier one for the same place, or a caller holding the old handle would control a
// stranger's sound.
TEST_F(SoundTest, FreedHandlesStayInvalidWhenTheSlotIsReused) {
    ASSERT_TRUE(WriteFile(dir.File("a.wav"), SimpleWave({1, 16, 22050}, 2205)));
    plat::SampleHandle first = plat::SampleLoad("a.wav", 2);
    plat::ChannelHandle firstCh = plat::SampleGetChannel(first);
    plat::SampleFree(first);
    plat::SampleHandle second = plat::SampleLoad("a.wav", 2);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(plat::SampleGetChannel(first), 0u);
    // -1 marks a dead channel. It lies outside 0 to 100, so it cannot be mistaken for a muted one.
    EXPECT_EQ(plat::ChannelGetVolume(firstCh), -1);
    EXPECT_FALSE(plat::SampleStop(first));
}

// A volume out of range is moved to the nearer limit and the call still succeeds: 150 reads back
// as 100, and -5 as 0. Callers read the volume back to learn what was really set.
TEST_F(SoundTest, ChannelVolumeIsKeptInRange) {
    ASSERT_TRUE(WriteFile(dir.File("a.wav"), SimpleWave({2, 8, 11025}, 1000)));
    plat::SampleHandle s = plat::SampleLoad("a.wav", 1);
    plat::ChannelHandle ch = plat::SampleGetChannel(s);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(plat::ChannelGetVolume(ch), 100);
    struct {
        int set, read;
    } cases[] = {{75, 75}, {0, 0}, {150, 100}, {-5, 0}, {100, 100}};
    for (auto c : cases) {
        EXPECT_TRUE(plat::ChannelSetVolume(ch, c.set));
        EXPECT_EQ(plat::ChannelGetVolume(ch), c.read) << c.set;
    }
}

// A stream is itself a channel: StreamCreateFile returns a channel handle, and the calls for
// volume, play and stop work on it directly, with no SampleGetChannel in between. StreamFree ends
// the handle.
TEST_F(SoundTest, SamplesAndStreamsLoadFromWaveAndOggVorbis) {
    ASSERT_TRUE(WriteFile(dir.File("a.wav"), SimpleWave({1, 16, 22050}, 1000)));
    std::string ogg = std::string(QV_FIXTURES) + "/audio/tone.ogg";
    plat::SampleHandle w = plat::SampleLoad("a.wav", 5);
    plat::SampleHandle o = plat::SampleLoad(ogg.c_str(), 5);
    EXPECT_NE(w, 0u);
    EXPECT_NE(o, 0u);
    plat::ChannelHandle stream = plat::StreamCreateFile(ogg.c_str());
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(plat::ChannelSetVolume(stream, 40));
    EXPECT_TRUE(plat::ChannelPlay(stream, false));
    EXPECT_TRUE(plat::ChannelPlaying(stream));
    EXPECT_TRUE(plat::ChannelStop(stream));
    EXPECT_FALSE(plat::ChannelPlaying(stream));
    plat::StreamFree(stream);
    EXPECT_FALSE(plat::ChannelPlay(stream, false));
}

TEST_F(SoundTest, BadSoundFilesLoadNothingAndCloseTheirFiles) {
    ASSERT_TRUE(dir.Write("junk.wav", "this is not a sound file at all, just words"));
    ASSERT_TRUE(WriteFile(dir.File("empty.ogg"), {}));
    // Counted after the files are written and compared at the end, so a load that fails halfway
    // and leaves its file open shows as a higher number.
    int files = OpenFileCount();
    EXPECT_EQ(plat::SampleLoad("junk.wav", 5), 0u);
    EXPECT_EQ(plat::SampleLoad("empty.ogg", 5), 0u);
    EXPECT_EQ(plat::SampleLoad("missing.wav", 5), 0u);
    EXPECT_EQ(plat::StreamCreateFile("junk.wav"), 0u);
    EXPECT_EQ(plat::SampleLoad("junk.wav", 0), 0u);
    EXPECT_EQ(OpenFileCount(), files);
}

// A plain TEST without the fixture, because SoundTest would have opened the output first.
TEST(SoundNoDevice, EverythingIsAHarmlessNoOp) {
    qvtest::TempDir dir;
    UseNoAudioDevice();
    EXPECT_FALSE(plat::OpenOutput());
    EXPECT_FALSE(plat::OutputOpen());
    // The files are well formed, so the zero handles below come from the missing output and not
    // from bad input.
    ASSERT_TRUE(WriteFile(dir.File("a.wav"), SimpleWave({1, 16, 22050}, 1000)));
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 240, 60}}, 480)));
    Bytes pcm = DcPcm(100, 0.2);
    EXPECT_EQ(plat::CreateStaticBuffer(kMono44, pcm.data(), 200), 0u);
    EXPECT_EQ(plat::SampleLoad("a.wav", 5), 0u);
    EXPECT_EQ(plat::StreamCreateFile("a.wav"), 0u);
    EXPECT_FALSE(plat::OpenMidi());
    EXPECT_EQ(plat::MidiLoad("a.mid"), 0u);
    EXPECT_FALSE(plat::MidiPlaying(0));
    EXPECT_FALSE(plat::MidiStop());
    // Closing after an opening that failed must not upset the count of openings, since the opening
    // that follows has to succeed.
    plat::CloseOutput();
    UseDummyAudio();
    EXPECT_TRUE(plat::OpenOutput()) << "a later opening may succeed";
    plat::CloseOutput();
}

TEST(SoundOutput, CountedOpeningsShareOneOutput) {
    UseDummyAudio();
    ASSERT_TRUE(plat::OpenOutput());
    ASSERT_TRUE(plat::OpenOutput());
    Bytes pcm = DcPcm(100, 0.2);
    plat::BufferHandle b = plat::CreateStaticBuffer(kMono44, pcm.data(), 200);
    // Two openings less one close leave the output open, so the buffer made before this close
    // still plays. The second close takes the count to zero and ends the output together with the
    // buffer.
    plat::CloseOutput();
    EXPECT_TRUE(plat::OutputOpen());
    EXPECT_TRUE(plat::PlayStaticBuffer(b, false));
    plat::CloseOutput();
    EXPECT_FALSE(plat::OutputOpen());
    EXPECT_FALSE(plat::PlayStaticBuffer(b, false));
    plat::CloseOutput();  // one too many does no harm
}

// The order is QUORVALE_SOUNDFONT, then the entries of SDL_SOUNDFONTS, then the system's folders.
// A name that does not exist is passed over in favour of the next candidate. The files hold a
// single letter, so the search goes by the file being there and does not look at its content.
TEST(SoundFont, ChosenFromTheEnvironmentThenDebiansPlaces) {
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.Write("mine.sf2", "x"));
    ASSERT_TRUE(dir.Write("other.sf2", "x"));
    setenv("QUORVALE_SOUNDFONT", dir.File("mine.sf2").c_str(), 1);
    setenv("SDL_SOUNDFONTS", dir.File("other.sf2").c_str(), 1);
    EXPECT_EQ(plat::FindSoundfont(), dir.File("mine.sf2"));
    setenv("QUORVALE_SOUNDFONT", dir.File("missing.sf2").c_str(), 1);
    // The list is separated by semicolons. Its first entry is missing on purpose, so the search
    // has to go on to the second.
    setenv("SDL_SOUNDFONTS", (dir.File("gone.sf2") + ";" + dir.File("other.sf2")).c_str(), 1);
    EXPECT_EQ(plat::FindSoundfont(), dir.File("other.sf2"));
    setenv("QUORVALE_SOUNDFONT", dir.Path().c_str(), 1);  // a folder is no soundfont
    unsetenv("SDL_SOUNDFONTS");
    std::string found = plat::FindSoundfont();
    EXPECT_NE(found, dir.Path());
    // An empty result is allowed, because a machine may have no soundfont installed. The 11
    // compared characters are the length of "/usr/share/".
    if (!found.empty()) {
        EXPECT_EQ(found.compare(0, 11, "/usr/share/"), 0) << found;
    }
    // Variables outlive the test within the process. Left set, they would point the later MIDI
    // tests into a directory that is gone by then.
    unsetenv("QUORVALE_SOUNDFONT");
}

// ---- MIDI ----

class MidiTest : public SoundTest {
protected:
    // The output comes first because MIDI needs an open one, as SoundNoDevice shows. A skip here
    // leaves out the test body, but googletest still runs TearDown, so CloseMidi is also called
    // when OpenMidi was not.
    void SetUp() override {
        SoundTest::SetUp();
        if (plat::FindSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
        ASSERT_TRUE(plat::OpenMidi());
    }
    void TearDown() override {
        // The reverse of SetUp: the music has to be gone before the output it plays into is
        // closed.
        plat::CloseMidi();
        SoundTest::TearDown();
    }
};

TEST_F(MidiTest, LoadsStandardMidiFilesOnly) {
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 240, 60}}, 480)));
    // A wave file under a MIDI name: the content decides, not the extension.
    ASSERT_TRUE(WriteFile(dir.File("b.mid"), SimpleWave({1, 16, 22050}, 1000)));
    Bytes cut = MidiFile({{0, 240, 60}, {240, 240, 64}}, 960);
    // Dropping the last 6 bytes leaves the track chunk declaring more bytes than the file holds.
    cut.resize(cut.size() - 6);
    ASSERT_TRUE(WriteFile(dir.File("cut.mid"), cut));
    int files = OpenFileCount();
    EXPECT_NE(plat::MidiLoad("a.mid"), 0u);
    EXPECT_EQ(plat::MidiLoad("b.mid"), 0u);
    EXPECT_EQ(plat::MidiLoad("cut.mid"), 0u);
    EXPECT_EQ(plat::MidiLoad("missing.mid"), 0u);
    EXPECT_EQ(OpenFileCount(), files);
}

// The track ends at its last event, and with repeats it plays 1 + repeats
// passes; the end shows within one mixing period.
TEST_F(MidiTest, PlaysOnePassPerRepeatAndEndsAtItsLastEvent) {
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 120, 60}}, 288)));  // 0.3 s
    plat::MidiHandle t = plat::MidiLoad("a.mid");
    ASSERT_NE(t, 0u);
    // 0.3 s at 44100 frames a second is 13230 frames. With repeats = 2 the track plays three
    // passes, so the end is expected at 39690 frames.
    const uint64_t pass = 44100 * 3 / 10;
    for (int repeats : {0, 1, 2}) {
        SCOPED_TRACE(repeats);
        uint64_t start = plat::MixedFrames();
        ASSERT_TRUE(plat::MidiPlay(t, repeats));
        EXPECT_TRUE(plat::MidiPlaying(t));
        // Handle 0 asks whether anything at all is playing.
        EXPECT_TRUE(plat::MidiPlaying(0));
        // WatchEnd polls, so the true end lies somewhere between the last look that saw the track
        // playing and the first that saw it ended. Checking the later look against the lower bound
        // and the earlier look against the upper bound keeps a slow poll from failing the test.
        // The limit of ten passes ends the watch if the track does not stop.
        EndSeen seen = WatchEnd([&] { return plat::MidiPlaying(t); }, start, 10 * pass);
        EXPECT_GE(seen.firstEnded, pass * (repeats + 1)) << "not before its passes are played";
        EXPECT_LT(seen.lastPlaying, pass * (repeats + 1) + 512) << "not playing after them";
    }
}

// A file can declare a pass of millions of years (tempo 16.7 s a quarter
// note, one tick a quarter, 60,000 events 2^28 ticks apart): its length in
// output frames does not fit 64 bits. It counts as a track that plays on
// (before, the conversion was undefined and made it end at once, so the
// music rotation restarted every half second). The same bytes are in the
// MIDI fuzz corpus.
TEST_F(MidiTest, ATrackLongerThanAnyRunPlaysOn) {
    Bytes trk;
    // A tempo event with the largest 24-bit value, 16777215 microseconds a quarter note, then a
    // note on whose status 0x90 serves the events of the loop below.
    trk.insert(trk.end(), {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 1});
    // FF FF FF 7F is the largest delta time four bytes can hold, 268435455 ticks. At 6 bytes an
    // event the loop adds 360000 bytes.
    for (int i = 0; i < 60000; ++i) trk.insert(trk.end(), {0xFF, 0xFF, 0xFF, 0x7F, 60, 1});  // running status
    trk.insert(trk.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Format 0, one track, one tick a quarter note. The track's length follows and can be written
    // just once the track is complete.
    Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 'M', 'T', 'r', 'k'};
    Be32(f, static_cast<uint32_t>(trk.size()));
    Append(f, trk);
    ASSERT_TRUE(WriteFile(dir.File("long.mid"), f));
    const double seconds = formats::MidiFileSeconds(f.data(), f.size());
    // The constant is 2^64. One pass is about 2.7e14 seconds, or 1.19e19 frames, which still fits;
    // two passes make about 2.38e19 and do not. That is why the test needs a repeat.
    EXPECT_GT(seconds * 2 * 44100, 18446744073709551616.0);
    EXPECT_EQ(formats::MidiPassFrames(seconds, 2, 44100), UINT64_MAX);
    plat::MidiHandle t = plat::MidiLoad("long.mid");
    ASSERT_NE(t, 0u);
    ASSERT_TRUE(plat::MidiPlay(t, 1));
    // 8192 frames are sixteen times the 512 that the other tests allow for an end to show, so an
    // end computed as already past would be seen by now.
    WaitMixed(8192);
    EXPECT_TRUE(plat::MidiPlaying(t));
    EXPECT_TRUE(plat::MidiStop());
}

// Loading the same file twice gives two independent handles. One track plays at a time: starting b
// ends a, and MidiStop takes no handle because there is at most one to stop.
TEST_F(MidiTest, StartingAnotherTrackReplacesTheFirst) {
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 960, 60}}, 1920)));
    plat::MidiHandle a = plat::MidiLoad("a.mid");
    plat::MidiHandle b = plat::MidiLoad("a.mid");
    ASSERT_TRUE(plat::MidiPlay(a, 0));
    ASSERT_TRUE(plat::MidiPlay(b, 0));
    EXPECT_FALSE(plat::MidiPlaying(a));
    EXPECT_TRUE(plat::MidiPlaying(b));
    EXPECT_TRUE(plat::MidiStop());
    EXPECT_FALSE(plat::MidiPlaying(0));
    plat::MidiFree(a);
    EXPECT_FALSE(plat::MidiPlay(a, 0));
}

// A format-1 file: the tempo map in its first track (120 bpm, then 60 bpm
// from tick 480), the notes in the second with running status. One pass is
// 0.5 s + 240 ticks at 60 bpm = 1.0 s.
Bytes TwoTrackMidi() {
    Bytes tempo, notes;
    auto var = [](Bytes& b, uint32_t v) { VarLen(b, v); };
    var(tempo, 0);
    // 07 A1 20 is 500000 microseconds a quarter note, or 120 bpm. The second tempo, 0F 42 40, is
    // 1000000, or 60 bpm. This track ends at tick 480 while the notes go on to 720, so the length
    // of the file has to come from the longer track.
    tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    var(tempo, 480);
    tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
    var(tempo, 0);
    tempo.insert(tempo.end(), {0xFF, 0x2F, 0x00});
    var(notes, 0);
    notes.insert(notes.end(), {0xFF, 0x03, 0x04, 'l', 'e', 'a', 'd'});
    var(notes, 0);
    notes.insert(notes.end(), {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM on
    var(notes, 0);
    notes.insert(notes.end(), {0xC0, 0x00});
    var(notes, 0);
    notes.insert(notes.end(), {0x90, 60, 100});
    var(notes, 240);
    notes.insert(notes.end(), {60, 0});  // running status: note off by velocity 0
    // The previous event was at tick 240, so this note begins at 660: 0.5 s for the first 480
    // ticks and 180 / 480 s for the rest, 0.875 s in all. It also runs on the status 0x90 set
    // above.
    var(notes, 420);
    notes.insert(notes.end(), {67, 110});
    var(notes, 60);
    notes.insert(notes.end(), {67, 0});
    var(notes, 0);
    notes.insert(notes.end(), {0xFF, 0x2F, 0x00});
    Bytes f = {'M', 'T', 'h', 'd'};
    Be32(f, 6);
    Be16(f, 1);
    Be16(f, 2);
    // The division, 480 ticks a quarter note, applies to both tracks.
    Be16(f, 480);
    for (const Bytes* t : {&tempo, &notes}) {
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        Be32(f, static_cast<uint32_t>(t->size()));
        Append(f, *t);
    }
    return f;
}

// Ignoring the tempo track's second event would give 720 ticks at 120 bpm, 0.75 s or 33075 frames,
// and the first check would fail. Applying 60 bpm from the start would give 1.5 s and fail the
// second.
TEST_F(MidiTest, LengthFollowsTheTempoMapOfAllTracks) {
    ASSERT_TRUE(WriteFile(dir.File("two.mid"), TwoTrackMidi()));
    plat::MidiHandle t = plat::MidiLoad("two.mid");
    ASSERT_NE(t, 0u);
    uint64_t start = plat::MixedFrames();
    ASSERT_TRUE(plat::MidiPlay(t, 0));
    EndSeen seen = WatchEnd([&] { return plat::MidiPlaying(t); }, start, 44100 * 3);
    EXPECT_GE(seen.firstEnded, 44100u);
    EXPECT_LT(seen.lastPlaying, 44100u + 512);
}

// ---- reading standard MIDI files ----

// A file from raw track bodies: header (with `headerExtra` bytes more than
// its 6), any chunks before and after the tracks.
Bytes Smf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks, const Bytes& before = {},
          const Bytes& after = {}, uint16_t declaredTracks = 0, int headerExtra = 0) {
    // The declared track count is normally the real one. A nonzero declaredTracks overrides it,
    // for files whose header promises tracks they do not have.
    Bytes f = {'M', 'T', 'h', 'd'};
    Be32(f, static_cast<uint32_t>(6 + headerExtra));
    Be16(f, format);
    Be16(f, declaredTracks ? declaredTracks : static_cast<uint16_t>(tracks.size()));
    Be16(f, division);
    // The extra bytes follow the division and are counted in the header's length, so a reader must
    // use that length to find the first chunk. With 4 extra bytes it lies at offset 18 and not 14.
    f.insert(f.end(), static_cast<size_t>(headerExtra), 0x55);
    Append(f, before);
    for (const Bytes& t : tracks) {
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        Be32(f, static_cast<uint32_t>(t.size()));
        Append(f, t);
    }
    Append(f, after);
    return f;
}

Bytes AlienChunk(const char* id, size_t n) {
    // The identifier must have at least four characters. The chunk's length is honest, so a reader
    // can step over it without understanding it.
    Bytes c(id, id + 4);
    Be32(c, static_cast<uint32_t>(n));
    // The values run from 0x80 to 0xE3. A reader that strayed into the chunk would take them for
    // events instead of stopping at once.
    for (size_t i = 0; i < n; ++i) c.push_back(static_cast<uint8_t>(0x80 + i % 100));  // looks like status bytes
    return c;
}

// Events as delta + bytes.
Bytes Events(std::initializer_list<std::pair<uint32_t, Bytes>> evs) {
    Bytes b;
    for (const auto& e : evs) {
        VarLen(b, e.first);
        Append(b, e.second);
    }
    return b;
}

// Three notes of 0.25 s (at 120 bpm, 480 ticks a quarter: 240 ticks), one
// after another from the start; 0.75 s in all. The tracks of the table
// below are this with something added.
Bytes ThreeNotes(std::initializer_list<std::pair<uint32_t, Bytes>> extraFirst = {}) {
    // The extra events come first, and their delta times push the notes back: two events of 480
    // ticks add one second. Both forms of note off are mixed in, velocity 0 and 0x80. After the
    // explicit 0x80 the next note must state 0x90 again, since running status would make it
    // another note off.
    Bytes b = Events(extraFirst);
    Append(b, Events({{0, {0xC0, 0}},
                      {0, {0x90, 64, 110}},
                      {240, {64, 0}},  // running status
                      {0, {67, 110}},
                      {240, {0x80, 67, 0}},
                      {0, {0x90, 72, 110}},
                      {240, {72, 0}},
                      {0, {0xFF, 0x2F, 0x00}}}));
    return b;
}

// The seconds count for files that are accepted. For a refused file the reader's answer is checked
// against -1 instead.
struct MidiReadCase {
    const char* rule;
    Bytes file;
    bool ok;
    double seconds;
};

std::vector<MidiReadCase> MidiReadCases() {
    std::vector<MidiReadCase> c;
    c.push_back({"plain", Smf(0, 480, {ThreeNotes()}), true, 0.75});
    c.push_back({"alien chunk before the track", Smf(0, 480, {ThreeNotes()}, AlienChunk("XFIH", 300)), true, 0.75});
    c.push_back({"alien chunks between and after tracks",
                 [] {
                     Bytes tempo = Events({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xFF, 0x2F, 0x00}}});
                     Bytes f = Smf(1, 480, {tempo}, {}, AlienChunk("XFKM", 40));
                     Bytes t = ThreeNotes();
                     f.insert(f.end(), {'M', 'T', 'r', 'k'});
                     Be32(f, static_cast<uint32_t>(t.size()));
                     Append(f, t);
                     Append(f, AlienChunk("junk", 7));
                     // Smf wrote a count of one, but the second track was appended by hand. Byte
                     // 11 is the low byte of the track count: 8 bytes of chunk head, 2 of format,
                     // then the count.
                     f[11] = 2;  // two tracks
                     return f;
                 }(),
                 true, 0.75});
    c.push_back({"header longer than 6 bytes", Smf(0, 480, {ThreeNotes()}, {}, {}, 0, 4), true, 0.75});
    c.push_back({"F1 time code: one data byte", Smf(0, 480, {ThreeNotes({{0, {0xF1, 0x03}}, {0, {0xF1, 0x12}}})}), true, 0.75});
    c.push_back({"F2 song position: two", Smf(0, 480, {ThreeNotes({{0, {0xF2, 0x10, 0x20}}})}), true, 0.75});
    c.push_back({"F3 song select: one", Smf(0, 480, {ThreeNotes({{0, {0xF3, 0x05}}})}), true, 0.75});
    c.push_back({"F4 F5 F6 and F8..FE: none",
                 Smf(0, 480, {ThreeNotes({{0, {0xF4}}, {0, {0xF5}}, {0, {0xF6}}, {0, {0xF8}}, {0, {0xFA}}, {0, {0xFE}}})}),
                 true, 0.75});
    // The skipped messages still own their delta times: 480 + 480 ticks are 1 s before the first
    // note, so 0.75 s becomes 1.75 s.
    c.push_back({"stray system messages take their time along",
                 Smf(0, 480, {ThreeNotes({{480, {0xF1, 0x03}}, {480, {0xF8}}})}), true, 1.75});
    // Real-time bytes may stand between events without ending the running status, so 60, 0 is
    // still a note off at tick 960, which is 1.0 s.
    c.push_back({"a real-time byte keeps running status",
                 Smf(0, 480, {Events({{0, {0x90, 60, 100}}, {0, {0xF8}}, {960, {60, 0}}, {0, {0xFF, 0x2F, 0x00}}})}), true,
                 1.0});
    // After the meta event there is no status left to reuse, so the data byte 60 stands where a
    // status is required and the whole file is refused. The next two cases do the same with a
    // SysEx and a system common message.
    c.push_back({"meta cancels running status",
                 Smf(0, 480, {Events({{0, {0x90, 60, 100}}, {0, {0xFF, 0x01, 0x01, 'x'}}, {960, {60, 0}}, {0, {0xFF, 0x2F, 0x00}}})}),
                 false, 0});
    c.push_back({"SysEx cancels running status",
                 Smf(0, 480, {Events({{0, {0x90, 60, 100}}, {0, {0xF0, 0x01, 0xF7}}, {960, {60, 0}}, {0, {0xFF, 0x2F, 0x00}}})}),
                 false, 0});
    c.push_back({"system common cancels running status",
                 Smf(0, 480, {Events({{0, {0x90, 60, 100}}, {0, {0xF6}}, {960, {60, 0}}, {0, {0xFF, 0x2F, 0x00}}})}), false, 0});
    // The payload lengths here are not the usual ones for these types. They are stepped over by
    // their stated length, and the two-byte tempo must not take effect: the length stays at 0.75
    // s.
    c.push_back({"meta events the synthesizer would refuse are only read",
                 Smf(0, 480, {ThreeNotes({{0, {0xFF, 0x59, 0x03, 0, 0, 0}}, {0, {0xFF, 0x58, 0x02, 4, 2}},
                                          {0, {0xFF, 0x51, 0x02, 0x07, 0xA1}}, {0, {0xF7, 0x02, 0xF8, 0xFA}}})}),
                 true, 0.75});
    c.push_back({"tempo change", Smf(0, 480, {ThreeNotes({{0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}})}), true, 1.5});
    // An SMPTE division holds the negative frame rate in its high byte and the ticks per frame in
    // its low byte. 25 * 40 gives 1000 ticks a second whatever the tempo, so 720 ticks last 0.72
    // s. In the same way 1 fps with 100 ticks gives 7.2 s.
    c.push_back({"SMPTE 25 fps x 40", Smf(0, static_cast<uint16_t>((0x100 - 25) << 8 | 40), {ThreeNotes()}), true, 0.72});
    // found by fuzzing: at 1 frame a second the copy's tempo must still fit its 24 bits
    c.push_back({"SMPTE at 1 fps x 100", Smf(0, static_cast<uint16_t>(0xFF00 | 100), {ThreeNotes()}), true, 7.2});
    // The end event may be missing if the chunk itself is complete; the length is then that of the
    // last event, 480 ticks or 0.5 s.
    c.push_back({"a track without its end event", Smf(0, 480, {Events({{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}})}), true,
                 0.5});
    // The second delta time has the continuation bit set in four bytes and goes on into a fifth,
    // one more than the format allows.
    c.push_back({"a delta time of five bytes",
                 Smf(0, 480, {Bytes{0x00, 0x90, 60, 100, 0x81, 0x81, 0x81, 0x81, 0x00, 0xFF, 0x2F, 0x00}}), false, 0});
    // The 3 bytes cut off are exactly the end event. Unlike the track that simply lacks one, this
    // chunk still declares them, and the mismatch is what gets it refused.
    c.push_back({"a track chunk running past the end", [] {
                     Bytes f = Smf(0, 480, {ThreeNotes()});
                     f.resize(f.size() - 3);
                     return f;
                 }(),
                 false, 0});
    // The header declares one track, but the only chunk is an alien one, so skipping what is
    // unknown must not count as having found a track.
    c.push_back({"no track at all", Smf(0, 480, {}, AlienChunk("XFIH", 10), {}, 1), false, 0});
    c.push_back({"not a MIDI file", SimpleWave({1, 16, 22050}, 100), false, 0});
    return c;
}

// Walks a copy's tracks: every event must carry its status byte and be a
// channel message, a SysEx (F0) or a meta event (FF).
bool OnlyPlainEvents(const Bytes& f) {
    // Reads a number of up to four bytes, 7 bits each with the highest group first. It fails when
    // the track ends inside the number or a fourth byte still asks for more.
    auto var = [&](size_t& p, size_t end, uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4 && p < end; ++k) {
            uint8_t b = f[p++];
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    // Starts at 14 because the copy has the plain header: 4 bytes of name, 4 of length, 6 of body.
    for (size_t pos = 14; pos + 8 <= f.size();) {
        const size_t len = (size_t(f[pos + 4]) << 24) | (size_t(f[pos + 5]) << 16) | (f[pos + 6] << 8) | f[pos + 7];
        size_t p = pos + 8;
        const size_t end = p + len;
        while (p < end) {
            uint32_t v;
            if (!var(p, end, v) || p >= end) return false;
            const uint8_t st = f[p++];
            if (st == 0xFF) {
                if (p >= end) return false;
                // Steps over the meta event's type; the number after it is the payload's length.
                ++p;
                if (!var(p, end, v)) return false;
                p += v;
            } else if (st == 0xF0) {
                if (!var(p, end, v)) return false;
                p += v;
            } else if (st >= 0x80 && st < 0xF0) {
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
                // channel messages two.
                p += ((st & 0xF0) == 0xC0 || (st & 0xF0) == 0xD0) ? 1 : 2;
            } else {
                // Reached by a data byte, which would mean running status, and by F1 to FE, which
                // the copy must not contain.
                return false;
            }
        }
        // A payload or data byte that reached past the chunk's end leaves p beyond it, so the
        // lengths inside a track have to add up exactly.
        if (p != end) return false;
        pos = end;
    }
    return true;
}

// The length of one pass, and the synthesizer's copy: only a 6-byte header
// and track chunks, read back to the same length, and its own copy again.
// The frames a track's passes last: at least one, and held at the 64-bit
// limit where the product would not fit (no conversion out of range).
TEST(MidiFileReader, PassesInFramesStayWithinSixtyFourBits) {
    struct Case {
        double seconds;
        int passes, rate;
        uint64_t frames;
    };
    // 0.25 s * 3 * 44100 is 33075. Zero, negative and not-a-number lengths are raised to one
    // frame. 2.25e14 s * 2 * 44100 is about 1.98e19, above 2^64, and is held at the limit, as is
    // infinity. The last case gives a result that needs more than 32 bits.
    const Case cases[] = {
        {0.25, 3, 44100, 33075},
        {1.0, 1, 44100, 44100},
        {0.0, 1, 44100, 1},
        {-1.0, 2, 44100, 1},
        {std::nan(""), 2, 44100, 1},
        {1e9, 2, 44100, 88200000000000ull},
        {2.25e14, 2, 44100, UINT64_MAX},
        {HUGE_VAL, 1, 44100, UINT64_MAX},
        {10.0, 10001, 192000, 19201920000ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::MidiPassFrames(c.seconds, c.passes, c.rate), c.frames) << c.seconds << " x " << c.passes;
}

TEST(MidiFileReader, LengthAndTheSynthesizersCopy) {
    for (const MidiReadCase& c : MidiReadCases()) {
        SCOPED_TRACE(c.rule);
        // A value the reader would not produce, so the check for -1 on a refused file shows that
        // the reader wrote its answer and did not just leave the variable alone.
        double seconds = -5;
        Bytes copy;
        ASSERT_EQ(formats::ReadMidiFile(c.file.data(), c.file.size(), seconds, &copy), c.ok);
        if (!c.ok) {
            EXPECT_EQ(seconds, -1);
            continue;
        }
        EXPECT_NEAR(seconds, c.seconds, 1e-9);
        ASSERT_GE(copy.size(), 14u);
        EXPECT_EQ(Bytes(copy.begin(), copy.begin() + 8), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6}));
        size_t tracks = 0;
        // Hops from chunk to chunk by the declared lengths and counts them on the way, so a wrong
        // length shows as a bad name at the next stop or as a wrong count.
        for (size_t pos = 14; pos < copy.size(); ++tracks) {
            ASSERT_LE(pos + 8, copy.size());
            EXPECT_EQ(std::string(copy.begin() + pos, copy.begin() + pos + 4), "MTrk");
            pos += 8 + ((size_t(copy[pos + 4]) << 24) | (size_t(copy[pos + 5]) << 16) | (copy[pos + 6] << 8) | copy[pos + 7]);
        }
        EXPECT_EQ(tracks, size_t(copy[10] << 8 | copy[11]));
        EXPECT_TRUE(OnlyPlainEvents(copy)) << "every event with its status; channel messages, F0, FF only";
        double again = -1;
        Bytes copy2;
        // Copying is stable: a copy read again must give the same bytes, which shows that nothing
        // in it still needs rewriting.
        ASSERT_TRUE(formats::ReadMidiFile(copy.data(), copy.size(), again, &copy2));
        EXPECT_NEAR(again, seconds, 1e-6);
        EXPECT_EQ(copy2, copy);
    }
    double s;
    // No data and no place for a copy: the last argument is optional, and empty input is an
    // ordinary refusal.
    EXPECT_FALSE(formats::ReadMidiFile(nullptr, 0, s, nullptr));
}

// ---- heard at the output ----

class DiskAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = dir.File("out.raw");
        // The capture's path has to be set before the output opens, since the disk driver creates
        // the file at that point.
        UseDiskAudio(capture);
        ASSERT_TRUE(plat::OpenOutput());
    }
    // Does not close the output: the tests do that themselves, because the capture has to be
    // complete before it is read. It does put the dummy driver back for the tests that follow.
    void TearDown() override { UseDummyAudio(); }
    qvtest::TempDir dir;
    std::string capture;
};

TEST_F(DiskAudioTest, OneVoicePerBufferAndFivePlaybacksPerSampleAreHeard) {
    const double level = 0.1;
    // 3277. Five voices make 16385 and a sixth would make 19662, still below the 16-bit limit of
    // 32767, so clipping cannot hide a voice too many.
    const int one = static_cast<int>(std::lround(level * 32767));
    Bytes pcm = DcPcm(22050, level);
    plat::BufferHandle b = plat::CreateStaticBuffer(kMono44, pcm.data(), static_cast<uint32_t>(pcm.size()));
    ASSERT_NE(b, 0u);
    Bytes wave = Riff([&] {
        Bytes c = Chunk("fmt ", FmtBody({1, 16, 44100}));
        // 88200 frames are 2 s, so the playbacks started in a row below overlap for the whole of
        // the measured time.
        Append(c, Chunk("data", DcPcm(88200, level)));
        return c;
    }());
    ASSERT_TRUE(WriteFile(dir.File("dc.wav"), wave));
    plat::SampleHandle s = plat::SampleLoad("dc.wav", 5);
    ASSERT_NE(s, 0u);

    // The buffer started three times: one voice.
    for (int i = 0; i < 3; ++i) plat::PlayStaticBuffer(b, false);
    // 0.6 s, longer than the buffer's 0.5 s. The buffer has to be over at the mark, or its level
    // would be added to the sample's.
    WaitMixed(44100 * 6 / 10);
    uint64_t mark = plat::MixedFrames();
    // The sample started six times: five at once.
    for (int i = 0; i < 6; ++i) plat::ChannelPlay(plat::SampleGetChannel(s), false);
    WaitMixed(44100 * 6 / 10);
    plat::CloseOutput();

    // Positions in the capture are the same count as MixedFrames, so a mark noted while playing
    // can be used directly as an index here.
    Capture heard(capture);
    ASSERT_GT(heard.Frames(), mark);
    EXPECT_NEAR(heard.Peak(0, mark), one, 2) << "overlapping voices of one buffer would add up";
    EXPECT_NEAR(heard.Peak(mark), 5 * one, 5) << "the sixth start takes over a playback";
}

// Every uncompressed format a buffer takes, each holding a constant level,
// is heard at that level: converted at creation to the output's 16 bits.
TEST_F(DiskAudioTest, EveryUncompressedFormatIsHeardAtItsLevel) {
    // Appends one sample for each channel of each frame; the callback knows how a single sample is
    // encoded.
    auto samples = [](int channels, int frames, const std::function<void(Bytes&)>& one) {
        Bytes b;
        for (int i = 0; i < frames * channels; ++i) one(b);
        return b;
    };
    // Copies the bits of the float and writes them low byte first, so the data does not depend on
    // the machine's own byte order.
    auto f32 = [](float v) {
        return [v](Bytes& b) {
            uint32_t u;
            std::memcpy(&u, &v, 4);
            Le32(b, u);
        };
    };
    auto f64 = [](double v) {
        return [v](Bytes& b) {
            uint64_t u;
            std::memcpy(&u, &v, 8);
            Le32(b, static_cast<uint32_t>(u));
            Le32(b, static_cast<uint32_t>(u >> 32));
        };
    };
    const int frames = 4410;  // 0.1 s at 44100
    struct Case {
        const char* what;
        plat::WaveFormat format;
        Bytes data;
        int level;
    };
    // The data is a quarter of full scale in each encoding, hence 8192. For 8 bits, which are
    // unsigned around 128, that is 128 + 32 = 160; for 24 bits it is 0x200000 of 0x800000, stored
    // low byte first; for 32 bits 0x20000000. The last two cases test values that 16 bits cannot
    // express.
    const Case cases[] = {
        {"8-bit PCM", {1, 1, 44100, 44100, 1, 8, 0}, samples(1, frames, [](Bytes& b) { b.push_back(160); }), 8192},
        {"16-bit PCM", kMono44, DcPcm(frames, 0.25), 8192},
        {"24-bit PCM", {1, 1, 44100, 132300, 3, 24, 0},
         samples(1, frames, [](Bytes& b) { b.insert(b.end(), {0x00, 0x00, 0x20}); }), 8192},
        {"32-bit PCM stereo", {1, 2, 44100, 352800, 8, 32, 0}, samples(2, frames, [](Bytes& b) { Le32(b, 0x20000000); }),
         8192},
        {"32-bit float", {3, 1, 44100, 176400, 4, 32, 0}, samples(1, frames, f32(0.25f)), 8192},
        {"64-bit float stereo", {3, 2, 44100, 705600, 16, 64, 0}, samples(2, frames, f64(0.25)), 8192},
        {"extensible 16-bit PCM mono", {0xFFFE, 1, 44100, 88200, 2, 16, 22, 1}, DcPcm(frames, 0.25), 8192},
        {"extensible 24-bit PCM", {0xFFFE, 1, 44100, 132300, 3, 24, 22, 1},
         samples(1, frames, [](Bytes& b) { b.insert(b.end(), {0x00, 0x00, 0x20}); }), 8192},
        {"extensible float", {0xFFFE, 1, 44100, 176400, 4, 32, 22, 3}, samples(1, frames, f32(0.25f)), 8192},
        {"float beyond full scale is clipped", {3, 1, 44100, 176400, 4, 32, 0}, samples(1, frames, f32(1.5f)), 32767},
        {"float not a number is silence", {3, 1, 44100, 176400, 4, 32, 0}, samples(1, frames, f32(std::nanf(""))), 0},
    };
    std::vector<uint64_t> starts;
    for (const Case& c : cases) {
        plat::BufferHandle b = plat::CreateStaticBuffer(c.format, c.data.data(), static_cast<uint32_t>(c.data.size()));
        ASSERT_NE(b, 0u) << c.what;
        starts.push_back(plat::MixedFrames());
        ASSERT_TRUE(plat::PlayStaticBuffer(b, false));
        // Waits 2048 frames longer than the sound lasts, so the cases do not overlap and no peak
        // belongs to a neighbour.
        WaitMixed(frames + 2048);
    }
    plat::CloseOutput();
    Capture heard(capture);
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // inside the 0.1 s, whichever mixing period it started in
        EXPECT_NEAR(heard.Peak(starts[i] + 1024, starts[i] + frames), cases[i].level, 2);
    }
}

// Sounds of a few frames (a click of 1 or 4 samples) get a buffer of their
// own and are heard, at the output's rate or far above it: before, the
// conversion to the output's rate left nothing of them at 192 kHz (or at
// 44.1 kHz on an output of another rate) and they had no buffer at all.
TEST_F(DiskAudioTest, SoundsOfAFewFramesKeepTheirBufferAndAreHeard) {
    struct Case {
        int frames;
        uint32_t rate;
        int channels;
    };
    // At 44100 frames a second, 4 frames at 192000 Hz come to 0.92 of an output frame and a single
    // one to 0.23, so plain rounding down would leave a length of zero. The single frame at 8000
    // Hz goes the other way and grows to about 5.5.
    const Case cases[] = {{1, 44100, 1}, {4, 44100, 1}, {1, 192000, 1}, {4, 192000, 1},
                          {1, 192000, 2}, {4, 96000, 2}, {2, 48000, 1}, {1, 8000, 1}};
    std::vector<uint64_t> starts;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate));
        const plat::WaveFormat f{1, static_cast<uint16_t>(c.channels), c.rate, c.rate * 2u * c.channels,
                                 static_cast<uint16_t>(2 * c.channels), 16, 0};
        // DcPcm counts samples, so the frames are multiplied by the channels.
        Bytes pcm = DcPcm(c.frames * c.channels, 0.5);
        plat::BufferHandle b = plat::CreateStaticBuffer(f, pcm.data(), static_cast<uint32_t>(pcm.size()));
        ASSERT_NE(b, 0u);
        starts.push_back(plat::MixedFrames());
        ASSERT_TRUE(plat::PlayStaticBuffer(b, false));
        WaitMixed(4096);
        EXPECT_FALSE(plat::StaticBufferPlaying(b)) << "it ends: its length is its own";
    }
    plat::CloseOutput();
    Capture heard(capture);
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        // The level played is 16384, but a click this short may lose height when its rate is
        // converted, so about half is enough. The window of 3072 frames ends before the next
        // sound, which starts at least 4096 frames later.
        EXPECT_GT(heard.Peak(starts[i], starts[i] + 3072), 8000);
    }
}

// A buffer's volume scales what it plays, also while it sounds.
TEST_F(DiskAudioTest, BufferVolumeScalesItsVoiceAtOnce) {
    // The three waits together take about 0.75 s, so the buffer is still running when it is muted,
    // and the silence measured then comes from the volume and not from the sound's end.
    Bytes pcm = DcPcm(44100, 0.5);  // 1 s
    plat::BufferHandle b = plat::CreateStaticBuffer(kMono44, pcm.data(), static_cast<uint32_t>(pcm.size()));
    ASSERT_NE(b, 0u);
    EXPECT_EQ(plat::StaticBufferVolume(b), 100);
    ASSERT_TRUE(plat::SetStaticBufferVolume(b, 50));
    EXPECT_EQ(plat::StaticBufferVolume(b), 50);
    const uint64_t start = plat::MixedFrames();
    ASSERT_TRUE(plat::PlayStaticBuffer(b, false));
    WaitMixed(44100 / 4);
    ASSERT_TRUE(plat::SetStaticBufferVolume(b, 25));  // while it sounds
    // Noted after the change. The checks start 1024 frames later still, to leave out what was
    // already mixed at the former volume.
    const uint64_t changed = plat::MixedFrames();
    WaitMixed(44100 / 4);
    ASSERT_TRUE(plat::SetStaticBufferVolume(b, 0));
    const uint64_t muted = plat::MixedFrames();
    WaitMixed(44100 / 4);
    EXPECT_TRUE(plat::SetStaticBufferVolume(b, 150));
    EXPECT_EQ(plat::StaticBufferVolume(b), 100) << "kept in range";
    plat::ReleaseStaticBuffer(b);
    EXPECT_FALSE(plat::SetStaticBufferVolume(b, 50));
    EXPECT_EQ(plat::StaticBufferVolume(b), -1);
    plat::CloseOutput();

    Capture heard(capture);
    // The full level is 16384, so volume 50 gives 8192 and volume 25 gives 4096.
    EXPECT_NEAR(heard.Peak(start + 1024, changed), 8192, 2);
    EXPECT_NEAR(heard.Peak(changed + 1024, muted), 4096, 2);
    // The window ends 8820 frames after muting, while the volume is raised again about 11025
    // frames after it, so the return to 100 does not fall inside.
    EXPECT_EQ(heard.Peak(muted + 1024, muted + 44100 / 5), 0);
}

TEST_F(DiskAudioTest, MidiTrackIsHeard) {
    if (plat::FindSoundfont().empty()) {
        // TearDown does not close the output, so leaving early has to do it here. The other MIDI
        // tests of this fixture do the same.
        plat::CloseOutput();
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    ASSERT_TRUE(plat::OpenMidi());
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 300, 60}, {300, 300, 67}}, 700)));
    plat::MidiHandle t = plat::MidiLoad("a.mid");
    ASSERT_NE(t, 0u);
    // Marks the part of the capture before the music. It has to be pure silence, so that the peak
    // after it can come from the notes alone.
    uint64_t quietEnd = plat::MixedFrames();
    ASSERT_TRUE(plat::MidiPlay(t, 0));
    while (plat::MidiPlaying(t)) plat::SleepMs(5);
    plat::CloseMidi();
    plat::CloseOutput();

    Capture heard(capture);
    EXPECT_EQ(heard.Peak(0, quietEnd), 0);
    EXPECT_GT(heard.Peak(quietEnd), 1000) << "the notes reach the output";
}

// Files of other tools play whole: alien chunks, a long header, stray
// system messages and an SMPTE division. Each is three notes one after
// another; every note is heard where it belongs and the track ends with its
// length.
TEST_F(DiskAudioTest, MidiFilesOfOtherToolsPlayWhole) {
    if (plat::FindSoundfont().empty()) {
        plat::CloseOutput();
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    ASSERT_TRUE(plat::OpenMidi());
    struct Case {
        const char* what;
        Bytes file;
        double note;  // seconds per note
    };
    // The tracks have the same 720 ticks, but the SMPTE file runs at 1000 ticks a second and not
    // 960, which makes its notes 0.24 s long.
    const Case cases[] = {
        {"alien chunks", Smf(0, 480, {ThreeNotes()}, AlienChunk("XFIH", 300), AlienChunk("XFKM", 20)), 0.25},
        {"header of 10 bytes", Smf(0, 480, {ThreeNotes()}, {}, {}, 0, 4), 0.25},
        {"stray system messages", Smf(0, 480, {ThreeNotes({{0, {0xF1, 0x03}}, {0, {0xF3, 0x01}}, {0, {0xFE}}})}), 0.25},
        {"SMPTE 25 fps x 40", Smf(0, static_cast<uint16_t>((0x100 - 25) << 8 | 40), {ThreeNotes()}), 0.24},
    };
    std::vector<uint64_t> starts, ends;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(dir.File("t.mid"), c.file));
        plat::MidiHandle t = plat::MidiLoad("t.mid");
        ASSERT_NE(t, 0u) << c.what;
        starts.push_back(plat::MixedFrames());
        ASSERT_TRUE(plat::MidiPlay(t, 0));
        while (plat::MidiPlaying(t)) plat::SleepMs(5);
        ends.push_back(plat::MixedFrames());
        // Without the pause the fading note would run into the next case, and Onset would find it
        // there instead of the new first note.
        WaitMixed(44100 / 5);  // the last note's release
    }
    plat::CloseMidi();
    plat::CloseOutput();

    Capture heard(capture);
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const uint64_t note = static_cast<uint64_t>(cases[i].note * 44100);
        EXPECT_GE(ends[i] - starts[i], 3 * note) << "it ends with its length";
        // The allowance of 0.1 s covers the sleep between two looks at the player and the mixing
        // period in which the end shows.
        EXPECT_LT(ends[i] - starts[i], 3 * note + 44100 / 10);
        const uint64_t at = heard.Onset(starts[i]);
        ASSERT_LT(at, ends[i]) << "something is heard";
        EXPECT_LT(at - starts[i], 44100u / 10);
        // Each window starts 10 ms into its note and stops at four fifths of it, for 11025 frames
        // from 441 to 8820, so a missing note cannot be covered by its neighbour.
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(heard.Peak(at + k * note + 441, at + k * note + note * 4 / 5), 1000) << "note " << k;
    }
}

// The music's volume scales what the synthesizer renders, at once: the
// same track at 100, 50 and 0.
TEST_F(DiskAudioTest, MidiVolumeScalesTheMusicAtOnce) {
    if (plat::FindSoundfont().empty()) {
        plat::CloseOutput();
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    ASSERT_TRUE(plat::OpenMidi());
    EXPECT_EQ(plat::MidiGetVolume(), 100);
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 600, 60}}, 720)));  // one note of 0.6 s
    plat::MidiHandle t = plat::MidiLoad("a.mid");
    ASSERT_NE(t, 0u);
    std::vector<uint64_t> starts;
    for (int volume : {100, 50, 0}) {
        plat::MidiSetVolume(volume);
        starts.push_back(plat::MixedFrames());
        ASSERT_TRUE(plat::MidiPlay(t, 0));
        while (plat::MidiPlaying(t)) plat::SleepMs(5);
        // Lets the note die away, so that its tail is not measured as part of the next run, above
        // all the silent one.
        WaitMixed(44100 / 10);
    }
    // and while it plays
    plat::MidiSetVolume(100);
    const uint64_t whileStart = plat::MixedFrames();
    ASSERT_TRUE(plat::MidiPlay(t, 0));
    WaitMixed(44100 / 5);
    plat::MidiSetVolume(0);
    const uint64_t mutedAt = plat::MixedFrames();
    while (plat::MidiPlaying(t)) plat::SleepMs(5);
    plat::MidiSetVolume(-7);
    EXPECT_EQ(plat::MidiGetVolume(), 0);
    plat::MidiSetVolume(170);
    EXPECT_EQ(plat::MidiGetVolume(), 100);
    plat::CloseMidi();
    plat::CloseOutput();

    Capture heard(capture);
    // 0.05 s to 0.5 s after the onset: past the attack and before the note is released. Both runs
    // are measured from their own onset, so a different delay at the start does not shift the
    // comparison.
    const uint64_t from = 44100 / 20, to = 44100 / 2;  // inside the note
    const int full = heard.Peak(heard.Onset(starts[0]) + from, heard.Onset(starts[0]) + to);
    const int half = heard.Peak(heard.Onset(starts[1]) + from, heard.Onset(starts[1]) + to);
    EXPECT_GT(full, 2000);
    EXPECT_NEAR(double(half) / full, 0.5, 0.03);
    // Measured from the start mark and not from an onset, since a silent run has none.
    EXPECT_EQ(heard.Peak(starts[2], whileStart), 0) << "volume 0 is silence";
    EXPECT_GT(heard.Peak(whileStart, mutedAt), 2000);
    EXPECT_EQ(heard.Peak(mutedAt + 1024), 0) << "muted while it played";
}

// One short note at the start of a 0.6-second track, played with one
// repeat: the note is heard again 0.6 seconds after the first.
TEST_F(DiskAudioTest, RepeatIsHeardAsASecondPass) {
    if (plat::FindSoundfont().empty()) {
        plat::CloseOutput();
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    ASSERT_TRUE(plat::OpenMidi());
    ASSERT_TRUE(WriteFile(dir.File("a.mid"), MidiFile({{0, 150, 72}}, 576)));  // note 0.16 s, pass 0.6 s
    plat::MidiHandle t = plat::MidiLoad("a.mid");
    ASSERT_NE(t, 0u);
    uint64_t start = plat::MixedFrames();
    ASSERT_TRUE(plat::MidiPlay(t, 1));
    while (plat::MidiPlaying(t)) plat::SleepMs(5);
    uint64_t end = plat::MixedFrames();
    plat::CloseMidi();
    plat::CloseOutput();

    Capture heard(capture);
    // Whole-number division makes this 44 frames and not 44.1. At 750 ms the position is 75 frames
    // early, less than 2 ms, which the windows below leave room for.
    const uint64_t ms = 441 / 10;
    // Positions from where the first note begins in the capture.
    const uint64_t at = heard.Onset(start);
    // An onset at or past the end of the capture means that nothing was heard.
    ASSERT_LT(at, heard.Frames());
    EXPECT_LT(at - start, 44100u / 10);
    int firstNote = heard.Peak(at + 10 * ms, at + 150 * ms);
    // The window closes before the second pass begins at 600 ms. It may still hold some of the
    // first note's fading, so the second note is compared with it by a factor and silence is not
    // demanded.
    int betweenPasses = heard.Peak(at + 450 * ms, at + 590 * ms);
    int secondNote = heard.Peak(at + 620 * ms, at + 750 * ms);
    EXPECT_GT(firstNote, 1000);
    EXPECT_GT(secondNote, 1000);
    EXPECT_GT(secondNote, 3 * betweenPasses);
    // 52920 frames, twice the pass of 0.6 s.
    EXPECT_GT(end - start, 44100u * 12 / 10) << "two passes before the end";
}

// The last note of a format-1 file with a tempo change is heard whole: the
// end the player computes is the synthesizer's end.
TEST_F(DiskAudioTest, LastNoteAfterATempoChangeIsNotCut) {
    if (plat::FindSoundfont().empty()) {
        plat::CloseOutput();
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    ASSERT_TRUE(plat::OpenMidi());
    ASSERT_TRUE(WriteFile(dir.File("two.mid"), TwoTrackMidi()));
    plat::MidiHandle t = plat::MidiLoad("two.mid");
    ASSERT_NE(t, 0u);
    uint64_t start = plat::MixedFrames();
    ASSERT_TRUE(plat::MidiPlay(t, 0));
    while (plat::MidiPlaying(t)) plat::SleepMs(5);
    plat::CloseMidi();
    plat::CloseOutput();

    Capture heard(capture);
    const uint64_t ms = 441 / 10;
    // First note 0 to 0.25 s; second note 0.875 s (tick 660) to 1.0 s.
    const uint64_t at = heard.Onset(start);
    ASSERT_LT(at, heard.Frames());
    EXPECT_GT(heard.Peak(at + 20 * ms, at + 200 * ms), 1000);
    // The quiet window ends 10 ms before the second note is due at 875 ms and the loud one begins
    // 10 ms after. Had the tempo change been missed, the note would have sounded from 687.5 ms to
    // 750 ms and been over before either window.
    EXPECT_LT(heard.Peak(at + 800 * ms, at + 865 * ms), heard.Peak(at + 885 * ms, at + 990 * ms) / 3)
        << "the second note starts where the tempo map puts it";
    // Playback that stopped early, before 885 ms, would leave this window without the note.
    EXPECT_GT(heard.Peak(at + 885 * ms, at + 990 * ms), 1000);
}

}  // namespace
