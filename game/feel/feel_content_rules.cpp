#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/feel/feel_types.h"
#include "game/feel/game_feel.h"
#include "game/flow/game_controller.h"
#include "game/offers/rv_offer_manager.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"

namespace game {
namespace {

template <class F>
void Walk(const sw::GameObject* go, F&& f) {
    for (const auto& c : go->components()) f(c.get());
    for (const sw::Transform* child : go->transform()->children()) Walk(child->gameObject(), f);
}

// The match's scene carries the game feel, and the feel has a colour grade
// for every arena the level catalogue plays and every boss level offered
// (a boss level belongs to no arena).
void CheckFeel(const sw::ContentDb& content, sw::ContentReport& report) {
    std::vector<const GameFeel*> feels;
    std::vector<std::pair<std::string, std::string>> needed;  // (what, id)
    const GameController* match = nullptr;
    for (const sw::GameObject* root : content.TemplateRoots())
        Walk(root, [&](const sw::Component* c) {
            if (!content.OriginOf(c)) return;  // copies are checked at their source
            if (const auto* feel = dynamic_cast<const GameFeel*>(c)) feels.push_back(feel);
            if (const auto* gc = dynamic_cast<const GameController*>(c)) match = gc;
            if (const auto* levels = dynamic_cast<const LevelManager*>(c))
                for (const ArenaAsset* arena : levels->Arenas())
                    if (arena) needed.emplace_back("the arena ", arena->id());
            if (const auto* offers = dynamic_cast<const RVOfferManager*>(c))
                for (const LevelAsset* level : offers->_bossLevels)
                    if (level) needed.emplace_back("the boss level ", level->id());
        });
    if (match && feels.empty()) {
        const sw::ContentDb::Origin* o = content.OriginOf(match);
        report.Error(
            o->file, o->pointer,
            "the scene with the GameController has no GameFeel (grades, slow motion and kill punch)");
    }
    for (const GameFeel* feel : feels) {
        const sw::ContentDb::Origin* o = content.OriginOf(feel);
        for (const auto& [what, id] : needed) {
            bool found = false;
            for (const ArenaLook& look : feel->_looks) found = found || look.id == id;
            if (!found)
                report.Error(o->file, o->pointer + "/_looks",
                             "no look for " + what + sw::Quote(id) + "; add an entry with that id");
        }
    }
}

}  // namespace

void RegisterFeelContentRules(sw::ContentRules& rules) {
    rules.RequireReference("GameFeel", "_killBurst");
    rules.RequireReference("GameFeel", "_bannerTemplate");
    rules.RequireReference("GameFeel", "_bannerParent");
    rules.RequireReference("WeaponTrail", "_line");
    rules.RequireReference("WeaponTrail", "_model");
    rules.Add("game feel: looks for every arena and boss level", &CheckFeel);
}

}  // namespace game
