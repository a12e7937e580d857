// Textures of image files shared between their users, and images decoded
// ahead of use on worker threads.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gfx/device.h"
#include "gfx/mesh_registry.h"
#include "gfx/textures.h"

// ---- shared file textures ----

namespace {

struct SharedTexture {
    Device* device;
    std::string path;
    int mipLevels;
    formats::SheetRows sheet;  // a sheet cut to its rows in use (TextureOptions)
    Texture* texture;
    int holders;
};

std::mutex g_sharedLock;  // the table only; devices are used from their own thread
std::vector<SharedTexture> g_shared;

}  // namespace

Texture* AcquireFileTexture(Device* device, const char* gamePath, const TextureOptions& options, Image* decoded) {
    if (!device || !gamePath || !*gamePath) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_sharedLock);
        for (SharedTexture& s : g_shared) {
            if (s.device == device && s.mipLevels == options.mipLevels &&
                s.sheet.gridRows == options.sheet.gridRows && s.sheet.keepRows == options.sheet.keepRows &&
                s.path == gamePath) {
                ++s.holders;
                if (decoded) *decoded = Image{};  // already on the device: the pixels are not needed
                return s.texture;
            }
        }
    }
    Texture* t = nullptr;
    Image ahead;
    bool prefetched = false;
    // pixels decoded already, unless cut to other rows of a sheet than these want
    auto fits = [&](const Image& img) { return img.keptRows == 0 || img.keptRows == options.sheet.keepRows; };
    if (decoded && decoded->width > 0 && fits(*decoded)) {
        t = device->CreateTexture(*decoded, options);
        *decoded = Image{};
    } else if ((TakePrefetchedImage(gamePath, ahead, &prefetched) || prefetched) && fits(ahead)) {
        // decoded ahead (or found unreadable then: not read again)
        if (ahead.width > 0) t = device->CreateTexture(ahead, options);
    } else {
        if (decoded) *decoded = Image{};
        t = device->CreateTextureFromFile(gamePath, options);
    }
    if (!t) return nullptr;
    std::lock_guard<std::mutex> lock(g_sharedLock);
    g_shared.push_back({device, gamePath, options.mipLevels, options.sheet, t, 1});
    return t;
}

void ReleaseFileTexture(Device* device, Texture* texture) {
    if (!device || !texture) return;
    bool last = false, known = false;
    {
        std::lock_guard<std::mutex> lock(g_sharedLock);
        for (auto it = g_shared.begin(); it != g_shared.end(); ++it) {
            if (it->device != device || it->texture != texture) continue;
            known = true;
            if (--it->holders <= 0) {
                last = true;
                g_shared.erase(it);
            }
            break;
        }
    }
    // a texture the table never held is released as it is
    if (last || !known) device->ReleaseTexture(texture);
}

int FileTextureHolders(Device* device, Texture* texture) {
    std::lock_guard<std::mutex> lock(g_sharedLock);
    for (const SharedTexture& s : g_shared)
        if (s.device == device && s.texture == texture) return s.holders;
    return 0;
}

namespace gfxfiles {
void ForgetDevice(Device* device) {
    std::lock_guard<std::mutex> lock(g_sharedLock);
    g_shared.erase(std::remove_if(g_shared.begin(), g_shared.end(),
                                  [&](const SharedTexture& s) { return s.device == device; }),
                   g_shared.end());
}
}  // namespace gfxfiles

// ---- images decoded ahead ----

namespace {

struct Ahead {
    std::string path;
    formats::SheetRows sheet;
    bool done = false, ok = false;
    Image image;
};

std::mutex g_aheadLock;
std::condition_variable g_aheadDone;
std::vector<std::unique_ptr<Ahead>> g_ahead;
// Joined at exit at the latest, so that no decode outlives the program.
struct Workers : std::vector<std::thread> {
    ~Workers() {
        for (std::thread& w : *this)
            if (w.joinable()) w.join();
    }
} g_workers;

void JoinWorkersLocked(std::unique_lock<std::mutex>& lock) {
    std::vector<std::thread> workers;
    workers.swap(static_cast<std::vector<std::thread>&>(g_workers));
    lock.unlock();
    for (std::thread& w : workers) w.join();
    lock.lock();
}

}  // namespace

void PrefetchImages(const std::vector<std::string>& gamePaths) {
    std::vector<ImageRequest> requests;
    for (const std::string& p : gamePaths) requests.push_back({p, {}});
    PrefetchImages(requests);
}

void PrefetchImages(const std::vector<ImageRequest>& requests) {
    std::vector<Ahead*> todo;
    {
        std::lock_guard<std::mutex> lock(g_aheadLock);
        for (const ImageRequest& r : requests) {
            bool known = false;
            for (const auto& a : g_ahead) known = known || a->path == r.path;
            if (known || r.path.empty()) continue;
            g_ahead.push_back(std::make_unique<Ahead>());
            g_ahead.back()->path = r.path;
            g_ahead.back()->sheet = r.sheet;
            todo.push_back(g_ahead.back().get());
        }
    }
    if (todo.empty()) return;
    // A few workers share the list; each decode is independent.
    unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    n = std::min<unsigned>(n, static_cast<unsigned>(todo.size()));
    auto next = std::make_shared<size_t>(0);
    auto work = [todo, next]() {
        struct End {
            ~End() { ImageDecoderThreadEnds(); }
        } end;
        for (;;) {
            Ahead* a;
            {
                std::lock_guard<std::mutex> lock(g_aheadLock);
                if (*next >= todo.size()) return;
                a = todo[(*next)++];
            }
            Image img;
            bool ok = LoadImageFile(a->path.c_str(), img, a->sheet);
            {
                std::lock_guard<std::mutex> lock(g_aheadLock);
                a->image = std::move(img);
                a->ok = ok;
                a->done = true;
            }
            g_aheadDone.notify_all();
        }
    };
    std::lock_guard<std::mutex> lock(g_aheadLock);
    unsigned started = 0;
    for (unsigned i = 0; i < n; ++i) {
        try {
            g_workers.emplace_back(work);
            ++started;
        } catch (const std::system_error&) {
            break;  // no more threads to be had (a process limit): the ones there share the list
        }
    }
    if (started > 0) return;
    // Not one worker: nothing will decode these, so nobody may wait for
    // them; they are read when they are used, as without a prefetch.
    for (Ahead* a : todo)
        g_ahead.erase(std::remove_if(g_ahead.begin(), g_ahead.end(),
                                     [a](const std::unique_ptr<Ahead>& x) { return x.get() == a; }),
                      g_ahead.end());
}

void DropAllPrefetchedImages() {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(g_aheadLock);
        for (const auto& a : g_ahead) paths.push_back(a->path);
    }
    DropPrefetchedImages(paths);
    std::unique_lock<std::mutex> lock(g_aheadLock);
    JoinWorkersLocked(lock);  // also workers whose files were all taken already
}

size_t PrefetchWorkers() {
    std::lock_guard<std::mutex> lock(g_aheadLock);
    return g_workers.size();
}

bool TakePrefetchedImage(const char* gamePath, Image& out, bool* found) {
    if (found) *found = false;
    if (!gamePath) return false;
    std::unique_lock<std::mutex> lock(g_aheadLock);
    for (auto it = g_ahead.begin(); it != g_ahead.end(); ++it) {
        if ((*it)->path != gamePath) continue;
        Ahead* a = it->get();
        g_aheadDone.wait(lock, [a] { return a->done; });
        if (found) *found = true;
        bool ok = a->ok;
        out = std::move(a->image);
        g_ahead.erase(it);
        if (g_ahead.empty()) JoinWorkersLocked(lock);
        return ok;
    }
    return false;
}

void DropPrefetchedImages(const std::vector<std::string>& gamePaths) {
    for (const std::string& p : gamePaths) {
        Image unused;
        TakePrefetchedImage(p.c_str(), unused);
    }
}
