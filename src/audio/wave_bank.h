// The bank of sound effects: every ".wav" of a folder, each with one voice.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "base/types.h"
#include "core/fixed_text.h"
#include "sound/sound.h"

constexpr int MAX_SAMPLES = 100;

int InitWaveBank(WindowHandle window);  // 0 ready, 1 no output device, 2 not usable
void LoadWaveFolder(const char* folder);
int LoadWaveFile(const char* path);     // 1 loaded, 0 not
int FindSample(const char* name);       // 1..count, or -1
int PlaySample(int index, int flags);   // 1 playing, 0 not
int StopSample(int index);              // 1 stopped, 0 not
void ReleaseWaveBank();
// The volume of every sample, 0..1 (1 after InitWaveBank): applies at once to the
// samples that sound and to every later start and load.
void SetWaveBankVolume(float volume);

constexpr int PLAY_LOOPING = 1;  // PlaySample flag

// A wave file as read from disk.
struct WaveFile {
    uint32_t dataSize = 0;        // bytes of sample data
    int32_t readOk = 0;           // 1 once the whole file was read
    std::vector<uint8_t> data;    // the "data" chunk
    plat::WaveFormat format;      // the first 18 bytes of the "fmt " chunk (and an extensible one's sub-format)
};

// Reads a RIFF file of form "WAVE": its "fmt " chunk (a 16-byte one reads
// with extraSize 0) and its "data" chunk, in either order, with any other
// chunks before, between or after them (odd sizes padded to even). True
// with `out` filled when both were found whole; false leaves `out` empty.
// The file is closed again in every case.
bool ReadWaveFile(const char* path, WaveFile& out);
// The same on bytes in memory.
bool ParseWaveBytes(const uint8_t* bytes, size_t size, WaveFile& out);

// The bank's state; slots are numbered 1..WaveSampleCount, [0] is unused.
extern int WaveBankReady;
extern int WaveSampleCount;
extern float WaveBankVolume;
extern std::array<plat::BufferHandle, MAX_SAMPLES + 1> WaveBuffers;
extern std::array<WaveFile, MAX_SAMPLES + 1> WaveFiles;   // format and size; data freed once in its buffer
extern std::array<uint32_t, MAX_SAMPLES + 1> WaveBufferSizes;
extern std::array<FixedText<255>, MAX_SAMPLES + 1> WaveSampleNames;  // empty for a failed slot
