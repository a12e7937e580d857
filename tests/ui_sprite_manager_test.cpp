// The texture table and DrawSprite, on the recording device.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "ui/sprite_manager.h"

namespace {

using uitest::Count;
using uitest::Log;

// Gives each test its own manager, so slot counts start at zero and do not depend on the test
// before. The manager holds a pointer to dev and is declared after it, so it is destroyed first,
// while the device still exists.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        sm = std::make_unique<CSpriteManager>();
        sm->SetDevice(nullptr, &dev);
    }
    uitest::TempDir dir;
    RecordingDevice dev;
    std::unique_ptr<CSpriteManager> sm;
};

// ---------------------------------------------------------------- table

TEST_F(SpriteTest, SameNameLoadsOnceCaseDiffersLoadsTwice) {
    uitest::WriteTga("Graphics/a.tga", 4, 2);
    Texture* t1 = sm->GetTexture("Graphics\\a.tga");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(sm->GetTexture("Graphics\\a.tga"), t1);
    EXPECT_EQ(sm->textureCount, 1u);
    std::string log = Log();
    // Two requests, one line: the second was answered from the table. The number in brackets is
    // the count of textures after this load.
    EXPECT_EQ(Count(log, "Loading image: 'Graphics\\a.tga' ... OK (1 loaded) (32 bit)"), 1) << log;

    // another spelling of the same file is another slot (and another load)
    Texture* t2 = sm->GetTexture("Graphics/a.tga");
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2, t1);
    EXPECT_EQ(sm->textureCount, 2u);
    EXPECT_EQ(Count(Log(), "Loading image: 'Graphics/a.tga' ... OK (2 loaded) (32 bit)"), 1);

    // created with a chain of 5 mip levels
    bool sawCreate = false;
    // The flag keeps the loop from passing when no creation of t1 was recorded at all. Five levels
    // are asked for even though a 4 x 2 image reaches 1 x 1 at its third.
    for (const RecordedCall& c : dev.calls)
        if (c.kind == RecordedCall::CreateTexture && c.texture == t1) {
            sawCreate = true;
            EXPECT_EQ(c.c, 5u);
        }
    EXPECT_TRUE(sawCreate);

    int w, h;
    sm->GetTextureSize(t1, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // A null texture must overwrite both outputs with 0; otherwise the 4 and 2 of the call above
    // would still stand there.
    sm->GetTextureSize(nullptr, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// Asked for every frame, a missing image is tried and logged once (with the
// reason) until the textures are released, not opened again and again.
TEST_F(SpriteTest, MissingFileFailsOnceUntilTheTexturesAreReleased) {
    // Counts the requests that reach the device and then lets the recording device do the work, so
    // failures are the usual ones.
    struct CountingDevice : RecordingDevice {
        int asked = 0;
        Texture* CreateTextureFromFile(const char* path, const TextureOptions& options) override {
            ++asked;
            return RecordingDevice::CreateTextureFromFile(path, options);
        }
    } counting;
    sm->SetDevice(nullptr, &counting);
    { std::ofstream("bad.tga", std::ios::binary | std::ios::trunc) << "not an image"; }
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_EQ(sm->GetTexture("nothere.tga"), nullptr);
        EXPECT_EQ(sm->GetTexture("Graphics\\"), nullptr);  // a level that names no image
        EXPECT_EQ(sm->GetTexture("bad.tga"), nullptr);
    }
    // Failed names are remembered without taking up a texture slot.
    EXPECT_EQ(sm->textureCount, 0u);
    std::string log = Log();
    EXPECT_EQ(Count(log, "Loading image: 'nothere.tga' ... FAILED (no such file)"), 1) << log;
    EXPECT_EQ(Count(log, "Loading image: 'Graphics\\' ... FAILED (no file name after the folder)"), 1) << log;
    EXPECT_EQ(Count(log, "Loading image: 'bad.tga' ... FAILED (not an image that can be read)"), 1) << log;
    // The 300 lookups of the loop come down to 3 requests.
    EXPECT_EQ(counting.asked, 3);  // each file was opened once
    // released (a new device, a mode switch): tried again, and found when it is there now
    sm->DeleteAllTextures();
    uitest::WriteTga("nothere.tga", 2, 2);
    EXPECT_NE(sm->GetTexture("nothere.tga"), nullptr);
    EXPECT_EQ(sm->GetTexture("bad.tga"), nullptr);
    // The log was not cleared, so 2 means one failure before the release and one after it.
    // Releasing the textures also forgets the failed names.
    EXPECT_EQ(Count(Log(), "Loading image: 'bad.tga' ... FAILED"), 2);
}

// A font sheet is always drawn smaller than its cells: its texture is made
// with its mip chain at once; every other image as before.
TEST_F(SpriteTest, FontSheetsAreMadeShrunkOtherImagesNot) {
    // Notes each path with its shrunk option, in the order of creation, before handing the call
    // on.
    struct OptionsDevice : RecordingDevice {
        std::vector<std::pair<std::string, bool>> made;
        Texture* CreateTextureFromFile(const char* path, const TextureOptions& options) override {
            made.emplace_back(path, options.shrunk);
            return RecordingDevice::CreateTextureFromFile(path, options);
        }
    } device;
    sm->SetDevice(nullptr, &device);
    uitest::WriteTga("font.tga", 16, 8);
    uitest::WriteTga("menu.tga", 4, 4);
    sm->LoadFont("font.tga");
    ASSERT_NE(sm->GetTexture("menu.tga"), nullptr);
    ASSERT_EQ(device.made.size(), 2u);
    EXPECT_EQ(device.made[0], (std::pair<std::string, bool>{"font.tga", true}));
    EXPECT_EQ(device.made[1], (std::pair<std::string, bool>{"menu.tga", false}));
    // The local device ends with this test body, before sm does, so the manager is pointed back at
    // the fixture's device.
    sm->SetDevice(nullptr, &dev);
}

TEST_F(SpriteTest, LoadTextureJoinsPrefixAndSkipsKnownNames) {
    uitest::WriteTga("Graphics/b.tga", 2, 2);
    sm->LoadTexture("Graphics\\", "b.tga");
    sm->LoadTexture("Graphics\\", "b.tga");
    EXPECT_EQ(sm->textureCount, 1u);
    // The prefix and the name are joined as they stand, backslash included, and the result is the
    // slot's key. That is why GetTexture with the full name below finds the same slot and loads
    // nothing.
    EXPECT_EQ(sm->textureNames[0], "Graphics\\b.tga");
    EXPECT_EQ(Count(Log(), "Loading image"), 1);
    EXPECT_NE(sm->GetTexture("Graphics\\b.tga"), nullptr);
    EXPECT_EQ(sm->textureCount, 1u);
}

TEST_F(SpriteTest, DeleteAllTexturesReleasesAndReloads) {
    uitest::WriteTga("a.tga", 2, 2);
    uitest::WriteTga("b.tga", 2, 2);
    sm->GetTexture("a.tga");
    sm->GetTexture("b.tga");
    EXPECT_EQ(dev.LiveTextures(), 2u);
    EXPECT_EQ(sm->DeleteAllTextures(), 0);
    EXPECT_EQ(sm->textureCount, 0u);
    EXPECT_EQ(dev.LiveTextures(), 0u);
    EXPECT_EQ(Count(Log(), "CSpriteManager::DeleteAllTextures()"), 1);
    EXPECT_NE(sm->GetTexture("b.tga"), nullptr);
    // On its first load b.tga was the second texture and was logged with "(2 loaded)". A line with
    // 1 can therefore only come from the reload, after the count began again at zero.
    EXPECT_EQ(Count(Log(), "Loading image: 'b.tga' ... OK (1 loaded) (32 bit)"), 1);
}

TEST_F(SpriteTest, TableHoldsSevenHundredFiftyTextures) {
    std::vector<Texture*> first;
    // Writes 751 files, one more than the table holds. t750.tga is there on disk, so its refusal
    // below can only be due to the full table.
    for (int i = 0; i <= 750; ++i) uitest::WriteTga("t" + std::to_string(i) + ".tga", 1, 1);
    for (int i = 0; i < 750; ++i) {
        first.push_back(sm->GetTexture(("t" + std::to_string(i) + ".tga").c_str()));
        ASSERT_NE(first.back(), nullptr) << i;
    }
    EXPECT_EQ(sm->textureCount, 750u);
    // Drops the 750 lines of the loads above, so that the counts below concern the refused name
    // alone.
    uitest::ClearLog();
    EXPECT_EQ(sm->GetTexture("t750.tga"), nullptr);
    EXPECT_EQ(sm->GetTexture("t750.tga"), nullptr);
    // Unlike a missing file, a name refused for lack of room is logged at each request. The room
    // is checked before loading starts, hence no "Loading image" line.
    EXPECT_EQ(Count(Log(), "Overflow error: maximum textures count"), 2);
    EXPECT_EQ(Count(Log(), "Loading image"), 0);
    EXPECT_EQ(sm->textureCount, 750u);
    // A full table still answers for the names it knows, from its first slot to its last.
    EXPECT_EQ(sm->GetTexture("t0.tga"), first[0]);
    EXPECT_EQ(sm->GetTexture("t749.tga"), first[749]);
}

TEST_F(SpriteTest, NameLongerThanASlotIsRefused) {
    std::string longName(300, 'a');
    longName += ".tga";
    EXPECT_EQ(sm->GetTexture(longName.c_str()), nullptr);
    EXPECT_EQ(sm->textureCount, 0u);
    EXPECT_EQ(Count(Log(), "FAILED"), 1);
    // 254 characters still fit
    std::string fits = std::string(250, 'b') + ".tga";
    uitest::WriteTga(fits, 1, 1);
    EXPECT_NE(sm->GetTexture(fits.c_str()), nullptr);
    // Asking again must find the stored name whole: had it been cut, the comparison would fail and
    // a second slot would be taken.
    EXPECT_NE(sm->GetTexture(fits.c_str()), nullptr);
    EXPECT_EQ(sm->textureCount, 1u);
}

TEST_F(SpriteTest, EmptyNameIsNoTexture) {
    EXPECT_EQ(sm->GetTexture(""), nullptr);
    EXPECT_EQ(sm->textureCount, 0u);
}

// ---------------------------------------------------------------- DrawSprite

TEST_F(SpriteTest, FullScreenQuadGeometryAndVertexLayout) {
    Texture* t = dev.MakeTexture(64, 64, "t");
    // Centre and size are fractions of the 800 x 600 client area. This quad covers 0..800 by
    // 0..600, and each edge is then moved back by half a pixel, which gives -0.5..799.5 and
    // -0.5..599.5.
    ASSERT_EQ(sm->DrawSprite(t, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 0x80112233u, 0), kOk);
    ASSERT_EQ(dev.draws.size(), 1u);
    const RecordedDraw& d = dev.draws[0];
    EXPECT_EQ(d.format, VertexFormat::Sprite);
    ASSERT_EQ(d.VertexCount(), 4u);
    // The vertices run bottom left, bottom right, top left, top right. Both triangles, 2-3-0 and
    // 1-0-3, turn clockwise on the screen, so they survive the counter-clockwise culling that
    // DrawSprite sets.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{2, 3, 0, 1, 0, 3}));
    const SpriteVertex* v = d.Vertices<SpriteVertex>();
    struct Expect {
        float x, y, u, v;
    } e[4] = {{-0.5f, 599.5f, 0, 1}, {799.5f, 599.5f, 1, 1}, {-0.5f, -0.5f, 0, 0}, {799.5f, -0.5f, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, e[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].y, e[i].y) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.9f);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].diffuse, 0x80112233u);
        EXPECT_EQ(v[i].specular, 0u);
        EXPECT_FLOAT_EQ(v[i].u, e[i].u);
        EXPECT_FLOAT_EQ(v[i].v, e[i].v);
        EXPECT_FLOAT_EQ(d.screen[i].x, e[i].x);
        EXPECT_FLOAT_EQ(d.screen[i].y, e[i].y);
    }
    EXPECT_EQ(d.texture, t);
    // The world matrix must be the identity, so that no transform left by other drawing moves the
    // sprite.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(d.world.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(SpriteTest, QuadFollowsTheClientSize) {
    // The size changes after the manager was set up, so the quad is right only if the client area
    // is read when drawing.
    plat::script::SetClientSize(400, 300);
    sm->DrawSprite(nullptr, 0.25f, 0.5f, 0.5f, 0.2f, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
    ASSERT_EQ(dev.draws.size(), 1u);
    const SpriteVertex* v = dev.draws[0].Vertices<SpriteVertex>();
    // centre (100, 150), size 200 x 60
    EXPECT_FLOAT_EQ(v[2].x, -0.5f);
    EXPECT_FLOAT_EQ(v[2].y, 119.5f);
    EXPECT_FLOAT_EQ(v[1].x, 199.5f);
    EXPECT_FLOAT_EQ(v[1].y, 179.5f);
    EXPECT_EQ(dev.draws[0].texture, nullptr);
}

TEST_F(SpriteTest, PixelExactTakesTheTexelSizeOfTheRectangle) {
    Texture* t = dev.MakeTexture(256, 64, "t");
    // The last two numbers are the expected pixels. The given width and height, even 0 or 3, have
    // no effect. In the last case the texture rectangle spans half of each side: 0.5 * 256 = 128
    // and 0.5 * 64 = 32.
    struct Case {
        float cx, cy, w, h, tu0, tv0, tu1, tv1, pw, ph;
    } cases[] = {
        {0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 256, 64},
        {0.1f, 0.9f, 0.01f, 3, 0, 0, 1, 1, 256, 64},
        {0.7f, 0.2f, 0, 0, 0, 0, 1, 1, 256, 64},
        {0.5f, 0.5f, 1, 1, 0.25f, 0.5f, 0.75f, 1, 128, 32},
    };
    for (const Case& c : cases) {
        dev.ClearLog();
        sm->DrawSprite(t, c.cx, c.cy, c.w, c.h, c.tu0, c.tv0, c.tu1, c.tv1, 0xFFFFFFFFu, SPRITE_PIXEL_EXACT);
        ASSERT_EQ(dev.draws.size(), 1u);
        const SpriteVertex* v = dev.draws[0].Vertices<SpriteVertex>();
        EXPECT_FLOAT_EQ(v[1].x - v[0].x, c.pw);
        EXPECT_FLOAT_EQ(v[0].y - v[2].y, c.ph);
        // The sprite stays centred on its point: in the first case the left edge is 0.5 * 800 -
        // 128 - 0.5 = 271.5.
        EXPECT_FLOAT_EQ(v[2].x, c.cx * 800 - c.pw / 2 - 0.5f);
        EXPECT_FLOAT_EQ(v[2].y, c.cy * 600 - c.ph / 2 - 0.5f);
    }
}

TEST_F(SpriteTest, StatesDuringAndAfterAPlainSprite) {
    // The starting values differ from those DrawSprite sets, apart from AddressU, so a state it
    // failed to change would show in the recorded draw.
    dev.SetRenderState(RenderState::ZEnable, ZBuffer::True);
    dev.SetRenderState(RenderState::Lighting, 1);
    dev.SetRenderState(RenderState::CullMode, Cull::None);
    dev.SetRenderState(RenderState::AlphaBlendEnable, 0);
    dev.SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    dev.SetTextureStageState(0, StageState::AlphaOp, TexOp::SelectArg2);
    dev.SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp);
    dev.SetTextureStageState(0, StageState::AddressV, TexAddress::Mirror);
    sm->DrawSprite(nullptr, 0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
    ASSERT_EQ(dev.draws.size(), 1u);
    const RecordedDraw& d = dev.draws[0];
    EXPECT_EQ(d.State(RenderState::ZEnable), ZBuffer::False);
    EXPECT_EQ(d.State(RenderState::Lighting), 0u);
    EXPECT_EQ(d.State(RenderState::CullMode), Cull::CCW);
    EXPECT_EQ(d.Stage(StageState::AddressU), TexAddress::Clamp);
    EXPECT_EQ(d.Stage(StageState::AddressV), TexAddress::Clamp);
    // without flag 1, blending and the stage operations are the caller's
    EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(d.Stage(StageState::ColorOp), TexOp::SelectArg1);
    EXPECT_EQ(d.Stage(StageState::AlphaOp), TexOp::SelectArg2);

    // Depth, lighting and culling return to the caller's values. The address modes do not: they
    // end on Wrap, although the caller had Clamp and Mirror, so code that needs others must set
    // them again after a sprite.
    EXPECT_EQ(dev.State(RenderState::ZEnable), ZBuffer::True);
    EXPECT_EQ(dev.State(RenderState::Lighting), 1u);
    EXPECT_EQ(dev.State(RenderState::CullMode), Cull::None);
    EXPECT_EQ(dev.Stage(0, StageState::AddressU), TexAddress::Wrap);
    EXPECT_EQ(dev.Stage(0, StageState::AddressV), TexAddress::Wrap);
}

TEST_F(SpriteTest, BlendedSpriteRestoresTheBlendSwitch) {
    // Both starting values are tried, because with 0 alone, simply switching blending off would
    // look the same as restoring it.
    for (uint32_t before : {0u, 1u}) {
        dev.ClearLog();
        dev.SetRenderState(RenderState::AlphaBlendEnable, before);
        dev.SetRenderState(RenderState::SrcBlend, Blend::One);
        dev.SetRenderState(RenderState::DestBlend, Blend::Zero);
        sm->DrawSprite(nullptr, 0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0xFFFFFFFFu, SPRITE_BLEND);
        ASSERT_EQ(dev.draws.size(), 1u);
        const RecordedDraw& d = dev.draws[0];
        EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(d.State(RenderState::SrcBlend), Blend::SrcAlpha);
        EXPECT_EQ(d.State(RenderState::DestBlend), Blend::InvSrcAlpha);
        EXPECT_EQ(d.Stage(StageState::ColorOp), TexOp::Modulate);
        EXPECT_EQ(d.Stage(StageState::AlphaOp), TexOp::Modulate);
        EXPECT_EQ(dev.State(RenderState::AlphaBlendEnable), before);
        EXPECT_EQ(dev.Stage(0, StageState::AddressU), TexAddress::Wrap);
    }
}

TEST_F(SpriteTest, FailedSetupReturnsItsErrorWithoutDrawing) {
    // Both calls come before the draw, so a failure in either must end DrawSprite with nothing
    // recorded in draws.
    for (RecordedCall::Kind kind : {RecordedCall::SetTransform, RecordedCall::SetTexture}) {
        dev.ClearLog();
        dev.FailNext(kind);
        EXPECT_TRUE(Failed(sm->DrawSprite(nullptr, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu, 1)));
        EXPECT_TRUE(dev.draws.empty());
    }
}

TEST_F(SpriteTest, FailedDrawIsReturnedAndStatesStillRestored) {
    dev.SetRenderState(RenderState::ZEnable, ZBuffer::True);
    dev.SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp);
    // Here the setup succeeds and only the draw itself fails. The states are already changed by
    // then, so returning at once would leave depth testing off and blending on for whatever is
    // drawn next.
    dev.FailNext(RecordedCall::Draw);
    EXPECT_TRUE(Failed(sm->DrawSprite(nullptr, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu, 1)));
    EXPECT_EQ(dev.State(RenderState::ZEnable), ZBuffer::True);
    EXPECT_EQ(dev.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(dev.Stage(0, StageState::AddressU), TexAddress::Wrap);
}

TEST(SpriteNoDevice, DrawingWithoutADeviceFailsQuietly) {
    uitest::TempDir dir;
    plat::script::Reset();
    // This manager is never given a device. DrawSprite reports that as a failure code, while
    // DrawString just returns 0.
    CSpriteManager local;
    EXPECT_TRUE(Failed(local.DrawSprite(nullptr, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu, 1)));
    EXPECT_EQ(local.DrawString(0.5f, 0.5f, 0.1f, 0xFFFFFFFFu, 0, "abc"), 0);
}

}  // namespace
