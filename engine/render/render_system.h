// The renderer's place in the frame. At the end of every frame it works out
// which renderers the main camera sees (on the CPU, so headless runs get the
// same OnBecameVisible / OnBecameInvisible messages) and, when a GL context
// was attached, draws the frame: shadow pass, sky, opaque meshes, outlines,
// transparent sprites, lines and particles, then the 2D overlay.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"

namespace sw {

class GpuRenderer;

// What the last frame cost the GPU side.
struct RenderStats {
    int drawCalls = 0;     // every draw, shadow pass included
    int triangles = 0;
    int stateChanges = 0;  // program, vertex array, texture, blend and depth-state switches
    int shadowCasters = 0; // meshes drawn into the shadow map
    int shadowDrawCalls = 0;  // draw calls of the shadow pass (casters sharing a mesh share one)
    int instances = 0;     // meshes drawn in the main pass, however many calls they took
    bool shadowPass = false;
    int visibleRenderers = 0;
    int msaaSamples = 0;
    int targetWidth = 0, targetHeight = 0;  // the 3D pass's resolution
    // Seconds this frame waited for the GPU to finish at its sync points (after
    // the shadow pass, before the resolve, at the end); 0 unless waits are measured.
    double gpuWaitSeconds = 0.0;
    // Seconds inside the draw calls themselves (measured with the waits): a
    // software rasteriser runs vertex shading and binning there, on our thread.
    double driverDrawSeconds = 0.0;
};

// Screen-space textured quads drawn over the 3D view in submission order
// (the UI). Positions are pixels with a bottom-left origin.
class OverlayBatch {
public:
    struct Vertex {
        Vector2 pos;
        Vector2 uv;
        uint32_t rgba;
    };
    struct Run {
        const Texture* texture;  // null: white
        uint32_t first;
        uint32_t count;
    };
    void Quad(const Texture* texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, const Color& color);
    // Any four corners (bottom-left, top-left, top-right, bottom-right) with their uvs.
    void Quad(const Texture* texture, const Vector2 corners[4], const Vector2 uvs[4], const Color& color);
    void Clear();
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Run>& runs() const { return runs_; }

private:
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
};

class RenderSystem : public WorldSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    // Needs a current OpenGL ES 3.0 context; false (with a reason) when it cannot start.
    bool AttachGpu(std::string& error);
    void DetachGpu();
    // Uploads what the scene draws and readies every shader now (at load) rather than
    // in the first frame; see GpuRenderer::Warm.
    void WarmGpu();
    bool hasGpu() const { return gpu_ != nullptr; }
    // The GL side, for the engine's own offscreen passes (icons); null without a GPU.
    GpuRenderer* gpu() const { return gpu_.get(); }

    void EndFrame() override;
    // The visibility pass alone (EndFrame runs it); for tools and tests.
    void UpdateVisibility();

    // Overlay passes run every rendered frame, after the 3D view, in the order added.
    using OverlayPass = std::function<void(OverlayBatch&)>;
    void AddOverlayPass(OverlayPass pass) { overlayPasses_.push_back(std::move(pass)); }
    OverlayBatch& overlay() { return overlay_; }
    // Work a system would otherwise do the first time it draws (atlases, font files),
    // done by WarmGpu at load instead; quads it adds are drawn with the warm-up, so
    // their textures are uploaded then too.
    using WarmStep = std::function<void(OverlayBatch&)>;
    void AddWarmStep(WarmStep step) { warmSteps_.push_back(std::move(step)); }

    const RenderStats& stats() const { return stats_; }
    // Seconds the last frame spent drawing (CPU side, from culling to the end of
    // submission), including any measured GPU waits (stats().gpuWaitSeconds).
    double lastRenderSeconds() const { return lastRenderSeconds_; }
    // With waits measured the renderer finishes the GPU's work at each sync point
    // and times it, so the draw-list CPU time and the raster time can be told apart
    // (software rasterisers do the raster work on other threads). Costs a little
    // overlap between CPU and GPU; for timing runs only.
    void set_measureGpuWait(bool on);
    bool measureGpuWait() const { return measureGpuWait_; }
    // On (the default), mesh renderers sharing a mesh and material state are drawn
    // with one instanced call per pass; off, each is a call of its own.
    void set_instancing(bool on);
    bool instancing() const { return instancing_; }
    // The last frame as RGBA8, top row first; false without a GPU.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    // A renderer that stopped rendering while visible gets OnBecameInvisible at the next pass.
    static void QueueBecameInvisible(Renderer* r);

    static RenderSystem* Of(World& world) { return world.GetSystem<RenderSystem>(); }

private:
    std::unique_ptr<GpuRenderer> gpu_;
    OverlayBatch overlay_;
    std::vector<OverlayPass> overlayPasses_;
    std::vector<WarmStep> warmSteps_;
    RenderStats stats_;
    double lastRenderSeconds_ = 0.0;
    bool measureGpuWait_ = false;
    bool instancing_ = true;
    std::vector<Ref<Renderer>> changed_;
    std::vector<uint8_t> changedTo_;
};

// Registers the render components under their names for content
// ("Camera", "MeshRenderer", "SpriteRenderer", "LineRenderer", "ParticleSystem",
// "Outline", "Light", "Sky"). RenderSystem's constructor calls it; safe to repeat.
void RegisterRenderComponents();

// Sends a message to every live component of an object (the visibility messages).
void SendToComponents(GameObject* obj, void (Component::*message)());

}  // namespace sw
