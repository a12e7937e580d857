// The recording device: Direct3D 7 defaults, state snapshots, transforms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gfx/device_record.h"

namespace {

// Checks the fake device through its own logs: a successful setter adds to `calls`, a successful
// draw adds to `draws`, and the tests read both back next to the live state. Each test makes its
// own device, so no state passes from one to the next. A refused or deliberately failed call must
// leave the logs as they were. A draw also keeps the transformed vertices and the render states of
// its moment, so it can be examined after the device has moved on.
const uint16_t kQuadIdx[6] = {2, 3, 0, 1, 0, 3};

TEST(RecordingDevice, StartsWithDirect3D7Defaults) {
    RecordingDevice d;
    struct {
        RenderState s;
        uint32_t v;
    } rs[] = {
        {RenderState::ZEnable, ZBuffer::True},   {RenderState::ZWriteEnable, 1},
        {RenderState::ZFunc, Cmp::LessEqual},    {RenderState::CullMode, Cull::CCW},
        {RenderState::AlphaBlendEnable, 0},      {RenderState::SrcBlend, Blend::One},
        {RenderState::DestBlend, Blend::Zero},   {RenderState::Lighting, 1},
        {RenderState::SpecularEnable, 0},        {RenderState::Ambient, 0},
        {RenderState::ColorVertex, 1},           {RenderState::LocalViewer, 1},
        {RenderState::DiffuseMaterialSource, MaterialSource::Color1},
        {RenderState::SpecularMaterialSource, MaterialSource::Color2},
        {RenderState::AmbientMaterialSource, MaterialSource::Material},
        {RenderState::EmissiveMaterialSource, MaterialSource::Material},
    };
    // The state number is streamed out because one line checks the whole table; without it a
    // failure would not tell which row was wrong.
    for (auto& c : rs) EXPECT_EQ(d.State(c.s), c.v) << static_cast<int>(c.s);
    EXPECT_EQ(d.Stage(0, StageState::ColorOp), TexOp::Modulate);
    EXPECT_EQ(d.Stage(0, StageState::ColorArg1), TexArg::Texture);
    EXPECT_EQ(d.Stage(0, StageState::ColorArg2), TexArg::Current);
    EXPECT_EQ(d.Stage(0, StageState::AlphaOp), TexOp::SelectArg1);
    EXPECT_EQ(d.Stage(1, StageState::ColorOp), TexOp::Disable);
    EXPECT_EQ(d.Stage(1, StageState::AlphaOp), TexOp::Disable);
    // Stage 1 starts with coordinate set 1, not 0: the default follows the stage's own number.
    EXPECT_EQ(d.Stage(1, StageState::TexCoordIndex), 1u);
    EXPECT_EQ(d.Stage(0, StageState::AddressU), TexAddress::Wrap);
    EXPECT_EQ(d.Stage(0, StageState::MagFilter), MagFilter::Point);
    EXPECT_EQ(d.Stage(0, StageState::MipFilter), MipFilter::None);
    EXPECT_FLOAT_EQ(d.Transform(TransformState::Projection).m[2][2], 1.0f);  // identity
    EXPECT_EQ(d.GetTexture(0), nullptr);
}

TEST(RecordingDevice, RecordsSetCallsAndReadsThemBack) {
    RecordingDevice d;
    ASSERT_EQ(d.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha), kOk);
    ASSERT_EQ(d.SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp), kOk);
    uint32_t v = 0;
    d.GetRenderState(RenderState::SrcBlend, &v);
    EXPECT_EQ(v, Blend::SrcAlpha);
    d.GetTextureStageState(0, StageState::AddressU, &v);
    EXPECT_EQ(v, TexAddress::Clamp);
    // Two entries although four calls were made: the two reads in between are not logged.
    ASSERT_EQ(d.calls.size(), 2u);
    EXPECT_EQ(d.calls[0].kind, RecordedCall::SetRenderState);
    EXPECT_EQ(d.calls[0].a, static_cast<uint32_t>(RenderState::SrcBlend));
    EXPECT_EQ(d.calls[0].c, Blend::SrcAlpha);
    EXPECT_EQ(d.calls[1].kind, RecordedCall::SetStageState);
    EXPECT_EQ(d.calls[1].b, 0u);
    // Index 8 is refused for stages and lights alike, and the count still being 2 afterwards shows
    // that refused calls are not logged.
    EXPECT_EQ(d.SetTextureStageState(8, StageState::AddressU, 1), kInvalidArg);
    EXPECT_EQ(d.SetLight(8, Light{}), kInvalidArg);
    EXPECT_EQ(d.calls.size(), 2u);
}

TEST(RecordingDevice, FailNextFailsOnceWithoutChangingState) {
    RecordingDevice d;
    // Arms one failure for this kind of call; the first SetTransform uses it up, so the same call
    // repeated below succeeds.
    d.FailNext(RecordedCall::SetTransform);
    Matrix t = MatrixTranslation(1, 2, 3);
    EXPECT_EQ(d.SetTransform(TransformState::World, t), kFail);
    // Row 3 holds the translation, so [3][0] is the x offset: 0 while the identity is still there,
    // 1 once the matrix is accepted.
    EXPECT_FLOAT_EQ(d.Transform(TransformState::World).m[3][0], 0.0f);
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(d.SetTransform(TransformState::World, t), kOk);
    EXPECT_FLOAT_EQ(d.Transform(TransformState::World).m[3][0], 1.0f);
    d.FailNext(RecordedCall::Draw);
    MeshVertex mv[3] = {};
    const uint16_t idx[3] = {0, 1, 2};
    // Both draws get the same valid arguments, so the armed failure is the only reason for the
    // first to be refused.
    EXPECT_EQ(d.DrawIndexedTriangles(VertexFormat::Mesh, mv, 3, idx, 3), kFail);
    EXPECT_TRUE(d.draws.empty());
    EXPECT_EQ(d.DrawIndexedTriangles(VertexFormat::Mesh, mv, 3, idx, 3), kOk);
}

TEST(RecordingDevice, RejectsIndicesOutsideTheVertices) {
    RecordingDevice d;
    MeshVertex mv[3] = {};
    // Three vertices allow indices 0 to 2; 3 is the first one outside.
    const uint16_t bad[3] = {0, 1, 3};
    EXPECT_EQ(d.DrawIndexedTriangles(VertexFormat::Mesh, mv, 3, bad, 3), kInvalidArg);
    // Both indices are in range here, so the refusal comes from the count: two indices make no
    // whole triangle.
    const uint16_t two[2] = {0, 1};
    EXPECT_EQ(d.DrawIndexedTriangles(VertexFormat::Mesh, mv, 3, two, 2), kInvalidArg);
    EXPECT_TRUE(d.draws.empty());
}

TEST(RecordingDevice, SpriteVerticesStayInTargetPixels) {
    RecordingDevice d;
    Texture* tex = d.MakeTexture(256, 64, "font");
    d.SetTexture(0, tex);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    // The full-window quad as the sprite drawer builds it: -0.5 .. W-0.5.
    SpriteVertex v[4] = {
        {-0.5f, 599.5f, 0.9f, 1, 0xFF112233u, 0, 0, 1},
        {799.5f, 599.5f, 0.9f, 1, 0xFF112233u, 0, 1, 1},
        {-0.5f, -0.5f, 0.9f, 1, 0xFF112233u, 0, 0, 0},
        {799.5f, -0.5f, 0.9f, 1, 0xFF112233u, 0, 1, 0},
    };
    // The indices cut the quad along one diagonal: 2, 3, 0 is top left, top right, bottom left,
    // and 1, 0, 3 is bottom right, bottom left, top right.
    ASSERT_EQ(d.DrawIndexedTriangles(VertexFormat::Sprite, v, 4, kQuadIdx, 6), kOk);
    // Must come after the draw: a record that merely looked at the live state would now give 0 in
    // the check below.
    d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    ASSERT_EQ(d.draws.size(), 1u);
    const RecordedDraw& r = d.draws[0];
    EXPECT_EQ(r.VertexCount(), 4u);
    EXPECT_EQ(r.texture, tex);
    EXPECT_EQ(r.State(RenderState::AlphaBlendEnable), 1u);  // snapshot, not current
    // Sprite positions are already in pixels, so they come out as they went in, with the
    // half-pixel offset kept and no matrix applied.
    EXPECT_FLOAT_EQ(r.screen[1].x, 799.5f);
    EXPECT_FLOAT_EQ(r.screen[2].y, -0.5f);
    EXPECT_FLOAT_EQ(r.screen[0].z, 0.9f);
    EXPECT_FLOAT_EQ(r.screen[0].w, 1.0f);
    EXPECT_EQ(r.colours[3], 0xFF112233u);
    EXPECT_FLOAT_EQ(r.u[1], 1.0f);
    EXPECT_EQ(r.Vertices<SpriteVertex>()[3].diffuse, 0xFF112233u);
    EXPECT_EQ(d.calls.back().kind, RecordedCall::SetRenderState);
    // The last entry is the blend state switched off after the draw, so the draw itself is one
    // before it; its drawIndex leads to draws[0].
    EXPECT_EQ(d.calls[d.calls.size() - 2].drawIndex, 0);
}

TEST(RecordingDevice, WorldViewProjectionMapToPixelsTheDirect3DWay) {
    RecordingDevice d;
    // The camera sits at the origin looking along +z, so this shift alone sets the depth: a vertex
    // at z = 0 is seen at depth 1, one at -0.99 at 0.01, the near distance.
    d.SetTransform(TransformState::World, MatrixTranslation(0, 0, 1));
    d.SetTransform(TransformState::View, MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    float fov = 1.0471976f;
    // The 0.75 is height over width (600 / 800), the inverse of the usual aspect ratio. With t =
    // tan(30 degrees), about 0.577, the view at depth 1 reaches t upwards and t / 0.75, about
    // 0.770, sideways.
    d.SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(fov, 0.75f, 0.01f, 1.99f));
    float t = std::tan(fov / 2);
    // Centre, the top-right corner of the view at z = 1, and the near plane.
    QuadVertex q[3] = {
        {0, 0, 0, 0xFF00FF00u, 0.5f, 0.25f},
        {t / 0.75f, t, 0, 0, 0, 0},
        {0, 0, -0.99f, 0, 0, 0},
    };
    const uint16_t idx[3] = {0, 1, 2};
    ASSERT_EQ(d.DrawIndexedTriangles(VertexFormat::Quad, q, 3, idx, 3), kOk);
    const RecordedDraw& r = d.draws[0];
    // The centre at 400, 300 shows the target to be 800 x 600 until SetTargetSize is called.
    EXPECT_NEAR(r.screen[0].x, 400.0f, 1e-3f);
    EXPECT_NEAR(r.screen[0].y, 300.0f, 1e-3f);
    EXPECT_NEAR(r.screen[0].w, 1.0f, 1e-5f);
    EXPECT_NEAR(r.screen[1].x, 800.0f, 1e-2f);
    // Pixel y grows downwards, so the top of the view, +1 after projection, lands on 0.
    EXPECT_NEAR(r.screen[1].y, 0.0f, 1e-2f);
    // Direct3D depth runs from 0 at the near plane to 1 at the far plane, not from -1.
    EXPECT_NEAR(r.screen[2].z, 0.0f, 1e-5f);
    EXPECT_EQ(r.colours[0], 0xFF00FF00u);
    EXPECT_FLOAT_EQ(r.v[0], 0.25f);

    // Mesh vertices have no colour: white.
    MeshVertex m[3] = {};
    // The matrices set above still apply, so the zeroed vertices fall in the centre again, now at
    // 1024 / 2 = 512.
    d.SetTargetSize(1024, 768);
    ASSERT_EQ(d.DrawIndexedTriangles(VertexFormat::Mesh, m, 3, idx, 3), kOk);
    EXPECT_EQ(d.draws[1].colours[0], 0xFFFFFFFFu);
    EXPECT_NEAR(d.draws[1].screen[0].x, 512.0f, 1e-3f);
}

TEST(RecordingDevice, TexturesFromFilesHaveTheirImageSize) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("qv_rec_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A 3 x 2 24-bit BMP.
    std::vector<uint8_t> b = {'B', 'M'};
    // BMP numbers are little-endian; writing them byte by byte gives the same file on any host.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    // Pixel data starts at 54, after headers of 14 and 40 bytes. A row of 3 pixels takes 9 bytes,
    // padded to 12, so two rows make the 24.
    u32(54 + 24); u16(0); u16(0); u32(54);
    u32(40); u32(3); u32(2); u16(1); u16(24); u32(0); u32(24); u32(0); u32(0); u32(0); u32(0);
    b.resize(54 + 24, 0x80);
    std::string path = (dir / "img.bmp").string();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the device reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    std::ofstream(dir / "junk.bmp", std::ios::binary) << "not an image";

    RecordingDevice d;
    Texture* t = d.CreateTextureFromFile(path.c_str(), TextureOptions{});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 3);
    EXPECT_EQ(t->Height(), 2);
    EXPECT_EQ(d.CreateTextureFromFile((dir / "missing.bmp").string().c_str(), TextureOptions{}), nullptr);
    EXPECT_EQ(d.CreateTextureFromFile((dir / "junk.bmp").string().c_str(), TextureOptions{}), nullptr);
    // Only the first load counts: a missing file and an undecodable one both give null and leave
    // no live texture.
    EXPECT_EQ(d.LiveTextures(), 1u);
    // Bound before the release on purpose: releasing must also clear the stage, or GetTexture
    // would return a pointer to a texture that is gone.
    d.SetTexture(0, t);
    d.ReleaseTexture(t);
    EXPECT_EQ(d.LiveTextures(), 0u);
    EXPECT_EQ(d.GetTexture(0), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
