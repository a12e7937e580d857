/*
 * Keeps the loaded mesh files and the names of their images in fixed global arrays, and draws
 * quads and planar shadows through the device. A folder load runs in two stages: worker threads
 * parse files into a private pending list, then the calling thread joins them and moves the
 * results into the registry, so the global arrays are touched by that thread alone. Image
 * registration reads the material names out of the registered meshes, so it has to come after the
 * meshes are in. The drawing functions build their vertices on the CPU for each call and change
 * device state around the draw.
 */
#include "scene/meshes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "gfx/textures.h"
#include "platform/files.h"

// Slot i owns the mesh whose file name is MeshNames[i]; entries 0 to MeshCount - 1 are filled
// without gaps, so both arrays must change together.
std::array<std::unique_ptr<MeshFile>, kMaxMeshes> MeshSlots;
std::array<FixedText<255>, kMaxMeshes> MeshNames;
unsigned MeshCount = 0;
unsigned MeshRegistryGeneration = 0;

std::array<FixedText<255>, kMaxMeshImages> MeshImageNames;
unsigned MeshImageCount = 0;

// Triangles 2-3-0 and 1-0-3 share the diagonal 0-3, and both run clockwise when low is at the left
// and bottom.
const uint16_t QuadIndices[6] = {2, 3, 0, 1, 0, 3};
// v is 1 at the low corners and 0 at the high ones, so the first row of the image lies along the
// high edge.
const QuadVertex QuadTemplate[4] = {
    {0, 0, 0, 0xFFFFFFFFu, 0, 1},
    {0, 0, 0, 0xFFFFFFFFu, 1, 1},
    {0, 0, 0, 0xFFFFFFFFu, 0, 0},
    {0, 0, 0, 0xFFFFFFFFu, 1, 0},
};

namespace {
// Used both for the prefetch paths and for the registry's search path; the two have to stay the
// same.
const char* const kMeshImageFolder = "Graphics\\";

// A name that fits the 254 characters of a registry entry.
bool FitsName(const std::string& name) { return !name.empty() && name.size() <= 254; }

void LogSkipped(const char* what, const char* name, const char* why) {
    FixedText<600> line;
    line.format("WARNING: %s %s %s", what, name, why);
    LogMessage(line.c_str());
}
}  // namespace

namespace {
// A load begun by StartLoadingMeshes: the files in the folder's order, each
// read by one of a few worker threads into its own object.
struct PendingMesh {
    std::string name;
    std::unique_ptr<MeshFile> mesh;
    // Starts as a failure, so an entry no worker has read is never registered.
    HResult result = kFail;
};
struct PendingLoad {
    std::string folder;
    std::vector<PendingMesh> files;
    std::vector<std::thread> workers;
    // Index of the next file to read; the atomic increment gives each file to exactly one worker.
    std::atomic<size_t> next{0};
    // also when the program ends before the load was finished
    ~PendingLoad() { Join(); }
    // Destroying a thread that is still joinable ends the program, so this must run before the
    // vector goes. The joinable test lets it run twice: once from FinishLoadingMeshes, then again
    // from the destructor.
    void Join() {
        for (std::thread& w : workers)
            if (w.joinable()) w.join();
    }
};
std::unique_ptr<PendingLoad> g_pending;
}  // namespace

void StartLoadingMeshes(const char* folder) {
    // An earlier load is completed first, so its warnings still reach the log before its meshes
    // are released.
    FinishLoadingMeshes();
    ReleaseMeshes();  // a second load must not leave the first one's objects behind
    if (!folder) folder = "";
    auto load = std::make_unique<PendingLoad>();
    load->folder = folder;
    std::string pattern = std::string(folder) + "*.x";
    for (const std::string& name : plat::ListFiles(pattern.c_str())) {
        PendingMesh m;
        m.name = name;
        load->files.push_back(std::move(m));
    }
    // The workers keep this raw pointer. It stays valid when the unique_ptr moves to g_pending,
    // and the file list must be complete by now because they read it without a lock.
    PendingLoad* l = load.get();
    auto work = [l]() {
        for (size_t i = l->next++; i < l->files.size(); i = l->next++) {
            PendingMesh& m = l->files[i];
            if (!FitsName(m.name)) continue;  // refused when registered
            m.mesh = std::make_unique<MeshFile>();
            m.result = m.mesh->Load((l->folder + m.name).c_str());
        }
    };
    // One to four threads, but no more than there are files: 8 cores and 3 files give 3.
    // hardware_concurrency may report 0, which counts as 1.
    unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    n = std::min<unsigned>(n, static_cast<unsigned>(std::max<size_t>(1, l->files.size())));
    for (unsigned i = 0; i < n; ++i) {
        try {
            l->workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there share the list
        }
    }
    if (l->workers.empty()) work();  // not one: the files are read here and now
    g_pending = std::move(load);
}

void FinishLoadingMeshes() {
    if (!g_pending) return;
    // Taking the load out of g_pending makes a second call return at once.
    std::unique_ptr<PendingLoad> load = std::move(g_pending);
    // No result may be read before this: the workers write to the entries until they end.
    load->Join();
    // registered (and logged) here, in the folder's order, as a load one by one would
    for (PendingMesh& m : load->files) {
        if (!FitsName(m.name)) {
            LogSkipped("mesh", m.name.substr(0, 200).c_str(), "skipped: name too long");
            continue;
        }
        HResult r = kFail;
        // With a full registry a mesh that was read well is dropped too, and logged as one that
        // could not be loaded.
        if (MeshCount < kMaxMeshes && m.mesh && Succeeded(m.result)) {
            MeshSlots[MeshCount] = std::move(m.mesh);
            MeshNames[MeshCount].assign(m.name.c_str());
            ++MeshCount;
            ++MeshRegistryGeneration;
            r = kOk;
        }
        if (Failed(r)) LogSkipped("mesh", m.name.c_str(), "could not be loaded");
    }
}

void LoadMeshes(const char* folder) {
    StartLoadingMeshes(folder);
    FinishLoadingMeshes();
}

// Reads on the calling thread and stores only after success, so a failure leaves the registry as
// it was. A name already present is added again, and FindMesh then keeps returning the earlier
// entry.
HResult LoadMesh(const char* folder, const char* fileName) {
    if (MeshCount >= kMaxMeshes) return kFail;
    if (!fileName || !FitsName(fileName)) return kInvalidArg;
    auto mesh = std::make_unique<MeshFile>();
    std::string path = std::string(folder ? folder : "") + fileName;
    HResult r = mesh->Load(path.c_str());
    if (Failed(r)) return r;
    MeshSlots[MeshCount] = std::move(mesh);
    MeshNames[MeshCount].assign(fileName);
    ++MeshCount;
    ++MeshRegistryGeneration;
    return kOk;
}

// The pointer still belongs to the registry and dies with ReleaseMeshes.
MeshFile* FindMesh(const char* name) {
    if (!name) return nullptr;
    for (unsigned i = 0; i < MeshCount && i < kMaxMeshes; ++i)
        if (MeshNames[i] == name) return MeshSlots[i].get();
    return nullptr;
}

HResult DrawMesh(Device* device, MeshFile* mesh) {
    if (!mesh) return kNotFound;
    HResult r = device->SetTexture(0, nullptr);
    if (Failed(r)) return r;
    return mesh->Render(device);
}

void ReleaseMeshes() {
    g_pending.reset();  // a load still going is waited for and dropped
    for (unsigned i = 0; i < kMaxMeshes; ++i) {
        MeshSlots[i].reset();
        MeshNames[i].clear();
    }
    MeshCount = 0;
    // Counts on instead of going back to 0, so a generation remembered from before the release
    // does not match again.
    ++MeshRegistryGeneration;
}

namespace {
// Walks the frame tree depth first, a frame's own parts before its children. A texture shared by
// several materials is listed once for each.
void CollectTextures(const MeshFrame* f, std::vector<std::string>& out) {
    if (!f) return;
    for (const MeshPart& part : f->meshes)
        for (const MeshMaterial& m : part.materials)
            if (!m.textureFile.empty()) out.push_back(m.textureFile);
    for (const auto& c : f->children) CollectTextures(c.get(), out);
}
}  // namespace

std::vector<std::string> MeshTextureNames() {
    std::vector<std::string> names;
    for (unsigned i = 0; i < MeshCount && i < kMaxMeshes; ++i)
        if (MeshSlots[i]) CollectTextures(MeshSlots[i]->Root(), names);
    return names;
}

void RegisterMeshImages(Device* device, const char* folder) {
    if (!folder) folder = "";
    TextureRegistry::SetSearchPath(folder);
    // Forgets the old names without destroying their textures, so ReleaseMeshImages has to come
    // before a second registration.
    MeshImageCount = 0;
    // Only the images a loaded mesh's material names: nothing else would
    // ever be found through the registry.
    const std::vector<std::string> used = MeshTextureNames();
    auto isUsed = [&](const std::string& name) {
        for (const std::string& u : used)
            if (TextureRegistry::SameFileName(u, name)) return true;
        return false;
    };
    std::vector<std::string> chosen;
    for (const char* ext : {"*.bmp", "*.tga"}) {
        std::string pattern = std::string(folder) + ext;
        for (const std::string& name : plat::ListFiles(pattern.c_str())) {
            if (!FitsName(name)) {
                LogSkipped("image", name.substr(0, 200).c_str(), "skipped: name too long");
                continue;
            }
            if (isUsed(name)) chosen.push_back(name);
        }
    }
    // decoded side by side on worker threads, uploaded here one by one
    std::vector<std::string> paths;
    for (const std::string& name : chosen) paths.push_back(std::string(kMeshImageFolder) + name);
    PrefetchImages(paths);
    for (const std::string& name : chosen) {
        if (MeshImageCount >= kMaxMeshImages) {
            // Registering it would leave a texture nobody releases.
            LogSkipped("image", name.c_str(), "skipped: more than 200 mesh images");
            continue;
        }
        // Only a success takes a slot, so the list that ReleaseMeshImages walks has no gaps.
        if (Succeeded(RegisterMeshImage(device, name.c_str())))
            MeshImageNames[MeshImageCount++].assign(name.c_str());
    }
    // anything not taken (skipped past the list) is dropped
    DropPrefetchedImages(paths);
    TextureRegistry::SetSearchPath("");
}

HResult RegisterMeshImage(Device* device, const char* fileName) {
    TextureRegistry::SetSearchPath(kMeshImageFolder);
    HResult a = TextureRegistry::Create(fileName, 0, true);
    HResult b = TextureRegistry::Restore(fileName, device);
    // Failure codes are negative, so the OR is negative if either step failed, but it may match
    // neither code exactly.
    return a | b;
}

HResult ReleaseMeshImages() {
    HResult r = TextureRegistry::InvalidateAll();
    for (unsigned i = 0; i < MeshImageCount && i < kMaxMeshImages; ++i) {
        r |= TextureRegistry::Destroy(MeshImageNames[i].c_str());
        MeshImageNames[i].clear();
    }
    MeshImageCount = 0;
    return r;
}

// The world transform is left at identity afterwards; only the lighting state is put back.
HResult DrawQuad(Device* device, Texture* texture, const Vec3 corners[4], uint32_t flags, const Color colours[4]) {
    QuadVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = QuadTemplate[i];
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
        if ((flags & QUAD_USE_COLOURS) && colours) v[i].colour = colours[i];
    }
    device->SetTexture(0, texture);
    HResult r = device->SetTransform(TransformState::World, MatrixIdentity());
    if (Failed(r)) return r;
    uint32_t lighting = 1;
    device->GetRenderState(RenderState::Lighting, &lighting);
    device->SetRenderState(RenderState::Lighting, 0);
    r = device->DrawIndexedTriangles(VertexFormat::Quad, v, 4, QuadIndices, 6);
    device->SetRenderState(RenderState::Lighting, lighting);
    return r;
}

namespace {
// Offset of a scroll at `rate` quad lengths per second, within one period.
float ScrollOffset(float time, float repeat, float rate) {
    // Also avoids the division by zero below.
    if (rate == 0) return 0;
    float p = 1.0f / rate;
    // Drops the whole periods; the cast truncates toward zero, which suits negative rates too.
    // With time 5.5, rate 0.5 and repeat 4, p is 2, k is 2, and the remaining 1.5 s gives 1.5 *
    // 0.5 * 4 = 3. At the end of a period the offset falls from repeat to 0, which is seamless
    // only when repeat is a whole number.
    float k = static_cast<float>(static_cast<long long>(time / p));
    return (time - k * p) * rate * repeat;
}
}  // namespace

// Unlike DrawQuad, this leaves the world transform alone, so the corners are placed by whichever
// one is current.
HResult DrawScrollingQuad(Device* device, Texture* texture, const QuadCorner corners[4], float time, float repeat,
                          float uRate, float vRate) {
    float du = ScrollOffset(time, repeat, uRate);
    float dv = ScrollOffset(time, repeat, vRate);
    // Same corner order as QuadTemplate. With repeat 4 and du 3, u runs from 3 to 7.
    const float uv[4][2] = {{du, repeat + dv}, {repeat + du, repeat + dv}, {du, dv}, {repeat + du, dv}};
    std::vector<QuadVertex> v(4);
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
        v[i].colour = corners[i].colour;
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
    }
    Material m{};
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    device->SetMaterial(m);
    HResult r = device->SetTexture(0, texture);
    if (Failed(r)) return r;
    uint32_t colourVertex = 1, lighting = 1;
    device->GetRenderState(RenderState::ColorVertex, &colourVertex);
    device->GetRenderState(RenderState::Lighting, &lighting);
    device->SetRenderState(RenderState::ColorVertex, 1);
    device->SetRenderState(RenderState::Lighting, 0);
    r = device->DrawIndexedTriangles(VertexFormat::Quad, v.data(), 4, QuadIndices, 6);
    device->SetRenderState(RenderState::ColorVertex, colourVertex);
    device->SetRenderState(RenderState::Lighting, lighting);
    return r;
}

void DrawShadowGeometry(Device* device, const MeshVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, Vec3 planePoint, Vec3 planeNormal, Vec3 lightDirection) {
    if (!vertices || !indices || vertexCount == 0 || indexCount == 0) return;
    Matrix world;
    device->GetTransform(TransformState::World, &world);
    Plane plane = PlaneFromPointNormal(planePoint, planeNormal);
    // Works on a copy, as the caller's vertices are kept for later draws.
    std::vector<MeshVertex> flat(vertices, vertices + vertexCount);
    for (MeshVertex& v : flat) {
        Vec3 p = TransformCoord(Vec3{v.x, v.y, v.z}, world);
        // A second point on the light ray. Only the direction counts, not its length: with light
        // (1, -2, 1.5), a point 0.04 above a level plane lands 0.02 further in x and 0.03 in z.
        Vec3 q{p.x + lightDirection.x, p.y + lightDirection.y, p.z + lightDirection.z};
        Vec3 hit;
        if (!PlaneIntersectLine(plane, p, q, &hit)) hit = p;  // light along the plane: leave the point
        v.x = hit.x;
        v.y = hit.y;
        v.z = hit.z;
    }
    device->SetTexture(0, nullptr);
    Material m{};
    m.diffuse = {0.5f, 0.5f, 0.5f, 1};
    m.ambient = {0.5f, 0.5f, 0.5f, 1};
    device->SetMaterial(m);
    // The flattened points are already in world space; the caller's transform would move them
    // twice.
    device->SetTransform(TransformState::World, MatrixIdentity());
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, Blend::Zero);
    // The result is the picture times (1 - source), so a source of 0.5 halves what is there, and
    // overlapping faces darken it again.
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
    // The plane may lie just under the surface that receives the shadow, where a depth test would
    // reject it. Whatever should cover the shadow has to be drawn later.
    device->SetRenderState(RenderState::ZFunc, Cmp::Always);
    device->DrawIndexedTriangles(VertexFormat::Mesh, flat.data(), vertexCount, indices, indexCount);
    // Sets fixed values, not the ones found on entry: a caller with another depth test or with
    // blending on must set them again.
    device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetTransform(TransformState::World, world);
}
