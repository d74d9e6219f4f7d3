// Canvases (the roots of UI trees), canvas groups and the input receiver of a
// canvas.
//
// A screen canvas covers the window. Its layout is in canvas units scaled from
// a reference resolution (1080 x 1920 portrait): the scale factor blends the
// width ratio and the height ratio logarithmically by `matchWidthOrHeight`
// (0 matches width, 1 height), so a 540 x 960 window shows exactly the layout
// of a 1080 x 1920 one at half the pixels. The canvas's size in canvas units is
// the window's pixels divided by that factor.
//
// A world canvas lies in its object's xy plane, centred on the object, sized
// by its RectTransform's sizeDelta; one canvas unit is one unit of the
// object's local space (scale the object down, e.g. 0.01, for small labels).
// It is seen through `worldCamera` (the main camera when unset).
#pragma once

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace sw {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Screen canvases draw in this order (higher on top) and are hit-tested
    // top first; world canvases draw below every screen canvas.
    int sortingOrder = 0;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.5f;
    // Screen canvases: scale so the whole reference resolution fits the screen
    // (the smaller of the width and height ratios) instead of blending the two
    // by matchWidthOrHeight; a taller or wider screen gets more room, never less.
    bool expand = false;
    // Screen canvases: lay the canvas out inside the screen's safe area (away
    // from a notch and rounded corners) instead of over the whole screen.
    bool safeArea = false;
    // World canvases: text is rasterised at fontSize x this many pixels.
    float dynamicPixelsPerUnit = 1.0f;
    Ref<Camera> worldCamera;

    // Canvas units -> pixels (screen canvases; 1 for world canvases).
    float scaleFactor() const;
    // The canvas's rectangle in its own space, centred on the origin.
    Rect canvasRect() const;
    // Whether this is the root of a UI tree (no canvas above it).
    bool isRootCanvas() const;
    // Pixel size text is rasterised at, per canvas unit.
    float textPixelScale() const;

    // Canvas space -> screen pixels (bottom-left origin). For a world canvas
    // false when the point is behind the camera or there is no camera.
    bool CanvasToScreen(Vector2 canvasPoint, Vector2& screen) const;
    // Screen pixels -> canvas space; for a world canvas through the camera's
    // ray onto the canvas plane. False when there is no such point.
    bool ScreenToCanvas(Vector2 screen, Vector2& canvasPoint) const;
    Camera* camera() const;

    // The scale factor a screen canvas gets for a window of this size.
    static float ScaleFactorFor(Vector2 screenSize, Vector2 referenceResolution, float match);

    ~Canvas() override;
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
};

// Fades and locks a whole subtree: alphas multiply down the tree, and a group
// that is not interactable or does not block raycasts makes everything below
// it so.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Reflect(Reflector& r) override;
};

// Clips everything drawn below it to its own rectangle, and takes the
// pointer only inside it: a bar can slide out of its frame and vanish.
// Screen-space canvases only; on a world-space canvas it clips nothing.
class RectMask2D : public Component {
public:
    void Reflect(Reflector&) override {}
};

// Keeps a fixed-size element (a dialog laid out for a portrait screen) inside
// its parent: when it would not fit, with `margin` canvas units to spare on
// every side, it is shrunk uniformly until it does; it is never enlarged.
class ScaleToFit : public Component {
public:
    float margin = 20.0f;

    void OnEnable() override { Fit(); }
    void LateUpdate() override { Fit(); }
    void OnDisable() override;
    void Reflect(Reflector& r) override;
    void Fit();
};

// The input receiver of a canvas: only canvases with an enabled raycaster
// take pointer input. Disabling it lets touches through that canvas.
class GraphicRaycaster : public Component {
public:
    void Reflect(Reflector&) override {}
};

}  // namespace sw

SW_REFLECT_ENUM(sw::RenderMode, {"ScreenSpaceOverlay", (int)sw::RenderMode::ScreenSpaceOverlay},
                {"WorldSpace", (int)sw::RenderMode::WorldSpace});
