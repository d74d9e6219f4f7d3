// Pointer events on UI elements, buttons, and click bindings authored in
// content.
//
// The UI system hit-tests the primary pointer against raycast targets from the
// top down. The element hit, or the nearest ancestor that has a handler for
// the event, receives it; every handler component on that object is called.
// A click is a press and a release over the same click handler. A press that
// moves further than the drag threshold while held becomes a drag of the
// nearest drag handler above what it hit, and is no longer a click.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/gameobject.h"
#include "engine/core/math.h"

namespace sw {

class Graphic;

struct PointerEventData {
    Vector2 position{0.0f};  // screen pixels, bottom-left origin
    Vector2 pressPosition{0.0f};
    GameObject* hit = nullptr;           // the raycast target under the pointer (may be null on release)
    GameObject* pressTarget = nullptr;   // the object that received the press
    Vector2 delta{0.0f};                 // screen pixels moved since the last drag event
    float scroll = 0.0f;                 // mouse wheel notches (positive: away from the user)
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
// The mouse wheel over the element (or its nearest ancestor with a handler).
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& e) = 0;
};
// A drag: begins once the held pointer has moved past the threshold, then one
// OnDrag per frame it moves, and ends at the release.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
    virtual void OnDrag(const PointerEventData& e) = 0;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

// A call made by a button click, authored in content:
//   "onClick": [{"target": "#Dialogs/LevelSelect", "method": "BaseDialogBehaviour.Open"},
//               {"target": "#Tabs", "method": "TabBarBehaviour.SelectTab", "argument": "1"}]
// The method is "<component type>.<name>" as registered with UiActions; the
// first component of that type (or a type derived from it) on the target runs it.
struct ClickBinding {
    Ref<GameObject> target;
    std::string method;
    std::string argument;
    void Reflect(Reflector& r);
};

// Methods that click bindings may call, by "<Type>.<Method>".
class UiActions {
public:
    using Action = std::function<bool(GameObject* target, std::string_view argument)>;
    static void Register(std::string name, Action action);
    static const Action* Find(std::string_view name);

    // Member functions of a component type T taking nothing, an int, a bool,
    // a float or a string. `typeName` is T's registered name.
    template <class T>
    static void Add(const char* typeName, const char* method, void (T::*fn)()) {
        Register(Join(typeName, method), [fn](GameObject* go, std::string_view) {
            T* t = go ? go->GetComponent<T>() : nullptr;
            if (!t) return false;
            (t->*fn)();
            return true;
        });
    }
    template <class T, class A>
    static void Add(const char* typeName, const char* method, void (T::*fn)(A)) {
        Register(Join(typeName, method), [fn](GameObject* go, std::string_view arg) {
            T* t = go ? go->GetComponent<T>() : nullptr;
            if (!t) return false;
            A value{};
            if (!ParseArgument(arg, value)) return false;
            (t->*fn)(value);
            return true;
        });
    }

    // Runs a binding; logs an error naming `source` when it cannot.
    static void Run(const ClickBinding& binding, const GameObject* source);

private:
    static std::string Join(const char* a, const char* b) { return std::string(a) + "." + b; }
    static bool ParseArgument(std::string_view s, int& out);
    static bool ParseArgument(std::string_view s, bool& out);
    static bool ParseArgument(std::string_view s, float& out);
    static bool ParseArgument(std::string_view s, std::string& out) {
        out = std::string(s);
        return true;
    }
};

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    bool interactable = true;
    // The graphic tinted by the press; the object's own graphic when unset.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale = 0.95f;
    std::vector<ClickBinding> onClickCalls;  // authored as "onClick"

    // Raised on every click while interactable, after the authored calls.
    Event<> onClick;

    // Interactable, and no canvas group above forbids it.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    // What a click does (also callable from code and tests).
    void Press();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

private:
    void ApplyVisuals();
    bool pressed_ = false;
};

}  // namespace sw
