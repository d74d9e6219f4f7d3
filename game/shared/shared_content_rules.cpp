#include "game/shared/shared_content_rules.h"

#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "game/shared/pref_keys.h"

namespace game {

void RegisterSharedContentRules(sw::ContentRules& rules) {
    std::vector<std::string> fixed(PrefKeys::kFixed.begin(), PrefKeys::kFixed.end());
    rules.ReserveIds("a fixed key of the preference store", std::move(fixed));

    // A level's id is the key of its saved record, so it must not be a key
    // built for an equipment item either.
    rules.Add(
        "level ids differ from equipment keys", [](const sw::ContentDb& content, sw::ContentReport& report) {
            std::vector<const sw::DataAsset*> items;
            for (const sw::DataAsset* a : content.AllAssets())
                if (std::string_view(a->TypeName()) == "EquipmentAsset") items.push_back(a);
            for (const sw::DataAsset* level : content.AllAssets()) {
                if (std::string_view(level->TypeName()) != "LevelAsset") continue;
                for (const sw::DataAsset* item : items)
                    for (std::string_view prefix : {PrefKeys::kUnlockedPrefix, PrefKeys::kEquippedPrefix}) {
                        if (level->id() != std::string(prefix) + item->id()) continue;
                        const sw::ContentDb::Origin* o = content.OriginOf(level);
                        report.Error(o ? o->file : "content", "/id",
                                     "the id " + sw::Quote(level->id()) +
                                         " is the preference-store key of the item " + sw::Quote(item->id()) +
                                         "; choose another id");
                    }
            }
        });

    rules.RequireAscending("LevelAsset", "_starThresholds", 3);
    rules.RequireTierLadder("EquipmentAsset", "Tier", "EquipmentType");

    // On a phone the HUD (the scene's "UI" canvas) must keep clear of the notch
    // and rounded corners, and fit screens taller or wider than its reference.
    rules.Add("the HUD keeps to the safe area", [](const sw::ContentDb& content, sw::ContentReport& report) {
        for (const sw::GameObject* root : content.TemplateRoots()) {
            if (root->name() != "UI") continue;
            const sw::Canvas* canvas = root->GetComponent<sw::Canvas>();
            if (!canvas || canvas->renderMode != sw::RenderMode::ScreenSpaceOverlay) continue;
            if (canvas->safeArea && canvas->expand) continue;
            const sw::ContentDb::Origin* o = content.OriginOf(canvas);
            report.Error(o ? o->file : "scenes/game.json", o ? o->pointer : "",
                         "the HUD canvas needs \"safeArea\": true and \"expand\": true (phones with a notch, "
                         "screens taller than 16:9)");
        }
    });
}

}  // namespace game
