// Broken ".x" files cost the loader little: every one is refused, and while
// it is read the loader holds at most a few times the file's size (measured
// on the heap through operator new). Times are printed, not checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "gfx/mesh.h"

// ---- heap accounting for this program ----

namespace {
std::atomic<size_t> g_live{0}, g_peak{0};

void* Take(size_t n) {
    // a header keeps the size for the matching delete
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    size_t now = g_live.fetch_add(n) + n;
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}
void Give(void* p) {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_live.fetch_sub(*reinterpret_cast<size_t*>(base));
    std::free(base);
}
}  // namespace

void* operator new(size_t n) { return Take(n); }
void* operator new[](size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }

namespace {

struct Cost {
    bool loaded;
    size_t peakBytes;  // above what was held before the load
    double ms;
};

Cost LoadAndMeasure(const std::string& path) {
    MeshFile mesh;
    size_t before = g_live.load();
    g_peak.store(before);
    auto t0 = std::chrono::steady_clock::now();
    HResult r = mesh.Load(path.c_str());
    auto t1 = std::chrono::steady_clock::now();
    Cost c;
    c.loaded = Succeeded(r);
    c.peakBytes = g_peak.load() - before;
    c.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    return c;
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

struct Case {
    const char* name;
    std::string bytes;  // the file, or empty to take the fixture of that name
};

class MeshLimits : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qv_meshlim_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::filesystem::path dir_;
};

std::string Binary(std::initializer_list<uint32_t> words16, const std::string& head = "xof 0303bin 0032") {
    std::string s = head;
    for (uint32_t w : words16) {
        s.push_back(static_cast<char>(w & 255));
        s.push_back(static_cast<char>((w >> 8) & 255));
    }
    return s;
}

// The broken files: the shipped reproducers and files made to ask for the
// most a declaration can ask for.
std::vector<Case> BrokenFiles() {
    const std::string head = "xof 0303txt 0032\n";
    std::vector<Case> cases = {
        {"broken_mesh_huge_alloc.x", ""},   // took the old fallback to gigabytes and a crash
        {"broken_mesh_huge_count.x", ""},   // 55 bytes declaring 178,956,970 vertices
        {"broken_mesh_zip_bomb.x", ""},     // 3 KB of MSZIP blocks that would inflate to 2 MB, declaring 1 GB
        {"many vertices declared, few given", head + "Frame f { Mesh m { 65536;\n" + Repeat("0;0;0;,", 20) + "}}"},
        {"a million faces declared", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1000000; 3;0,1,2;; }"},
        {"a million normals declared",
         head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1000000; 0;0;1;; } }"},
        {"a million face materials declared",
         head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1000000; 0;; } }"},
        {"faces with too many corners", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 4000000000;0,1,2;; }"},
        {"frames nested 20000 deep", head + Repeat("Frame a {\n", 20000)},
        {"100000 empty frames", head + Repeat("Frame{}", 100000) + "}"},
        {"100000 material references",
         head + "Material a {1;1;1;1;;0;0;0;0;;0;0;0;;}\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                "MeshMaterialList { 1; 1; 0;; " + Repeat("{a}", 100000) + "x } }"},
        {"binary list longer than the file",
         Binary({1, 4, 0}) + "Mesh" + Binary({10, 7, 0xFFFF, 0xFFFF}, "")},
        {"binary vertex count past the file",
         Binary({1, 4, 0}) + "Mesh" + Binary({10, 6, 1, 0, 0xFFFF, 0x0FFF, 7, 3, 0, 0, 0, 0, 0, 0, 0}, "")},
    };
    return cases;
}

TEST_F(MeshLimits, BrokenFilesAreRefusedCheaply) {
    std::printf("%-40s %10s %12s %8s %9s\n", "file", "bytes", "peak heap", "x size", "ms");
    for (const Case& c : BrokenFiles()) {
        std::string path = c.bytes.empty() ? std::string(QV_FIXTURES "/gfx/") + c.name : Write("case.x", c.bytes);
        size_t size = std::filesystem::file_size(path);
        Cost cost = LoadAndMeasure(path);
        std::printf("%-40s %10zu %12zu %8.1f %9.2f\n", c.name, size, cost.peakBytes,
                    static_cast<double>(cost.peakBytes) / static_cast<double>(size), cost.ms);
        EXPECT_FALSE(cost.loaded) << c.name;
        // The file is read whole, parsed with a few bytes of state per byte
        // read, and small objects have a floor: 8 times the size and 64 KB.
        // A compressed file inflates to at most 16 times its size first.
        std::ifstream in(path, std::ios::binary);
        char head[12] = {};
        in.read(head, 12);
        bool zip = std::memcmp(head + 8, "tzip", 4) == 0 || std::memcmp(head + 8, "bzip", 4) == 0;
        EXPECT_LE(cost.peakBytes, (zip ? 4 * 16 : 8) * size + (64u << 10)) << c.name;
    }
}

TEST_F(MeshLimits, CutAndFlippedShippedMeshesStayWithinTheBound) {
    // Every shipped mesh, cut short and with bytes flipped: whatever is read
    // (or refused) costs at most a few times the file.
    std::vector<std::filesystem::path> meshes;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(QV_GAME_DIR "/Graphics", ec))
        if (e.path().extension() == ".x") meshes.push_back(e.path());
    if (meshes.empty()) GTEST_SKIP() << "no data set at " QV_GAME_DIR;
    size_t worstSize = 0, worstPeak = 0;
    double worstRatio = 0, slowest = 0;
    for (const auto& m : meshes) {
        std::ifstream in(m, std::ios::binary);
        std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Cost full = LoadAndMeasure(m.string());
        EXPECT_TRUE(full.loaded) << m;
        for (int k = 1; k <= 4; ++k) {
            std::string cut = whole.substr(0, whole.size() * k / 5);
            std::string flipped = whole;
            for (size_t i = 40 + k; i < flipped.size(); i += 97 * k) flipped[i] = static_cast<char>(flipped[i] ^ (1 << k));
            for (const std::string& bytes : {cut, flipped}) {
                std::string path = Write("variant.x", bytes);
                Cost c = LoadAndMeasure(path);
                double ratio = static_cast<double>(c.peakBytes) / static_cast<double>(bytes.size());
                EXPECT_LE(c.peakBytes, 16 * bytes.size() + (64u << 10)) << m << " variant " << k;
                if (ratio > worstRatio) worstRatio = ratio, worstSize = bytes.size(), worstPeak = c.peakBytes;
                if (c.ms > slowest) slowest = c.ms;
            }
        }
    }
    std::printf("damaged shipped meshes: worst %.1f x size (%zu bytes -> %zu), slowest %.2f ms\n", worstRatio,
                worstSize, worstPeak, slowest);
}

}  // namespace
