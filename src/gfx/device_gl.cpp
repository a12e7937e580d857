// The OpenGL 3.3 device: Direct3D 7's fixed-function pipeline, as the game
// uses it, emulated with shader programs made for the states in use. Where
// it draws (chosen at the start of each frame):
//  - the window itself, in the letterbox area of its drawable: when the
//    drawable is exactly the canvas size, and for the sharp picture at any
//    size (the canvas's coordinates mapped onto the area: the viewport is
//    the area, the shaders keep working in canvas pixels);
//  - a multisampled picture of the letterbox area's size, resolved into the
//    window by Present (the sharp picture with multisampling);
//  - an offscreen canvas of the creation size that Present shows scaled into
//    the letterbox area (the picture that is not sharp, in a window of
//    another size).
// Then it swaps.
//
// Conventions kept from Direct3D: row-vector matrices composed W * V * P on
// the CPU, clip z in 0..w (remapped to GL's -w..w), pixel centres at whole
// numbers (a half-pixel shift in the shader), on-screen winding for culling
// (no y flip anywhere), texture rows uploaded top row first with (u, v) used
// as they are, colours as BGRA bytes.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gfx/device.h"
#include "gfx/device_state.h"
#include "gfx/mesh_registry.h"
#include "gfx/textures.h"
#include "platform/window.h"

namespace {

// The shaders, one program per combination of the states that decide what
// they compute (vertex: pre-transformed or not, lighting and its switches,
// material sources, instancing; fragment: texture, stage 0 operations,
// specular, alpha test). Each variant declares those states as constants in
// front of the same body, so a draw computes exactly what the general shader
// computed for its states, without the branches it does not take.
const char* kVertexBody = R"(
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aUV;

// uMode 0: transformed, 1: pre-transformed (x, y pixels, z, rhw)
// uSrc: diffuse, specular, ambient, emissive: 0 material, 1 vertex diffuse, 2 vertex specular
// uFlags: specular enable, local viewer, normalize normals
uniform vec2 uTarget;    // render target size
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatSpecular;
uniform vec4 uMatEmissive;
uniform float uPower;
uniform vec3 uGlobalAmbient;
uniform vec3 uLightDir;  // towards the light, camera space, unit length
uniform vec3 uLightDiffuse;
uniform vec3 uLightSpecular;
uniform vec3 uLightAmbient;

out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vUV;

vec4 Pick(int s, vec4 m) { return s == 1 ? aDiffuse : (s == 2 ? aSpecular : m); }

void main() {
    vUV = aUV;
    if (uMode == 1) {
        float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
        vec3 ndc = vec3((aPos.x + 0.5) * 2.0 / uTarget.x - 1.0, 1.0 - (aPos.y + 0.5) * 2.0 / uTarget.y,
                        2.0 * aPos.z - 1.0);
        gl_Position = vec4(ndc * w, w);
        vDiffuse = aDiffuse;
        vSpecular = aSpecular;
        return;
    }
    vec4 c = uWVP * vec4(aPos.xyz, 1.0);
    gl_Position = vec4(c.x + c.w / uTarget.x, c.y - c.w / uTarget.y, 2.0 * c.z - c.w, c.w);
    if (uLighting == 0) {
        vDiffuse = aDiffuse;
        vSpecular = aSpecular;
        return;
    }
    vec4 cd = Pick(uSrc.x, uMatDiffuse);
    vec4 cs = Pick(uSrc.y, uMatSpecular);
    vec4 ca = Pick(uSrc.z, uMatAmbient);
    vec4 ce = Pick(uSrc.w, uMatEmissive);
    vec3 diffuse = ce.rgb + ca.rgb * uGlobalAmbient;
    vec3 specular = vec3(0.0);
    if (uLightOn != 0) {
        vec3 n = uNormalMat * aNormal;
        if (uFlags.z != 0 && dot(n, n) > 0.0) n = normalize(n);
        float nl = dot(n, uLightDir);
        diffuse += ca.rgb * uLightAmbient + cd.rgb * uLightDiffuse * max(nl, 0.0);
        if (uFlags.x != 0 && nl > 0.0) {
            vec3 p = (uWV * vec4(aPos.xyz, 1.0)).xyz;
            vec3 v = (uFlags.y != 0 && dot(p, p) > 0.0) ? normalize(-p) : vec3(0.0, 0.0, -1.0);
            vec3 h = normalize(uLightDir + v);
            float nh = max(dot(n, h), 0.0);
            float f = uPower > 0.0 ? pow(nh, uPower) : 1.0;
            specular = cs.rgb * uLightSpecular * f;
        }
    }
    vDiffuse = vec4(clamp(diffuse, 0.0, 1.0), cd.a);
    vSpecular = vec4(clamp(specular, 0.0, 1.0), 0.0);
}
)";

// Evaluates texture stage 0 alone, starting from the vertex's diffuse colour, which also stands in
// for the current argument. A disabled colour operation skips the alpha operation too, while a
// disabled alpha operation keeps the diffuse alpha. The alpha test works on whole bytes: an alpha
// of 0.5 becomes floor(127.5 + 0.5) = 128 and is compared with a reference of 0 to 255, so the
// equality tests are exact.
const char* kFragmentBody = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vUV;
uniform sampler2D uTex;
// uColorOp, uAlphaOp: op, arg1, arg2; uAlphaFunc 8 (always) when the alpha test is off
uniform vec4 uTFactor;
uniform float uAlphaRef;
uniform uvec4 uTexel;  // the one colour of a texture of one colour (uConstTex), bytes R, G, B, A
out vec4 oColor;

vec4 Arg(int a, vec4 tex) {
    if (a == 2) return tex;
    if (a == 3) return uTFactor;
    if (a == 4) return vSpecular;
    return vDiffuse;  // diffuse, and current (stage 0)
}

vec4 Combine(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return min(a1 * a2 * 2.0, 1.0);
    if (op == 6) return min(a1 * a2 * 4.0, 1.0);
    if (op == 7) return min(a1 + a2, 1.0);
    return a1 * a2;
}

bool Passes(float a) {
    if (uAlphaFunc == 1) return false;
    if (uAlphaFunc == 2) return a < uAlphaRef;
    if (uAlphaFunc == 3) return a == uAlphaRef;
    if (uAlphaFunc == 4) return a <= uAlphaRef;
    if (uAlphaFunc == 5) return a > uAlphaRef;
    if (uAlphaFunc == 6) return a != uAlphaRef;
    if (uAlphaFunc == 7) return a >= uAlphaRef;
    return true;
}

void main() {
    vec4 res = vDiffuse;
    // A stage without a texture passes the incoming colour through.
    if (uHasTex != 0 && uColorOp.x != 1) {
        vec4 t = uConstTex != 0 ? vec4(uTexel) * (1.0 / 255.0) : texture(uTex, vUV);
        res.rgb = Combine(uColorOp.x, Arg(uColorOp.y, t), Arg(uColorOp.z, t)).rgb;
        if (uAlphaOp.x != 1) res.a = Combine(uAlphaOp.x, Arg(uAlphaOp.y, t), Arg(uAlphaOp.z, t)).a;
    }
    if (uAddSpecular != 0) res.rgb = min(res.rgb + vSpecular.rgb, 1.0);
    if (uAlphaFunc != 8 && !Passes(floor(res.a * 255.0 + 0.5))) discard;
    oColor = res;
}
)";

// Draws of the same geometry in the same state but for the world transform
// are drawn as instances of one GL draw, up to this many.
constexpr int kMaxInstances = 64;

// Maps a Direct3D blend factor to GL's. A number outside the list acts as One, so a bad state
// still gives glBlendFunc a valid value.
GLenum BlendFactor(uint32_t b) {
    switch (b) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The default covers Cmp::Always as well as numbers outside the enumeration, so an unknown
// comparison lets every fragment through.
GLenum DepthFunc(uint32_t c) {
    switch (c) {
    case Cmp::Never: return GL_NEVER;
    case Cmp::Less: return GL_LESS;
    case Cmp::Equal: return GL_EQUAL;
    case Cmp::LessEqual: return GL_LEQUAL;
    case Cmp::Greater: return GL_GREATER;
    case Cmp::NotEqual: return GL_NOTEQUAL;
    case Cmp::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Wrap and unknown numbers both repeat the texture. For Border the sampler's border colour is left
// at GL's initial value, transparent black, since nothing in this device sets another.
GLint AddressMode(uint32_t a) {
    switch (a) {
    case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TexAddress::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// GL joins Direct3D's separate minification and mip filters in one value. Linear with mip Point
// gives GL_LINEAR_MIPMAP_NEAREST; with mip None the chain is not sampled at all. A mip mode is
// harmless on a texture whose chain is not made yet, because CreateTexture limits it to level 0.
GLint MinFilterMode(uint32_t minf, uint32_t mip) {
    bool lin = minf == MinFilter::Linear;
    if (mip == MipFilter::Point) return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == MipFilter::Linear) return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return lin ? GL_LINEAR : GL_NEAREST;
}

// Splits a colour packed as 0xAARRGGBB into red, green, blue, alpha from 0 to 1. For example
// 0x80FF0000 gives 1, 0, 0 and 128 / 255, about 0.502.
void ColourToVec(Color c, float out[4]) {
    out[0] = ((c >> 16) & 255) / 255.0f;
    out[1] = ((c >> 8) & 255) / 255.0f;
    out[2] = (c & 255) / 255.0f;
    out[3] = ((c >> 24) & 255) / 255.0f;
}

// A 2D texture and what the device must remember of it to sample it cheaply. The device's
// textures_ list owns these objects; the bound slots, the batch and the kept picture hold plain
// pointers, which ReleaseTexture clears or compares before the object goes.
class GlTexture : public Texture {
public:
    GLuint id = 0;
    int w = 0, h = 0;
    // At least 1, and no more than the size allows. It is the planned length: until mipsBuilt is
    // set, level 0 is the one that can be sampled.
    int levels = 1;          // the mip chain it may have
    bool mipsBuilt = false;  // made the first time a draw samples it minified
    bool constant = false;   // every texel the same (then `texel`, BGRA bytes)
    uint8_t texel[4] = {};
    int Width() const override { return w; }
    int Height() const override { return h; }
    // keptRows_ is protected in Texture, so the device needs this to pass on how many rows of
    // cells it kept.
    void SetKeptRows(int rows) { keptRows_ = rows; }
};

// The state the GL context holds now, to skip calls that change nothing.
struct GlCache {
    // While false, the remembered values are not trusted: ApplyFixedState takes its forced path
    // and Clear binds the target again. Code that binds framebuffers or changes the scissor or
    // colour mask behind the cache's back has to set it false.
    bool valid = false;
    // The starting values here and on the next line are those of a fresh GL context, so they agree
    // with the driver before the first call.
    bool blend = false, depthTest = false, depthMask = true, cull = false;
    GLenum src = GL_ONE, dst = GL_ZERO, depthFunc = GL_LESS, frontFace = GL_CCW, polygonMode = GL_FILL;
    GLuint texture = 0, vao = 0, program = 0, framebuffer = 0;
    // Zero is none of GL's wrap or filter modes, so the first textured draw sends all four to the
    // sampler.
    GLint wrapS = 0, wrapT = 0, minF = 0, magF = 0;
};

// The locations of one program's uniforms. The order matters: ProgramFor fills the struct with a
// brace list in this same order, so a member inserted here needs its name at the same place there.
// A uniform the linker removed has location -1, which GL ignores when a value is sent to it.
struct Uniforms {
    GLint target, wvp, wv, normalMat, matDiffuse, matAmbient, matSpecular, matEmissive, power, globalAmbient,
        lightDir, lightDiffuse, lightSpecular, lightAmbient, tex, tfactor, alphaRef, texel;
};

// Everything a draw depends on, taken when a batch starts.
struct DrawState {
    VertexFormat format;
    // Not owned. ReleaseTexture sends a batch that uses the texture before deleting it, so the
    // pointer does not outlive the object.
    GlTexture* tex;
    uint32_t rs[256];
    // Stage 0 alone, because the shaders evaluate no further stage.
    uint32_t st0[32];
    // World, view, projection in that order: TransformState's value minus 1.
    Matrix t[3];
    Material mat;
    Light light0;
    uint32_t light0On;
};

// The lighting inputs last sent to a program.
struct LightKey {
    // Compared byte by byte with memcmp, so a key is cleared to zero before it is filled;
    // otherwise padding could make equal inputs look different and send the uniforms again.
    Material mat;
    Light light;
    Matrix view;
    uint32_t on, ambient, flags[3];
};

// The states a shader variant is made for (see the shader bodies).
struct VariantKey {
    int mode = 0, lit = 0, lightOn = 0, flags[3] = {}, src[4] = {}, instanced = 0;
    int hasTex = 0, constTex = 0, colorOp[3] = {}, alphaOp[3] = {}, addSpecular = 0, alphaFunc = 8;
    // Packs the key into 40 bits, the index of programs_. Each field must fit its width:
    // operations reach 7 and arguments 4, so three bits do, while the alpha function reaches 8 and
    // needs four. A new field of the key has to be packed here too, or two different shaders would
    // share one program.
    uint64_t Pack() const {
        uint64_t k = 0;
        auto put = [&](int v, int bits) { k = (k << bits) | (static_cast<uint64_t>(v) & ((1u << bits) - 1)); };
        put(mode, 1), put(lit, 1), put(lightOn, 1), put(instanced, 1);
        for (int f : flags) put(f, 1);
        for (int s : src) put(s, 2);
        put(hasTex, 1), put(constTex, 1);
        for (int c : colorOp) put(c, 3);
        for (int a : alphaOp) put(a, 3);
        put(addSpecular, 1), put(alphaFunc, 4);
        return k;
    }
};

// Stage operations and arguments as the shader tells them apart: any value
// it has no case for acts as modulate, or as the diffuse colour.
int ShaderOp(uint32_t op) { return op >= 1 && op <= 7 ? static_cast<int>(op) : 4; }
int ShaderArg(uint32_t a) {
    // The low four bits name the source and those above are Direct3D's modifiers, which the shader
    // does not have: 0x12 is read as 2, the texture. Current (1) becomes 0, since at stage 0 it
    // equals the diffuse colour.
    a &= 0xF;
    return a == 2 || a == 3 || a == 4 ? static_cast<int>(a) : 0;
}

// Reduces the full state to what the shader code depends on. States without effect for this draw
// stay at the key's defaults, so draws that differ only in them share a program: an unlit draw
// keeps no material sources and an untextured one no stage operations. Whatever the shader bodies
// branch on has to be reflected here.
VariantKey KeyOf(const DrawState& s, bool instanced) {
    VariantKey k;
    const uint32_t* rs = s.rs;
    auto r = [&](RenderState x) { return rs[static_cast<uint32_t>(x)]; };
    k.mode = s.format == VertexFormat::Sprite ? 1 : 0;
    // Sprites take no world transform, so they are not drawn from the instance block even when
    // asked.
    k.instanced = instanced && k.mode == 0 ? 1 : 0;
    k.lit = k.mode == 0 && r(RenderState::Lighting) != 0 ? 1 : 0;
    if (k.lit) {
        // Material sources: a vertex colour the format lacks falls back to the material.
        bool cv = r(RenderState::ColorVertex) != 0;
        bool hasDiffuse = s.format == VertexFormat::Quad;
        // Color2 ends at the material as well, because neither of the formats that can be lit
        // carries a specular colour. A mesh has no vertex colour at all, so its four sources are
        // 0.
        auto src = [&](RenderState x) { return cv && r(x) == MaterialSource::Color1 && hasDiffuse ? 1 : 0; };
        k.src[0] = src(RenderState::DiffuseMaterialSource);
        k.src[1] = src(RenderState::SpecularMaterialSource);
        k.src[2] = src(RenderState::AmbientMaterialSource);
        k.src[3] = src(RenderState::EmissiveMaterialSource);
        k.lightOn = s.light0On ? 1 : 0;
        // The shader reads the three flags inside its light branch only, so with the light off
        // they stay 0 and make no extra variants.
        if (k.lightOn) {
            k.flags[0] = r(RenderState::SpecularEnable) ? 1 : 0;
            k.flags[1] = r(RenderState::LocalViewer) ? 1 : 0;
            k.flags[2] = r(RenderState::NormalizeNormals) ? 1 : 0;
        }
    }
    const uint32_t* st = s.st0;
    k.hasTex = s.tex ? 1 : 0;
    // A texture of one colour reads that colour wherever and however it is
    // sampled (all levels alike), except outside it with border addressing.
    k.constTex = s.tex && s.tex->constant && st[static_cast<uint32_t>(StageState::AddressU)] != TexAddress::Border &&
                         st[static_cast<uint32_t>(StageState::AddressV)] != TexAddress::Border
                     ? 1
                     : 0;
    if (k.hasTex) {
        k.colorOp[0] = ShaderOp(st[1]);
        // A disabled colour operation ends the stage in the shader before the alpha operation is
        // looked at, so the arguments and the alpha operation need no distinct values here.
        if (k.colorOp[0] != 1) {
            k.colorOp[1] = ShaderArg(st[2]);
            k.colorOp[2] = ShaderArg(st[3]);
            k.alphaOp[0] = st[4] == 1 ? 1 : ShaderOp(st[4]);
            if (k.alphaOp[0] != 1) {
                k.alphaOp[1] = ShaderArg(st[5]);
                k.alphaOp[2] = ShaderArg(st[6]);
            }
        }
    }
    // Specular is added when enabled; lit draws computed it, unlit ones pass the vertex's.
    k.addSpecular = r(RenderState::SpecularEnable) ? 1 : 0;
    // With the alpha test off the function becomes 8, always, which removes the test from the
    // shader. Numbers outside 1 to 8 end there too, for example a function of 0.
    int af = r(RenderState::AlphaTestEnable) ? static_cast<int>(r(RenderState::AlphaFunc)) : 8;
    k.alphaFunc = af < 1 || af > 8 ? 8 : af;
    return k;
}

// Puts the key's values as constants in front of the shared body, so the GLSL compiler can drop
// the branches not taken. The #version directive must come first in the source, which is why the
// head starts with it.
std::string VertexSource(const VariantKey& k) {
    char head[1024];
    std::snprintf(head, sizeof head,
                  "#version 330 core\n"
                  "const int uMode = %d;\nconst int uLighting = %d;\nconst ivec4 uSrc = ivec4(%d, %d, %d, %d);\n"
                  "const int uLightOn = %d;\nconst ivec3 uFlags = ivec3(%d, %d, %d);\n",
                  k.mode, k.lit, k.src[0], k.src[1], k.src[2], k.src[3], k.lightOn, k.flags[0], k.flags[1],
                  k.flags[2]);
    std::string s = head;
    if (k.instanced) {
        // The body's three matrix names become macros reading the entry of the current instance.
        // Each entry is three 4x4 matrices, 192 bytes, so 64 of them take 12288 bytes, below the
        // 16384 that GL guarantees for a uniform block. ApplyUniforms writes the same layout as 48
        // floats per instance.
        s += "struct Instance { mat4 wvp; mat4 wv; mat4 normal; };\n"
             "layout(std140) uniform Instances { Instance uInst[" + std::to_string(kMaxInstances) + "]; };\n"
             "#define uWVP uInst[gl_InstanceID].wvp\n"
             "#define uWV uInst[gl_InstanceID].wv\n"
             "#define uNormalMat mat3(uInst[gl_InstanceID].normal)\n";
    } else {
        s += "uniform mat4 uWVP;\nuniform mat4 uWV;\nuniform mat3 uNormalMat;\n";
    }
    return s + kVertexBody;
}

// The fragment half of the variant. As in VertexSource, the constants carry the names the body
// tests, so renaming one means changing both places.
std::string FragmentSource(const VariantKey& k) {
    char head[512];
    std::snprintf(head, sizeof head,
                  "#version 330 core\n"
                  "const int uHasTex = %d;\nconst ivec3 uColorOp = ivec3(%d, %d, %d);\n"
                  "const ivec3 uAlphaOp = ivec3(%d, %d, %d);\nconst int uAddSpecular = %d;\n"
                  "const int uAlphaFunc = %d;\nconst int uConstTex = %d;\n",
                  k.hasTex, k.colorOp[0], k.colorOp[1], k.colorOp[2], k.alphaOp[0], k.alphaOp[1], k.alphaOp[2],
                  k.addSpecular, k.alphaFunc, k.constTex);
    return std::string(head) + kFragmentBody;
}

// One shader variant and the uniform values it holds.
struct Program {
    GLuint id = 0;
    Uniforms u{};
    // References sent are 0 to 255, so -1 differs from each of them and forces the first send.
    float alphaRef = -1;
    Color tfactor = 0;
    bool tfactorSet = false;
    uint32_t texel = 0;
    bool texelSet = false;
    // The world, view and projection behind the matrices the program holds; SendTransforms
    // compares against them. Instanced programs take their matrices from the uniform block instead
    // and leave this alone.
    Matrix appliedT[3];
    bool appliedTValid = false;
    LightKey appliedLight;
    bool appliedLightValid = false;
    // Marks the remembered values as unknown, so the next ApplyUniforms sends those its draw
    // needs. The sampler unit, the target size and the block binding are not included: they are
    // set once when the program is made and do not change.
    void Forget() {
        alphaRef = -1;
        tfactorSet = false;
        texelSet = false;
        appliedTValid = appliedLightValid = false;
    }
};

// The state slots a draw depends on, to know without comparing the whole
// state whether anything changed since the batch began.
constexpr int kSlotRender = 0;      // 256 render states
// The slots lie one after another: 0 to 255 the render states, 256 to 287 the stage states, 288 to
// 290 the transforms, then one each for the material, the light, its switch and the texture. A
// longer state array moves all that follow it and kSlots.
constexpr int kSlotStage = 256;     // 32 stage-0 states
constexpr int kSlotWorld = 288;     // then view, projection
constexpr int kSlotMaterial = 291;
constexpr int kSlotLight = 292;
constexpr int kSlotLightOn = 293;
constexpr int kSlotTexture = 294;
constexpr int kSlots = 295;

class GlDevice : public Device {
public:
    // Fills the state arrays with the defaults and makes no GL call, leaving that to Init, which
    // can report a failure. The canvas size given here stays the same for the device's lifetime.
    GlDevice(bool depthBuffer, int width, int height) : depth_(depthBuffer), width_(width), height_(height) {
        gfxstate::DefaultRenderStates(rs_, depthBuffer);
        for (uint32_t s = 0; s < 8; ++s) gfxstate::DefaultStageStates(s, stages_[s]);
    }
    ~GlDevice() override;
    bool Init(std::string* error);

    // Setters store the value and make no GL call. The waiting batch has its own copy of the
    // state, so changing a state does not disturb draws already queued; Track only notes whether
    // the current value differs from that copy. A state changed and set back between two draws
    // therefore still lets them join.
    HResult SetRenderState(RenderState state, uint32_t value) override {
        uint32_t id = static_cast<uint32_t>(state);
        if (id >= 256) return kInvalidArg;
        rs_[id] = value;
        Track(kSlotRender + static_cast<int>(id), value != batch_.rs[id]);
        return kOk;
    }
    HResult GetRenderState(RenderState state, uint32_t* value) override {
        uint32_t id = static_cast<uint32_t>(state);
        if (id >= 256 || !value) return kInvalidArg;
        *value = rs_[id];
        return kOk;
    }
    HResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override {
        uint32_t id = static_cast<uint32_t>(state);
        if (stage >= 8 || id >= 32) return kInvalidArg;
        stages_[stage][id] = value;
        // The other seven stages are stored and can be read back, but do not reach the shaders, so
        // they must not split a batch.
        if (stage == 0) Track(kSlotStage + static_cast<int>(id), value != batch_.st0[id]);
        return kOk;
    }
    HResult GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) override {
        uint32_t id = static_cast<uint32_t>(state);
        if (stage >= 8 || id >= 32 || !value) return kInvalidArg;
        *value = stages_[stage][id];
        return kOk;
    }
    HResult SetTransform(TransformState which, const Matrix& m) override {
        uint32_t id = static_cast<uint32_t>(which);
        if (id < 1 || id > 3) return kInvalidArg;
        transforms_[id - 1] = m;
        // The comparison is by bits: 0 and -0 count as different, which at worst splits a batch.
        // Changes of the world have a slot of their own, since a draw that differs in nothing else
        // may become an instance.
        Track(kSlotWorld + static_cast<int>(id) - 1, std::memcmp(&m, &batch_.t[id - 1], sizeof m) != 0);
        return kOk;
    }
    HResult GetTransform(TransformState which, Matrix* m) override {
        uint32_t id = static_cast<uint32_t>(which);
        if (id < 1 || id > 3 || !m) return kInvalidArg;
        *m = transforms_[id - 1];
        return kOk;
    }
    HResult SetMaterial(const Material& m) override {
        material_ = m;
        Track(kSlotMaterial, std::memcmp(&m, &batch_.mat, sizeof m) != 0);
        return kOk;
    }
    HResult GetMaterial(Material* m) override {
        if (!m) return kInvalidArg;
        *m = material_;
        return kOk;
    }
    HResult SetLight(uint32_t index, const Light& light) override {
        if (index >= 8) return kInvalidArg;
        lights_[index] = light;
        // Light 0 is the one light the shaders compute; the others are stored without effect on a
        // draw.
        if (index == 0) Track(kSlotLight, std::memcmp(&light, &batch_.light0, sizeof light) != 0);
        return kOk;
    }
    HResult LightEnable(uint32_t index, bool enable) override {
        if (index >= 8) return kInvalidArg;
        lightOn_[index] = enable;
        if (index == 0) Track(kSlotLightOn, (enable ? 1u : 0u) != batch_.light0On);
        return kOk;
    }
    HResult SetTexture(uint32_t stage, Texture* texture) override {
        if (stage >= 8) return kInvalidArg;
        // only this device's textures can be bound
        GlTexture* t = dynamic_cast<GlTexture*>(texture);
        // A null texture is valid and unbinds the stage. A texture of another kind of device fails
        // the cast and is refused, leaving the previous binding in place.
        if (texture && !t) return kInvalidArg;
        bound_[stage] = t;
        if (stage == 0) Track(kSlotTexture, t != batch_.tex);
        return kOk;
    }
    Texture* GetTexture(uint32_t stage) override { return stage < 8 ? bound_[stage] : nullptr; }

    HResult DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount) override;
    HResult Clear(uint32_t flags, Color colour, float z) override;
    HResult BeginScene() override {
        // Sent before the cache is invalidated and the target bound, so draws still waiting are
        // not held over into the new scene.
        Flush();
        // Someone else may have used the context between frames.
        cache_.valid = false;
        StartFrame();
        BindTarget();
        return kOk;
    }
    HResult EndScene() override {
        Flush();
        return kOk;
    }
    // Finishes the frame. The flush comes first so that the last batch is in the picture and in
    // the counts taken next. StartFrame does nothing in a frame already open, but gives a frame
    // without draws a target to show.
    HResult Present() override {
        Flush();
        lastStats_ = frameStats_;
        frameStats_ = DeviceStats{};
        StartFrame();
        ShowPicture();
        plat::SwapWindow();
        // The next call that needs a target runs StartFrame in full again, picking up a resized
        // window or new picture options.
        frameOpen_ = false;
        cache_.valid = false;
        return glGetError() == GL_OUT_OF_MEMORY ? kOutOfMemory : kOk;
    }
    Texture* CreateTextureFromFile(const char* gamePath, const TextureOptions& options) override {
        Image img;
        // The sheet option is passed down so that the decoder may stop at the rows needed;
        // CreateTexture then finds them marked in the image.
        if (!LoadImageFile(gamePath, img, options.sheet)) return nullptr;
        return CreateTexture(img, options);
    }
    Texture* CreateTexture(const Image& image, const TextureOptions& options) override;
    void ReleaseTexture(Texture* texture) override;
    void GetTargetSize(int& width, int& height) override {
        width = width_;
        height = height_;
    }

    bool ReadCanvas(Image& out);
    bool ReadWindow(Image& out);
    // Puts this frame's picture into the window's back buffer, bars black:
    // the canvas scaled, the multisampled picture resolved, or (drawn there
    // already) only the bars cleared.
    void ShowPicture();
    // Stored only. An open frame keeps its target; the next StartFrame reads the options.
    void SetPicture(const PictureOptions& options) { picture_ = options; }
    // Opens the frame if necessary, which settles its target. Options set after this call
    // therefore wait for the frame after.
    void PictureSize(int& w, int& h, int* samples) {
        StartFrame();
        w = area_.w;
        h = area_.h;
        if (samples) *samples = target_ == Target::Multisample ? msSamples_ : 1;
    }
    bool Software() const { return software_; }
    bool Keep();
    bool ShowKept();
    void DropKept();

    // Sends the joined draws waiting in the batch.
    void Flush();
    DeviceStats LastStats() const { return lastStats_; }

private:
    enum class Target { Window, Canvas, Multisample };
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;  // GL window coordinates (bottom-left origin)
    };
    // The target of this frame, chosen when the frame's first call comes
    // (see the top of this file).
    void StartFrame();
    bool MakeCanvas(std::string* error);
    bool MakeMultisample(int w, int h, int samples);
    void DropMultisample();
    int SamplesWanted() const;
    // The window is framebuffer 0, GL's default framebuffer.
    GLuint TargetFramebuffer() const {
        return target_ == Target::Canvas ? fbo_ : target_ == Target::Multisample ? msFbo_ : 0;
    }
    // Binds the target, its viewport (the picture's area) and the scissor
    // that keeps draws and clears off the bars.
    void BindTarget();
    void ShowCanvas();
    void ResolveMultisample();
    void ClearBars();
    // Keeps diffCount_ equal to the number of set entries in diff_, so a draw learns from one
    // number whether it can join the batch. Moving the world away and back takes the count from 0
    // to 1 and to 0 again; repeating the same answer changes nothing.
    void Track(int slot, bool differs) {
        if (diff_[slot] == differs) return;
        diff_[slot] = differs;
        diffCount_ += differs ? 1 : -1;
    }
    void BeginBatch(VertexFormat format);
    // The variant for these states, made on first use; nullptr (logged, or
    // the reason in *error) when it cannot be compiled.
    Program* ProgramFor(const VariantKey& key, std::string* error = nullptr);
    void ApplyFixedState(const DrawState& s);
    void ApplyUniforms(Program& p, const DrawState& s, bool instanced);
    void SendTransforms(Program& p, const DrawState& s);
    bool Stream(const void* vertices, size_t vbytes, size_t stride, const uint16_t* indices, size_t ibytes,
                GLint* baseVertex, size_t* indexOffset);
    // True while a chain is wanted but not made. A texture of one colour is left out, because its
    // smaller levels would hold that same colour, and so is a draw whose mip filter is None,
    // because it reads level 0.
    bool NeedsMips(const GlTexture* t, const uint32_t* st0) const {
        return t && t->levels > 1 && !t->mipsBuilt && !t->constant &&
               st0[static_cast<uint32_t>(StageState::MipFilter)] != MipFilter::None;
    }

    bool depth_;
    int width_, height_;
    uint32_t rs_[256] = {};
    uint32_t stages_[8][32] = {};
    Matrix transforms_[3];
    Material material_;
    Light lights_[8];
    bool lightOn_[8] = {};
    GlTexture* bound_[8] = {};
    // Owns the textures, the kept picture's included. They are held by pointer, so a growing
    // vector does not move the objects callers refer to.
    std::vector<std::unique_ptr<GlTexture>> textures_;
    // the batch: its state, vertices and rebased indices; a batch of
    // instances holds one copy of the geometry and a world per instance
    DrawState batch_{};
    // Raw vertices of the batch's one format, end to end. Flush empties the vectors but their
    // memory stays for the next batch.
    std::vector<uint8_t> batchVertices_;
    std::vector<uint16_t> batchIndices_;
    uint32_t batchVertexCount_ = 0;
    uint32_t batchDraws_ = 0;
    // Either empty or at least two entries: the first repeated draw adds the batch's own world
    // together with its own. While it is not empty, no other geometry may be added to the batch.
    std::vector<Matrix> batchWorlds_;
    bool batchMinified_ = false;  // a sprite of the batch shows its texture shrunk
    // which slots differ from the batch's state, and how many
    bool diff_[kSlots] = {};
    int diffCount_ = 0;

    // Indexed by VariantKey::Pack. A null entry records a variant that did not compile.
    std::unordered_map<uint64_t, std::unique_ptr<Program>> programs_;
    // The vertex arrays are ordered mesh, quad, sprite, the order Init fills them in and
    // ApplyFixedState selects them by.
    GLuint vao_[3] = {}, vbo_ = 0, ibo_ = 0, sampler_ = 0, instanceUbo_ = 0;
    GLuint fbo_ = 0, colour_ = 0, depthRb_ = 0;
    GLuint msFbo_ = 0, msColour_ = 0, msDepth_ = 0;
    // the kept picture: a texture of the picture's size (row 0 at the
    // bottom, as GL reads framebuffers) and a framebuffer to copy into it
    GlTexture* kept_ = nullptr;
    GLuint keptFbo_ = 0;
    // The samples asked for, not read back from the driver, so that MakeMultisample can compare
    // them with the next request.
    int msW_ = 0, msH_ = 0, msSamples_ = 0;
    bool msFailed_ = false;  // the driver refused it once: not tried again
    int maxSamples_ = 0;
    bool software_ = false;      // a software rasterizer draws
    bool storage_ = false;       // textures of a fixed number of levels (glTexStorage2D)
    bool windowUsable_ = false;  // the window's own buffers can be drawn into
    bool frameOpen_ = false;
    PictureOptions picture_;
    // this frame: the target, the picture's area in it, the drawable and
    // the letterbox area in the window, the bars still to clear
    Target target_ = Target::Window;
    Rect area_, letterbox_;
    int drawableW_ = 0, drawableH_ = 0;
    bool bars_ = false, barsDirty_ = false;
    float scaleX_ = 1, scaleY_ = 1;  // picture pixels per canvas pixel
    // Sizes of the two streaming buffers and the byte position after the last write in each.
    // Stream moves the positions forward and goes back to 0 when the storage is renewed.
    size_t vboSize_ = 0, iboSize_ = 0, vboPos_ = 0, iboPos_ = 0;
    GlCache cache_;
    DeviceStats frameStats_, lastStats_;
};

// Returns the shader's name, or 0 with the compiler's log in *error when that is given; a failed
// shader is deleted here, so the caller has nothing to release.
GLuint Compile(GLenum type, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const VariantKey& key, std::string* error) {
    std::string vsrc = VertexSource(key), fsrc = FragmentSource(key);
    GLuint vs = Compile(GL_VERTEX_SHADER, vsrc.c_str(), error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fsrc.c_str(), error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program. The caller
    // is thus left with one name to delete, and a failed link needs no further cleanup than the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

Program* GlDevice::ProgramFor(const VariantKey& key, std::string* error) {
    uint64_t packed = key.Pack();
    auto it = programs_.find(packed);
    // May be null for a variant that failed before; in that case no reason is given again. The
    // pointer stays good while the map grows, since the programs are held through unique_ptr.
    if (it != programs_.end()) return it->second.get();
    std::string why;
    GLuint id = Link(key, &why);
    if (!id) {
        if (error)
            *error = why;
        else
            std::fprintf(stderr, "quorvale: %s\n", why.c_str());
        programs_[packed] = nullptr;  // not tried again
        return nullptr;
    }
    auto p = std::make_unique<Program>();
    p->id = id;
    auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
    p->u = {loc("uTarget"),      loc("uWVP"),         loc("uWV"),           loc("uNormalMat"),
            loc("uMatDiffuse"),  loc("uMatAmbient"),  loc("uMatSpecular"),  loc("uMatEmissive"),
            loc("uPower"),       loc("uGlobalAmbient"), loc("uLightDir"),   loc("uLightDiffuse"),
            loc("uLightSpecular"), loc("uLightAmbient"), loc("uTex"),       loc("uTFactor"),
            loc("uAlphaRef"),    loc("uTexel")};
    // Uniforms go to the program in use, so it is made current before the first values are set.
    // The cache is told, or Flush could take another program to be the active one.
    glUseProgram(id);
    cache_.program = id;
    glUniform1i(p->u.tex, 0);
    // The canvas size, not the size of the picture. Shader positions stay in canvas pixels and the
    // viewport stretches them, so a sprite corner at x = 799.5 on a canvas 800 wide reaches the
    // right edge at any window size.
    glUniform2f(p->u.target, static_cast<float>(width_), static_cast<float>(height_));
    if (key.instanced) {
        // Ties the block to binding point 0, where Init and ApplyFixedState bind the instance
        // buffer.
        GLuint block = glGetUniformBlockIndex(id, "Instances");
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, 0);
    }
    Program* raw = p.get();
    programs_[packed] = std::move(p);
    return raw;
}

bool GlDevice::Init(std::string* error) {
    // Empties GL's queue of errors left by earlier users of the context, so that the check at the
    // end of Init reports errors of this setup.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The variant of a textured sprite (the loading screen's) is made now,
    // so that a driver that cannot compile the shaders fails here.
    VariantKey sprite;
    sprite.mode = 1;
    sprite.hasTex = 1;
    sprite.colorOp[0] = TexOp::Modulate, sprite.colorOp[1] = TexArg::Texture;
    sprite.alphaOp[0] = TexOp::SelectArg1, sprite.alphaOp[1] = TexArg::Texture;
    std::string why;
    if (!ProgramFor(sprite, &why)) {
        if (error) *error = why;
        return false;
    }

    // Streaming buffers and one vertex array per vertex format.
    vboSize_ = 1u << 20;  // a few frames of vertices; renewed when full
    iboSize_ = 256u << 10;
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glGenBuffers(1, &instanceUbo_);
    glBindBuffer(GL_UNIFORM_BUFFER, instanceUbo_);
    // Room for kMaxInstances entries of three matrices each. ApplyUniforms renews the storage with
    // the same size, so the two expressions have to agree.
    glBufferData(GL_UNIFORM_BUFFER, kMaxInstances * 3 * sizeof(Matrix), nullptr, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, instanceUbo_);
    glGenVertexArrays(3, vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize_), nullptr, GL_STREAM_DRAW);
    for (int f = 0; f < 3; ++f) {
        glBindVertexArray(vao_[f]);
        // The element buffer binding is part of the vertex array's state, unlike the array buffer
        // binding, so it is repeated for each of the three. The storage is allocated once, with
        // the first.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        if (f == 0) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboSize_), nullptr, GL_STREAM_DRAW);
        }
        auto at = [](size_t off) { return reinterpret_cast<const void*>(off); };
        if (f == 0) {  // mesh
            GLsizei st = sizeof(MeshVertex);
            // Attribute numbers match the locations in the vertex shader: 0 position, 1 normal, 2
            // diffuse, 3 specular, 4 texture coordinates. The byte offsets follow the vertex
            // structs; for a mesh three floats of position put the normal at 12 and three more put
            // the coordinates at 24. An attribute left disabled reads the constant set after the
            // loop.
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, at(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, st, at(12));
            glEnableVertexAttribArray(4);
            glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, st, at(24));
        } else if (f == 1) {  // quad
            GLsizei st = sizeof(QuadVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, at(0));
            glEnableVertexAttribArray(2);
            // GL_BGRA as the component count makes GL swap red and blue while reading, so packed
            // Direct3D colours need no conversion. It is allowed for normalized unsigned bytes,
            // hence GL_TRUE.
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(12));
            glEnableVertexAttribArray(4);
            glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, st, at(16));
        } else {  // sprite
            GLsizei st = sizeof(SpriteVertex);
            glEnableVertexAttribArray(0);
            // Four floats: the fourth is the reciprocal w of a vertex already transformed, which
            // the shader turns back into w, taking 1 when it is 0.
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, st, at(0));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(16));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(20));
            glEnableVertexAttribArray(4);
            glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, st, at(24));
        }
    }
    // What a format without the attribute reads: no normal, white diffuse,
    // black specular.
    glVertexAttrib3f(1, 0, 0, 0);
    glVertexAttrib4f(2, 1, 1, 1, 1);
    glVertexAttrib4f(3, 0, 0, 0, 0);

    glGenSamplers(1, &sampler_);
    // A bound sampler object overrides the wrap and filter settings of whichever texture is on
    // unit 0. The device thus keeps one set of them for all draws, while the level limits, which
    // are no sampler state, stay with each texture.
    glBindSampler(0, sampler_);
    glActiveTexture(GL_TEXTURE0);

    // The window's own buffers serve as the canvas when they have what the
    // canvas has: 8 bits per colour and, when asked for, 24 bits of depth.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The sizes start at 0, so a query that fails leaves a value the test below rejects; the
    // errors such a query raises are then removed.
    GLint red = 0, green = 0, blue = 0, depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, &green);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, &blue);
    if (depth_)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                              &depthBits);
    while (glGetError() != GL_NO_ERROR) {
    }
    windowUsable_ = red == 8 && green == 8 && blue == 8 && (!depth_ || depthBits >= 24);
    // Without usable window buffers the canvas is the one target that can stand in, so its failure
    // ends the setup. Otherwise it is made later, by the first frame that needs it.
    if (!windowUsable_ && !MakeCanvas(error)) return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Software renderers are recognised by name, and glGetString may return null. The answer
    // decides the default number of samples in SamplesWanted.
    software_ = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                             std::strstr(renderer, "swrast") || std::strstr(renderer, "Software"));
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    // glTexStorage2D is core from OpenGL 4.2 on and otherwise comes with the extension. Without it
    // CreateTexture uses glTexImage2D for all textures.
    storage_ = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");

    StartFrame();
    BindTarget();
    glDepthRange(0.0, 1.0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    // Clears the first target once with scissor off, so the bars of a window target are included.
    glClear(GL_COLOR_BUFFER_BIT | (depth_ ? GL_DEPTH_BUFFER_BIT : 0));
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(e) + " while setting up the device";
        return false;
    }
    // the first frame chooses its target with the options given by then
    frameOpen_ = false;
    cache_.valid = false;
    return true;
}

// Makes the offscreen canvas once and reuses it; its size is the canvas size, so a resized window
// does not affect it. On failure all names return to 0, which makes a later call try again.
bool GlDevice::MakeCanvas(std::string* error) {
    if (fbo_) return true;
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The texture has a single level, and this tells GL not to expect more.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    cache_.texture = 0;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (depth_) {
        glGenRenderbuffers(1, &depthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Creating the canvas changed the framebuffer binding, so the next draw or clear must bind the
    // target anew.
    cache_.valid = false;
    if (!complete) {
        if (error) *error = "the canvas framebuffer is incomplete";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &colour_);
        if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
        fbo_ = colour_ = depthRb_ = 0;
        return false;
    }
    return true;
}

bool GlDevice::MakeMultisample(int w, int h, int samples) {
    // The same size and sample count in successive frames reuse the buffers. Any other request
    // drops them first and builds new ones, for instance after the window was resized.
    if (msFbo_ && msW_ == w && msH_ == h && msSamples_ == samples) return true;
    DropMultisample();
    // Tested after the drop, so a failure or an empty size also leaves no stale buffers behind.
    if (msFailed_ || w <= 0 || h <= 0) return false;
    glGenRenderbuffers(1, &msColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glGenFramebuffers(1, &msFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColour_);
    if (depth_) {
        glGenRenderbuffers(1, &msDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    cache_.valid = false;
    // Some refusals show as an incomplete framebuffer and others, such as lack of memory or too
    // many samples, as a GL error, so both are looked at. After one refusal msFailed_ keeps
    // StartFrame on the targets without multisampling.
    if (!complete || glGetError() != GL_NO_ERROR) {
        DropMultisample();
        msFailed_ = true;
        return false;
    }
    msW_ = w, msH_ = h, msSamples_ = samples;
    return true;
}

void GlDevice::DropMultisample() {
    // StartFrame calls this in each frame without multisampling; with nothing to free it returns
    // before touching bindings or the cache.
    if (!msFbo_ && !msColour_ && !msDepth_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (msColour_) glDeleteRenderbuffers(1, &msColour_);
    if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
    msFbo_ = msColour_ = msDepth_ = 0;
    msW_ = msH_ = msSamples_ = 0;
    cache_.valid = false;
}

// Returns 0 when multisampling is off, and otherwise at least 2. With the automatic -1 a graphics
// card gives 4, cut to 2 if the driver's maximum is 2; a request of 1 counts as off.
int GlDevice::SamplesWanted() const {
    int n = picture_.samples;
    if (n < 0) n = software_ ? 0 : 4;  // cheap on a graphics card, not on the CPU
    n = std::min(n, maxSamples_);
    return n > 1 ? n : 0;
}

// Settles the target, its area and scale for the whole frame. Whatever needs them calls it, but
// the first call in a frame does the work and later ones return at once, so a window resized in
// mid-frame cannot change the geometry under draws already made. Present closes the frame.
void GlDevice::StartFrame() {
    if (frameOpen_) return;
    frameOpen_ = true;
    int dw = 0, dh = 0, x = 0, y = 0, w = 0, h = 0;
    plat::GetDrawableSize(dw, dh);
    plat::GetCanvasRect(x, y, w, h);
    // A window without a usable size, for example a minimized one, is treated as being exactly the
    // canvas, which keeps the divisions and viewports below valid.
    if (dw <= 0 || dh <= 0 || w <= 0 || h <= 0) {
        dw = width_, dh = height_;
        x = y = 0, w = width_, h = height_;
    }
    drawableW_ = dw;
    drawableH_ = dh;
    // Turns y from counting down from the top to GL's counting up from the bottom. In a drawable
    // 801 high, a rectangle 600 high at y = 100 starts at 801 - 100 - 600 = 101.
    letterbox_ = Rect{x, dh - y - h, w, h};
    const bool exact = dw == width_ && dh == height_ && x == 0 && y == 0 && w == width_ && h == height_;
    const bool sharp = picture_.sharp;
    const int samples = sharp ? SamplesWanted() : 0;
    // The multisampled buffer has the letterbox area's size, because ResolveMultisample copies it
    // without scaling.
    if (samples > 0 && MakeMultisample(w, h, samples)) {
        target_ = Target::Multisample;
    } else {
        DropMultisample();
        // Drawing straight into the window saves the copy, but needs suitable buffers and either a
        // sharp picture or a window of exactly the canvas size. When multisampling was refused, a
        // sharp picture comes here too.
        target_ = windowUsable_ && (exact || sharp) ? Target::Window : Target::Canvas;
        // better the picture drawn unscaled than none
        if (target_ == Target::Canvas && !MakeCanvas(nullptr)) target_ = Target::Window;
    }
    switch (target_) {
    case Target::Window: area_ = letterbox_; break;
    case Target::Multisample: area_ = Rect{0, 0, w, h}; break;
    case Target::Canvas: area_ = Rect{0, 0, width_, height_}; break;
    }
    // Bars matter during drawing in the window target alone. The other two have buffers without
    // bars, and the window around their picture is blackened when it is copied.
    bars_ = target_ == Target::Window && (x != 0 || y != 0 || w != dw || h != dh);
    barsDirty_ = bars_;
    // A canvas 800 wide in an area 1440 wide gives 1.8. SpriteMinifies uses it to judge shrinking
    // in real pixels instead of canvas pixels.
    scaleX_ = static_cast<float>(area_.w) / width_;
    scaleY_ = static_cast<float>(area_.h) / height_;
    // The target or its viewport may differ from the last frame's, so the next draw has to go
    // through BindTarget.
    cache_.valid = false;
}

void GlDevice::BindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
    glViewport(area_.x, area_.y, area_.w, area_.h);
    // The viewport does not limit glClear, and the scissor does. Without it a coloured clear of
    // the picture would also paint the bars.
    if (bars_) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(area_.x, area_.y, area_.w, area_.h);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Clear compares this with the wanted target to see whether it has to bind again.
    cache_.framebuffer = TargetFramebuffer();
}

GlDevice::~GlDevice() {
    TextureRegistry::ForgetDevice(this);
    for (auto& t : textures_) glDeleteTextures(1, &t->id);
    textures_.clear();
    for (auto& p : programs_)
        if (p.second) glDeleteProgram(p.second->id);
    glDeleteVertexArrays(3, vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (instanceUbo_) glDeleteBuffers(1, &instanceUbo_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    DropMultisample();
    DropKept();
}

// Uploads level 0 and prepares, but does not make, the mip chain. Returns null for empty sizes,
// for fewer than four bytes per pixel, for sizes beyond the driver's limit and when memory runs
// out. The device owns the result; the pointer is valid until ReleaseTexture or the device's end.
Texture* GlDevice::CreateTexture(const Image& image, const TextureOptions& options) {
    if (image.width <= 0 || image.height <= 0 ||
        image.bgra.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width > maxSize || image.height > maxSize) return nullptr;
    // a sheet cut to the rows of cells in use: its top rows (row 0 is on top)
    int keptRows = image.keptRows;
    // An image already cut by the decoder has the right height; otherwise KeptHeight works it out
    // from the sheet and sets keptRows. The rows below are simply not uploaded, as the kept ones
    // come first in memory.
    const int height = keptRows > 0 ? image.height : formats::KeptHeight(image.height, options.sheet, &keptRows);
    int full = 1;
    // Counts the halvings of the longer side down to 1: 256 by 64 gives 9 levels, of which the
    // default options use 5. A request of 0 still gives 1.
    for (int s = std::max(image.width, height); s > 1; s >>= 1) ++full;
    int levels = std::max(1, std::min(options.mipLevels, full));
    auto t = std::make_unique<GlTexture>();
    t->w = image.width;
    t->h = height;
    t->levels = levels;
    t->SetKeptRows(keptRows);
    const uint8_t* px = image.bgra.data();
    const size_t bytes = static_cast<size_t>(image.width) * height * 4;
    t->constant = true;
    // Compares each texel with the first and stops at the first difference, so an ordinary picture
    // costs little. The range ends with the kept rows, since those below are not part of the
    // texture. A constant texture draws by the uniform uTexel, without a texture read.
    for (size_t i = 4; i < bytes && t->constant; i += 4) t->constant = std::memcmp(px, px + i, 4) == 0;
    std::memcpy(t->texel, px, 4);
    glGenTextures(1, &t->id);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The chain is made when a draw first samples the texture shrunk; until
    // then level 0 is all there is (what such a draw would sample anyway).
    // One shrunk for certain has the storage of all its levels from the
    // start, so that the chain fills it in place instead of the driver
    // copying the texture into a larger one then. (The chain itself is still
    // made at that first draw: made at once, the rasterizer samples the
    // texture more slowly, by a tenth of the play frame for the font sheet.)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (options.shrunk && levels > 1 && !t->constant && storage_) {
        glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, image.width, height);
        // Storage made by glTexStorage2D cannot be respecified, so its pixels go in with the Sub
        // call. The packed type read as BGRA matches bytes in the order blue, green, red, alpha on
        // a little-endian machine.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        image.bgra.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     image.bgra.data());
    }
    // Binding the new texture replaced the one the cache knew; without this the next draw could
    // skip a bind it needs.
    cache_.texture = t->id;
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &t->id);
        cache_.texture = 0;
        return nullptr;
    }
    textures_.push_back(std::move(t));
    return textures_.back().get();
}

void GlDevice::ReleaseTexture(Texture* texture) {
    if (!texture) return;
    // Waiting draws still refer to the texture, so they are sent while it exists.
    if (batch_.tex == texture) Flush();
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->get() != texture) continue;
        // The same texture may be bound at several stages, so all eight are searched.
        for (GlTexture*& b : bound_)
            if (b == texture) b = nullptr;
        if (batch_.tex == texture) batch_.tex = nullptr;
        // Both sides of the comparison may just have become null, so the slot is worked out again
        // to keep diffCount_ right.
        Track(kSlotTexture, bound_[0] != batch_.tex);
        // GL may give a deleted name to the next new texture. With the old name left in the cache,
        // that texture would seem bound already and its bind would be skipped.
        if (cache_.texture == (*it)->id) cache_.texture = 0;
        glDeleteTextures(1, &(*it)->id);
        textures_.erase(it);
        return;
    }
}

// Brings GL to the batch's states, making the calls the cache shows to be needed. It also binds
// the texture, which Flush relies on when it makes the mip chain directly afterwards. With an
// invalid cache it binds the target and sampler again and makes the programs forget their
// uniforms.
void GlDevice::ApplyFixedState(const DrawState& s) {
    VertexFormat format = s.format;
    GlCache& c = cache_;
    bool force = !c.valid;
    auto enable = [&](GLenum cap, bool on, bool& cached) {
        if (force || on != cached) {
            if (on) glEnable(cap); else glDisable(cap);
            cached = on;
        }
    };
    if (force) {
        glBindSampler(0, sampler_);
        glActiveTexture(GL_TEXTURE0);
        BindTarget();
        glDepthRange(0.0, 1.0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, instanceUbo_);
        // No program has the name 0, so Flush will make its program current again.
        c.program = 0;
    }
    // Blending
    bool blend = s.rs[static_cast<uint32_t>(RenderState::AlphaBlendEnable)] != 0;
    enable(GL_BLEND, blend, c.blend);
    // The factors have no effect while blending is off, so they are left as they are until it is
    // on.
    if (blend) {
        GLenum sf = BlendFactor(s.rs[static_cast<uint32_t>(RenderState::SrcBlend)]);
        GLenum df = BlendFactor(s.rs[static_cast<uint32_t>(RenderState::DestBlend)]);
        if (force || sf != c.src || df != c.dst) {
            glBlendFunc(sf, df);
            c.src = sf;
            c.dst = df;
        }
    }
    // Depth: no depth buffer means no test and no writes.
    bool zOn = depth_ && s.rs[static_cast<uint32_t>(RenderState::ZEnable)] != ZBuffer::False;
    enable(GL_DEPTH_TEST, zOn, c.depthTest);
    if (zOn) {
        GLenum f = DepthFunc(s.rs[static_cast<uint32_t>(RenderState::ZFunc)]);
        if (force || f != c.depthFunc) {
            glDepthFunc(f);
            c.depthFunc = f;
        }
    }
    // The mask is kept apart from the test. With the depth test off GL writes no depth whatever
    // the mask says, so a device without a depth buffer needs no special case here.
    bool mask = s.rs[static_cast<uint32_t>(RenderState::ZWriteEnable)] != 0;
    if (force || mask != c.depthMask) {
        glDepthMask(mask ? GL_TRUE : GL_FALSE);
        c.depthMask = mask;
    }
    // Culling: the on-screen winding is GL's window winding (no y flip).
    uint32_t cull = s.rs[static_cast<uint32_t>(RenderState::CullMode)];
    bool cullOn = cull == Cull::CW || cull == Cull::CCW;
    enable(GL_CULL_FACE, cullOn, c.cull);
    if (cullOn) {
        // Direct3D names the winding to remove and GL the winding that is in front. Culling
        // counterclockwise triangles thus means clockwise ones are the front, with GL_BACK
        // removed.
        GLenum ff = cull == Cull::CCW ? GL_CW : GL_CCW;  // the front faces are the ones kept
        if (force || ff != c.frontFace) {
            glFrontFace(ff);
            glCullFace(GL_BACK);
            c.frontFace = ff;
        }
    }
    uint32_t fill = s.rs[static_cast<uint32_t>(RenderState::FillMode)];
    // Direct3D's 1 is points and 2 wireframe; solid (3) and unknown values fill.
    GLenum pm = fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL;
    if (force || pm != c.polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, pm);
        c.polygonMode = pm;
    }
    // Texture and sampler
    GLuint tex = s.tex ? s.tex->id : 0;
    if (force || tex != c.texture) {
        glBindTexture(GL_TEXTURE_2D, tex);
        c.texture = tex;
    }
    // An untextured draw reads no sampler, so its filter and wrap states are not sent; they follow
    // with the next textured one.
    if (tex) {
        const uint32_t* st = s.st0;
        GLint ws = AddressMode(st[static_cast<uint32_t>(StageState::AddressU)]);
        GLint wt = AddressMode(st[static_cast<uint32_t>(StageState::AddressV)]);
        GLint mag = st[static_cast<uint32_t>(StageState::MagFilter)] == MagFilter::Linear ? GL_LINEAR : GL_NEAREST;
        GLint minf = MinFilterMode(st[static_cast<uint32_t>(StageState::MinFilter)],
                                   st[static_cast<uint32_t>(StageState::MipFilter)]);
        if (force || ws != c.wrapS) glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, c.wrapS = ws);
        if (force || wt != c.wrapT) glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, c.wrapT = wt);
        if (force || mag != c.magF) glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, c.magF = mag);
        if (force || minf != c.minF) glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, c.minF = minf);
    }
    GLuint vao = vao_[format == VertexFormat::Mesh ? 0 : format == VertexFormat::Quad ? 1 : 2];
    if (force || vao != c.vao) {
        glBindVertexArray(vao);
        c.vao = vao;
    }
    if (force) {
        // a fresh cache: every uniform is sent again
        for (auto& p : programs_)
            if (p.second) p.second->Forget();
    }
    c.valid = true;
}

// Computes the inverse transpose of the upper 3x3 part, which keeps normals perpendicular under
// uneven scaling. It also scales them: a world enlarged by 2 has cofactors of 4 and a determinant
// of 8, so normals come out at length 0.5 unless NormalizeNormals is on.
void NormalMatrix(const Matrix& m, float out[9]) {
    float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A flattened matrix has no inverse. Dividing by 1 keeps the cofactors and avoids infinities
    // in the shader.
    if (det == 0) det = 1;
    float inv = 1.0f / det;
    // inverse(M)[r][c] = cofactor[c][r] / det; n' = n * inverse(M)^T, so
    // n'_j = sum_k n_k * inverse(M)[j][k] = sum_k n_k * cof[k][j] / det.
    float cof[3][3] = {{A, B, C},
                       {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                       {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    // GLSL: n' = N * n with N column-major; N[col k][row j] = cof[k][j] / det.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) out[k * 3 + j] = cof[k][j] * inv;
}

// W*V*P, W*V and the normal matrix of one world, as the shader takes them.
struct WorldMatrices {
    Matrix wvp, wv;
    float normal[9];
};
WorldMatrices MatricesOf(const Matrix& world, const Matrix& view, const Matrix& projection) {
    WorldMatrices m;
    // With row vectors the first transform stands on the left: world, then view, then projection.
    // The order of the two products must not be swapped.
    m.wv = MatrixMultiply(world, view);
    m.wvp = MatrixMultiply(m.wv, projection);
    NormalMatrix(m.wv, m.normal);
    return m;
}

void GlDevice::SendTransforms(Program& p, const DrawState& s) {
    // The programs keep their uniforms between uses, so matrices already sent to this one are
    // neither multiplied nor sent again.
    if (p.appliedTValid && std::memcmp(p.appliedT, s.t, sizeof p.appliedT) == 0) return;
    for (int i = 0; i < 3; ++i) p.appliedT[i] = s.t[i];
    p.appliedTValid = true;
    WorldMatrices m = MatricesOf(s.t[0], s.t[1], s.t[2]);
    // GL_FALSE leaves the matrix untransposed: its rows arrive as GLSL columns, so the shader's M
    // * v equals Direct3D's v * M.
    glUniformMatrix4fv(p.u.wvp, 1, GL_FALSE, &m.wvp.m[0][0]);
    glUniformMatrix4fv(p.u.wv, 1, GL_FALSE, &m.wv.m[0][0]);
    glUniformMatrix3fv(p.u.normalMat, 1, GL_FALSE, m.normal);
}

// Sends the values the current program lacks. Sprites skip the matrices and the lighting, which
// their shader does not read. The program must be in use already, since glUniform calls go to the
// active one.
void GlDevice::ApplyUniforms(Program& p, const DrawState& s, bool instanced) {
    bool transformed = s.format != VertexFormat::Sprite;
    bool lit = transformed && s.rs[static_cast<uint32_t>(RenderState::Lighting)] != 0;
    if (transformed) {
        if (instanced) {
            // one block of matrices per instance: wvp, wv, normal (std140 columns of four)
            std::vector<float> block(batchWorlds_.size() * 48, 0.0f);
            for (size_t i = 0; i < batchWorlds_.size(); ++i) {
                WorldMatrices m = MatricesOf(batchWorlds_[i], s.t[1], s.t[2]);
                float* at = &block[i * 48];
                std::memcpy(at, &m.wvp.m[0][0], 64);
                std::memcpy(at + 16, &m.wv.m[0][0], 64);
                // Each normal column is padded to four floats and they start at floats 32, 36 and
                // 40, where the shader's mat4 has its first three columns. The rest stays 0 and is
                // cut off by mat3().
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r) at[32 + c * 4 + r] = m.normal[c * 3 + r];
            }
            glBindBuffer(GL_UNIFORM_BUFFER, instanceUbo_);
            // New storage on each use, so that a draw still reading the previous matrices does not
            // hold this one up.
            glBufferData(GL_UNIFORM_BUFFER, kMaxInstances * 3 * sizeof(Matrix), nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(block.size() * sizeof(float)),
                            block.data());
        } else {
            SendTransforms(p, s);
        }
        if (lit) {
            LightKey key;
            // Clears the padding as well, because the whole struct is compared by bytes below.
            std::memset(static_cast<void*>(&key), 0, sizeof key);
            key.mat = s.mat;
            key.light = s.light0;
            // The view is part of the key because the light's direction is sent in camera space: a
            // turning camera changes it though the light stands still.
            key.view = s.t[1];
            key.on = s.light0On;
            key.ambient = s.rs[static_cast<uint32_t>(RenderState::Ambient)];
            key.flags[0] = s.rs[static_cast<uint32_t>(RenderState::SpecularEnable)];
            key.flags[1] = s.rs[static_cast<uint32_t>(RenderState::LocalViewer)];
            key.flags[2] = s.rs[static_cast<uint32_t>(RenderState::NormalizeNormals)];
            if (!p.appliedLightValid || std::memcmp(&key, &p.appliedLight, sizeof key) != 0) {
                std::memcpy(static_cast<void*>(&p.appliedLight), &key, sizeof key);
                p.appliedLightValid = true;
                const Material& m = s.mat;
                glUniform4f(p.u.matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
                glUniform4f(p.u.matAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
                glUniform4f(p.u.matSpecular, m.specular.r, m.specular.g, m.specular.b, m.specular.a);
                glUniform4f(p.u.matEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
                glUniform1f(p.u.power, m.power);
                float amb[4];
                ColourToVec(s.rs[static_cast<uint32_t>(RenderState::Ambient)], amb);
                glUniform3f(p.u.globalAmbient, amb[0], amb[1], amb[2]);
                const Light& l = s.light0;
                // The light's uniforms are read only in variants with the light on, so nothing is
                // sent for an unlit scene light.
                if (s.light0On) {
                    // Towards the light in camera space: -normalize(dir * View).
                    const Matrix& v = s.t[1];
                    // Only the rotation part of the view is used; a direction must not be moved by
                    // the translation in the fourth row.
                    float dx = l.direction.x * v.m[0][0] + l.direction.y * v.m[1][0] + l.direction.z * v.m[2][0];
                    float dy = l.direction.x * v.m[0][1] + l.direction.y * v.m[1][1] + l.direction.z * v.m[2][1];
                    float dz = l.direction.x * v.m[0][2] + l.direction.y * v.m[1][2] + l.direction.z * v.m[2][2];
                    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
                    // A direction of zero length is left as it is instead of being divided by 0;
                    // the diffuse term then comes out as 0.
                    if (len > 0) {
                        dx /= len, dy /= len, dz /= len;
                    }
                    glUniform3f(p.u.lightDir, -dx, -dy, -dz);
                    glUniform3f(p.u.lightDiffuse, l.diffuse.r, l.diffuse.g, l.diffuse.b);
                    glUniform3f(p.u.lightSpecular, l.specular.r, l.specular.g, l.specular.b);
                    glUniform3f(p.u.lightAmbient, l.ambient.r, l.ambient.g, l.ambient.b);
                }
            }
        }
    }
    Color tf = s.rs[static_cast<uint32_t>(RenderState::TextureFactor)];
    if (!p.tfactorSet || tf != p.tfactor) {
        float v[4];
        ColourToVec(tf, v);
        glUniform4f(p.u.tfactor, v[0], v[1], v[2], v[3]);
        p.tfactor = tf;
        p.tfactorSet = true;
    }
    // Direct3D's alpha reference is a byte, so higher bits are dropped: 0x180 counts as 128. It
    // stays on the scale of 0 to 255 that the shader rounds its alpha to.
    float ar = static_cast<float>(s.rs[static_cast<uint32_t>(RenderState::AlphaRef)] & 255);
    if (ar != p.alphaRef) glUniform1f(p.u.alphaRef, p.alphaRef = ar);
    // The location is -1 in variants that sample the texture, where the linker removed uTexel, so
    // they skip the packing and comparing.
    if (p.u.texel >= 0 && s.tex && s.tex->constant) {
        const uint8_t* t = s.tex->texel;  // B, G, R, A
        uint32_t packed = t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24;
        if (!p.texelSet || packed != p.texel) {
            // The texel is stored blue first and the shader expects red first, hence the indices
            // 2, 1, 0, 3.
            glUniform4ui(p.u.texel, t[2], t[1], t[0], t[3]);
            p.texel = packed;
            p.texelSet = true;
        }
    }
}

// Writes into the bound buffer without waiting for the GPU. That is correct only if no queued draw
// reads the range, which Stream ensures by moving forward and renewing the storage. If mapping
// fails, glBufferSubData does the same job with GL's own synchronization.
void WriteUnsynchronized(GLenum target, size_t at, size_t bytes, const void* data) {
    void* p = glMapBufferRange(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!p) {
        glBufferSubData(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
        return;
    }
    std::memcpy(p, data, bytes);
    glUnmapBuffer(target);
}

// Appends one batch's vertices and indices to the streaming buffers and returns where they went.
// The vertex position is rounded up to whole vertices: with a stride of 24, position 100 becomes
// 120 and the base vertex 5. The right vertex array must be bound before, because the index buffer
// is reached through it.
bool GlDevice::Stream(const void* vertices, size_t vbytes, size_t stride, const uint16_t* indices, size_t ibytes,
                      GLint* baseVertex, size_t* indexOffset) {
    // Vertices: at a multiple of the stride so that a base vertex reaches them.
    size_t vpos = (vboPos_ + stride - 1) / stride * stride;
    // A batch larger than the buffer makes it grow to at least double. Setting the position to the
    // end guarantees that the next test allocates the new size.
    if (vbytes > vboSize_) {
        vboSize_ = std::max(vbytes, vboSize_ * 2);
        vpos = vboSize_;  // forces the orphaning below
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vpos + vbytes > vboSize_) {
        // Respecifying the storage detaches the old memory, which the driver keeps until the draws
        // reading it are done. The buffer's name stays, so the vertex arrays still point to it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize_), nullptr, GL_STREAM_DRAW);
        vpos = 0;
    }
    // Written where no queued draw reads (the buffer is renewed when it
    // wraps), so the driver need not wait for the draws in flight.
    WriteUnsynchronized(GL_ARRAY_BUFFER, vpos, vbytes, vertices);
    vboPos_ = vpos + vbytes;
    *baseVertex = static_cast<GLint>(vpos / stride);

    // Rounds up to a multiple of 4, more than 16-bit indices need: an odd triangle of 6 bytes is
    // followed at 8.
    size_t ipos = (iboPos_ + 3) & ~static_cast<size_t>(3);
    if (ibytes > iboSize_) {
        iboSize_ = std::max(ibytes, iboSize_ * 2);
        ipos = iboSize_;
    }
    // the element buffer belongs to the bound vertex array (all share ibo_)
    if (ipos + ibytes > iboSize_) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboSize_), nullptr, GL_STREAM_DRAW);
        ipos = 0;
    }
    WriteUnsynchronized(GL_ELEMENT_ARRAY_BUFFER, ipos, ibytes, indices);
    iboPos_ = ipos + ibytes;
    *indexOffset = ipos;
    return true;
}

// Copies the whole current state, so from here on the setters compare against it and all
// differences are cleared. The vectors of vertices and indices are not touched: Flush has emptied
// them just before.
void GlDevice::BeginBatch(VertexFormat format) {
    batch_.format = format;
    batch_.tex = bound_[0];
    std::memcpy(batch_.rs, rs_, sizeof batch_.rs);
    std::memcpy(batch_.st0, stages_[0], sizeof batch_.st0);
    for (int i = 0; i < 3; ++i) batch_.t[i] = transforms_[i];
    batch_.mat = material_;
    batch_.light0 = lights_[0];
    batch_.light0On = lightOn_[0] ? 1 : 0;
    std::memset(diff_, 0, sizeof diff_);
    diffCount_ = 0;
    batchDraws_ = 0;
    batchWorlds_.clear();
    batchMinified_ = false;
}

// Whether a pre-transformed draw shows its texture shrunk anywhere: texels
// per pixel above one along either screen axis (where a mip chain is
// sampled). The vertices are in canvas pixels; the picture has sx x sy of
// its own pixels to each of them.
bool SpriteMinifies(const SpriteVertex* v, const uint16_t* indices, uint32_t indexCount, int tw, int th, float sx,
                    float sy) {
    // Solves each triangle for how far u and v move, in texels, per pixel to the right and per
    // pixel down. A texture 64 texels wide shown over 32 canvas pixels moves 2 per pixel and
    // counts as shrunk; at a picture scale of 2 it moves 1 and does not. One shrunk triangle is
    // enough.
    for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
        const SpriteVertex &a = v[indices[i]], &b = v[indices[i + 1]], &c = v[indices[i + 2]];
        if (a.rhw != 1.0f || b.rhw != 1.0f || c.rhw != 1.0f) return true;  // not flat: assume so
        float dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - a.x, dy2 = c.y - a.y;
        float det = dx1 * dy2 - dx2 * dy1;
        if (det == 0) continue;  // covers no pixel
        float du1 = (b.u - a.u) * tw, du2 = (c.u - a.u) * tw;
        float dv1 = (b.v - a.v) * th, dv2 = (c.v - a.v) * th;
        float dudx = (du1 * dy2 - du2 * dy1) / det, dudy = (du2 * dx1 - du1 * dx2) / det;
        float dvdx = (dv1 * dy2 - dv2 * dy1) / det, dvdy = (dv2 * dx1 - dv1 * dx2) / det;
        float rho2 = std::max((dudx * dudx + dvdx * dvdx) / (sx * sx), (dudy * dudy + dvdy * dvdy) / (sy * sy));
        // The small margin keeps rounding errors from making a chain for sprites drawn at their
        // exact size. Both sides are squares, which saves the root.
        if (rho2 > 1.0001f * 1.0001f) return true;
    }
    return false;
}

HResult GlDevice::DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount) {
    size_t stride = 0;
    if (HResult bad = gfxstate::CheckTriangleList(format, vertices, vertexCount, indices, indexCount, &stride);
        Failed(bad))
        return bad;
    // Counts accepted draws; glDraws counts what Flush makes of them, so the two show how much was
    // joined.
    ++frameStats_.draws;
    // The scale used by SpriteMinifies belongs to the frame, so the frame has to be open before
    // the vertices are looked at.
    StartFrame();
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    const size_t vbytes = stride * vertexCount;
    // No indices waiting means no batch, whatever state the batch still holds from before.
    bool open = !batchIndices_.empty() && format == batch_.format;
    bool same = open && diffCount_ == 0;
    // Joined indices stay 16 bits wide, so a batch can reach 65536 vertices, numbered 0 to 65535.
    // A draw over 1 MB of vertices on its own is not refused: it starts a batch of its own and
    // Stream enlarges the buffer.
    bool fits = batchVertexCount_ + vertexCount <= 65536 && batchVertices_.size() + vbytes <= (1u << 20);
    // The same geometry again with only the world changed: one more instance.
    bool instance = open && format != VertexFormat::Sprite && diffCount_ == 1 && diff_[kSlotWorld] &&
                    (batchDraws_ == 1 || !batchWorlds_.empty()) &&
                    static_cast<int>(batchWorlds_.size()) < kMaxInstances && batchVertices_.size() == vbytes &&
                    batchIndices_.size() == indexCount && std::memcmp(batchVertices_.data(), bytes, vbytes) == 0 &&
                    std::memcmp(batchIndices_.data(), indices, indexCount * sizeof(uint16_t)) == 0;
    if (instance) {
        // The first draw's world was kept in the batch state so far. The second draw makes the
        // list two long, and later ones add one each, up to kMaxInstances. Vertices and indices
        // stay stored once.
        if (batchWorlds_.empty()) batchWorlds_.push_back(batch_.t[0]);
        batchWorlds_.push_back(transforms_[0]);
        // the batch's world follows the latest instance, so that the next
        // draw in the same world counts as unchanged
        batch_.t[0] = transforms_[0];
        Track(kSlotWorld, false);
        ++batchDraws_;
        return kOk;
    }
    // Starts a new batch when anything but the instance case differs. Instances cannot take
    // further geometry, even in an unchanged state, because it would be repeated for each of their
    // worlds.
    if (!(same && fits && batchWorlds_.empty())) {
        Flush();
        BeginBatch(format);
    }
    // Looks at the batch's texture after a new batch may have begun, so it is the one this draw
    // uses. One shrunk sprite settles the matter for the batch.
    if (format == VertexFormat::Sprite && !batchMinified_ && NeedsMips(batch_.tex, batch_.st0))
        batchMinified_ = SpriteMinifies(static_cast<const SpriteVertex*>(vertices), indices, indexCount,
                                        batch_.tex->w, batch_.tex->h, scaleX_, scaleY_);
    batchVertices_.insert(batchVertices_.end(), bytes, bytes + vbytes);
    // The joined draws share one vertex array, so indices are moved by the number of vertices
    // before them: a quad added after 4 vertices turns 0, 1, 2 into 4, 5, 6. The first draw has
    // base 0 and is copied unchanged.
    uint16_t base = static_cast<uint16_t>(batchVertexCount_);
    size_t at = batchIndices_.size();
    batchIndices_.resize(at + indexCount);
    if (base == 0)
        std::memcpy(&batchIndices_[at], indices, indexCount * sizeof(uint16_t));
    else
        for (uint32_t i = 0; i < indexCount; ++i) batchIndices_[at + i] = static_cast<uint16_t>(indices[i] + base);
    batchVertexCount_ += vertexCount;
    ++batchDraws_;
    return kOk;
}

// Turns the batch into one GL draw and empties it. Anything that depends on drawing order, such as
// clears, copies, reads and the swap, calls it first. It works from the batch's own state, not
// from what has been set since.
void GlDevice::Flush() {
    if (batchIndices_.empty()) return;
    const DrawState& st = batch_;
    size_t stride = st.format == VertexFormat::Quad     ? sizeof(QuadVertex)
                    : st.format == VertexFormat::Sprite ? sizeof(SpriteVertex)
                                                         : sizeof(MeshVertex);
    bool instanced = batchWorlds_.size() > 1;
    Program* program = ProgramFor(KeyOf(st, instanced));
    // If the shader could not be made the batch is dropped: it is emptied below all the same, so
    // later draws do not pile up behind it.
    if (program) {
        StartFrame();
        ApplyFixedState(st);
        if (cache_.program != program->id) {
            glUseProgram(program->id);
            cache_.program = program->id;
        }
        // A texture gets its mip chain the first time it is drawn where the
        // chain is sampled: in the scene (minified somewhere, as good as
        // certain) or as a sprite shown smaller than its texels.
        if (NeedsMips(st.tex, st.st0) && (st.format != VertexFormat::Sprite || batchMinified_)) {
            // The limit is raised first because glGenerateMipmap fills levels up to it. Both calls
            // act on the texture that ApplyFixedState has bound.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, st.tex->levels - 1);
            glGenerateMipmap(GL_TEXTURE_2D);
            st.tex->mipsBuilt = true;
        }
        ApplyUniforms(*program, st, instanced);
        GLint base = 0;
        size_t ioff = 0;
        // Comes after ApplyFixedState, which bound the vertex array whose element buffer Stream
        // writes to.
        Stream(batchVertices_.data(), batchVertices_.size(), stride, batchIndices_.data(),
               sizeof(uint16_t) * batchIndices_.size(), &base, &ioff);
        ++frameStats_.glDraws;
        if (instanced)
            glDrawElementsInstancedBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(batchIndices_.size()),
                                              GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(ioff),
                                              static_cast<GLsizei>(batchWorlds_.size()), base);
        else
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(batchIndices_.size()), GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(ioff), base);
    }
    batchVertices_.clear();
    batchIndices_.clear();
    batchVertexCount_ = 0;
    batchDraws_ = 0;
    batchWorlds_.clear();
}

HResult GlDevice::Clear(uint32_t flags, Color colour, float z) {
    // Draws issued before the clear must land before it, or they would appear on top of the
    // cleared picture.
    Flush();
    StartFrame();
    if (!cache_.valid || cache_.framebuffer != TargetFramebuffer()) {
        BindTarget();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Asking for depth alone on a device without a depth buffer is an error; together with the
    // colour, the depth part is ignored and the colour cleared.
    if ((flags & ClearFlag::ZBuffer) && !depth_ && !(flags & ClearFlag::Target)) return kInvalidArg;
    // A black clear of the picture may as well take the bars with it: one
    // clear of the whole window instead of the area's and the bars' apart.
    const bool whole = bars_ && barsDirty_ && (flags & ClearFlag::Target) && (colour & 0xFFFFFFu) == 0;
    GLbitfield bits = 0;
    if (flags & ClearFlag::Target) {
        float c[4];
        ColourToVec(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & ClearFlag::ZBuffer) && depth_) {
        // The clear value is held within 0 to 1, the range of the depth buffer.
        glClearDepth(std::min(1.0f, std::max(0.0f, z)));
        // the clear writes depth whatever the write state says
        glDepthMask(GL_TRUE);
        cache_.depthMask = true;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits && whole) {
        // The bars are present here, so the scissor was on and is put back for the following
        // draws. With the bars marked as done, ShowPicture will not clear them again.
        glDisable(GL_SCISSOR_TEST);
        glClear(bits);
        glEnable(GL_SCISSOR_TEST);
        barsDirty_ = false;
    } else if (bits) {
        glClear(bits);
    }
    return kOk;
}

void GlDevice::ShowPicture() {
    switch (target_) {
    case Target::Canvas: ShowCanvas(); break;
    case Target::Multisample: ResolveMultisample(); break;
    case Target::Window:
        if (barsDirty_) ClearBars();
        break;
    }
}

void GlDevice::ShowCanvas() {
    // Copies the finished canvas to the window. The scissor is turned off because it would cut
    // both the clear and the blit.
    if (target_ != Target::Canvas || !fbo_) return;
    const Rect& r = letterbox_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableW_, drawableH_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Equal sizes are copied texel by texel; any other size is smoothed while scaling.
    bool exact = r.w == width_ && r.h == height_;
    glBlitFramebuffer(0, 0, width_, height_, r.x, r.y, r.x + r.w, r.y + r.h, GL_COLOR_BUFFER_BIT,
                      exact ? GL_NEAREST : GL_LINEAR);
    cache_.valid = false;
}

void GlDevice::ResolveMultisample() {
    if (target_ != Target::Multisample || !msFbo_) return;
    const Rect& r = letterbox_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A picture that fills the drawable overwrites all of it, so clearing is worth it only with
    // bars.
    if (r.x != 0 || r.y != 0 || r.w != drawableW_ || r.h != drawableH_) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    // GL allows a multisampled blit only between rectangles of the same size, so source and
    // destination both use msW_ by msH_. The samples are averaged during this copy.
    glBlitFramebuffer(0, 0, msW_, msH_, r.x, r.y, r.x + msW_, r.y + msH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    cache_.valid = false;
}

void GlDevice::ClearBars() {
    const Rect& a = area_;
    // Left and right strips over the full height, then the strips below and above the picture. In
    // a drawable of 1000 by 600 with an area 800 wide at x = 100, the sides are 100 wide each and
    // the other two have no height and are skipped.
    const Rect bars[4] = {{0, 0, a.x, drawableH_},
                          {a.x + a.w, 0, drawableW_ - a.x - a.w, drawableH_},
                          {a.x, 0, a.w, a.y},
                          {a.x, a.y + a.h, a.w, drawableH_ - a.y - a.h}};
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    for (const Rect& b : bars) {
        if (b.w <= 0 || b.h <= 0) continue;
        glScissor(b.x, b.y, b.w, b.h);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    barsDirty_ = false;
    // The scissor rectangle is now that of the last bar, so the next draw must set up the target
    // again.
    cache_.valid = false;
}

// Reads from the bound read framebuffer. GL delivers the bottom row first and an Image starts at
// the top, so rows are copied in reverse: with h = 600, row 0 comes from row 599.
void ReadBack(int x, int y, int w, int h, Image& out) {
    out.width = w;
    out.height = h;
    out.bgra.resize(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> tmp(out.bgra.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, tmp.data());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&out.bgra[row * y], &tmp[row * (h - 1 - y)], row);
}

bool GlDevice::Keep() {
    // The queued draws belong to the picture as drawn so far, so they go in before it is copied.
    Flush();
    StartFrame();
    const Rect a = area_;
    // A kept picture of another size cannot take the copy one to one, so it is replaced; one of
    // the right size is overwritten without new allocations.
    if (kept_ && (kept_->w != a.w || kept_->h != a.h)) DropKept();
    if (!kept_) {
        auto t = std::make_unique<GlTexture>();
        t->w = a.w;
        t->h = a.h;
        glGenTextures(1, &t->id);
        glBindTexture(GL_TEXTURE_2D, t->id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, a.w, a.h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        cache_.texture = t->id;
        glGenFramebuffers(1, &keptFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, keptFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->id, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        cache_.valid = false;
        // Handing it to textures_ lets ReleaseTexture delete it like any other texture. It is done
        // before the check, so DropKept can clean up a failed attempt too.
        textures_.push_back(std::move(t));
        kept_ = textures_.back().get();
        if (!complete || glGetError() != GL_NO_ERROR) {
            DropKept();
            return false;
        }
    }
    // copied as it is (a multisampled picture resolved)
    glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetFramebuffer());
    // The window has several buffers, and the picture not yet swapped is in the back one.
    if (target_ == Target::Window) glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFbo_);
    // The scissor would clip the copy, since it applies to the framebuffer drawn into.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(a.x, a.y, a.x + a.w, a.y + a.h, 0, 0, a.w, a.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    cache_.valid = false;
    return glGetError() == GL_NO_ERROR;
}

bool GlDevice::ShowKept() {
    StartFrame();
    // The area decides, not the window: after a resize the kept picture no longer matches pixel
    // for pixel and the caller has to draw the scene again.
    if (!kept_ || kept_->w != area_.w || kept_->h != area_.h) return false;
    // Drawn as a sprite over the whole canvas, unblended, point sampled:
    // each picture pixel's centre falls on the centre of its own texel.
    const uint32_t* rs = rs_;
    const RenderState states[] = {RenderState::ZEnable,        RenderState::ZWriteEnable,   RenderState::AlphaBlendEnable,
                                  RenderState::AlphaTestEnable, RenderState::CullMode,       RenderState::Lighting,
                                  RenderState::SpecularEnable,  RenderState::FillMode};
    const uint32_t values[] = {ZBuffer::False, 0, 0, 0, Cull::None, 0, 0, 3};
    const StageState stageStates[] = {StageState::ColorOp,  StageState::ColorArg1, StageState::AlphaOp,
                                      StageState::AlphaArg1, StageState::AddressU,  StageState::AddressV,
                                      StageState::MagFilter, StageState::MinFilter, StageState::MipFilter};
    const uint32_t stageValues[] = {TexOp::SelectArg1, TexArg::Texture,   TexOp::SelectArg1,
                                    TexArg::Texture,   TexAddress::Clamp, TexAddress::Clamp,
                                    MagFilter::Point,  MinFilter::Point,  MipFilter::None};
    uint32_t saved[8], savedStage[9];
    for (int i = 0; i < 8; ++i) {
        // Reads the current value before replacing it, so the caller's states can be put back.
        // They go through the normal setters, which keeps the tracking of batch differences right.
        saved[i] = rs[static_cast<uint32_t>(states[i])];
        SetRenderState(states[i], values[i]);
    }
    for (int i = 0; i < 9; ++i) {
        savedStage[i] = stages_[0][static_cast<uint32_t>(stageStates[i])];
        SetTextureStageState(0, stageStates[i], stageValues[i]);
    }
    GlTexture* savedTexture = bound_[0];
    SetTexture(0, kept_);
    // Whole numbers are pixel centres, so the canvas reaches from -0.5 to 799.5 for a width of
    // 800. The shader adds the half pixel back and gets exactly -1 and 1.
    const float l = -0.5f, t = -0.5f, r = width_ - 0.5f, b = height_ - 0.5f;
    // The bottom corners have v = 0, because the kept texture has its bottom row first, unlike
    // pictures uploaded from images.
    const SpriteVertex v[4] = {{l, b, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                               {r, b, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
                               {l, t, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1},
                               {r, t, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}};
    static const uint16_t kQuad[6] = {2, 3, 0, 1, 0, 3};
    // Only queued here. The batch has copied the states by the time the call returns, so restoring
    // the caller's values below does not alter it.
    DrawIndexedTriangles(VertexFormat::Sprite, v, 4, kQuad, 6);
    SetTexture(0, savedTexture);
    for (int i = 0; i < 9; ++i) SetTextureStageState(0, stageStates[i], savedStage[i]);
    for (int i = 0; i < 8; ++i) SetRenderState(states[i], saved[i]);
    return true;
}

void GlDevice::DropKept() {
    if (keptFbo_) {
        Flush();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &keptFbo_);
        keptFbo_ = 0;
        cache_.valid = false;
    }
    if (kept_) {
        GlTexture* t = kept_;
        // Cleared before the release, so the member does not point to a deleted texture.
        kept_ = nullptr;
        ReleaseTexture(t);
    }
}

bool GlDevice::ReadCanvas(Image& out) {
    Flush();
    StartFrame();
    Rect r = area_;
    if (target_ == Target::Multisample) {
        // the samples are read resolved, from where Present puts them
        ResolveMultisample();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        // The resolved picture lies in the window at the letterbox position, while area_ starts at
        // 0, 0 in the multisampled buffer. The size is the same in both.
        r = Rect{letterbox_.x, letterbox_.y, msW_, msH_};
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetFramebuffer());
        if (target_ == Target::Window) glReadBuffer(GL_BACK);
    }
    ReadBack(r.x, r.y, r.w, r.h, out);
    cache_.valid = false;
    return glGetError() == GL_NO_ERROR;
}

// Composes the window as Present would, then reads the whole drawable, bars included. It fails
// when the window has no size, leaving the image as it was.
bool GlDevice::ReadWindow(Image& out) {
    Flush();
    StartFrame();
    ShowPicture();
    int dw = 0, dh = 0;
    plat::GetDrawableSize(dw, dh);
    if (dw <= 0 || dh <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    ReadBack(0, 0, dw, dh, out);
    cache_.valid = false;
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

// Returns null when no context is current, when it offers less than desktop OpenGL 3.3, or when
// Init fails, with the reason in *error if given. The OpenGL version is asked only after the
// context check, since the query needs a current context.
std::unique_ptr<Device> CreateGlDevice(bool depthBuffer, std::string* error) {
    if (!SDL_GL_GetCurrentContext()) {
        if (error) *error = "no OpenGL context is current";
        return nullptr;
    }
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        if (error) *error = "OpenGL 3.3 is not available";
        return nullptr;
    }
    // 800 by 600 is the starting value and also replaces an empty client size, as the size is
    // divided by later.
    int w = 800, h = 600;
    plat::GetClientSize(w, h);
    if (w <= 0 || h <= 0) w = 800, h = 600;
    auto d = std::make_unique<GlDevice>(depthBuffer, w, h);
    if (!d->Init(error)) return nullptr;
    return d;
}

bool GetDeviceStats(Device& device, DeviceStats& out) {
    // The cast by reference's address gives null for another kind of device, which is how these
    // functions tell callers that they do not apply.
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    out = gl->LastStats();
    return true;
}

void FinishDrawing(Device& device) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return;
    gl->Flush();
    // glFinish blocks until the GPU is done. The flush before it is needed because draws still in
    // the batch are unknown to GL.
    glFinish();
}

int TextureLevelsMade(Device& device, Texture* texture) {
    if (!dynamic_cast<GlDevice*>(&device)) return 0;
    auto* t = dynamic_cast<GlTexture*>(texture);
    if (!t) return 0;
    // The chain is made in one go, so the answer is either the planned number of levels or 1.
    return t->mipsBuilt ? t->levels : 1;
}

bool ReadCanvasPixels(Device& device, Image& out) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    return gl->ReadCanvas(out);
}

bool ReadWindowPixels(Device& device, Image& out) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    return gl->ReadWindow(out);
}

void SetPictureOptions(Device& device, const PictureOptions& options) {
    if (auto* gl = dynamic_cast<GlDevice*>(&device)) gl->SetPicture(options);
}

bool GetPictureSize(Device& device, int& width, int& height, int* samples) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    gl->PictureSize(width, height, samples);
    return true;
}

bool KeepPicture(Device& device) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    return gl && gl->Keep();
}

bool ShowKeptPicture(Device& device) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    return gl && gl->ShowKept();
}

void DropKeptPicture(Device& device) {
    if (auto* gl = dynamic_cast<GlDevice*>(&device)) gl->DropKept();
}

bool OnSoftwareRasterizer(Device& device) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    return gl && gl->Software();
}
