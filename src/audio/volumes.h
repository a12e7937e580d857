// The options' two volumes, as every player hears them. The sliders' values
// are SoundManager.MusicVolume and SoundManager.SfxVolume (0..1, read from
// config.ini when the sound manager starts, kept there by the menu); the
// check boxes are MusicEnabled and SoundEnabled. A box that is off is
// silence; on, its slider's value is heard.
#pragma once

// Passes both volumes to every player: the MIDI music (at once, also to a
// track that plays), every sound effect of the wave bank (also those that
// sound), the menus' samples (from their next start) and streams (at once).
// Called at start, when a check box changes and while a slider moves.
void ApplyVolumes();

// A slider of the options moved: `name` is the slider's (and its
// config.ini key's) name, "MusicVolume" or "SfxVolume"; other names are not
// volumes and change nothing. Applies the volumes at once.
void SetVolumeSlider(const char* name, float value);
