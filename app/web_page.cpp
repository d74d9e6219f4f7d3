// What the browser page asks the game directly (web builds only).
//
// sw_web_find_button(label) answers where the button showing `label` is, as
// the page's CSS pixels "x,y" (top-left origin), or "" when no such button can
// be pressed now (hidden, scaled away or covered). The browser tests use it to
// put real touches on real buttons without knowing the layout.
// sw_web_find_text(text) answers the same for a shown text label: the tests
// wait on what a player reads ("HOLD AND DRAG") instead of guessing times.
// sw_web_match_state() answers the phase of play ("Prepare", "Flying", ...),
// so a test throws once, at the moment the weapon waits in hand.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/shared/match.h"

namespace {

bool ShowsLabel(sw::GameObject* go, const std::string& label) {
    for (sw::Text* t : go->GetComponentsInChildren<sw::Text>())
        if (t->text == label) return true;
    return false;
}

// The centre of the element in the page's CSS pixels, or false when it is
// scaled away or off the screen.
bool CentreOnScreen(sw::GameObject* go, sw::Vector2& centre, char* out, size_t size) {
    auto* rt = go->GetComponent<sw::RectTransform>();
    if (!rt || !rt->GetShownScreenCentre(centre)) return false;
    const double ratio = emscripten_get_device_pixel_ratio();
    std::snprintf(out, size, "%.1f,%.1f", centre.x / ratio, (static_cast<float>(sw::Screen.height) - centre.y) / ratio);
    return true;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_web_find_text(const char* text) {
    static std::string answer;
    answer.clear();
    sw::World* world = sw::World::Current();
    if (!world || !text) return answer.c_str();
    for (sw::Text* t : world->FindObjectsOfType<sw::Text>()) {
        sw::Vector2 centre;
        char buf[64];
        if (t->text == text && t->gameObject()->activeInHierarchy() && t->enabled() &&
            CentreOnScreen(t->gameObject(), centre, buf, sizeof buf)) {
            answer = buf;
            break;
        }
    }
    return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_web_find_button(const char* label) {
    static std::string answer;
    answer.clear();
    sw::World* world = sw::World::Current();
    if (!world || !label) return answer.c_str();
    sw::UiSystem* ui = world->GetSystem<sw::UiSystem>();
    for (sw::Button* b : world->FindObjectsOfType<sw::Button>()) {
        sw::GameObject* go = b->gameObject();
        if (!go->activeInHierarchy() || !b->interactable || !ShowsLabel(go, label)) continue;
        sw::Vector2 centre;
        char buf[64];
        if (!CentreOnScreen(go, centre, buf, sizeof buf)) continue;
        // The touch lands on whatever is on top there: it must be this button.
        bool onTop = !ui;
        if (ui) {
            sw::GameObject* hit = ui->Raycast(centre);
            for (sw::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
                if (t->gameObject()->GetComponent<sw::Button>()) {
                    onTop = t->gameObject() == go;
                    break;
                }
        }
        if (!onTop) continue;
        answer = buf;
        break;
    }
    return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_web_match_state() { return game::GameStateName(game::MatchPhase::Current); }
