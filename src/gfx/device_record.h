// The recording device: executes nothing, keeps every call with its
// arguments, and for draws a snapshot of the state that applies to them and
// the vertices after transformation, in render-target pixels (pixel centres
// at whole numbers, y down, depth 0..1), as Direct3D 7 would map them.
#pragma once
#include <string>
#include <vector>

#include "gfx/device.h"

struct RecordedTexture : Texture {
    int w = 0, h = 0;
    std::string name;  // file name it was made from, if any
    int Width() const override { return w; }
    int Height() const override { return h; }
    void SetKeptRows(int rows) { keptRows_ = rows; }
};

struct RecordedDraw {
    VertexFormat format = VertexFormat::Mesh;
    std::vector<uint8_t> vertexBytes;  // the vertices as passed
    std::vector<uint16_t> indices;
    // per vertex: x, y in target pixels, z depth, w (1 for sprites)
    std::vector<Vec4> screen;
    // per vertex: the colour the vertex arrives with (lighting not applied);
    // white where the format has none
    std::vector<Color> colours;
    std::vector<float> u, v;
    Texture* texture = nullptr;  // stage 0
    Matrix world, view, projection;
    Material material;
    uint32_t renderStates[256] = {};  // indexed by RenderState value
    uint32_t stage0[32] = {};         // indexed by StageState value
    bool light0Enabled = false;
    Light light0;

    uint32_t State(RenderState s) const { return renderStates[static_cast<uint32_t>(s)]; }
    uint32_t Stage(StageState s) const { return stage0[static_cast<uint32_t>(s)]; }
    template <class V> const V* Vertices() const { return reinterpret_cast<const V*>(vertexBytes.data()); }
    uint32_t VertexCount() const;
};

// What each kind keeps:
//  SetRenderState a = state, c = value; SetStageState a = state, b = stage,
//  c = value; SetTransform a = which, matrix; SetMaterial material;
//  SetLight a = index, light; LightEnable a = index, c = 0/1;
//  SetTexture b = stage, texture; Draw a = format, b = vertex count,
//  c = index count, texture (stage 0), drawIndex; Clear a = flags,
//  c = colour, f = depth; CreateTexture a = width, b = height, c = mip levels,
//  texture; ReleaseTexture texture.
// A call that fails (FailNext, invalid arguments) is not recorded and changes
// no state. Get calls are not recorded.
struct RecordedCall {
    enum Kind {
        SetRenderState, SetStageState, SetTransform, SetMaterial, SetLight, LightEnable, SetTexture,
        Draw, Clear, BeginScene, EndScene, Present, CreateTexture, ReleaseTexture
    };
    Kind kind;
    uint32_t a = 0, b = 0, c = 0;  // state id / stage / value, clear flags / colour ...
    float f = 0;                   // clear depth
    Matrix matrix;
    Material material;
    Light light;
    Texture* texture = nullptr;
    int drawIndex = -1;  // into RecordingDevice::draws for Draw
};

class RecordingDevice : public Device {
public:
    RecordingDevice(int targetWidth = 800, int targetHeight = 600);
    ~RecordingDevice() override;

    std::vector<RecordedCall> calls;
    std::vector<RecordedDraw> draws;

    // Makes the next call of the given kind fail with kFail (once).
    void FailNext(RecordedCall::Kind kind);
    void ClearLog();  // forgets calls and draws, keeps state and textures
    // A texture of a given size, as if loaded from name.
    Texture* MakeTexture(int width, int height, const char* name = "", int keptRows = 0);
    // File textures: real image decoding (size only) unless the file is
    // missing; a missing file fails as on the real device.
    void SetTargetSize(int width, int height);

    // Current state (starting from Direct3D 7's defaults).
    uint32_t State(RenderState s) const { return renderStates_[static_cast<uint32_t>(s)]; }
    uint32_t Stage(uint32_t stage, StageState s) const { return stages_[stage & 7][static_cast<uint32_t>(s)]; }
    const Matrix& Transform(TransformState t) const { return transforms_[static_cast<uint32_t>(t) - 1]; }
    size_t LiveTextures() const { return textures_.size(); }

    HResult SetRenderState(RenderState state, uint32_t value) override;
    HResult GetRenderState(RenderState state, uint32_t* value) override;
    HResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    HResult GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) override;
    HResult SetTransform(TransformState which, const Matrix& m) override;
    HResult GetTransform(TransformState which, Matrix* m) override;
    HResult SetMaterial(const Material& m) override;
    HResult GetMaterial(Material* m) override;
    HResult SetLight(uint32_t index, const Light& light) override;
    HResult LightEnable(uint32_t index, bool enable) override;
    HResult SetTexture(uint32_t stage, Texture* texture) override;
    Texture* GetTexture(uint32_t stage) override;
    HResult DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount) override;
    HResult Clear(uint32_t flags, Color colour, float z) override;
    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Present() override;
    Texture* CreateTextureFromFile(const char* gamePath, const TextureOptions& options) override;
    Texture* CreateTexture(const Image& image, const TextureOptions& options) override;
    void ReleaseTexture(Texture* texture) override;
    void GetTargetSize(int& width, int& height) override;

private:
    HResult Take(RecordedCall::Kind kind);
    uint32_t renderStates_[256] = {};
    uint32_t stages_[8][32] = {};
    Matrix transforms_[3];
    Material material_;
    Light lights_[8];
    bool lightOn_[8] = {};
    Texture* bound_[8] = {};
    std::vector<std::unique_ptr<RecordedTexture>> textures_;
    int width_, height_;
    int failKind_ = -1;
};
