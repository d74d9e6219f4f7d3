// Pictures of 3D objects for the UI: an object subtree (a template, or an
// inactive copy) drawn once into an offscreen target and kept as a texture,
// cached by a key the caller chooses ("item:weapon_axe_0").
//
// Only the subtree's mesh renderers are drawn, lit by the scene's sun colour
// and hemisphere ambient (shadows among them if asked), over a transparent
// background (or a chosen colour, or the scene's sky). The root is drawn whatever its own active state (a
// template or a hidden holder); below it, inactive objects and disabled
// renderers are left out, as in the scene.
//
// The texture holds the picture at full size at its left and, beside it,
// copies at 1/2 and 1/4 size (a UI image drawn much smaller than the bake
// samples the copy nearest its size, so thin parts do not break up). Pixels
// are straight (not premultiplied) alpha, as every other UI texture.
//
// Without a GPU (headless runs) nothing is baked: Bake returns null and the
// caller keeps its stand-in picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sw {

class MeshRenderer;

struct IconView {
    static constexpr int kMaxLevels = 3;

    // The camera: world pose (it looks along its forward), vertical field of view in degrees.
    Vector3 position{0.0f, 0.0f, -5.0f};
    Quaternion rotation;
    float fieldOfView = 30.0f;
    float nearClip = 0.05f;
    float farClip = 200.0f;
    int width = 128, height = 128;  // pixels of the full-size picture, 8..1024
    int levels = kMaxLevels;        // 1: the picture alone; 2 or 3: with the smaller copies

    // Behind the object: transparent by default; the scene's sky when `sky` is set and there is one.
    Color background{0.0f, 0.0f, 0.0f, 0.0f};
    bool sky = false;
    // The scene's distance fog (a level seen from afar); off for single objects.
    bool fog = false;
    // Shadows of the drawn meshes on each other (a level's characters on its
    // ground), at the sun's shadow strength.
    bool shadows = false;
    // The light comes from this direction in the camera's frame (x right, y up,
    // z forward; towards the light) instead of the sun's direction: a key light
    // that always falls on the visible side. Zero: the sun's own direction.
    Vector3 keyLight{0.0f};
};

struct BakedIcon {
    const Texture* texture = nullptr;
    int levelCount = 1;
    // Pixels in the texture (row 0 at the bottom) of the picture and its smaller copies.
    Vector2 levelMin[IconView::kMaxLevels]{};
    Vector2 levelSize[IconView::kMaxLevels]{};
    double bakeSeconds = 0.0;  // what drawing and reading it back cost
};

class IconRenderer : public WorldSystem {
public:
    // The world's icon cache (made on first use).
    static IconRenderer& Of(World& world);

    // True when this run has a GPU to draw with.
    bool canBake() const;
    // The icon baked under `key`, or null.
    const BakedIcon* Find(std::string_view key) const;
    // The icon under `key`, drawn from `root` as seen from `view` on first use.
    // Null when it cannot be drawn: no GPU (asked again next time), nothing in
    // the subtree to draw or a GL failure (remembered: not tried again).
    const BakedIcon* Bake(std::string_view key, const GameObject& root, const IconView& view);
    int bakedCount() const { return baked_; }

    // The mesh renderers Bake would draw; false when there are none.
    static bool CollectRenderers(const GameObject& root, std::vector<const MeshRenderer*>& out);
    // Points the camera of `view` along `rotation` at the subtree's meshes and
    // backs it off until every vertex lies within `fill` (0..1) of the
    // picture's half-width and half-height. `band` picks the part of the
    // model's height (as seen, 0 bottom .. 1 top) to frame, e.g. {0.4, 1} for
    // a figure from the hips up; the rest is cut off. False when there is
    // nothing to frame.
    static bool Frame(const GameObject& root, const Quaternion& rotation, float fill, IconView& view,
                      Vector2 band = {0.0f, 1.0f});

private:
    struct Entry {
        std::unique_ptr<Texture> texture;
        BakedIcon icon;
        bool ok = false;
    };
    World* world_ = nullptr;
    std::map<std::string, Entry, std::less<>> icons_;
    std::vector<const MeshRenderer*> renderers_;
    std::vector<uint8_t> pixels_;
    int baked_ = 0;
    bool warnedNoGpu_ = false;
};

}  // namespace sw
