#include "engine/render/gpu_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/particles.h"
#include "engine/render/registry.h"

namespace sw {

using render_detail::Registry;

namespace {

struct MeshVertex {
    float pos[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
    float smooth[3];
    float round[3];  // a unit rounded shape's way out (Mesh::rounding), else 0
};
static_assert(sizeof(MeshVertex) == 60);

// Red goes into the lowest byte, so on a little-endian machine the bytes lie in memory as r, g, b,
// a, the order the colour attributes read. Channels are clamped and rounded: (1, 0.5, 0, 1)
// becomes 255, 128, 0, 255, or 0xFF0080FF.
uint32_t Pack(const Color& c) {
    auto b = [](float v) { return static_cast<uint32_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

// Returns a shader the caller must delete, or 0 with the compiler's log in error; a failed shader
// is deleted here.
GLuint Compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The array starts zeroed and its last byte is never offered to GL, so the log is
        // terminated even when it is cut short.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns a program the caller owns, or 0 with error prefixed by name. Each failing path deletes
// what was created before it.
GLuint Link(const char* vs, const char* fs, const char* name, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) {
        error = std::string(name) + ": " + error;
        return 0;
    }
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        error = std::string(name) + ": " + error;
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion and goes away with the program,
    // so nothing is left to clean up later.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        error = std::string(name) + ": link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Alpha is not sent; k is a brightness factor such as the sun's intensity. The program owning loc
// must be in use.
void SetColor3(GLint loc, const Color& c, float k = 1.0f) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

}  // namespace

// ---------------------------------------------------------------- state cache

void GpuRenderer::State::Reset(int* counter) {
    // These values stand for an unknown state, so the first call of each setter gets through to GL
    // whatever was set before.
    program = vao = tex0 = 0xFFFFFFFFu;
    blend = depthWrite = depthTest = cull = -1;
    // The pointer is kept, not the value: the counter must stay alive for as long as setters are
    // called. Each setter that really changes something adds one to it.
    changes = counter;
    glFrontFace(GL_CW);  // our winding rule (mesh.h), seen through the z-flipped view
}
void GpuRenderer::State::Program(GLuint p) {
    // Every setter works this way: no GL call and no count when the value is already set. Code
    // that changes the same GL state directly must update or invalidate the cached field, or a
    // needed call is skipped here.
    if (p == program) return;
    glUseProgram(p);
    program = p;
    ++*changes;
}
void GpuRenderer::State::Vao(GLuint v) {
    if (v == vao) return;
    glBindVertexArray(v);
    vao = v;
    ++*changes;
}
void GpuRenderer::State::Texture0(GLuint t) {
    // The cached name is that of texture unit 0 only. A hit returns before glActiveTexture, so the
    // active unit is then left as it was.
    if (t == tex0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t);
    tex0 = t;
    ++*changes;
}
void GpuRenderer::State::SetBlend(int mode) {
    if (mode == blend) return;
    if (mode == kOpaque) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // Colour and alpha blend with separate factors so that the target's alpha gathers
        // coverage: a layer of 0.5 over an empty target leaves 0.5, a second one 0.75, which
        // RenderIcon relies on. Any other blended mode is additive: it adds light without dimming
        // what lies behind, so the order of such layers does not matter to the colour.
        if (mode == kAlpha)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    blend = mode;
    ++*changes;
}
void GpuRenderer::State::DepthWrite(bool on) {
    // The depth mask also governs glClear, which is why passes turn writes on before they clear a
    // depth buffer.
    if (static_cast<int>(on) == depthWrite) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    depthWrite = on;
    ++*changes;
}
void GpuRenderer::State::DepthTest(bool on) {
    if (static_cast<int>(on) == depthTest) return;
    if (on) {
        glEnable(GL_DEPTH_TEST);
        // Fragments at exactly the stored depth pass. With the test off GL writes no depth either,
        // whatever the mask says.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    depthTest = on;
    ++*changes;
}
// 0 draws both sides, 1 drops back faces and any other value drops front faces; the outline pass
// uses 2.
void GpuRenderer::State::Cull(int mode) {
    if (mode == cull) return;
    if (mode == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(mode == 1 ? GL_BACK : GL_FRONT);
    }
    cull = mode;
    ++*changes;
}

// ---------------------------------------------------------------- set-up

GpuRenderer::~GpuRenderer() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    FreeTarget(scene_);
    FreeTarget(resolve_);
    FreeTarget(iconScene_);
    FreeTarget(iconResolve_);
    GLuint progs[] = {lit_.id, depthProg_, outlineProg_, skyProg_, dynProg_, overlayProg_, copyProg_, screenProg_};
    for (GLuint p : progs)
        if (p) glDeleteProgram(p);
    GLuint vaos[] = {emptyVao_, dynVao_, ovVao_};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {dynVbo_, ovVbo_, quadIbo_, mainInstances_.vbo, shadowInstances_.vbo, outlineInstances_.vbo};
    glDeleteBuffers(6, bufs);
    glDeleteTextures(1, &whiteTex_);
    glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
}

bool GpuRenderer::Init(std::string& error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::strstr(version, "OpenGL ES 3") == nullptr) {
        error = std::string("an OpenGL ES 3 context is needed, got ") + (version ? version : "none");
        return false;
    }
    using namespace gpu_shaders;
    lit_.id = Link(kLitVS, kLitFS, "lit", error);
    depthProg_ = lit_.id ? Link(kDepthVS, kDepthFS, "depth", error) : 0;
    outlineProg_ = depthProg_ ? Link(kOutlineVS, kOutlineFS, "outline", error) : 0;
    skyProg_ = outlineProg_ ? Link(kSkyVS, kSkyFS, "sky", error) : 0;
    dynProg_ = skyProg_ ? Link(kDynamicVS, kDynamicFS, "dynamic", error) : 0;
    overlayProg_ = dynProg_ ? Link(kOverlayVS, kOverlayFS, "overlay", error) : 0;
    copyProg_ = overlayProg_ ? Link(kCopyVS, kCopyFS, "copy", error) : 0;
    screenProg_ = copyProg_ ? Link(kCopyVS, kScreenLookFS, "screen look", error) : 0;
    if (!screenProg_) return false;

    auto L = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    GLuint p = lit_.id;
    lit_.viewProj = L(p, "uViewProj");
    lit_.texST = L(p, "uTexST");
    lit_.tex = L(p, "uTex");
    lit_.shadowMap = L(p, "uShadowMap");
    lit_.lightVP = L(p, "uLightVP");
    lit_.sunDir = L(p, "uSunDir");
    lit_.sunColor = L(p, "uSunColor");
    lit_.ambSky = L(p, "uAmbSky");
    lit_.ambGround = L(p, "uAmbGround");
    lit_.shadowStrength = L(p, "uShadowStrength");
    lit_.camPos = L(p, "uCamPos");
    lit_.fogColor = L(p, "uFogColor");
    lit_.fogRange = L(p, "uFogRange");
    lit_.lit = L(p, "uLit");
    lit_.shadowTexel = L(p, "uShadowTexel");
    lit_.shadowUv = L(p, "uShadowUv");
    glUseProgram(p);
    glUniform1i(lit_.tex, 0);
    glUniform1i(lit_.shadowMap, 1);
    InitLook();
    depthLightVP_ = L(depthProg_, "uLightVP");
    olViewProj_ = L(outlineProg_, "uViewProj");
    olPixel_ = L(outlineProg_, "uPixel");
    skyInvVP_ = L(skyProg_, "uInvViewProj");
    skyRot_ = L(skyProg_, "uSkyRot");
    skyCamPos_ = L(skyProg_, "uCamPos");
    skyTop_ = L(skyProg_, "uTop");
    skyHorizon_ = L(skyProg_, "uHorizon");
    skyGround_ = L(skyProg_, "uGround");
    skyCloud_ = L(skyProg_, "uCloud");
    skyCloudiness_ = L(skyProg_, "uCloudiness");
    skySunDir_ = L(skyProg_, "uSunDir");
    skySunColor_ = L(skyProg_, "uSunColor");
    dynViewProj_ = L(dynProg_, "uViewProj");
    dynTex_ = L(dynProg_, "uTex");
    dynDisc_ = L(dynProg_, "uDisc");
    glUseProgram(dynProg_);
    glUniform1i(dynTex_, 0);
    ovScreen_ = L(overlayProg_, "uScreen");
    ovTex_ = L(overlayProg_, "uTex");
    glUseProgram(overlayProg_);
    glUniform1i(ovTex_, 0);
    glUseProgram(copyProg_);
    glUniform1i(L(copyProg_, "uTex"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &quadIbo_);
    for (InstanceStream* s : {&mainInstances_, &shadowInstances_, &outlineInstances_}) {
        glGenBuffers(1, &s->vbo);
        s->data.reserve(4096);
    }
    batches_.reserve(1024);
    shadowDraws_.reserve(4096);
    // Dynamic quads: position, uv, colour.
    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DynamicVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DynamicVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DynamicVertex), reinterpret_cast<void*>(20));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    // Overlay quads: 2D position, uv, colour.
    glGenVertexArrays(1, &ovVao_);
    glGenBuffers(1, &ovVbo_);
    glBindVertexArray(ovVao_);
    glBindBuffer(GL_ARRAY_BUFFER, ovVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayBatch::Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayBatch::Vertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayBatch::Vertex),
                          reinterpret_cast<void*>(16));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    glBindVertexArray(0);
    EnsureQuadIndices(1024);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The shadow map always exists (1x1 until shadows are drawn) so the lit program's sampler is valid.
    glGenTextures(1, &shadowTex_);
    glGenFramebuffers(1, &shadowFbo_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    shadowSize_ = 1;
    glBindTexture(GL_TEXTURE_2D, 0);

    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    if (glGetError() != GL_NO_ERROR) {
        error = "GL reported an error while the renderer started";
        return false;
    }
    return true;
}

// Two triangles per quad over four corners given in order around its edge: quad 1 becomes 4, 5, 6
// and 4, 6, 7. Capacity at least doubles, so from 1024 a request for 1500 gives 2048 and one for
// 5000 gives 5000. When the buffer grows, dynVao_ is left bound, so callers bind their own vertex
// array afterwards.
void GpuRenderer::EnsureQuadIndices(uint32_t quads) {
    if (quads <= quadCapacity_) return;
    uint32_t cap = std::max(quadCapacity_ * 2, quads);
    std::vector<uint32_t> idx(static_cast<size_t>(cap) * 6);
    for (uint32_t q = 0; q < cap; ++q) {
        const uint32_t b = q * 4;
        uint32_t* o = &idx[static_cast<size_t>(q) * 6];
        o[0] = b;
        o[1] = b + 1;
        o[2] = b + 2;
        o[3] = b;
        o[4] = b + 2;
        o[5] = b + 3;
    }
    // The element buffer is part of the VAOs' state; bind through one of them.
    glBindVertexArray(dynVao_);
    st_.vao = dynVao_;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    quadCapacity_ = cap;
}

// Reuses the target when size, samples and kind of colour storage all match; otherwise it is
// rebuilt and its contents are lost. The framebuffer is left bound only after a rebuild, so
// callers bind it themselves. Completeness is not checked here. A colour texture must come with 0
// samples, because the depth buffer takes the sample count and both attachments have to agree.
void GpuRenderer::EnsureTarget(Target& t, int w, int h, int samples, bool colorTexture) {
    if (t.fbo && t.width == w && t.height == h && t.samples == samples && t.colorIsTexture == colorTexture) return;
    FreeTarget(t);
    t.width = w;
    t.height = h;
    t.samples = samples;
    t.colorIsTexture = colorTexture;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (colorTexture) {
        // Single-sampled, read by a draw (the copy to the window).
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        // The new texture was bound without going through the cache, so the cached name no longer
        // holds.
        st_.tex0 = 0xFFFFFFFFu;
    } else {
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        // A count of 0 gives ordinary single-sampled storage, so this branch also serves targets
        // that are only blitted or read back.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    }
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
}

// Textures and renderbuffers have separate names in GL, so colorIsTexture decides which delete
// call is right. Resetting the struct makes a second call harmless and forces the next
// EnsureTarget to rebuild.
void GpuRenderer::FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) {
        if (t.colorIsTexture)
            glDeleteTextures(1, &t.color);
        else
            glDeleteRenderbuffers(1, &t.color);
    }
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

// ---------------------------------------------------------------- caches

GpuRenderer::GpuMesh& GpuRenderer::MeshFor(const Mesh& m) {
    GpuMesh& g = meshes_[m.InstanceId()];
    g.lastUsed = frame_;
    if (g.vao && g.version == m.version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        // Locations 5..13 and 15 step once per instance; BindInstances points them at a stream.
        glBindVertexArray(g.vao);
        for (GLuint loc : {5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 15u}) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
    }
    std::vector<MeshVertex> v(m.vertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        MeshVertex& o = v[i];
        const Vector3& p = m.vertices[i];
        const Vector3 n = i < m.normals.size() ? m.normals[i] : Vec3::up;
        const Vector3 s = i < m.smoothNormals.size() ? m.smoothNormals[i] : n;
        const Color c = i < m.colors.size() ? m.colors[i] : Color::white();
        const Vector2 uv = i < m.uv.size() ? m.uv[i] : Vector2(0.0f);
        const Vector3 r = i < m.rounding.size() ? m.rounding[i] : Vector3(0.0f);
        o = MeshVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {}, {uv.x, uv.y}, {s.x, s.y, s.z}, {r.x, r.y, r.z}};
        const uint32_t rgba = Pack(c);
        std::memcpy(o.color, &rgba, 4);
    }
    glBindVertexArray(g.vao);
    st_.vao = g.vao;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, smooth)));
    glEnableVertexAttribArray(14);
    glVertexAttribPointer(14, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, round)));
    g.indexCount = static_cast<GLsizei>(m.indices.size());
    g.version = m.version();
    return g;
}

void GpuRenderer::InstanceStream::Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Capacity counts instances and never shrinks: 101 items on a capacity of 100 make it 200,
    // while 500 make it 500.
    if (data.size() > capacity) capacity = std::max(data.size(), capacity * 2);
    // A fresh store each time (the driver may still read the last one), of a steady size.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    if (!data.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(Instance)), data.data());
}

void GpuRenderer::BindInstances(GpuMesh& g, const InstanceStream& stream, uint32_t first) {
    st_.Vao(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
    const GLsizei stride = sizeof(Instance);
    const uintptr_t base = static_cast<uintptr_t>(first) * sizeof(Instance);
    auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 16));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(9 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal) + c * 12));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(13, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
    glVertexAttribPointer(15, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, rounding)));
}

// Draws count instances of the mesh that BindInstances bound last, and counts them as one call.
// When measuring, the time added is what the calling thread spends inside the draw call.
void GpuRenderer::DrawInstanced(RenderStats& stats, const GpuMesh& g, uint32_t count) {
    const auto n = static_cast<GLsizei>(count);
    if (!measureGpuWait_) {
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, n);
    } else {
        const auto t0 = std::chrono::steady_clock::now();
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, n);
        stats.driverDrawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ++stats.drawCalls;
    stats.triangles += g.indexCount / 3 * static_cast<int>(count);
}

void GpuRenderer::FillInstance(Instance& out, const Matrix4& model, const Material* m, const Vector4& rounding) {
    std::memcpy(out.model, glm::value_ptr(model), sizeof(out.model));
    std::memcpy(out.rounding, glm::value_ptr(rounding), sizeof(out.rounding));
    // Normals go through the inverse transpose: the cofactor matrix over the determinant.
    const Vector3 c0(model[0]), c1(model[1]), c2(model[2]);
    const Vector3 n0 = glm::cross(c1, c2), n1 = glm::cross(c2, c0), n2 = glm::cross(c0, c1);
    const float det = glm::dot(c0, n0);
    const float k = std::fabs(det) > 1e-30f ? 1.0f / det : 1.0f;
    const Vector3 cols[3] = {n0 * k, n1 * k, n2 * k};
    for (int c = 0; c < 3; ++c) {
        out.normal[c * 3 + 0] = cols[c].x;
        out.normal[c * 3 + 1] = cols[c].y;
        out.normal[c * 3 + 2] = cols[c].z;
    }
    if (m) {
        out.color[0] = m->color.r;
        out.color[1] = m->color.g;
        out.color[2] = m->color.b;
        out.color[3] = m->color.a;
        out.emission[0] = m->emission.r;
        out.emission[1] = m->emission.g;
        out.emission[2] = m->emission.b;
    } else {
        std::fill(std::begin(out.color), std::end(out.color), 1.0f);
        std::fill(std::begin(out.emission), std::end(out.emission), 0.0f);
    }
}

// Materials that differ only in colour and emission (each renderer's own copy,
// say) draw together: those two travel with the instance.
bool GpuRenderer::SameBatchState(const Material* a, const Material* b) {
    // What is compared here are the properties a whole draw call shares: shader, texture, tiling
    // and offset. A further uniform set per material in Render has to be compared here as well, or
    // batches would be drawn with another material's value.
    return a == b || (a->shader == b->shader && a->mainTexture == b->mainTexture &&
                      a->mainTextureScale == b->mainTextureScale && a->mainTextureOffset == b->mainTextureOffset);
}

GLuint GpuRenderer::TextureFor(const Texture* t) {
    // No texture, or one without pixels, becomes the white texel, so callers may pass null.
    if (!t || t->width() == 0 || t->height() == 0) return whiteTex_;
    GpuTexture& g = textures_[t->InstanceId()];
    g.lastUsed = frame_;
    if (g.id && g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Uploading binds the texture on unit 0 directly. Telling the cache lets the caller's
    // following Texture0 call with the same name return at once.
    st_.tex0 = g.id;
    // Rows are read as tightly packed, without padding at their ends.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels().data());
    // Filter and wrap mode are applied together with the upload. Only level 0 exists, so the
    // minifying filter must be one that needs no mipmaps.
    const GLint f = t->filter == Texture::Filter::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t->version();
    return g.id;
}

void GpuRenderer::Prune() {
    // Meshes and textures nobody drew for ten seconds are let go (their assets may be gone).
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // Age is counted in steps of frame_, which icons advance as well. Render calls this only
        // on every 300th value, so an entry can outlive the limit until the next check.
        if (frame_ - it->second.lastUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > 600) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    // GL unbinds what it deletes and may hand the same name out again. A stale cached name could
    // then match a new object and its bind would be skipped.
    st_.vao = st_.tex0 = 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- passes

void GpuRenderer::ResizeShadowMap(int size) {
    // Most frames ask for the size they already have and keep the storage. A change reallocates
    // it, and the old depths are lost.
    if (size == shadowSize_) return;
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    // Attached again on each resize; the first time this is what gives the framebuffer its depth
    // attachment. The shadow framebuffer is left bound.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    shadowSize_ = size;
    // The bind above changed a texture unit without the cache knowing.
    st_.tex0 = 0xFFFFFFFFu;
}

// Binds and clears the shadow map and sets up depth-only drawing from the light.
void GpuRenderer::BeginShadowPass(int size, const Matrix4& lightVP) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    // Must come before the clear, which leaves depth untouched while writes are off.
    st_.DepthWrite(true);
    st_.DepthTest(true);
    glClear(GL_DEPTH_BUFFER_BIT);
    st_.SetBlend(State::kOpaque);
    st_.Cull(1);
    // The bias pushes stored depths slightly away from the light, more on steep slopes, so that a
    // lit surface does not shadow itself. It stays on after this method: the caller turns it off
    // and sets its own framebuffer and viewport once the casters are drawn.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    st_.Program(depthProg_);
    glUniformMatrix4fv(depthLightVP_, 1, GL_FALSE, glm::value_ptr(lightVP));
}

void GpuRenderer::ShadowPass(const Camera& cam, const Light& sun, const RenderPipelineAsset& q, RenderStats& stats,
                             Matrix4& lightVP) {
    const int size = std::clamp(q.shadowResolution, 128, 4096);
    ResizeShadowMap(size);
    // A sphere around the part of the view within the shadow distance, fixed in size
    // and snapped to whole texels so shadows do not crawl when the camera moves.
    const float reach = std::max(1.0f, std::min(RenderSettings.shadowDistance, cam.farClipPlane));
    Vector3 centre(0.0f);
    Vector3 corners[8];
    int k = 0;
    for (float z : {cam.nearClipPlane, reach})
        for (float x : {0.0f, 1.0f})
            for (float y : {0.0f, 1.0f}) corners[k++] = cam.ViewportToWorldPoint({x, y, z});
    for (const Vector3& c : corners) centre += c * 0.125f;
    float radius = 0.0f;
    for (const Vector3& c : corners) radius = std::max(radius, Vec3::Distance(c, centre));
    radius = std::ceil(radius);
    const Quaternion rot = Quaternion::LookRotation(sun.transform()->forward());
    const Quaternion inv = Quaternion::Inverse(rot);
    const float texel = 2.0f * radius / static_cast<float>(size);
    shadowWorldTexel_ = texel;
    Vector3 ls = inv * centre;
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    centre = rot * ls;
    const float back = radius + 60.0f;  // casters behind the view still reach it
    const Vector3 eye = centre - sun.transform()->forward() * back;
    const Matrix4 view = glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(TRS(eye, rot, Vector3(1.0f)));
    const Matrix4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius);
    lightVP = proj * view;
    const Frustum lf = Frustum::FromMatrix(lightVP);

    BeginShadowPass(size, lightVP);
    shadowDraws_.clear();
    for (const FrameItem& it : items_) {
        if (!it.mesh || !it.meshRenderer->castShadows || it.material->transparent()) continue;
        if (!lf.Intersects(it.bounds.center, it.bounds.extents)) continue;
        shadowDraws_.push_back({it.mesh, it.meshRenderer, it.model, it.rounding});
    }
    // Depth only: casters of one mesh go in one call.
    if (instancing_)
        std::sort(shadowDraws_.begin(), shadowDraws_.end(),
                  [](const ShadowDraw& a, const ShadowDraw& b) { return a.mesh < b.mesh; });
    shadowInstances_.data.resize(shadowDraws_.size());
    batches_.clear();
    for (size_t i = 0; i < shadowDraws_.size(); ++i) {
        const ShadowDraw& d = shadowDraws_[i];
        FillInstance(shadowInstances_.data[i], d.model, nullptr, d.rounding);
        if (instancing_ && !batches_.empty() && shadowDraws_[i - 1].mesh == d.mesh) {
            ++batches_.back().count;
            continue;
        }
        batches_.push_back({&MeshFor(*d.mesh), nullptr, 0.0f, static_cast<uint32_t>(i), 1});
    }
    shadowInstances_.Upload();
    for (const Batch& b : batches_) {
        BindInstances(*b.mesh, shadowInstances_, b.first);
        DrawInstanced(stats, *b.mesh, b.count);
        ++stats.shadowDrawCalls;
    }
    stats.shadowCasters = static_cast<int>(shadowDraws_.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    stats.shadowPass = true;
}

void GpuRenderer::CollectOutlined(Transform* t) {
    GameObject* go = t->gameObject();
    // An inactive object ends the descent, so its children are left out as well.
    if (!go->activeInHierarchy()) return;
    for (const auto& c : go->components())
        if (auto* mr = dynamic_cast<MeshRenderer*>(c.get()); mr && mr->isActiveAndEnabled() && mr->isVisible())
            outlined_.push_back(mr);
    for (Transform* child : t->children()) CollectOutlined(child);
}

void GpuRenderer::DrawOutlines(const Matrix4& viewProj, RenderStats& stats) {
    World* w = World::Current();
    const float sw = static_cast<float>(std::max(1, Screen.width));
    const float sh = static_cast<float>(std::max(1, Screen.height));
    auto drawn = [w](const Outline* o) {
        return &o->world() == w && o->outlineWidth > 0.0f && o->outlineColor.a > 0.0f;
    };
    // Every outline's hulls go into one list; each hull carries its outline's colour
    // and width, so copies of one mesh draw in one instanced call whichever figure
    // they belong to (see-through outlines after the opaque ones).
    outlineHulls_.clear();
    for (Outline* o : Registry<Outline>::List()) {
        if (!drawn(o)) continue;
        outlined_.clear();
        CollectOutlined(o->transform());
        for (const MeshRenderer* mr : outlined_) {
            Matrix4 model;
            Vector4 rounding;
            const Mesh* mesh = mr->drawMesh(model, &rounding);
            if (!mesh || mesh->indices.empty()) continue;
            outlineHulls_.push_back({mesh, o, model, rounding});
        }
    }
    if (outlineHulls_.empty()) return;
    auto seeThrough = [](const OutlineHull& h) { return h.outline->outlineColor.a < 1.0f; };
    std::stable_sort(outlineHulls_.begin(), outlineHulls_.end(), [&](const OutlineHull& a, const OutlineHull& b) {
        if (seeThrough(a) != seeThrough(b)) return !seeThrough(a);
        return a.mesh < b.mesh;
    });
    outlineInstances_.data.resize(outlineHulls_.size());
    outlineRuns_.clear();
    for (size_t i = 0; i < outlineHulls_.size(); ++i) {
        const OutlineHull& h = outlineHulls_[i];
        Instance& inst = outlineInstances_.data[i];
        FillInstance(inst, h.model, nullptr, h.rounding);
        const Color& c = h.outline->outlineColor;
        inst.color[0] = c.r;
        inst.color[1] = c.g;
        inst.color[2] = c.b;
        inst.color[3] = c.a;
        inst.emission[0] = h.outline->outlineWidth;  // pixels
        if (i > 0 && outlineHulls_[i - 1].mesh == h.mesh && seeThrough(outlineHulls_[i - 1]) == seeThrough(h))
            ++outlineRuns_.back().count;
        else
            outlineRuns_.push_back({seeThrough(h), h.mesh, static_cast<uint32_t>(i), 1});
    }
    outlineInstances_.Upload();
    st_.Program(outlineProg_);
    glUniformMatrix4fv(olViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform2f(olPixel_, 2.0f / sw, 2.0f / sh);
    st_.Cull(2);
    st_.DepthTest(true);
    st_.DepthWrite(true);
    for (const OutlineRun& run : outlineRuns_) {
        st_.SetBlend(run.seeThrough ? State::kAlpha : State::kOpaque);
        GpuMesh& g = MeshFor(*run.mesh);
        BindInstances(g, outlineInstances_, run.first);
        DrawInstanced(stats, g, run.count);
    }
}

void GpuRenderer::DrawSky(const Camera& cam, const Light* sun, RenderStats& stats) {
    const Sky* sky = Sky::current();
    // Without a sky, or with a camera that clears to a plain colour, the cleared background simply
    // stays.
    if (!sky || cam.clearFlags != CameraClearFlags::Skybox) return;
    st_.Program(skyProg_);
    st_.Vao(emptyVao_);
    st_.SetBlend(State::kOpaque);
    st_.Cull(0);
    // Depth is tested, so what already stands in the buffer can reject sky fragments, but not
    // written, so the sky cannot hide the quads drawn after it.
    st_.DepthTest(true);
    st_.DepthWrite(false);
    // Lets the shader turn a clip-space position back into a world position, from which the
    // direction of view follows.
    const Matrix4 inv = glm::inverse(cam.viewProjectionMatrix());
    glUniformMatrix4fv(skyInvVP_, 1, GL_FALSE, glm::value_ptr(inv));
    // The inverse rotation takes world directions into the sky's own frame, so turning the sky
    // object turns the picture.
    const glm::mat3 rot = Quaternion::Inverse(sky->transform()->rotation()).ToMatrix();
    glUniformMatrix3fv(skyRot_, 1, GL_FALSE, glm::value_ptr(rot));
    const Vector3 cp = cam.transform()->position();
    glUniform3f(skyCamPos_, cp.x, cp.y, cp.z);
    SetColor3(skyTop_, sky->topColor);
    SetColor3(skyHorizon_, sky->horizonColor);
    SetColor3(skyGround_, sky->groundColor);
    SetColor3(skyCloud_, sky->cloudColor);
    glUniform1f(skyCloudiness_, Mathf::Clamp01(sky->cloudiness));
    // Points towards the sun, against the direction its light travels. Without a sun it is
    // straight up, with a black colour below so that it adds nothing.
    const Vector3 sd = sun ? -sun->transform()->forward() : Vector3(0, 1, 0);
    glUniform3f(skySunDir_, sd.x, sd.y, sd.z);
    if (sun)
        SetColor3(skySunColor_, sun->color, sun->intensity);
    else
        glUniform3f(skySunColor_, 0, 0, 0);
    DrawFullScreenTriangle(stats);
    // DrawFullScreenTriangle keeps no count of its own, so the sky's call is counted here.
    ++stats.drawCalls;
    stats.triangles += 1;
}

// Appends one quad facing the camera, with size as its full edge length. The corners run bottom
// left, top left, top right, bottom right, the order the shared quad indices expect.
void GpuRenderer::AddBillboard(const Vector3& c, const Vector3& right, const Vector3& up, float size, uint32_t rgba) {
    const Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
    const Vector3 p[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) dynVerts_.push_back({{p[i].x, p[i].y, p[i].z}, {uv[i][0], uv[i][1]}, rgba});
}

void GpuRenderer::BuildDynamic(const Camera& cam) {
    dynVerts_.clear();
    dynDraws_.clear();
    const Vector3 camPos = cam.transform()->position();
    const Vector3 right = cam.transform()->right(), up = cam.transform()->up();
    auto quads = [&] { return static_cast<uint32_t>(dynVerts_.size() / 4); };
    for (const FrameItem& it : items_) {
        if (!it.visible || it.meshRenderer) continue;
        Renderer* r = it.renderer;
        const Material* mat = it.material;
        const uint32_t first = quads();
        DynamicDraw d{};
        d.sortingOrder = r->sortingOrder;
        d.blend = mat->shader == ShaderKind::Additive ? State::kAdd : State::kAlpha;
        if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
            if (ps->particles().empty()) continue;
            for (const ParticleSystem::Particle& p : ps->particles()) {
                Color c = ps->ColorOf(p);
                c = {c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b, c.a * mat->color.a};
                AddBillboard(ps->WorldPosition(p), right, up, ps->SizeOf(p), Pack(c));
            }
            d.texture = mat->mainTexture;
            d.mode = mat->mainTexture ? 0 : 1;
            if (ps->additive) d.blend = State::kAdd;
        } else if (auto* lr = dynamic_cast<LineRenderer*>(r)) {
            const int n = lr->positionCount();
            if (n < 2) continue;
            const int segs = lr->loop ? n : n - 1;
            auto pointAt = [&](int i) { return lr->WorldPoint(((i % n) + n) % n); };
            auto side = [&](int i) {
                const Vector3 p = pointAt(i);
                Vector3 prev = (i > 0 || lr->loop) ? pointAt(i - 1) : p;
                Vector3 next = (i < n - 1 || lr->loop) ? pointAt(i + 1) : p;
                Vector3 s = Vec3::Normalized(glm::cross(next - prev, camPos - p));
                const float t = static_cast<float>(i) / static_cast<float>(segs);
                return s * (lr->WidthAt(t) * 0.5f);
            };
            for (int i = 0; i < segs; ++i) {
                const float t0 = static_cast<float>(i) / static_cast<float>(segs);
                const float t1 = static_cast<float>(i + 1) / static_cast<float>(segs);
                const Vector3 a = pointAt(i), b = pointAt(i + 1);
                const Vector3 sa = side(i), sb = side(i + 1);
                Color ca = lr->colorGradient.Evaluate(t0), cb = lr->colorGradient.Evaluate(t1);
                auto tint = [&](Color c) {
                    return Pack({c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b, c.a * mat->color.a});
                };
                const uint32_t pa = tint(ca), pb = tint(cb);
                const Vector3 p[4] = {a - sa, a + sa, b + sb, b - sb};
                const float uv[4][2] = {{t0, 0}, {t0, 1}, {t1, 1}, {t1, 0}};
                const uint32_t col[4] = {pa, pa, pb, pb};
                for (int k = 0; k < 4; ++k)
                    dynVerts_.push_back({{p[k].x, p[k].y, p[k].z}, {uv[k][0], uv[k][1]}, col[k]});
            }
            d.texture = mat->mainTexture;
            d.mode = 0;
        } else if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
            if (!sr->sprite) continue;
            const Vector2 s = sr->sprite->worldSize();
            const Vector2 lo = -sr->sprite->pivot * s, hi = lo + s;
            Vector2 uvMin, uvMax;
            sr->sprite->UvRect(uvMin, uvMax);
            if (sr->flipX) std::swap(uvMin.x, uvMax.x);
            if (sr->flipY) std::swap(uvMin.y, uvMax.y);
            const Matrix4 m = sr->transform()->localToWorldMatrix();
            const Vector3 p[4] = {Vector3(m * Vector4(lo.x, lo.y, 0, 1)), Vector3(m * Vector4(lo.x, hi.y, 0, 1)),
                                  Vector3(m * Vector4(hi.x, hi.y, 0, 1)), Vector3(m * Vector4(hi.x, lo.y, 0, 1))};
            const float uv[4][2] = {{uvMin.x, uvMin.y}, {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}};
            const Color c = sr->color;
            const uint32_t rgba =
                Pack({c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b, c.a * mat->color.a});
            for (int k = 0; k < 4; ++k) dynVerts_.push_back({{p[k].x, p[k].y, p[k].z}, {uv[k][0], uv[k][1]}, rgba});
            d.texture = sr->sprite->texture;
            d.mode = 0;
        } else {
            continue;
        }
        d.firstQuad = first;
        d.quadCount = quads() - first;
        d.sortDepth = Vec3::Distance(r->worldBounds().center, camPos);
        if (d.quadCount > 0) dynDraws_.push_back(d);
    }
    std::stable_sort(dynDraws_.begin(), dynDraws_.end(), [](const DynamicDraw& a, const DynamicDraw& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.sortDepth > b.sortDepth;
    });
}

void GpuRenderer::DrawDynamic(const Matrix4& viewProj, RenderStats& stats) {
    if (dynDraws_.empty()) return;
    // Comes before the draws so that every quad has its indices.
    EnsureQuadIndices(static_cast<uint32_t>(dynVerts_.size() / 4));
    st_.Vao(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynVerts_.size() * sizeof(DynamicVertex)),
                 dynVerts_.data(), GL_STREAM_DRAW);
    st_.Program(dynProg_);
    glUniformMatrix4fv(dynViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    st_.Cull(0);
    // Quads are hidden by nearer meshes but write no depth, so overlapping ones blend instead of
    // cutting each other off.
    st_.DepthTest(true);
    st_.DepthWrite(false);
    int mode = -1;
    for (const DynamicDraw& d : dynDraws_) {
        st_.SetBlend(d.blend);
        if (d.mode != mode) {
            glUniform1f(dynDisc_, d.mode == 1 ? 1.0f : 0.0f);
            mode = d.mode;
        }
        st_.Texture0(TextureFor(d.texture));
        // The last argument is a byte offset into the index buffer: quad 10 starts at index 60,
        // which is byte 240.
        DrawTriangles(stats, static_cast<GLsizei>(d.quadCount * 6),
                  reinterpret_cast<void*>(static_cast<uintptr_t>(d.firstQuad) * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(d.quadCount * 2);
    }
}

void GpuRenderer::DrawOverlay(const OverlayBatch& overlay, RenderStats& stats) {
    if (overlay.runs().empty()) return;
    // Must precede the bind of ovVao_: if the index buffer grows, dynVao_ is left bound.
    EnsureQuadIndices(static_cast<uint32_t>(overlay.vertices().size() / 4));
    st_.Vao(ovVao_);
    glBindBuffer(GL_ARRAY_BUFFER, ovVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay.vertices().size() * sizeof(OverlayBatch::Vertex)),
                 overlay.vertices().data(), GL_STREAM_DRAW);
    st_.Program(overlayProg_);
    glUniform2f(ovScreen_, static_cast<float>(std::max(1, Screen.width)), static_cast<float>(std::max(1, Screen.height)));
    st_.Cull(0);
    // Without a depth test, later runs simply lie on top of earlier ones, so the order of the runs
    // is the order of the layers.
    st_.DepthTest(false);
    st_.DepthWrite(false);
    st_.SetBlend(State::kAlpha);
    for (const OverlayBatch::Run& r : overlay.runs()) {
        st_.Texture0(TextureFor(r.texture));
        // Runs count vertices and start at a multiple of four. One with first 8 and count 8 covers
        // quads 2 and 3: 12 indices from byte 48, and 8 / 2 = 4 triangles.
        DrawTriangles(stats, static_cast<GLsizei>(r.count / 4 * 6),
                  reinterpret_cast<void*>(static_cast<uintptr_t>(r.first / 4) * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(r.count / 2);
    }
}

// ---------------------------------------------------------------- frame

void GpuRenderer::Collect() {
    items_.clear();
    World* w = World::Current();
    for (Renderer* r : Registry<Renderer>::List()) {
        if (&r->world() != w) continue;
        auto* mr = dynamic_cast<MeshRenderer*>(r);
        if (!mr && !r->isVisible()) continue;  // sprites, lines and particles are drawn only when seen
        FrameItem& it = items_.emplace_back();
        it.renderer = r;
        it.meshRenderer = mr;
        it.material = r->renderMaterial();
        it.visible = r->isVisible();
        if (mr) {
            const Mesh* mesh = mr->drawMesh(it.model, &it.rounding);
            if (mesh && !mesh->indices.empty()) {
                it.mesh = mesh;
                it.bounds = mr->frameBounds();
            }
        }
    }
}

void GpuRenderer::Warm() {
    RenderStats stats;  // not a frame: nothing is counted
    st_.Reset(&stats.stateChanges);
    World* w = World::Current();
    for (Renderer* r : Registry<Renderer>::List()) {
        if (&r->world() != w) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
            Matrix4 model;
            if (const Mesh* m = mr->drawMesh(model); m && !m->indices.empty()) MeshFor(*m);
        }
        if (const Material* mat = r->renderMaterial(); mat && mat->mainTexture) TextureFor(mat->mainTexture);
    }
    EnsureTarget(warm_, 1, 1, 0, true);
    glBindFramebuffer(GL_FRAMEBUFFER, warm_.fbo);
    glViewport(0, 0, 1, 1);
    st_.Vao(emptyVao_);
    for (GLuint p : {lit_.id, depthProg_, outlineProg_, skyProg_, dynProg_, overlayProg_, copyProg_}) {
        st_.Program(p);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    FreeTarget(warm_);
    st_.Reset(nullptr);  // the first frame binds afresh
}

void GpuRenderer::Render(const OverlayBatch& overlay, RenderStats& stats) {
    ++frame_;
    stats = RenderStats{};
    st_.Reset(&stats.stateChanges);
    const int sw = std::max(1, Screen.width), sh = std::max(1, Screen.height);
    const RenderPipelineAsset& q = *RenderSettings.renderPipeline();
    const float scale = Mathf::Clamp(q.renderScale, 0.25f, 1.0f);
    const int tw = std::max(1, static_cast<int>(std::lround(static_cast<float>(sw) * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(static_cast<float>(sh) * scale)));
    const int samples = q.msaaSamples > 1 ? std::min(q.msaaSamples, maxSamples_) : 0;
    const bool screenLook = ScreenLookActive();
    const bool direct = samples <= 1 && tw == sw && th == sh && !screenLook;
    stats.msaaSamples = samples > 1 ? samples : 0;
    stats.targetWidth = tw;
    stats.targetHeight = th;

    Collect();
    Camera* cam = Camera::main();
    Light* sun = Light::sun();
    Matrix4 lightVP(1.0f);
    const bool shadows = cam && sun && q.shadows && sun->shadows != LightShadows::None && sun->shadowStrength > 0.0f;
    if (shadows) {
        ShadowPass(*cam, *sun, q, stats, lightVP);
        SyncPoint(stats);  // the main pass samples the shadow map
    }

    if (direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // Without multisampling the scaled-down view is drawn straight into a texture.
        EnsureTarget(scene_, tw, th, samples > 1 ? samples : 0, samples <= 1);
        glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    }
    glViewport(0, 0, tw, th);
    st_.DepthWrite(true);
    Color clear = cam ? cam->backgroundColor : Color::black();
    if (cam && cam->clearFlags == CameraClearFlags::Skybox)
        if (const Sky* sky = Sky::current()) clear = sky->horizonColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (cam) {
        const Matrix4 viewProj = cam->viewProjectionMatrix();
        const Vector3 camPos = cam->transform()->position();
        // Opaque meshes, sorted to keep program, texture and mesh switches few.
        opaque_.clear();
        for (const FrameItem& it : items_) {
            if (!it.visible || !it.mesh) continue;
            const MeshRenderer* mr = it.meshRenderer;
            const Mesh* mesh = it.mesh;
            const Material* mat = it.material;
            const Matrix4& model = it.model;
            // Opaque: by shader, texture and mesh, so that what can share a call sits together.
            uint64_t key = (static_cast<uint64_t>(static_cast<int>(mat->shader) & 3) << 61) |
                           ((reinterpret_cast<uintptr_t>(mat->mainTexture) & 0xFFFFFull) << 41) |
                           ((reinterpret_cast<uintptr_t>(mesh) & 0xFFFFFull) << 21) |
                           (static_cast<uint64_t>(mr->receiveShadows) << 20) |
                           (reinterpret_cast<uintptr_t>(mat) & 0xFFFFFull);
            if (mat->transparent()) {
                // Back to front among transparent meshes.
                const float d = Vec3::Distance(it.bounds.center, camPos);
                key = (1ull << 63) | static_cast<uint64_t>(std::max(0.0f, 1e6f - d * 100.0f));
            }
            opaque_.push_back({key, mr, mesh, mat, model, it.rounding});
        }
        std::sort(opaque_.begin(), opaque_.end(), [](const OpaqueDraw& a, const OpaqueDraw& b) { return a.key < b.key; });

        st_.Program(lit_.id);
        glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(lit_.lightVP, 1, GL_FALSE, glm::value_ptr(lightVP));
        const Vector3 sd = sun ? -sun->transform()->forward() : Vector3(0, 1, 0);
        glUniform3f(lit_.sunDir, sd.x, sd.y, sd.z);
        if (sun)
            SetColor3(lit_.sunColor, sun->color, sun->intensity);
        else
            glUniform3f(lit_.sunColor, 0, 0, 0);
        SetColor3(lit_.ambSky, RenderSettings.ambientSkyColor);
        SetColor3(lit_.ambGround, RenderSettings.ambientGroundColor);
        glUniform3f(lit_.camPos, camPos.x, camPos.y, camPos.z);
        SetColor3(lit_.fogColor, RenderSettings.fogColor);
        glUniform3f(lit_.fogRange, RenderSettings.fogStartDistance, RenderSettings.fogEndDistance,
                    RenderSettings.fog ? 1.0f : 0.0f);
        glUniform1f(lit_.shadowTexel, shadows ? shadowWorldTexel_ : 0.0f);
        glUniform1f(lit_.shadowUv, 1.0f / static_cast<float>(std::max(1, shadowSize_)));
        SetLitLook(&camPos);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glActiveTexture(GL_TEXTURE0);
        st_.Cull(1);
        st_.DepthTest(true);
        // Runs of the sorted list with one mesh and one material state become one
        // instanced call; transparent meshes stay one call each, in their order.
        mainInstances_.data.resize(opaque_.size());
        batches_.clear();
        for (size_t i = 0; i < opaque_.size(); ++i) {
            const OpaqueDraw& d = opaque_[i];
            FillInstance(mainInstances_.data[i], d.model, d.material, d.rounding);
            const float shadowK = shadows && d.renderer->receiveShadows ? sun->shadowStrength : 0.0f;
            GpuMesh& g = MeshFor(*d.mesh);
            if (instancing_ && !batches_.empty() && !d.material->transparent()) {
                Batch& b = batches_.back();
                if (b.mesh == &g && b.shadow == shadowK && SameBatchState(b.material, d.material)) {
                    ++b.count;
                    continue;
                }
            }
            batches_.push_back({&g, d.material, shadowK, static_cast<uint32_t>(i), 1});
        }
        mainInstances_.Upload();
        stats.instances = static_cast<int>(opaque_.size());
        const Material* lastMat = nullptr;
        float lastShadow = -1.0f;
        for (const Batch& b : batches_) {
            const Material* m = b.material;
            const bool transparent = m->transparent();
            st_.SetBlend(transparent ? (m->shader == ShaderKind::Additive ? State::kAdd : State::kAlpha) : State::kOpaque);
            st_.DepthWrite(!transparent);
            if (!lastMat || !SameBatchState(m, lastMat)) {
                glUniform4f(lit_.texST, m->mainTextureScale.x, m->mainTextureScale.y, m->mainTextureOffset.x,
                            m->mainTextureOffset.y);
                glUniform1f(lit_.lit, m->shader == ShaderKind::Lit ? 1.0f : 0.0f);
                st_.Texture0(TextureFor(m->mainTexture));
                lastMat = m;
            }
            if (b.shadow != lastShadow) {
                glUniform1f(lit_.shadowStrength, b.shadow);
                lastShadow = b.shadow;
            }
            BindInstances(*b.mesh, mainInstances_, b.first);
            DrawInstanced(stats, *b.mesh, b.count);
        }
        DrawOutlines(viewProj, stats);
        DrawSky(*cam, sun, stats);
        BuildDynamic(*cam);
        DrawDynamic(viewProj, stats);
    }

    if (!direct) {
        SyncPoint(stats);  // the resolve reads the finished 3D view
        GLuint src = scene_.color;
        if (samples > 1) {
            // Resolve into a single-sampled texture first: a multisampled read needs the
            // same size and format on both sides, and the window's format is not ours.
            EnsureTarget(resolve_, tw, th, 0, true);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
            glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            src = resolve_.color;
        }
        // Onto the window with a draw rather than a blit: a software rasteriser copies a
        // blit into the window on the calling thread, a draw runs on its raster threads.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, sw, sh);
        if (screenLook)
            UseScreenLook(sw, sh);
        else
            st_.Program(copyProg_);
        st_.Vao(emptyVao_);
        st_.SetBlend(State::kOpaque);
        st_.Cull(0);
        st_.DepthTest(false);
        st_.DepthWrite(false);
        st_.Texture0(src);
        const GLint filter = (tw == sw && th == sh) ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        DrawFullScreenTriangle(stats);
    }
    glViewport(0, 0, sw, sh);
    DrawOverlay(overlay, stats);
    st_.DepthWrite(true);  // leave depth writes on so the next frame's clear works
    glBindVertexArray(0);
    SyncPoint(stats);
    if (frame_ % 300 == 0) Prune();
}

// Draws from the index buffer of the bound vertex array, with offset in bytes. Calls and triangles
// are counted by the caller.
void GpuRenderer::DrawTriangles(RenderStats& stats, GLsizei indexCount, const void* offset) {
    if (!measureGpuWait_) {
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, offset);
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, offset);
    stats.driverDrawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Draws three vertices without any vertex buffer, so the program in use has to make up their
// positions itself. The caller binds program and emptyVao_ and counts the call if it should appear
// in the statistics.
void GpuRenderer::DrawFullScreenTriangle(RenderStats& stats) {
    const auto t0 = std::chrono::steady_clock::now();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (measureGpuWait_)
        stats.driverDrawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void GpuRenderer::SyncPoint(RenderStats& stats) {
    // glFinish blocks until the GPU has done everything queued so far. That stalls the frame, so
    // it happens only while measuring.
    if (!measureGpuWait_) return;
    const auto t0 = std::chrono::steady_clock::now();
    glFinish();
    stats.gpuWaitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Copies the window's framebuffer into rgba as tightly packed rows, top row first. On failure rgba
// keeps its old contents, though width and height are already set. An error still pending from
// earlier GL calls also makes this return false.
bool GpuRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    width = std::max(1, Screen.width);
    height = std::max(1, Screen.height);
    std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL delivers the bottom row first, so rows are copied in reverse: at height 3, output row 0
    // comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
    return true;
}

}  // namespace sw
