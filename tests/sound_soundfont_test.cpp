// The data set's soundfont: the presets the game's five tracks play, cut at
// build time from the system's General MIDI soundfont. The tracks rendered
// with it are the tracks rendered with the whole soundfont, sample for
// sample; the game takes it before the system's, and only when every part of
// it lies within the file.
#include <gtest/gtest.h>
#include <fluidsynth.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/midi.h"
#include "sound/sound.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives no bytes rather than an error, so callers test for an empty
// result.
Bytes ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

const std::string kGame = QV_GAME_DIR;

// The source the build cut from: the first of the places the game looks in.
std::string SystemSoundfont() {
    // The order counts: the first readable path wins, and the last test expects FindSoundfont to
    // name this same file.
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
                          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/TimGM6mb.sf2"})
        if (std::ifstream(p).good()) return p;
    return "";
}

// A track rendered whole by a synthesizer of the game's settings on a
// soundfont, as signed 16-bit stereo.
std::vector<int16_t> Render(const std::string& soundfont, const Bytes& midi) {
    double seconds = 0;
    Bytes copy;
    std::vector<int16_t> out;
    // A refused file gives an empty result. The track test's length check catches it, since two
    // empty renders would compare equal.
    if (!formats::ReadMidiFile(midi.data(), midi.size(), seconds, &copy)) return out;
    fluid_settings_t* s = new_fluid_settings();
    fluid_settings_setnum(s, "synth.sample-rate", 44100.0);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.polyphony", 128);
    fluid_synth_t* synth = new_fluid_synth(s);
    fluid_synth_set_gain(synth, 1.0f);
    // The last argument resets the presets, so the channels pick their programs from the font just
    // loaded. If loading fails, nothing is rendered and the result stays empty.
    if (fluid_synth_sfload(synth, soundfont.c_str(), 1) != FLUID_FAILED) {
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, copy.data(), copy.size());
        fluid_player_play(player);
        // A 60-second track gives 2646000 + 44100 = 2690100 frames. The loop writes whole blocks
        // of 1024, so it runs 2628 times and yields 2691072 frames.
        const long frames = static_cast<long>(seconds * 44100) + 44100;  // and a second of the last notes' release
        float buf[2 * 1024];
        for (long done = 0; done < frames; done += 1024) {
            // Left starts at slot 0 and right at slot 1, both with a stride of 2, which
            // interleaves the channels in one buffer.
            fluid_synth_write_float(synth, 1024, buf, 0, 2, buf, 1, 2);
            // Clamped before narrowing: a sample of 1.0 scales to 32768, one more than int16_t
            // holds, and becomes 32767.
            for (float v : buf) out.push_back(static_cast<int16_t>(std::lrint(std::fmax(-32768.0f, std::fmin(32767.0f, v * 32768)))));
        }
        // The player goes before the synthesizer it was made on, because it still refers to it.
        delete_fluid_player(player);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(s);
    return out;
}

// Loads the data set's soundfont afresh for each test. The tests spoil or shorten copies and leave
// `cut` itself whole.
class ShippedSoundfont : public ::testing::Test {
protected:
    void SetUp() override {
        // A null function silences that level; errors are still logged.
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        cut = ReadAll(kGame + "/Sound/music.sf2");
        // Skipping in SetUp also keeps the test's body from running, so the bodies can rely on
        // `cut` having bytes.
        if (cut.empty()) GTEST_SKIP() << "the data set has no soundfont of its own (none on the building machine)";
    }
    Bytes cut;
};

TEST_F(ShippedSoundfont, TracksSoundSampleForSampleAsWithTheWholeSoundfont) {
    const std::string source = SystemSoundfont();
    if (source.empty()) GTEST_SKIP() << "no system soundfont to compare with";
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("track " + std::to_string(n));
        const Bytes midi = ReadAll(kGame + "/Sound/music_" + std::to_string(n) + ".mid");
        ASSERT_FALSE(midi.empty());
        const std::vector<int16_t> whole = Render(source, midi), part = Render(kGame + "/Sound/music.sf2", midi);
        // More than ten seconds of stereo: 44100 frames * 2 channels * 10 = 882000 values.
        ASSERT_GT(whole.size(), 44100u * 2 * 10);
        int loud = 0;
        // Widened to int first, as the magnitude of -32768 does not fit in 16 bits.
        for (int16_t v : whole) loud = std::max(loud, std::abs(static_cast<int>(v)));
        EXPECT_GT(loud, 1000) << "the track is heard";
        EXPECT_TRUE(whole == part);
    }
    // and the cut is a fraction of the whole
    EXPECT_LT(cut.size() * 3, ReadAll(source).size() * 2);
    EXPECT_GT(ReadAll(kGame + "/Sound/music.sf2.txt").size(), 100u) << "the note naming the source and its licence";
}

// Where a chunk's body starts, by a walk of the file's lists (0: none).
size_t ChunkAt(const Bytes& b, const char* id) {
    // The first 12 bytes are the RIFF id, its size and the form type, four bytes each.
    size_t at = 12;
    auto le = [&](size_t i) { return static_cast<size_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | b[i + 3] << 24); };
    while (at + 8 <= b.size()) {
        if (std::memcmp(&b[at], id, 4) == 0) return at + 8;
        if (std::memcmp(&b[at], "LIST", 4) == 0) {
            // Only the list's own header (id, size, type) is stepped over, so its inner chunks are
            // met by this same flat loop and no nesting is tracked.
            at += 12;  // into the list
            continue;
        }
        // Chunks are padded to an even length: a body of 7 bytes moves on by 8 + 7 + 1 = 16.
        at += 8 + le(at + 4) + (le(at + 4) & 1);
    }
    return 0;
}

TEST_F(ShippedSoundfont, OnlyAWellFormedOneIsTaken) {
    EXPECT_TRUE(plat::SoundfontWellFormed(cut));
    // Low byte first, as the format stores numbers: 60000 (0xEA60) is written as 0x60, 0xEA.
    auto put16 = [](Bytes& b, size_t at, unsigned v) { b[at] = v & 255, b[at + 1] = (v >> 8) & 255; };
    auto put32 = [&](Bytes& b, size_t at, uint32_t v) { put16(b, at, v & 0xFFFF), put16(b, at + 2, v >> 16); };
    // These offsets come from the whole file and hold in every copy, as each case starts from an
    // unspoiled one.
    const size_t phdr = ChunkAt(cut, "phdr"), pgen = ChunkAt(cut, "pgen"), igen = ChunkAt(cut, "igen"),
                 shdr = ChunkAt(cut, "shdr"), pbag = ChunkAt(cut, "pbag");
    // A missing chunk would give offset 0, and the cases would then overwrite the head of the file
    // instead of the table they name.
    ASSERT_TRUE(phdr && pgen && igen && shdr && pbag);
    // Each case does one kind of damage. The RIFF size case, for one, writes the full file size
    // where the 8 header bytes must not be counted, so it claims 8 bytes too many.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"not RIFF", [](Bytes& b) { b[0] = 'X'; }},
        {"not a soundfont", [](Bytes& b) { b[8] = 'X'; }},
        {"cut short", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"cut in its tables", [&](Bytes& b) { b.resize(shdr + 10); }},
        {"RIFF longer than the file", [&](Bytes& b) { put32(b, 4, static_cast<uint32_t>(b.size())); }},
        {"a preset's zones past the table", [&](Bytes& b) { put16(b, phdr + 24, 60000); }},
        {"a zone's generators past the table", [&](Bytes& b) { put16(b, pbag, 60000); }},
        {"an instrument that is not there", [&](Bytes& b) {
             // Generator records are 4 bytes, a 16-bit operator and then a 16-bit amount. Operator
             // 41 names an instrument, and only the first one found is changed.
             for (size_t g = pgen; g + 4 <= igen; g += 4)
                 if ((b[g] | b[g + 1] << 8) == 41) {
                     put16(b, g + 2, 9999);
                     break;
                 }
         }},
        {"a sample that is not there", [&](Bytes& b) {
             // The same walk over the instruments' generators, where operator 53 names a sample.
             for (size_t g = igen; g + 4 <= shdr; g += 4)
                 if ((b[g] | b[g + 1] << 8) == 53) {
                     put16(b, g + 2, 9999);
                     break;
                 }
         }},
        {"a sample past the sample data", [&](Bytes& b) { put32(b, shdr + 24, 0x7FFFFFF0u); }},
        {"a loop past the sample data", [&](Bytes& b) { put32(b, shdr + 32, 0x7FFFFFF0u); }},
    };
    for (const Case& c : cases) {
        // A case that found nothing to change would leave a well-formed file and fail below, so a
        // missed search shows up.
        Bytes b = cut;
        c.spoil(b);
        EXPECT_FALSE(plat::SoundfontWellFormed(b)) << c.what;
    }
}

TEST_F(ShippedSoundfont, TheGameTakesItBeforeTheSystemsAndOnlyWhenWellFormed) {
    const std::string source = SystemSoundfont();
    qvtest::TempDir dir;
    // Cleared so that the caller's environment cannot decide the answer; the last step shows that
    // QUORVALE_SOUNDFONT wins over the shipped file.
    unsetenv("QUORVALE_SOUNDFONT");
    unsetenv("SDL_SOUNDFONTS");
    EXPECT_EQ(plat::FindSoundfont(), source);  // none of its own here
    std::string shipped(cut.begin(), cut.end());
    ASSERT_TRUE(dir.Write("Sound/music.sf2", shipped));
    EXPECT_EQ(plat::FindSoundfont(), "Sound/music.sf2");
    // Losing 100 bytes leaves the RIFF size larger than the file, so the search must go on to the
    // system's.
    shipped.resize(shipped.size() - 100);
    ASSERT_TRUE(dir.Write("Sound/music.sf2", shipped));
    EXPECT_EQ(plat::FindSoundfont(), source) << "a damaged one is not taken";
    // Written from `cut`, because `shipped` is now the shortened copy.
    ASSERT_TRUE(dir.Write("mine.sf2", std::string(cut.begin(), cut.end())));
    setenv("QUORVALE_SOUNDFONT", dir.File("mine.sf2").c_str(), 1);
    EXPECT_EQ(plat::FindSoundfont(), dir.File("mine.sf2")) << "the player's own choice first";
    unsetenv("QUORVALE_SOUNDFONT");
}

}  // namespace
