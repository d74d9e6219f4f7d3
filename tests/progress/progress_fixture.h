// A headless world with what the progress and equipment managers need: an
// in-memory preference store, tweens, a recording sound player, an events log
// in a scratch folder, and content written as JSON in the test.
//
//   Add("test/managers.json", Managers({.arenas = {"arena_a"}}));
//   Build();
//   Spawn("test/managers");        // fields are set before any Awake runs
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/prefs/prefs.h"
#include "engine/services/social_events.h"
#include "game/shared/one_shot_sounds.h"
#include "tests/support/test_world.h"

namespace game::testing {

class RecordingSounds : public IOneShotSoundPlayer {
public:
    struct Played {
        std::string clip;
        float volume;
        float pitch;
        bool ambience;
    };
    void PlayOneShotSFX(std::string_view clip, float volume, float pitch) override {
        played.push_back({std::string(clip), volume, pitch, false});
    }
    void PlayOneShotAmbience(std::string_view clip, float volume, float pitch) override {
        played.push_back({std::string(clip), volume, pitch, true});
    }
    int Count(std::string_view clip) const;
    std::vector<Played> played;
};

// What the managers template holds; every part is optional.
struct ManagersSpec {
    std::vector<std::string> arenas;          // LevelManager._arenas
    std::vector<std::string> items;           // EquipmentManager._allEquipments
    std::vector<std::string> granted;         // EquipmentManager.grantedEquipments
    std::vector<int> exp = {0, 100, 150, 200, 250, 300};
    int levelCap = 5;
    int startCoins = 0;
    bool levels = true, score = true, equipment = true, stats = true, player = true, upgrade = false;
};
std::string Managers(const ManagersSpec& setup);

// A level asset; `stage` is a template id ("" for none).
std::string LevelJson(const std::string& id, const std::vector<int>& thresholds, const std::string& stage,
                      bool special = false, int extraCoins = 0);
std::string ArenaJson(const std::string& id, const std::vector<std::string>& levels);
// An equipment item; `model` is a template id ("" for none).
std::string ItemJson(const std::string& id, const std::string& type, int tier, const std::string& model = "",
                     int statBonus = 0);
// A character body: EquipmentModelRef + PlayerCharacterModelScript with
// Rig/Hand/WeaponHolder and Rig/Head/HelmetHolder.
std::string BodyJson(const std::string& name);
// A plain item model: EquipmentModelRef on the root, a child "Model".
std::string ModelJson(const std::string& name, bool withRigidbody = false);
// An empty stage template.
std::string StageJson(const std::string& name);

class ProgressTest : public sw::testing::TestWorld {
protected:
    ProgressTest();
    ~ProgressTest() override;

    void Add(const std::string& relPath, const std::string& json) { content->AddFile(relPath, json); }
    // Builds what was added; content errors fail the test.
    void Build();
    sw::GameObject* Spawn(const std::string& templateId, sw::Transform* parent = nullptr);
    template <class T>
    T* Asset(const std::string& id) const {
        T* a = content->Asset<T>(id);
        EXPECT_NE(a, nullptr) << "no asset " << id;
        return a;
    }

    // The small catalogue most tests use: weapons w0..w3 and granted wg (tier
    // -1), armours a0..a2 with bodies, helmets h0..h2 and granted hg.
    void AddCatalogue();
    static std::vector<std::string> CatalogueIds();
    static std::vector<std::string> GrantedIds() { return {"wg", "hg"}; }
    // Two arenas: arena_a (la1, la2, la3) and arena_b (lb1, lb2), plus a special "boss".
    void AddCampaign();

    std::vector<sw::SocialEvent> LoggedEvents() const;

    sw::MemoryPrefStore store;
    RecordingSounds sounds;
    std::unique_ptr<sw::ContentDb> content;
    std::filesystem::path dataDir;
};

}  // namespace game::testing
