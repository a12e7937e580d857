// The sound-effect bank: wave files read by our own RIFF reader into static
// buffers of the shared output, one voice per sample.
#include "audio/wave_bank.h"

#include <cstring>
#include <string>

#include "core/shell.h"
#include "platform/files.h"

int WaveBankReady = 0;
int WaveSampleCount = 0;
float WaveBankVolume = 1.0f;
std::array<plat::BufferHandle, MAX_SAMPLES + 1> WaveBuffers{};
std::array<WaveFile, MAX_SAMPLES + 1> WaveFiles{};
std::array<uint32_t, MAX_SAMPLES + 1> WaveBufferSizes{};
std::array<FixedText<255>, MAX_SAMPLES + 1> WaveSampleNames{};

namespace {

bool g_holdsOutput = false;

// The bank's volume as a buffer's 0..100 (a hand-edited config.ini may give
// any number).
int BufferPercent(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 100;
    return static_cast<int>(v * 100);
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct Chunk {
    size_t body = 0;  // offset of the chunk's data
    uint32_t size = 0;
};

// Looks for chunk `id` among the chunks in [pos, end). A chunk whose size
// runs past `end` is found but reported with its real size, so the caller
// can tell a truncated chunk.
bool FindChunk(const uint8_t* b, size_t pos, size_t end, const char* id, Chunk& out) {
    while (pos + 8 <= end) {
        uint32_t size = Le32(b + pos + 4);
        if (std::memcmp(b + pos, id, 4) == 0) {
            out.body = pos + 8;
            out.size = size;
            return true;
        }
        uint64_t next = uint64_t(pos) + 8 + size + (size & 1u);
        if (next > end) return false;
        pos = static_cast<size_t>(next);
    }
    return false;
}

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
    out = WaveFile{};
    if (!b) return false;
    // The RIFF chunk of form "WAVE", among the file's top-level chunks.
    size_t pos = 0;
    Chunk riff;
    for (;;) {
        if (!FindChunk(b, pos, size, "RIFF", riff)) return false;
        if (riff.size >= 4 && riff.body + 4 <= size && std::memcmp(b + riff.body, "WAVE", 4) == 0) break;
        uint64_t next = uint64_t(riff.body) + riff.size + (riff.size & 1u);
        if (next > size) return false;
        pos = static_cast<size_t>(next);
    }
    // Its sub-chunks end at its declared end, or at the end of the file.
    uint64_t riffEnd = uint64_t(riff.body) + riff.size;
    size_t end = riffEnd < size ? static_cast<size_t>(riffEnd) : size;
    size_t first = riff.body + 4;

    Chunk fmt, data;
    if (!FindChunk(b, first, end, "fmt ", fmt)) return false;
    if (fmt.size < 16 || uint64_t(fmt.body) + (fmt.size < 18 ? fmt.size : 18) > end) return false;
    if (!FindChunk(b, first, end, "data", data)) return false;
    if (uint64_t(data.body) + data.size > end) return false;  // truncated

    const uint8_t* f = b + fmt.body;
    out.format.formatTag = Le16(f);
    out.format.channels = Le16(f + 2);
    out.format.samplesPerSec = Le32(f + 4);
    out.format.avgBytesPerSec = Le32(f + 8);
    out.format.blockAlign = Le16(f + 12);
    out.format.bitsPerSample = Le16(f + 14);
    out.format.extraSize = fmt.size >= 18 ? Le16(f + 16) : 0;
    // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID names the real format when
    // it is one of the standard ones (the tag, then 0000-0010-8000-00AA00389B71).
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (out.format.formatTag == plat::kWaveFormatExtensible && fmt.size >= 40 && out.format.extraSize >= 22 &&
        uint64_t(fmt.body) + 40 <= end && std::memcmp(f + 26, kGuidTail, sizeof kGuidTail) == 0)
        out.format.subFormat = Le16(f + 24);
    out.data.assign(b + data.body, b + data.body + data.size);
    out.dataSize = data.size;
    out.readOk = 1;
    return true;
}

bool ReadWaveFile(const char* path, WaveFile& out) {
    out = WaveFile{};
    std::vector<uint8_t> bytes;
    if (!path || !plat::ReadWholeFile(path, bytes)) return false;  // closes the file itself
    return ParseWaveBytes(bytes.data(), bytes.size(), out);
}

int InitWaveBank(WindowHandle window) {
    (void)window;
    if (g_holdsOutput) ReleaseWaveBank();
    WaveBankReady = 0;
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
        if (LoadWaveFile(path.c_str()) == 1) WaveSampleNames[WaveSampleCount].assign(name.c_str());
    }
}

int LoadWaveFile(const char* path) {
    if (!WaveBankReady) return 0;
    if (WaveSampleCount >= MAX_SAMPLES) return 0;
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
    StopSample(index);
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
    ClearSlots();
    WaveBankReady = 0;
    if (g_holdsOutput) {
        plat::CloseOutput();
        g_holdsOutput = false;
    }
}
