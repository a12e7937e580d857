// The OpenGL 3.3 device: Direct3D 7's fixed-function pipeline, as the game
// uses it, emulated with one shader program. It draws into an offscreen
// canvas of the creation size; Present shows the canvas letterboxed in the
// window and swaps.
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
#include <cstring>

#include "platform/gfx.h"
#include "platform/gfx_state.h"
#include "platform/mesh_registry.h"
#include "platform/window.h"

namespace {

// The vertex stage has two paths. Pre-transformed vertices arrive in pixels: at width 800, x = 0
// becomes (0 + 0.5) * 2 / 800 - 1, which lands at window x 0.5, the centre of the first pixel.
// Multiplying by w = 1 / rhw makes GL interpolate with perspective; an rhw of 0 counts as w = 1.
// Other vertices go through uWVP and get the same half pixel as c.w / uTarget. The lit colours are
// clamped here, before interpolation, so the fragment stage gets colours in 0..1.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aUV;

uniform int uMode;       // 0: transformed, 1: pre-transformed (x, y pixels, z, rhw)
uniform vec2 uTarget;    // render target size
uniform mat4 uWVP;
uniform mat4 uWV;
uniform mat3 uNormalMat;
uniform int uLighting;
uniform ivec4 uSrc;      // diffuse, specular, ambient, emissive: 0 material, 1 vertex diffuse, 2 vertex specular
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatSpecular;
uniform vec4 uMatEmissive;
uniform float uPower;
uniform vec3 uGlobalAmbient;
uniform int uLightOn;
uniform vec3 uLightDir;  // towards the light, camera space, unit length
uniform vec3 uLightDiffuse;
uniform vec3 uLightSpecular;
uniform vec3 uLightAmbient;
uniform ivec3 uFlags;    // specular enable, local viewer, normalize normals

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

// The fragment stage combines the texture with the interpolated colours as stage 0 asks. Op 1
// turns the stage off, and an op without a branch in Combine multiplies its arguments. Ops 5 to 7
// saturate: 0.8 * 0.8 * 2 gives 1, not 1.28. The alpha test compares whole steps of 0..255, so
// alpha 0.25 becomes floor(64.25) = 64 before it meets uAlphaRef; without the rounding the
// equality tests would hardly ever match. Specular is added after the texture, so the texture does
// not darken it.
const char* kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vUV;
uniform sampler2D uTex;
uniform int uHasTex;
uniform ivec3 uColorOp;  // op, arg1, arg2
uniform ivec3 uAlphaOp;
uniform vec4 uTFactor;
uniform int uAddSpecular;
uniform int uAlphaFunc;  // 8 (always) when the alpha test is off
uniform float uAlphaRef;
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
        vec4 t = texture(uTex, vUV);
        res.rgb = Combine(uColorOp.x, Arg(uColorOp.y, t), Arg(uColorOp.z, t)).rgb;
        if (uAlphaOp.x != 1) res.a = Combine(uAlphaOp.x, Arg(uAlphaOp.y, t), Arg(uAlphaOp.z, t)).a;
    }
    if (uAddSpecular != 0) res.rgb = min(res.rgb + vSpecular.rgb, 1.0);
    if (uAlphaFunc != 8 && !Passes(floor(res.a * 255.0 + 0.5))) discard;
    oColor = res;
}
)";

// Maps a blend state to the GL factor. A value not listed falls back to GL_ONE instead of failing,
// since a draw has no way to report it by then.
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

// Cmp::Always and values out of range share the default, so an unknown comparison lets the pixel
// through.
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

// Unknown modes repeat. Clamp uses the edge texel rather than the border colour, which GL keeps
// for the Border mode.
GLint AddressMode(uint32_t a) {
    switch (a) {
    case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TexAddress::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// GL folds the minification and mip filters into one value. A mip filter other than Point or
// Linear picks a filter without mipmaps, so a texture with several levels is then read from level
// 0 alone. A minification filter other than Linear counts as nearest.
GLint MinFilterMode(uint32_t minf, uint32_t mip) {
    bool lin = minf == MinFilter::Linear;
    if (mip == MipFilter::Point) return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == MipFilter::Linear) return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return lin ? GL_LINEAR : GL_NEAREST;
}

// Splits a 0xAARRGGBB colour into r, g, b, a in 0..1. For example 0x80FF0000 gives 1, 0, 0 and 128
// / 255, about 0.502.
void ColourToVec(Color c, float out[4]) {
    out[0] = ((c >> 16) & 255) / 255.0f;
    out[1] = ((c >> 8) & 255) / 255.0f;
    out[2] = (c & 255) / 255.0f;
    out[3] = ((c >> 24) & 255) / 255.0f;
}

// A GL texture name with the size of its level 0. The object does not delete the name itself:
// GlDevice does so in ReleaseTexture and in its destructor, where the context is at hand.
class GlTexture : public Texture {
public:
    GLuint id = 0;
    int w = 0, h = 0;
    int Width() const override { return w; }
    int Height() const override { return h; }
};

// The state the GL context holds now, to skip calls that change nothing.
struct GlCache {
    // While false, ApplyFixedState sends its values without trusting the fields below. Code that
    // changes GL state behind the cache must clear this or update the matching field, otherwise a
    // later draw skips a call it needs.
    bool valid = false;
    // These defaults are GL's own initial values. That matters for values sent only when their
    // feature is on: a first draw without blending leaves the factors alone, and GL_ONE with
    // GL_ZERO is then still what the context holds.
    bool blend = false, depthTest = false, depthMask = true, cull = false;
    GLenum src = GL_ONE, dst = GL_ZERO, depthFunc = GL_LESS, frontFace = GL_CCW, polygonMode = GL_FILL;
    GLuint texture = 0, vao = 0;
    // Zero is none of the values AddressMode and MinFilterMode return, nor a magnification filter,
    // so the first textured draw sends the sampler settings even when an untextured draw has
    // already made the cache valid.
    GLint wrapS = 0, wrapT = 0, minF = 0, magF = 0;
};

// Uniform locations, filled by position in Init: the order of the fields here must stay the same
// as the order of the names there.
struct Uniforms {
    GLint mode, target, wvp, wv, normalMat, lighting, src, matDiffuse, matAmbient, matSpecular, matEmissive, power,
        globalAmbient, lightOn, lightDir, lightDiffuse, lightSpecular, lightAmbient, flags, tex, hasTex, colorOp,
        alphaOp, tfactor, addSpecular, alphaFunc, alphaRef;
};

// The uniform values last sent, to send only what changed.
struct UniformCache {
    // -1 lies outside the modes, flags and functions that get sent, so the first comparison after
    // a reset differs and the value goes out.
    int mode = -1, lighting = -1, lightOn = -1, hasTex = -1, addSpecular = -1, alphaFunc = -1;
    int src[4] = {-1, -1, -1, -1}, colorOp[3] = {-1, -1, -1}, alphaOp[3] = {-1, -1, -1}, flags[3] = {-1, -1, -1};
    float alphaRef = -1;
    Color tfactor = 0;
    // The texture factor may be any 32-bit colour, so no value is free to mean "not sent yet";
    // this flag says it instead.
    bool tfactorSet = false;
};

// Everything a draw depends on, captured when it is issued. Draws with equal
// states are joined into one GL draw (sprites and particles come in long runs
// of the same state); memcmp compares them, so the padding is kept zero.
struct DrawState {
    // The struct is compared and copied as raw bytes. A new field that a draw depends on must be
    // filled in Capture, or draws that differ in it would be joined and drawn with the state of
    // the first.
    VertexFormat format;
    // Not owned. ReleaseTexture flushes a batch that refers to the texture before it is destroyed.
    GlTexture* tex;
    // The whole table takes part in the comparison, so a change to a render state that nothing
    // here reads still ends the batch.
    uint32_t rs[256];
    // Stage 0 alone is captured, as light 0 is below: values set for other stages or lights are
    // kept for the caller but neither reach the shader nor split a batch.
    uint32_t st0[32];
    Matrix t[3];
    Material mat;
    Light light0;
    uint32_t light0On;
};

// The lighting inputs last sent to the shader.
struct LightKey {
    // The view matrix is part of the key because the light direction is sent in camera space: a
    // camera that turns needs a new direction even if the light and the material stay the same.
    Material mat;
    Light light;
    Matrix view;
    uint32_t on, ambient, flags[3];
};

// The state setters only record values in this object. DrawIndexedTriangles copies the recorded
// state and joins the draw to a waiting batch when the states are equal; Flush turns the batch
// into GL calls through ApplyFixedState, ApplyUniforms and Stream. A method that touches the
// canvas or ends a frame must therefore flush first, or the waiting draws would land after its
// effect. The OpenGL context must be current for Init, the destructor and whatever can flush.
class GlDevice : public Device {
public:
    // Sets the recorded state and makes no GL call; the GL objects come from Init, which must
    // succeed before anything is drawn. The size given here is the canvas size for the device's
    // whole life.
    GlDevice(bool depthBuffer, int width, int height) : depth_(depthBuffer), width_(width), height_(height) {
        gfxstate::DefaultRenderStates(rs_, depthBuffer);
        for (uint32_t s = 0; s < 8; ++s) gfxstate::DefaultStageStates(s, stages_[s]);
    }
    ~GlDevice() override;
    bool Init(std::string* error);

    // No flush is needed on a state change: the waiting batch holds its own copy of the state it
    // was drawn with. The next draw notices the difference.
    HResult SetRenderState(RenderState state, uint32_t value) override {
        uint32_t id = static_cast<uint32_t>(state);
        // The id indexes rs_, so this bound must follow the size of that array and of
        // DrawState::rs.
        if (id >= 256) return kInvalidArg;
        rs_[id] = value;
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
        // The two bounds are the dimensions of stages_; the null check in the getter below comes
        // on top of them.
        if (stage >= 8 || id >= 32) return kInvalidArg;
        stages_[stage][id] = value;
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
        // The ids 1, 2 and 3 land in slots 0, 1 and 2, which ApplyUniforms multiplies in that
        // order as world, view and projection. Other ids are refused since there is no slot for
        // them.
        if (id < 1 || id > 3) return kInvalidArg;
        transforms_[id - 1] = m;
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
        return kOk;
    }
    HResult GetMaterial(Material* m) override {
        if (!m) return kInvalidArg;
        *m = material_;
        return kOk;
    }
    // Recording a light does not switch it on; LightEnable holds that separately, so either may
    // come first.
    HResult SetLight(uint32_t index, const Light& light) override {
        if (index >= 8) return kInvalidArg;
        lights_[index] = light;
        return kOk;
    }
    HResult LightEnable(uint32_t index, bool enable) override {
        if (index >= 8) return kInvalidArg;
        lightOn_[index] = enable;
        return kOk;
    }
    // Null unbinds the stage. The device keeps a plain pointer and no reference count, so a
    // texture stays bound until it is replaced or released through ReleaseTexture.
    HResult SetTexture(uint32_t stage, Texture* texture) override {
        if (stage >= 8) return kInvalidArg;
        // only this device's textures can be bound
        GlTexture* t = dynamic_cast<GlTexture*>(texture);
        if (texture && !t) return kInvalidArg;
        bound_[stage] = t;
        return kOk;
    }
    Texture* GetTexture(uint32_t stage) override { return stage < 8 ? bound_[stage] : nullptr; }

    HResult DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount) override;
    HResult Clear(uint32_t flags, Color colour, float z) override;
    HResult BeginScene() override {
        // Draws still waiting were issued before this scene, so they go out before the bindings
        // below are renewed.
        Flush();
        // Someone else may have used the context between frames.
        cache_.valid = false;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        return kOk;
    }
    HResult EndScene() override {
        Flush();
        return kOk;
    }
    // Shows the finished frame and makes the canvas the target again. The canvas is a separate
    // texture, so its content outlives the swap, which is not promised for the window's back
    // buffer.
    HResult Present() override {
        Flush();
        // Taken after the Flush so that the last batch is counted in the frame it belongs to.
        // LastStats thus describes the last presented frame, not the one being drawn.
        lastStats_ = frameStats_;
        frameStats_ = DeviceStats{};
        ShowCanvas();
        plat::SwapWindow();
        // ShowCanvas left the window's framebuffer bound for drawing, so the canvas is bound again
        // before the next frame.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        // Running out of memory is the one GL error reported to the caller; glGetError also takes
        // the error it returns off GL's record.
        return glGetError() == GL_OUT_OF_MEMORY ? kOutOfMemory : kOk;
    }
    Texture* CreateTextureFromFile(const char* gamePath, const TextureOptions& options) override {
        Image img;
        // An image that cannot be loaded gives nullptr, the same answer as an image CreateTexture
        // refuses.
        if (!LoadImageFile(gamePath, img)) return nullptr;
        return CreateTexture(img, options);
    }
    // The returned texture belongs to the device: it lives until ReleaseTexture or the device's
    // destructor, and the caller must not delete it.
    Texture* CreateTexture(const Image& image, const TextureOptions& options) override;
    void ReleaseTexture(Texture* texture) override;
    void GetTargetSize(int& width, int& height) override {
        width = width_;
        height = height_;
    }

    bool ReadCanvas(Image& out);
    bool ReadWindow(Image& out);
    // Draws the canvas into the window's default framebuffer, bars black.
    void ShowCanvas();

    // Sends the joined draws waiting in the batch.
    void Flush();
    DeviceStats LastStats() const { return lastStats_; }

private:
    void Capture(VertexFormat format, DrawState& out) const;
    void ApplyFixedState(const DrawState& s);
    void ApplyUniforms(const DrawState& s);
    bool Stream(const void* vertices, size_t vbytes, size_t stride, const uint16_t* indices, size_t ibytes,
                GLint* baseVertex, size_t* indexOffset);

    bool depth_;
    int width_, height_;
    uint32_t rs_[256] = {};
    uint32_t stages_[8][32] = {};
    Matrix transforms_[3];
    Material material_;
    Light lights_[8];
    bool lightOn_[8] = {};
    // Plain pointers into textures_; ReleaseTexture clears those that name the texture it
    // destroys.
    GlTexture* bound_[8] = {};
    // Owns the textures. Each is held by its own unique_ptr, so the pointers given out stay good
    // when the vector grows or an element is erased.
    std::vector<std::unique_ptr<GlTexture>> textures_;
    // the batch: one state, vertices and rebased indices
    DrawState batch_;
    std::vector<uint8_t> batchVertices_;
    std::vector<uint16_t> batchIndices_;
    // Vertices now in batchVertices_. It is the amount added to the indices of the next joined
    // draw and is reset together with the two vectors.
    uint32_t batchVertexCount_ = 0;
    // what the shader holds
    Matrix appliedT_[3];
    bool appliedTValid_ = false;
    LightKey appliedLight_;
    bool appliedLightValid_ = false;

    // The vertex arrays are in the order mesh, quad, sprite; Init and ApplyFixedState both rely on
    // it.
    GLuint program_ = 0, vao_[3] = {}, vbo_ = 0, ibo_ = 0, sampler_ = 0;
    GLuint fbo_ = 0, colour_ = 0, depthRb_ = 0;
    // Sizes in bytes, and the position just past the last upload in the streaming buffers. Stream
    // appends there until a buffer is full.
    size_t vboSize_ = 0, iboSize_ = 0, vboPos_ = 0, iboPos_ = 0;
    Uniforms u_{};
    GlCache cache_;
    UniformCache uc_;
    DeviceStats frameStats_, lastStats_;
};

// Returns the shader's name, or 0 with the compiler's message in error, which may be null. On
// failure the shader is already deleted, so the caller has nothing to clean up for it.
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

// Builds the program, the streaming buffers, the vertex arrays, the sampler and the canvas. On
// failure it returns at once and leaves what it has made in the members, where the destructor
// finds it.
bool GlDevice::Init(std::string* error) {
    // Errors left by earlier users of the context are drained first; otherwise the check at the
    // end of Init would blame the device for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // A shader attached to a program is only marked here and goes away with the program, so this
    // serves both a good and a failed link.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log - 1, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        return false;
    }
    glUseProgram(program_);
    auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
    // An aggregate filled by position, so a name added or moved here needs the same change in
    // Uniforms. A uniform that the GLSL compiler dropped gets location -1, which GL ignores when a
    // value is sent to it.
    u_ = {loc("uMode"),        loc("uTarget"),       loc("uWVP"),         loc("uWV"),          loc("uNormalMat"),
          loc("uLighting"),    loc("uSrc"),          loc("uMatDiffuse"),  loc("uMatAmbient"),  loc("uMatSpecular"),
          loc("uMatEmissive"), loc("uPower"),        loc("uGlobalAmbient"), loc("uLightOn"),   loc("uLightDir"),
          loc("uLightDiffuse"), loc("uLightSpecular"), loc("uLightAmbient"), loc("uFlags"),    loc("uTex"),
          loc("uHasTex"),      loc("uColorOp"),      loc("uAlphaOp"),     loc("uTFactor"),     loc("uAddSpecular"),
          loc("uAlphaFunc"),   loc("uAlphaRef")};
    // Sent once and not tracked by UniformCache: the texture unit stays 0 and the canvas keeps its
    // size. A canvas that could be resized would have to send the target size again.
    glUniform1i(u_.tex, 0);
    glUniform2f(u_.target, static_cast<float>(width_), static_cast<float>(height_));

    // Streaming buffers and one vertex array per vertex format.
    vboSize_ = 4u << 20;
    iboSize_ = 1u << 20;
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glGenVertexArrays(3, vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize_), nullptr, GL_STREAM_DRAW);
    for (int f = 0; f < 3; ++f) {
        glBindVertexArray(vao_[f]);
        // The element buffer binding is stored in the vertex array, so it has to be made in each
        // of the three. The storage belongs to the buffer itself and is allocated once, in the
        // first round.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        if (f == 0) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboSize_), nullptr, GL_STREAM_DRAW);
        }
        // With a buffer bound, GL reads the pointer argument as a byte offset into it. The offsets
        // below must follow the layout of the vertex structs.
        auto at = [](size_t off) { return reinterpret_cast<const void*>(off); };
        if (f == 0) {  // mesh
            GLsizei st = sizeof(MeshVertex);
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
            // The GL_BGRA size swaps the colour bytes as they are fetched, and GL_TRUE scales
            // 0..255 to 0..1, so the shader sees ordinary r, g, b, a.
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(12));
            glEnableVertexAttribArray(4);
            glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, st, at(16));
        } else {  // sprite
            GLsizei st = sizeof(SpriteVertex);
            glEnableVertexAttribArray(0);
            // Four floats here, against three for the other formats: the fourth is the rhw that
            // the pre-transformed path of the shader divides by.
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
    // A sampler object overrides the filter and wrap settings of whatever texture is bound to unit
    // 0. This is why CreateTexture sets none, and why ApplyFixedState can change them without
    // touching the textures.
    glBindSampler(0, sampler_);
    glActiveTexture(GL_TEXTURE0);

    // The canvas.
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The canvas has one level; limiting it to that keeps the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    // Without a depth buffer the canvas has colour alone, and ApplyFixedState and Clear look at
    // depth_ to leave depth out.
    if (depth_) {
        glGenRenderbuffers(1, &depthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the canvas framebuffer is incomplete";
        return false;
    }
    glViewport(0, 0, width_, height_);
    glDepthRange(0.0, 1.0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    // New storage has undefined content, so the canvas is cleared before it can be shown or read.
    glClear(GL_COLOR_BUFFER_BIT | (depth_ ? GL_DEPTH_BUFFER_BIT : 0));
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(e) + " while setting up the device";
        return false;
    }
    return true;
}

// Also runs after a failed Init. Names still 0 are skipped or ignored by GL, so a half-built
// device is taken down by the same code. The canvas is unbound before its framebuffer is deleted.
// Draws still in the batch are dropped, not sent.
GlDevice::~GlDevice() {
    TextureRegistry::ForgetDevice(this);
    for (auto& t : textures_) glDeleteTextures(1, &t->id);
    textures_.clear();
    if (program_) glDeleteProgram(program_);
    glDeleteVertexArrays(3, vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
}

// Uploads an image as a new texture owned by the device. Returns nullptr for an empty size, for
// fewer than width * height * 4 bytes, which would make GL read past the buffer, for a side above
// GL's limit, and when memory runs out.
Texture* GlDevice::CreateTexture(const Image& image, const TextureOptions& options) {
    if (image.width <= 0 || image.height <= 0 ||
        image.bgra.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width > maxSize || image.height > maxSize) return nullptr;
    // Counts the levels down to one pixel: for 100 x 30 the longer side goes 100, 50, 25, 12, 6,
    // 3, 1, so full is 7. The request is then held to 1..full; asking for 0 gives a single level
    // and asking for 20 gives 7.
    int full = 1;
    for (int s = std::max(image.width, image.height); s > 1; s >>= 1) ++full;
    int levels = std::max(1, std::min(options.mipLevels, full));
    auto t = std::make_unique<GlTexture>();
    t->w = image.width;
    t->h = image.height;
    glGenTextures(1, &t->id);
    glBindTexture(GL_TEXTURE_2D, t->id);
    // The unpack settings are shared by the whole context, so they are set again for tightly
    // packed rows. Rows of 4-byte pixels meet the alignment of 4 at whatever width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL regards a texture as incomplete when a level up to this one is missing. With 3 levels the
    // last is number 2, and glGenerateMipmap fills exactly up to there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 image.bgra.data());
    if (levels > 1) glGenerateMipmap(GL_TEXTURE_2D);
    // The upload has bound the new texture behind the cache's back. A batch may still be waiting
    // with another texture; recording the change makes its flush bind the right one.
    cache_.texture = t->id;
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &t->id);
        cache_.texture = 0;
        return nullptr;
    }
    textures_.push_back(std::move(t));
    return textures_.back().get();
}

// Destroys a texture of this device and forgets it wherever it is still named. Null, or a texture
// the device does not own, is ignored.
void GlDevice::ReleaseTexture(Texture* texture) {
    if (!texture) return;
    // The waiting batch reads the texture when it is sent, so it has to go out while the GL name
    // still exists.
    if (batch_.tex == texture) Flush();
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->get() != texture) continue;
        for (GlTexture*& b : bound_)
            if (b == texture) b = nullptr;
        // Deleting a bound texture makes GL fall back to binding 0. The cache follows, since GL
        // may hand the same name to a new texture and the bind would then be skipped.
        if (cache_.texture == (*it)->id) cache_.texture = 0;
        glDeleteTextures(1, &(*it)->id);
        textures_.erase(it);
        return;
    }
}

// Brings blending, depth, culling, fill mode, texture, sampler and vertex array to what the batch
// needs, calling GL only for differences from cache_. It must run before ApplyUniforms, because it
// puts the program in use and resets the uniform cache when the context was invalidated, and
// before Stream, which uploads indices through the vertex array bound here.
void GlDevice::ApplyFixedState(const DrawState& s) {
    VertexFormat format = s.format;
    GlCache& c = cache_;
    bool force = !c.valid;
    // Switches a GL capability and its cached flag together, so the two cannot drift apart.
    auto enable = [&](GLenum cap, bool on, bool& cached) {
        if (force || on != cached) {
            if (on) glEnable(cap); else glDisable(cap);
            cached = on;
        }
    };
    if (force) {
        glUseProgram(program_);
        glBindSampler(0, sampler_);
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        glDisable(GL_SCISSOR_TEST);
        glDepthRange(0.0, 1.0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Blending
    bool blend = s.rs[static_cast<uint32_t>(RenderState::AlphaBlendEnable)] != 0;
    enable(GL_BLEND, blend, c.blend);
    // The factors have no effect while blending is off, so they are not sent then; the cache keeps
    // describing the last ones sent.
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
    // GL writes no depth while the depth test is off, whatever this mask says, so it can follow
    // the render state even on a device without a depth buffer.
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
        // Culling counter-clockwise faces means keeping the clockwise ones, so those are declared
        // the front and the back is dropped. Cull::CW is the mirror case.
        GLenum ff = cull == Cull::CCW ? GL_CW : GL_CCW;  // the front faces are the ones kept
        if (force || ff != c.frontFace) {
            glFrontFace(ff);
            glCullFace(GL_BACK);
            c.frontFace = ff;
        }
    }
    uint32_t fill = s.rs[static_cast<uint32_t>(RenderState::FillMode)];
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
    if (tex) {
        const uint32_t* st = s.st0;
        GLint ws = AddressMode(st[static_cast<uint32_t>(StageState::AddressU)]);
        GLint wt = AddressMode(st[static_cast<uint32_t>(StageState::AddressV)]);
        GLint mag = st[static_cast<uint32_t>(StageState::MagFilter)] == MagFilter::Linear ? GL_LINEAR : GL_NEAREST;
        GLint minf = MinFilterMode(st[static_cast<uint32_t>(StageState::MinFilter)],
                                   st[static_cast<uint32_t>(StageState::MipFilter)]);
        // The assignment inside the call updates the cache and passes the same value to GL in one
        // step; the lines below do the same.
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
        uc_ = UniformCache{};
        appliedTValid_ = appliedLightValid_ = false;
    }
    c.valid = true;
}

// 3x3 inverse transpose of the upper-left of m (row-vector layout), as a
// column-major GL mat3 that maps a normal like n * inverse(M)^T.
void NormalMatrix(const Matrix& m, float out[9]) {
    // The cofactors over the determinant give the inverse transpose, which keeps normals at right
    // angles to a surface that is scaled unevenly. A uniform scale of 2 has diagonal cofactors 4
    // and determinant 8, so normals come out scaled by 0.5; the shader restores their length when
    // NormalizeNormals is on.
    float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A matrix that flattens space has no inverse. Using 1 avoids dividing by zero and leaves the
    // plain cofactors as the result.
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

// Sends the shader the inputs of the batch that differ from those last sent. glUniform acts on the
// program in use, so ApplyFixedState must have run first. Matrices and lighting are looked at only
// for the draws that use them, so a run of sprites between two meshes does not cause them to be
// sent again.
void GlDevice::ApplyUniforms(const DrawState& s) {
    VertexFormat format = s.format;
    int mode = format == VertexFormat::Sprite ? 1 : 0;
    if (mode != uc_.mode) glUniform1i(u_.mode, uc_.mode = mode);
    bool lit = mode == 0 && s.rs[static_cast<uint32_t>(RenderState::Lighting)] != 0;
    if (mode == 0) {
        // The three matrices are compared before multiplying, so an unchanged set costs neither
        // the products nor the normal matrix.
        if (!appliedTValid_ || std::memcmp(appliedT_, s.t, sizeof appliedT_) != 0) {
            for (int i = 0; i < 3; ++i) appliedT_[i] = s.t[i];
            appliedTValid_ = true;
            Matrix wv = MatrixMultiply(s.t[0], s.t[1]);
            Matrix wvp = MatrixMultiply(wv, s.t[2]);
            // The matrices are stored by rows for row vectors. GL reads the same 16 floats as
            // columns, which amounts to a transpose, so uWVP * v in the shader equals v * W * V *
            // P here and no transpose flag is needed.
            glUniformMatrix4fv(u_.wvp, 1, GL_FALSE, &wvp.m[0][0]);
            glUniformMatrix4fv(u_.wv, 1, GL_FALSE, &wv.m[0][0]);
            float n[9];
            NormalMatrix(wv, n);
            glUniformMatrix3fv(u_.normalMat, 1, GL_FALSE, n);
        }
        if (int l = lit ? 1 : 0; l != uc_.lighting) glUniform1i(u_.lighting, uc_.lighting = l);
        if (lit) {
            // Material sources: a vertex colour the format lacks falls back to the material.
            bool cv = s.rs[static_cast<uint32_t>(RenderState::ColorVertex)] != 0;
            bool hasDiffuse = format == VertexFormat::Quad;
            // Gives 1 when the vertex diffuse colour feeds this part of the material and 0 for the
            // material itself. A quad with ColorVertex on and the source Color1 gives 1; a mesh
            // with the same states gives 0, since it has no colour to offer.
            auto src = [&](RenderState r) {
                uint32_t v = s.rs[static_cast<uint32_t>(r)];
                if (!cv) return 0;
                if (v == MaterialSource::Color1 && hasDiffuse) return 1;
                return 0;  // no lit format carries a specular colour
            };
            int sv[4] = {src(RenderState::DiffuseMaterialSource), src(RenderState::SpecularMaterialSource),
                         src(RenderState::AmbientMaterialSource), src(RenderState::EmissiveMaterialSource)};
            if (std::memcmp(sv, uc_.src, sizeof sv) != 0) {
                glUniform4i(u_.src, sv[0], sv[1], sv[2], sv[3]);
                std::memcpy(uc_.src, sv, sizeof sv);
            }
            LightKey key;
            // Zeroing the whole key first makes the padding equal, so the memcmp below does not
            // see a difference where the fields agree.
            std::memset(static_cast<void*>(&key), 0, sizeof key);
            key.mat = s.mat;
            key.light = s.light0;
            key.view = s.t[1];
            key.on = s.light0On;
            key.ambient = s.rs[static_cast<uint32_t>(RenderState::Ambient)];
            key.flags[0] = s.rs[static_cast<uint32_t>(RenderState::SpecularEnable)];
            key.flags[1] = s.rs[static_cast<uint32_t>(RenderState::LocalViewer)];
            key.flags[2] = s.rs[static_cast<uint32_t>(RenderState::NormalizeNormals)];
            // One comparison covers the whole lighting group: if anything in it changed, the
            // material, the ambient light, the light and the flags are all looked at again
            // together.
            if (!appliedLightValid_ || std::memcmp(&key, &appliedLight_, sizeof key) != 0) {
                std::memcpy(static_cast<void*>(&appliedLight_), &key, sizeof key);
                appliedLightValid_ = true;
                const Material& m = s.mat;
                glUniform4f(u_.matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
                glUniform4f(u_.matAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
                glUniform4f(u_.matSpecular, m.specular.r, m.specular.g, m.specular.b, m.specular.a);
                glUniform4f(u_.matEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
                glUniform1f(u_.power, m.power);
                float amb[4];
                ColourToVec(s.rs[static_cast<uint32_t>(RenderState::Ambient)], amb);
                glUniform3f(u_.globalAmbient, amb[0], amb[1], amb[2]);
                const Light& l = s.light0;
                int on = s.light0On ? 1 : 0;
                glUniform1i(u_.lightOn, on);
                // With the light off the shader skips its direction and colours, so they are left
                // as they were. Switching it on changes the key and brings them here.
                if (on) {
                    // Towards the light in camera space: -normalize(dir * View).
                    const Matrix& v = s.t[1];
                    float dx = l.direction.x * v.m[0][0] + l.direction.y * v.m[1][0] + l.direction.z * v.m[2][0];
                    float dy = l.direction.x * v.m[0][1] + l.direction.y * v.m[1][1] + l.direction.z * v.m[2][1];
                    float dz = l.direction.x * v.m[0][2] + l.direction.y * v.m[1][2] + l.direction.z * v.m[2][2];
                    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
                    // A zero direction has no length to divide by and stays zero. The dot product
                    // in the shader is then 0, so such a light adds its ambient part but no
                    // diffuse or specular.
                    if (len > 0) {
                        dx /= len, dy /= len, dz /= len;
                    }
                    glUniform3f(u_.lightDir, -dx, -dy, -dz);
                    glUniform3f(u_.lightDiffuse, l.diffuse.r, l.diffuse.g, l.diffuse.b);
                    glUniform3f(u_.lightSpecular, l.specular.r, l.specular.g, l.specular.b);
                    glUniform3f(u_.lightAmbient, l.ambient.r, l.ambient.g, l.ambient.b);
                }
                int fl[3] = {s.rs[static_cast<uint32_t>(RenderState::SpecularEnable)] ? 1 : 0,
                             s.rs[static_cast<uint32_t>(RenderState::LocalViewer)] ? 1 : 0,
                             s.rs[static_cast<uint32_t>(RenderState::NormalizeNormals)] ? 1 : 0};
                glUniform3i(u_.flags, fl[0], fl[1], fl[2]);
            }
        }
    }
    // Texture stage 0
    const uint32_t* st = s.st0;
    int hasTex = s.tex ? 1 : 0;
    if (hasTex != uc_.hasTex) glUniform1i(u_.hasTex, uc_.hasTex = hasTex);
    // Stage states 1 to 3 are the colour op and its two arguments, 4 to 6 the same for alpha. The
    // mask keeps the low four bits of an argument, the part the shader's Arg function compares;
    // bits above them are dropped.
    int co[3] = {static_cast<int>(st[1]), static_cast<int>(st[2] & 0xF), static_cast<int>(st[3] & 0xF)};
    int ao[3] = {static_cast<int>(st[4]), static_cast<int>(st[5] & 0xF), static_cast<int>(st[6] & 0xF)};
    if (std::memcmp(co, uc_.colorOp, sizeof co) != 0) {
        glUniform3i(u_.colorOp, co[0], co[1], co[2]);
        std::memcpy(uc_.colorOp, co, sizeof co);
    }
    if (std::memcmp(ao, uc_.alphaOp, sizeof ao) != 0) {
        glUniform3i(u_.alphaOp, ao[0], ao[1], ao[2]);
        std::memcpy(uc_.alphaOp, ao, sizeof ao);
    }
    Color tf = s.rs[static_cast<uint32_t>(RenderState::TextureFactor)];
    if (!uc_.tfactorSet || tf != uc_.tfactor) {
        float v[4];
        ColourToVec(tf, v);
        glUniform4f(u_.tfactor, v[0], v[1], v[2], v[3]);
        uc_.tfactor = tf;
        uc_.tfactorSet = true;
    }
    // Specular is added when enabled; lit draws computed it, unlit ones pass the vertex's.
    int addSpec = s.rs[static_cast<uint32_t>(RenderState::SpecularEnable)] ? 1 : 0;
    if (addSpec != uc_.addSpecular) glUniform1i(u_.addSpecular, uc_.addSpecular = addSpec);
    int af = s.rs[static_cast<uint32_t>(RenderState::AlphaTestEnable)]
                 ? static_cast<int>(s.rs[static_cast<uint32_t>(RenderState::AlphaFunc)])
                 : 8;
    // Anything outside 1..8 is treated as 8, which the shader takes as no alpha test.
    if (af < 1 || af > 8) af = 8;
    if (af != uc_.alphaFunc) glUniform1i(u_.alphaFunc, uc_.alphaFunc = af);
    // Kept in steps of 0..255, the scale to which the shader rounds the pixel's alpha before
    // comparing.
    float ar = static_cast<float>(s.rs[static_cast<uint32_t>(RenderState::AlphaRef)] & 255);
    if (ar != uc_.alphaRef) glUniform1f(u_.alphaRef, uc_.alphaRef = ar);
}

// Appends the batch to the two streaming buffers and reports where it went: baseVertex in
// vertices, indexOffset in bytes. Data already handed to GL is not overwritten while a draw may
// still read it: the upload goes behind the last one, or into fresh storage when the end is
// reached.
bool GlDevice::Stream(const void* vertices, size_t vbytes, size_t stride, const uint16_t* indices, size_t ibytes,
                      GLint* baseVertex, size_t* indexOffset) {
    // Vertices: at a multiple of the stride so that a base vertex reaches them.
    size_t vpos = (vboPos_ + stride - 1) / stride * stride;
    if (vbytes > vboSize_) {
        // At least doubles, so a series of slowly growing batches does not reallocate each time. A
        // batch of 5 MB in a 4 MB buffer makes it 8 MB.
        vboSize_ = std::max(vbytes, vboSize_ * 2);
        vpos = vboSize_;  // forces the orphaning below
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vpos + vbytes > vboSize_) {
        // Gives the buffer new storage under the same name. GL keeps the old storage alive for
        // draws that still use it, and the vertex arrays stay valid because they refer to the
        // name.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize_), nullptr, GL_STREAM_DRAW);
        vpos = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vpos), static_cast<GLsizeiptr>(vbytes), vertices);
    vboPos_ = vpos + vbytes;
    *baseVertex = static_cast<GLint>(vpos / stride);

    // Rounds up to a multiple of 4: after 6 bytes of indices the next batch starts at 8. That also
    // satisfies the 2-byte alignment 16-bit indices need.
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
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(ipos), static_cast<GLsizeiptr>(ibytes), indices);
    iboPos_ = ipos + ibytes;
    *indexOffset = ipos;
    return true;
}

// Takes a snapshot of the recorded state for one draw. The memset comes before the fields are
// filled, because DrawIndexedTriangles compares snapshots byte by byte.
void GlDevice::Capture(VertexFormat format, DrawState& out) const {
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    out.format = format;
    out.tex = bound_[0];
    std::memcpy(out.rs, rs_, sizeof out.rs);
    std::memcpy(out.st0, stages_[0], sizeof out.st0);
    for (int i = 0; i < 3; ++i) out.t[i] = transforms_[i];
    out.mat = material_;
    out.light0 = lights_[0];
    out.light0On = lightOn_[0] ? 1 : 0;
}

// Checks the draw, then copies it into the batch; GL sees it at the next Flush. Vertices and
// indices are copied here, so the caller may reuse its arrays as soon as this returns. A draw that
// fails the check is not counted and leaves the batch as it was.
HResult GlDevice::DrawIndexedTriangles(VertexFormat format, const void* vertices, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount) {
    size_t stride = 0;
    if (HResult bad = gfxstate::CheckTriangleList(format, vertices, vertexCount, indices, indexCount, &stride);
        Failed(bad))
        return bad;
    ++frameStats_.draws;
    DrawState st;
    Capture(format, st);
    // A draw joins when something is waiting, the vertices together still fit 16-bit indices (0 to
    // 65535), the vertex bytes stay within 1 MB, a quarter of the initial vertex buffer, and the
    // state is the same. A single draw above the size limit is still accepted; it just starts a
    // batch of its own.
    bool join = !batchIndices_.empty() && batchVertexCount_ + vertexCount <= 65536 &&
                batchVertices_.size() + stride * vertexCount <= (1u << 20) &&
                std::memcmp(&st, &batch_, sizeof st) == 0;
    if (!join) {
        Flush();
        std::memcpy(static_cast<void*>(&batch_), &st, sizeof st);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    batchVertices_.insert(batchVertices_.end(), bytes, bytes + stride * vertexCount);
    uint16_t base = static_cast<uint16_t>(batchVertexCount_);
    size_t at = batchIndices_.size();
    batchIndices_.resize(at + indexCount);
    // The indices count from the draw's own first vertex, so they are moved to where its vertices
    // now sit. A quad 0, 1, 2, 2, 1, 3 added after 4 vertices becomes 4, 5, 6, 6, 5, 7.
    for (uint32_t i = 0; i < indexCount; ++i) batchIndices_[at + i] = static_cast<uint16_t>(indices[i] + base);
    batchVertexCount_ += vertexCount;
    return kOk;
}

void GlDevice::Flush() {
    if (batchIndices_.empty()) return;
    const DrawState& st = batch_;
    // The batch holds raw bytes, so the vertex size has to be found again from the format; Stream
    // needs it for the base vertex.
    size_t stride = st.format == VertexFormat::Quad     ? sizeof(QuadVertex)
                    : st.format == VertexFormat::Sprite ? sizeof(SpriteVertex)
                                                         : sizeof(MeshVertex);
    ApplyFixedState(st);
    ApplyUniforms(st);
    GLint base = 0;
    size_t ioff = 0;
    Stream(batchVertices_.data(), batchVertices_.size(), stride, batchIndices_.data(),
           sizeof(uint16_t) * batchIndices_.size(), &base, &ioff);
    // Counted per batch, whereas draws is counted per accepted call; the gap between the two shows
    // how much joining saves.
    ++frameStats_.glDraws;
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(batchIndices_.size()), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(ioff), base);
    // Clearing the vectors keeps their memory, so later batches fill them without allocating
    // again.
    batchVertices_.clear();
    batchIndices_.clear();
    batchVertexCount_ = 0;
}

// Clears the canvas colour, depth or both, as the flags say. Draws issued before the clear are
// flushed first so that the clear wipes them rather than the other way round.
HResult GlDevice::Clear(uint32_t flags, Color colour, float z) {
    Flush();
    // After the window was shown or a frame begun, the context may point elsewhere. What a clear
    // depends on is set here, but the cache stays invalid so that the next draw still renews its
    // own state.
    if (!cache_.valid) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Asking for a depth clear alone on a device without depth is an error. Asked together with
    // the colour, the depth part is dropped and the colour is cleared.
    if ((flags & ClearFlag::ZBuffer) && !depth_ && !(flags & ClearFlag::Target)) return kInvalidArg;
    GLbitfield bits = 0;
    if (flags & ClearFlag::Target) {
        float c[4];
        ColourToVec(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & ClearFlag::ZBuffer) && depth_) {
        glClearDepth(std::min(1.0f, std::max(0.0f, z)));
        // the clear writes depth whatever the write state says
        glDepthMask(GL_TRUE);
        cache_.depthMask = true;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    return kOk;
}

// Copies the canvas into the window and leaves the window's framebuffer bound for drawing. It does
// not flush, so the callers do that first, or the picture would lack the waiting draws.
void GlDevice::ShowCanvas() {
    int dw = 0, dh = 0, x = 0, y = 0, w = 0, h = 0;
    plat::GetDrawableSize(dw, dh);
    plat::GetCanvasRect(x, y, w, h);
    // When the window reports no size, the canvas is copied one to one at the origin.
    if (dw <= 0 || dh <= 0) {
        dw = width_, dh = height_;
        x = y = 0, w = width_, h = height_;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    bool exact = w == width_ && h == height_;
    // The rectangle is measured from the top of the window and GL counts from the bottom. In a
    // window 800 high, a rectangle at y = 50 with height 600 covers the GL rows 800 - 50 - 600 =
    // 150 to 750. Without scaling the nearest filter copies pixels exactly; otherwise the linear
    // one smooths them.
    glBlitFramebuffer(0, 0, width_, height_, x, dh - y - h, x + w, dh - y, GL_COLOR_BUFFER_BIT,
                      exact ? GL_NEAREST : GL_LINEAR);
    // The bindings, the viewport and the clear colour were changed directly, so the next draw has
    // to set up its state from the start.
    cache_.valid = false;
}

// Reads w x h pixels of the framebuffer bound for reading into out. GL returns the bottom row
// first, while an Image here has its top row first, so the rows are copied in reverse: with h =
// 600, row 0 comes from row 599.
void ReadBack(int w, int h, Image& out) {
    out.width = w;
    out.height = h;
    out.bgra.resize(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> tmp(out.bgra.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, tmp.data());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&out.bgra[row * y], &tmp[row * (h - 1 - y)], row);
}

// Gives the canvas as drawn so far, at canvas size and without bars. The flush brings in draws
// still waiting in the batch.
bool GlDevice::ReadCanvas(Image& out) {
    Flush();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    ReadBack(width_, height_, out);
    cache_.valid = false;
    return glGetError() == GL_NO_ERROR;
}

// Gives what the window would show, bars and scaling included. The canvas is drawn into the back
// buffer again and read before a swap, because the back buffer's content is undefined after one.
bool GlDevice::ReadWindow(Image& out) {
    Flush();
    ShowCanvas();
    int dw = 0, dh = 0;
    plat::GetDrawableSize(dw, dh);
    if (dw <= 0 || dh <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    ReadBack(dw, dh, out);
    // ShowCanvas bound the window for drawing, so the canvas is made the target again.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

// Makes the device for the context current on this thread. Returns nullptr with the reason in
// error, which may be null, when there is no context, when it is older than OpenGL 3.3 or is
// OpenGL ES, or when Init fails.
std::unique_ptr<Device> CreateGlDevice(bool depthBuffer, std::string* error) {
    if (!SDL_GL_GetCurrentContext()) {
        if (error) *error = "no OpenGL context is current";
        return nullptr;
    }
    // epoxy gives the version as ten times the major number plus the minor, so 3.3 is 33. The
    // desktop check is separate because an ES context can have a number just as high.
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        if (error) *error = "OpenGL 3.3 is not available";
        return nullptr;
    }
    // The canvas takes the window's client size at this moment and keeps it; later changes of the
    // window only change how the canvas is scaled. 800 x 600 stands in when the window has no
    // usable size.
    int w = 800, h = 600;
    plat::GetClientSize(w, h);
    if (w <= 0 || h <= 0) w = 800, h = 600;
    auto d = std::make_unique<GlDevice>(depthBuffer, w, h);
    if (!d->Init(error)) return nullptr;
    return d;
}

// The cast finds out whether the device is this kind; for another one the result is false and out
// is left alone. The numbers are those of the last presented frame.
bool GetDeviceStats(Device& device, DeviceStats& out) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    out = gl->LastStats();
    return true;
}

bool ReadCanvasPixels(Device& device, Image& out) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    return gl->ReadCanvas(out);
}

// Draws to the window's back buffer as a side effect, unlike ReadCanvasPixels, which leaves the
// window alone.
bool ReadWindowPixels(Device& device, Image& out) {
    auto* gl = dynamic_cast<GlDevice*>(&device);
    if (!gl) return false;
    return gl->ReadWindow(out);
}
