// Pixel probes on the OpenGL device (under Xvfb): the Direct3D 7 rules the
// game depends on, read back from the 800 x 600 canvas.
#include <gtest/gtest.h>
#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gfx/device.h"
#include "gfx/device_record.h"
#include "platform/window.h"

namespace {

const uint16_t kQuadIdx[6] = {2, 3, 0, 1, 0, 3};

class GlDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        plat::WindowSettings ws;
        ws.title = "gfx test";
        ws.vsync = false;
        window_ = plat::CreateGameWindow(ws);
    }
    static void TearDownTestSuite() {
        if (window_) plat::DestroyGameWindow();
        window_ = nullptr;
    }
    void SetUp() override {
        if (!window_) GTEST_SKIP() << "no display (run under xvfb-run)";
        std::string err;
        dev_ = CreateGlDevice(true, &err);
        ASSERT_NE(dev_, nullptr) << err;
        ASSERT_EQ(dev_->BeginScene(), kOk);
    }
    void TearDown() override {
        if (dev_) {
            dev_->EndScene();
            dev_->Present();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the device made an invalid GL call";
        }
        dev_.reset();
    }

    uint32_t Probe(int x, int y) {
        if (canvas_.width == 0) EXPECT_TRUE(ReadCanvasPixels(*dev_, canvas_));
        const uint8_t* p = &canvas_.bgra[(static_cast<size_t>(y) * canvas_.width + x) * 4];
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    void Reread() { canvas_ = Image{}; }

    // A pre-transformed quad from (left, top) to (right, bottom), in the
    // sprite drawer's vertex order.
    void Sprite(float l, float t, float r, float b, Color c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        SpriteVertex v[4] = {{l, b, 0.9f, 1, c, 0, u0, v1},
                             {r, b, 0.9f, 1, c, 0, u1, v1},
                             {l, t, 0.9f, 1, c, 0, u0, v0},
                             {r, t, 0.9f, 1, c, 0, u1, v0}};
        ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Sprite, v, 4, kQuadIdx, 6), kOk);
    }
    void Unlit2D() {
        dev_->SetRenderState(RenderState::ZEnable, ZBuffer::False);
        dev_->SetRenderState(RenderState::Lighting, 0);
    }
    // The game's camera: eye at the origin looking down +z.
    void GameCamera() {
        dev_->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
        dev_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(1.0471976f, 0.75f, 0.01f, 1.99f));
    }

    static WindowHandle window_;
    std::unique_ptr<Device> dev_;
    Image canvas_;
};
WindowHandle GlDeviceTest::window_ = nullptr;

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }
#define EXPECT_RGB_NEAR(c, r, g, b, tol)               \
    do {                                               \
        uint32_t c_ = (c);                             \
        EXPECT_NEAR(Channel(c_, 16), (r), (tol)) << std::hex << c_; \
        EXPECT_NEAR(Channel(c_, 8), (g), (tol)) << std::hex << c_;  \
        EXPECT_NEAR(Channel(c_, 0), (b), (tol)) << std::hex << c_;  \
    } while (0)

Image Gradient(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.bgra.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.bgra[(size_t(y) * w + x) * 4];
            p[0] = 0;
            p[1] = static_cast<uint8_t>(y * 20);
            p[2] = static_cast<uint8_t>(x * 20);
            p[3] = 255;
        }
    return img;
}

TEST_F(GlDeviceTest, SpriteWithHalfPixelShiftLandsTexelsOnPixels) {
    Unlit2D();
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    Texture* t = dev_->CreateTexture(Gradient(10, 10), TextureOptions{});
    ASSERT_NE(t, nullptr);
    dev_->SetTexture(0, t);
    // the game's filtering: linear with linear mipmaps
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    dev_->SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp);
    dev_->SetTextureStageState(0, StageState::AddressV, TexAddress::Clamp);
    // centre (15, 25), 10 x 10: left = 15 - 5 - 0.5, covering pixels 10..19, 20..29
    Sprite(9.5f, 19.5f, 19.5f, 29.5f, 0xFFFFFFFFu);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_RGB_NEAR(Probe(10 + x, 20 + y), x * 20, y * 20, 0, 1);
    EXPECT_EQ(Probe(9, 25) & 0xFFFFFF, 0u);
    EXPECT_EQ(Probe(20, 25) & 0xFFFFFF, 0u);
    EXPECT_EQ(Probe(15, 19) & 0xFFFFFF, 0u);
    EXPECT_EQ(Probe(15, 30) & 0xFFFFFF, 0u);
    // the whole-canvas quad reaches every edge pixel
    Reread();
    dev_->SetTexture(0, nullptr);
    Sprite(-0.5f, -0.5f, 799.5f, 599.5f, 0xFF00FF00u);
    EXPECT_EQ(Probe(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Probe(799, 599), 0xFF00FF00u);
}

TEST_F(GlDeviceTest, TransformedGeometryCoversThePixelsTheRecordingDeviceMapsItTo) {
    // The same world quad on both devices: the GL device fills exactly the
    // pixels whose centres lie inside the rectangle the recording device
    // computes (pixel centres at whole numbers).
    RecordingDevice rec;
    Matrix view = MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    Matrix proj = MatrixPerspectiveFovLH(1.0471976f, 0.75f, 0.01f, 1.99f);
    for (Device* d : {static_cast<Device*>(&rec), dev_.get()}) {
        d->SetTransform(TransformState::View, view);
        d->SetTransform(TransformState::Projection, proj);
        d->SetRenderState(RenderState::Lighting, 0);
        d->SetTexture(0, nullptr);
    }
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    struct Box {
        float x0, y0, x1, y1, z;
    } boxes[] = {{-0.31f, -0.17f, 0.123f, 0.07f, 1.3f}, {0.2f, 0.1f, 0.45f, 0.33f, 0.9f}};
    for (const Box& b : boxes) {
        QuadVertex q[4] = {{b.x0, b.y0, b.z, 0xFFFFFFFFu, 0, 1}, {b.x1, b.y0, b.z, 0xFFFFFFFFu, 1, 1},
                           {b.x0, b.y1, b.z, 0xFFFFFFFFu, 0, 0}, {b.x1, b.y1, b.z, 0xFFFFFFFFu, 1, 0}};
        ASSERT_EQ(rec.DrawIndexedTriangles(VertexFormat::Quad, q, 4, kQuadIdx, 6), kOk);
        ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Quad, q, 4, kQuadIdx, 6), kOk);
    }
    for (const RecordedDraw& r : rec.draws) {
        float left = r.screen[0].x, right = r.screen[1].x, bottom = r.screen[0].y, top = r.screen[2].y;
        ASSERT_LT(left, right);
        ASSERT_LT(top, bottom);
        int checked = 0;
        for (int y = static_cast<int>(top) - 2; y <= static_cast<int>(bottom) + 2; ++y)
            for (int x = static_cast<int>(left) - 2; x <= static_cast<int>(right) + 2; ++x) {
                float dx = std::min(std::fabs(x - left), std::fabs(x - right));
                float dy = std::min(std::fabs(y - top), std::fabs(y - bottom));
                if (dx < 0.02f || dy < 0.02f) continue;  // too close to an edge to call
                bool inside = x > left && x < right && y > top && y < bottom;
                EXPECT_EQ(Probe(x, y) == 0xFFFFFFFFu, inside) << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, 100);
    }
}

TEST_F(GlDeviceTest, LitTexturedTrianglesWithDepthTest) {
    GameCamera();
    dev_->SetRenderState(RenderState::ColorVertex, 0);
    dev_->SetRenderState(RenderState::Ambient, 0x40404040u);  // 0.25
    Light l;
    l.type = Light::Directional;
    l.direction = {0, 0, 1};  // travelling away from the eye: lights normals facing it
    l.diffuse = {0.5f, 0.5f, 0.5f, 1};
    dev_->SetLight(0, l);
    dev_->LightEnable(0, true);
    Material m;
    m.diffuse = m.ambient = {1, 1, 1, 1};
    dev_->SetMaterial(m);
    Image img = Gradient(1, 1);
    img.bgra = {200, 100, 240, 255};  // B, G, R, A
    Texture* t = dev_->CreateTexture(img, TextureOptions{});
    dev_->SetTexture(0, t);
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);

    // A quad facing the camera (clockwise on screen), at depth z.
    auto quad = [&](float z, float half) {
        MeshVertex v[4] = {{-half, -half, z, 0, 0, -1, 0, 1},
                           {half, -half, z, 0, 0, -1, 1, 1},
                           {-half, half, z, 0, 0, -1, 0, 0},
                           {half, half, z, 0, 0, -1, 1, 0}};
        ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Mesh, v, 4, kQuadIdx, 6), kOk);
    };
    quad(1.0f, 0.2f);  // near, small
    Material red;
    red.diffuse = red.ambient = {1, 0, 0, 1};
    dev_->SetMaterial(red);
    dev_->SetTexture(0, nullptr);
    quad(1.5f, 0.6f);  // far, large, untextured red: hidden where the near one is
    // lit = texture * (0.25 ambient + 0.5 diffuse) = 0.75 * (240, 100, 200)
    EXPECT_RGB_NEAR(Probe(400, 300), 180, 75, 150, 2);
    EXPECT_RGB_NEAR(Probe(400 + 150, 300), 191, 0, 0, 2);  // only the far quad there
    // the same again with the far one drawn first and the near one after
    Reread();
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    quad(1.5f, 0.6f);
    dev_->SetMaterial(m);
    dev_->SetTexture(0, t);
    quad(1.0f, 0.2f);
    EXPECT_RGB_NEAR(Probe(400, 300), 180, 75, 150, 2);
    // depth test always: a far quad shows over the nearer one
    Reread();
    dev_->SetRenderState(RenderState::ZFunc, Cmp::Always);
    dev_->SetRenderState(RenderState::ZWriteEnable, 0);
    dev_->SetTexture(0, nullptr);
    dev_->SetMaterial(red);
    quad(1.9f, 0.05f);
    EXPECT_RGB_NEAR(Probe(400, 300), 191, 0, 0, 2);
}

TEST_F(GlDeviceTest, NormalsFollowTheWorldAndTheLightFollowsTheView) {
    GameCamera();
    dev_->SetRenderState(RenderState::ColorVertex, 0);
    Light l;
    l.direction = {0, 0, 1};
    l.diffuse = {1, 1, 1, 1};
    dev_->SetLight(0, l);
    dev_->LightEnable(0, true);
    Material m;
    m.diffuse = {1, 1, 1, 1};
    dev_->SetMaterial(m);
    dev_->SetTexture(0, nullptr);
    // A quad in the plane x = 0 with normal +x, turned by RotY(90) to face the camera.
    MeshVertex v[4] = {{0, -0.1f, -0.1f, 1, 0, 0, 0, 1}, {0, -0.1f, 0.1f, 1, 0, 0, 1, 1},
                       {0, 0.1f, -0.1f, 1, 0, 0, 0, 0}, {0, 0.1f, 0.1f, 1, 0, 0, 1, 0}};
    const float kHalfPi = 1.5707963f;
    struct Case {
        Matrix world;
        bool normalize;
        int level;
    } cases[] = {
        {MatrixMultiply(MatrixRotationY(kHalfPi), MatrixTranslation(0, 0, 1)), false, 255},
        // scaled by 2: the normals shrink to half unless they are normalised
        {MatrixMultiply(MatrixMultiply(MatrixScaling(2, 2, 2), MatrixRotationY(kHalfPi)), MatrixTranslation(0, 0, 1)),
         false, 128},
        {MatrixMultiply(MatrixMultiply(MatrixScaling(2, 2, 2), MatrixRotationY(kHalfPi)), MatrixTranslation(0, 0, 1)),
         true, 255},
    };
    for (const Case& c : cases) {
        Reread();
        dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
        dev_->SetRenderState(RenderState::NormalizeNormals, c.normalize ? 1 : 0);
        dev_->SetTransform(TransformState::World, c.world);
        ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Mesh, v, 4, kQuadIdx, 6), kOk);
        EXPECT_RGB_NEAR(Probe(400, 300), c.level, c.level, c.level, 2);
    }
    // The camera looks down +x: the light is given in world space.
    dev_->SetRenderState(RenderState::NormalizeNormals, 0);
    dev_->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    dev_->SetTransform(TransformState::World, MatrixMultiply(MatrixRotationY(2 * kHalfPi), MatrixTranslation(1, 0, 0)));
    for (float along : {1.0f, 0.0f}) {
        Reread();
        dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
        l.direction = {along, 0, 1 - along};
        dev_->SetLight(0, l);
        ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Mesh, v, 4, kQuadIdx, 6), kOk);
        int want = along == 1.0f ? 255 : 0;
        SCOPED_TRACE(testing::Message() << "light along x: " << along);
        EXPECT_RGB_NEAR(Probe(400, 300), want, want, want, 2);
    }
}

TEST_F(GlDeviceTest, SpecularAddsAHighlightOnlyWhenEnabled) {
    GameCamera();
    dev_->SetRenderState(RenderState::ColorVertex, 0);
    Light l;
    l.direction = {0, 0, 1};
    l.diffuse = {0.25f, 0.25f, 0.25f, 1};
    l.specular = {1, 1, 1, 1};
    dev_->SetLight(0, l);
    dev_->LightEnable(0, true);
    Material m;
    m.diffuse = {1, 1, 1, 1};
    m.specular = {0, 0.5f, 0, 1};
    m.power = 1;
    dev_->SetMaterial(m);
    dev_->SetTexture(0, nullptr);
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    MeshVertex v[4] = {{-0.2f, -0.2f, 1, 0, 0, -1, 0, 1}, {0.2f, -0.2f, 1, 0, 0, -1, 1, 1},
                       {-0.2f, 0.2f, 1, 0, 0, -1, 0, 0}, {0.2f, 0.2f, 1, 0, 0, -1, 1, 0}};
    dev_->DrawIndexedTriangles(VertexFormat::Mesh, v, 4, kQuadIdx, 6);
    EXPECT_RGB_NEAR(Probe(400, 300), 64, 64, 64, 2);
    Reread();
    dev_->SetRenderState(RenderState::SpecularEnable, 1);
    dev_->DrawIndexedTriangles(VertexFormat::Mesh, v, 4, kQuadIdx, 6);
    // at the centre N.H = 1: green gains the material's specular 0.5
    EXPECT_RGB_NEAR(Probe(400, 300), 64, 64 + 128, 64, 3);
}

TEST_F(GlDeviceTest, BlendModesTheGameUses) {
    struct Case {
        uint32_t src, dst;
        Color colour;
        int r, g, b;
    } cases[] = {
        // over a grey (128) canvas
        {Blend::SrcAlpha, Blend::InvSrcAlpha, 0x80FF0000u, 192, 64, 64},
        {Blend::One, Blend::InvSrcColor, 0xFF4080C0u, 64 + 96, 128 + 64, 192 + 32},
        {Blend::Zero, Blend::InvSrcColor, 0xFF4080C0u, 96, 64, 32},
        {Blend::One, Blend::One, 0xFF204080u, 160, 192, 255},
    };
    Unlit2D();
    dev_->SetTexture(0, nullptr);
    for (const Case& c : cases) {
        Reread();
        dev_->Clear(ClearFlag::Target, 0xFF808080u, 1.0f);
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev_->SetRenderState(RenderState::SrcBlend, c.src);
        dev_->SetRenderState(RenderState::DestBlend, c.dst);
        Sprite(99.5f, 99.5f, 109.5f, 109.5f, c.colour);
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        SCOPED_TRACE(testing::Message() << "blend " << c.src << "/" << c.dst);
        EXPECT_RGB_NEAR(Probe(104, 104), c.r, c.g, c.b, 2);
        EXPECT_RGB_NEAR(Probe(120, 104), 128, 128, 128, 0);
    }
    // blending off: the colour replaces the canvas, whatever the factors
    Reread();
    Sprite(99.5f, 99.5f, 109.5f, 109.5f, 0x10FF0000u);
    EXPECT_RGB_NEAR(Probe(104, 104), 255, 0, 0, 0);
}

TEST_F(GlDeviceTest, StageZeroColourAndAlphaOperations) {
    Unlit2D();
    Image img;
    img.width = img.height = 1;
    img.bgra = {0, 0, 255, 128};  // red, alpha 0.5
    Texture* t = dev_->CreateTexture(img, TextureOptions{});
    dev_->SetTexture(0, t);
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    dev_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    dev_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    struct Case {
        uint32_t colorOp, alphaOp;
        Color diffuse;
        int r, g, b;
    } cases[] = {
        // default: colour texture x diffuse, alpha from the texture
        {TexOp::Modulate, TexOp::SelectArg1, 0x40FFFFFFu, 128, 0, 0},
        // alpha texture x diffuse: 0.5 x 0.5
        {TexOp::Modulate, TexOp::Modulate, 0x80FFFFFFu, 64, 0, 0},
        // colour from the diffuse only, alpha from the texture
        {TexOp::SelectArg2, TexOp::SelectArg1, 0xFF0000FFu, 0, 0, 128},
        // stage disabled: the diffuse colour and alpha as they come
        {TexOp::Disable, TexOp::Disable, 0xFF00FF00u, 0, 255, 0},
    };
    for (const Case& c : cases) {
        Reread();
        dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
        dev_->SetTextureStageState(0, StageState::ColorOp, c.colorOp);
        dev_->SetTextureStageState(0, StageState::AlphaOp, c.alphaOp);
        Sprite(9.5f, 9.5f, 19.5f, 19.5f, c.diffuse);
        SCOPED_TRACE(testing::Message() << "ops " << c.colorOp << "/" << c.alphaOp);
        EXPECT_RGB_NEAR(Probe(14, 14), c.r, c.g, c.b, 2);
    }
    // the alpha test drops what fails it
    Reread();
    dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
    dev_->SetTextureStageState(0, StageState::ColorOp, TexOp::Modulate);
    dev_->SetTextureStageState(0, StageState::AlphaOp, TexOp::SelectArg1);
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    dev_->SetRenderState(RenderState::AlphaTestEnable, 1);
    dev_->SetRenderState(RenderState::AlphaFunc, Cmp::Greater);
    dev_->SetRenderState(RenderState::AlphaRef, 0x80);
    Sprite(9.5f, 9.5f, 19.5f, 19.5f, 0xFFFFFFFFu);  // alpha 0x80 is not greater
    dev_->SetRenderState(RenderState::AlphaRef, 0x7F);
    Sprite(29.5f, 9.5f, 39.5f, 19.5f, 0xFFFFFFFFu);
    EXPECT_EQ(Probe(14, 14) & 0xFFFFFF, 0u);
    EXPECT_RGB_NEAR(Probe(34, 14), 255, 0, 0, 0);
}

TEST_F(GlDeviceTest, CullingKeepsWhatDirect3DKeeps) {
    Unlit2D();
    dev_->SetTexture(0, nullptr);
    // Clockwise on screen (y down): (0,0) (10,0) (0,10); counter-clockwise: (0,0) (0,10) (10,0).
    auto tri = [&](float ox, bool clockwise) {
        SpriteVertex v[3] = {{ox, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                             {ox + 20, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                             {ox, 20, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
        if (!clockwise) std::swap(v[1], v[2]);
        const uint16_t idx[3] = {0, 1, 2};
        dev_->DrawIndexedTriangles(VertexFormat::Sprite, v, 3, idx, 3);
    };
    struct Case {
        uint32_t mode;
        bool keepCw, keepCcw;
    } cases[] = {{Cull::CCW, true, false}, {Cull::CW, false, true}, {Cull::None, true, true}};
    for (const Case& c : cases) {
        Reread();
        dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
        dev_->SetRenderState(RenderState::CullMode, c.mode);
        tri(100, true);
        tri(200, false);
        SCOPED_TRACE(testing::Message() << "cull mode " << c.mode);
        EXPECT_EQ(Probe(105, 5) == 0xFFFFFFFFu, c.keepCw);
        EXPECT_EQ(Probe(205, 5) == 0xFFFFFFFFu, c.keepCcw);
    }
    // The scene's quad order (corners low-low, high-low, low-high, high-high;
    // indices 2 3 0 1 0 3) seen from -z is kept, from +z culled.
    dev_->SetRenderState(RenderState::CullMode, Cull::CCW);
    dev_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(1.0471976f, 0.75f, 0.01f, 10));
    QuadVertex q[4] = {{-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 1}, {0.5f, -0.5f, 0, 0xFFFFFFFFu, 1, 1},
                       {-0.5f, 0.5f, 0, 0xFFFFFFFFu, 0, 0}, {0.5f, 0.5f, 0, 0xFFFFFFFFu, 1, 0}};
    for (float side : {-2.0f, 2.0f}) {
        Reread();
        dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
        dev_->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, side}, {0, 0, 0}, {0, 1, 0}));
        dev_->DrawIndexedTriangles(VertexFormat::Quad, q, 4, kQuadIdx, 6);
        EXPECT_EQ(Probe(400, 300) == 0xFFFFFFFFu, side < 0) << "eye at z " << side;
    }
}

TEST_F(GlDeviceTest, UntexturedDrawsShowVertexOrLitColour) {
    GameCamera();
    dev_->SetTexture(0, nullptr);  // stage 0 still modulates with the texture
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    dev_->SetRenderState(RenderState::Lighting, 0);
    QuadVertex q[4] = {{-0.1f, -0.1f, 1, 0xFF3366CCu, 0, 1}, {0.1f, -0.1f, 1, 0xFF3366CCu, 1, 1},
                       {-0.1f, 0.1f, 1, 0xFF3366CCu, 0, 0}, {0.1f, 0.1f, 1, 0xFF3366CCu, 1, 0}};
    ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Quad, q, 4, kQuadIdx, 6), kOk);
    EXPECT_EQ(Probe(400, 300), 0xFF3366CCu);
    // Lit mesh with no light: emissive + ambient * material ambient.
    Reread();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::Ambient, 0xFF808080u);
    Material m;
    m.ambient = {1, 0, 1, 1};
    m.emissive = {0, 0.25f, 0, 1};
    m.diffuse = {1, 1, 1, 1};
    dev_->SetMaterial(m);
    MeshVertex v[4] = {{-0.1f, -0.1f, 1, 0, 0, -1, 0, 1}, {0.1f, -0.1f, 1, 0, 0, -1, 1, 1},
                       {-0.1f, 0.1f, 1, 0, 0, -1, 0, 0}, {0.1f, 0.1f, 1, 0, 0, -1, 1, 0}};
    ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Mesh, v, 4, kQuadIdx, 6), kOk);
    EXPECT_RGB_NEAR(Probe(400, 300), 128, 64, 128, 2);
    // Colour vertex on: a lit quad takes its diffuse from the vertex colour.
    Reread();
    dev_->SetRenderState(RenderState::Ambient, 0);
    Light l;
    l.direction = {0, 0, 1};
    l.diffuse = {1, 1, 1, 1};
    dev_->SetLight(0, l);
    dev_->LightEnable(0, true);
    QuadVertex lq[4] = {{-0.1f, -0.1f, 1, 0xFF3366CCu, 0, 1}, {0.1f, -0.1f, 1, 0xFF3366CCu, 1, 1},
                        {-0.1f, 0.1f, 1, 0xFF3366CCu, 0, 0}, {0.1f, 0.1f, 1, 0xFF3366CCu, 1, 0}};
    dev_->DrawIndexedTriangles(VertexFormat::Quad, lq, 4, kQuadIdx, 6);
    // a quad has no normal: N.L = 0, only ambient (0) and emissive (0.25 green)
    EXPECT_RGB_NEAR(Probe(400, 300), 0, 64, 0, 2);
}

TEST_F(GlDeviceTest, MipChainOfFiveLevelsAveragesMinifiedTextures) {
    Unlit2D();
    Image checker;
    checker.width = checker.height = 64;
    checker.bgra.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t v = ((x + y) & 1) ? 255 : 0;
            uint8_t* p = &checker.bgra[(y * 64 + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
    TextureOptions five;  // the default: 5 levels, 64 .. 4
    Texture* mipped = dev_->CreateTexture(checker, five);
    TextureOptions one;
    one.mipLevels = 1;
    Texture* flat = dev_->CreateTexture(checker, one);
    ASSERT_NE(mipped, nullptr);
    EXPECT_EQ(mipped->Width(), 64);
    dev_->SetTexture(0, mipped);
    // 64 texels on 4 pixels; shifted 1/32 pixel so that level 0 is sampled at
    // texel centres (pure black or white without mipmaps)
    const float k = 1.0f / 32;
    Sprite(99.5f - k, 99.5f - k, 103.5f - k, 103.5f - k, 0xFFFFFFFFu);
    dev_->SetTexture(0, flat);
    Sprite(199.5f - k, 99.5f - k, 203.5f - k, 103.5f - k, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) EXPECT_RGB_NEAR(Probe(100 + i, 101), 128, 128, 128, 8);
    int grey = 0;
    for (int i = 0; i < 4; ++i) grey += std::abs(Channel(Probe(200 + i, 101), 16) - 128) < 40;
    EXPECT_LT(grey, 4) << "without mipmaps a minified checker is not uniformly grey";
    dev_->ReleaseTexture(flat);
    EXPECT_EQ(dev_->GetTexture(0), nullptr);
}

TEST_F(GlDeviceTest, MipChainsAreMadeOnlyWhereADrawSamplesThemShrunk) {
    // Sprites shown at their size or larger never sample a mip level, so
    // their chain is not made; a sprite shown smaller, a scene draw, makes it.
    Unlit2D();
    Image img;
    img.width = img.height = 64;
    img.bgra.assign(64 * 64 * 4, 200);
    img.bgra[0] = 10;  // not all one colour (such a texture has no chain to make)
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    Texture* sprite = dev_->CreateTexture(img, TextureOptions{});
    Texture* shrunk = dev_->CreateTexture(img, TextureOptions{});
    Texture* scene = dev_->CreateTexture(img, TextureOptions{});
    Texture* noMipFilter = dev_->CreateTexture(img, TextureOptions{});
    dev_->SetTexture(0, sprite);
    Sprite(9.5f, 9.5f, 73.5f, 73.5f, 0xFFFFFFFFu);    // 1:1
    Sprite(99.5f, 9.5f, 227.5f, 137.5f, 0xFFFFFFFFu);  // twice the size
    dev_->SetTexture(0, shrunk);
    Sprite(9.5f, 199.5f, 41.5f, 231.5f, 0xFFFFFFFFu);  // half the size
    dev_->SetTexture(0, noMipFilter);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::None);
    Sprite(299.5f, 199.5f, 331.5f, 231.5f, 0xFFFFFFFFu);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    dev_->SetTexture(0, scene);
    dev_->SetTransform(TransformState::World, MatrixIdentity());
    dev_->SetTransform(TransformState::View, MatrixIdentity());
    dev_->SetTransform(TransformState::Projection, MatrixIdentity());
    QuadVertex q[4] = {{-0.9f, -0.9f, 0.5f, 0xFFFFFFFFu, 0, 1}, {-0.8f, -0.9f, 0.5f, 0xFFFFFFFFu, 1, 1},
                       {-0.9f, -0.8f, 0.5f, 0xFFFFFFFFu, 0, 0}, {-0.8f, -0.8f, 0.5f, 0xFFFFFFFFu, 1, 0}};
    ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Quad, q, 4, kQuadIdx, 6), kOk);
    dev_->EndScene();
    EXPECT_EQ(TextureLevelsMade(*dev_, sprite), 1);
    EXPECT_EQ(TextureLevelsMade(*dev_, noMipFilter), 1);
    EXPECT_EQ(TextureLevelsMade(*dev_, shrunk), 5);
    EXPECT_EQ(TextureLevelsMade(*dev_, scene), 5);
    EXPECT_RGB_NEAR(Probe(40, 40), 200, 200, 200, 1);  // level 0 shows where no chain is needed
    dev_->BeginScene();
}

TEST_F(GlDeviceTest, TextureMadeShrunkDrawsAsAnyOtherWithItsChainFromTheFirstShrunkDraw) {
    // Made shrunk (storage for every level from the start), a texture draws
    // exactly as one made without; both get their chain at the first draw
    // that shrinks them.
    Unlit2D();
    Image img = Gradient(64, 64);
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    TextureOptions shrunk;
    shrunk.shrunk = true;
    Texture* made = dev_->CreateTexture(img, shrunk);
    Texture* plain = dev_->CreateTexture(img, TextureOptions{});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), 64);
    EXPECT_EQ(TextureLevelsMade(*dev_, made), 1);
    dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
    for (Texture* t : {made, plain}) {
        dev_->SetTexture(0, t);
        const float x = t == made ? 9.5f : 109.5f;
        Sprite(x - 1, 8.5f, x + 63, 72.5f, 0xFFFFFFFFu);  // at its size
        Sprite(x, 99.5f, x + 21, 117.5f, 0xFFFFFFFFu);    // shrunk
    }
    for (int y : {40, 100, 110, 117})
        for (int x = 8; x < 74; ++x) ASSERT_EQ(Probe(x, y), Probe(x + 100, y)) << x << "," << y;
    EXPECT_EQ(TextureLevelsMade(*dev_, made), 5);
    EXPECT_EQ(TextureLevelsMade(*dev_, plain), 5);
    dev_->SetTexture(0, nullptr);
    dev_->ReleaseTexture(made);
    dev_->ReleaseTexture(plain);
}

TEST_F(GlDeviceTest, TextureOfOneColourDrawsAsASampledOne) {
    // A texture of one colour is not sampled at all; the picture is the one
    // a sampled texture of that colour gives (here: the middle of a texture
    // that differs only in one corner texel), blended and stretched.
    Unlit2D();
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    dev_->Clear(ClearFlag::Target, 0xFF3080C0u, 1.0f);
    for (uint32_t texel : {0x8000030Au, 0xFFFFFFFFu, 0x40FF8001u, 0x00000000u, 0xC7123456u}) {
        Image one, almost;
        one.width = one.height = almost.width = almost.height = 8;
        one.bgra.resize(8 * 8 * 4);
        for (size_t i = 0; i < one.bgra.size(); i += 4)
            for (int k = 0; k < 4; ++k) one.bgra[i + k] = static_cast<uint8_t>(texel >> (8 * k));
        almost.bgra = one.bgra;
        almost.bgra[0] ^= 0x80;
        Texture* a = dev_->CreateTexture(one, TextureOptions{});
        Texture* b = dev_->CreateTexture(almost, TextureOptions{});
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        dev_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        dev_->SetTextureStageState(0, StageState::ColorOp, TexOp::Modulate);
        dev_->SetTextureStageState(0, StageState::AlphaOp, TexOp::Modulate);
        for (Texture* t : {a, b}) {
            dev_->SetTexture(0, t);
            float x = t == a ? 99.5f : 299.5f;
            Sprite(x, 99.5f, x + 160, 259.5f, 0xFFC0A080u);
        }
        Reread();
        for (int y = 150; y < 210; y += 7)
            for (int x = 150; x < 210; x += 7) ASSERT_EQ(Probe(x, y), Probe(x + 200, y)) << std::hex << texel;
        dev_->SetTexture(0, nullptr);
        dev_->ReleaseTexture(a);
        dev_->ReleaseTexture(b);
    }
}

TEST_F(GlDeviceTest, TexturesFromFiles) {
    auto dir = std::filesystem::temp_directory_path() / ("qv_gl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 2 x 1 24-bit BMP: blue, red
    std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                              1, 0, 24, 0};
    b.resize(54, 0);
    for (uint8_t c : {255, 0, 0, 0, 0, 255, 0, 0}) b.push_back(c);
    std::string path = (dir / "two.bmp").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    Texture* t = dev_->CreateTextureFromFile(path.c_str(), TextureOptions{});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 2);
    EXPECT_EQ(t->Height(), 1);
    EXPECT_EQ(dev_->CreateTextureFromFile((dir / "none.bmp").string().c_str(), TextureOptions{}), nullptr);
    Unlit2D();
    dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
    dev_->SetTexture(0, t);
    Sprite(9.5f, 9.5f, 11.5f, 10.5f, 0xFFFFFFFFu);  // point filtering, 1:1
    EXPECT_EQ(Probe(10, 10), 0xFF0000FFu);
    EXPECT_EQ(Probe(11, 10), 0xFFFF0000u);
    std::filesystem::remove_all(dir);
}

// Resizes the test window and waits until its drawable has the size (the
// GL back buffer takes it at a swap); false when the display will not.
bool ResizeWindow(Device& dev, int width, int height) {
    SDL_Window* w = static_cast<SDL_Window*>(plat::GameWindow());
    if (!w) return false;
    SDL_SetWindowSize(w, width, height);
    int dw = 0, dh = 0;
    for (int i = 0; i < 50; ++i) {
        plat::PumpEvents();
        plat::GetDrawableSize(dw, dh);
        if (dw == width && dh == height) break;
        SDL_Delay(20);
    }
    if (dw != width || dh != height) return false;
    for (int i = 0; i < 3; ++i) {
        dev.Present();
        plat::PumpEvents();
    }
    return true;
}

// The window back at the canvas size, whatever a test did to it.
struct WindowSizeRestorer {
    Device& dev;
    ~WindowSizeRestorer() {
        SetPictureOptions(dev, PictureOptions{});
        ResizeWindow(dev, 800, 600);
    }
};

uint32_t RgbAt(const Image& img, int x, int y) {
    const uint8_t* p = &img.bgra[(size_t(y) * img.width + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(GlDeviceTest, CanvasIsLetterboxedInAWideWindow) {
    // At the canvas's own size in a wider window both pictures are the same:
    // the canvas drawn into the middle, black bars beside it.
    WindowSizeRestorer restore{*dev_};
    if (!ResizeWindow(*dev_, 1024, 600)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    for (bool sharp : {false, true}) {
        SCOPED_TRACE(sharp ? "sharp" : "not sharp");
        SetPictureOptions(*dev_, PictureOptions{sharp, 0});
        dev_->Present();
        dev_->BeginScene();
        Unlit2D();
        dev_->Clear(ClearFlag::Target, 0xFF0000FFu, 1.0f);
        Sprite(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFF0000u);  // top-left 10 x 10 of the canvas
        int pw = 0, ph = 0;
        ASSERT_TRUE(GetPictureSize(*dev_, pw, ph));
        EXPECT_EQ(pw, 800);
        EXPECT_EQ(ph, 600);
        Image win;
        ASSERT_TRUE(ReadWindowPixels(*dev_, win));
        ASSERT_EQ(win.width, 1024);
        ASSERT_EQ(win.height, 600);
        auto px = [&](int x, int y) { return RgbAt(win, x, y); };
        EXPECT_EQ(px(0, 300), 0u);      // left bar
        EXPECT_EQ(px(111, 300), 0u);
        EXPECT_EQ(px(112, 300), 0x0000FFu);  // canvas from x = 112 to 911
        EXPECT_EQ(px(911, 300), 0x0000FFu);
        EXPECT_EQ(px(912, 300), 0u);    // right bar
        EXPECT_EQ(px(1023, 0), 0u);
        EXPECT_EQ(px(112, 0), 0xFF0000u);  // the canvas's top-left corner
        EXPECT_EQ(px(121, 9), 0xFF0000u);
        EXPECT_EQ(px(122, 9), 0x0000FFu);
    }
}

TEST_F(GlDeviceTest, SharpPictureMapsTheCanvasOntoTheLetterboxArea) {
    // Drawn at the window's own size: a sprite and a transformed quad, both
    // given in canvas pixels, cover exactly the picture pixels their canvas
    // pixels map onto; the bars stay black, also after a clear in colour.
    WindowSizeRestorer restore{*dev_};
    struct Case {
        int windowW, windowH;
        int x, y, w, h;  // the letterbox area (top-left origin)
    } cases[] = {{1600, 1200, 0, 0, 1600, 1200}, {1600, 900, 200, 0, 1200, 900}, {800, 900, 0, 150, 800, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowW) + " x " + std::to_string(c.windowH));
        if (!ResizeWindow(*dev_, c.windowW, c.windowH)) {
            GTEST_SKIP() << "the display did not resize the window";
        }
        SetPictureOptions(*dev_, PictureOptions{true, 0});
        dev_->Present();
        dev_->BeginScene();
        Unlit2D();
        dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF0000FFu, 1.0f);
        Sprite(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFF0000u);  // canvas pixels 0..9
        // canvas pixels x 100..199, y 100..149 as a scene draw: the pixel
        // centres x + 0.5 ... in clip space, with the D3D mapping
        dev_->SetTransform(TransformState::World, MatrixIdentity());
        dev_->SetTransform(TransformState::View, MatrixIdentity());
        dev_->SetTransform(TransformState::Projection, MatrixIdentity());
        auto cx = [](float px) { return px / 400.0f - 1; };
        auto cy = [](float py) { return 1 - py / 300.0f; };
        const float l = cx(99.5f), r = cx(199.5f), t = cy(99.5f), b = cy(149.5f);
        QuadVertex q[4] = {{l, b, 0.5f, 0xFF00FF00u, 0, 1}, {r, b, 0.5f, 0xFF00FF00u, 1, 1},
                           {l, t, 0.5f, 0xFF00FF00u, 0, 0}, {r, t, 0.5f, 0xFF00FF00u, 1, 0}};
        ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Quad, q, 4, kQuadIdx, 6), kOk);
        int pw = 0, ph = 0, samples = 0;
        ASSERT_TRUE(GetPictureSize(*dev_, pw, ph, &samples));
        EXPECT_EQ(pw, c.w);
        EXPECT_EQ(ph, c.h);
        EXPECT_EQ(samples, 1);
        Image picture, win;
        ASSERT_TRUE(ReadCanvasPixels(*dev_, picture));
        ASSERT_EQ(picture.width, c.w);
        ASSERT_EQ(picture.height, c.h);
        ASSERT_TRUE(ReadWindowPixels(*dev_, win));
        ASSERT_EQ(win.width, c.windowW);
        const double s = c.w / 800.0;
        auto at = [&](int x, int y) { return RgbAt(win, c.x + x, c.y + y); };
        const int red = static_cast<int>(10 * s);
        EXPECT_EQ(at(0, 0), 0xFF0000u);
        EXPECT_EQ(at(red - 1, red - 1), 0xFF0000u);
        EXPECT_EQ(at(red, red - 1), 0x0000FFu);
        EXPECT_EQ(at(red - 1, red), 0x0000FFu);
        const int gl = static_cast<int>(100 * s), gr = static_cast<int>(200 * s), gt = gl,
                  gb = static_cast<int>(150 * s);
        EXPECT_EQ(at(gl, gt), 0x00FF00u);
        EXPECT_EQ(at(gr - 1, gb - 1), 0x00FF00u);
        EXPECT_EQ(at(gl - 1, gt), 0x0000FFu);
        EXPECT_EQ(at(gr, gb - 1), 0x0000FFu);
        EXPECT_EQ(at(gl, gb), 0x0000FFu);
        EXPECT_EQ(at(c.w - 1, c.h - 1), 0x0000FFu);  // the area's far corner
        EXPECT_EQ(RgbAt(picture, gl, gt), 0x00FF00u);  // the picture read alone is the area
        EXPECT_EQ(RgbAt(picture, red, 0), 0x0000FFu);
        // the bars
        if (c.x > 0) {
            EXPECT_EQ(RgbAt(win, c.x - 1, c.windowH / 2), 0u);
            EXPECT_EQ(RgbAt(win, c.x + c.w, c.windowH / 2), 0u);
        }
        if (c.y > 0) {
            EXPECT_EQ(RgbAt(win, c.windowW / 2, c.y - 1), 0u);
            EXPECT_EQ(RgbAt(win, c.windowW / 2, c.y + c.h), 0u);
        }
        int tw = 0, th = 0;
        dev_->GetTargetSize(tw, th);  // what the game draws on stays the canvas
        EXPECT_EQ(tw, 800);
        EXPECT_EQ(th, 600);
    }
}

TEST_F(GlDeviceTest, PictureThatIsNotSharpIsTheCanvasScaled) {
    WindowSizeRestorer restore{*dev_};
    if (!ResizeWindow(*dev_, 1600, 1200)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    SetPictureOptions(*dev_, PictureOptions{false, 4});  // never multisampled either
    dev_->Present();
    dev_->BeginScene();
    Unlit2D();
    dev_->Clear(ClearFlag::Target, 0xFF0000FFu, 1.0f);
    Sprite(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFF0000u);
    int pw = 0, ph = 0, samples = 0;
    ASSERT_TRUE(GetPictureSize(*dev_, pw, ph, &samples));
    EXPECT_EQ(pw, 800);
    EXPECT_EQ(ph, 600);
    EXPECT_EQ(samples, 1);
    Image canvas, win;
    ASSERT_TRUE(ReadCanvasPixels(*dev_, canvas));
    ASSERT_EQ(canvas.width, 800);
    EXPECT_EQ(RgbAt(canvas, 9, 9), 0xFF0000u);
    EXPECT_EQ(RgbAt(canvas, 10, 9), 0x0000FFu);
    ASSERT_TRUE(ReadWindowPixels(*dev_, win));
    ASSERT_EQ(win.width, 1600);
    EXPECT_EQ(RgbAt(win, 17, 17), 0xFF0000u);  // the canvas pixels twice the size, edges blended
    EXPECT_EQ(RgbAt(win, 22, 17), 0x0000FFu);
}

TEST_F(GlDeviceTest, TexelsLandOnPicturePixelsWhenTheSharpPictureIsLarger) {
    // A texture shown at its size in canvas pixels, in a picture twice the
    // canvas: each texel covers two by two picture pixels with point
    // filtering, and linear filtering blends exactly a quarter across each
    // texel edge (no half-texel shift anywhere).
    WindowSizeRestorer restore{*dev_};
    if (!ResizeWindow(*dev_, 1600, 1200)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    SetPictureOptions(*dev_, PictureOptions{true, 0});
    dev_->Present();
    dev_->BeginScene();
    Image two;  // blue, red
    two.width = 2;
    two.height = 1;
    two.bgra = {255, 0, 0, 255, 0, 0, 255, 255};
    Texture* t = dev_->CreateTexture(two, TextureOptions{1});
    ASSERT_NE(t, nullptr);
    Unlit2D();
    dev_->Clear(ClearFlag::Target, 0xFF000000u, 1.0f);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp);
    dev_->SetTextureStageState(0, StageState::AddressV, TexAddress::Clamp);
    Sprite(9.5f, 9.5f, 11.5f, 10.5f, 0xFFFFFFFFu);  // point filtering (the defaults)
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    Sprite(19.5f, 9.5f, 21.5f, 10.5f, 0xFFFFFFFFu);
    Image picture;
    ASSERT_TRUE(ReadCanvasPixels(*dev_, picture));
    ASSERT_EQ(picture.width, 1600);
    for (int y : {20, 21}) {
        EXPECT_EQ(RgbAt(picture, 19, y), 0u);
        EXPECT_EQ(RgbAt(picture, 20, y), 0x0000FFu);
        EXPECT_EQ(RgbAt(picture, 21, y), 0x0000FFu);
        EXPECT_EQ(RgbAt(picture, 22, y), 0xFF0000u);
        EXPECT_EQ(RgbAt(picture, 23, y), 0xFF0000u);
        EXPECT_EQ(RgbAt(picture, 24, y), 0u);
    }
    EXPECT_EQ(RgbAt(picture, 20, 19), 0u);
    EXPECT_EQ(RgbAt(picture, 20, 22), 0u);
    const uint32_t linear[4] = {RgbAt(picture, 40, 20), RgbAt(picture, 41, 20), RgbAt(picture, 42, 20),
                                RgbAt(picture, 43, 20)};
    EXPECT_EQ(linear[0], 0x0000FFu);
    EXPECT_RGB_NEAR(linear[1], 64, 0, 191, 2);
    EXPECT_RGB_NEAR(linear[2], 191, 0, 64, 2);
    EXPECT_EQ(linear[3], 0xFF0000u);
    dev_->SetTexture(0, nullptr);
    dev_->ReleaseTexture(t);
}

TEST_F(GlDeviceTest, MipChainsFollowThePicturesOwnPixels) {
    // In a picture twice the canvas, a 64-texel image on 32 canvas pixels
    // is shown at its size (no chain made); on 16 it is shrunk.
    WindowSizeRestorer restore{*dev_};
    if (!ResizeWindow(*dev_, 1600, 1200)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    SetPictureOptions(*dev_, PictureOptions{true, 0});
    dev_->Present();
    dev_->BeginScene();
    Unlit2D();
    Image img;
    img.width = img.height = 64;
    img.bgra.assign(64 * 64 * 4, 200);
    img.bgra[0] = 10;
    dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    dev_->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);
    Texture* full = dev_->CreateTexture(img, TextureOptions{});
    Texture* shrunk = dev_->CreateTexture(img, TextureOptions{});
    dev_->SetTexture(0, full);
    Sprite(9.5f, 9.5f, 41.5f, 41.5f, 0xFFFFFFFFu);
    dev_->SetTexture(0, shrunk);
    Sprite(99.5f, 9.5f, 115.5f, 25.5f, 0xFFFFFFFFu);
    dev_->EndScene();
    EXPECT_EQ(TextureLevelsMade(*dev_, full), 1);
    EXPECT_EQ(TextureLevelsMade(*dev_, shrunk), 5);
    dev_->BeginScene();
}

TEST_F(GlDeviceTest, MultisamplingSmoothsTheEdgesOfTheSharpPicture) {
    // Off by the device's own choice on a software rasterizer; asked for,
    // the sharp picture's slanted edges get coverage in between, the inside
    // and the outside stay exact.
    WindowSizeRestorer restore{*dev_};
    if (!ResizeWindow(*dev_, 1024, 768)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    int pw = 0, ph = 0, samples = 0;
    SetPictureOptions(*dev_, PictureOptions{true, -1});
    dev_->Present();
    ASSERT_TRUE(GetPictureSize(*dev_, pw, ph, &samples));
    if (OnSoftwareRasterizer(*dev_)) {
        EXPECT_EQ(samples, 1);
    }
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    if (most < 4) {
        GTEST_SKIP() << "the driver has no 4 samples";
    }
    SetPictureOptions(*dev_, PictureOptions{true, 4});
    dev_->Present();
    dev_->BeginScene();
    ASSERT_TRUE(GetPictureSize(*dev_, pw, ph, &samples));
    EXPECT_EQ(pw, 1024);
    EXPECT_EQ(ph, 768);
    EXPECT_EQ(samples, 4);
    Unlit2D();
    dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
    // a white triangle with a slanted edge, over canvas pixels 100..300
    SpriteVertex v[3] = {{99.5f, 99.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                         {299.5f, 99.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                         {99.5f, 230.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    ASSERT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Sprite, v, 3, idx, 3), kOk);
    Image picture;
    ASSERT_TRUE(ReadCanvasPixels(*dev_, picture));
    ASSERT_EQ(picture.width, 1024);
    int between = 0;
    const int y = static_cast<int>(150 * 1.28);
    for (int x = 0; x < 1024; ++x) {
        int g = Channel(RgbAt(picture, x, y), 8);
        between += g > 0 && g < 255;
    }
    EXPECT_GE(between, 1) << "no edge pixel is partly covered";
    EXPECT_EQ(RgbAt(picture, static_cast<int>(120 * 1.28), y), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(picture, static_cast<int>(400 * 1.28), y), 0u);
    Image win;
    ASSERT_TRUE(ReadWindowPixels(*dev_, win));
    EXPECT_EQ(RgbAt(win, static_cast<int>(120 * 1.28), y), 0xFFFFFFu);
}

TEST_F(GlDeviceTest, KeptPictureIsShownAgainPixelForPixel) {
    // Wherever the picture is drawn (the window at the canvas size, the
    // sharp picture with bars, the scaled canvas, a multisampled picture),
    // what is kept comes back exactly, the device's states as they were;
    // after a resize nothing is shown, after a drop neither.
    WindowSizeRestorer restore{*dev_};
    struct Case {
        const char* name;
        int w, h;
        PictureOptions options;
    } cases[] = {{"window", 800, 600, {true, 0}},
                 {"sharp, bars", 1600, 900, {true, 0}},
                 {"canvas", 1024, 768, {false, 0}},
                 {"multisampled", 1024, 768, {true, 4}}};
    Image gradient = Gradient(8, 8);
    Texture* t = dev_->CreateTexture(gradient, TextureOptions{});
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!ResizeWindow(*dev_, c.w, c.h)) {
            GTEST_SKIP() << "the display did not resize the window";
        }
        SetPictureOptions(*dev_, c.options);
        dev_->Present();
        dev_->BeginScene();
        dev_->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF203040u, 1.0f);
        Unlit2D();
        dev_->SetTexture(0, t);
        dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
        dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
        Sprite(10.3f, 20.7f, 410.3f, 380.2f, 0xFFFFFFFFu);
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        dev_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        dev_->SetTexture(0, nullptr);
        Sprite(200.2f, 100.1f, 700.6f, 550.9f, 0x80FF8000u);
        ASSERT_TRUE(KeepPicture(*dev_));
        Image drawn;
        ASSERT_TRUE(ReadCanvasPixels(*dev_, drawn));
        dev_->Present();

        dev_->BeginScene();
        dev_->Clear(ClearFlag::Target, 0xFF00FF00u, 1.0f);
        dev_->SetTexture(0, t);
        ASSERT_TRUE(ShowKeptPicture(*dev_));
        Image shown;
        ASSERT_TRUE(ReadCanvasPixels(*dev_, shown));
        ASSERT_EQ(shown.width, drawn.width);
        ASSERT_EQ(shown.height, drawn.height);
        int differ = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) differ += RgbAt(shown, x, y) != RgbAt(drawn, x, y);
        EXPECT_EQ(differ, 0);
        uint32_t v = 0;
        dev_->GetRenderState(RenderState::AlphaBlendEnable, &v);
        EXPECT_EQ(v, 1u);
        dev_->GetRenderState(RenderState::ZEnable, &v);
        EXPECT_EQ(v, ZBuffer::False);
        dev_->GetTextureStageState(0, StageState::MagFilter, &v);
        EXPECT_EQ(v, MagFilter::Linear);
        dev_->GetTextureStageState(0, StageState::ColorOp, &v);
        EXPECT_EQ(v, TexOp::Modulate);
        EXPECT_EQ(dev_->GetTexture(0), t);
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        dev_->SetTextureStageState(0, StageState::MagFilter, MagFilter::Point);
        dev_->SetTextureStageState(0, StageState::MinFilter, MinFilter::Point);
        dev_->SetTexture(0, nullptr);
    }
    // another size: the kept picture is not shown; dropped: neither
    if (!ResizeWindow(*dev_, 1024, 600)) {
        GTEST_SKIP() << "the display did not resize the window";
    }
    dev_->BeginScene();
    EXPECT_FALSE(ShowKeptPicture(*dev_));
    ASSERT_TRUE(KeepPicture(*dev_));
    EXPECT_TRUE(ShowKeptPicture(*dev_));
    DropKeptPicture(*dev_);
    EXPECT_FALSE(ShowKeptPicture(*dev_));
    dev_->ReleaseTexture(t);
}

TEST_F(GlDeviceTest, StateStartsAtDirect3D7DefaultsAndInvalidCallsFail) {
    uint32_t v = 0;
    dev_->GetRenderState(RenderState::CullMode, &v);
    EXPECT_EQ(v, Cull::CCW);
    dev_->GetRenderState(RenderState::ZEnable, &v);
    EXPECT_EQ(v, ZBuffer::True);
    dev_->GetTextureStageState(0, StageState::ColorOp, &v);
    EXPECT_EQ(v, TexOp::Modulate);
    int w = 0, h = 0;
    dev_->GetTargetSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    MeshVertex mv[3] = {};
    const uint16_t bad[3] = {0, 1, 5};
    EXPECT_EQ(dev_->DrawIndexedTriangles(VertexFormat::Mesh, mv, 3, bad, 3), kInvalidArg);
    EXPECT_EQ(dev_->SetTextureStageState(9, StageState::ColorOp, 1), kInvalidArg);
    // a texture of another kind of device is refused, not drawn with
    struct Foreign : Texture {
        int Width() const override { return 1; }
        int Height() const override { return 1; }
    } foreign;
    EXPECT_EQ(dev_->SetTexture(0, &foreign), kInvalidArg);
    EXPECT_EQ(dev_->GetTexture(0), nullptr);
}

}  // namespace
