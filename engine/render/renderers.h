// What the camera draws: mesh, sprite and line renderers, the outline
// highlight, the sun, the sky, and the settings that pick the render quality.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sw {

class RenderSystem;

// Colour and alpha over 0..1, linear between keys (colour and alpha keyed apart).
struct GradientColorKey {
    Color color = Color::white();
    float time = 0.0f;
    void Reflect(Reflector& r) {
        r("color", color);
        r("time", time);
    }
};
struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
    void Reflect(Reflector& r) {
        r("alpha", alpha);
        r("time", time);
    }
};
struct Gradient {
    std::vector<GradientColorKey> colorKeys;  // empty: white
    std::vector<GradientAlphaKey> alphaKeys;  // empty: opaque
    static Gradient TwoColors(const Color& a, const Color& b);
    Color Evaluate(float t) const;
    void Reflect(Reflector& r) {
        r("colorKeys", colorKeys);
        r("alphaKeys", alphaKeys);
    }
};

class Renderer : public Component {
public:
    ~Renderer() override;

    // The shared material (an asset); setting it drops this renderer's own copy.
    const Material* sharedMaterial() const { return shared_; }
    void set_sharedMaterial(const Material* m);
    // This renderer's own copy, made from the shared one on first use.
    Material* material();
    // What gets drawn: the own copy if there is one, else the shared one, else the default.
    const Material* renderMaterial() const;

    bool castShadows = true;
    bool receiveShadows = true;
    int sortingOrder = 0;  // transparent renderers draw in this order, then back to front

    // Inside the main camera's frustum at the last visibility pass.
    bool isVisible() const { return visible_; }
    // World-space box for culling.
    virtual Bounds worldBounds() const = 0;
    // The object's world matrix as the render passes of this frame see it:
    // taken once, then reused by culling, the shadow pass and drawing.
    const Matrix4& frameMatrix() const;
    // Every renderer takes its matrix afresh at the next frameMatrix().
    static void RetakeFrameMatrices() { ++frameStamp_; }

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

private:
    friend class RenderSystem;
    const Material* shared_ = nullptr;
    std::unique_ptr<Material> instance_;
    bool visible_ = false;
    mutable Matrix4 frameMatrix_{1.0f};
    mutable uint64_t frameMatrixStamp_ = 0;
    static inline uint64_t frameStamp_ = 1;
};

class MeshRenderer : public Renderer {
public:
    // The authored procedural shape; a mesh set in code takes its place.
    MeshShape shape;
    void SetMesh(std::shared_ptr<const Mesh> m) { mesh_ = std::move(m); }
    const Mesh* mesh() const;
    // What the renderer draws: mesh() at frameMatrix(), or for an authored shape
    // that is a unit shape scaled, the shared unit mesh with the size folded into
    // `model` (so boxes of every size batch together). Null when nothing is drawn.
    // `rounding` gets what the vertex shader needs for a unit rounded shape (see
    // Meshes::UnitForShape), (1, 1, 1, 0) for every other mesh.
    const Mesh* drawMesh(Matrix4& model, Vector4* rounding = nullptr) const;

    Bounds worldBounds() const override;
    // worldBounds() from this frame's matrix.
    Bounds frameBounds() const;
    void Reflect(Reflector& r) override;

private:
    std::shared_ptr<const Mesh> mesh_;
    mutable std::shared_ptr<const Mesh> shapeMesh_;
    mutable MeshShape builtShape_;
};

// A sprite in the object's xy plane, facing -z; unlit, alpha blended.
class SpriteRenderer : public Renderer {
public:
    const Sprite* sprite = nullptr;
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;

    Bounds worldBounds() const override;
    void Reflect(Reflector& r) override;
};

// A camera-facing ribbon through points; unlit, alpha blended.
class LineRenderer : public Renderer {
public:
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    Gradient colorGradient;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void set_positionCount(int n);
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& ps) { positions_ = ps; }
    const std::vector<Vector3>& positions() const { return positions_; }
    Color startColor() const { return colorGradient.Evaluate(0.0f); }
    Color endColor() const { return colorGradient.Evaluate(1.0f); }
    void set_startColor(const Color& c);
    void set_endColor(const Color& c);
    // Point i in world space.
    Vector3 WorldPoint(int index) const;
    float WidthAt(float t) const { return (startWidth + (endWidth - startWidth) * t) * widthMultiplier; }

    Bounds worldBounds() const override;
    void Reflect(Reflector& r) override;

private:
    std::vector<Vector3> positions_;
};

// Draws a coloured rim around every mesh renderer on its object and below it
// (an inverted hull pushed out along smoothed normals). Width is in pixels.
class Outline : public Component {
public:
    float outlineWidth = 4.0f;
    Color outlineColor{1.0f, 0.85f, 0.2f, 1.0f};

    float OutlineWidth() const { return outlineWidth; }
    void set_OutlineWidth(float w) { outlineWidth = w < 0.0f ? 0.0f : w; }

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
};

enum class LightShadows { None, Hard, Soft };

// The sun: a directional light shining along its object's forward direction.
class Light : public Component {
public:
    Color color{1.0f, 0.95f, 0.85f, 1.0f};
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.75f;

    // The brightest enabled light of the current world, or null.
    static Light* sun();

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
};

// A gradient sky with a few bands of cloud. It turns with its object: rotate
// the object about its up axis to turn the sky.
class Sky : public Component {
public:
    Color topColor{0.30f, 0.52f, 0.86f, 1.0f};
    Color horizonColor{0.98f, 0.80f, 0.62f, 1.0f};
    Color groundColor{0.55f, 0.42f, 0.32f, 1.0f};
    Color cloudColor{1.0f, 0.96f, 0.90f, 1.0f};
    float cloudiness = 0.5f;  // 0 clear .. 1 overcast band

    static Sky* current();

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
};

// Render quality: what the renderer spends. Two built-in assets.
class RenderPipelineAsset : public Object {
public:
    std::string name;
    bool shadows = true;
    int shadowResolution = 1024;
    int msaaSamples = 4;
    float renderScale = 1.0f;  // fraction of the screen's pixels drawn, then scaled up

    static const RenderPipelineAsset* Full();
    static const RenderPipelineAsset* Performant();
    void Reflect(Reflector& r) {
        r("name", name);
        r("shadows", shadows);
        r("shadowResolution", shadowResolution);
        r("msaaSamples", msaaSamples);
        r("renderScale", renderScale);
    }
};

// Scene-wide look: hemisphere ambient, distance fog, shadow reach, and the
// active quality. One scene runs at a time, like the clocks.
struct RenderSettingsState {
    Color ambientSkyColor{0.62f, 0.66f, 0.78f, 1.0f};
    Color ambientGroundColor{0.50f, 0.38f, 0.28f, 1.0f};
    bool fog = true;
    Color fogColor{0.96f, 0.82f, 0.66f, 1.0f};
    float fogStartDistance = 25.0f;
    float fogEndDistance = 90.0f;
    float shadowDistance = 30.0f;

    // Switchable at run time; takes effect on the next frame.
    const RenderPipelineAsset* renderPipeline() const { return pipeline_ ? pipeline_ : RenderPipelineAsset::Full(); }
    void set_renderPipeline(const RenderPipelineAsset* a) { pipeline_ = a; }

private:
    const RenderPipelineAsset* pipeline_ = nullptr;
};
inline RenderSettingsState RenderSettings;

}  // namespace sw

SW_REFLECT_ENUM(sw::LightShadows, {"None", (int)sw::LightShadows::None}, {"Hard", (int)sw::LightShadows::Hard},
                {"Soft", (int)sw::LightShadows::Soft});
