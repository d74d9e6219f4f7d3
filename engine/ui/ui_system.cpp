#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas_registry.h"
#include "engine/ui/layout_detail.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace sw {

using namespace ui_detail;

void RegisterUiComponents() {
    ComponentTypes::Register<RectTransform>("RectTransform");
    ComponentTypes::Register<Canvas>("Canvas");
    ComponentTypes::Register<CanvasGroup>("CanvasGroup");
    ComponentTypes::Register<RectMask2D>("RectMask2D");
    ComponentTypes::Register<ScrollRect>("ScrollRect");
    ComponentTypes::Register<ScaleToFit>("ScaleToFit");
    ComponentTypes::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentTypes::Register<Image>("Image");
    ComponentTypes::Register<Text>("Text");
    ComponentTypes::Register<Button>("Button");
}

UiSystem::UiSystem(World& world) : world_(world) {
    RegisterUiComponents();
    // BeginFrame reads the pointer through Input, so an input system has to exist.
    if (!world.GetSystem<InputSystem>()) world.AddSystem<InputSystem>();
    nodes_.reserve(256);
    canvases_.reserve(16);
    // Does nothing if there is no render system yet; BeginFrame tries again.
    EnsureOverlay();
}

UiSystem::~UiSystem() = default;

UiSystem* UiSystem::Current() {
    World* w = World::Current();
    return w ? w->GetSystem<UiSystem>() : nullptr;
}

void UiSystem::EnsureOverlay() {
    if (overlayAdded_) return;
    if (RenderSystem* rs = world_.GetSystem<RenderSystem>()) {
        rs->AddOverlayPass([this](OverlayBatch& batch) { Draw(batch); });
        // The sprite atlas (every recipe rasterised) and the font files, at load: in the
        // first frame they took some 20 ms. The atlas goes up with the warm-up's draw.
        rs->AddWarmStep([](OverlayBatch& batch) {
            batch.Quad(UiSprites::AtlasTexture(), Vector2(-4.0f), Vector2(-2.0f), Vector2(0.0f), Vector2(1.0f),
                       Color::white());
            LoadFontFaces();
        });
        overlayAdded_ = true;
    }
}

// ---------------------------------------------------------------- layout

namespace {
// The screen-pixel box of a canvas rectangle; false when a corner does not
// reach the screen.
bool ScreenBox(const Canvas& canvas, const Matrix3& toCanvas, const Rect& r, Rect& out) {
    // Four corners are projected because a rotated rectangle's extremes can lie at any of them;
    // the result is their bounding box.
    const Vector2 corners[4] = {r.min(), {r.x + r.width, r.y}, r.max(), {r.x, r.y + r.height}};
    Vector2 lo(0.0f), hi(0.0f);
    for (int i = 0; i < 4; ++i) {
        Vector2 s;
        if (!canvas.CanvasToScreen(TransformPoint2D(toCanvas, corners[i]), s)) return false;
        lo = i == 0 ? s : glm::min(lo, s);
        hi = i == 0 ? s : glm::max(hi, s);
    }
    out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const Vector2 lo = glm::max(a.min(), b.min()), hi = glm::min(a.max(), b.max());
    // Rectangles that do not meet give a size of zero, not a negative one: spans 0 to 10 and 20 to
    // 30 become x 20, width 0.
    return {lo.x, lo.y, std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y)};
}
}  // namespace

// Walks depth first and adds an object's graphics before its children's, which makes nodes_ the
// painting order. Alpha, raycast blocking and the clip come down as arguments, so a change made
// here reaches this object and its descendants but not its siblings.
void UiSystem::Visit(Transform* t, Canvas* canvas, const Matrix3& parentToCanvas, const Rect& parentRect, float alpha,
                     bool blocks, bool isRoot, const Rect* clip) {
    GameObject* go = t->gameObject();
    // Leaves out the whole subtree.
    if (!go->activeInHierarchy()) return;
    Rect rect;
    Matrix3 toCanvas;
    // The root takes its rectangle from the canvas; the parent arguments and any RectTransform on
    // it are not used.
    if (isRoot) {
        rect = canvas->canvasRect();
        toCanvas = Matrix3(1.0f);
    } else if (const RectTransform* rt = go->GetComponent<RectTransform>()) {
        Matrix3 local;
        ComputeLayout(*rt, parentRect, rect, local);
        // A point goes through the local matrix first, then through the parent's.
        toCanvas = parentToCanvas * local;
    } else {
        rect = parentRect;  // a plain object passes its parent's rectangle on
        toCanvas = parentToCanvas;
    }
    if (const CanvasGroup* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Once a group stops blocking raycasts,
        // a group below it cannot turn blocking back on.
        alpha *= Mathf::Clamp01(g->alpha);
        blocks = blocks && g->blocksRaycasts;
    }
    // Lives in this call's frame. The children receive a pointer to it and finish before it goes
    // away, and the nodes store a copy.
    Rect ownClip;
    // The mask also clips graphics on its own object. In a world-space canvas, or when a corner
    // has no screen position, the inherited clip stays in force.
    if (const RectMask2D* mask = go->GetComponent<RectMask2D>();
        mask && mask->enabled() && canvas->renderMode != RenderMode::WorldSpace) {
        Rect box;
        if (ScreenBox(*canvas, toCanvas, rect, box)) {
            ownClip = clip ? Intersect(*clip, box) : box;
            clip = &ownClip;
        }
    }
    for (const auto& c : go->components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (graphic && graphic->isActiveAndEnabled())
            nodes_.push_back({graphic, canvas, toCanvas, rect, alpha, blocks, clip != nullptr, clip ? *clip : Rect{}});
    }
    // The canvas is passed on unchanged, so graphics under a nested canvas belong to the root one.
    for (Transform* child : t->children()) Visit(child, canvas, toCanvas, rect, alpha, blocks, false, clip);
}

// The nodes hold plain pointers, so the result is good only until the next call or until one of
// the objects goes away.
const std::vector<UiNode>& UiSystem::Layout() {
    canvases_.clear();
    for (Canvas* c : LiveCanvases())
        if (&c->world() == &world_ && c->isActiveAndEnabled() && c->isRootCanvas()) canvases_.push_back(c);
    // World canvases first, then screen canvases by sorting order (stable, in place).
    auto rank = [](const Canvas* c) {
        return c->renderMode == RenderMode::WorldSpace ? INT32_MIN : c->sortingOrder;
    };
    // Insertion sort; the strict comparison keeps canvases of equal order in the sequence they
    // were listed.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && rank(canvases_[j - 1]) > rank(canvases_[j]); --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    nodes_.clear();
    for (Canvas* c : canvases_) Visit(c->transform(), c, Matrix3(1.0f), Rect{}, 1.0f, true, true, nullptr);
    return nodes_;
}

// ---------------------------------------------------------------- hits

GameObject* UiSystem::HitTest(Vector2 screen) {
    // Laid out afresh so that the test sees changes made by handlers earlier in the frame.
    Layout();
    // Top first: nodes are in draw order, canvases in ascending order.
    const Canvas* skip = nullptr;
    Vector2 local(0.0f);
    const Canvas* lastCanvas = nullptr;
    bool canvasOk = false;
    Vector2 canvasPoint(0.0f);
    // Counts from the last node down to 0 and does not enter the loop when the list is empty.
    for (size_t i = nodes_.size(); i-- > 0;) {
        const UiNode& n = nodes_[i];
        if (n.canvas == skip) continue;
        // Nodes of one canvas are adjacent, so the raycaster check and the conversion to canvas
        // space are done once per canvas. If either fails, skip passes over the rest of its nodes.
        if (n.canvas != lastCanvas) {
            lastCanvas = n.canvas;
            const GraphicRaycaster* ray = n.canvas->GetComponent<GraphicRaycaster>();
            canvasOk = ray && ray->isActiveAndEnabled() && n.canvas->ScreenToCanvas(screen, canvasPoint);
            if (!canvasOk) {
                skip = n.canvas;
                continue;
            }
        }
        if (!n.graphic->raycastTarget || !n.blocksRaycasts) continue;
        // The clip is in screen pixels and is tested with the screen point; the rectangle is in
        // the graphic's own space and needs the inverse transform. Alpha is not looked at, so a
        // fully faded graphic still takes hits unless its group stops blocking.
        if (n.clipped && !n.clip.Contains(screen)) continue;
        Matrix3 inv;
        // A matrix without an inverse, such as one with zero scale, leaves no area to hit.
        if (!Invert(n.toCanvas, inv)) continue;
        local = TransformPoint2D(inv, canvasPoint);
        // Returned whether or not it has a handler, so a plain graphic on top shields what lies
        // under it.
        if (n.rect.Contains(local)) return n.graphic->gameObject();
    }
    return nullptr;
}

GameObject* UiSystem::Raycast(Vector2 screen) { return HitTest(screen); }

namespace {

template <class I>
bool HasHandler(const GameObject* go) {
    for (const auto& c : go->components())
        if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
    return false;
}

// Starts at the object itself and climbs. A press on a label inside a button finds no handler on
// the label and ends at the button. Null gives null.
template <class I>
GameObject* HandlerObject(GameObject* start) {
    for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent())
        if (HasHandler<I>(t->gameObject())) return t->gameObject();
    return nullptr;
}

// Calls every handler of I on `go`; handlers may destroy things as they run.
template <class I, class Fn>
void Send(GameObject* go, Fn&& call) {
    if (!go) return;
    Ref<GameObject> alive(go);
    // Goes by index and rereads the size on each pass, because a handler may add or remove
    // components, which would invalidate an iterator; alive is tested first in case the object
    // itself was destroyed.
    for (size_t i = 0; alive && i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (I* h = dynamic_cast<I*>(c)) call(h);
    }
}

}  // namespace

void UiSystem::BeginFrame() {
    EnsureOverlay();
    const PointerState& p = Input::pointer();
    GameObject* hit = HitTest(p.screenPosition);
    overUi_ = hit != nullptr;
    PointerEventData e;
    e.position = p.screenPosition;
    e.hit = hit;
    if (p.wentDown) {
        pressPosition_ = p.screenPosition;
        pressOnUi_ = hit != nullptr;
        e.pressPosition = pressPosition_;
        GameObject* down = HandlerObject<IPointerDownHandler>(hit);
        // Without a down handler the hit object itself is kept, so the release still has somewhere
        // to go.
        pressTarget_ = down ? down : hit;
        // Looked up separately, as the click handler may sit on a different ancestor from the down
        // handler.
        clickTarget_ = HandlerObject<IPointerClickHandler>(hit);
        e.pressTarget = pressTarget_.Get();
        // The object actually hit, kept because the search for a drag handler starts from it.
        pressHit_ = hit;
        dragging_ = false;
        lastPointer_ = p.screenPosition;
        Send<IPointerDownHandler>(down, [&](IPointerDownHandler* h) { h->OnPointerDown(e); });
    }
    if (p.scroll != 0.0f && hit) {
        // A copy, so the scroll amount does not leak into the release events that reuse e.
        PointerEventData wheel = e;
        wheel.scroll = p.scroll;
        Send<IScrollHandler>(HandlerObject<IScrollHandler>(hit), [&](IScrollHandler* h) { h->OnScroll(wheel); });
    }
    // Follows where the press began: one that started on the UI stays consumed after sliding off
    // it, and one that started elsewhere is not consumed by sliding on. Worked out before the
    // release below clears pressOnUi_, so the release frame counts too.
    consumed_ = pressOnUi_ && (p.isDown || p.wentDown || p.wentUp);
    // Also runs on the release frame, so the last movement arrives before OnEndDrag.
    if (pressOnUi_ && (p.isDown || p.wentUp) && !p.wentDown) UpdateDrag(p.screenPosition);
    if (p.wentUp) {
        e.pressPosition = pressPosition_;
        e.pressTarget = pressTarget_.Get();
        if (dragging_) {
            PointerEventData end = e;
            end.delta = Vector2(0.0f);
            Send<IDragHandler>(dragTarget_.Get(), [&](IDragHandler* h) { h->OnEndDrag(end); });
            dragging_ = false;
            dragTarget_.Reset();
        }
        // Handlers of the press may have changed the tree: look again.
        GameObject* now = HitTest(p.screenPosition);
        e.hit = now;
        Send<IPointerUpHandler>(pressTarget_.Get(), [&](IPointerUpHandler* h) { h->OnPointerUp(e); });
        GameObject* click = clickTarget_.Get();
        // A click needs press and release to lead to the same handler object. Pressing a button's
        // label and releasing on its background counts; releasing on another button does not. The
        // target is null here if a drag began or the object was destroyed.
        if (click && HandlerObject<IPointerClickHandler>(now) == click)
            Send<IPointerClickHandler>(click, [&](IPointerClickHandler* h) { h->OnPointerClick(e); });
        pressTarget_.Reset();
        clickTarget_.Reset();
        pressHit_.Reset();
        pressOnUi_ = false;
    }
}

void UiSystem::UpdateDrag(Vector2 pointer) {
    PointerEventData e;
    e.position = pointer;
    e.pressPosition = pressPosition_;
    e.pressTarget = pressTarget_.Get();
    e.delta = pointer - lastPointer_;
    if (!dragging_) {
        // A few pixels of a finger's wobble are still a tap.
        const float threshold = std::max(8.0f, 0.012f * static_cast<float>(Screen.height));
        // At a screen height of 1920 the threshold is 23.04 pixels; at 600 it would be 7.2, so the
        // floor of 8 applies.
        if (glm::length(pointer - pressPosition_) < threshold) return;
        GameObject* target = HandlerObject<IDragHandler>(pressHit_.Get());
        // With no drag handler above the pressed object the click target is kept, so the release
        // can still click however far the pointer moved.
        if (!target) return;
        dragging_ = true;
        dragTarget_ = target;
        clickTarget_.Reset();  // a drag is not a click
        // Counts from the press, so the distance used up by the threshold is not lost: pressed at
        // x 100 and now at 130 gives 30.
        e.delta = pointer - pressPosition_;
        lastPointer_ = pointer;
        Send<IDragHandler>(target, [&](IDragHandler* h) { h->OnBeginDrag(e); });
        // OnDrag first comes with a later movement, never together with OnBeginDrag.
        return;
    }
    if (e.delta == Vector2(0.0f)) return;
    lastPointer_ = pointer;
    Send<IDragHandler>(dragTarget_.Get(), [&](IDragHandler* h) { h->OnDrag(e); });
}

// ---------------------------------------------------------------- drawing

namespace {

// Cuts a screen quad down to `clip`, its UVs with it. Quads on screen are
// axis-aligned but for rotated graphics; those are kept whole while they touch
// the clip and dropped once wholly outside. False when nothing of it shows.
bool ClipQuad(const Rect& clip, Vector2 s[4], Vector2 uv[4]) {
    Vector2 lo = s[0], hi = s[0];
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, s[i]);
        hi = glm::max(hi, s[i]);
    }
    const Vector2 clo = clip.min(), chi = clip.max();
    // Quads that merely share an edge with the clip count as outside.
    if (hi.x <= clo.x || lo.x >= chi.x || hi.y <= clo.y || lo.y >= chi.y) return false;
    if (lo.x >= clo.x && hi.x <= chi.x && lo.y >= clo.y && hi.y <= chi.y) return true;
    const Vector2 size = hi - lo;
    if (size.x <= 0.0f || size.y <= 0.0f) return false;
    // Where each corner sits in the quad's box: 0 or 1 on both axes, else rotated.
    Vector2 f[4];
    for (int i = 0; i < 4; ++i) {
        // Taken before any corner is moved, since the last loop overwrites s while still needing
        // the original positions.
        f[i] = (s[i] - lo) / size;
        for (float v : {f[i].x, f[i].y})
            if (v > 1e-3f && v < 1.0f - 1e-3f) return true;
    }
    Vector2 at[2][2];  // the UVs at the box's corners, [right][top]
    // Filing the UVs by position instead of by index makes the result independent of corner order
    // and keeps mirrored images mirrored.
    for (int i = 0; i < 4; ++i) at[f[i].x > 0.5f][f[i].y > 0.5f] = uv[i];
    const Vector2 nlo = glm::max(lo, clo), nhi = glm::min(hi, chi);
    for (int i = 0; i < 4; ++i) {
        const Vector2 p(f[i].x > 0.5f ? nhi.x : nlo.x, f[i].y > 0.5f ? nhi.y : nlo.y);
        const Vector2 g = (p - lo) / size;
        // Interpolates across, then up. If the box spans x 0 to 100 and the clip starts at 25, g.x
        // is 0.25 on the left edge, and UVs running from 0 to 1 now start at 0.25.
        uv[i] = glm::mix(glm::mix(at[0][0], at[1][0], g.x), glm::mix(at[0][1], at[1][1], g.x), g.y);
        s[i] = p;
    }
    return true;
}

// Takes quads in a graphic's own space and passes them on in screen pixels. It keeps references to
// the node and the output, so it must not outlive the Populate call it is made for.
template <class Out>
class ScreenSink final : public UiQuadSink {
public:
    ScreenSink(const UiNode& n, Out& out) : node_(n), out_(out) {}
    void Quad(const Texture* texture, const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
              bool pixelSnap) override {
        if (color.a <= 0.0f) return;
        Vector2 s[4];
        // One corner without a screen position drops the whole quad.
        for (int i = 0; i < 4; ++i)
            if (!node_.canvas->CanvasToScreen(TransformPoint2D(node_.toCanvas, corners[i]), s[i])) return;
        // Applies only when the quad is upright on screen. The four corners move by the same
        // amount, so its size is kept: edges at 10.4 and 22.4 become 10 and 22. Done before
        // clipping, so a cut edge stays exactly on the clip.
        if (pixelSnap && std::fabs(s[0].x - s[1].x) < 1e-3f && std::fabs(s[0].y - s[3].y) < 1e-3f) {
            const Vector2 d = glm::round(s[0]) - s[0];
            for (Vector2& v : s) v += d;
        }
        if (!node_.clipped) {
            out_(texture, s, uvs, color);
            return;
        }
        // ClipQuad edits the UVs in place, and the caller's are const.
        Vector2 uv[4] = {uvs[0], uvs[1], uvs[2], uvs[3]};
        if (ClipQuad(node_.clip, s, uv)) out_(texture, s, uv, color);
    }

private:
    const UiNode& node_;
    Out& out_;
};

}  // namespace

template <class Fn>
void UiSystem::Emit(Fn&& quad) {
    Layout();
    for (const UiNode& n : nodes_) {
        if (n.alpha <= 0.0f) continue;
        // A sink is made per node because it carries that node's transform and clip.
        ScreenSink<std::remove_reference_t<Fn>> sink(n, quad);
        n.graphic->Populate(sink, n.rect, n.alpha, n.canvas->textPixelScale());
    }
}

void UiSystem::Draw(OverlayBatch& batch) {
    Emit([&batch](const Texture* t, const Vector2* c, const Vector2* uv, const Color& col) { batch.Quad(t, c, uv, col); });
}

// Goes through the same path as Draw, so the list holds the quads that would be drawn, in the same
// order.
void UiSystem::CollectQuads(std::vector<UiScreenQuad>& out) {
    out.clear();
    Emit([&out](const Texture* t, const Vector2* c, const Vector2* uv, const Color& col) {
        // The corners are copied because the pointers lead to arrays that last only for this
        // callback.
        UiScreenQuad q{t, {c[0], c[1], c[2], c[3]}, {uv[0], uv[1], uv[2], uv[3]}, col};
        out.push_back(q);
    });
}

namespace UiEventSystem {
bool IsPointerOverUi() {
    UiSystem* s = UiSystem::Current();
    // False when there is no current world or it has no UiSystem, so game code can ask without
    // checking first.
    return s && s->pointerOverUi();
}
bool IsPointerConsumed() {
    UiSystem* s = UiSystem::Current();
    return s && s->pointerConsumed();
}
}  // namespace UiEventSystem

}  // namespace sw
