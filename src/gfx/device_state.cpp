// Direct3D 7's default device states.
#include "gfx/device_state.h"

#include <cstring>

namespace gfxstate {

// Fills caller-owned state arrays with the values a new device starts from. Both functions zero
// the whole array first and then write the named defaults by enum value, so a state not listed
// reads 0. RecordingDevice runs them in its constructor, once for the render states and once for
// each of its eight stages.
void DefaultRenderStates(uint32_t s[256], bool depthBuffer) {
    // The parameter is really a pointer, so sizeof s would give the pointer's size; the length is
    // spelled out.
    std::memset(s, 0, 256 * sizeof(uint32_t));
    auto set = [&](RenderState r, uint32_t v) { s[static_cast<uint32_t>(r)] = v; };
    set(RenderState::ZEnable, depthBuffer ? ZBuffer::True : ZBuffer::False);
    set(RenderState::FillMode, 3);   // solid
    set(RenderState::ShadeMode, 2);  // Gouraud
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::AlphaTestEnable, 0);
    set(RenderState::SrcBlend, Blend::One);
    set(RenderState::DestBlend, Blend::Zero);
    set(RenderState::CullMode, Cull::CCW);
    set(RenderState::ZFunc, Cmp::LessEqual);
    set(RenderState::AlphaRef, 0);
    set(RenderState::AlphaFunc, Cmp::Always);
    set(RenderState::DitherEnable, 0);
    set(RenderState::AlphaBlendEnable, 0);
    set(RenderState::FogEnable, 0);
    set(RenderState::SpecularEnable, 0);
    set(RenderState::TextureFactor, 0xFFFFFFFFu);
    set(RenderState::Lighting, 1);
    set(RenderState::Ambient, 0);
    set(RenderState::ColorVertex, 1);
    set(RenderState::LocalViewer, 1);
    set(RenderState::NormalizeNormals, 0);
    set(RenderState::DiffuseMaterialSource, MaterialSource::Color1);
    set(RenderState::SpecularMaterialSource, MaterialSource::Color2);
    set(RenderState::AmbientMaterialSource, MaterialSource::Material);
    set(RenderState::EmissiveMaterialSource, MaterialSource::Material);
}

// Only stage 0 starts active: it modulates colour and takes alpha from its first argument, while
// later stages are disabled. Each stage uses the texture coordinate set of its own number, so
// stage 2 gets TexCoordIndex 2.
void DefaultStageStates(uint32_t stage, uint32_t s[32]) {
    std::memset(s, 0, 32 * sizeof(uint32_t));
    // Indexes without a check, so a StageState value must stay below 32.
    auto set = [&](StageState r, uint32_t v) { s[static_cast<uint32_t>(r)] = v; };
    set(StageState::ColorOp, stage == 0 ? TexOp::Modulate : TexOp::Disable);
    set(StageState::ColorArg1, TexArg::Texture);
    set(StageState::ColorArg2, TexArg::Current);
    set(StageState::AlphaOp, stage == 0 ? TexOp::SelectArg1 : TexOp::Disable);
    set(StageState::AlphaArg1, TexArg::Texture);
    set(StageState::AlphaArg2, TexArg::Current);
    set(StageState::TexCoordIndex, stage);
    set(StageState::AddressU, TexAddress::Wrap);
    set(StageState::AddressV, TexAddress::Wrap);
    set(StageState::MagFilter, MagFilter::Point);
    set(StageState::MinFilter, MinFilter::Point);
    set(StageState::MipFilter, MipFilter::None);
}

}  // namespace gfxstate
