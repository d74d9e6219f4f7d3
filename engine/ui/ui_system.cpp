#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas_registry.h"
#include "engine/ui/layout_detail.h"
#include "engine/ui/text.h"

namespace sw {

using namespace ui_detail;

void RegisterUiComponents() {
    ComponentTypes::Register<RectTransform>("RectTransform");
    ComponentTypes::Register<Canvas>("Canvas");
    ComponentTypes::Register<CanvasGroup>("CanvasGroup");
    ComponentTypes::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentTypes::Register<Image>("Image");
    ComponentTypes::Register<Text>("Text");
    ComponentTypes::Register<Button>("Button");
}

UiSystem::UiSystem(World& world) : world_(world) {
    RegisterUiComponents();
    if (!world.GetSystem<InputSystem>()) world.AddSystem<InputSystem>();
    nodes_.reserve(256);
    canvases_.reserve(16);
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
        overlayAdded_ = true;
    }
}

// ---------------------------------------------------------------- layout

void UiSystem::Visit(Transform* t, Canvas* canvas, const Matrix3& parentToCanvas, const Rect& parentRect, float alpha,
                     bool blocks, bool isRoot) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    Rect rect;
    Matrix3 toCanvas;
    if (isRoot) {
        rect = canvas->canvasRect();
        toCanvas = Matrix3(1.0f);
    } else if (const RectTransform* rt = go->GetComponent<RectTransform>()) {
        Matrix3 local;
        ComputeLayout(*rt, parentRect, rect, local);
        toCanvas = parentToCanvas * local;
    } else {
        rect = parentRect;  // a plain object passes its parent's rectangle on
        toCanvas = parentToCanvas;
    }
    if (const CanvasGroup* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
        alpha *= Mathf::Clamp01(g->alpha);
        blocks = blocks && g->blocksRaycasts;
    }
    for (const auto& c : go->components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (graphic && graphic->isActiveAndEnabled()) nodes_.push_back({graphic, canvas, toCanvas, rect, alpha, blocks});
    }
    for (Transform* child : t->children()) Visit(child, canvas, toCanvas, rect, alpha, blocks, false);
}

const std::vector<UiNode>& UiSystem::Layout() {
    canvases_.clear();
    for (Canvas* c : LiveCanvases())
        if (&c->world() == &world_ && c->isActiveAndEnabled() && c->isRootCanvas()) canvases_.push_back(c);
    // World canvases first, then screen canvases by sorting order (stable, in place).
    auto rank = [](const Canvas* c) {
        return c->renderMode == RenderMode::WorldSpace ? INT32_MIN : c->sortingOrder;
    };
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && rank(canvases_[j - 1]) > rank(canvases_[j]); --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    nodes_.clear();
    for (Canvas* c : canvases_) Visit(c->transform(), c, Matrix3(1.0f), Rect{}, 1.0f, true, true);
    return nodes_;
}

// ---------------------------------------------------------------- hits

GameObject* UiSystem::HitTest(Vector2 screen) {
    Layout();
    // Top first: nodes are in draw order, canvases in ascending order.
    const Canvas* skip = nullptr;
    Vector2 local(0.0f);
    const Canvas* lastCanvas = nullptr;
    bool canvasOk = false;
    Vector2 canvasPoint(0.0f);
    for (size_t i = nodes_.size(); i-- > 0;) {
        const UiNode& n = nodes_[i];
        if (n.canvas == skip) continue;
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
        Matrix3 inv;
        if (!Invert(n.toCanvas, inv)) continue;
        local = TransformPoint2D(inv, canvasPoint);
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
        pressTarget_ = down ? down : hit;
        clickTarget_ = HandlerObject<IPointerClickHandler>(hit);
        e.pressTarget = pressTarget_.Get();
        Send<IPointerDownHandler>(down, [&](IPointerDownHandler* h) { h->OnPointerDown(e); });
    }
    consumed_ = pressOnUi_ && (p.isDown || p.wentDown || p.wentUp);
    if (p.wentUp) {
        e.pressPosition = pressPosition_;
        e.pressTarget = pressTarget_.Get();
        // Handlers of the press may have changed the tree: look again.
        GameObject* now = HitTest(p.screenPosition);
        e.hit = now;
        Send<IPointerUpHandler>(pressTarget_.Get(), [&](IPointerUpHandler* h) { h->OnPointerUp(e); });
        GameObject* click = clickTarget_.Get();
        if (click && HandlerObject<IPointerClickHandler>(now) == click)
            Send<IPointerClickHandler>(click, [&](IPointerClickHandler* h) { h->OnPointerClick(e); });
        pressTarget_.Reset();
        clickTarget_.Reset();
        pressOnUi_ = false;
    }
}

// ---------------------------------------------------------------- drawing

namespace {

template <class Out>
class ScreenSink final : public UiQuadSink {
public:
    ScreenSink(const UiNode& n, Out& out) : node_(n), out_(out) {}
    void Quad(const Texture* texture, const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
              bool pixelSnap) override {
        if (color.a <= 0.0f) return;
        Vector2 s[4];
        for (int i = 0; i < 4; ++i)
            if (!node_.canvas->CanvasToScreen(TransformPoint2D(node_.toCanvas, corners[i]), s[i])) return;
        if (pixelSnap && std::fabs(s[0].x - s[1].x) < 1e-3f && std::fabs(s[0].y - s[3].y) < 1e-3f) {
            const Vector2 d = glm::round(s[0]) - s[0];
            for (Vector2& v : s) v += d;
        }
        out_(texture, s, uvs, color);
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
        ScreenSink<std::remove_reference_t<Fn>> sink(n, quad);
        n.graphic->Populate(sink, n.rect, n.alpha, n.canvas->textPixelScale());
    }
}

void UiSystem::Draw(OverlayBatch& batch) {
    Emit([&batch](const Texture* t, const Vector2* c, const Vector2* uv, const Color& col) { batch.Quad(t, c, uv, col); });
}

void UiSystem::CollectQuads(std::vector<UiScreenQuad>& out) {
    out.clear();
    Emit([&out](const Texture* t, const Vector2* c, const Vector2* uv, const Color& col) {
        UiScreenQuad q{t, {c[0], c[1], c[2], c[3]}, {uv[0], uv[1], uv[2], uv[3]}, col};
        out.push_back(q);
    });
}

namespace UiEventSystem {
bool IsPointerOverUi() {
    UiSystem* s = UiSystem::Current();
    return s && s->pointerOverUi();
}
bool IsPointerConsumed() {
    UiSystem* s = UiSystem::Current();
    return s && s->pointerConsumed();
}
}  // namespace UiEventSystem

}  // namespace sw
