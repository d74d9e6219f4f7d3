/*
 * Turns pointer events into button feedback and runs the actions bound to a click. Components
 * register callable actions by name in one shared table; a click checks that the button is usable,
 * looks up each authored binding there, parses its text argument and runs it on the target, then
 * raises onClick. Tint and scale are recomputed from the current state on pointer events, on
 * disable and every update.
 */
#include "engine/ui/button.h"

#include <charconv>
#include <cstdlib>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sw {

void ClickBinding::Reflect(Reflector& r) {
    r("target", target);
    r("method", method);
    r("argument", argument);
}

namespace {
std::unordered_map<std::string, UiActions::Action>& Actions() {
    // Created on first use, so registration during static initialisation finds it ready, and never
    // freed, so it outlasts other statics.
    static auto* map = new std::unordered_map<std::string, UiActions::Action>();
    return *map;
}
}  // namespace

// Registering a name again replaces its earlier action.
void UiActions::Register(std::string name, Action action) { Actions()[std::move(name)] = std::move(action); }

const UiActions::Action* UiActions::Find(std::string_view name) {
    auto it = Actions().find(std::string(name));
    return it == Actions().end() ? nullptr : &it->second;
}

bool UiActions::ParseArgument(std::string_view s, int& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be a number: "12" passes, "12px" and an empty string fail.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool UiActions::ParseArgument(std::string_view s, bool& out) {
    if (s == "true" || s == "1") {
        out = true;
        return true;
    }
    if (s == "false" || s == "0") {
        out = false;
        return true;
    }
    return false;
}

bool UiActions::ParseArgument(std::string_view s, float& out) {
    // strtof needs a terminated string, which a view does not promise. The empty check below
    // matters because an empty string would also end exactly at its end.
    const std::string copy(s);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size();
}

void UiActions::Run(const ClickBinding& b, const GameObject* source) {
    const std::string who = "Button '" + (source ? source->name() : std::string("?")) + "'";
    const Action* action = Find(b.method);
    if (!action) {
        Log::Error(who + ": no click action named '" + b.method + "'");
        return;
    }
    GameObject* target = b.target.Get();
    if (!target) {
        Log::Error(who + ": the target of '" + b.method + "' is missing");
        return;
    }
    if (!(*action)(target, b.argument))
        Log::Error(who + ": cannot run '" + b.method + "' on '" + target->name() + "'" +
                   (b.argument.empty() ? std::string() : " with argument '" + b.argument + "'"));
}

// ---------------------------------------------------------------- Button

bool Button::IsInteractable() const {
    if (!interactable) return false;
    // Starts at the button's own object, so a group there counts too. Disabled groups are ignored.
    for (const Transform* t = transform(); t; t = t->parent()) {
        const CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>();
        if (g && g->enabled() && !g->interactable) return false;
    }
    return true;
}

void Button::Press() {
    if (!IsInteractable()) return;
    Ref<Button> self(this);
    // Copies: a call may change or destroy this button.
    const std::vector<ClickBinding> calls = onClickCalls;
    // `self` is tested before each call: if one destroys the button, the remaining calls still run
    // with no source, and onClick is skipped.
    for (const ClickBinding& b : calls) UiActions::Run(b, self ? gameObject() : nullptr);
    if (self) onClick.Raise();
}

void Button::OnPointerDown(const PointerEventData&) {
    pressed_ = IsInteractable();
    ApplyVisuals();
}

void Button::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
    ApplyVisuals();
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// Polled because a canvas group above can change without telling the button.
void Button::Update() { ApplyVisuals(); }

void Button::OnDisable() {
    pressed_ = false;
    ApplyVisuals();
}

void Button::ApplyVisuals() {
    const bool usable = IsInteractable();
    // Drops the press for good, so a button that becomes usable again while held does not look
    // pressed.
    if (!usable) pressed_ = false;
    if (Graphic* g = targetGraphic.Get()) g->tint = !usable ? disabledColor : pressed_ ? pressedColor : normalColor;
    if (RectTransform* rt = GetComponent<RectTransform>()) rt->feedbackScale = pressed_ ? pressedScale : 1.0f;
}

void Button::Reflect(Reflector& r) {
    r("interactable", interactable);
    r("targetGraphic", targetGraphic);
    r("normalColor", normalColor);
    r("pressedColor", pressedColor);
    r("disabledColor", disabledColor);
    r("pressedScale", pressedScale);
    r("onClick", onClickCalls);
}

}  // namespace sw
