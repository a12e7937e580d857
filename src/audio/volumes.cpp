// The options' volumes applied to the music, the sound effects and the menus.
#include "audio/volumes.h"

#include <cstring>

#include "audio/midi.h"
#include "audio/sound_manager.h"
#include "audio/wave_bank.h"
#include "core/shell.h"

void ApplyVolumes() {
    // The sound manager has switches of its own; the wave bank and the MIDI player are given 0
    // instead, so the slider values survive a box that is off.
    SoundManager.SetSwitches(SoundEnabled != 0, MusicEnabled != 0);
    SetWaveBankVolume(SoundEnabled ? SoundManager.SfxVolume : 0.0f);
    Midi.SetMidiVolume(MusicEnabled ? SoundManager.MusicVolume : 0.0f);
}

void SetVolumeSlider(const char* name, float value) {
    if (!name) return;
    if (!std::strcmp(name, "MusicVolume")) {
        SoundManager.SetMusicVolume(value);
    } else if (!std::strcmp(name, "SfxVolume")) {
        SoundManager.SetSfxVolume(value);
    } else {
        return;
    }
    // Reads back the value just stored, so the setter must come first.
    ApplyVolumes();
}
