// The game's content rules: ids that are keys of the preference store, star
// thresholds and tier ladders.
#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/core/core.h"
#include "game/shared/scriptable_object_with_id.h"
#include "game/shared/shared_content_rules.h"

namespace game {
namespace {

// Stand-ins with the type names and fields the rules look for.
class RulesLevel : public ScriptableObjectWithId {
public:
    std::vector<int> _starThresholds;
    void Reflect(sw::Reflector& r) override { r("_starThresholds", _starThresholds); }
};
class RulesItem : public ScriptableObjectWithId {
public:
    int Tier = -1;
    // Both items keep 0 here, so they belong to the same tier ladder; it is the 0 in "the tiers of
    // 0".
    int EquipmentType = 0;
    void Reflect(sw::Reflector& r) override {
        r("Tier", Tier);
        r("EquipmentType", EquipmentType);
    }
};

TEST(SharedContentRules, IdsThresholdsAndTiers) {
    sw::AssetTypes::Register<RulesLevel>("LevelAsset");
    sw::AssetTypes::Register<RulesItem>("EquipmentAsset");
    sw::Log::SetQuiet(true);
    sw::LogCapture log;
    {
        sw::World world;
        sw::ContentDb db(world);
        // The common tail of two level files: it continues the object after the id and closes it.
        const char* stars = R"(, "_starThresholds": [10, 20, 30]})";
        db.AddFile("levels/a.json",
                   R"({"kind": "asset", "type": "LevelAsset", "id": "levelsCompleted")" + std::string(stars));
        // Clashes with the item axe1, which is added only later; the rules run after Build, when
        // all files are known.
        db.AddFile("levels/b.json",
                   R"({"kind": "asset", "type": "LevelAsset", "id": "unlocked_axe1")" + std::string(stars));
        // 20 at index 2 is not above the 30 before it, hence the path /_starThresholds/2.
        db.AddFile("levels/c.json", R"({"kind": "asset", "type": "LevelAsset", "id": "arena1_1",
                                        "_starThresholds": [10, 30, 20]})");
        db.AddFile("items/axe1.json",
                   R"({"kind": "asset", "type": "EquipmentAsset", "id": "axe1", "Tier": 0})");
        // Tiers 0 and 2 leave out 1; the error goes to the item above the gap.
        db.AddFile("items/axe2.json",
                   R"({"kind": "asset", "type": "EquipmentAsset", "id": "axe2", "Tier": 2})");
        db.Build();
        sw::ContentRules rules;
        RegisterSharedContentRules(rules);
        // Registered twice on purpose: the exact list below has each error once, so a second
        // registration must not repeat them.
        RegisterSharedContentRules(rules);
        rules.Run(db, db.report());
        // A broken rule is only reported; the level can still be looked up.
        EXPECT_EQ(db.Asset<RulesLevel>("arena1_1")->Id(), "arena1_1");
    }
    sw::Log::SetQuiet(false);
    EXPECT_EQ(
        log.Texts(sw::LogLevel::Error),
        (std::vector<std::string>{
            R"(levels/a.json: /id: the id "levelsCompleted" is a fixed key of the preference store; )"
            "choose another id",
            R"(levels/b.json: /id: the id "unlocked_axe1" is the preference-store key of the item "axe1"; )"
            "choose another id",
            "levels/c.json: /_starThresholds/2: the values must ascend: 20.0 is not above 30.0",
            "items/axe2.json: /Tier: the tiers of 0 skip tier 1"}));
}

}  // namespace
}  // namespace game
