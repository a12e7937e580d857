// The sound-effect bank: the RIFF reader on wave files the tests make, the
// slots and names of a loaded folder, playing and stopping, the sound
// option, and a sample heard through the disk audio driver.
#include "audio/wave_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/shell.h"
#include "fixtures/audio/audio_files.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

using namespace audiotest;

namespace {

// ---- the RIFF reader ----

Bytes Wave(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
    // Each chunk brings its own header and pad byte, so joining them is enough. The form argument
    // lets a test wrap sound chunks in a RIFF file that is not a wave.
    Bytes all;
    for (const Bytes& c : chunks) Append(all, c);
    return Riff(all, form);
}

// One row of the reader's table. The format, size and extra fields count only when ok is set; for
// a refused file the test checks the cleared state instead.
struct ReadCase {
    const char* what;
    Bytes file;
    bool ok;
    Pcm pcm;            // expected format when ok
    uint32_t dataSize;  // expected when ok
    uint16_t extra = 0;
};

std::vector<ReadCase> ReadCases() {
    const Pcm m8{1, 8, 11025}, s16{2, 16, 44100}, s8{2, 8, 22050}, m16{1, 16, 48000};
    Bytes fmt = Chunk("fmt ", FmtBody(m16));
    Bytes data = Chunk("data", SineData(m16, 100));
    Bytes fmtLong = FmtBody(m16);  // 20 bytes: extra size 2 and two extra bytes
    // Index 16 is the low byte of the little-endian extra size, which follows the 16 basic format
    // bytes. It has to match the two bytes pushed next.
    fmtLong[16] = 2;
    fmtLong.push_back(0xAB);
    fmtLong.push_back(0xCD);
    Bytes oddData = SineData(m8, 1001);
    Bytes shortData = Chunk("data", SineData(m16, 100));
    // The chunk is 8 header bytes and 100 frames of 2 bytes, 208 in all. Cut to 198, its header
    // still promises 200.
    shortData.resize(shortData.size() - 10);  // declared 200 bytes, 190 there
    Bytes bigRiff = Wave({fmt, data});
    // The RIFF size is little-endian in bytes 4 to 7, so one more in byte 5 adds 256. The chunks
    // inside stay whole, which is why the file must still be read.
    bigRiff[5] += 1;  // the RIFF chunk claims 256 bytes more than the file has

    std::vector<ReadCase> c;
    // The second argument counts frames, the last value bytes: 300 frames of 16-bit stereo are 300
    // * 2 * 2 = 1200.
    c.push_back({"8-bit mono", SimpleWave(m8, 300), true, m8, 300});
    c.push_back({"16-bit stereo", SimpleWave(s16, 300), true, s16, 1200});
    c.push_back({"8-bit stereo", SimpleWave(s8, 300), true, s8, 600});
    c.push_back({"16-bit mono", SimpleWave(m16, 300), true, m16, 600});
    // Without the extra size field the body is only 16 bytes, so the reader has to report an extra
    // size of 0 rather than take bytes of the next chunk.
    c.push_back({"16-byte fmt chunk", Wave({Chunk("fmt ", FmtBody(m16, false)), data}), true, m16, 200, 0});
    c.push_back({"fmt chunk longer than 18 bytes", Wave({Chunk("fmt ", fmtLong), data}), true, m16, 200, 2});
    c.push_back({"chunks before, between and after",
                 Wave({Chunk("LIST", Bytes(24, 'x')), fmt, Chunk("fact", {1, 0, 0, 0}), data, Chunk("cue ", Bytes(4))}),
                 true, m16, 200});
    // RIFF chunks start at even offsets: the 7-byte body is followed by a pad byte that its size
    // does not count. A reader that forgets the pad looks for the data header one byte early.
    c.push_back({"odd chunk padded before the data", Wave({fmt, Chunk("note", Bytes(7, 'n')), data}), true, m16, 200});
    // The expected size stays 1001: the pad byte after the samples must not become part of the
    // sound.
    c.push_back({"odd data chunk, then another chunk",
                 Wave({Chunk("fmt ", FmtBody(m8)), Chunk("data", oddData), Chunk("LIST", Bytes(4, 'z'))}), true, m8,
                 1001});
    // The chunks may come in either order, so the reader cannot rely on knowing the format when it
    // meets the samples.
    c.push_back({"data before fmt", Wave({data, fmt}), true, m16, 200});
    c.push_back({"RIFF size beyond the end of the file", bigRiff, true, m16, 200});
    // A first RIFF block of another form is stepped over, and the wave behind it counts. The
    // "wrong form" row below has nothing behind it and is refused.
    c.push_back({"another RIFF form first, then the wave",
                 [&] {
                     Bytes b = Riff(Chunk("strh", Bytes(8)), "AVI ");
                     Append(b, Wave({fmt, data}));
                     return b;
                 }(),
                 true, m16, 200});

    c.push_back({"empty file", {}, false, {}, 0});
    c.push_back({"wrong form", Wave({fmt, data}, "AVI "), false, {}, 0});
    c.push_back({"not RIFF", [&] {
                     Bytes b = Wave({fmt, data});
                     b[3] = 'X';
                     return b;
                 }(),
                 false, {}, 0});
    c.push_back({"no fmt chunk", Wave({data}), false, {}, 0});
    c.push_back({"no data chunk", Wave({fmt, Chunk("LIST", Bytes(4))}), false, {}, 0});
    // A format body needs at least the 16 basic bytes, so 14 cannot hold the bits per sample.
    c.push_back({"fmt chunk too short", Wave({Chunk("fmt ", Bytes(14, 1)), data}), false, {}, 0});
    c.push_back({"truncated data", Wave({fmt, shortData}), false, {}, 0});
    c.push_back({"truncated inside fmt", [&] {
                     Bytes b = Wave({fmt, data});
                     // That is 12 bytes of RIFF header, 8 of chunk header and 10 of the format
                     // body, so the cut falls inside the basic fields.
                     b.resize(12 + 8 + 10);
                     return b;
                 }(),
                 false, {}, 0});
    // The size of 4 covers just the form name, so this is a consistent RIFF file that has no
    // chunks.
    c.push_back({"header only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, {}, 0});
    // The reader skips a pad byte that is not there, lands on the second letter of "data" and so
    // finds no data chunk.
    c.push_back({"odd chunk without its pad byte", Wave({fmt, Chunk("note", Bytes(7, 'n'), false), data}), false, {}, 0});
    return c;
}

TEST(WaveReader, ReadsFormatAndDataOrRefuses) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.what);
        WaveFile w;
        // The stale size shows that a refused file clears the result, and does not merely leave it
        // alone.
        w.dataSize = 77;  // whatever was there before
        bool ok = ParseWaveBytes(c.file.data(), c.file.size(), w);
        // A fatal check ends the whole test, so rows after the first wrong verdict are not run;
        // the trace above tells which row it was.
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(w.readOk, 0);
            EXPECT_EQ(w.dataSize, 0u);
            EXPECT_TRUE(w.data.empty());
            continue;
        }
        EXPECT_EQ(w.readOk, 1);
        EXPECT_EQ(w.format.formatTag, 1);
        EXPECT_EQ(w.format.channels, c.pcm.channels);
        EXPECT_EQ(w.format.bitsPerSample, c.pcm.bits);
        EXPECT_EQ(w.format.samplesPerSec, uint32_t(c.pcm.rate));
        // Bytes per frame, for example 2 * 16 / 8 = 4 for 16-bit stereo.
        EXPECT_EQ(w.format.blockAlign, c.pcm.channels * c.pcm.bits / 8);
        EXPECT_EQ(w.format.extraSize, c.extra);
        EXPECT_EQ(w.dataSize, c.dataSize);
        EXPECT_EQ(w.data.size(), c.dataSize);
    }
}

// A WAVE_FORMAT_EXTENSIBLE "fmt " body (40 bytes): the sub-format GUID of
// `sub` on the standard base, or a GUID of another kind.
Bytes ExtensibleFmt(const Pcm& p, uint16_t sub, bool standardGuid = true) {
    // The 16 basic bytes come without the usual extra size, because the next line writes it: 22 =
    // 2 valid bits + 4 mask + 2 sub-format + 14 tail, which brings the body to 40.
    Bytes b = FmtBody(p, false, 0xFFFE);
    Le16(b, 22);
    Le16(b, static_cast<uint32_t>(p.bits));  // valid bits
    // Front left and right are bits 1 and 2, together 3, for stereo; front centre is 4 for mono.
    Le32(b, p.channels == 2 ? 3 : 4);         // speaker mask
    Le16(b, sub);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    // Offset 30 lies in the fixed tail, after the sub-format at 24 and 25. The number still reads
    // as a known format, so only a reader that compares the tail reports 0.
    if (!standardGuid) b[30] ^= 0x5A;
    return b;
}

// Parsing succeeds for each of these headers, even with a strange GUID or no room for one; the
// sub-format is then 0. Whether such a format can be played is decided later, when the bank makes
// a buffer.
TEST(WaveReader, ExtensibleHeadersNameTheirSubFormat) {
    const Pcm m16{1, 16, 44100}, s24{2, 24, 48000};
    struct Case {
        const char* what;
        Bytes fmt;
        uint16_t tag, sub;
    } cases[] = {
        {"PCM sub-format", ExtensibleFmt(m16, 1), 0xFFFE, 1},
        {"float sub-format", ExtensibleFmt({1, 32, 44100}, 3), 0xFFFE, 3},
        {"24-bit stereo PCM", ExtensibleFmt(s24, 1), 0xFFFE, 1},
        {"a GUID of another kind", ExtensibleFmt(m16, 1, false), 0xFFFE, 0},
        {"extensible tag, 18-byte chunk", FmtBody(m16, true, 0xFFFE), 0xFFFE, 0},
        {"plain PCM", FmtBody(m16), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Wave({Chunk("fmt ", c.fmt), Chunk("data", Bytes(64))});
        WaveFile w;
        ASSERT_TRUE(ParseWaveBytes(file.data(), file.size(), w));
        EXPECT_EQ(w.format.formatTag, c.tag);
        EXPECT_EQ(w.format.subFormat, c.sub);
        EXPECT_EQ(w.dataSize, 64u);
    }
}

// The 3-byte chunk in front is padded, so a wrong offset would shift the samples. Comparing the
// bytes catches that, where a size check would not.
TEST(WaveReader, DataIsTheDataChunkExactly) {
    Pcm p{2, 16, 22050};
    Bytes samples = SineData(p, 50);
    Bytes file = Wave({Chunk("LIST", Bytes(3, 'q')), Chunk("fmt ", FmtBody(p)), Chunk("data", samples)});
    WaveFile w;
    ASSERT_TRUE(ParseWaveBytes(file.data(), file.size(), w));
    EXPECT_EQ(w.data, samples);
}

// ---- the bank ----

class WaveBankTest : public ::testing::Test {
protected:
    // The driver is chosen before the bank starts, since starting it opens the output.
    // InitWaveBank returns 0 for success, and a fatal failure here keeps the test body from
    // running.
    void SetUp() override {
        UseDummyAudio();
        SoundEnabled = 1;
        ASSERT_EQ(InitWaveBank(nullptr), 0);
    }
    // The sound option is a global that a test may switch off, so it is set back for the tests
    // that follow.
    void TearDown() override {
        ReleaseWaveBank();
        SoundEnabled = 1;
    }
    // The fatal check only leaves this helper; the calling test carries on, though it is marked as
    // failed.
    void Put(const std::string& name, const Bytes& b) { ASSERT_TRUE(dir.Write(name, std::string(b.begin(), b.end()))); }
    qvtest::TempDir dir;
};

// The five wave files each take a slot, whether or not they can be used, and the text file takes
// none. The extension matches in either case, as Upper.WAV shows, while FindSample compares the
// name itself letter by letter.
TEST_F(WaveBankTest, EveryWaveFileTakesASlotOnlyGoodOnesGetNames) {
    ASSERT_TRUE(dir.Write("Sound/readme.txt", "not a wave"));
    Put("Sound/collect.wav", SimpleWave({1, 16, 22050}, 2205));
    Put("Sound/death.wav", SimpleWave({2, 8, 11025}, 1100));
    Put("Sound/broken.wav", Wave({Chunk("fmt ", FmtBody({1, 16, 22050}))}));
    Put("Sound/adpcm.wav", Wave({Chunk("fmt ", FmtBody({1, 4, 22050}, true, 2)), Chunk("data", Bytes(400))}));
    Put("Sound/Upper.WAV", SimpleWave({1, 8, 8000}, 800));
    LoadWaveFolder("Sound\\");

    EXPECT_EQ(WaveSampleCount, 5);
    // A set drops repeats, so three entries prove three different slots. Which file gets which
    // slot is left open.
    std::set<int> found;
    for (const char* name : {"collect.wav", "death.wav", "Upper.WAV"}) {
        int i = FindSample(name);
        EXPECT_GE(i, 1) << name;
        EXPECT_LE(i, WaveSampleCount) << name;
        found.insert(i);
    }
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(FindSample("broken.wav"), -1) << "unreadable: a slot without a name";
    EXPECT_EQ(FindSample("adpcm.wav"), -1) << "no buffer for it: a slot without a name";
    EXPECT_EQ(FindSample("Collect.wav"), -1) << "names are compared exactly";
    EXPECT_EQ(FindSample("upper.wav"), -1);
    EXPECT_EQ(FindSample("readme.txt"), -1);
    EXPECT_EQ(FindSample(""), -1);
    // The size is in bytes: 1100 frames of two 8-bit channels make 2200.
    EXPECT_EQ(WaveBufferSizes[FindSample("death.wav")], 2200u);
}

// Every uncompressed wave file a player may drop in gets a buffer and a
// name: 24 and 32 bits, IEEE float, extensible headers; the compressed and
// the many-channel ones do not.
TEST_F(WaveBankTest, EveryUncompressedWaveFileGetsABuffer) {
    // The data sizes of the playable rows are whole frames: 3000 bytes of 24-bit mono are 1000
    // frames, 8000 bytes of 64-bit stereo are 500.
    auto file = [](const Bytes& fmt, size_t dataBytes) { return Wave({Chunk("fmt ", fmt), Chunk("data", Bytes(dataBytes, 0x10))}); };
    struct Case {
        const char* name;
        Bytes file;
        bool plays;
    } cases[] = {
        {"pcm24.wav", file(FmtBody({1, 24, 44100}), 3000), true},
        {"pcm32.wav", file(FmtBody({2, 32, 22050}), 4000), true},
        {"float32.wav", file(FmtBody({1, 32, 44100}, true, 3), 4000), true},
        {"float64.wav", file(FmtBody({2, 64, 48000}, true, 3), 8000), true},
        {"ext16mono.wav", file(ExtensibleFmt({1, 16, 44100}, 1), 2000), true},
        {"ext24stereo.wav", file(ExtensibleFmt({2, 24, 96000}, 1), 6000), true},
        {"extfloat.wav", file(ExtensibleFmt({1, 32, 44100}, 3), 4000), true},
        {"extunknown.wav", file(ExtensibleFmt({1, 16, 44100}, 1, false), 2000), false},
        {"adpcm.wav", file(FmtBody({1, 4, 22050}, true, 2), 2000), false},
        {"six.wav", file(FmtBody({6, 16, 44100}), 2400), false},
    };
    for (const Case& c : cases) Put(std::string("Sound/") + c.name, c.file);
    LoadWaveFolder("Sound\\");
    // The three files that cannot play are counted too.
    EXPECT_EQ(WaveSampleCount, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int i = FindSample(c.name);
        if (!c.plays) {
            EXPECT_EQ(i, -1);
            continue;
        }
        ASSERT_GE(i, 1);
        EXPECT_NE(WaveBuffers[i], 0u);
        EXPECT_EQ(PlaySample(i, 0), 1);
        EXPECT_TRUE(plat::StaticBufferPlaying(WaveBuffers[i]));
        // Once a buffer exists the raw file bytes are dropped, so code that needs the samples
        // later cannot take them from WaveFiles.
        EXPECT_TRUE(WaveFiles[i].data.empty()) << "the buffer holds the converted copy";
    }
}

// The bank's volume reaches every buffer, loaded before or after, and the
// new load starts at full volume again.
TEST_F(WaveBankTest, VolumeReachesEveryBuffer) {
    Put("Sound/a.wav", SimpleWave({1, 16, 22050}, 2205));
    LoadWaveFolder("Sound\\");
    int a = FindSample("a.wav");
    EXPECT_EQ(plat::StaticBufferVolume(WaveBuffers[a]), 100);
    // The bank's volume runs from 0 to 1 and the buffer's from 0 to 100, so 0.4 becomes 40.
    SetWaveBankVolume(0.4f);
    EXPECT_EQ(plat::StaticBufferVolume(WaveBuffers[a]), 40);
    Put("Sound/b.wav", SimpleWave({1, 8, 8000}, 800));
    // A single load takes the next slot, so WaveSampleCount is the index of b.wav right after it.
    ASSERT_EQ(LoadWaveFile("Sound\\b.wav"), 1);
    EXPECT_EQ(plat::StaticBufferVolume(WaveBuffers[WaveSampleCount]), 40) << "loaded later";
    // Values out of range are clamped: -2 gives 0 and 1e30 gives 100. NaN must end as silence; it
    // also fails the comparison with 1 below, so 0 is expected for it.
    for (float odd : {-2.0f, std::nanf(""), 1e30f}) {
        SetWaveBankVolume(odd);
        EXPECT_EQ(plat::StaticBufferVolume(WaveBuffers[a]), odd > 1 ? 100 : 0) << odd;
    }
    ASSERT_EQ(InitWaveBank(nullptr), 0);
    EXPECT_FLOAT_EQ(WaveBankVolume, 1.0f);
}

TEST_F(WaveBankTest, PlaysAndStopsByIndex) {
    // As many frames as the rate make one second, long enough to be still playing at the checks
    // below.
    Put("Sound/collect.wav", SimpleWave({1, 16, 22050}, 22050));
    Put("Sound/bad.wav", Bytes(40, 'x'));
    LoadWaveFolder("Sound\\");
    int good = FindSample("collect.wav");
    ASSERT_GE(good, 1);
    // Two files fill slots 1 and 2 in an order the test does not assume, so the bad one has
    // whichever slot is left.
    int bad = good == 1 ? 2 : 1;

    EXPECT_EQ(PlaySample(good, 0), 1);
    EXPECT_TRUE(plat::StaticBufferPlaying(WaveBuffers[good]));
    EXPECT_EQ(PlaySample(good, 0), 1) << "a new start cuts and restarts";
    EXPECT_EQ(StopSample(good), 1);
    EXPECT_FALSE(plat::StaticBufferPlaying(WaveBuffers[good]));

    // Slot 0 is not used, 3 is one past the two loaded files, 1000 is far outside, and the bad
    // slot is in range but has no buffer. Each must be refused without harm to the caller.
    for (int index : {-1, 0, 3, 1000, bad}) {
        EXPECT_EQ(PlaySample(index, 0), 0) << index;
        EXPECT_EQ(StopSample(index), 0) << index;
    }
    // The -1 for an unknown name can go straight into PlaySample, which answers 0.
    EXPECT_EQ(PlaySample(FindSample("missing.wav"), 0), 0);
}

TEST_F(WaveBankTest, SoundSwitchedOffPlaysNothing) {
    Put("Sound/collect.wav", SimpleWave({1, 16, 22050}, 22050));
    LoadWaveFolder("Sound\\");
    int i = FindSample("collect.wav");
    // The option is switched off after loading, so it has to be read at each play; the buffer
    // stays and plays again once the option is back.
    SoundEnabled = 0;
    EXPECT_EQ(PlaySample(i, 0), 0);
    EXPECT_FALSE(plat::StaticBufferPlaying(WaveBuffers[i]));
    SoundEnabled = 1;
    EXPECT_EQ(PlaySample(i, 0), 1);
}

TEST_F(WaveBankTest, LoopingFlagKeepsItGoing) {
    Put("Sound/tick.wav", SimpleWave({1, 16, 22050}, 220));  // 10 ms
    LoadWaveFolder("Sound\\");
    int i = FindSample("tick.wav");
    ASSERT_EQ(PlaySample(i, PLAY_LOOPING), 1);
    // The wait is about fifteen times the length of the sound, so without looping it would have
    // ended long before the check.
    plat::SleepMs(150);
    EXPECT_TRUE(plat::StaticBufferPlaying(WaveBuffers[i]));
    StopSample(i);
    EXPECT_FALSE(plat::StaticBufferPlaying(WaveBuffers[i]));
}

TEST_F(WaveBankTest, TheHundredAndFirstFileIsRefused) {
    Bytes small = SimpleWave({1, 8, 8000}, 16);
    for (int i = 0; i < 101; ++i) Put("Sound/s" + std::to_string(i) + ".wav", small);
    LoadWaveFolder("Sound\\");
    EXPECT_EQ(WaveSampleCount, MAX_SAMPLES);
    int named = 0;
    // Which file is left out depends on the order of loading, so the test counts the names found
    // instead of asking for a certain one.
    for (int i = 0; i < 101; ++i) named += FindSample(("s" + std::to_string(i) + ".wav").c_str()) > 0 ? 1 : 0;
    EXPECT_EQ(named, 100);
    // A good file is refused once the bank is full, and the count stays. This differs from a bad
    // file in a bank with room, which does use up a slot.
    EXPECT_EQ(LoadWaveFile("Sound\\s0.wav"), 0);
    EXPECT_EQ(WaveSampleCount, MAX_SAMPLES);
}

TEST_F(WaveBankTest, FailedLoadsLeaveNothingOpenOrAllocated) {
    Bytes cut = SimpleWave({1, 16, 22050}, 1000);
    // Half of the file still holds the headers and part of the 2000 data bytes, so the load fails
    // only when it comes to the samples.
    cut.resize(cut.size() / 2);
    Put("Sound/cut.wav", cut);
    Put("Sound/form.wav", Wave({Chunk("fmt ", FmtBody({1, 16, 22050})), Chunk("data", Bytes(8))}, "AVI "));
    int files = OpenFileCount();
    EXPECT_EQ(LoadWaveFile("Sound\\cut.wav"), 0);
    EXPECT_EQ(LoadWaveFile("Sound\\form.wav"), 0);
    EXPECT_EQ(LoadWaveFile("Sound\\missing.wav"), 0);
    EXPECT_EQ(OpenFileCount(), files);
    // Even the missing file used one, so the count goes up for a file that cannot be opened.
    EXPECT_EQ(WaveSampleCount, 3) << "each attempt used a slot";
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(WaveBuffers[i], 0u);
        EXPECT_TRUE(WaveFiles[i].data.empty());
        EXPECT_TRUE(WaveSampleNames[i].empty());
    }
}

TEST_F(WaveBankTest, ReleaseEmptiesTheBank) {
    Put("Sound/collect.wav", SimpleWave({1, 16, 22050}, 1000));
    LoadWaveFolder("Sound\\");
    // The handle is kept from before the release, which empties the bank, to show that the buffer
    // itself is gone and not just its entry. TearDown releases once more, so a second release has
    // to do no damage.
    plat::BufferHandle b = WaveBuffers[1];
    ReleaseWaveBank();
    EXPECT_EQ(WaveBankReady, 0);
    EXPECT_EQ(WaveSampleCount, 0);
    EXPECT_EQ(FindSample("collect.wav"), -1);
    EXPECT_EQ(PlaySample(1, 0), 0);
    EXPECT_FALSE(plat::PlayStaticBuffer(b, false));
    EXPECT_FALSE(plat::OutputOpen()) << "the bank let go of the output";
}

TEST(WaveBankNoDevice, StaysNotReadyAndDoesNothing) {
    qvtest::TempDir dir;
    Bytes wave = SimpleWave({1, 16, 22050}, 1000);
    ASSERT_TRUE(dir.Write("Sound/collect.wav", std::string(wave.begin(), wave.end())));
    // This test does without the fixture, whose set-up insists on a working output. The driver
    // setting outlasts the test, so the dummy is put back at the end.
    UseNoAudioDevice();
    SoundEnabled = 1;
    EXPECT_EQ(InitWaveBank(nullptr), 1);
    LoadWaveFolder("Sound\\");
    // A bank that is not ready does not even count files, unlike a ready one given bad files.
    EXPECT_EQ(WaveSampleCount, 0);
    EXPECT_EQ(LoadWaveFile("Sound\\collect.wav"), 0);
    EXPECT_EQ(FindSample("collect.wav"), -1);
    EXPECT_EQ(PlaySample(1, 0), 0);
    EXPECT_EQ(StopSample(1), 0);
    ReleaseWaveBank();
    UseDummyAudio();
}

// Through the disk driver: a sample of the bank is heard, and starting it
// twice in quick succession never doubles it.
TEST(WaveBankHeard, SampleReachesTheOutputWithOneVoice) {
    qvtest::TempDir dir;
    const double level = 0.25;
    Bytes dc;
    // Unsigned 8-bit sound is silent at 128, so 160 stands 32 / 128 = 0.25 above it. With a
    // constant level two voices add up to 0.5 whatever their offset, while two sines could partly
    // cancel.
    for (int i = 0; i < 22050; ++i) dc.push_back(static_cast<uint8_t>(128 + 32));  // 8-bit mono, 0.25
    Bytes chunks = Chunk("fmt ", FmtBody({1, 8, 22050}));
    Append(chunks, Chunk("data", dc));
    Bytes wave = Riff(chunks);
    ASSERT_TRUE(dir.Write("Sound/collect.wav", std::string(wave.begin(), wave.end())));
    std::string out = dir.File("out.raw");
    UseDiskAudio(out);
    SoundEnabled = 1;
    ASSERT_EQ(InitWaveBank(nullptr), 0);
    LoadWaveFolder("Sound\\");
    int i = FindSample("collect.wav");
    ASSERT_GE(i, 1);
    // Frames mixed so far mark where the sample can begin; the capture before this point must be
    // silent.
    uint64_t start = plat::MixedFrames();
    ASSERT_EQ(PlaySample(i, 0), 1);
    // After 30 ms the one-second sample is still playing, so the second start really meets the
    // first.
    plat::SleepMs(30);
    ASSERT_EQ(PlaySample(i, 0), 1);
    while (plat::StaticBufferPlaying(WaveBuffers[i])) plat::SleepMs(5);
    // Releasing the bank lets go of the output, so this comes before the captured file is read.
    ReleaseWaveBank();
    UseDummyAudio();

    Capture heard(out);
    EXPECT_EQ(heard.Peak(0, start), 0);
    // One voice peaks near 0.25 * 32768 = 8192. The limits below are 7372 and 10649, while two
    // voices would reach about 16384.
    int one = static_cast<int>(level * 32768);
    // The rate conversion may overshoot a little at the start; a second voice would double it.
    int peak = heard.Peak(start);
    EXPECT_GT(peak, one * 9 / 10);
    EXPECT_LT(peak, one * 13 / 10) << "heard once, never two voices";
}

}  // namespace
