// The menus' sound manager: the event script, loading on first use and its
// limits, the five-playback limit, volumes after the options' toggles,
// streams, stopping and freeing, a silent start without a device, and a menu
// sound heard through the disk audio driver.
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/volumes.h"
#include "core/shell.h"
#include "platform/profile.h"

#include <string>

#include "fixtures/audio/audio_files.h"
#include "platform/clock.h"
#include "sound/sound.h"
#include "platform/files.h"
#include "support/temp_dir.h"

using namespace audiotest;

namespace {

std::string Ogg() { return std::string(QV_FIXTURES) + "/audio/tone.ogg"; }

// Moves on by one character after a match, so overlapping matches count separately: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// SoundManager, SoundEnabled and MusicEnabled are globals that outlive a test, so the fixture sets
// them up before and puts them back after each one. A test writes its files first and calls Start
// afterwards, because sound.ini and config.ini are read at initialisation.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The audio driver has to be chosen before InitSoundManager runs. Tests that want another
        // one call UseNoAudioDevice or UseDiskAudio between here and Start.
        UseDummyAudio();
        SoundEnabled = MusicEnabled = 1;
    }
    void TearDown() override {
        // Freed while `dir` still exists, since members go after TearDown. The dummy driver is
        // chosen again because a test may have left the disk driver or no device behind.
        SoundManager.FreeMusicManager();
        UseDummyAudio();
        SoundEnabled = MusicEnabled = 0;
    }
    // A failed ASSERT leaves just this helper, not the test that called it; the test is marked as
    // failed but its body goes on.
    void Start() { ASSERT_EQ(SoundManager.InitSoundManager(), 1); }
    // Files are written with forward slashes, while the tests ask the manager for them with
    // backslashes as the game's scripts do, so each load also covers the translation of the path.
    void Put(const std::string& name, const Bytes& b) { ASSERT_TRUE(dir.Write(name, std::string(b.begin(), b.end()))); }
    std::string Log() const { return dir.Read("applog.htm"); }
    // The volume of the playback of entry `i` started last.
    int LastVolume(int i) { return plat::ChannelGetVolume(plat::SampleLastChannel(SoundManager.Entry(i).sample)); }
    qvtest::TempDir dir;
};

TEST_F(SoundManagerTest, StartsWithDefaultOrConfiguredVolumes) {
    Start();
    // These defaults are what later tests build on: without a config.ini a stream plays at channel
    // volume 80 and a sample at 75.
    EXPECT_FLOAT_EQ(SoundManager.MusicVolume, 0.8f);
    EXPECT_FLOAT_EQ(SoundManager.SfxVolume, 0.75f);
    EXPECT_TRUE(SoundManager.OutputReady());
    EXPECT_EQ(SoundManager.EventCount(), 0);
    // A missing sound.ini is no error: Start has succeeded and the log still gets its summary,
    // with a count of 0.
    EXPECT_NE(Log().find("Loading sound events script: 0 events parsed"), std::string::npos);
    // Freed first, so that the second Start is a full initialisation that takes its volumes from
    // the config.ini written below.
    SoundManager.FreeMusicManager();

    ASSERT_TRUE(dir.Write("config.ini", "[OPTIONS]\r\nMusicVolume=0.5\r\nSfxVolume=0.25\r\n"));
    Start();
    EXPECT_FLOAT_EQ(SoundManager.MusicVolume, 0.5f);
    EXPECT_FLOAT_EQ(SoundManager.SfxVolume, 0.25f);
}

// A sound.ini of several MiB is read once for the whole script (its section
// list and every lookup), not once a lookup.
TEST_F(SoundManagerTest, ALargeEventScriptIsReadOnce) {
    std::string ini;
    for (int e = 0; e < 16; ++e) {
        ini += "[event" + std::to_string(e) + "]\r\nvolume=0.5\r\n";
        for (int k = 0; k < 10; ++k) ini += "file" + std::to_string(k) + "=Sound\\e" + std::to_string(e) + ".wav\r\n";
    }
    // This section has no file keys but still counts as an event. Each padding line is 66 bytes (4
    // + 60 + 2), so about 47,600 of them bring the script to 3 MiB.
    ini += "[padding]\r\n";
    while (ini.size() < (3u << 20)) ini += "key=" + std::string(60, 'x') + "\r\n";
    ASSERT_TRUE(dir.Write("sound.ini", ini));
    // Sets the access and modification times far back, so the script does not look freshly
    // written. utimensat cannot set the change time, which becomes the present moment; that is why
    // a wait follows.
    struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("sound.ini").c_str(), old, 0), 0);
    ::usleep(120 * 1000);  // the change time too lies beyond the read cache's margin
    // The counter runs on over the whole process, so the test compares differences and not
    // absolute values.
    const uint64_t reads = plat::ProfileFileReads();
    Start();  // no config.ini: the script is the one file read
    EXPECT_EQ(plat::ProfileFileReads() - reads, 1u);
    SoundManager.LoadEventScript("sound.ini");
    EXPECT_EQ(plat::ProfileFileReads() - reads, 1u) << "and kept for the next reading";
    // 16 events and [padding] make 17. The second reading replaced the list; had it been appended,
    // the count would be 34.
    ASSERT_EQ(SoundManager.EventCount(), 17);
    EXPECT_EQ(SoundManager.Event(15).fileCount, 10);
    EXPECT_STREQ(SoundManager.Event(15).files[9].c_str(), "Sound\\e15.wav");
    EXPECT_FLOAT_EQ(SoundManager.Event(3).volume, 0.5f);
}

TEST_F(SoundManagerTest, EventScriptKeepsAtMostAHundredEvents) {
    std::string ini;
    // Writes 20 sections more than the table takes. The first 100 in file order stay, event0 to
    // event99, and the rest are dropped without making Start fail.
    for (int i = 0; i < 120; ++i) ini += "[event" + std::to_string(i) + "]\r\nfile0=Sound\\e" + std::to_string(i) + ".wav\r\n";
    ASSERT_TRUE(dir.Write("sound.ini", ini));
    Start();
    EXPECT_EQ(SoundManager.EventCount(), 100);
    EXPECT_TRUE(SoundManager.Event(0).name == "event0");
    EXPECT_TRUE(SoundManager.Event(99).name == "event99");
    EXPECT_TRUE(SoundManager.Event(99).files[0] == "Sound\\e99.wav");
    EXPECT_NE(Log().find("Loading sound events script: 100 events parsed"), std::string::npos);
}

TEST_F(SoundManagerTest, EventFilesStopAtTheFirstMissingKey) {
    // 70 characters, used both as a section name and as a file name, to overrun the two fields at
    // once.
    const std::string longName(70, 'n');
    ASSERT_TRUE(dir.Write("sound.ini",
                          "[gap]\nfile0=a.wav\nfile2=c.wav\nvolume=0.5\n"
                          "[empty one]\nfile0=a.wav\nfile1=\nfile2=c.wav\n"
                          "[none]\nvolume=\n"
                          "[all]\nfile0=0\nfile1=1\nfile2=2\nfile3=3\nfile4=4\nfile5=5\nfile6=6\nfile7=7\nfile8=8\n"
                          "file9=9\nfile10=10\n"
                          "[" + longName + "]\nfile0=" + longName + "\nvolume=2\n"));
    Start();
    ASSERT_EQ(SoundManager.EventCount(), 5);
    // What each section must give. In [gap] file1 is missing, so file2 is not reached; in [empty
    // one] an empty file1 ends the list the same way. [none] has an empty volume, which falls back
    // to 1.0. [all] has eleven keys, file0 to file10, of which ten are kept.
    struct {
        int event;
        const char* name;
        int files;
        float volume;
    } cases[] = {{0, "gap", 1, 0.5f}, {1, "empty one", 1, 1.0f}, {2, "none", 0, 1.0f}, {3, "all", 10, 1.0f}};
    for (auto c : cases) {
        const SoundEvent& e = SoundManager.Event(c.event);
        EXPECT_TRUE(e.name == c.name) << c.name;
        EXPECT_EQ(e.fileCount, c.files) << c.name;
        EXPECT_FLOAT_EQ(e.volume, c.volume) << c.name;
    }
    EXPECT_TRUE(SoundManager.Event(0).files[0] == "a.wav");
    EXPECT_TRUE(SoundManager.Event(3).files[9] == "9");
    // A name too long for its field is cut, and its keys are still read.
    const SoundEvent& cut = SoundManager.Event(4);
    // 70 characters are cut to 59. The section must still be looked up by its full name, or file0
    // and volume would not be found and the count would be 0.
    EXPECT_EQ(cut.name.size(), 59u);
    EXPECT_EQ(cut.fileCount, 1);
    EXPECT_EQ(cut.files[0].size(), 59u);
    // The script's volume is taken as written, even above 1.
    EXPECT_FLOAT_EQ(cut.volume, 2.0f);
}

TEST_F(SoundManagerTest, SoundsLoadOnFirstUseAndFailuresAreRetried) {
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 2205));
    // A file that exists but holds no sound, as against missing.wav, which does not exist; both
    // must end in -1.
    Put("Sound/junk.wav", Bytes(64, 'j'));
    Start();
    int click = SoundManager.FindOrLoadSound("Sound\\click.wav");
    EXPECT_EQ(click, 0);
    EXPECT_EQ(SoundManager.FindOrLoadSound("Sound\\click.wav"), 0) << "found, not loaded again";
    // Asks twice for each bad name. A failure leaves no entry behind, so the second call tries to
    // load again and logs a second FAILED line, whereas click.wav has a single OK line for its two
    // calls.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SoundManager.FindOrLoadSound("Sound\\junk.wav"), -1);
        EXPECT_EQ(SoundManager.FindOrLoadSound("Sound\\missing.wav"), -1);
    }
    std::string log = Log();
    EXPECT_EQ(Count(log, "Loading sound: 'Sound\\click.wav' ... OK"), 1);
    EXPECT_EQ(Count(log, "Loading sound: 'Sound\\junk.wav' ... FAILED"), 2);
    EXPECT_EQ(Count(log, "Loading sound: 'Sound\\missing.wav' ... FAILED"), 2);

    const SoundEntry& e = SoundManager.Entry(click);
    EXPECT_EQ(e.kind, SOUND_SAMPLE);
    EXPECT_FLOAT_EQ(e.volume, 1.0f);
    // An entry has one handle in use, the one for its kind; the other stays 0.
    EXPECT_NE(e.sample, 0u);
    EXPECT_EQ(e.stream, 0u);
}

TEST_F(SoundManagerTest, OggVorbisSamplesAndStreams) {
    Bytes ogg = ReadFile(Ogg());
    ASSERT_FALSE(ogg.empty());
    Put("Sound/tone.ogg", ogg);
    Start();
    int sample = SoundManager.FindOrLoadSound("Sound\\tone.ogg");
    ASSERT_EQ(sample, 0);
    // LoadMusicFile returns 1 for success, not an index. The same file loaded as a stream becomes
    // a second entry beside the sample, hence index 1 below.
    ASSERT_EQ(SoundManager.LoadMusicFile("Sound\\tone.ogg", SOUND_STREAM), 1);
    int stream = 1;
    EXPECT_EQ(SoundManager.Entry(stream).kind, SOUND_STREAM);
    plat::ChannelHandle ch = SoundManager.Entry(stream).stream;

    // The second argument asks for a loop; the check after the sleep depends on it.
    EXPECT_EQ(SoundManager.PlayEntry(stream, 1, 1.0f), 1);
    EXPECT_TRUE(plat::ChannelPlaying(ch));
    // 0.8 default music volume times the caller's 1.0, on a scale of 0 to 100.
    EXPECT_EQ(plat::ChannelGetVolume(ch), 80) << "streams play at the music volume";
    SoundManager.SetMusicVolume(0.0f);
    EXPECT_EQ(plat::ChannelGetVolume(ch), 0) << "applies to a stream that sounds";
    SoundManager.SetMusicVolume(1.0f);
    EXPECT_EQ(plat::ChannelGetVolume(ch), 100);
    plat::SleepMs(1100);  // longer than the tone: it loops
    EXPECT_TRUE(plat::ChannelPlaying(ch));

    EXPECT_EQ(SoundManager.PlayEntry(sample, 0, 1.0f), 1);
    SoundManager.StopAllSounds();
    EXPECT_FALSE(plat::ChannelPlaying(ch));
    EXPECT_EQ(plat::SamplePlayingCount(SoundManager.Entry(sample).sample), 0);
    EXPECT_EQ(SoundManager.LoadMusicFile("Sound\\tone.ogg", 2), 0) << "no such kind";
}

TEST_F(SoundManagerTest, TheHundredAndFirstSoundFileIsRefused) {
    Bytes small = SimpleWave({1, 8, 8000}, 16);
    for (int i = 0; i < 101; ++i) Put("Sound/s" + std::to_string(i) + ".wav", small);
    Start();
    // Indices are given out in loading order, from 0 to 99, which fills the table.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SoundManager.FindOrLoadSound(("Sound\\s" + std::to_string(i) + ".wav").c_str()), i);
    EXPECT_EQ(SoundManager.FindOrLoadSound("Sound\\s100.wav"), -1);
    EXPECT_EQ(SoundManager.SoundCount(), 100);
    // The search for a loaded name comes before the check for room, so a full table refuses new
    // files but still finds old ones, and without a second warning.
    EXPECT_EQ(SoundManager.FindOrLoadSound("Sound\\s42.wav"), 42) << "loaded ones are still found";
    EXPECT_EQ(Count(Log(), "WARNING: COggManager::LoadMusicFile(): too many sound files"), 1);
}

TEST_F(SoundManagerTest, NamesTooLongForTheirFieldAreRefused) {
    // "Sound\" is 6 characters, the x's 50 and ".wav" 4. That is one more than the 59 an event's
    // name keeps, but here the name is refused and not cut. The file is written below, so its
    // absence cannot be the cause.
    std::string name = "Sound\\" + std::string(50, 'x') + ".wav";  // 60 characters
    Put(std::string("Sound/") + std::string(50, 'x') + ".wav", SimpleWave({1, 8, 8000}, 16));
    Start();
    EXPECT_EQ(SoundManager.FindOrLoadSound(name.c_str()), -1);
    EXPECT_EQ(SoundManager.SoundCount(), 0);
    EXPECT_NE(Log().find("... FAILED"), std::string::npos);
}

// A sound name from sound.ini or a menu that leads out of the game's
// folders is never opened, though a file is there: it fails with a line
// that says why.
TEST_F(SoundManagerTest, NamesLeadingOutOfTheGamesFoldersAreNotOpened) {
    Put("Sound/inside.wav", SimpleWave({1, 8, 8000}, 16));
    Put("outside/x.wav", SimpleWave({1, 8, 8000}, 16));
    // Makes Sound the current directory, so that "outside" is a sibling which can be reached by
    // going up a level or by an absolute path.
    ASSERT_TRUE(plat::SetCurrentDirectory(dir.File("Sound").c_str()));
    Start();
    for (const std::string& name : {std::string("..\\outside\\x.wav"), dir.File("outside/x.wav")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SoundManager.FindOrLoadSound(name.c_str()), -1);
    }
    // A plain name in the same folder loads, which shows that the two refusals come from the names
    // and not from the changed directory.
    EXPECT_EQ(SoundManager.FindOrLoadSound("inside.wav"), 0);
    // The log is written in the directory that was current at Start, so it lies in Sound here.
    const std::string log = dir.Read("Sound/applog.htm");
    EXPECT_EQ(Count(log, "WARNING: the sound name '..\\outside\\x.wav' leads outside the game's folders; it is not opened"), 1)
        << log;
    ASSERT_TRUE(plat::SetCurrentDirectory(dir.Path().c_str()));
}

TEST_F(SoundManagerTest, PlayEntryChecksTheIndex) {
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 2205));
    Start();
    EXPECT_EQ(SoundManager.PlayEntry(0, 0, 1.0f), 0) << "nothing loaded yet";
    int i = SoundManager.FindOrLoadSound("Sound\\click.wav");
    // With one entry loaded the only valid index is 0. 1 is just past the end, and 100 is the size
    // of the full table.
    for (int bad : {-1, 1, 100, -100}) EXPECT_EQ(SoundManager.PlayEntry(bad, 0, 1.0f), 0) << bad;
    EXPECT_EQ(SoundManager.PlayEntry(i, 0, 1.0f), 1);
}

TEST_F(SoundManagerTest, AtMostFivePlaybacksOfOneSoundAtOnce) {
    // The sound must outlast the loop below; a short one could end before the sixth start and the
    // counts would fall.
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 44100));
    Start();
    int i = SoundManager.FindOrLoadSound("Sound\\click.wav");
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(SoundManager.PlayEntry(i, 0, 1.0f), 1);
        // The sixth call still reports 1, but the count stays at 5.
        EXPECT_EQ(plat::SamplePlayingCount(SoundManager.Entry(i).sample), std::min(n, 5)) << n;
    }
}

// The options' check boxes switch the sounds off and on; on again, a menu
// sound plays at the slider's volume (0.75 here), and a slider that moves
// changes the volume of the next start.
TEST_F(SoundManagerTest, VolumeAfterTheOptionsToggles) {
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 44100));
    Start();
    int i = SoundManager.FindOrLoadSound("Sound\\click.wav");
    SoundManager.PlayEntry(i, 0, 1.0f);
    EXPECT_EQ(LastVolume(i), 75);
    // Kept because LastVolume follows the newest playback, and this channel is looked at again
    // once others have started.
    plat::ChannelHandle first = plat::SampleLastChannel(SoundManager.Entry(i).sample);

    SoundEnabled = 0;
    // ApplyVolumes carries the switches over to the manager; the tests call it after they change
    // SoundEnabled or MusicEnabled directly.
    ApplyVolumes();
    SoundManager.PlayEntry(i, 0, 1.0f);
    EXPECT_EQ(LastVolume(i), 0);
    EXPECT_EQ(plat::ChannelGetVolume(first), 75) << "what sounds keeps its volume";
    EXPECT_FLOAT_EQ(SoundManager.SfxVolume, 0.75f) << "the slider's value stays";

    SoundEnabled = 1;
    ApplyVolumes();
    SoundManager.PlayEntry(i, 0, 1.0f);
    EXPECT_EQ(LastVolume(i), 75);
    SoundManager.PlayEntry(i, 0, 0.5f);
    // 0.75 * 0.5 * 100 is 37.5; the fraction is cut off, not rounded.
    EXPECT_EQ(LastVolume(i), 37) << "the caller's factor";

    SetVolumeSlider("SfxVolume", 0.3f);
    SoundManager.PlayEntry(i, 0, 1.0f);
    EXPECT_EQ(LastVolume(i), 30);
    SetVolumeSlider("btnSound", 0.9f);  // not a volume
    EXPECT_FLOAT_EQ(SoundManager.SfxVolume, 0.3f);
    SetVolumeSlider("MusicVolume", 0.6f);
    EXPECT_FLOAT_EQ(SoundManager.MusicVolume, 0.6f);
    // This leads to the sixth start of the sound. Its own volume is read back as 100, so a start
    // at the limit of five is a real playback.
    SoundManager.SetSfxVolume(1.0f);
    SoundManager.PlayEntry(i, 0, 1.0f);
    EXPECT_EQ(LastVolume(i), 100);
}

// A stream plays at the music slider's volume, and at 0 while the music is
// switched off, at once.
TEST_F(SoundManagerTest, StreamsFollowTheMusicSwitch) {
    Put("Sound/tone.ogg", ReadFile(Ogg()));
    Start();
    ASSERT_EQ(SoundManager.LoadMusicFile("Sound\\tone.ogg", SOUND_STREAM), 1);
    plat::ChannelHandle ch = SoundManager.Entry(0).stream;
    SoundManager.PlayEntry(0, 1, 1.0f);
    EXPECT_EQ(plat::ChannelGetVolume(ch), 80);
    MusicEnabled = 0;
    ApplyVolumes();
    // Unlike a sample, which keeps the volume it started with, a playing stream is changed on the
    // spot.
    EXPECT_EQ(plat::ChannelGetVolume(ch), 0);
    SetVolumeSlider("MusicVolume", 0.5f);
    EXPECT_EQ(plat::ChannelGetVolume(ch), 0) << "off is silence whatever the slider says";
    MusicEnabled = 1;
    ApplyVolumes();
    // The slider's 0.5 was stored while the music was off and takes effect with the switch.
    EXPECT_EQ(plat::ChannelGetVolume(ch), 50);
}

TEST_F(SoundManagerTest, HandEditedVolumesStayWithinTheChannelRange) {
    struct Case {
        const char* music;
        const char* sfx;
        int musicVolume, sfxVolume;
    } cases[] = {{"1e999", "-3", 100, 0}, {"1e30", "2.5", 100, 100}, {"-1e30", "0.5", 0, 50}};
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 4410));
    Put("Sound/tone.ogg", ReadFile(Ogg()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        ASSERT_TRUE(dir.Write("config.ini", std::string("[OPTIONS]\r\nMusicVolume=") + c.music +
                                                "\r\nSfxVolume=" + c.sfx + "\r\n"));
        Start();
        int sample = SoundManager.FindOrLoadSound("Sound\\click.wav");
        ASSERT_EQ(SoundManager.LoadMusicFile("Sound\\tone.ogg", SOUND_STREAM), 1);
        int stream = 1;
        SoundManager.PlayEntry(sample, 0, 1.0f);
        EXPECT_EQ(LastVolume(sample), c.sfxVolume);
        SoundManager.PlayEntry(stream, 0, 1.0f);
        EXPECT_EQ(plat::ChannelGetVolume(SoundManager.Entry(stream).stream), c.musicVolume);
        // Needed inside the loop: the next Start must read the next config.ini, and the indices
        // must begin at 0 again for the stream to be entry 1.
        SoundManager.FreeMusicManager();
    }
}

TEST_F(SoundManagerTest, FreeingStopsAndForgetsEverything) {
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 22050));
    Start();
    int i = SoundManager.FindOrLoadSound("Sound\\click.wav");
    SoundManager.PlayEntry(i, 0, 1.0f);
    // Copied before the manager is freed, because there is no entry to ask for it afterwards.
    plat::SampleHandle s = SoundManager.Entry(i).sample;
    EXPECT_EQ(SoundManager.FreeMusicManager(), 0);
    EXPECT_EQ(SoundManager.SoundCount(), 0);
    EXPECT_EQ(plat::SamplePlayingCount(s), 0);
    EXPECT_FALSE(plat::OutputOpen());
    // Index 0 was valid a moment ago; with the table empty it is refused like any other.
    EXPECT_EQ(SoundManager.PlayEntry(0, 0, 1.0f), 0);
    EXPECT_NE(Log().find("COggManager::FreeMusicManager()"), std::string::npos);
}

TEST_F(SoundManagerTest, WithoutADeviceTheMenusAreSilent) {
    Put("Sound/click.wav", SimpleWave({1, 16, 22050}, 2205));
    ASSERT_TRUE(dir.Write("sound.ini", "[click]\nfile0=Sound\\click.wav\n"));
    // Has to come before Start, which opens the device. Start must still succeed, as its own check
    // demands a 1.
    UseNoAudioDevice();
    Start();
    EXPECT_FALSE(SoundManager.OutputReady());
    EXPECT_NE(Log().find("BASS: Can't initialize device"), std::string::npos);
    EXPECT_EQ(SoundManager.EventCount(), 1) << "the script is read all the same";
    // The file is a good wave, so the failure comes from the missing device.
    EXPECT_EQ(SoundManager.FindOrLoadSound("Sound\\click.wav"), -1);
    EXPECT_EQ(SoundManager.PlayEntry(0, 0, 1.0f), 0);
    EXPECT_EQ(SoundManager.FreeMusicManager(), 0);
}

// A menu click at sound off is silent; switched on again with the slider at
// its end it is heard at full level.
TEST_F(SoundManagerTest, MenuSoundIsHeardThroughTheDiskDriver) {
    const double level = 0.3;
    Bytes dc;
    // A constant level, 0.3 * 32767 = 9830 after rounding, held for 4410 frames or a tenth of a
    // second. With no waveform in it, the peak does not depend on where the capture is cut.
    for (int f = 0; f < 4410; ++f) Le16(dc, static_cast<uint16_t>(static_cast<int16_t>(std::lround(level * 32767))));
    Bytes chunks = Chunk("fmt ", FmtBody({1, 16, 44100}));
    Append(chunks, Chunk("data", dc));
    Put("Sound/click.wav", Riff(chunks));
    std::string out = dir.File("out.raw");
    UseDiskAudio(out);
    Start();
    int i = SoundManager.FindOrLoadSound("Sound\\click.wav");
    ASSERT_EQ(i, 0);
    plat::SampleHandle s = SoundManager.Entry(i).sample;

    SoundEnabled = 0;
    ApplyVolumes();
    uint64_t offAt = plat::MixedFrames();
    // A playback at volume 0 still runs its length, so the loop below waits for it to end before
    // the sound is switched on.
    SoundManager.PlayEntry(i, 0, 1.0f);
    while (plat::SamplePlayingCount(s) > 0) plat::SleepMs(5);
    SoundEnabled = 1;
    // ApplyVolumes is not called here: moving the slider has to bring in the switch as well.
    SetVolumeSlider("SfxVolume", 1.0f);
    // Read before the second start, so whatever that playback mixes lies at this frame or later,
    // and the capture can be split here into a silent and a sounding part.
    uint64_t onAt = plat::MixedFrames();
    SoundManager.PlayEntry(i, 0, 1.0f);
    while (plat::SamplePlayingCount(s) > 0) plat::SleepMs(5);
    // Closes the output before the captured file is read.
    SoundManager.FreeMusicManager();

    Capture heard(out);
    // Makes sure that the capture reaches past the split, so the last check has frames to look at.
    ASSERT_GT(heard.Frames(), onAt);
    EXPECT_EQ(heard.Peak(0, onAt), 0) << "nothing before, and nothing at volume 0 from " << offAt;
    // Allows 2 steps around 9830 for rounding on the way through the mixer.
    EXPECT_NEAR(heard.Peak(onAt), std::lround(level * 32767), 2);
}

}  // namespace
