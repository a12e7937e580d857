// The background music: standard MIDI files loaded once at start and played
// one at a time with a repeat count. One global instance, `Midi`.
#pragma once
#include <array>
#include <cstdint>

#include "core/fixed_text.h"

constexpr int MAX_MIDI_TRACKS = 100;

struct MidiTrack {
    FixedText<256> name;   // the file name with its folder, as passed at loading
    uint32_t segment = 0;  // the loaded track, 0 if none
};

class CMidi {
public:
    CMidi() = default;
    virtual ~CMidi();

    // 1 when music can be played (an output and a soundfont), else 0.
    int InitMidi();
    // 1 loaded, 0 not (no player, missing or bad file, table full).
    int LoadMidiTrack(const char* name);
    // Plays the track at once, 1 + repeats times; 1 started, 0 no such track.
    int PlayMidiTrack(const char* name, int repeats);
    // Stops everything; 1, or 0 without a player.
    int StopMidi();
    // 1 while the track started last is playing.
    int IsMidiPlaying();
    // Stops and frees every track and the player; 0.
    int ShutdownMidi();
    // The music's volume, 0..1 (1 after InitMidi): applies at once, also to the
    // track that plays, and to every later one.
    void SetMidiVolume(float volume);
    // Index of the first track named exactly `name`, or -1.
    int FindMidiTrack(const char* name) const;
    // Whether the player is open (InitMidi succeeded, no ShutdownMidi since).
    bool IsOpen() const { return performance; }

    int TrackCount() const { return trackCount; }
    const MidiTrack& Track(int i) const { return tracks[i]; }

private:
    int32_t trackCount = 0;
    std::array<MidiTrack, MAX_MIDI_TRACKS> tracks{};
    bool performance = false;  // the player is open
    uint32_t lastStarted = 0;  // segment started last
};

extern CMidi Midi;
