// The menus' sound manager: loads a menu's sound file on first use and plays
// it, reads the sound event script "sound.ini" and keeps the two volume
// settings. One global instance, `SoundManager`.
#pragma once
#include <array>
#include <cstdint>

#include "core/fixed_text.h"

constexpr int MAX_SOUND_EVENTS = 100;
constexpr int MAX_EVENT_FILES = 10;
constexpr int MAX_SOUND_ENTRIES = 100;

// One section of "sound.ini".
struct SoundEvent {
    FixedText<60> name;
    std::array<FixedText<60>, MAX_EVENT_FILES> files;
    int32_t fileCount = 0;
    float volume = 1.0f;
};

enum SoundKind : int32_t { SOUND_SAMPLE = 0, SOUND_STREAM = 1 };

// One loaded sound file.
struct SoundEntry {
    FixedText<60> name;      // the file name as asked for
    uint32_t sample = 0;     // sample handle, 0 if none
    uint32_t stream = 0;     // stream handle, 0 if none
    int32_t kind = SOUND_SAMPLE;
    float volume = 1.0f;
};

class COggManager {
public:
    COggManager() = default;
    virtual ~COggManager();

    // Starts the output, reads the volumes from "config.ini" [OPTIONS] and
    // the event script "sound.ini"; 1.
    int InitSoundManager();
    void LoadEventScript(const char* file);
    // Index of the entry named `name` (exact), loading it as a sample the
    // first time; -1 when it cannot be loaded.
    int FindOrLoadSound(const char* name);
    // kind 0 sample, 1 stream; 1 loaded, 0 not.
    int LoadMusicFile(const char* name, int kind);
    // 1 started, 0 index out of range. A sample plays at its entry's volume
    // x SfxVolume x `volume`, a stream at MusicVolume; silent while their
    // switch is off.
    int PlayEntry(int index, int loop, float volume);
    int SetMusicVolume(float v);  // applies to streams now and later
    int SetSfxVolume(float v);    // applies to samples started later
    // The options' check boxes (on at construction): off silences samples
    // started later (effects) or every stream at once (music); the volumes
    // themselves stay.
    void SetSwitches(bool effectsOn, bool musicOn);
    void StopAllSounds();
    // Stops and frees everything and lets go of the output; 0.
    int FreeMusicManager();

    // Read access for the shell and tests.
    int EventCount() const { return eventCount; }
    const SoundEvent& Event(int i) const { return events[i]; }
    int SoundCount() const { return soundCount; }
    const SoundEntry& Entry(int i) const { return sounds[i]; }
    bool OutputReady() const { return outputOpen; }

    float MusicVolume = 0.8f;
    float SfxVolume = 0.75f;

private:
    bool effectsOn = true;
    bool musicOn = true;
    bool outputOpen = false;  // holds a reference on the shared output
    std::array<SoundEvent, MAX_SOUND_EVENTS> events{};
    int32_t eventCount = 0;
    std::array<SoundEntry, MAX_SOUND_ENTRIES> sounds{};
    int32_t soundCount = 0;
};

extern COggManager SoundManager;
