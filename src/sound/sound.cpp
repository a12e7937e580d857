// Audio output on SDL2_mixer: every player mixes into one Mix_OpenAudio
// output. Each static buffer, each playback of a sample and each stream owns
// one mixer channel of its own, so voices never steal each other's channels.
#include "sound/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/midi.h"
#include "formats/soundfont.h"
#include "platform/files.h"

namespace plat {
namespace {

constexpr int kChunkFrames = 512;  // about 12 ms per mixing period
constexpr int kChannelStep = 32;

// Handles: low 16 bits slot + 1, high 16 bits a serial that changes every
// time a slot is given out, so stale handles are refused.
uint32_t g_serial = 0;
uint32_t NextSerial() {
    g_serial = (g_serial % 0xFFFFu) + 1;
    return g_serial;
}
uint32_t MakeHandle(size_t slot, uint32_t serial) { return (serial << 16) | static_cast<uint32_t>(slot + 1); }
size_t SlotOf(uint32_t handle) { return (handle & 0xFFFFu) - 1; }
uint32_t SerialOf(uint32_t handle) { return handle >> 16; }

int g_refs = 0;
bool g_open = false;
bool g_audioInit = false;
int g_outRate = kOutputRate;
Uint16 g_outFormat = AUDIO_S16LSB;
int g_outChannels = kOutputChannels;

// Frames mixed since the output opened (counted after each mixing period).
std::atomic<uint64_t> g_mixedFrames{0};

struct ChannelRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Chunk* chunk = nullptr;
    int volume = 100;
    bool loop = false;
    uint64_t startStamp = 0;
};
std::vector<ChannelRec> g_channels;
uint64_t g_playStamp = 0;

struct BufferRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Chunk* chunk = nullptr;
    Uint8* pcm = nullptr;  // converted data the chunk points into
    int channel = -1;
};
std::vector<BufferRec> g_buffers;

struct SampleRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Chunk* chunk = nullptr;
    std::vector<int> channels;
};
std::vector<SampleRec> g_samples;

// A loaded track: the copy of the file the synthesizer plays (made by
// ReadMidiFile) and the length of one pass. The synthesizer gets a player
// for it only when it starts.
struct MidiRec {
    bool used = false;
    uint32_t serial = 0;
    std::vector<uint8_t> bytes;  // the synthesizer's copy
    double seconds = -1;         // length of one pass
};
std::vector<MidiRec> g_midi;
bool g_midiOpen = false;
MidiHandle g_midiPlaying = 0;
uint64_t g_midiStartFrame = 0;
uint64_t g_midiEndFrames = 0;  // frames from the start to the end of the last pass

// One synthesizer with the soundfont loaded once serves every track; it is
// rendered by the mixer's music hook. g_synthMutex guards the player
// against the hook (never held while calling into SDL_mixer, which takes
// the audio lock the hook runs under).
std::mutex g_synthMutex;
fluid_settings_t* g_fluidSettings = nullptr;
fluid_synth_t* g_synth = nullptr;
fluid_player_t* g_player = nullptr;  // the track that plays, nullptr when none
std::atomic<int> g_midiVolume{100};  // 0..100, applied to the rendered music

void MusicHook(void*, Uint8* stream, int len) {
    static float buf[2 * 1024];
    std::lock_guard<std::mutex> lock(g_synthMutex);
    if (!g_synth || !g_player) return;  // the stream holds silence
    const float gain = static_cast<float>(g_midiVolume.load()) / 100.0f;
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    int frames = len / 4;  // signed 16-bit stereo
    while (frames > 0) {
        const int n = frames < 1024 ? frames : 1024;
        if (fluid_synth_write_float(g_synth, n, buf, 0, 2, buf, 1, 2) != FLUID_OK) return;
        for (int i = 0; i < 2 * n; ++i) {
            float v = buf[i] * gain * 32768.0f;
            v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
            out[i] = static_cast<Sint16>(std::lrint(v));
        }
        out += 2 * n;
        frames -= n;
    }
}

// Stops the player (and every note it left sounding).
void StopPlayer() {
    std::lock_guard<std::mutex> lock(g_synthMutex);
    if (g_player) {
        fluid_player_stop(g_player);
        delete_fluid_player(g_player);
        g_player = nullptr;
    }
    if (g_synth) fluid_synth_system_reset(g_synth);
}

void CloseSynth() {
    if (g_open) Mix_HookMusic(nullptr, nullptr);  // the hook has returned when this does
    std::lock_guard<std::mutex> lock(g_synthMutex);
    if (g_player) delete_fluid_player(g_player);
    g_player = nullptr;
    if (g_synth) delete_fluid_synth(g_synth);
    g_synth = nullptr;
    if (g_fluidSettings) delete_fluid_settings(g_fluidSettings);
    g_fluidSettings = nullptr;
}

void CountMixed(void*, Uint8*, int len) {
    int frameBytes = g_outChannels * static_cast<int>(SDL_AUDIO_BITSIZE(g_outFormat) / 8);
    if (frameBytes > 0) g_mixedFrames.fetch_add(static_cast<uint64_t>(len / frameBytes));
}

template <class Rec>
Rec* Find(std::vector<Rec>& table, uint32_t handle) {
    if (!g_open || handle == 0) return nullptr;
    size_t slot = SlotOf(handle);
    if (slot >= table.size()) return nullptr;
    Rec& r = table[slot];
    if (!r.used || r.serial != SerialOf(handle)) return nullptr;
    return &r;
}

template <class Rec>
size_t FreeSlot(std::vector<Rec>& table) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].used) return i;
    if (table.size() >= 0xFFFF) return SIZE_MAX;
    table.emplace_back();
    return table.size() - 1;
}

// A mixer channel for one voice; -1 when none can be had.
int TakeChannel(Mix_Chunk* chunk) {
    int idx = -1;
    for (size_t i = 0; i < g_channels.size(); ++i)
        if (!g_channels[i].used) {
            idx = static_cast<int>(i);
            break;
        }
    if (idx < 0) {
        int want = static_cast<int>(g_channels.size()) + kChannelStep;
        if (Mix_AllocateChannels(want) != want) return -1;
        idx = static_cast<int>(g_channels.size());
        g_channels.resize(static_cast<size_t>(want));
    }
    ChannelRec& c = g_channels[static_cast<size_t>(idx)];
    c = ChannelRec{};
    c.used = true;
    c.serial = NextSerial();
    c.chunk = chunk;
    Mix_Volume(idx, MIX_MAX_VOLUME);
    return idx;
}

void DropChannel(int idx) {
    if (idx < 0 || static_cast<size_t>(idx) >= g_channels.size()) return;
    Mix_HaltChannel(idx);
    g_channels[static_cast<size_t>(idx)] = ChannelRec{};
}

ChannelRec* FindChannel(ChannelHandle h, int* idx) {
    if (!g_open || h == 0) return nullptr;
    size_t slot = SlotOf(h);
    if (slot >= g_channels.size()) return nullptr;
    ChannelRec& c = g_channels[slot];
    if (!c.used || c.serial != SerialOf(h)) return nullptr;
    *idx = static_cast<int>(slot);
    return &c;
}

ChannelHandle ChannelHandleOf(int idx) {
    return MakeHandle(static_cast<size_t>(idx), g_channels[static_cast<size_t>(idx)].serial);
}

void StartChannel(int idx) {
    ChannelRec& c = g_channels[static_cast<size_t>(idx)];
    Mix_Volume(idx, (c.volume * MIX_MAX_VOLUME + 50) / 100);
    Mix_PlayChannel(idx, c.chunk, c.loop ? -1 : 0);
    c.startStamp = ++g_playStamp;
}

Mix_Chunk* LoadChunk(const char* gamePath) {
    if (!gamePath || !*gamePath) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(gamePath, bytes, kMaxSoundFileBytes) || bytes.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    return Mix_LoadWAV_RW(rw, 1);  // decodes everything; the bytes may go
}

void FreeEverything() {
    Mix_HaltChannel(-1);
    for (auto& b : g_buffers)
        if (b.used) {
            Mix_FreeChunk(b.chunk);
            SDL_free(b.pcm);
        }
    g_buffers.clear();
    for (auto& s : g_samples)
        if (s.used) Mix_FreeChunk(s.chunk);
    g_samples.clear();
    // Streams are single-playback samples: freed with them.
    CloseSynth();
    g_midi.clear();
    g_midiPlaying = 0;
    g_midiOpen = false;
    g_channels.clear();
}

}  // namespace

// ---- output ----

bool OpenOutput() {
    if (g_refs > 0) {
        ++g_refs;
        return g_open;
    }
    g_refs = 1;
    g_open = false;
    if (!SDL_GetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME)) SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quorvale 3.0");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_audioInit = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudioDevice(kOutputRate, AUDIO_S16LSB, kOutputChannels, kChunkFrames, nullptr, 0) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audioInit = false;
        return false;
    }
    int freq = 0, chans = 0;
    Uint16 fmt = 0;
    if (Mix_QuerySpec(&freq, &fmt, &chans)) {
        g_outRate = freq;
        g_outFormat = fmt;
        g_outChannels = chans;
    }
    g_channels.assign(static_cast<size_t>(Mix_AllocateChannels(-1)), ChannelRec{});
    g_mixedFrames = 0;
    Mix_SetPostMix(CountMixed, nullptr);
    g_open = true;
    return true;
}

void CloseOutput() {
    if (g_refs <= 0) return;
    if (--g_refs > 0) return;
    if (g_open) {
        FreeEverything();
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
    }
    g_open = false;
    g_channels.clear();
    if (g_audioInit) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audioInit = false;
    }
}

bool OutputOpen() { return g_open; }

uint64_t MixedFrames() { return g_mixedFrames.load(); }

// ---- static buffers ----

namespace {

// The sample format a wave's data is given to the converter in, 0 when it
// cannot be played.
uint16_t EffectiveTag(const WaveFormat& f) {
    return f.formatTag == kWaveFormatExtensible ? f.subFormat : f.formatTag;
}

bool ToFloat(double v, float& out) {
    if (!(v == v)) v = 0;  // not a number: silence
    out = static_cast<float>(v > 1 ? 1 : (v < -1 ? -1 : v));
    return true;
}

}  // namespace

bool WaveFormatPlayable(const WaveFormat& f) {
    if (f.channels < 1 || f.channels > 2 || f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return false;
    const uint16_t tag = EffectiveTag(f);
    if (f.formatTag != kWaveFormatPcm && f.formatTag != kWaveFormatFloat && f.formatTag != kWaveFormatExtensible)
        return false;
    if (tag == kWaveFormatPcm)
        return f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32;
    if (tag == kWaveFormatFloat) return f.bitsPerSample == 32 || f.bitsPerSample == 64;
    return false;
}

BufferHandle CreateStaticBuffer(const WaveFormat& format, const void* data, uint32_t size) {
    if (!g_open || !data || !WaveFormatPlayable(format)) return 0;
    const uint32_t sampleBytes = format.bitsPerSample / 8u;
    uint32_t frame = format.channels * sampleBytes;
    uint32_t bytes = size - size % frame;
    if (bytes == 0 || bytes > 0x7FFFFFFFu / 8) return 0;

    // 8- and 16-bit PCM go to the converter as they are; 24 bits become
    // 32-bit integers, and float samples 32-bit floats within -1..1.
    const uint16_t tag = EffectiveTag(format);
    SDL_AudioFormat src = AUDIO_S16LSB;
    std::vector<uint8_t> widened;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint32_t inBytes = bytes;
    if (tag == kWaveFormatPcm && format.bitsPerSample == 8) {
        src = AUDIO_U8;
    } else if (tag == kWaveFormatPcm && format.bitsPerSample == 16) {
        src = AUDIO_S16LSB;
    } else if (tag == kWaveFormatPcm && format.bitsPerSample == 32) {
        src = AUDIO_S32LSB;
    } else {
        const uint32_t samples = bytes / sampleBytes;
        widened.resize(static_cast<size_t>(samples) * 4);
        for (uint32_t i = 0; i < samples; ++i) {
            const uint8_t* p = in + static_cast<size_t>(i) * sampleBytes;
            uint8_t* d = &widened[static_cast<size_t>(i) * 4];
            if (tag == kWaveFormatPcm) {  // 24 bits, to the top of 32
                d[0] = 0;
                d[1] = p[0];
                d[2] = p[1];
                d[3] = p[2];
                continue;
            }
            double v;
            if (format.bitsPerSample == 32) {
                float x;
                std::memcpy(&x, p, 4);
                v = x;
            } else {
                std::memcpy(&v, p, 8);
            }
            float out;
            ToFloat(v, out);
            std::memcpy(d, &out, 4);
        }
        src = tag == kWaveFormatPcm ? AUDIO_S32LSB : AUDIO_F32LSB;
        in = widened.data();
        inBytes = static_cast<uint32_t>(widened.size());
    }

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, src, static_cast<Uint8>(format.channels), static_cast<int>(format.samplesPerSec),
                          g_outFormat, static_cast<Uint8>(g_outChannels), g_outRate) < 0)
        return 0;
    // The frames the sound lasts at the output's rate, at least one: the
    // resampler gives nothing for a sound of a few frames (it wants frames
    // around each one it makes), so such a sound is converted with silence
    // after it and cut back to its own length.
    const uint32_t inFrames = bytes / frame;
    const uint64_t wantFrames = std::max<uint64_t>(
        1, static_cast<uint64_t>(std::llround(static_cast<double>(inFrames) * g_outRate / format.samplesPerSec)));
    const uint32_t outFrameBytes =
        static_cast<uint32_t>(g_outChannels) * static_cast<uint32_t>(SDL_AUDIO_BITSIZE(g_outFormat) / 8);
    auto convert = [&](uint32_t padFrames, Uint8*& pcm, Uint32& outLen) -> bool {
        const uint32_t inFrameBytes = inBytes / inFrames;
        const uint32_t total = inBytes + padFrames * inFrameBytes;
        cvt.len = static_cast<int>(total);
        size_t room = static_cast<size_t>(total) * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1);
        pcm = static_cast<Uint8*>(SDL_malloc(std::max<size_t>(room, wantFrames * outFrameBytes)));
        if (!pcm) return false;
        std::memcpy(pcm, in, inBytes);
        std::memset(pcm + inBytes, src == AUDIO_U8 ? 0x80 : 0, total - inBytes);  // silence
        cvt.buf = pcm;
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            SDL_free(pcm);
            pcm = nullptr;
            return false;
        }
        outLen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
        if (padFrames > 0) {
            // the sound's own length, silence where the resampler gave less
            const Uint32 want = static_cast<Uint32>(wantFrames * outFrameBytes);
            if (outLen < want) std::memset(pcm + outLen, 0, want - outLen);
            outLen = want;
        }
        // The converter's room is several times the converted bytes; the
        // buffer keeps only what the mixer plays.
        if (outLen && outLen < room) {
            if (Uint8* exact = static_cast<Uint8*>(SDL_realloc(pcm, outLen))) pcm = exact;
        }
        return true;
    };
    Uint8* pcm = nullptr;
    Uint32 outLen = 0;
    if (!convert(0, pcm, outLen)) return 0;
    constexpr uint32_t kPadFrames = 64;
    if (outLen / outFrameBytes < wantFrames && inFrames < 4096) {
        SDL_free(pcm);
        if (!convert(kPadFrames, pcm, outLen)) return 0;
    }
    widened = std::vector<uint8_t>();
    Mix_Chunk* chunk = outLen ? Mix_QuickLoad_RAW(pcm, outLen) : nullptr;
    if (!chunk) {
        SDL_free(pcm);
        return 0;
    }
    size_t slot = FreeSlot(g_buffers);
    int ch = slot == SIZE_MAX ? -1 : TakeChannel(chunk);
    if (ch < 0) {
        Mix_FreeChunk(chunk);
        SDL_free(pcm);
        return 0;
    }
    BufferRec& b = g_buffers[slot];
    b.used = true;
    b.serial = NextSerial();
    b.chunk = chunk;
    b.pcm = pcm;
    b.channel = ch;
    return MakeHandle(slot, b.serial);
}

bool SetStaticBufferVolume(BufferHandle buffer, int volume) {
    BufferRec* b = Find(g_buffers, buffer);
    if (!b) return false;
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;
    g_channels[static_cast<size_t>(b->channel)].volume = volume;
    Mix_Volume(b->channel, (volume * MIX_MAX_VOLUME + 50) / 100);
    return true;
}

int StaticBufferVolume(BufferHandle buffer) {
    BufferRec* b = Find(g_buffers, buffer);
    return b ? g_channels[static_cast<size_t>(b->channel)].volume : -1;
}

bool PlayStaticBuffer(BufferHandle buffer, bool loop) {
    BufferRec* b = Find(g_buffers, buffer);
    if (!b) return false;
    ChannelRec& c = g_channels[static_cast<size_t>(b->channel)];
    c.loop = loop;
    StartChannel(b->channel);  // Mix_PlayChannel cuts what the channel plays
    return true;
}

bool StopStaticBuffer(BufferHandle buffer) {
    BufferRec* b = Find(g_buffers, buffer);
    if (!b) return false;
    Mix_HaltChannel(b->channel);
    return true;
}

bool StaticBufferPlaying(BufferHandle buffer) {
    BufferRec* b = Find(g_buffers, buffer);
    return b && Mix_Playing(b->channel);
}

void ReleaseStaticBuffer(BufferHandle buffer) {
    BufferRec* b = Find(g_buffers, buffer);
    if (!b) return;
    DropChannel(b->channel);
    Mix_FreeChunk(b->chunk);
    SDL_free(b->pcm);
    *b = BufferRec{};
}

// ---- samples, streams, channels ----

SampleHandle SampleLoad(const char* gamePath, int maxPlaybacks) {
    if (!g_open || maxPlaybacks < 1 || maxPlaybacks > kMaxSamplePlaybacks) return 0;
    Mix_Chunk* chunk = LoadChunk(gamePath);
    if (!chunk) return 0;
    size_t slot = FreeSlot(g_samples);
    if (slot == SIZE_MAX) {
        Mix_FreeChunk(chunk);
        return 0;
    }
    SampleRec& s = g_samples[slot];
    s = SampleRec{};
    for (int i = 0; i < maxPlaybacks; ++i) {
        int ch = TakeChannel(chunk);
        if (ch < 0) {
            for (int c : s.channels) DropChannel(c);
            s = SampleRec{};
            Mix_FreeChunk(chunk);
            return 0;
        }
        s.channels.push_back(ch);
    }
    s.used = true;
    s.serial = NextSerial();
    s.chunk = chunk;
    return MakeHandle(slot, s.serial);
}

ChannelHandle SampleGetChannel(SampleHandle sample) {
    SampleRec* s = Find(g_samples, sample);
    if (!s) return 0;
    int oldest = -1;
    for (int ch : s->channels) {
        if (!Mix_Playing(ch)) return ChannelHandleOf(ch);
        if (oldest < 0 || g_channels[static_cast<size_t>(ch)].startStamp <
                              g_channels[static_cast<size_t>(oldest)].startStamp)
            oldest = ch;
    }
    // All playbacks sound: the oldest is taken over and starts again.
    Mix_HaltChannel(oldest);
    return ChannelHandleOf(oldest);
}

bool SampleStop(SampleHandle sample) {
    SampleRec* s = Find(g_samples, sample);
    if (!s) return false;
    for (int ch : s->channels) Mix_HaltChannel(ch);
    return true;
}

int SamplePlayingCount(SampleHandle sample) {
    SampleRec* s = Find(g_samples, sample);
    if (!s) return 0;
    int n = 0;
    for (int ch : s->channels) n += Mix_Playing(ch) ? 1 : 0;
    return n;
}

ChannelHandle SampleLastChannel(SampleHandle sample) {
    SampleRec* s = Find(g_samples, sample);
    if (!s) return 0;
    int last = -1;
    for (int ch : s->channels) {
        const ChannelRec& c = g_channels[static_cast<size_t>(ch)];
        if (c.startStamp > 0 && (last < 0 || c.startStamp > g_channels[static_cast<size_t>(last)].startStamp)) last = ch;
    }
    return last < 0 ? 0 : ChannelHandleOf(last);
}

void SampleFree(SampleHandle sample) {
    SampleRec* s = Find(g_samples, sample);
    if (!s) return;
    for (int ch : s->channels) DropChannel(ch);
    Mix_FreeChunk(s->chunk);
    *s = SampleRec{};
}

ChannelHandle StreamCreateFile(const char* gamePath) {
    if (!g_open) return 0;
    // A stream is a sample with a single playback that is its own channel.
    SampleHandle s = SampleLoad(gamePath, 1);
    if (!s) return 0;
    SampleRec* rec = Find(g_samples, s);
    int ch = rec->channels[0];
    // The sample record stays as the owner of the chunk; its handle is not
    // given out. The stream's handle is the channel's.
    return ChannelHandleOf(ch);
}

void StreamFree(ChannelHandle stream) {
    int idx = -1;
    if (!FindChannel(stream, &idx)) return;
    for (size_t i = 0; i < g_samples.size(); ++i) {
        SampleRec& s = g_samples[i];
        if (s.used && s.channels.size() == 1 && s.channels[0] == idx) {
            SampleFree(MakeHandle(i, s.serial));
            return;
        }
    }
}

bool ChannelSetVolume(ChannelHandle channel, int volume) {
    int idx = -1;
    ChannelRec* c = FindChannel(channel, &idx);
    if (!c) return false;
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;
    c->volume = volume;
    Mix_Volume(idx, (volume * MIX_MAX_VOLUME + 50) / 100);
    return true;
}

int ChannelGetVolume(ChannelHandle channel) {
    int idx = -1;
    ChannelRec* c = FindChannel(channel, &idx);
    return c ? c->volume : -1;
}

bool ChannelSetLoop(ChannelHandle channel, bool loop) {
    int idx = -1;
    ChannelRec* c = FindChannel(channel, &idx);
    if (!c) return false;
    c->loop = loop;
    return true;
}

bool ChannelPlay(ChannelHandle channel, bool restart) {
    int idx = -1;
    ChannelRec* c = FindChannel(channel, &idx);
    if (!c) return false;
    if (restart || !Mix_Playing(idx)) StartChannel(idx);
    return true;
}

bool ChannelStop(ChannelHandle channel) {
    int idx = -1;
    if (!FindChannel(channel, &idx)) return false;
    Mix_HaltChannel(idx);
    return true;
}

bool ChannelPlaying(ChannelHandle channel) {
    int idx = -1;
    return FindChannel(channel, &idx) && Mix_Playing(idx);
}

// ---- MIDI ----

std::string FindSoundfont() {
    const char* own = std::getenv("QUORVALE_SOUNDFONT");
    if (own && IsReadableFile(own)) return own;
    const char* sdl = std::getenv("SDL_SOUNDFONTS");
    if (sdl && *sdl) {
        std::string list = sdl;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            std::string one = list.substr(start, end - start);
            if (IsReadableFile(one)) return one;
            start = end + 1;
        }
    }
    // The data set's own: what the tracks play of the soundfont below,
    // sample for sample, in far less memory. The synthesizer reads it only
    // when every part of it lies where it says.
    std::vector<uint8_t> bytes;
    if (ReadWholeFile("Sound\\music.sf2", bytes, formats::kMaxSoundfontBytes) && formats::SoundfontWellFormed(bytes))
        return ResolvePath("Sound\\music.sf2");
    static const char* const kPlaces[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/TimGM6mb.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf3/MuseScore_General.sf3",
    };
    for (const char* p : kPlaces)
        if (IsReadableFile(p)) return p;
    return std::string();
}

// ---- MIDI playback ----

bool OpenMidi() {
    if (g_midiOpen) return true;
    std::string font = FindSoundfont();
    if (font.empty()) return false;
    if (!OpenOutput()) {
        CloseOutput();
        return false;
    }
    if (g_outFormat != AUDIO_S16SYS || g_outChannels != 2) {  // what the output is opened with
        CloseOutput();
        return false;
    }
    // Warnings of the synthesizer (a preset missing from the soundfont, say)
    // are not the player's concern; errors still reach standard error.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    if (settings) {
        fluid_settings_setnum(settings, "synth.sample-rate", static_cast<double>(g_outRate));
        fluid_settings_setint(settings, "synth.cpu-cores", 1);  // renders on the mixer's thread only
        // The tracks sound at most 76 voices at once (with TimGM6mb); 128 voices
        // render them sample for sample as 256 do, in less memory.
        fluid_settings_setint(settings, "synth.polyphony", 128);
        synth = new_fluid_synth(settings);
    }
    // The soundfont's samples are loaded by an OpenMP loop; its team of
    // threads (one a core) would then idle for the rest of the program.
    // Loaded from a thread of its own, the team goes when that thread ends.
    int sfont = FLUID_FAILED;
    if (synth) {
        std::thread loader([&] { sfont = fluid_synth_sfload(synth, font.c_str(), 1); });
        loader.join();
    }
    if (!synth || sfont == FLUID_FAILED) {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        CloseOutput();
        return false;
    }
    fluid_synth_set_gain(synth, 1.0f);  // full scale at volume 100, as the mixer's MIDI had
    {
        std::lock_guard<std::mutex> lock(g_synthMutex);
        g_fluidSettings = settings;
        g_synth = synth;
        g_player = nullptr;
    }
    g_midiVolume = 100;
    Mix_HookMusic(MusicHook, nullptr);
    g_midiPlaying = 0;
    g_midiOpen = true;
    return true;
}

void CloseMidi() {
    if (!g_midiOpen) return;
    CloseSynth();
    g_midi.clear();
    g_midiPlaying = 0;
    g_midiOpen = false;
    CloseOutput();
}

MidiHandle MidiLoad(const char* gamePath) {
    if (!g_open || !g_midiOpen || !gamePath || !*gamePath) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(gamePath, bytes, kMaxMidiFileBytes) || bytes.empty()) return 0;
    double seconds = -1;
    std::vector<uint8_t> copy;
    if (!formats::ReadMidiFile(bytes.data(), bytes.size(), seconds, &copy)) return 0;  // not a standard MIDI file
    size_t slot = FreeSlot(g_midi);
    if (slot == SIZE_MAX) return 0;
    MidiRec& m = g_midi[slot];
    m = MidiRec{};
    m.bytes = std::move(copy);
    m.used = true;
    m.serial = NextSerial();
    m.seconds = seconds;
    return MakeHandle(slot, m.serial);
}

void MidiFree(MidiHandle track) {
    MidiRec* m = Find(g_midi, track);
    if (!m) return;
    if (g_midiPlaying == track) {
        StopPlayer();
        g_midiPlaying = 0;
    }
    *m = MidiRec{};
}

bool MidiPlay(MidiHandle track, int repeats) {
    MidiRec* m = Find(g_midi, track);
    if (!m || !g_midiOpen) return false;
    if (repeats < 0) repeats = 0;
    if (repeats > 10000) repeats = 10000;
    StopPlayer();
    g_midiPlaying = 0;
    {
        // The track goes to the synthesizer now: a player of its own (the
        // file is parsed at its first rendered period), 1 + repeats passes.
        std::lock_guard<std::mutex> lock(g_synthMutex);
        fluid_player_t* player = g_synth ? new_fluid_player(g_synth) : nullptr;
        if (!player) return false;
        if (fluid_player_add_mem(player, m->bytes.data(), m->bytes.size()) != FLUID_OK ||
            fluid_player_set_loop(player, repeats + 1) != FLUID_OK || fluid_player_play(player) != FLUID_OK) {
            delete_fluid_player(player);
            return false;
        }
        g_player = player;
        g_midiStartFrame = g_mixedFrames.load();
    }
    g_midiPlaying = track;
    // The synthesizer lingers after the last event; the track counts as
    // ended at its last event.
    g_midiEndFrames = formats::MidiPassFrames(m->seconds, repeats + 1, g_outRate);
    return true;
}

bool MidiStop() {
    if (!g_open || !g_midiOpen) return false;
    StopPlayer();
    g_midiPlaying = 0;
    return true;
}

bool MidiPlaying(MidiHandle track) {
    if (!g_open || !g_midiOpen || g_midiPlaying == 0) return false;
    if (g_mixedFrames.load() - g_midiStartFrame >= g_midiEndFrames) {
        StopPlayer();
        g_midiPlaying = 0;
        return false;
    }
    return track == 0 || track == g_midiPlaying;
}

void MidiSetVolume(int volume) { g_midiVolume = volume < 0 ? 0 : (volume > 100 ? 100 : volume); }

int MidiGetVolume() { return g_midiVolume.load(); }

}  // namespace plat
