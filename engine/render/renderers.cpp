#include "engine/render/renderers.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/registry.h"
#include "engine/render/render_system.h"

namespace sw {

using render_detail::Registry;

// ---------------------------------------------------------------- gradient

Gradient Gradient::TwoColors(const Color& a, const Color& b) {
    Gradient g;
    g.colorKeys = {{a, 0.0f}, {b, 1.0f}};
    // Alpha needs keys of its own, because Evaluate ignores the alpha stored in the colour keys.
    g.alphaKeys = {{a.a, 0.0f}, {b.a, 1.0f}};
    return g;
}

// Finds the first key at or after t and blends from the key before it, so keys must be sorted by
// ascending time. With keys at 0.2 and 0.6, t = 0.3 blends a quarter of the way. Before the first
// key its colour holds, and after the last key the last colour holds.
Color Gradient::Evaluate(float t) const {
    t = Mathf::Clamp01(t);
    Color c = Color::white();
    if (!colorKeys.empty()) {
        const GradientColorKey* prev = &colorKeys.front();
        c = prev->color;
        for (const GradientColorKey& k : colorKeys) {
            if (k.time >= t) {
                const float span = k.time - prev->time;
                // The span is zero at the first key, where prev and k are the same, and for keys
                // sharing a time; taking the key's colour avoids dividing by zero.
                c = span > 1e-6f ? Color::Lerp(prev->color, k.color, (t - prev->time) / span) : k.color;
                break;
            }
            prev = &k;
            c = k.color;
        }
    }
    // The same search over the alpha keys, which may differ from the colour keys in number and
    // times.
    float a = 1.0f;
    if (!alphaKeys.empty()) {
        const GradientAlphaKey* prev = &alphaKeys.front();
        a = prev->alpha;
        for (const GradientAlphaKey& k : alphaKeys) {
            if (k.time >= t) {
                const float span = k.time - prev->time;
                a = span > 1e-6f ? Mathf::Lerp(prev->alpha, k.alpha, (t - prev->time) / span) : k.alpha;
                break;
            }
            prev = &k;
            a = k.alpha;
        }
    }
    c.a = a;
    return c;
}

// ---------------------------------------------------------------- renderer

Renderer::~Renderer() { Registry<Renderer>::Remove(this); }

void Renderer::set_sharedMaterial(const Material* m) {
    shared_ = m;
    // Frees the private copy, so pointers obtained earlier from material() are no longer valid.
    instance_.reset();
}

Material* Renderer::material() {
    // Once cloned, the copy is what renderMaterial() returns, until set_sharedMaterial drops it.
    // The renderer owns it; callers must not delete it.
    if (!instance_) instance_ = (shared_ ? shared_ : Material::Default())->Clone();
    return instance_.get();
}

const Material* Renderer::renderMaterial() const {
    if (instance_) return instance_.get();
    return shared_ ? shared_ : Material::Default();
}

void Renderer::OnEnable() { Registry<Renderer>::Add(this); }

void Renderer::OnDisable() {
    Registry<Renderer>::Remove(this);
    // Clearing the flag first means a second disable queues nothing. The message itself waits for
    // the next visibility pass.
    if (visible_) {
        visible_ = false;
        RenderSystem::QueueBecameInvisible(this);
    }
}

void Renderer::Reflect(Reflector& r) {
    // Only the shared material is listed; the private copy is not.
    r("sharedMaterial", shared_);
    r("castShadows", castShadows);
    r("receiveShadows", receiveShadows);
    r("sortingOrder", sortingOrder);
}

// ---------------------------------------------------------------- mesh renderer

const Mesh* MeshRenderer::mesh() const {
    if (mesh_) return mesh_.get();
    if (shape.kind == MeshShapeKind::None) return nullptr;
    // shape is a public field that can change without notice, so it is compared with the shape
    // last built on each call. A rebuild releases this renderer's hold on the previous mesh, so
    // don't keep the raw pointer across shape changes.
    if (!shapeMesh_ || !(builtShape_ == shape)) {
        shapeMesh_ = Meshes::ForShape(shape);
        builtShape_ = shape;
    }
    return shapeMesh_.get();
}

const Mesh* MeshRenderer::drawMesh(Matrix4& model, Vector4* rounding) const {
    if (!mesh_ && shape.kind != MeshShapeKind::None) {
        Vector3 scale;
        Vector4 shapeRounding;
        if (const Mesh* unit = Meshes::UnitForShape(shape, scale, shapeRounding)) {
            model = glm::scale(frameMatrix(), scale);
            if (rounding) *rounding = shapeRounding;
            return unit;
        }
    }
    if (rounding) *rounding = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
    model = frameMatrix();
    return mesh();
}

Bounds MeshRenderer::worldBounds() const {
    const Mesh* m = mesh();
    // With no mesh the box shrinks to a point at the object's position.
    if (!m) return Bounds(transform()->position(), Vector3(0.0f));
    return m->bounds.Transformed(transform()->localToWorldMatrix());
}

Bounds MeshRenderer::frameBounds() const {
    const Mesh* m = mesh();
    if (!m) return Bounds(transform()->position(), Vector3(0.0f));
    // Uses the cached matrix, so a move made after it was taken shows only once
    // RetakeFrameMatrices has run.
    return m->bounds.Transformed(frameMatrix());
}

const Matrix4& Renderer::frameMatrix() const {
    // The object's stamp starts at 0 and the shared one at 1, so the first call always computes.
    // Raising the shared stamp makes every cached matrix stale at once, without visiting the
    // renderers.
    if (frameMatrixStamp_ != frameStamp_) {
        frameMatrix_ = transform()->localToWorldMatrix();
        frameMatrixStamp_ = frameStamp_;
    }
    return frameMatrix_;
}

void MeshRenderer::Reflect(Reflector& r) {
    Renderer::Reflect(r);
    r("shape", shape);
}

// ---------------------------------------------------------------- sprite renderer

Bounds SpriteRenderer::worldBounds() const {
    if (!sprite) return Bounds(transform()->position(), Vector3(0.0f));
    const Vector2 s = sprite->worldSize();
    // The pivot is a fraction of the sprite's size: a 2 by 1 sprite with pivot (0.5, 0.5) spans
    // (-1, -0.5) to (1, 0.5) around the object's origin.
    const Vector2 lo = -sprite->pivot * s;
    Bounds local = Bounds::FromMinMax(Vector3(lo, 0.0f), Vector3(lo + s, 0.0f));
    return local.Transformed(transform()->localToWorldMatrix());
}

void SpriteRenderer::Reflect(Reflector& r) {
    Renderer::Reflect(r);
    r("sprite", sprite);
    r("color", color);
    r("flipX", flipX);
    r("flipY", flipY);
}

// ---------------------------------------------------------------- line renderer

void LineRenderer::set_positionCount(int n) { positions_.resize(static_cast<size_t>(std::max(0, n)), Vector3(0.0f)); }

void LineRenderer::SetPosition(int index, const Vector3& p) {
    // An index out of range is ignored; the list grows only through set_positionCount or
    // SetPositions.
    if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3(0.0f);
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::set_startColor(const Color& c) {
    // The end colour is read before the gradient is replaced. Any keys between the two ends are
    // lost.
    Color e = endColor();
    colorGradient = Gradient::TwoColors(c, e);
}

void LineRenderer::set_endColor(const Color& c) {
    Color s = startColor();
    colorGradient = Gradient::TwoColors(s, c);
}

Vector3 LineRenderer::WorldPoint(int index) const {
    const Vector3 p = GetPosition(index);
    return useWorldSpace ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::worldBounds() const {
    if (positions_.empty()) return Bounds(transform()->position(), Vector3(0.0f));
    Bounds b(WorldPoint(0), Vector3(0.0f));
    for (int i = 1; i < positionCount(); ++i) b.Encapsulate(WorldPoint(i));
    // Pads the box by half the widest ribbon width on every axis, since the ribbon turns with the
    // camera. Widths 0.2 and 0.4 with multiplier 2 add 0.4 to each extent.
    const float w = std::max(startWidth, endWidth) * widthMultiplier * 0.5f;
    b.extents += Vector3(w);
    return b;
}

void LineRenderer::Reflect(Reflector& r) {
    Renderer::Reflect(r);
    r("positions", positions_);
    r("useWorldSpace", useWorldSpace);
    r("loop", loop);
    r("startWidth", startWidth);
    r("endWidth", endWidth);
    r("widthMultiplier", widthMultiplier);
    r("colorGradient", colorGradient);
}

// ---------------------------------------------------------------- outline, light, sky

void Outline::OnEnable() { Registry<Outline>::Add(this); }
void Outline::OnDisable() { Registry<Outline>::Remove(this); }
void Outline::Reflect(Reflector& r) {
    r("outlineWidth", outlineWidth);
    r("outlineColor", outlineColor);
}

Light* Light::sun() {
    World* w = World::Current();
    Light* best = nullptr;
    // The strict comparison lets the light enabled first win a tie, and the null check accepts a
    // light of zero intensity if it is the only one.
    for (Light* l : Registry<Light>::List())
        if (&l->world() == w && (!best || l->intensity > best->intensity)) best = l;
    return best;
}
void Light::OnEnable() { Registry<Light>::Add(this); }
void Light::OnDisable() { Registry<Light>::Remove(this); }
void Light::Reflect(Reflector& r) {
    r("color", color);
    r("intensity", intensity);
    r("shadows", shadows);
    r("shadowStrength", shadowStrength);
}

Sky* Sky::current() {
    World* w = World::Current();
    // With several skies in the world, the one enabled first is used.
    for (Sky* s : Registry<Sky>::List())
        if (&s->world() == w) return s;
    return nullptr;
}
void Sky::OnEnable() { Registry<Sky>::Add(this); }
void Sky::OnDisable() { Registry<Sky>::Remove(this); }
void Sky::Reflect(Reflector& r) {
    r("topColor", topColor);
    r("horizonColor", horizonColor);
    r("groundColor", groundColor);
    r("cloudColor", cloudColor);
    r("cloudiness", cloudiness);
}

// ---------------------------------------------------------------- quality

const RenderPipelineAsset* RenderPipelineAsset::Full() {
    // Built once on the first call and never deleted, so the pointer can be kept and compared.
    static const RenderPipelineAsset* a = [] {
        auto* p = new RenderPipelineAsset();  // lives for the process
        p->name = "FullQuality";
        return p;
    }();
    return a;
}

const RenderPipelineAsset* RenderPipelineAsset::Performant() {
    // Differs from the full preset in its name, shadows, samples and render scale; other settings
    // keep the class defaults.
    static const RenderPipelineAsset* a = [] {
        auto* p = new RenderPipelineAsset();
        p->name = "Performant";
        p->shadows = false;
        p->msaaSamples = 0;
        p->renderScale = 0.75f;
        return p;
    }();
    return a;
}

}  // namespace sw
