#include "tests/progress/progress_fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/equipment/equipment_events.h"
#include "game/equipment/equipment_types.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "game/progress/progress_types.h"
#include "game/services/gdpr_settings.h"
#include "game/shared/player_prefs.h"

namespace game::testing {
namespace {

// Going through the JSON library adds the surrounding quotes and escapes special characters, so
// the result can be pasted into the raw strings below as a complete JSON value.
std::string Quoted(const std::string& s) { return sw::DumpJson(sw::Json(s)); }

// The separator goes before each element except the first: {w0, w1} becomes ["w0", "w1"], and an
// empty list becomes a valid [].
std::string IdList(const std::vector<std::string>& ids) {
    std::string s = "[";
    for (size_t i = 0; i < ids.size(); ++i) s += (i ? ", " : "") + Quoted(ids[i]);
    return s + "]";
}

std::string IntList(const std::vector<int>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

// An empty id is written as JSON null, not as an empty string, which is how callers ask for a
// level without a stage or an item without a model.
std::string RefOrNull(const std::string& id) { return id.empty() ? "null" : Quoted(id); }

}  // namespace

// Compares the clip name alone, so effects and ambience are counted together, whatever their
// volume or pitch.
int RecordingSounds::Count(std::string_view clip) const {
    int n = 0;
    for (const Played& p : played) n += p.clip == clip ? 1 : 0;
    return n;
}

// Each enabled part contributes one object under the template root, and the pieces are joined at
// the end, so switching a part off leaves no stray comma. The "#" references are written from the
// template root, not from the object that holds them: the score panel reaches its own child as
// "#ScorePanel/Meter". Renaming an object means changing every reference that passes through it.
std::string Managers(const ManagersSpec& s) {
    std::vector<std::string> objects;
    if (s.levels)
        objects.push_back(R"({"name": "Levels", "components": [{"type": "LevelManager",
            "levelParent": "#Levels/LevelParent", "_arenas": )" +
                          IdList(s.arenas) + R"(}], "objects": [{"name": "LevelParent"}]})");
    // The score text template is referenced by id and comes from the fixture constructor, so this
    // part needs content beyond the managers document itself.
    if (s.score)
        objects.push_back(R"({"name": "ScorePanel", "components": [{"type": "RectTransform", "sizeDelta": [660, 120]},
            {"type": "ScoreManager", "_scoreMeter": "#ScorePanel/Meter", "_scoreTextHolder": "#ScorePanel/Texts",
            "_scoreTextTemplate": "test/score_text",
            "_starDividers": ["#ScorePanel/D1", "#ScorePanel/D2", "#ScorePanel/D3"],
            "_starImages": ["#ScorePanel/S1", "#ScorePanel/S2", "#ScorePanel/S3"], "_starGainSFX": "star"}],
            "objects": [
              {"name": "Meter", "components": [{"type": "RectTransform", "sizeDelta": [660, 40]}, {"type": "Image"}]},
              {"name": "Texts", "components": [{"type": "RectTransform"}]},
              {"name": "D1", "components": [{"type": "RectTransform"}]},
              {"name": "D2", "components": [{"type": "RectTransform"}]},
              {"name": "D3", "components": [{"type": "RectTransform"}]},
              {"name": "S1", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
              {"name": "S2", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
              {"name": "S3", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]})");
    if (s.equipment)
        objects.push_back(R"({"name": "Equipment", "components": [{"type": "EquipmentManager",
            "_allEquipments": )" + IdList(s.items) +
                          R"(, "grantedEquipments": )" + IdList(s.granted) + R"(, "_equipSFX": "equip"}]})");
    if (s.stats) objects.push_back(R"({"name": "Stats", "components": [{"type": "StatManager"}]})");
    // With the defaults this writes the requirements [0, 100, 150, 200, 250, 300] and a cap of 5,
    // so the cap is also the last index of the list. The two are independent fields; a test that
    // changes one may have to change the other.
    if (s.player)
        objects.push_back(R"({"name": "Player", "components": [{"type": "PlayerCharacter",
            "_levelExpRequirements": )" + IntList(s.exp) +
                          R"(, "_levelCap": )" + std::to_string(s.levelCap) + R"(, "_playerCoins": )" +
                          std::to_string(s.startCoins) + R"(, "_levelUpSfx": "levelup"}]})");
    // The button reference points back at the object that carries the component. The label and
    // effect templates are the ones added by the fixture constructor.
    if (s.upgrade)
        objects.push_back(R"({"name": "Upgrade", "components": [{"type": "RectTransform"}, {"type": "Button"},
            {"type": "UpgradeManager", "_scoreGainButton": "#Upgrade", "_buttonText": "#Upgrade/Caption",
             "_buttonCost": "#Upgrade/Cost", "_upgradeSFX": "upgrade", "_upgradeBonusLabelTemplate": "test/bonus_label",
             "_upgradeBonusLabelParent": "#Upgrade/Labels", "_upgradeVFX": "test/upgrade_vfx"}],
            "objects": [{"name": "Caption", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                        {"name": "Cost", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                        {"name": "Labels", "components": [{"type": "RectTransform"}]}]})");
    std::string json = R"({"kind": "template", "name": "Managers", "objects": [)";
    for (size_t i = 0; i < objects.size(); ++i) json += (i ? ", " : "") + objects[i];
    return json + "]}";
}

// The id doubles as the level name. The extra coins block is written even for 0, so every level
// has the same shape.
std::string LevelJson(const std::string& id, const std::vector<int>& thresholds, const std::string& stage,
                      bool special, int extraCoins) {
    return R"({"kind": "asset", "type": "LevelAsset", "id": )" + Quoted(id) + R"(, "_levelName": )" + Quoted(id) +
           R"(, "_starThresholds": )" + IntList(thresholds) + R"(, "_levelTemplate": )" + RefOrNull(stage) +
           R"(, "_isSpecialLevel": )" + (special ? "true" : "false") + R"(, "_extraCoins": {"Coins": )" +
           std::to_string(extraCoins) + R"(, "Reason": "EXTRA"}})";
}

std::string ArenaJson(const std::string& id, const std::vector<std::string>& levels) {
    return R"({"kind": "asset", "type": "ArenaAsset", "id": )" + Quoted(id) + R"(, "_arenaName": )" + Quoted(id) +
           R"(, "_levels": )" + IdList(levels) + "}";
}

std::string ItemJson(const std::string& id, const std::string& type, int tier, const std::string& model,
                     int statBonus) {
    return R"({"kind": "asset", "type": "EquipmentAsset", "id": )" + Quoted(id) + R"(, "EquipmentType": )" +
           Quoted(type) + R"(, "EquipmentModelRef": )" + RefOrNull(model) + R"(, "Tier": )" + std::to_string(tier) +
           R"(, "Title": )" + Quoted(id) + R"(, "StatBonus": )" + std::to_string(statBonus) + "}";
}

// The body is itself the template root, so its paths start at the child Rig and leave out the
// body's name.
std::string BodyJson(const std::string& name) {
    return R"({"kind": "template", "name": )" + Quoted(name) + R"(, "components": [
        {"type": "EquipmentModelRef", "_modelRef": "#Rig"},
        {"type": "PlayerCharacterModelScript", "_weaponHolderTransform": "#Rig/Hand/WeaponHolder",
         "_helmetHolderTransform": "#Rig/Head/HelmetHolder"}],
      "objects": [{"name": "Rig", "objects": [
        {"name": "Hand", "position": [0.5, 1, 0], "objects": [{"name": "WeaponHolder"}]},
        {"name": "Head", "position": [0, 1.8, 0], "objects": [{"name": "HelmetHolder"}]}]}]})";
}

// The optional Rigidbody fragment carries its own leading comma, which keeps the component array
// valid JSON with or without it.
std::string ModelJson(const std::string& name, bool withRigidbody) {
    return R"({"kind": "template", "name": )" + Quoted(name) + R"(, "components": [
        {"type": "EquipmentModelRef", "_modelRef": "#Model"})" +
           std::string(withRigidbody ? R"(, {"type": "Rigidbody"})" : "") +
           R"(], "objects": [{"name": "Model"}]})";
}

std::string StageJson(const std::string& name) {
    return R"({"kind": "template", "name": )" + Quoted(name) + R"(, "objects": [{"name": "Floor"}]})";
}

ProgressTest::ProgressTest() {
    static std::atomic<int> counter{0};
    RegisterProgressTypes();
    RegisterEquipmentTypes();
    sw::RegisterPhysicsComponents();
    sw::RegisterUiComponents();
    LevelEvents::ClearAll();
    EquipmentEvents::ClearAll();
    LevelManager::LevelSceneCreated.Clear();
    PlayerPrefs::SetStore(&store);
    OneShotSounds::SetPlayer(&sounds);
    world().AddSystem<sw::TweenSystem>();
    content = std::make_unique<sw::ContentDb>(world());
    Add("test/score_text.json", R"({"kind": "template", "name": "ScoreText",
        "components": [{"type": "RectTransform"}, {"type": "Text"}]})");
    Add("test/bonus_label.json", R"({"kind": "template", "name": "BonusLabel",
        "components": [{"type": "RectTransform"}, {"type": "Text"}]})");
    Add("test/upgrade_vfx.json", R"({"kind": "template", "name": "UpgradeVfx"})");

    dataDir = std::filesystem::temp_directory_path() /
              ("sw_progress_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dataDir);
    std::string error;
    auto events = sw::SocialEvents::Open(dataDir, &error);
    EXPECT_TRUE(events) << error;
    sw::SocialEvents::InstallShared(std::move(events));
    // A player outside the consent regions: the events go out without a decision.
    GDPRSettings::SetGDPRState(sw::ConsentDialogState::DoesNotApply);
}

ProgressTest::~ProgressTest() {
    sw::SocialEvents::InstallShared(nullptr);
    GDPRSettings::ResetRunState();
    std::filesystem::remove_all(dataDir);
    content.reset();
    world_.reset();
    PlayerPrefs::SetStore(nullptr);
    OneShotSounds::SetPlayer(nullptr);
    LevelEvents::ClearAll();
    EquipmentEvents::ClearAll();
    LevelManager::LevelSceneCreated.Clear();
}

void ProgressTest::Build() {
    content->Build();
    // Every content error becomes its own non-fatal failure, so one run reports them all.
    for (const sw::ContentIssue& issue : content->report().errors()) ADD_FAILURE() << issue.Text();
}

sw::GameObject* ProgressTest::Spawn(const std::string& templateId, sw::Transform* parent) {
    const sw::GameObject* t = content->FindTemplate(templateId);
    // A missing template fails the test but does not stop it; the caller then gets a null pointer.
    EXPECT_NE(t, nullptr) << "no template " << templateId;
    return t ? world().Instantiate(t, parent) : nullptr;
}

// Has to list the same ids as the table in AddCatalogue(). The granted items wg and hg are
// included here as well as in GrantedIds().
std::vector<std::string> ProgressTest::CatalogueIds() {
    return {"w0", "w1", "w2", "w3", "wg", "a0", "a1", "a2", "h0", "h1", "h2", "hg"};
}

void ProgressTest::AddCatalogue() {
    const struct {
        const char* id;
        const char* type;
        int tier;
        int bonus;
        bool body;
    } items[] = {{"w0", "Weapon", 0, 0, false},  {"w1", "Weapon", 1, 150, false}, {"w2", "Weapon", 2, 200, false},
                 {"w3", "Weapon", 3, 250, false}, {"wg", "Weapon", -1, 30, false}, {"a0", "Armor", 0, 0, true},
                 {"a1", "Armor", 1, 0, true},     {"a2", "Armor", 2, 0, true},     {"h0", "Helmet", 0, 0, false},
                 {"h1", "Helmet", 1, 20, false},  {"h2", "Helmet", 2, 40, false},  {"hg", "Helmet", -1, 5, false}};
    // Each row yields two documents: w1 gives the template "test/model_w1" and an item with the
    // bare id "w1", tier 1 and bonus 150. Managers must name items by the bare id.
    for (const auto& it : items) {
        const std::string model = std::string("test/model_") + it.id;
        // Armours use a whole character body as their model, and only weapons get a Rigidbody. The
        // std::string makes this a text comparison; two C strings would compare by address.
        Add(model + ".json", it.body ? BodyJson(it.id) : ModelJson(it.id, it.type == std::string("Weapon")));
        Add(std::string("test/items/") + it.id + ".json", ItemJson(it.id, it.type, it.tier, model, it.bonus));
    }
}

void ProgressTest::AddCampaign() {
    for (const char* id : {"la1", "la2", "la3", "lb1", "lb2", "boss"})
        Add(std::string("test/stages/") + id + ".json", StageJson(std::string("Stage_") + id));
    Add("test/levels/la1.json", LevelJson("la1", {16, 32, 50}, "test/stages/la1"));
    Add("test/levels/la2.json", LevelJson("la2", {36, 72, 110}, "test/stages/la2", false, 5));
    Add("test/levels/la3.json", LevelJson("la3", {60, 120, 180}, "test/stages/la3"));
    Add("test/levels/lb1.json", LevelJson("lb1", {16, 32, 50}, "test/stages/lb1"));
    Add("test/levels/lb2.json", LevelJson("lb2", {36, 72, 110}, "test/stages/lb2"));
    // The boss is flagged special and is listed in neither arena, so it is reachable only by its
    // own id.
    Add("test/levels/boss.json", LevelJson("boss", {60, 120, 180}, "test/stages/boss", true));
    Add("test/arenas/arena_a.json", ArenaJson("arena_a", {"la1", "la2", "la3"}));
    Add("test/arenas/arena_b.json", ArenaJson("arena_b", {"lb1", "lb2"}));
}

std::vector<sw::SocialEvent> ProgressTest::LoggedEvents() const {
    const std::filesystem::path file = dataDir / sw::SocialEvents::kFileName;
    // No file means nothing was logged, which is an empty result and not an error. Unreadable
    // entries, in contrast, fail the test while the events that were read are still returned.
    if (!std::filesystem::exists(file)) return {};
    sw::SocialEventLog log = sw::ReadSocialEventLog(file);
    for (const std::string& e : log.errors) ADD_FAILURE() << e;
    return log.events;
}

}  // namespace game::testing
