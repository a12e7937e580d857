// The real game frame on the OpenGL device, side by side in one run: the
// playing screen of level 1 of the shipped first campaign (with its HUD),
// the paused screen over it, our empty frame (clear and present) and a bare
// clear-and-swap on the same window. Each kind is measured in interleaved
// rounds; process CPU time counts every thread (the software rasterizer
// draws on several). Prints the figures and their ratios:
//  - frames back to back;
//  - frames paced as the game's loop paces them (a frame starts no sooner
//    than 16 ms after the last), the music playing as in the game: the whole
//    process's CPU per frame, what the game costs a player's machine;
//  - the play and empty frames in windows of other sizes, the picture sharp
//    (drawn at the window's size) and not (the canvas scaled), each against
//    a bare clear-and-swap of the same window.
// Needs a display (make bench runs it under the caller's DISPLAY or Xvfb).
#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "audio/midi.h"
#include "core/shell.h"
#include "core/utility.h"
#include "fixtures/scene/fixed_scene.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "gfx/device.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "scene/particles.h"

namespace fs = std::filesystem;

namespace {

double Now(clockid_t c) {
    timespec t{};
    clock_gettime(c, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The game's folder, laid out afresh: the data shared by links, the files
// the game writes (log, scores) kept out of the build.
bool EnterGameCopy() {
    const fs::path game = QV_GAME_DIR;
    if (!fs::exists(game / "Graphics")) {
        std::fprintf(stderr, "bench_frame: no data set at %s\n", QV_GAME_DIR);
        return false;
    }
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qv_bench_frame_XXXXXX";
    if (!mkdtemp(tmpl.data())) return false;
    fs::path dir = tmpl;
    for (const auto& e : fs::directory_iterator(game)) {
        const fs::path name = e.path().filename();
        if (e.is_directory())
            fs::create_directory_symlink(e.path(), dir / name);
        else if (name != "applog.htm" && name != "scores.ini" && name != "games.dat" && name != "quorvale")
            fs::copy_file(e.path(), dir / name);
    }
    fs::current_path(dir);
    return true;
}

class FrameBench : public Game_Application {
public:
    // One frame of the current screen as the loop draws it, without the update.
    void Draw(float time) {
        AppTime = time;
        OnRender();
        GetDevice()->Present();
    }
    void Update(float time) { OnUpdate(time); }
};

struct Kind {
    const char* name;
    std::vector<double> cpu, wall;
    double Median(std::vector<double> v) const {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double Cpu() const { return Median(cpu); }
    double Wall() const { return Median(wall); }
};

// paced: each frame starts no sooner than 16 ms after the one before, as
// the game's loop starts them on a 60 Hz display without vsync
template <typename F>
void Round(Kind& k, int frames, F&& frame, bool paced = false) {
    double c0 = Now(CLOCK_PROCESS_CPUTIME_ID), w0 = Now(CLOCK_MONOTONIC);
    double last = w0 - 16;
    for (int i = 0; i < frames; ++i) {
        if (paced) {
            double since = Now(CLOCK_MONOTONIC) - last;
            if (since < 16) plat::SleepMs(static_cast<uint32_t>(16 - since));
            last = Now(CLOCK_MONOTONIC);
        }
        frame(i);
    }
    glFinish();
    double c1 = Now(CLOCK_PROCESS_CPUTIME_ID), w1 = Now(CLOCK_MONOTONIC);
    k.cpu.push_back((c1 - c0) / frames);
    k.wall.push_back((w1 - w0) / frames);
}

// The game's window at another size (its drawable taking it at a swap);
// false when the display will not.
bool ResizeWindow(Device* device, int w, int h) {
    SDL_Window* win = static_cast<SDL_Window*>(plat::GameWindow());
    if (!win) return false;
    SDL_SetWindowSize(win, w, h);
    int dw = 0, dh = 0;
    for (int i = 0; i < 100; ++i) {
        plat::PumpEvents();
        plat::GetDrawableSize(dw, dh);
        if (dw == w && dh == h) break;
        SDL_Delay(10);
    }
    for (int i = 0; i < 3; ++i) {
        device->Present();
        plat::PumpEvents();
    }
    return dw == w && dh == h;
}

bool WritePpm(const std::string& path, const Image& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
    for (size_t i = 0; i + 3 < img.bgra.size(); i += 4) {
        unsigned char rgb[3] = {img.bgra[i + 2], img.bgra[i + 1], img.bgra[i]};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    return true;
}

// Writes the fixed scene's frames as PPM files: play, pause and main menu
// (level 1 of the first campaign); with `everyLevel`, also the play and
// pause frames of every level of every campaign (play_m<c>_l<nn>.ppm).
int Dump(FrameBench& app, const std::string& dir, bool everyLevel) {
    Device* device = app.GetDevice();
    struct Shot {
        ScreenId screen;
        const char* name;
    };
    auto shoot = [&](const Shot& s, const std::string& file) {
        CurrentScreen = s.screen;
        for (int warm = 0; warm < 2; ++warm) {  // the second frame, after any first-use work
            AppTime = 1.234f;
            app.OnRender();
            Image img;
            if (warm == 1 && (!ReadCanvasPixels(*device, img) || !WritePpm(dir + "/" + file, img))) {
                std::fprintf(stderr, "bench_frame: could not write %s/%s\n", dir.c_str(), file.c_str());
                return false;
            }
            device->Present();
        }
        return true;
    };
    SetUpFixedScene();
    const Shot shots[] = {{SCREEN_PLAYING, "play"}, {SCREEN_PAUSE, "paused"}, {SCREEN_MAIN_MENU, "menu"}};
    for (const Shot& s : shots)
        if (!shoot(s, std::string(s.name) + ".ppm")) return 1;
    if (!everyLevel) return 0;
    for (int campaign = 1; campaign <= 3; ++campaign) {
        GameType = campaign;
        RandomSeed(12345);
        if (!NewGame()) continue;
        for (uint32_t level = 1; level <= LevelCount; ++level) {
            RandomSeed(12345);
            ParticleRandom.state = 12345;
            StartLevel(level);
            SetUpFixedScene();
            char tag[32];
            std::snprintf(tag, sizeof tag, "_m%d_l%02u.ppm", campaign, level);
            for (int k = 0; k < 2; ++k)
                if (!shoot(shots[k], std::string(shots[k].name) + tag)) return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    plat::UseOneHeap();  // as the game's main does
    // bench_frame [rounds] | bench_frame --dump FOLDER [--every-level] |
    // bench_frame --only play|paused|empty SECONDS (frames of one kind for a profiler)
    std::string dumpTo, only;
    if (argc > 2 && std::string(argv[1]) == "--dump") dumpTo = fs::absolute(argv[2]).string();
    if (argc > 2 && std::string(argv[1]) == "--only") only = argv[2];
    const double onlySeconds = argc > 3 && !only.empty() ? std::atof(argv[3]) : 10;
    const bool everyLevel = argc > 3 && std::string(argv[3]) == "--every-level";
    int rounds = argc > 1 && dumpTo.empty() && only.empty() ? std::max(1, std::atoi(argv[1])) : 7;
    const int frames = 30;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_frame: no display (run under xvfb-run)\n");
        return 0;
    }
    if (!EnterGameCopy()) return 1;
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    FrameBench app;
    MusicEnabled = 0;
    SoundEnabled = 0;
    if (Failed(app.CreateWindowAndDevice())) {
        std::fprintf(stderr, "bench_frame: %s\n", app.LastError());
        return 1;
    }
    Device* device = app.GetDevice();

    // A game of the first campaign, played into its first level until the
    // level's intro is over (the real update, real time).
    GameType = 1;
    if (!dumpTo.empty()) {  // the same shield sparks in every build and every run
        RandomSeed(12345);
        ParticleRandom.state = 12345;
    }
    NewGame();
    if (!dumpTo.empty()) {
        int r = Dump(app, dumpTo, everyLevel);
        fs::path dir = fs::current_path();
        std::error_code ec;
        fs::current_path("/", ec);
        app.HandleMessage(app.GetWindow(), Msg::Close, 0, 0);
        fs::remove_all(dir, ec);
        return r;
    }
    float t = 0;
    uint32_t start = plat::Milliseconds();
    while (plat::Milliseconds() - start < 2500) {
        t = (plat::Milliseconds() - start) / 1000.0f;
        app.Update(t);
        app.Draw(t);
        plat::PumpEvents();
    }
    if (CurrentScreen != SCREEN_PLAYING) std::fprintf(stderr, "bench_frame: the level did not start\n");
    if (!only.empty()) {
        CurrentScreen = only == "paused" ? SCREEN_PAUSE : SCREEN_PLAYING;
        int n = 0;
        double w0 = Now(CLOCK_MONOTONIC), c0 = Now(CLOCK_PROCESS_CPUTIME_ID);
        while (Now(CLOCK_MONOTONIC) - w0 < onlySeconds * 1000) {
            if (only == "empty") {
                device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f);
                device->BeginScene();
                device->EndScene();
                device->Present();
            } else {
                app.Draw(t + n / 60.0f);
            }
            ++n;
        }
        glFinish();
        std::printf("bench_frame: %d %s frames, %.3f ms CPU each\n", n, only.c_str(),
                    (Now(CLOCK_PROCESS_CPUTIME_ID) - c0) / n);
        fs::path dir = fs::current_path();
        std::error_code ec;
        fs::current_path("/", ec);
        app.HandleMessage(app.GetWindow(), Msg::Close, 0, 0);
        fs::remove_all(dir, ec);
        return 0;
    }

    Kind bare{"bare clear and swap", {}, {}}, empty{"empty frame", {}, {}}, play{"play frame", {}, {}},
        paused{"paused frame", {}, {}};
    auto playFrame = [&](int i) { app.Draw(t + i / 60.0f); };
    auto bareFrame = [&](int) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        plat::SwapWindow();
    };
    auto emptyFrame = [&](int) {
        device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f);
        device->BeginScene();
        device->EndScene();
        device->Present();
    };
    auto takeBack = [&] {  // the device takes the context back after a bare round
        device->BeginScene();
        device->EndScene();
    };
    for (int r = 0; r < rounds; ++r) {
        Round(bare, frames, bareFrame);
        takeBack();
        Round(empty, frames, emptyFrame);
        CurrentScreen = SCREEN_PLAYING;
        Round(play, frames, playFrame);
        CurrentScreen = SCREEN_PAUSE;
        Round(paused, frames, playFrame);
        CurrentScreen = SCREEN_PLAYING;
        t += frames / 30.0f;
    }

    DeviceStats stats;
    CurrentScreen = SCREEN_PLAYING;
    app.Draw(t);
    bool haveStats = GetDeviceStats(*device, stats);
    DeviceStats pausedStats;
    CurrentScreen = SCREEN_PAUSE;
    app.Draw(t);
    GetDeviceStats(*device, pausedStats);

    // Paced, the music playing (the game's default), as a player runs it.
    Kind pacedEmpty{"empty frame", {}, {}}, pacedPlay{"play frame", {}, {}}, pacedPaused{"paused frame", {}, {}};
    Midi.PlayMidiTrack(MidiTrackNames[0], 100);
    for (int r = 0; r < rounds; ++r) {
        Round(pacedEmpty, frames, emptyFrame, true);
        CurrentScreen = SCREEN_PLAYING;
        Round(pacedPlay, frames, playFrame, true);
        CurrentScreen = SCREEN_PAUSE;
        Round(pacedPaused, frames, playFrame, true);
        CurrentScreen = SCREEN_PLAYING;
        t += frames / 30.0f;
    }
    Midi.StopMidi();

    std::printf("bench_frame: level 1 of mission1.dat, %d rounds of %d frames, median per frame\n", rounds, frames);
    std::printf("%-22s %12s %12s\n", "", "CPU (all threads)", "wall");
    for (const Kind* k : {&bare, &empty, &play, &paused})
        std::printf("%-22s %12.3f ms %9.3f ms\n", k->name, k->Cpu(), k->Wall());
    if (haveStats)
        std::printf("draws per frame: play %u (%u GL draws), paused %u (%u GL draws)\n", stats.draws, stats.glDraws,
                    pausedStats.draws, pausedStats.glDraws);
    std::printf("ratios (CPU): play / empty %.2f   paused / play %.2f   empty / bare %.2f\n",
                play.Cpu() / empty.Cpu(), paused.Cpu() / play.Cpu(), empty.Cpu() / bare.Cpu());
    std::printf("ratios (wall): play / empty %.2f   paused / play %.2f   empty / bare %.2f\n",
                play.Wall() / empty.Wall(), paused.Wall() / play.Wall(), empty.Wall() / bare.Wall());
    std::printf("paced as the game's loop (16 ms a frame at most 60 a second), music playing, whole process:\n");
    for (const Kind* k : {&pacedEmpty, &pacedPlay, &pacedPaused})
        std::printf("%-22s %12.3f ms CPU\n", k->name, k->Cpu());
    std::printf("ratios (CPU, paced): play / empty %.2f   paused / play %.2f\n", pacedPlay.Cpu() / pacedEmpty.Cpu(),
                pacedPaused.Cpu() / pacedPlay.Cpu());

    // Other window sizes: the picture sharp and not.
    struct Size {
        int w, h;
        Kind bare, empty[2], play[2];
        bool ok = false;
    };
    std::vector<Size> sizes;
    for (auto wh : {std::pair<int, int>{800, 600}, {1024, 768}, {1280, 960}, {1920, 1080}})
        sizes.push_back(Size{wh.first, wh.second, {"bare", {}, {}}, {}, {}});
    const int sizeRounds = std::max(3, rounds / 2);
    CurrentScreen = SCREEN_PLAYING;
    for (Size& z : sizes) {
        z.ok = ResizeWindow(device, z.w, z.h);
        if (!z.ok) continue;
        for (int r = 0; r < sizeRounds; ++r) {
            Round(z.bare, frames, bareFrame);
            takeBack();
            for (int sharp = 1; sharp >= 0; --sharp) {
                PictureOptions o;
                o.sharp = sharp != 0;
                SetPictureOptions(*device, o);
                device->Present();  // the options take effect at a frame's start
                Round(z.empty[sharp], frames, emptyFrame);
                Round(z.play[sharp], frames, playFrame);
            }
            t += frames / 30.0f;
        }
    }
    SetPictureOptions(*device, PictureOptions{});
    ResizeWindow(device, 800, 600);
    std::printf("window sizes (CPU, all threads, median per frame; x: to a bare clear-and-swap of that window;\n"
                "sharp: drawn at the window's size, soft: the 800 x 600 canvas scaled into it):\n");
    std::printf("%-10s %9s %18s %18s %18s %18s\n", "window", "bare", "play, sharp", "play, soft", "empty, sharp",
                "empty, soft");
    for (const Size& z : sizes) {
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d", z.w, z.h);
        if (!z.ok) {
            std::printf("%-10s (the display did not resize the window)\n", name);
            continue;
        }
        const double b = z.bare.Cpu();
        std::printf("%-10s %6.2f ms %8.2f ms %5.2fx %8.2f ms %5.2fx %8.2f ms %5.2fx %8.2f ms %5.2fx\n", name, b,
                    z.play[1].Cpu(), z.play[1].Cpu() / b, z.play[0].Cpu(), z.play[0].Cpu() / b, z.empty[1].Cpu(),
                    z.empty[1].Cpu() / b, z.empty[0].Cpu(), z.empty[0].Cpu() / b);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory of this run: %.1f MB\n", ru.ru_maxrss / 1024.0);

    fs::path dir = fs::current_path();
    std::error_code ec;
    fs::current_path("/", ec);
    // the application's own close path, then the copy goes
    app.HandleMessage(app.GetWindow(), Msg::Close, 0, 0);
    fs::remove_all(dir, ec);
    return 0;
}
