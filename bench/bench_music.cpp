// The music's cost: resident memory, threads and time of starting the MIDI
// player and loading the five tracks of the data set, then of playing one
// and switching to the next, as the game does at start and in its rotation.
// Figures come from /proc/self/status; the audio driver is "dummy" unless
// SDL_AUDIODRIVER says otherwise.
//
//   bench_music [folder with Sound/music_1.mid ... music_5.mid]
//   bench_music --render N FILE [folder]: track N (1..5) played once, as
//       fast as it renders, into FILE (signed 16-bit stereo, what the
//       output was given from its opening on), to listen to or to compare
//       the loudness of two builds' music (the synthesizer's chorus runs
//       from its start, so two runs differ in the samples; the soundfont
//       test renders sample for sample)
//
// Without an argument the data set built next to this program is used
// (build/game). Prints one line per step.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "audio/midi.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/sound.h"

namespace {

struct Status {
    long rssKb = 0, hwmKb = 0;
    int threads = 0;
};

Status ReadStatus() {
    Status s;
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) s.hwmKb = std::atol(line.c_str() + 6);
        if (line.rfind("Threads:", 0) == 0) s.threads = std::atoi(line.c_str() + 8);
    }
    return s;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void Print(const char* step, const Status& base, double ms) {
    Status s = ReadStatus();
    std::printf("%-34s %8.1f ms  RSS %7.1f MB (+%6.1f)  peak %7.1f MB  threads %3d (+%d)\n", step, ms,
                s.rssKb / 1024.0, (s.rssKb - base.rssKb) / 1024.0, s.hwmKb / 1024.0, s.threads,
                s.threads - base.threads);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int render = 0;
    if (argc > 3 && std::strcmp(argv[1], "--render") == 0) {
        render = std::atoi(argv[2]);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", argv[3], 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);
        argv += 3;
        argc -= 3;
    }
    if (argc > 1) {
        folder = argv[1];
    } else {
        char self[4096];
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        folder = self;
        folder = folder.substr(0, folder.rfind('/')) + "/game";
    }
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (plat::FindSoundfont().empty()) {
        std::printf("bench_music: no General MIDI soundfont installed, nothing to measure\n");
        return 0;
    }
    if (!plat::SetCurrentDirectory(folder.c_str())) {
        std::printf("bench_music: cannot enter %s\n", folder.c_str());
        return 1;
    }
    const char* tracks[5] = {"Sound\\music_1.mid", "Sound\\music_2.mid", "Sound\\music_3.mid",
                             "Sound\\music_4.mid", "Sound\\music_5.mid"};
    if (render >= 1 && render <= 5) {
        plat::OpenOutput();
        if (!Midi.InitMidi()) return 1;
        for (const char* t : tracks) Midi.LoadMidiTrack(t);  // as the game loads them
        Midi.PlayMidiTrack(tracks[render - 1], 0);
        while (Midi.IsMidiPlaying()) plat::SleepMs(1);
        Midi.ShutdownMidi();
        plat::CloseOutput();
        return 0;
    }
    std::printf("bench_music: soundfont %s, driver %s\n", plat::FindSoundfont().c_str(),
                std::getenv("SDL_AUDIODRIVER"));

    // The output is opened first (the sound manager does so in the game), so
    // the figures below are the music's own.
    plat::OpenOutput();
    Status base = ReadStatus();
    Print("output open", base, 0);

    auto t0 = std::chrono::steady_clock::now();
    int ok = Midi.InitMidi();
    auto t1 = std::chrono::steady_clock::now();
    Print(ok ? "InitMidi" : "InitMidi (failed)", base, Ms(t0, t1));

    int loaded = 0;
    t0 = std::chrono::steady_clock::now();
    for (const char* t : tracks) loaded += Midi.LoadMidiTrack(t);
    t1 = std::chrono::steady_clock::now();
    char step[64];
    std::snprintf(step, sizeof step, "LoadMidiTrack x5 (%d loaded)", loaded);
    Print(step, base, Ms(t0, t1));

    double worst = 0;
    for (int i = 0; i < 5; ++i) {
        t0 = std::chrono::steady_clock::now();
        Midi.StopMidi();
        Midi.PlayMidiTrack(tracks[i], 1);
        t1 = std::chrono::steady_clock::now();
        if (Ms(t0, t1) > worst) worst = Ms(t0, t1);
        plat::SleepMs(300);  // let it sound
        std::snprintf(step, sizeof step, "play track %d (0.3 s)", i + 1);
        Print(step, base, Ms(t0, t1));
    }
    std::printf("slowest start of a track: %.1f ms\n", worst);

    t0 = std::chrono::steady_clock::now();
    Midi.ShutdownMidi();
    t1 = std::chrono::steady_clock::now();
    Print("ShutdownMidi", base, Ms(t0, t1));
    plat::CloseOutput();
    return 0;
}
