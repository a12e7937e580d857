// The graphics device the game draws with: the Direct3D 7 subset it uses,
// with the same state names and numeric values, on two implementations:
//  - the OpenGL 3.3 device (device_gl.cpp), which emulates the fixed-function
//    pipeline with one shader program;
//  - the recording device (device_record.h), which draws nothing and records
//    every call with its arguments, for tests.
// The matrix and plane helpers are in gfx/math.h, textures of image files in
// gfx/textures.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "formats/image.h"
#include "gfx/math.h"

// Render states (values as Direct3D 7 numbers them).
enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    TextureFactor = 60,
    Lighting = 137,
    Ambient = 139,
    ColorVertex = 141,
    LocalViewer = 142,
    NormalizeNormals = 143,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    EmissiveMaterialSource = 148,
};

namespace Blend {
constexpr uint32_t Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
                   DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11;
}
namespace Cmp {
constexpr uint32_t Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6,
                   GreaterEqual = 7, Always = 8;
}
namespace Cull {
constexpr uint32_t None = 1, CW = 2, CCW = 3;
}
namespace ZBuffer {
constexpr uint32_t False = 0, True = 1;
}
namespace MaterialSource {
constexpr uint32_t Material = 0, Color1 = 1, Color2 = 2;
}

// Texture stage states (values as Direct3D 7 numbers them).
enum class StageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    AddressU = 13,
    AddressV = 14,
    MagFilter = 16,
    MinFilter = 17,
    MipFilter = 18,
};
namespace TexOp {
constexpr uint32_t Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4, Modulate2X = 5,
                   Modulate4X = 6, Add = 7;
}
namespace TexArg {
constexpr uint32_t Diffuse = 0, Current = 1, Texture = 2, TFactor = 3, Specular = 4;
}
namespace TexAddress {
constexpr uint32_t Wrap = 1, Mirror = 2, Clamp = 3, Border = 4;
}
namespace MagFilter {
constexpr uint32_t Point = 1, Linear = 2;
}
namespace MinFilter {
constexpr uint32_t Point = 1, Linear = 2;
}
namespace MipFilter {
constexpr uint32_t None = 1, Point = 2, Linear = 3;
}

enum class TransformState : uint32_t { World = 1, View = 2, Projection = 3 };

namespace ClearFlag {
constexpr uint32_t Target = 1, ZBuffer = 2;
}

struct Light {
    enum Type : uint32_t { Point = 1, Spot = 2, Directional = 3 };
    uint32_t type = Directional;
    ColorValue diffuse, specular, ambient;
    Vec3 position, direction;
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

enum class VertexFormat : uint32_t {
    Mesh = 0x112,    // XYZ | NORMAL | TEX1
    Quad = 0x142,    // XYZ | DIFFUSE | TEX1
    Sprite = 0x1C4,  // XYZRHW | DIFFUSE | SPECULAR | TEX1
};

// A texture of a device. Created and released by its device.
class Texture {
public:
    virtual ~Texture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The rows of cells a sheet was cut to when it was made
    // (TextureOptions::sheet), 0 when it holds the whole picture.
    int KeptRows() const { return keptRows_; }

protected:
    int keptRows_ = 0;
};

struct TextureOptions {
    int mipLevels = 5;  // mip chain length, linear filtering
    // Drawn smaller than its texels for certain (a font sheet): storage for
    // the whole chain from the start, so that the chain, made at the first
    // draw that shrinks it, fills it in place (instead of the texture being
    // copied into a larger one then).
    bool shrunk = false;
    // A sheet of cells (a font sheet) of which only the top rows are drawn:
    // the texture holds only those (formats::KeptHeight), and tells so by
    // KeptRows. A picture decoded only down to them (Image::keptRows) is taken as it is.
    formats::SheetRows sheet;
};

class Device {
public:
    virtual ~Device() = default;

    virtual HResult SetRenderState(RenderState state, uint32_t value) = 0;
    virtual HResult GetRenderState(RenderState state, uint32_t* value) = 0;
    virtual HResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual HResult GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) = 0;
    virtual HResult SetTransform(TransformState which, const Matrix& m) = 0;
    virtual HResult GetTransform(TransformState which, Matrix* m) = 0;
    virtual HResult SetMaterial(const Material& m) = 0;
    virtual HResult GetMaterial(Material* m) = 0;
    virtual HResult SetLight(uint32_t index, const Light& light) = 0;
    virtual HResult LightEnable(uint32_t index, bool enable) = 0;
    virtual HResult SetTexture(uint32_t stage, Texture* texture) = 0;  // nullptr: none
    virtual Texture* GetTexture(uint32_t stage) = 0;

    // An indexed triangle list of user-memory vertices of one format.
    virtual HResult DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t indexCount) = 0;

    virtual HResult Clear(uint32_t flags, Color colour, float z) = 0;
    virtual HResult BeginScene() = 0;
    virtual HResult EndScene() = 0;
    virtual HResult Present() = 0;

    // Textures: from an image file (nullptr and a log-free failure when it
    // cannot be read), or from decoded pixels. The device owns them until
    // ReleaseTexture or its own destruction.
    virtual Texture* CreateTextureFromFile(const char* gamePath, const TextureOptions& options) = 0;
    virtual Texture* CreateTexture(const Image& image, const TextureOptions& options) = 0;
    virtual void ReleaseTexture(Texture* texture) = 0;

    // The render target (canvas) size in pixels.
    virtual void GetTargetSize(int& width, int& height) = 0;
};

// The OpenGL device on the game window's context (current on this thread;
// the window decides hardware or software rendering); nullptr with a reason.
// Its canvas has the window's client size (plat::GetClientSize).
std::unique_ptr<Device> CreateGlDevice(bool depthBuffer, std::string* error);

// How the OpenGL device puts its canvas on the window.
//  - sharp: the picture is drawn at the window's own pixel size, inside the
//    letterbox area (plat::GetCanvasRect), every canvas position mapped onto
//    that area exactly (pixel centres, texels and the half-pixel rule
//    scaled with it); the bars around it are black. The game still sees the
//    canvas: GetTargetSize, the client size and the pointer stay in canvas
//    pixels.
//  - not sharp: the picture is drawn into the canvas, which is then scaled
//    into the letterbox area (straight into the window when the window is
//    exactly the canvas size).
// At exactly the canvas size both draw the same pixels. samples: the sharp
// picture multisampled (0 or 1 off, -1 the device's choice: 4 on a graphics
// card, off on a software rasterizer). Takes effect at the next frame.
struct PictureOptions {
    bool sharp = true;
    int samples = -1;
};
void SetPictureOptions(Device& device, const PictureOptions& options);
// The size in pixels the OpenGL device draws this frame's picture at (the
// canvas size, or the letterbox area's when sharp) and the samples per
// pixel (1 without multisampling); false on any other device.
bool GetPictureSize(Device& device, int& width, int& height, int* samples = nullptr);
// Whether the OpenGL device runs on a software rasterizer (llvmpipe and the like).
bool OnSoftwareRasterizer(Device& device);

// A picture kept to be shown again instead of drawn again (a scene that
// stands still): KeepPicture copies this frame's picture as drawn so far;
// ShowKeptPicture copies it, pixel for pixel, over the picture of the
// frame being drawn (false when none is kept, or the picture's size has
// changed since); DropKeptPicture lets it go. False on any other device.
bool KeepPicture(Device& device);
bool ShowKeptPicture(Device& device);
void DropKeptPicture(Device& device);

// Draw counts of the OpenGL device's last presented frame: the draws asked
// for and the GL draws they became; false on any other device.
struct DeviceStats {
    uint32_t draws = 0, glDraws = 0;
};
bool GetDeviceStats(Device& device, DeviceStats& out);

// Sends every draw of the OpenGL device and waits until the driver has done
// them (its shaders made, its pixels drawn); nothing on any other device.
void FinishDrawing(Device& device);

// The mip levels the OpenGL device has made for a texture so far (1 until a
// draw samples it shrunk with a mip filter); 0 on any other device.
int TextureLevelsMade(Device& device, Texture* texture);

// Reads back the OpenGL device's picture as drawn so far (BGRA, row 0 on
// top), at the size it is drawn at (GetPictureSize: the canvas before it is
// scaled, or the sharp picture's letterbox area); false on any other device.
bool ReadCanvasPixels(Device& device, Image& out);
// Draws the canvas letterboxed into the window's back buffer, as Present
// does but without the swap, and reads the whole drawable back (tests).
bool ReadWindowPixels(Device& device, Image& out);
