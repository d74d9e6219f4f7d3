// The UI's place in the frame.
//
//   world.AddSystem<sw::InputSystem>();
//   world.AddSystem<sw::UiSystem>(world);   // adds an InputSystem first if the world has none
//
// BeginFrame (after the input system has read this frame's pointer): lays the
// canvases out, hit-tests the primary pointer from the top down against the
// raycast targets of canvases with an enabled GraphicRaycaster, and sends
// down / up / click to the element hit. From then on in the frame,
// UiEventSystem::IsPointerOverUi() tells the game that the pointer is over UI,
// and IsPointerConsumed() that the current press belongs to the UI (it began
// on UI and is still held or releasing now), so game input ignores it.
//
// Drawing: the system adds an overlay pass to the world's RenderSystem that
// emits every visible graphic as screen-space quads (world canvases first,
// then screen canvases by sorting order; within a canvas parents before
// children, later siblings on top). Layout and hit-testing need no GL.
#pragma once

#include <vector>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace sw {

class OverlayBatch;
class Texture;

// One graphic as the last layout pass saw it.
struct UiNode {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // root canvas
    Matrix3 toCanvas{1.0f};
    Rect rect;
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    // Below a RectMask2D: what shows of it, in screen pixels.
    bool clipped = false;
    Rect clip;
};

// A drawn quad in screen pixels (what the overlay receives), for tests.
struct UiScreenQuad {
    const Texture* texture;
    Vector2 corners[4];
    Vector2 uvs[4];
    Color color;
};

class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    static UiSystem* Current();

    void BeginFrame() override;
    // Joins the renderer (overlay pass and warm-up) when it was added after this system.
    void PrepareToDraw() override { EnsureOverlay(); }

    // ---- pointer state of this frame ----
    bool pointerOverUi() const { return overUi_; }
    bool pointerConsumed() const { return consumed_; }
    // The raycast target under a screen point now (lays the canvases out first).
    GameObject* Raycast(Vector2 screen);

    // ---- layout and drawing ----
    // Lays out every canvas; the nodes in draw order.
    const std::vector<UiNode>& Layout();
    // Every visible graphic's quads in screen pixels, in draw order.
    void Draw(OverlayBatch& batch);
    void CollectQuads(std::vector<UiScreenQuad>& out);

private:
    void EnsureOverlay();
    void Visit(Transform* t, Canvas* canvas, const Matrix3& parentToCanvas, const Rect& parentRect, float alpha,
               bool blocks, bool isRoot, const Rect* clip);
    GameObject* HitTest(Vector2 screen);
    void UpdateDrag(Vector2 pointer);
    template <class Fn>
    void Emit(Fn&& quad);

    World& world_;
    bool overlayAdded_ = false;
    std::vector<Canvas*> canvases_;
    std::vector<UiNode> nodes_;
    std::vector<GameObject*> handlerScratch_;
    bool overUi_ = false;
    bool consumed_ = false;
    bool pressOnUi_ = false;
    Ref<GameObject> pressTarget_;  // received the down
    Ref<GameObject> clickTarget_;  // the click handler object under the press
    Ref<GameObject> pressHit_;     // what the press hit (drags start from it)
    Ref<GameObject> dragTarget_;   // the drag handler object while dragging
    bool dragging_ = false;
    Vector2 pressPosition_{0.0f};
    Vector2 lastPointer_{0.0f};
};

// The current world's UI pointer state, as the game reads it.
namespace UiEventSystem {
bool IsPointerOverUi();
bool IsPointerConsumed();
}  // namespace UiEventSystem

// Registers the UI components by name ("RectTransform", "Canvas", "CanvasGroup",
// "GraphicRaycaster", "Image", "Text", "Button"); UiSystem's constructor calls it.
void RegisterUiComponents();

}  // namespace sw
