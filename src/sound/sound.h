// Audio output: one mixer output shared by three kinds of players.
//
//  - Static buffers: raw PCM in a given wave format, converted once to the
//    output format; each buffer has exactly one voice, so starting it again
//    cuts the playback that still sounds.
//  - Samples, streams and channels: sound files (WAV, Ogg Vorbis) decoded
//    into memory. A sample can sound up to `maxPlaybacks` times at once; a
//    further start takes over its oldest playback. A stream is a single
//    channel of its own. Channels have a volume 0..100 and a loop flag.
//  - MIDI: standard MIDI files played through a General MIDI soundfont, one
//    track at a time, with a repeat count. One synthesizer (the soundfont
//    loaded once) plays every track; a track is handed to it when it starts.
//
// The output is opened by whichever player needs it first and closed when
// the last one lets go (OpenOutput / CloseOutput are counted). When no output
// device can be opened every call below is a harmless no-op that reports
// failure (0, false), so the game runs silently.
//
// Handles are never 0; 0 means "none". A handle of something freed is
// rejected, also after its slot has been reused.
//
// The SDL audio driver can be chosen by the environment (SDL_AUDIODRIVER):
// tests use "dummy", or "disk" with SDL_DISKAUDIOFILE to capture the output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/soundfont.h"
#include "formats/wave.h"

namespace plat {

// Output format of the mixer.
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;  // signed 16-bit little-endian, interleaved

// Opens the shared output (the first call) or takes another reference to it.
// True when a working output device is open.
bool OpenOutput();
// Lets go of one reference; the last one stops everything, frees every
// buffer, sample, stream and MIDI track and closes the device.
void CloseOutput();
bool OutputOpen();
// Frames the mixer has produced since the output opened (its clock).
uint64_t MixedFrames();

// ---- static buffers (one voice each) ----

// The wave format record of a buffer's samples (formats/wave.h).
using formats::WaveFormat;
using formats::kWaveFormatPcm;
using formats::kWaveFormatFloat;
using formats::kWaveFormatExtensible;

// True for what a buffer can be made of: 1 or 2 channels, 1000..192000
// frames per second, and PCM of 8, 16, 24 or 32 bits or IEEE float of 32 or
// 64 bits (also as the sub-format of an extensible header). The frame size
// is taken from channels and bits; the block-align and bytes-per-second
// fields are not used.
bool WaveFormatPlayable(const WaveFormat& format);

using BufferHandle = uint32_t;
// Copies `size` bytes of samples in `format` into a new buffer, converted
// to the output's format (a trailing partial frame is dropped; float samples
// beyond -1..1 are clipped, not-a-number ones are silence). 0 when there is
// no output, the format is not playable or the data is empty.
BufferHandle CreateStaticBuffer(const WaveFormat& format, const void* data, uint32_t size);
// Volume 0..100 (100 at creation): applies to what sounds now and to later starts.
bool SetStaticBufferVolume(BufferHandle buffer, int volume);
int StaticBufferVolume(BufferHandle buffer);  // -1 for a bad handle
// Starts the buffer from its beginning, cutting its voice if it sounds.
bool PlayStaticBuffer(BufferHandle buffer, bool loop);
bool StopStaticBuffer(BufferHandle buffer);
bool StaticBufferPlaying(BufferHandle buffer);
void ReleaseStaticBuffer(BufferHandle buffer);

// ---- samples, streams, channels ----

using SampleHandle = uint32_t;
using ChannelHandle = uint32_t;  // a stream handle is its channel's handle

constexpr int kMaxSamplePlaybacks = 16;

// Loads a whole sound file (WAV or Ogg Vorbis, by content) as a sample that
// may sound up to maxPlaybacks (1..kMaxSamplePlaybacks) times at once.
// 0 on failure (no output, missing or unreadable file).
SampleHandle SampleLoad(const char* gamePath, int maxPlaybacks);
// A channel to play the sample on: one of its playbacks that is idle, or,
// when all are sounding, the one started longest ago (starting it takes
// that playback over). 0 for a bad handle.
ChannelHandle SampleGetChannel(SampleHandle sample);
// Stops every playback of the sample.
bool SampleStop(SampleHandle sample);
// Number of its playbacks sounding now.
int SamplePlayingCount(SampleHandle sample);
// The playback started last (0 before the first start).
ChannelHandle SampleLastChannel(SampleHandle sample);
void SampleFree(SampleHandle sample);

// A sound file as a stream: a channel of its own. 0 on failure.
ChannelHandle StreamCreateFile(const char* gamePath);
void StreamFree(ChannelHandle stream);

// Volume 0..100 (clamped); applies to what sounds now and to later starts.
bool ChannelSetVolume(ChannelHandle channel, int volume);
int ChannelGetVolume(ChannelHandle channel);  // -1 for a bad handle
bool ChannelSetLoop(ChannelHandle channel, bool loop);
// Plays from the beginning when `restart` or when the channel is idle;
// otherwise a sounding channel goes on as it is.
bool ChannelPlay(ChannelHandle channel, bool restart);
bool ChannelStop(ChannelHandle channel);
bool ChannelPlaying(ChannelHandle channel);

// ---- MIDI ----

// The General MIDI soundfont used for MIDI: QUORVALE_SOUNDFONT when it names
// a readable file, else the first readable one of SDL_SOUNDFONTS
// (';'-separated), else the data set's own "Sound\music.sf2" (the presets the
// game's tracks play, cut from the building machine's soundfont) when it is
// a well-formed soundfont, else the first of Debian's usual places. Empty
// when none.
std::string FindSoundfont();
// What the game's own soundfont must be before the synthesizer reads it
// (formats/soundfont.h).
using formats::SoundfontWellFormed;

using MidiHandle = uint32_t;
// Prepares MIDI playback on the output (takes a reference on it) and loads
// the soundfont into the one synthesizer: true when an output and a
// soundfont are there. CloseMidi lets go of it.
bool OpenMidi();
void CloseMidi();
// Reads and checks a standard MIDI file (kept in memory, ready for the
// synthesizer); 0 when it cannot be loaded or MIDI is not open.
MidiHandle MidiLoad(const char* gamePath);
void MidiFree(MidiHandle track);
// Starts the track at once, replacing any other; it plays 1 + repeats times.
bool MidiPlay(MidiHandle track, int repeats);
// Stops whatever MIDI plays.
bool MidiStop();
// True while `track` (0: any track) is the one playing. False as soon as the
// mixer has produced the last of its passes (to one mixing period, about
// 12 ms); asking then also stops the synthesizer, which would otherwise
// linger on in silence for a while.
bool MidiPlaying(MidiHandle track);
// Volume of the MIDI music, 0 (silence) to 100 (full scale, set by
// OpenMidi); applies at once, also to what plays.
void MidiSetVolume(int volume);
int MidiGetVolume();

}  // namespace plat
