#include "engine/render/render_system.h"

#include <chrono>

#include "engine/render/gpu_renderer.h"
#include "engine/render/look.h"
#include "engine/render/particles.h"
#include "engine/render/registry.h"

namespace sw {

using render_detail::Registry;

namespace {
// One queue serves every RenderSystem. It holds Refs because a renderer may be destroyed between
// being queued and the next pass.
std::vector<Ref<Renderer>>& PendingInvisible() {
    static std::vector<Ref<Renderer>> list;
    return list;
}

// Red goes in the lowest byte and alpha in the highest. Adding 0.5 rounds to nearest: 0.5 gives
// 127.5 + 0.5 = 128, and 1.0 still gives 255.
uint32_t PackColor(const Color& c) {
    auto b = [](float v) { return static_cast<uint32_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}
}  // namespace

// ---------------------------------------------------------------- overlay

void OverlayBatch::Quad(const Texture* texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                        const Color& color) {
    const Vector2 corners[4] = {{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}};
    const Vector2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}};
    Quad(texture, corners, uvs, color);
}

void OverlayBatch::Quad(const Texture* texture, const Vector2 corners[4], const Vector2 uvs[4], const Color& color) {
    const uint32_t rgba = PackColor(color);
    const uint32_t first = static_cast<uint32_t>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], uvs[i], rgba});
    // A quad joins the last run only if the texture matches and its vertices follow on directly,
    // so submission order survives: textures A, A, B, A give runs of 8, 4 and 4 vertices.
    if (!runs_.empty() && runs_.back().texture == texture && runs_.back().first + runs_.back().count == first)
        runs_.back().count += 4;
    else
        runs_.push_back({texture, first, 4});
}

void OverlayBatch::Clear() {
    vertices_.clear();
    runs_.clear();
}

// ---------------------------------------------------------------- system

void RegisterRenderComponents() {
    ComponentTypes::Register<Camera>("Camera");
    ComponentTypes::Register<MeshRenderer>("MeshRenderer");
    ComponentTypes::Register<SpriteRenderer>("SpriteRenderer");
    ComponentTypes::Register<LineRenderer>("LineRenderer");
    ComponentTypes::Register<ParticleSystem>("ParticleSystem");
    ComponentTypes::Register<Outline>("Outline");
    ComponentTypes::Register<Light>("Light");
    ComponentTypes::Register<Sky>("Sky");
    ComponentTypes::Register<ContactShadow>("ContactShadow");
}

RenderSystem::RenderSystem() {
    RegisterRenderComponents();
    changed_.reserve(256);
    changedTo_.reserve(256);
}

// Defined here because the header only forward-declares GpuRenderer, and unique_ptr needs the full
// type to delete it.
RenderSystem::~RenderSystem() = default;

bool RenderSystem::AttachGpu(std::string& error) {
    auto gpu = std::make_unique<GpuRenderer>();
    // The new renderer is stored only after Init succeeds, so a failed attach leaves gpu_ as it
    // was.
    if (!gpu->Init(error)) return false;
    gpu->set_measureGpuWait(measureGpuWait_);
    gpu->set_instancing(instancing_);
    gpu_ = std::move(gpu);
    return true;
}

void RenderSystem::set_measureGpuWait(bool on) {
    measureGpuWait_ = on;
    if (gpu_) gpu_->set_measureGpuWait(on);
}

void RenderSystem::set_instancing(bool on) {
    instancing_ = on;
    if (gpu_) gpu_->set_instancing(on);
}

void RenderSystem::DetachGpu() { gpu_.reset(); }

void RenderSystem::WarmGpu() {
    if (!gpu_) return;
    // One frame of the whole scene, every renderer counted visible, into the real targets
    // (drivers compile a program for the framebuffer and state of its first draw), with
    // one overlay quad off the screen and the warm steps' quads; it is never presented and
    // no message goes out.
    std::vector<std::pair<Renderer*, bool>> seen;
    World* w = World::Current();
    for (Renderer* r : Registry<Renderer>::List())
        if (&r->world() == w) {
            seen.emplace_back(r, r->visible_);
            r->visible_ = r->isActiveAndEnabled();
        }
    Renderer::RetakeFrameMatrices();
    overlay_.Quad(nullptr, Vector2(-4.0f), Vector2(-2.0f), Vector2(0.0f), Vector2(1.0f), Color::white());
    for (auto& step : warmSteps_) step(overlay_);
    RenderStats scratch;
    gpu_->Render(overlay_, scratch);
    gpu_->Warm();
    overlay_.Clear();
    for (auto& [r, vis] : seen) r->visible_ = vis;
    Renderer::RetakeFrameMatrices();
}

void RenderSystem::QueueBecameInvisible(Renderer* r) { PendingInvisible().emplace_back(r); }

void SendToComponents(GameObject* obj, void (Component::*message)()) {
    // A handler may destroy the object or change its component list, so the Ref and the size are
    // checked again before each call.
    Ref<GameObject> go(obj);
    for (size_t i = 0; go && i < obj->components().size(); ++i) {
        Component* c = obj->components()[i].get();
        (c->*message)();
    }
}

namespace {
bool ListensForVisibility(const GameObject* go) {
    for (const auto& c : go->components())
        if (c->wantsVisibility()) return true;
    return false;
}
}  // namespace

void RenderSystem::UpdateVisibility() {
    World* w = World::Current();
    Camera* cam = Camera::main();
    Frustum f;
    if (cam) f = cam->frustum();
    changed_.clear();
    changedTo_.clear();
    // Queued renderers go in first: one disabled and enabled again since the last pass gets its
    // invisible message before the loop below can report it visible.
    for (const Ref<Renderer>& r : PendingInvisible())
        if (Renderer* x = r.Get(); x && !x->visible_) {
            changed_.push_back(r);
            changedTo_.push_back(0);
        }
    PendingInvisible().clear();
    int visible = 0;
    // Drops the cached matrices so that culling sees the current poses; mesh renderers then keep
    // these for drawing.
    Renderer::RetakeFrameMatrices();
    const bool drawing = gpu_ != nullptr;
    for (Renderer* r : Registry<Renderer>::List()) {
        if (&r->world() != w) continue;
        // Without a GPU nothing is drawn: only an object that listens for the
        // messages needs the test (the bounds cost the renderer's world pose).
        if (!drawing && !ListensForVisibility(r->gameObject())) continue;
        // Without a main camera this stays false, so renderers that were visible turn invisible.
        bool vis = false;
        if (cam) {
            const auto* mr = dynamic_cast<const MeshRenderer*>(r);
            const Bounds b = mr ? mr->frameBounds() : r->worldBounds();
            vis = f.Intersects(b.center, b.extents);
        }
        visible += vis ? 1 : 0;
        if (vis != r->visible_) {
            r->visible_ = vis;
            changed_.emplace_back(r);
            changedTo_.push_back(vis ? 1 : 0);
        }
    }
    // Without a GPU this counts only renderers whose objects listen for visibility.
    stats_.visibleRenderers = visible;
    // Messages go out after the pass, so handlers may enable, disable or destroy renderers.
    for (size_t i = 0; i < changed_.size(); ++i)
        if (Renderer* r = changed_[i].Get())
            SendToComponents(r->gameObject(), changedTo_[i] ? &Component::OnBecameVisible : &Component::OnBecameInvisible);
}

void RenderSystem::EndFrame() {
    // Culling is the first stage of drawing: with a GPU it counts as render time.
    const auto t0 = std::chrono::steady_clock::now();
    UpdateVisibility();
    if (gpu_) {
        for (auto& pass : overlayPasses_) pass(overlay_);
        // Render is handed stats_ by reference, so the culling count is kept aside and put back
        // afterwards.
        const int visible = stats_.visibleRenderers;
        // The visibility messages and overlay passes may have moved things: draw from fresh matrices.
        if (!changed_.empty() || !overlayPasses_.empty()) Renderer::RetakeFrameMatrices();
        gpu_->Render(overlay_, stats_);
        stats_.visibleRenderers = visible;
        lastRenderSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Renderer::RetakeFrameMatrices();  // what the simulation moves next is read afresh
    // Runs without a GPU too; otherwise quads added through overlay() would pile up from frame to
    // frame.
    overlay_.Clear();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    return gpu_ && gpu_->ReadPixels(rgba, width, height);
}

}  // namespace sw
