// Textures of image files shared between their users (the sprite manager
// and the mesh texture registry hold the same one), counted releases, and
// images decoded ahead on worker threads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/device_record.h"
#include "gfx/mesh.h"
#include "gfx/textures.h"
#include "support/ordinary_user.h"

namespace {

class FileTextures : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qv_gfxfiles_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        TextureRegistry::InvalidateAll();
        TextureRegistry::Destroy("a.bmp");
        TextureRegistry::SetSearchPath("");
        std::filesystem::remove_all(dir_);
    }
    // A 24-bit BMP of w x h grey pixels.
    std::string Bmp(const std::string& name, int w, int h) {
        int row = (w * 3 + 3) & ~3;
        std::vector<uint8_t> b = {'B', 'M'};
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
        auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
        u32(54 + row * h), u32(0), u32(54), u32(40), u32(w), u32(h), u16(1), u16(24), u32(0), u32(row * h);
        u32(2835), u32(2835), u32(0), u32(0);
        b.resize(b.size() + static_cast<size_t>(row) * h, 0x80);
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return p;
    }
    int Uploads(const RecordingDevice& d) const {
        int n = 0;
        for (const RecordedCall& c : d.calls) n += c.kind == RecordedCall::CreateTexture;
        return n;
    }
    std::filesystem::path dir_;
};

TEST_F(FileTextures, OneTexturePerFileAndChainLengthReleasedByTheLastHolder) {
    std::string a = Bmp("a.bmp", 4, 2);
    RecordingDevice d;
    TextureOptions five, one;
    one.mipLevels = 1;
    Texture* t1 = AcquireFileTexture(&d, a.c_str(), five);
    Texture* t2 = AcquireFileTexture(&d, a.c_str(), five);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(Uploads(d), 1);
    EXPECT_EQ(FileTextureHolders(&d, t1), 2);
    // another chain length is another texture (what a draw samples differs)
    Texture* flat = AcquireFileTexture(&d, a.c_str(), one);
    EXPECT_NE(flat, t1);
    ReleaseFileTexture(&d, t1);
    EXPECT_EQ(d.LiveTextures(), 2u);
    ReleaseFileTexture(&d, t2);
    ReleaseFileTexture(&d, flat);
    EXPECT_EQ(d.LiveTextures(), 0u);
    EXPECT_EQ(AcquireFileTexture(&d, (dir_ / "none.bmp").string().c_str(), five), nullptr);
}

TEST_F(FileTextures, MeshRegistryAndOtherUsersShareTheFilesTexture) {
    std::string a = Bmp("a.bmp", 4, 2);
    RecordingDevice d;
    TextureRegistry::SetSearchPath((dir_.string() + "/").c_str());
    ASSERT_EQ(TextureRegistry::Create("a.bmp", 0, true), kOk);
    ASSERT_EQ(TextureRegistry::Restore("a.bmp", &d), kOk);
    TextureOptions one;
    one.mipLevels = 1;
    Texture* other = AcquireFileTexture(&d, a.c_str(), one);
    EXPECT_EQ(other, TextureRegistry::Find("a.bmp"));
    EXPECT_EQ(Uploads(d), 1);
    // the registry letting go leaves the other holder's texture alive
    TextureRegistry::InvalidateAll();
    EXPECT_EQ(d.LiveTextures(), 1u);
    ReleaseFileTexture(&d, other);
    EXPECT_EQ(d.LiveTextures(), 0u);
}

TEST_F(FileTextures, ImagesDecodedAheadAreTakenOnceAndNotReadAgain) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) paths.push_back(Bmp("p" + std::to_string(i) + ".bmp", 8 + i, 4));
    paths.push_back((dir_ / "missing.bmp").string());
    PrefetchImages(paths);
    RecordingDevice d;
    for (int i = 0; i < 12; ++i) {
        Texture* t = AcquireFileTexture(&d, paths[i].c_str(), TextureOptions{});
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->Width(), 8 + i);
        // made from the decoded pixels, not from the file
        EXPECT_EQ(static_cast<RecordedTexture*>(t)->name, "") << i;
    }
    bool found = false;
    Image img;
    EXPECT_FALSE(TakePrefetchedImage(paths[12].c_str(), img, &found));
    EXPECT_TRUE(found);  // decoded ahead, and failed
    EXPECT_FALSE(TakePrefetchedImage(paths[0].c_str(), img, &found));
    EXPECT_FALSE(found);  // already taken
    // dropping what nobody takes
    std::string q = Bmp("q.bmp", 2, 2);
    PrefetchImages({q});
    DropPrefetchedImages({q});
    EXPECT_FALSE(TakePrefetchedImage(q.c_str(), img, &found));
    EXPECT_FALSE(found);
}

// When not one worker thread can be started (the process limit reached),
// nobody waits for a decode that will never come: the images are read when
// they are used, as without a prefetch (before, the first use waited for
// ever). Run as an ordinary user, whom the limit binds.
TEST_F(FileTextures, ImagesAreStillReadWhenNoWorkerCanStart) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(Bmp("n" + std::to_string(i) + ".bmp", 4 + i, 2));
    qvtest::RunAsOrdinaryUser([&] {
        ::alarm(20);  // a wait for ever ends the test
        struct rlimit old;
        ASSERT_EQ(::getrlimit(RLIMIT_NPROC, &old), 0);
        struct rlimit none = old;
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &none), 0);
        PrefetchImages(paths);
        EXPECT_EQ(PrefetchWorkers(), 0u);
        RecordingDevice d;
        for (int i = 0; i < 3; ++i) {
            Texture* t = AcquireFileTexture(&d, paths[i].c_str(), TextureOptions{});
            ASSERT_NE(t, nullptr) << i;
            EXPECT_EQ(t->Width(), 4 + i);
            ReleaseFileTexture(&d, t);
        }
        DropAllPrefetchedImages();
        ::setrlimit(RLIMIT_NPROC, &old);
        ::alarm(0);
    });
}

// Every way out of a start (DropAllPrefetchedImages) waits for the decodes
// still running and drops them: no worker is left behind. Files that are no
// image (random bytes named .bmp, which go to SDL_image and fail there) leave
// nothing of SDL's behind on the worker either (its per-thread error text:
// the leak check of the sanitizer build sees it).
TEST_F(FileTextures, AllDecodesAheadEndWhenTheLoadingIsAbandoned) {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(Bmp("w" + std::to_string(i) + ".bmp", 256, 256));
    for (int i = 0; i < 4; ++i) {
        std::string p = (dir_ / ("junk" + std::to_string(i) + ".bmp")).string();
        std::ofstream(p, std::ios::binary) << std::string(300 + i, static_cast<char>(0x5A + i));
        paths.push_back(p);
    }
    PrefetchImages(paths);
    EXPECT_GT(PrefetchWorkers(), 0u);
    DropAllPrefetchedImages();
    EXPECT_EQ(PrefetchWorkers(), 0u);
    Image img;
    bool found = true;
    EXPECT_FALSE(TakePrefetchedImage(paths[0].c_str(), img, &found));
    EXPECT_FALSE(found);
}

}  // namespace
