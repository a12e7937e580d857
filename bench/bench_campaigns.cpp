// What the select screen pays to list players' campaigns: one campaign read
// and checked whole (its folder or zip, campaign.ini, its mission file, the
// checks of every level), a zip's index opened and checked, and the list of
// twenty campaigns (ten folders, ten zips) the screen reads when it opens.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/campaign.h"
#include "platform/files.h"
#include "platform/zip_archive.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamples = std::string(QV_GAME_DIR) + "/campaigns";

// A scratch folder, a portable game there: the shipped pictures the samples
// name, and campaigns/ with twenty campaigns made from the two samples.
const std::string& Scratch() {
    static std::string dir;
    if (!dir.empty()) return dir;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv_bench_XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
    dir = pattern;
    fs::create_directory_symlink(std::string(QV_GAME_DIR) + "/Graphics", dir + "/Graphics");
    fs::create_directories(dir + "/campaigns");
    for (int i = 0; i < 10; ++i) {
        fs::copy(kSamples + "/lantern-lane", dir + "/campaigns/lane" + std::to_string(i), fs::copy_options::recursive);
        fs::copy(kSamples + "/moss-garden.zip", dir + "/campaigns/moss" + std::to_string(i) + ".zip");
    }
    plat::UsePortableFolder();
    return dir;
}

void BM_ReadCampaignFolder(benchmark::State& state) {
    const std::string path = Scratch() + "/campaigns/lane0";
    for (auto _ : state) benchmark::DoNotOptimize(ReadCampaign(path).levelCount);
}
BENCHMARK(BM_ReadCampaignFolder)->Unit(benchmark::kMillisecond);

void BM_ReadCampaignZip(benchmark::State& state) {
    const std::string path = Scratch() + "/campaigns/moss0.zip";
    for (auto _ : state) benchmark::DoNotOptimize(ReadCampaign(path).levelCount);
}
BENCHMARK(BM_ReadCampaignZip)->Unit(benchmark::kMillisecond);

void BM_OpenZipIndex(benchmark::State& state) {
    const std::string path = Scratch() + "/campaigns/moss0.zip";
    for (auto _ : state) {
        plat::ZipArchive a;
        benchmark::DoNotOptimize(a.OpenFile(path));
    }
}
BENCHMARK(BM_OpenZipIndex)->Unit(benchmark::kMicrosecond);

void BM_ListTwentyCampaigns(benchmark::State& state) {
    Scratch();
    for (auto _ : state) benchmark::DoNotOptimize(ListCampaigns().size());
}
BENCHMARK(BM_ListTwentyCampaigns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
