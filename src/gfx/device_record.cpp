// The recording device: keeps every call, and for draws the state that
// applies and the vertices mapped to target pixels as Direct3D 7 maps them.
#include "gfx/device_record.h"

#include <cstring>

#include "gfx/device_state.h"
#include "gfx/mesh_registry.h"
#include "gfx/textures.h"

// Implements Device without drawing anything. A setter checks its arguments, lets Take decide
// whether an armed failure applies, updates the current state and then appends a RecordedCall. A
// draw goes the same way, but also copies the state and vertices into a RecordedDraw, so later
// setters cannot alter it. The device owns its textures in textures_; bindings and log entries
// hold plain pointers to them.
uint32_t RecordedDraw::VertexCount() const {
    // A format that is neither Quad nor Sprite counts as Mesh. DrawIndexedTriangles stores no
    // others, since CheckTriangleList refuses them.
    uint32_t stride = format == VertexFormat::Quad ? sizeof(QuadVertex)
                      : format == VertexFormat::Sprite ? sizeof(SpriteVertex)
                                                       : sizeof(MeshVertex);
    // Divides without remainder for a recorded draw, which holds stride * vertexCount bytes; a
    // default-made record gives 0.
    return static_cast<uint32_t>(vertexBytes.size() / stride);
}

RecordingDevice::RecordingDevice(int targetWidth, int targetHeight) : width_(targetWidth), height_(targetHeight) {
    // True stands for a depth buffer being present, so ZEnable starts as ZBuffer::True.
    gfxstate::DefaultRenderStates(renderStates_, true);
    for (uint32_t s = 0; s < 8; ++s) gfxstate::DefaultStageStates(s, stages_[s]);
}

// The body runs before the members are destroyed, so the registry is told while the textures in
// textures_ still exist.
RecordingDevice::~RecordingDevice() { TextureRegistry::ForgetDevice(this); }

// Only one failure can be armed: a second call replaces the first, and calls of other kinds leave
// it waiting.
void RecordingDevice::FailNext(RecordedCall::Kind kind) { failKind_ = kind; }

// Both lists go together because drawIndex in calls points into draws. An armed failure stays
// armed.
void RecordingDevice::ClearLog() {
    calls.clear();
    draws.clear();
}

void RecordingDevice::SetTargetSize(int width, int height) {
    width_ = width;
    height_ = height;
}

// Neither logged nor subject to FailNext. The vector holds unique_ptrs, so the returned address
// stays good while textures_ grows, until ReleaseTexture or the end of the device.
Texture* RecordingDevice::MakeTexture(int width, int height, const char* name, int keptRows) {
    auto t = std::make_unique<RecordedTexture>();
    t->w = width;
    t->h = height;
    t->SetKeptRows(keptRows);
    // A std::string must not be built from a null pointer, so a null name becomes an empty one.
    t->name = name ? name : "";
    textures_.push_back(std::move(t));
    return textures_.back().get();
}

// Kinds count up from 0, so -1 matches none. The failure is disarmed before it is reported, which
// makes it strike once.
HResult RecordingDevice::Take(RecordedCall::Kind kind) {
    if (failKind_ == static_cast<int>(kind)) {
        failKind_ = -1;
        return kFail;
    }
    return kOk;
}

static RecordedCall Call(RecordedCall::Kind k) {
    RecordedCall c;
    c.kind = k;
    return c;
}

HResult RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    uint32_t id = static_cast<uint32_t>(state);
    // Checked before Take, so a call refused for its arguments does not use up an armed failure.
    // The other setters keep this order too.
    if (id >= 256) return kInvalidArg;
    if (HResult r = Take(RecordedCall::SetRenderState); Failed(r)) return r;
    renderStates_[id] = value;
    RecordedCall c = Call(RecordedCall::SetRenderState);
    c.a = id;
    c.c = value;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::GetRenderState(RenderState state, uint32_t* value) {
    uint32_t id = static_cast<uint32_t>(state);
    // Getters bypass Take, so they work while a failure is armed.
    if (id >= 256 || !value) return kInvalidArg;
    *value = renderStates_[id];
    return kOk;
}

HResult RecordingDevice::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    uint32_t id = static_cast<uint32_t>(state);
    if (stage >= 8 || id >= 32) return kInvalidArg;
    if (HResult r = Take(RecordedCall::SetStageState); Failed(r)) return r;
    stages_[stage][id] = value;
    RecordedCall c = Call(RecordedCall::SetStageState);
    c.a = id;
    c.b = stage;
    c.c = value;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) {
    uint32_t id = static_cast<uint32_t>(state);
    if (stage >= 8 || id >= 32 || !value) return kInvalidArg;
    *value = stages_[stage][id];
    return kOk;
}

HResult RecordingDevice::SetTransform(TransformState which, const Matrix& m) {
    uint32_t id = static_cast<uint32_t>(which);
    // Ids 1 to 3 land in slots 0 to 2, which a draw reads as world, view and projection.
    if (id < 1 || id > 3) return kInvalidArg;
    if (HResult r = Take(RecordedCall::SetTransform); Failed(r)) return r;
    transforms_[id - 1] = m;
    RecordedCall c = Call(RecordedCall::SetTransform);
    c.a = id;
    c.matrix = m;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::GetTransform(TransformState which, Matrix* m) {
    uint32_t id = static_cast<uint32_t>(which);
    if (id < 1 || id > 3 || !m) return kInvalidArg;
    *m = transforms_[id - 1];
    return kOk;
}

HResult RecordingDevice::SetMaterial(const Material& m) {
    if (HResult r = Take(RecordedCall::SetMaterial); Failed(r)) return r;
    material_ = m;
    RecordedCall c = Call(RecordedCall::SetMaterial);
    c.material = m;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::GetMaterial(Material* m) {
    if (!m) return kInvalidArg;
    *m = material_;
    return kOk;
}

HResult RecordingDevice::SetLight(uint32_t index, const Light& light) {
    if (index >= 8) return kInvalidArg;
    if (HResult r = Take(RecordedCall::SetLight); Failed(r)) return r;
    lights_[index] = light;
    RecordedCall c = Call(RecordedCall::SetLight);
    c.a = index;
    c.light = light;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= 8) return kInvalidArg;
    if (HResult r = Take(RecordedCall::LightEnable); Failed(r)) return r;
    lightOn_[index] = enable;
    RecordedCall c = Call(RecordedCall::LightEnable);
    c.a = index;
    c.c = enable ? 1 : 0;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (stage >= 8) return kInvalidArg;
    if (HResult r = Take(RecordedCall::SetTexture); Failed(r)) return r;
    // Kept without taking ownership; null leaves the stage empty.
    bound_[stage] = texture;
    RecordedCall c = Call(RecordedCall::SetTexture);
    c.b = stage;
    c.texture = texture;
    calls.push_back(c);
    return kOk;
}

// Null means either an empty stage or one out of range.
Texture* RecordingDevice::GetTexture(uint32_t stage) { return stage < 8 ? bound_[stage] : nullptr; }

HResult RecordingDevice::DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                              const uint16_t* indices, uint32_t indexCount) {
    size_t stride = 0;
    // Also sets stride, and ensures at least one vertex, whole triangles and indices within the
    // vertices before anything is copied.
    if (HResult bad = gfxstate::CheckTriangleList(format, vertices, vertexCount, indices, indexCount, &stride);
        Failed(bad))
        return bad;
    if (HResult r = Take(RecordedCall::Draw); Failed(r)) return r;

    RecordedDraw d;
    d.format = format;
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    // Copied because the caller may reuse its buffer once the call returns.
    d.vertexBytes.assign(bytes, bytes + stride * vertexCount);
    d.indices.assign(indices, indices + indexCount);
    d.texture = bound_[0];
    d.world = transforms_[0];
    d.view = transforms_[1];
    d.projection = transforms_[2];
    d.material = material_;
    std::memcpy(d.renderStates, renderStates_, sizeof d.renderStates);
    std::memcpy(d.stage0, stages_[0], sizeof d.stage0);
    d.light0Enabled = lightOn_[0];
    d.light0 = lights_[0];

    // Vectors are rows multiplied from the left, so world comes first and projection last.
    Matrix wvp = MatrixMultiply(MatrixMultiply(d.world, d.view), d.projection);
    d.screen.resize(vertexCount);
    d.colours.resize(vertexCount);
    d.u.resize(vertexCount);
    d.v.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* p = bytes + stride * i;
        if (format == VertexFormat::Sprite) {
            SpriteVertex s;
            std::memcpy(&s, p, sizeof s);
            // Sprite positions are already in target pixels and skip the matrices. w is the
            // reciprocal of rhw: 0.5 gives 2, and 0 gives 1 instead of a division by zero.
            d.screen[i] = {s.x, s.y, s.z, s.rhw != 0 ? 1.0f / s.rhw : 1.0f};
            d.colours[i] = s.diffuse;
            d.u[i] = s.u;
            d.v[i] = s.v;
            continue;
        }
        float x, y, z, u, v;
        // Stays white for Mesh vertices, which bring no colour of their own; Quad overwrites it.
        Color col = 0xFFFFFFFFu;
        if (format == VertexFormat::Mesh) {
            MeshVertex m;
            std::memcpy(&m, p, sizeof m);
            x = m.x, y = m.y, z = m.z, u = m.u, v = m.v;
        } else {
            QuadVertex q;
            std::memcpy(&q, p, sizeof q);
            x = q.x, y = q.y, z = q.z, u = q.u, v = q.v;
            col = q.colour;
        }
        Vec4 c = gfxstate::TransformPoint(x, y, z, wvp);
        // On an 800 x 600 target, clip point (0, 0, 0, 1) lands at (400, 300), and (1, 1, 0, 1) at
        // (800, 0). The size is read now, so a later SetTargetSize leaves recorded draws as they
        // are.
        d.screen[i] = gfxstate::ViewportMap(c, width_, height_);
        d.colours[i] = col;
        d.u[i] = u;
        d.v[i] = v;
    }
    // d is moved from here, so the log entry below is filled from the arguments and bound_
    // instead.
    draws.push_back(std::move(d));
    RecordedCall c = Call(RecordedCall::Draw);
    c.a = static_cast<uint32_t>(format);
    c.b = vertexCount;
    c.c = indexCount;
    c.texture = bound_[0];
    // Taken after the push: the first draw since ClearLog gets 0.
    c.drawIndex = static_cast<int>(draws.size() - 1);
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::Clear(uint32_t flags, Color colour, float z) {
    if (HResult r = Take(RecordedCall::Clear); Failed(r)) return r;
    RecordedCall c = Call(RecordedCall::Clear);
    c.a = flags;
    c.c = colour;
    c.f = z;
    calls.push_back(c);
    return kOk;
}

HResult RecordingDevice::BeginScene() {
    if (HResult r = Take(RecordedCall::BeginScene); Failed(r)) return r;
    calls.push_back(Call(RecordedCall::BeginScene));
    return kOk;
}

HResult RecordingDevice::EndScene() {
    if (HResult r = Take(RecordedCall::EndScene); Failed(r)) return r;
    calls.push_back(Call(RecordedCall::EndScene));
    return kOk;
}

HResult RecordingDevice::Present() {
    if (HResult r = Take(RecordedCall::Present); Failed(r)) return r;
    calls.push_back(Call(RecordedCall::Present));
    return kOk;
}

Texture* RecordingDevice::CreateTextureFromFile(const char* gamePath, const TextureOptions& options) {
    // An armed failure returns before the file is read.
    if (Failed(Take(RecordedCall::CreateTexture))) return nullptr;
    Image img;
    if (!LoadImageFile(gamePath, img, options.sheet)) return nullptr;
    int kept = img.keptRows;
    // A positive keptRows means the image was already cut to its sheet rows, so its height stands;
    // otherwise KeptHeight works out the height and is handed kept to fill in.
    const int height = kept > 0 ? img.height : formats::KeptHeight(img.height, options.sheet, &kept);
    Texture* t = MakeTexture(img.width, height, gamePath, kept);
    RecordedCall c = Call(RecordedCall::CreateTexture);
    c.a = static_cast<uint32_t>(img.width);
    c.b = static_cast<uint32_t>(height);
    c.c = static_cast<uint32_t>(options.mipLevels);
    c.texture = t;
    calls.push_back(c);
    return t;
}

Texture* RecordingDevice::CreateTexture(const Image& image, const TextureOptions& options) {
    // An empty image is refused before Take and leaves an armed failure waiting.
    if (image.width <= 0 || image.height <= 0) return nullptr;
    if (Failed(Take(RecordedCall::CreateTexture))) return nullptr;
    int kept = image.keptRows;
    const int height = kept > 0 ? image.height : formats::KeptHeight(image.height, options.sheet, &kept);
    Texture* t = MakeTexture(image.width, height, "", kept);
    RecordedCall c = Call(RecordedCall::CreateTexture);
    c.a = static_cast<uint32_t>(image.width);
    c.b = static_cast<uint32_t>(height);
    c.c = static_cast<uint32_t>(options.mipLevels);
    c.texture = t;
    calls.push_back(c);
    return t;
}

// Does not ask Take, so FailNext has no effect on it. Null, or a texture this device does not own,
// is ignored and not logged.
void RecordingDevice::ReleaseTexture(Texture* texture) {
    if (!texture) return;
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->get() != texture) continue;
        // One texture may be bound to several stages; each is cleared before the object goes, so
        // that no later draw picks up a dangling pointer.
        for (Texture*& b : bound_)
            if (b == texture) b = nullptr;
        RecordedCall c = Call(RecordedCall::ReleaseTexture);
        c.texture = texture;
        calls.push_back(c);
        // Destroys the texture and invalidates the iterator, hence the immediate return. Log
        // entries keep the old pointer value, which must no longer be dereferenced.
        textures_.erase(it);
        return;
    }
}

void RecordingDevice::GetTargetSize(int& width, int& height) {
    width = width_;
    height = height_;
}
