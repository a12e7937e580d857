// The menus' sound manager on the platform's samples and streams.
#include "audio/sound_manager.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "sound/sound.h"

COggManager SoundManager;

namespace {
constexpr int kMaxPlaybacks = 5;         // of one sample at once
constexpr size_t kSectionBuffer = 10000;  // room for the section names
constexpr size_t kNameMax = 59;           // a 60-character field

// A volume factor as the channel's 0..100; a hand-edited config.ini or
// sound.ini may hold any number (huge, infinite, not a number), which must
// not reach the conversion to int.
int Percent(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 100;
    return static_cast<int>(v * 100);
}
}  // namespace

// Nothing to do at program exit: FreeMusicManager has let go of everything.
COggManager::~COggManager() = default;

int COggManager::InitSoundManager() {
    // A second start lets go of what the first one took.
    if (outputOpen || soundCount > 0) FreeMusicManager();

    outputOpen = plat::OpenOutput();
    if (!outputOpen) {
        plat::CloseOutput();
        LogMessage("BASS: Can't initialize device");
    }
    MusicVolume = 0.8f;
    SfxVolume = 0.75f;
    effectsOn = musicOn = true;  // until the options' check boxes are applied
    soundCount = 0;
    ReadSettingFloat("OPTIONS", "MusicVolume", &MusicVolume);
    ReadSettingFloat("OPTIONS", "SfxVolume", &SfxVolume);
    LoadEventScript("sound.ini");
    return 1;
}

void COggManager::LoadEventScript(const char* file) {
    eventCount = 0;
    std::string path = SettingsFilePath(file ? file : "");
    std::vector<std::string> names = plat::ProfileSectionNames(path.c_str());

    // The names are taken as far as a buffer of 10000 characters holds them
    // (each with its terminator, and a final one after the list).
    size_t used = 1;
    std::vector<std::string> taken;
    for (const std::string& n : names) {
        if (eventCount + static_cast<int>(taken.size()) >= MAX_SOUND_EVENTS) break;
        if (used + n.size() + 1 > kSectionBuffer) break;
        used += n.size() + 1;
        taken.push_back(n);
    }

    for (const std::string& section : taken) {
        SoundEvent& ev = events[eventCount];
        ev = SoundEvent{};
        ev.name.assign(section.c_str(), kNameMax);
        char value[255];
        plat::ProfileReadString(section.c_str(), "volume", "", value, sizeof value, path.c_str());
        ev.volume = value[0] ? static_cast<float>(std::atof(value)) : 1.0f;
        for (int k = 0; k < MAX_EVENT_FILES; ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "file%d", k);
            plat::ProfileReadString(section.c_str(), key, "", value, sizeof value, path.c_str());
            if (!value[0]) break;
            ev.files[ev.fileCount].assign(value, kNameMax);
            ++ev.fileCount;
        }
        ++eventCount;
    }

    FixedText<256> line;
    line.format("Loading sound events script: %d events parsed", eventCount);
    LogMessage(line.c_str());
}

int COggManager::LoadMusicFile(const char* name, int kind) {
    if (soundCount >= MAX_SOUND_ENTRIES) {
        LogMessage("WARNING: COggManager::LoadMusicFile(): too many sound files");
        return 0;
    }
    if (!name) name = "";
    uint32_t sample = 0, stream = 0;
    // A name that does not fit its field is refused: cut, it would name
    // another file and never match again.
    bool fits = std::strlen(name) <= kNameMax;
    // Names come from files (sound.ini, the menus): one that leads out of the
    // game's folders is never opened.
    std::string inside;
    if (fits && *name && !plat::ConfineName("", name, inside)) {
        fits = false;
        FixedText<300> why;
        why.format("WARNING: the sound name '%s' leads outside the game's folders; it is not opened", name);
        LogMessage(why.c_str());
    }
    if (fits && kind == SOUND_SAMPLE) sample = plat::SampleLoad(name, kMaxPlaybacks);
    if (fits && kind == SOUND_STREAM) stream = plat::StreamCreateFile(name);

    FixedText<256> line;
    if (!sample && !stream) {
        line.format("Loading sound: '%s' ... FAILED", name);
        LogMessage(line.c_str());
        return 0;
    }
    SoundEntry& e = sounds[soundCount];
    e = SoundEntry{};
    e.name.assign(name);
    e.sample = sample;
    e.stream = stream;
    e.kind = kind;
    e.volume = 1.0f;
    ++soundCount;
    line.format("Loading sound: '%s' ... OK", name);
    LogMessage(line.c_str());
    return 1;
}

int COggManager::FindOrLoadSound(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < soundCount; ++i)
        if (sounds[i].name == name) return i;
    if (LoadMusicFile(name, SOUND_SAMPLE)) return soundCount - 1;
    return -1;
}

int COggManager::PlayEntry(int index, int loop, float volume) {
    if (static_cast<unsigned>(index) > static_cast<unsigned>(soundCount - 1) || soundCount == 0) return 0;
    const SoundEntry& e = sounds[index];
    plat::ChannelHandle ch = 0;
    if (e.kind == SOUND_SAMPLE) {
        ch = plat::SampleGetChannel(e.sample);
        plat::ChannelSetVolume(ch, effectsOn ? Percent(e.volume * SfxVolume * volume) : 0);
    } else {
        ch = e.stream;
        plat::ChannelSetVolume(ch, musicOn ? Percent(MusicVolume) : 0);
    }
    plat::ChannelSetLoop(ch, loop == 1);
    plat::ChannelPlay(ch, loop == 1);
    return 1;
}

int COggManager::SetMusicVolume(float v) {
    for (int i = 0; i < soundCount; ++i)
        if (sounds[i].kind == SOUND_STREAM) plat::ChannelSetVolume(sounds[i].stream, musicOn ? Percent(v) : 0);
    MusicVolume = v;
    return 1;
}

void COggManager::SetSwitches(bool effects, bool music) {
    effectsOn = effects;
    musicOn = music;
    SetMusicVolume(MusicVolume);  // the streams follow at once
}

int COggManager::SetSfxVolume(float v) {
    SfxVolume = v;
    return 1;
}

void COggManager::StopAllSounds() {
    for (int i = 0; i < soundCount; ++i) {
        if (sounds[i].kind == SOUND_STREAM)
            plat::ChannelStop(sounds[i].stream);
        else
            plat::SampleStop(sounds[i].sample);
    }
}

int COggManager::FreeMusicManager() {
    StopAllSounds();
    for (int i = 0; i < soundCount; ++i) {
        plat::SampleFree(sounds[i].sample);
        plat::StreamFree(sounds[i].stream);
        sounds[i] = SoundEntry{};
    }
    // The entries are gone with their handles; a later start loads afresh.
    soundCount = 0;
    if (outputOpen) {
        plat::CloseOutput();
        outputOpen = false;
    }
    LogMessage("COggManager::FreeMusicManager()");
    return 0;
}
