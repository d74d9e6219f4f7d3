// The OpenGL ES 3.0 side of the renderer (private to engine/render).
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/render_system.h"

namespace sw {

class ParticleSystem;
struct IconView;

namespace gpu_shaders {
extern const char* const kLitVS;
extern const char* const kLitFS;
extern const char* const kDepthVS;
extern const char* const kDepthFS;
extern const char* const kOutlineVS;
extern const char* const kOutlineFS;
extern const char* const kSkyVS;
extern const char* const kSkyFS;
extern const char* const kDynamicVS;
extern const char* const kDynamicFS;
extern const char* const kCopyVS;
extern const char* const kCopyFS;
extern const char* const kOverlayVS;
extern const char* const kOverlayFS;
extern const char* const kScreenLookFS;
}  // namespace gpu_shaders

class GpuRenderer {
public:
    GpuRenderer() = default;
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    bool Init(std::string& error);
    void Render(const OverlayBatch& overlay, RenderStats& stats);
    void set_measureGpuWait(bool on) { measureGpuWait_ = on; }
    // Off: every mesh renderer is its own draw call (for comparisons).
    void set_instancing(bool on) { instancing_ = on; }
    bool instancing() const { return instancing_; }
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Draws just `renderers` as `view` sees them into an offscreen target and
    // reads it back: premultiplied RGBA8, bottom row first (gpu_icons.cpp).
    bool RenderIcon(const std::vector<const MeshRenderer*>& renderers, const IconView& view,
                    std::vector<uint8_t>& rgba, std::string& error);

    // Makes the driver ready for the scene as it stands: every mesh and texture
    // its renderers draw goes up and every program is drawn with once (drivers
    // compile at a program's first draw), so the first frame is not the long one.
    void Warm();

private:
    void ResizeShadowMap(int size);
    void BeginShadowPass(int size, const Matrix4& lightVP);
    // With waits measured: finishes the GPU's queued work and adds the time to stats.gpuWaitSeconds.
    void SyncPoint(RenderStats& stats);
    // Draw calls; with waits measured, the time inside them (a software
    // rasteriser shades and bins vertices there) goes to stats.driverDrawSeconds.
    void DrawTriangles(RenderStats& stats, GLsizei indexCount, const void* offset);
    void DrawFullScreenTriangle(RenderStats& stats);
    bool measureGpuWait_ = false;
    bool instancing_ = true;

    // Cached GL state; every real switch counts as a state change.
    struct State {
        GLuint program = 0xFFFFFFFFu, vao = 0xFFFFFFFFu, tex0 = 0xFFFFFFFFu;
        int blend = -1, depthWrite = -1, depthTest = -1, cull = -1;
        int* changes = nullptr;
        void Reset(int* counter);
        void Program(GLuint p);
        void Vao(GLuint v);
        void Texture0(GLuint t);
        enum Blend { kOpaque, kAlpha, kAdd };
        void SetBlend(int mode);
        void DepthWrite(bool on);
        void DepthTest(bool on);
        void Cull(int mode);  // 0 none, 1 back, 2 front
    };
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        uint32_t version = 0;
        int lastUsed = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        uint32_t version = 0;
        int lastUsed = 0;
    };
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
        bool colorIsTexture = false;
    };
    struct OpaqueDraw {
        uint64_t key;
        const MeshRenderer* renderer;
        const Mesh* mesh;
        const Material* material;
        Matrix4 model;  // MeshRenderer::drawMesh's
        Vector4 rounding;
    };
    // What one copy of a mesh in an instanced draw takes: the world matrix,
    // its normal matrix, the material's colour and emission.
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
        float emission[3];
        float rounding[4];  // a unit rounded shape's size and radius, else (1, 1, 1, 0)
    };
    // A per-pass stream of instances; batches point into it by first index.
    struct InstanceStream {
        GLuint vbo = 0;
        size_t capacity = 0;  // instances the buffer holds
        std::vector<Instance> data;
        void Upload();
    };
    struct Batch {
        GpuMesh* mesh;
        const Material* material;  // state of the first member (shader, texture, tiling)
        float shadow;
        uint32_t first, count;
    };
    // What one renderer gives this frame, taken once (Collect) for every pass.
    struct FrameItem {
        Renderer* renderer = nullptr;
        const MeshRenderer* meshRenderer = nullptr;  // null: a sprite, line or particle system
        const Mesh* mesh = nullptr;                   // what a mesh renderer draws, null: nothing
        const Material* material = nullptr;
        Matrix4 model{1.0f};
        Vector4 rounding{1.0f, 1.0f, 1.0f, 0.0f};
        Bounds bounds;
        bool visible = false;
    };
    void Collect();
    std::vector<FrameItem> items_;
    struct ShadowDraw {
        const Mesh* mesh;
        const MeshRenderer* renderer;
        Matrix4 model;
        Vector4 rounding;
    };
    struct DynamicVertex {
        float pos[3];
        float uv[2];
        uint32_t rgba;
    };
    struct DynamicDraw {
        float sortDepth;
        int sortingOrder;
        const Texture* texture;
        int blend;
        int mode;  // 0 textured, 1 soft disc
        uint32_t firstQuad, quadCount;
    };
    struct LitProgram {
        GLuint id = 0;
        GLint viewProj, texST, tex, shadowMap, lightVP, sunDir, sunColor, ambSky,
            ambGround, shadowStrength, camPos, fogColor, fogRange, lit, shadowTexel, shadowUv;
        GLint style = -1, occluders = -1, occluderCount = -1;
    };
    struct ScreenLookProgram {
        GLint tex = -1, shake = -1, gain = -1, lift = -1, satCon = -1, vignette = -1, speed = -1, flash = -1;
    };

    GpuMesh& MeshFor(const Mesh& m);
    // Points the mesh's per-instance attributes at `stream` from instance `first` (binds its VAO).
    void BindInstances(GpuMesh& g, const InstanceStream& stream, uint32_t first);
    void DrawInstanced(RenderStats& stats, const GpuMesh& g, uint32_t count);
    static void FillInstance(Instance& out, const Matrix4& model, const Material* m,
                             const Vector4& rounding = Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    static bool SameBatchState(const Material* a, const Material* b);
    GLuint TextureFor(const Texture* t);
    void EnsureTarget(Target& t, int w, int h, int samples, bool colorTexture);
    void FreeTarget(Target& t);
    void EnsureQuadIndices(uint32_t quads);
    void ShadowPass(const Camera& cam, const Light& sun, const RenderPipelineAsset& q, RenderStats& stats,
                    Matrix4& lightVP);
    void BuildDynamic(const Camera& cam);
    void DrawOutlines(const Matrix4& viewProj, RenderStats& stats);
    void CollectOutlined(Transform* t);
    void DrawSky(const Camera& cam, const Light* sun, RenderStats& stats);
    void DrawDynamic(const Matrix4& viewProj, RenderStats& stats);
    void DrawOverlay(const OverlayBatch& overlay, RenderStats& stats);
    void AddBillboard(const Vector3& c, const Vector3& right, const Vector3& up, float size, uint32_t rgba);
    void Prune();
    // The stylised look (gpu_look.cpp): uniform locations after linking; the lit
    // program's style and contact shadows (null camera: icons, plain); the screen pass.
    void InitLook();
    void SetLitLook(const Vector3* camPos);
    bool ScreenLookActive() const;
    void UseScreenLook(int width, int height);

    State st_;
    LitProgram lit_;
    GLuint depthProg_ = 0, outlineProg_ = 0, skyProg_ = 0, dynProg_ = 0, overlayProg_ = 0, copyProg_ = 0;
    GLuint screenProg_ = 0;
    ScreenLookProgram look_;
    GLint depthLightVP_ = -1;
    GLint olViewProj_ = -1, olPixel_ = -1;
    GLint skyInvVP_ = -1, skyRot_ = -1, skyTop_ = -1, skyHorizon_ = -1, skyGround_ = -1, skyCloud_ = -1,
          skyCloudiness_ = -1, skySunDir_ = -1, skySunColor_ = -1, skyCamPos_ = -1;
    GLint dynViewProj_ = -1, dynTex_ = -1, dynDisc_ = -1;
    GLint ovScreen_ = -1, ovTex_ = -1;

    GLuint emptyVao_ = 0;
    GLuint dynVao_ = 0, dynVbo_ = 0;
    GLuint ovVao_ = 0, ovVbo_ = 0;
    GLuint quadIbo_ = 0;
    uint32_t quadCapacity_ = 0;
    GLuint whiteTex_ = 0;
    GLuint shadowTex_ = 0, shadowFbo_ = 0;
    int shadowSize_ = 0;
    Target scene_, resolve_, warm_;
    Target iconScene_, iconResolve_;
    int iconStateChanges_ = 0;
    int maxSamples_ = 0;
    int frame_ = 0;
    float shadowWorldTexel_ = 0.0f;

    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    std::vector<OpaqueDraw> opaque_;
    std::vector<DynamicVertex> dynVerts_;
    std::vector<DynamicDraw> dynDraws_;
    std::vector<const MeshRenderer*> outlined_;
    struct OutlineHull {
        const Mesh* mesh;
        const Outline* outline;
        Matrix4 model;
        Vector4 rounding;
    };
    struct OutlineRun {
        bool seeThrough;
        const Mesh* mesh;
        uint32_t first, count;
    };
    std::vector<OutlineHull> outlineHulls_;  // every outline's hulls this frame, reused
    std::vector<OutlineRun> outlineRuns_;
    InstanceStream mainInstances_, shadowInstances_, outlineInstances_;
    std::vector<Batch> batches_;
    std::vector<ShadowDraw> shadowDraws_;
};

}  // namespace sw
