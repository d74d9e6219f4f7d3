#include "game/content_wiring_rules.h"

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/targets/hazards.h"
#include "game/targets/hit_reactions.h"
#include "game/targets/sticky_props.h"
#include "game/ui/audio_manager.h"
#include "game/ui/effects.h"
#include "game/ui/ui_links.h"

namespace game {
namespace {

// Where a problem is shown: the object or component itself when it was
// authored, else (a copy of a nested template) the nearest authored object
// above it, else the file of the nearest authored component.
struct Place {
    std::string file = "content";
    std::string pointer;
};

Place PlaceOf(const sw::ContentDb& content, const sw::Object* obj, const sw::GameObject* go) {
    if (const sw::ContentDb::Origin* o = obj ? content.OriginOf(obj) : nullptr) return {o->file, o->pointer};
    for (const sw::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (const sw::ContentDb::Origin* o = content.OriginOf(t->gameObject())) return {o->file, o->pointer};
    return {};
}

// Every object below the template and scene roots, each once.
std::vector<const sw::GameObject*> AllObjects(const sw::ContentDb& content) {
    std::vector<const sw::GameObject*> all, open = content.TemplateRoots();
    while (!open.empty()) {
        const sw::GameObject* g = open.back();
        open.pop_back();
        all.push_back(g);
        for (const sw::Transform* child : g->transform()->children()) open.push_back(child->gameObject());
    }
    return all;
}

template <class T>
std::vector<const T*> AllOf(const sw::ContentDb& content) {
    std::vector<const T*> found;
    for (const sw::GameObject* g : AllObjects(content))
        for (const auto& c : g->components())
            if (const auto* t = dynamic_cast<const T*>(c.get())) found.push_back(t);
    return found;
}

void Report(sw::ContentReport& report, const Place& at, const std::string& field, const std::string& message) {
    report.Error(at.file, at.pointer + field, message);
}

// ---------------------------------------------------------------- the rules

void CheckPlayAreas(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const GameLevel* level : AllOf<GameLevel>(content)) {
        if (!content.OriginOf(level)) continue;  // copies are checked where they were written
        const Place at = PlaceOf(content, level, level->gameObject());
        const sw::GameObject* area = level->PlayArea();
        if (!area) {
            Report(report, at, "/_playArea", "the level has no play area (a trigger volume with an OutOfBoundsHandler)");
            continue;
        }
        const Place areaAt = PlaceOf(content, area, area);
        if (!area->GetComponent<OutOfBoundsHandler>())
            Report(report, areaAt, "/components",
                   "the play area " + sw::Quote(area->name()) +
                       " has no OutOfBoundsHandler: a weapon leaving it would fly on instead of ending the throw");
        bool trigger = false;
        for (const sw::Collider* c : area->GetComponents<sw::Collider>()) trigger = trigger || c->isTrigger();
        if (!trigger)
            Report(report, areaAt, "/components",
                   "the play area " + sw::Quote(area->name()) + " has no trigger collider to leave");
        if (!area->activeSelf())
            Report(report, areaAt, "/active",
                   "the play area " + sw::Quote(area->name()) +
                       " is authored inactive: its OutOfBoundsHandler would wake at the first launch and switch it "
                       "off again; author it active (the handler switches it off when the level is built)");
    }
}

// A one-at-a-time field becomes the acting field when it starts: of several in
// one level only the last to start would ever pull.
void CheckForceFields(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const GameLevel* level : AllOf<GameLevel>(content)) {
        if (!content.OriginOf(level)) continue;
        std::vector<const ForceField*> oneAtATime;
        for (const ForceField* f : level->gameObject()->GetComponentsInChildren<ForceField>(true))
            if (f->IsOneAtATime()) oneAtATime.push_back(f);
        if (oneAtATime.size() < 2) continue;
        std::string names;
        for (const ForceField* f : oneAtATime) names += (names.empty() ? "" : ", ") + sw::Quote(f->gameObject()->name());
        Report(report, PlaceOf(content, level, level->gameObject()), "",
               std::to_string(oneAtATime.size()) + " force fields of the level act one at a time (" + names +
                   "): only the last to start would ever pull; author \"_isOneAtATime\": false on each");
    }
}

void CheckPresentationServices(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const GameController* match : AllOf<GameController>(content)) {
        if (!content.OriginOf(match)) continue;
        const sw::GameObject* root = match->gameObject();
        while (root->transform()->parent()) root = root->transform()->parent()->gameObject();
        // The scene the match is in: every root built from the same file.
        const Place at = PlaceOf(content, match, match->gameObject());
        int audio = 0, vfx = 0, quality = 0, gate = 0, sky = 0;
        for (const sw::GameObject* r : content.TemplateRoots()) {
            if (PlaceOf(content, nullptr, r).file != at.file) continue;
            audio += static_cast<int>(r->GetComponentsInChildren<AudioManager>(true).size());
            vfx += static_cast<int>(r->GetComponentsInChildren<VFXManager>(true).size());
            quality += static_cast<int>(r->GetComponentsInChildren<QualityManager>(true).size());
            gate += static_cast<int>(r->GetComponentsInChildren<UIPointerGate>(true).size());
            for (const sw::Sky* s : r->GetComponentsInChildren<sw::Sky>(true))
                sky += s->GetComponent<SkyboxAnimator>() ? 1 : 0;
        }
        struct Need {
            int count;
            const char* what;
        };
        for (const Need& n : {Need{audio, "AudioManager (the sounds and their switches)"},
                              Need{vfx, "VFXManager (the impact effects)"},
                              Need{quality, "QualityManager (the render-quality watcher)"},
                              Need{gate, "UIPointerGate (taps on buttons do not throw)"},
                              Need{sky, "Sky with a SkyboxAnimator (the turning sky)"}}) {
            if (n.count == 0)
                report.Error(at.file, "/objects", std::string("the scene of the match has no ") + n.what +
                                                      "; place the template ui/presentation once");
            else if (n.count > 1)
                report.Error(at.file, "/objects",
                             "the scene of the match has " + std::to_string(n.count) + " times " + n.what +
                                 "; the later ones remove themselves, place them once");
        }
    }
}

void CheckFadedUi(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const GameController* match : AllOf<GameController>(content)) {
        if (!content.OriginOf(match)) continue;
        const Place at = PlaceOf(content, match, match->gameObject());
        struct Faded {
            GameController::Ui role;
            const char* field;
            bool required;
        };
        for (const Faded& f : {Faded{GameController::Ui::PrepareDrag, "/_prepareUIObjectDrag", false},
                               Faded{GameController::Ui::FadeIn, "/_fadeInUIObject", true}}) {
            const sw::GameObject* go = match->UiObject(f.role);
            if (!go) {
                if (f.required)
                    Report(report, at, f.field, "the level preview has no fade-in overlay (a full-screen graphic)");
                continue;
            }
            if (!go->GetComponent<sw::Graphic>() || !go->GetComponent<UIGraphicColor>())
                Report(report, PlaceOf(content, go, go), "/components",
                       sw::Quote(go->name()) +
                           " fades, so it needs a graphic and a UIGraphicColor (the colour the fade changes)");
        }
    }
}

void CheckBreakableProps(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const MakeIntoShardsOnHit* prop : AllOf<MakeIntoShardsOnHit>(content))
        for (const Shard* shard : prop->gameObject()->GetComponentsInChildren<Shard>(true)) {
            const sw::GameObject* piece = shard->gameObject();
            // Copies are checked in the prop's own template.
            if (const auto* body = piece->GetComponent<sw::Rigidbody>(); body && content.OriginOf(body))
                Report(report, PlaceOf(content, body, piece), "",
                       "the piece " + sw::Quote(piece->name()) +
                           " of a breakable prop has a body before the break; the prop gives it one when hit");
            if (const auto* cleanUp = piece->GetComponent<ObjectDisabler>();
                cleanUp && cleanUp->enabled() && content.OriginOf(cleanUp))
                Report(report, PlaceOf(content, cleanUp, piece), "/enabled",
                       "the piece " + sw::Quote(piece->name()) +
                           " of a breakable prop has its clean-up switched on: the whole prop would vanish out of "
                           "sight; author it with \"enabled\": false (the break switches it on)");
        }
    for (const ReplaceObjectOnHit* prop : AllOf<ReplaceObjectOnHit>(content))
        if (prop->KeepParentVelocity && !prop->GetComponent<sw::Rigidbody>() && content.OriginOf(prop))
            Report(report, PlaceOf(content, prop, prop->gameObject()), "",
                   "a prop replaced with KeepParentVelocity needs a body to pass its velocity on");
}

void CheckWeapons(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const FlyingObject* weapon : AllOf<FlyingObject>(content))
        if (content.OriginOf(weapon) && !weapon->GetComponent<CanHitOther>())
            Report(report, PlaceOf(content, weapon, weapon->gameObject()), "",
                   "the weapon " + sw::Quote(weapon->gameObject()->name()) +
                       " has no CanHitOther beside its FlyingObject: a spectator it hits would not react");
}

void CheckSoundSources(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const sw::AudioSource* source : AllOf<sw::AudioSource>(content))
        if (content.OriginOf(source) && source->output() == sw::AudioGroup::Master)
            Report(report, PlaceOf(content, source, source->gameObject()), "/output",
                   "the sound source on " + sw::Quote(source->gameObject()->name()) +
                       " plays straight into Master, past the sound switches; route it to Music, Ambience or SFX");
}

void CheckButtons(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const sw::Button* button : AllOf<sw::Button>(content)) {
        if (!content.OriginOf(button)) continue;
        const auto* click = button->GetComponent<ButtonClickSound>();
        if (!click || click->ClickSound.empty() || !(click->AudioSource || button->GetComponent<sw::AudioSource>()))
            Report(report, PlaceOf(content, button, button->gameObject()), "",
                   "the button " + sw::Quote(button->gameObject()->name()) +
                       " makes no click: give its object a ButtonClickSound with a ClickSound and an AudioSource");
    }
}

}  // namespace

void RegisterContentWiringRules(sw::ContentRules& rules) {
    rules.Add("a play area ends a throw that leaves it", &CheckPlayAreas);
    rules.Add("several force fields of a level all act", &CheckForceFields);
    rules.Add("the match's scene carries the presentation services", &CheckPresentationServices);
    rules.Add("a faded UI element has its colour", &CheckFadedUi);
    rules.Add("a breakable prop starts whole", &CheckBreakableProps);
    rules.Add("a weapon tells a spectator it was hit", &CheckWeapons);
    rules.Add("every sound source reaches the sound switches", &CheckSoundSources);
    rules.Add("every button clicks", &CheckButtons);
}

}  // namespace game
