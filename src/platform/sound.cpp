// Audio output on SDL2_mixer: every player mixes into one Mix_OpenAudio
// output. Each static buffer, each playback of a sample and each stream owns
// one mixer channel of its own, so voices never steal each other's channels.
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace plat {
namespace {

// Keeps one table of records per kind of sound (buffers, samples, MIDI tracks) plus a table of
// mixer channels, and gives callers numbered handles instead of pointers. OpenOutput must succeed
// before anything can be loaded or played, since lookups are refused while the output is closed.
// Effects flow from file or memory into a chunk, then into reserved channels, and StartChannel
// applies volume and looping when a voice begins. MIDI runs beside this on the mixer's single
// music slot and needs OpenMidi as well. A callback counts mixed frames, and that count decides
// when a MIDI track has ended.
constexpr int kChunkFrames = 512;  // about 12 ms per mixing period
constexpr int kChannelStep = 32;

// Handles: low 16 bits slot + 1, high 16 bits a serial that changes every
// time a slot is given out, so stale handles are refused.
uint32_t g_serial = 0;
// Runs through 1 to 65535 and then returns to 1, so a serial is never 0: 65535 % 65535 + 1 gives
// 1. All tables draw from this one counter.
uint32_t NextSerial() {
    g_serial = (g_serial % 0xFFFFu) + 1;
    return g_serial;
}
// Storing slot + 1 keeps a valid handle different from 0, the failure value. Slot 0 with serial 3
// becomes 0x00030001.
uint32_t MakeHandle(size_t slot, uint32_t serial) { return (serial << 16) | static_cast<uint32_t>(slot + 1); }
// Low bits of zero wrap around to 0xFFFFFFFF here, which the callers' check against the table size
// then refuses.
size_t SlotOf(uint32_t handle) { return (handle & 0xFFFFu) - 1; }
uint32_t SerialOf(uint32_t handle) { return handle >> 16; }

// Counts OpenOutput calls not yet matched by CloseOutput, including calls that failed.
int g_refs = 0;
bool g_open = false;
bool g_audioInit = false;
int g_outRate = kOutputRate;
Uint16 g_outFormat = AUDIO_S16LSB;
int g_outChannels = kOutputChannels;

// Frames mixed since the output opened (counted after each mixing period).
std::atomic<uint64_t> g_mixedFrames{0};

// State the mixer does not keep for us. The index in g_channels is the mixer's own channel number,
// so the two must grow together. The chunk is borrowed from a buffer or sample record, which frees
// it.
struct ChannelRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Chunk* chunk = nullptr;
    int volume = 100;
    bool loop = false;
    // Taken from g_playStamp at each start; 0 means this channel has not been started since it was
    // taken.
    uint64_t startStamp = 0;
};
std::vector<ChannelRec> g_channels;
uint64_t g_playStamp = 0;

// Owns both the chunk and the pcm memory, and holds one channel for as long as the buffer lives.
struct BufferRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Chunk* chunk = nullptr;
    Uint8* pcm = nullptr;  // converted data the chunk points into
    int channel = -1;
};
std::vector<BufferRec> g_buffers;

// One decoded chunk shared by several channels, so the same sound can overlap itself up to
// channels.size() times.
struct SampleRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Chunk* chunk = nullptr;
    std::vector<int> channels;
};
std::vector<SampleRec> g_samples;

struct MidiRec {
    bool used = false;
    uint32_t serial = 0;
    Mix_Music* music = nullptr;
    std::vector<uint8_t> bytes;  // the file; the player reads from it
    double seconds = -1;         // length of one pass, -1 when unknown
};
std::vector<MidiRec> g_midi;
bool g_midiOpen = false;
// Handle of the track last started, or 0. MidiPlaying also resets it when it notices the end.
MidiHandle g_midiPlaying = 0;
uint64_t g_midiStartFrame = 0;
uint64_t g_midiEndFrames = 0;  // frames from the start to the end of the last pass

// Post-mix callback, called by the mixer from its audio thread, which is why the counter is
// atomic. For 16-bit stereo a frame is 4 bytes, so a len of 2048 adds 512 frames.
void CountMixed(void*, Uint8*, int len) {
    int frameBytes = g_outChannels * static_cast<int>(SDL_AUDIO_BITSIZE(g_outFormat) / 8);
    if (frameBytes > 0) g_mixedFrames.fetch_add(static_cast<uint64_t>(len / frameBytes));
}

// Turns a handle into its record, or null when the output is closed, the slot is out of range or
// free, or the serial belongs to an earlier owner. The pointer is good only until the table grows
// or is cleared.
template <class Rec>
Rec* Find(std::vector<Rec>& table, uint32_t handle) {
    if (!g_open || handle == 0) return nullptr;
    size_t slot = SlotOf(handle);
    if (slot >= table.size()) return nullptr;
    Rec& r = table[slot];
    if (!r.used || r.serial != SerialOf(handle)) return nullptr;
    return &r;
}

// Reuses the first free slot before growing the table. The slot is not marked as used here, so the
// caller must set used before asking for another. The limit keeps slot + 1 within the handle's 16
// bits.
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
    // All known channels are taken, so the mixer is asked for 32 more. The table is resized only
    // after the mixer agrees, which keeps indexes valid on both sides.
    if (idx < 0) {
        int want = static_cast<int>(g_channels.size()) + kChannelStep;
        if (Mix_AllocateChannels(want) != want) return -1;
        idx = static_cast<int>(g_channels.size());
        g_channels.resize(static_cast<size_t>(want));
    }
    ChannelRec& c = g_channels[static_cast<size_t>(idx)];
    // Clears the volume, loop flag and start stamp left by the previous owner; the new serial
    // makes that owner's handles stale.
    c = ChannelRec{};
    c.used = true;
    c.serial = NextSerial();
    c.chunk = chunk;
    Mix_Volume(idx, MIX_MAX_VOLUME);
    return idx;
}

// Halts before clearing the record, so the slot cannot be given to a new voice while the old sound
// still plays. The mixer keeps the channel allocated for reuse.
void DropChannel(int idx) {
    if (idx < 0 || static_cast<size_t>(idx) >= g_channels.size()) return;
    Mix_HaltChannel(idx);
    g_channels[static_cast<size_t>(idx)] = ChannelRec{};
}

// Same checks as Find, but it also reports the channel number the mixer calls need. idx is written
// only on success.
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

// Shared start for buffers, samples and streams. Playing on a busy channel replaces its sound. The
// stamp rises with each start, so comparing stamps orders voices by age.
void StartChannel(int idx) {
    ChannelRec& c = g_channels[static_cast<size_t>(idx)];
    // Maps 0..100 to the mixer's 0..128, adding 50 to round to nearest: volume 33 gives (4224 +
    // 50) / 100 = 42.
    Mix_Volume(idx, (c.volume * MIX_MAX_VOLUME + 50) / 100);
    // The mixer's last argument counts extra repeats: 0 plays once, -1 repeats until halted.
    Mix_PlayChannel(idx, c.chunk, c.loop ? -1 : 0);
    c.startStamp = ++g_playStamp;
}

// Returns a chunk the caller must free, or null for an empty path, an unreadable or empty file, or
// data the mixer cannot decode. The size limit is there because SDL takes the length as an int.
Mix_Chunk* LoadChunk(const char* gamePath) {
    if (!gamePath || !*gamePath) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(gamePath, bytes) || bytes.empty() || bytes.size() > 0x7FFFFFFFu) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    return Mix_LoadWAV_RW(rw, 1);  // decodes everything; the bytes may go
}

// Playback stops first, because channels and music still point into the chunks and tracks freed
// below. Must run while the mixer is open, so CloseOutput calls it before Mix_CloseAudio.
void FreeEverything() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& b : g_buffers)
        if (b.used) {
            Mix_FreeChunk(b.chunk);
            // The chunk only refers to this memory and does not own it, so it is freed separately.
            SDL_free(b.pcm);
        }
    g_buffers.clear();
    for (auto& s : g_samples)
        if (s.used) Mix_FreeChunk(s.chunk);
    g_samples.clear();
    // Streams are single-playback samples: freed with them.
    for (auto& m : g_midi)
        if (m.used) Mix_FreeMusic(m.music);
    g_midi.clear();
    g_midiPlaying = 0;
    g_midiOpen = false;
    g_channels.clear();
}

// Accepts only a regular file that this process may read, so a directory or an empty path is
// refused.
bool Readable(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

// Length of one pass through a standard MIDI file in seconds (the time of
// its last event), or -1 when the file cannot be read as one.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

double MidiSeconds(const std::vector<uint8_t>& f) {
    // 14 bytes is the smallest header: a 4-byte tag, a 4-byte length and three 16-bit fields.
    if (f.size() < 14 || std::memcmp(f.data(), "MThd", 4) != 0) return -1;
    uint32_t hlen = Be32(&f[4]);
    if (hlen < 6 || 8 + uint64_t(hlen) > f.size()) return -1;
    uint16_t format = Be16(&f[8]);
    uint16_t ntrks = Be16(&f[10]);
    // Ticks per quarter note, or SMPTE timing when the top bit is set. It becomes a divisor below,
    // so 0 is refused.
    uint16_t division = Be16(&f[12]);
    if (format > 2 || ntrks == 0 || division == 0) return -1;

    struct Tempo {
        uint64_t tick;
        uint32_t usPerQuarter;
    };
    std::vector<Tempo> tempos;
    uint64_t endTick = 0;
    size_t pos = 8 + hlen;
    // t counts track chunks only, so skipped chunks do not use up ntrks. A file with fewer tracks
    // than announced is measured by those present.
    for (int t = 0; t < ntrks && pos + 8 <= f.size();) {
        uint32_t len = Be32(&f[pos + 4]);
        size_t start = pos + 8;
        size_t end = start + len;
        // The second test catches a wrapped sum where size_t has 32 bits.
        if (end > f.size() || end < start) return -1;
        bool isTrack = std::memcmp(&f[pos], "MTrk", 4) == 0;
        pos = end;
        if (!isTrack) continue;  // unknown chunks are skipped
        ++t;
        uint64_t tick = 0;
        uint8_t running = 0;
        size_t p = start;
        while (p < end) {
            // Delta times hold 7 bits per byte, high part first, and a set top bit means more
            // follows. Bytes 0x81 0x48 give 1 * 128 + 72 = 200 ticks. At most 4 bytes are taken.
            uint32_t dt = 0;
            for (int k = 0; k < 4 && p < end; ++k) {
                uint8_t b = f[p++];
                dt = (dt << 7) | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            tick += dt;
            if (p >= end) break;
            uint8_t st = f[p];
            if (st & 0x80) {
                ++p;
            } else {
                // Running status: a data byte in this place means the last channel status is used
                // again, and p stays on that data byte. Without an earlier status the file is
                // refused.
                st = running;
                if (!(st & 0x80)) return -1;
            }
            if (st == 0xFF) {
                if (p + 1 > end) return -1;
                uint8_t type = f[p++];
                uint32_t mlen = 0;
                for (int k = 0; k < 4 && p < end; ++k) {
                    uint8_t b = f[p++];
                    mlen = (mlen << 7) | (b & 0x7F);
                    if (!(b & 0x80)) break;
                }
                if (p + mlen > end) return -1;
                // Tempo event: three bytes of microseconds per quarter note. 07 A1 20 is 500000,
                // which is 120 beats per minute.
                if (type == 0x51 && mlen == 3)
                    tempos.push_back({tick, (uint32_t(f[p]) << 16) | (uint32_t(f[p + 1]) << 8) | f[p + 2]});
                p += mlen;
                // End of track; bytes after it within the chunk are ignored.
                if (type == 0x2F) break;
            } else if (st == 0xF0 || st == 0xF7) {
                uint32_t slen = 0;
                for (int k = 0; k < 4 && p < end; ++k) {
                    uint8_t b = f[p++];
                    slen = (slen << 7) | (b & 0x7F);
                    if (!(b & 0x80)) break;
                }
                if (p + slen > end) return -1;
                p += slen;
            } else {
                running = st;
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte; other
                // statuses reaching this branch are taken to carry two.
                int data = ((st & 0xF0) == 0xC0 || (st & 0xF0) == 0xD0) ? 1 : 2;
                if (p + data > end) return -1;
                p += static_cast<size_t>(data);
            }
        }
        // Tracks are timed from the same start, so the longest one sets the length.
        if (tick > endTick) endTick = tick;
    }

    if (division & 0x8000) {  // SMPTE: frames per second × ticks per frame
        // The high byte holds the frame rate as a negative number: 0xE7 is -25, so 25 frames per
        // second. Tempo events play no part in this timing.
        int fps = -static_cast<int8_t>(division >> 8);
        int tpf = division & 0xFF;
        if (fps <= 0 || tpf <= 0) return -1;
        return double(endTick) / (double(fps == 29 ? 29.97 : fps) * tpf);
    }
    // Tempo changes are taken from every track (format 1 keeps them in the first).
    std::sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    // Adds up the stretches between tempo changes, each at the tempo then in force. With division
    // 96, a change to 250000 at tick 96 and the end at tick 192, this is 0.5 + 0.25 = 0.75
    // seconds.
    double seconds = 0;
    uint64_t at = 0;
    // The MIDI default tempo, used until the first tempo event.
    uint32_t us = 500000;
    for (const Tempo& tp : tempos) {
        // A change at or after the last event affects no time that counts.
        if (tp.tick >= endTick) break;
        seconds += double(tp.tick - at) * us / (1e6 * division);
        at = tp.tick;
        us = tp.usPerQuarter;
    }
    seconds += double(endTick - at) * us / (1e6 * division);
    return seconds;
}

}  // namespace

// ---- output ----

bool OpenOutput() {
    // Later calls only add a reference and report how the first attempt went; the device is not
    // tried again until the count has dropped to 0.
    if (g_refs > 0) {
        ++g_refs;
        return g_open;
    }
    // The reference is taken before anything can fail. A caller therefore has to pair even a
    // failed OpenOutput with CloseOutput, as OpenMidi does.
    g_refs = 1;
    g_open = false;
    if (!SDL_GetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME)) SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quorvale 3.0");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_audioInit = true;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MID);
    if (Mix_OpenAudioDevice(kOutputRate, AUDIO_S16LSB, kOutputChannels, kChunkFrames, nullptr, 0) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audioInit = false;
        return false;
    }
    int freq = 0, chans = 0;
    Uint16 fmt = 0;
    // Buffers are converted to what the mixer really uses, so its reported values replace the
    // requested ones.
    if (Mix_QuerySpec(&freq, &fmt, &chans)) {
        g_outRate = freq;
        g_outFormat = fmt;
        g_outChannels = chans;
    }
    // An argument of -1 changes nothing and returns the current channel count, so the table starts
    // the same size as the mixer's.
    g_channels.assign(static_cast<size_t>(Mix_AllocateChannels(-1)), ChannelRec{});
    // Reset before the callback is installed, so that no counted frames are lost.
    g_mixedFrames = 0;
    Mix_SetPostMix(CountMixed, nullptr);
    g_open = true;
    return true;
}

void CloseOutput() {
    if (g_refs <= 0) return;
    // Only the last reference shuts the output down; handles still held by callers then stop
    // resolving.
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

bool WaveFormatPlayable(const WaveFormat& f) {
    return f.formatTag == kWaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= 1000 &&
           f.samplesPerSec <= 192000;
}

BufferHandle CreateStaticBuffer(const WaveFormat& format, const void* data, uint32_t size) {
    if (!g_open || !data || !WaveFormatPlayable(format)) return 0;
    uint32_t frame = format.channels * (format.bitsPerSample / 8u);
    // Drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame, become 8.
    // Data shorter than one frame leaves 0 and is refused.
    uint32_t bytes = size - size % frame;
    if (bytes == 0 || bytes > 0x7FFFFFFFu / 8) return 0;

    SDL_AudioCVT cvt;
    SDL_AudioFormat src = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (SDL_BuildAudioCVT(&cvt, src, static_cast<Uint8>(format.channels), static_cast<int>(format.samplesPerSec),
                          g_outFormat, static_cast<Uint8>(g_outChannels), g_outRate) < 0)
        return 0;
    cvt.len = static_cast<int>(bytes);
    // SDL converts in place, so the buffer must already have room for the largest intermediate
    // result, len * len_mult.
    size_t room = static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1);
    Uint8* pcm = static_cast<Uint8*>(SDL_malloc(room));
    if (!pcm) return 0;
    std::memcpy(pcm, data, bytes);
    cvt.buf = pcm;
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(pcm);
        return 0;
    }
    Uint32 outLen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
    // The chunk points straight at pcm without copying, so pcm has to outlive it.
    Mix_Chunk* chunk = outLen ? Mix_QuickLoad_RAW(pcm, outLen) : nullptr;
    if (!chunk) {
        SDL_free(pcm);
        return 0;
    }
    size_t slot = FreeSlot(g_buffers);
    // The channel is reserved at creation, so playing a valid buffer later cannot fail for lack of
    // one. On failure the slot was never marked used and stays free.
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

// Starts from the beginning even when the buffer is already sounding. The loop flag must be set
// first, since StartChannel reads it.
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
    // Silences the channel before the sound data it reads is freed.
    DropChannel(b->channel);
    Mix_FreeChunk(b->chunk);
    SDL_free(b->pcm);
    *b = BufferRec{};
}

// ---- samples, streams, channels ----

SampleHandle SampleLoad(const char* gamePath, int maxPlaybacks) {
    // Each permitted playback reserves a channel now, so maxPlaybacks is a real cost and is
    // bounded.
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
            // All or nothing: the channels taken so far are given back, and the slot stays free
            // because used was not set yet.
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

// Picks a channel but does not start it; the caller follows with ChannelPlay. Two calls without a
// play between them can return the same idle channel. Volume and loop settings from its last use
// remain.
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
    // The serial is unchanged by the takeover, so handles given out earlier for this channel still
    // resolve.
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

// The channel started most recently, whether or not it still sounds, or 0 when none was ever
// started.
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
    // Channels go before the chunk they play, and handles to them become stale with the sample.
    for (int ch : s->channels) DropChannel(ch);
    Mix_FreeChunk(s->chunk);
    *s = SampleRec{};
}

ChannelHandle StreamCreateFile(const char* gamePath) {
    if (!g_open) return 0;
    // A stream is a sample with a single playback that is its own channel.
    SampleHandle s = SampleLoad(gamePath, 1);
    if (!s) return 0;
    // Looked up again because only the record knows the channel; the handle was made a moment ago,
    // so the lookup succeeds.
    SampleRec* rec = Find(g_samples, s);
    int ch = rec->channels[0];
    // The sample record stays as the owner of the chunk; its handle is not
    // given out. The stream's handle is the channel's.
    return ChannelHandleOf(ch);
}

// Works back from the channel to the record owning its chunk. Only records with exactly one
// channel match, so a channel of a larger sample is left alone.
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
    // Remembered as well as applied, because StartChannel sets the mixer volume again from this
    // value.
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
    // Only stored: a sound already playing keeps its mode until the next StartChannel.
    c->loop = loop;
    return true;
}

bool ChannelPlay(ChannelHandle channel, bool restart) {
    int idx = -1;
    ChannelRec* c = FindChannel(channel, &idx);
    if (!c) return false;
    // Without restart, a sound already playing runs on undisturbed and the call still succeeds.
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
    // Search order: our own variable, then SDL's list, then common install places. An unreadable
    // choice falls through to the next, and an empty result means none was found.
    const char* own = std::getenv("QUORVALE_SOUNDFONT");
    if (own && Readable(own)) return own;
    const char* sdl = std::getenv("SDL_SOUNDFONTS");
    if (sdl && *sdl) {
        std::string list = sdl;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            std::string one = list.substr(start, end - start);
            if (Readable(one)) return one;
            // Steps past the semicolon. After the last entry, start becomes size + 1 and ends the
            // loop.
            start = end + 1;
        }
    }
    static const char* const kPlaces[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/TimGM6mb.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf3/MuseScore_General.sf3",
    };
    for (const char* p : kPlaces)
        if (Readable(p)) return p;
    return std::string();
}

// Takes its own reference to the output, which CloseMidi gives back, so music can keep the device
// open without other users. Fails early, before touching audio, when there is no soundfont.
bool OpenMidi() {
    if (g_midiOpen) return true;
    std::string font = FindSoundfont();
    if (font.empty()) return false;
    if (!OpenOutput()) {
        CloseOutput();
        return false;
    }
    if (!(Mix_Init(MIX_INIT_MID) & MIX_INIT_MID)) {
        CloseOutput();
        return false;
    }
    Mix_SetSoundFonts(font.c_str());
    g_midiOpen = true;
    return true;
}

void CloseMidi() {
    if (!g_midiOpen) return;
    Mix_HaltMusic();
    for (auto& m : g_midi)
        if (m.used) Mix_FreeMusic(m.music);
    g_midi.clear();
    g_midiPlaying = 0;
    // Cleared before CloseOutput, and a second CloseMidi returns at once, so the reference is
    // dropped just once.
    g_midiOpen = false;
    CloseOutput();
}

double MidiFileSeconds(const uint8_t* data, size_t size) {
    // A null pointer becomes an empty vector, for which the result is -1.
    return MidiSeconds(std::vector<uint8_t>(data, data + (data ? size : 0)));
}

MidiHandle MidiLoad(const char* gamePath) {
    if (!g_open || !g_midiOpen || !gamePath || !*gamePath) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(gamePath, bytes) || bytes.empty() || bytes.size() > 0x7FFFFFFFu) return 0;
    double seconds = MidiSeconds(bytes);
    if (seconds < 0) return 0;  // not a standard MIDI file
    size_t slot = FreeSlot(g_midi);
    if (slot == SIZE_MAX) return 0;
    MidiRec& m = g_midi[slot];
    m = MidiRec{};
    m.bytes = std::move(bytes);
    // The mixer reads from m.bytes while playing, so the record keeps them. If g_midi grows, the
    // vector is moved and its heap block stays put, so this pointer remains valid.
    SDL_RWops* rw = SDL_RWFromConstMem(m.bytes.data(), static_cast<int>(m.bytes.size()));
    Mix_Music* music = rw ? Mix_LoadMUSType_RW(rw, MUS_MID, 1) : nullptr;
    if (!music) {
        m = MidiRec{};
        return 0;
    }
    m.used = true;
    m.serial = NextSerial();
    m.music = music;
    m.seconds = seconds;
    return MakeHandle(slot, m.serial);
}

void MidiFree(MidiHandle track) {
    MidiRec* m = Find(g_midi, track);
    if (!m) return;
    // Only the track that is playing needs the music stopped; freeing another leaves it running.
    if (g_midiPlaying == track) {
        Mix_HaltMusic();
        g_midiPlaying = 0;
    }
    // The music goes first, then the record with the bytes it reads from.
    Mix_FreeMusic(m->music);
    *m = MidiRec{};
}

bool MidiPlay(MidiHandle track, int repeats) {
    MidiRec* m = Find(g_midi, track);
    if (!m) return false;
    if (repeats < 0) repeats = 0;
    if (repeats > 10000) repeats = 10000;
    // Stops the old track and forgets it first, so a failed start leaves nothing marked as
    // playing.
    Mix_HaltMusic();
    g_midiPlaying = 0;
    // The mixer's count is the number of passes.
    if (Mix_PlayMusic(m->music, repeats + 1) != 0) return false;
    g_midiPlaying = track;
    g_midiStartFrame = g_mixedFrames.load();
    // The synthesizer lingers about two seconds after the last event; the
    // track counts as ended at its last event.
    g_midiEndFrames = static_cast<uint64_t>(m->seconds * (repeats + 1) * g_outRate);
    // A file whose events all lie at tick 0 still gets one frame, so it counts as playing until
    // something is mixed.
    if (g_midiEndFrames == 0) g_midiEndFrames = 1;
    return true;
}

bool MidiStop() {
    if (!g_open || !g_midiOpen) return false;
    Mix_HaltMusic();
    g_midiPlaying = 0;
    return true;
}

// Also does the ending: the music is halted by the first call made after the end frame, so callers
// need to poll it. Track 0 asks whether any track plays.
bool MidiPlaying(MidiHandle track) {
    if (!g_open || !g_midiOpen || g_midiPlaying == 0) return false;
    if (!Mix_PlayingMusic()) {
        g_midiPlaying = 0;
        return false;
    }
    if (g_mixedFrames.load() - g_midiStartFrame >= g_midiEndFrames) {
        Mix_HaltMusic();
        g_midiPlaying = 0;
        return false;
    }
    return track == 0 || track == g_midiPlaying;
}

}  // namespace plat
