// Settings and language lookups. Reads keep the parsed file and check it
// with one stat; the "Uncached" cases turn that off (the plain scan of the
// whole file on every call) for comparison.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "audio/sound_manager.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

// Turns the read cache off for one benchmark.
struct Uncached {
    Uncached() { plat::ProfileCacheEnable(false); }
    ~Uncached() { plat::ProfileCacheEnable(true); }
};


// A folder with a language file of about the size the game ships.
struct Folder {
    std::string dir, old;
    Folder() {
        char tmpl[] = "/tmp/qv_bench_settings_XXXXXX";
        dir = ::mkdtemp(tmpl);
        old = plat::CurrentDirectory();
        plat::SetCurrentDirectory(dir.c_str());
        std::ofstream f("language.ini", std::ios::binary);
        for (const char* lang : {"ENGLISH", "GERMAN"}) {
            f << "[" << lang << "]\r\n";
            for (int i = 0; i < 150; ++i) f << "Menu text number " << i << "=Translated text number " << i << "\r\n";
            f << "SymbolList=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?-+'()\r\n";
            for (int i = 1; i <= 8; ++i) f << "Line" << i << "_Width=16,16,16,16,16,16,16,16,16,16\r\n";
            f << "\r\n";
        }
        std::ofstream c("config.ini", std::ios::binary);
        c << "[OPTIONS]\r\nbtnFullScreen=0\r\nbtnJoystick=0\r\nbtnSound=1\r\nbtnMusic=1\r\nbtnPlayer=1\r\n"
             "MusicVolume=0.800000\r\nSfxVolume=0.750000\r\n[LANGUAGE]\r\nName=GERMAN\r\n";
        f.close();
        c.close();
        // a file changed a moment ago is read again on every call until its
        // times can be trusted; the shipped files are old
        ::usleep(100000);
    }
    ~Folder() {
        plat::ProfileCacheEnable(true);
        plat::SetCurrentDirectory(old.c_str());
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

void BM_GetLanguageTextLate(benchmark::State& state) {
    Folder folder;
    LanguageName = "GERMAN";  // the second section, a key near its end
    for (auto _ : state) benchmark::DoNotOptimize(GetLanguageText("Menu text number 149"));
}
BENCHMARK(BM_GetLanguageTextLate);

void BM_GetLanguageTextMissing(benchmark::State& state) {
    Folder folder;
    LanguageName = "ENGLISH";
    for (auto _ : state) benchmark::DoNotOptimize(GetLanguageText("No such text"));
}
BENCHMARK(BM_GetLanguageTextMissing);

void BM_ReadSettingFloat(benchmark::State& state) {
    Folder folder;
    float v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ReadSettingFloat("OPTIONS", "SfxVolume", &v));
}
BENCHMARK(BM_ReadSettingFloat);

void BM_WriteSetting(benchmark::State& state) {
    Folder folder;
    int i = 0;
    char value[32];
    for (auto _ : state) {
        std::snprintf(value, sizeof value, "%f", (i++ % 100) / 100.0);
        benchmark::DoNotOptimize(WriteSetting("OPTIONS", "MusicVolume", value));
    }
}
BENCHMARK(BM_WriteSetting);

void BM_GetLanguageTextLateUncached(benchmark::State& state) {
    Folder folder;
    Uncached off;
    LanguageName = "GERMAN";
    for (auto _ : state) benchmark::DoNotOptimize(GetLanguageText("Menu text number 149"));
}
BENCHMARK(BM_GetLanguageTextLateUncached);

void BM_GetLanguageTextMissingUncached(benchmark::State& state) {
    Folder folder;
    Uncached off;
    LanguageName = "ENGLISH";
    for (auto _ : state) benchmark::DoNotOptimize(GetLanguageText("No such text"));
}
BENCHMARK(BM_GetLanguageTextMissingUncached);

void BM_ReadSettingFloatUncached(benchmark::State& state) {
    Folder folder;
    Uncached off;
    float v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ReadSettingFloat("OPTIONS", "SfxVolume", &v));
}
BENCHMARK(BM_ReadSettingFloatUncached);

// A file whose times are in the future (a clock set back): never trusted,
// read again and compared on every call.
void BM_ReadSettingFloatUntrusted(benchmark::State& state) {
    Folder folder;
    struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, "config.ini", later, 0);
    float v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ReadSettingFloat("OPTIONS", "SfxVolume", &v));
}
BENCHMARK(BM_ReadSettingFloatUntrusted);

// A 50 MB sound.ini (16 events, then a section of 1.2 million padding
// lines, as a tool gone wrong might leave it) read by the sound manager at
// start: the section list and about 180 lookups. Each iteration starts with
// nothing kept.
void BM_SoundIni50MB(benchmark::State& state) {
    Folder folder;
    {
        std::ofstream f("sound.ini", std::ios::binary);
        for (int e = 0; e < 16; ++e) {
            f << "[event" << e << "]\r\nvolume=0.5\r\n";
            for (int k = 0; k < 10; ++k) f << "file" << k << "=Sound\\sound" << e << "_" << k << ".wav\r\n";
        }
        f << "[padding]\r\n";
        const std::string line = "key=" + std::string(34, 'x') + "\r\n";
        for (long written = 0; written < 50L * 1000 * 1000; written += static_cast<long>(line.size())) f << line;
    }
    ::usleep(100000);
    for (auto _ : state) {
        plat::ProfileCacheEnable(true);  // drops what is kept
        SoundManager.LoadEventScript("sound.ini");
        benchmark::DoNotOptimize(SoundManager.EventCount());
    }
    state.counters["events"] = SoundManager.EventCount();
}
BENCHMARK(BM_SoundIni50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
