// Settings and language lookups: every call rereads its file.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "app/settings.h"
#include "app/shell.h"
#include "platform/files.h"

namespace {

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
    }
    ~Folder() {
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

}  // namespace

BENCHMARK_MAIN();
