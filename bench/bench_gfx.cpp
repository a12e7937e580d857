// CPU time of the OpenGL device (the whole process, every thread; the wall
// time beside it): an empty frame (clear and present), and a
// frame of 1000 sprite quads drawn the way the sprite manager draws them
// (state saved, changed and restored around every quad). Needs a display:
// run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/device.h"
#include "platform/window.h"

namespace {

// Corners are numbered 0 left bottom, 1 right bottom, 2 left top, 3 right top. The triangles 2-3-0
// and 1-0-3 share the diagonal 0-3 and wind the same way, so culling treats both halves alike.
const uint16_t kQuadIdx[6] = {2, 3, 0, 1, 0, 3};

// The constructor stops at the first step that fails, leaving device null and the reason in error,
// so callers test device before using anything else here.
struct Setup {
    std::unique_ptr<Device> device;
    Texture* texture = nullptr;
    std::string error;
    Setup() {
        plat::WindowSettings ws;
        ws.title = "bench";
        // With vsync on, Present could wait for the display and the wall time would show its
        // refresh rate.
        ws.vsync = false;
        if (!plat::CreateGameWindow(ws)) {
            error = std::string("no window: ") + plat::LastWindowError();
            return;
        }
        device = CreateGlDevice(true, &error);
        if (!device) return;
        Image img;
        img.width = img.height = 64;
        // Every byte is 0xC0, alpha included, so texels are about 75% opaque and blending has to
        // mix them with what lies below.
        img.bgra.assign(64 * 64 * 4, 0xC0);
        texture = device->CreateTexture(img, TextureOptions{});
    }
};

// Built on the first call and then shared by both benchmarks. A failed setup is kept too, so each
// benchmark reports the same error without a second try.
Setup& Shared() {
    static Setup s;
    return s;
}

void DrawSpriteLike(Device& d, Texture* tex, float cx, float cy) {
    // A 16 x 16 square around the centre, shifted by half a pixel: cx = 20 gives l = 11.5 and r =
    // 27.5.
    float l = cx - 8 - 0.5f, t = cy - 8 - 0.5f, r = l + 16, b = t + 16;
    SpriteVertex v[4] = {{l, b, 0.9f, 1, 0xFFFFFFFFu, 0, 0, 1},
                         {r, b, 0.9f, 1, 0xFFFFFFFFu, 0, 1, 1},
                         {l, t, 0.9f, 1, 0xFFFFFFFFu, 0, 0, 0},
                         {r, t, 0.9f, 1, 0xFFFFFFFFu, 0, 1, 0}};
    d.SetTransform(TransformState::World, MatrixIdentity());
    d.SetTexture(0, tex);
    uint32_t z, lit, cull, blend;
    d.GetRenderState(RenderState::ZEnable, &z);
    d.GetRenderState(RenderState::Lighting, &lit);
    d.GetRenderState(RenderState::CullMode, &cull);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::CullMode, Cull::CCW);
    d.SetTextureStageState(0, StageState::AddressU, TexAddress::Clamp);
    d.SetTextureStageState(0, StageState::AddressV, TexAddress::Clamp);
    // Read before the next line changes it, as the saved value is what gets put back after the
    // draw.
    d.GetRenderState(RenderState::AlphaBlendEnable, &blend);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    d.SetTextureStageState(0, StageState::ColorOp, TexOp::Modulate);
    d.SetTextureStageState(0, StageState::AlphaOp, TexOp::Modulate);
    d.DrawIndexedTriangles(VertexFormat::Sprite, v, 4, kQuadIdx, 6);
    d.SetRenderState(RenderState::AlphaBlendEnable, blend);
    // The address modes were not read beforehand; they go back to a fixed Wrap.
    d.SetTextureStageState(0, StageState::AddressU, TexAddress::Wrap);
    d.SetTextureStageState(0, StageState::AddressV, TexAddress::Wrap);
    d.SetRenderState(RenderState::Lighting, lit);
    d.SetRenderState(RenderState::CullMode, cull);
    d.SetRenderState(RenderState::ZEnable, z);
}

void BM_EmptyFrame(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.device) {
        state.SkipWithError(s.error.c_str());
        // SkipWithError does not leave the function, so without this return the null device would
        // be used.
        return;
    }
    for (auto _ : state) {
        s.device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
        s.device->BeginScene();
        s.device->EndScene();
        s.device->Present();
    }
}
// CPU: the whole process (the software rasterizer draws on several threads).
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_Frame1000Sprites(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.device) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        s.device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f);
        s.device->BeginScene();
        // The steps 37 and 53 scatter the centres over x 20 to 779 and y 20 to 579. The pair
        // repeats only after 10640 sprites, so no two of the 1000 share a centre.
        for (int i = 0; i < 1000; ++i)
            DrawSpriteLike(*s.device, s.texture, static_cast<float>(20 + (i * 37) % 760),
                           static_cast<float>(20 + (i * 53) % 560));
        s.device->EndScene();
        s.device->Present();
    }
    // Set after the loop, when the iteration count is complete; kIsRate then divides the total by
    // the measured time.
    state.counters["sprites/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame1000Sprites)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
