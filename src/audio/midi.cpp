// The music player on the platform's MIDI playback.
#include "audio/midi.h"

#include "core/log.h"
#include "sound/sound.h"

// Keeps loaded music in a table filled from the front and plays it by name. InitMidi must succeed
// before tracks can load; playing looks up the name and remembers the handle that IsMidiPlaying
// asks about.
CMidi Midi;

// Nothing to do at program exit: ShutdownMidi has let go of everything.
CMidi::~CMidi() = default;

int CMidi::InitMidi() {
    if (!performance) performance = plat::OpenMidi();
    return performance ? 1 : 0;
}

int CMidi::LoadMidiTrack(const char* name) {
    if (!performance || !name) return 0;
    if (trackCount >= MAX_MIDI_TRACKS) return 0;  // the table is full
    plat::MidiHandle segment = plat::MidiLoad(name);
    if (!segment) {
        FixedText<300> line;
        line.format("Loading music: '%s' ... FAILED", name);
        LogMessage(line.c_str());
        return 0;
    }
    MidiTrack& t = tracks[trackCount];
    t.name.assign(name);
    t.segment = segment;
    ++trackCount;
    return 1;
}

// A name loaded twice takes two entries, and the first one is found.
int CMidi::FindMidiTrack(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < trackCount; ++i)
        if (tracks[i].name == name) return i;
    return -1;
}

int CMidi::PlayMidiTrack(const char* name, int repeats) {
    int i = FindMidiTrack(name);
    if (i < 0 || !tracks[i].segment) return 0;
    if (!plat::MidiPlay(tracks[i].segment, repeats)) return 0;
    // Set only after a successful start, so a failed one leaves IsMidiPlaying asking about the
    // earlier track.
    lastStarted = tracks[i].segment;
    return 1;
}

int CMidi::StopMidi() {
    if (!performance) return 0;
    plat::MidiStop();
    return 1;
}

int CMidi::IsMidiPlaying() {
    if (!performance || !lastStarted) return 0;
    return plat::MidiPlaying(lastStarted) ? 1 : 0;
}

// The negated test also turns NaN into 0, and the cap at 100 keeps huge values from the cast;
// 0.755 gives 75.
void CMidi::SetMidiVolume(float volume) {
    // a hand-edited config.ini may give any number
    int percent = !(volume > 0) ? 0 : (volume >= 1 ? 100 : static_cast<int>(volume * 100));
    plat::MidiSetVolume(percent);
}

// Playback stops before the tracks are freed, and the player closes last. A second call finds
// nothing left to free.
int CMidi::ShutdownMidi() {
    if (performance) plat::MidiStop();
    for (int i = 0; i < trackCount; ++i) {
        plat::MidiFree(tracks[i].segment);
        tracks[i] = MidiTrack{};
    }
    trackCount = 0;
    lastStarted = 0;
    if (performance) plat::CloseMidi();
    performance = false;
    return 0;
}
