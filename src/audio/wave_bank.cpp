// The sound-effect bank: wave files read by our own RIFF reader into static
// buffers of the shared output, one voice per sample.
#include "audio/wave_bank.h"

#include <cstring>
#include <string>

#include "core/shell.h"
#include "formats/wave.h"
#include "platform/files.h"

// Keeps a folder's sound effects ready to play: a file is parsed in memory, copied into a buffer
// of the shared output, and from then on known by its slot number. The parallel arrays share that
// number, and slot 0 stays unused so that 0 can mean "none". InitWaveBank must succeed before
// anything loads or plays; ReleaseWaveBank gives back the buffers, then the output.
int WaveBankReady = 0;
int WaveSampleCount = 0;
float WaveBankVolume = 1.0f;
std::array<plat::BufferHandle, MAX_SAMPLES + 1> WaveBuffers{};
std::array<WaveFile, MAX_SAMPLES + 1> WaveFiles{};
std::array<uint32_t, MAX_SAMPLES + 1> WaveBufferSizes{};
std::array<FixedText<255>, MAX_SAMPLES + 1> WaveSampleNames{};

namespace {

// True while the bank owes the shared output a CloseOutput, so that it is given back once per
// opening.
bool g_holdsOutput = false;

// The bank's volume as a buffer's 0..100 (a hand-edited config.ini may give
// any number).
int BufferPercent(float v) {
    // Written as a negated test so that NaN also ends up silent.
    if (!(v > 0)) return 0;
    if (v >= 1) return 100;
    // Truncates: 0.756 gives 75, and 0.005 gives 0, which is silence.
    return static_cast<int>(v * 100);
}

// Only forgets the handles; buffers must be released before this, or nothing can reach them any
// more.
void ClearSlots() {
    for (int i = 0; i <= MAX_SAMPLES; ++i) {
        WaveBuffers[i] = 0;
        WaveFiles[i] = WaveFile{};
        WaveBufferSizes[i] = 0;
        WaveSampleNames[i].clear();
    }
    WaveSampleCount = 0;
}

}  // namespace

bool ParseWaveBytes(const uint8_t* b, size_t size, WaveFile& out) {
    // Emptied before parsing, so `b` must not point into `out.data`.
    out = WaveFile{};
    formats::WaveLayout layout;
    if (!b || !formats::ParseWave(b, size, layout)) return false;
    out.format = layout.format;
    out.data.assign(b + layout.dataOffset, b + layout.dataOffset + layout.dataSize);
    out.dataSize = layout.dataSize;
    out.readOk = 1;
    return true;
}

bool ReadWaveFile(const char* path, WaveFile& out) {
    out = WaveFile{};
    std::vector<uint8_t> bytes;
    if (!path || !plat::ReadWholeFile(path, bytes, plat::kMaxSoundFileBytes)) return false;  // closes the file itself
    return ParseWaveBytes(bytes.data(), bytes.size(), out);
}

int InitWaveBank(WindowHandle window) {
    (void)window;
    if (g_holdsOutput) ReleaseWaveBank();
    WaveBankReady = 0;
    // Back to full volume, so a volume set before this call is lost and has to be set again.
    WaveBankVolume = 1.0f;
    ClearSlots();
    g_holdsOutput = true;
    if (!plat::OpenOutput()) {
        plat::CloseOutput();
        g_holdsOutput = false;
        return 1;
    }
    WaveBankReady = 1;
    return 0;
}

void LoadWaveFolder(const char* folder) {
    if (!folder) return;
    std::string pattern = std::string(folder) + "*.wav";
    for (const std::string& name : plat::ListFiles(pattern.c_str())) {
        std::string path = std::string(folder) + name;
        // LoadWaveFile has just raised WaveSampleCount, so it is the new file's slot. The folder
        // needs its trailing separator, as the names are simply joined.
        if (LoadWaveFile(path.c_str()) == 1) WaveSampleNames[WaveSampleCount].assign(name.c_str());
    }
}

int LoadWaveFile(const char* path) {
    if (!WaveBankReady) return 0;
    if (WaveSampleCount >= MAX_SAMPLES) return 0;
    // A failed file leaves a gap with handle 0 and no name, which FindSample skips, and still
    // counts towards MAX_SAMPLES.
    int slot = ++WaveSampleCount;  // used whether or not the rest succeeds

    WaveFile wave;
    if (!ReadWaveFile(path, wave)) return 0;
    plat::BufferHandle buffer = plat::CreateStaticBuffer(wave.format, wave.data.data(), wave.dataSize);
    if (!buffer) return 0;  // `wave` and its data go with this scope
    if (WaveBankVolume != 1.0f) plat::SetStaticBufferVolume(buffer, BufferPercent(WaveBankVolume));
    WaveBuffers[slot] = buffer;
    WaveBufferSizes[slot] = wave.dataSize;
    wave.data.clear();
    wave.data.shrink_to_fit();  // the buffer holds its own copy
    WaveFiles[slot] = std::move(wave);
    return 1;
}

int FindSample(const char* name) {
    if (!name) return -1;
    for (int i = 1; i <= WaveSampleCount; ++i)
        if (!WaveSampleNames[i].empty() && WaveSampleNames[i] == name) return i;
    return -1;
}

int StopSample(int index) {
    if (!WaveBankReady || index < 1 || index > WaveSampleCount) return 0;
    return plat::StopStaticBuffer(WaveBuffers[index]) ? 1 : 0;
}

int PlaySample(int index, int flags) {
    if (!SoundEnabled || !WaveBankReady) return 0;
    // One voice per sample: a new start cuts off the one still sounding.
    StopSample(index);
    // As unsigned, a negative index becomes huge: FindSample's -1 turns into 4294967295 and is
    // refused here.
    if (static_cast<unsigned>(index) == 0 || static_cast<unsigned>(index) > static_cast<unsigned>(WaveSampleCount))
        return 0;
    return plat::PlayStaticBuffer(WaveBuffers[index], (flags & PLAY_LOOPING) != 0) ? 1 : 0;
}

void SetWaveBankVolume(float volume) {
    WaveBankVolume = volume;
    for (int i = 1; i <= WaveSampleCount; ++i)
        if (WaveBuffers[i]) plat::SetStaticBufferVolume(WaveBuffers[i], BufferPercent(volume));
}

void ReleaseWaveBank() {
    for (int i = 1; i <= WaveSampleCount; ++i)
        if (WaveBuffers[i]) plat::ReleaseStaticBuffer(WaveBuffers[i]);
    // Must follow the loop above, which needs the handles and the count this resets.
    ClearSlots();
    WaveBankReady = 0;
    if (g_holdsOutput) {
        plat::CloseOutput();
        g_holdsOutput = false;
    }
}
