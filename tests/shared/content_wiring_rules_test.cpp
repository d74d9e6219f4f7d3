// The content rules for what the game's parts need from the content around
// them: each small fixture misses one piece of wiring and is reported at the
// file and JSON pointer to fix; the whole fixture passes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/core.h"
#include "game/content_wiring_rules.h"
#include "game/game_types.h"

namespace game {
namespace {

using Files = std::map<std::string, std::string>;

// A stage whose play area is as it should be, then the same with one fault.
const char* kStage = R"({"kind": "template", "name": "stage",
  "components": [{"type": "GameLevel", "_playArea": "#PlayArea"}],
  "objects": [{"name": "PlayArea", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
                                                  {"type": "OutOfBoundsHandler"}]}]})";

const char* kFields = R"({"kind": "template", "name": "fields",
  "components": [{"type": "GameLevel", "_playArea": "#PlayArea"}],
  "objects": [{"name": "PlayArea", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "OutOfBoundsHandler"}]},
              {"name": "FieldAxe", "components": [{"type": "BoxCollider", "isTrigger": true},
                                                  {"type": "ForceField", "TargetType": "Axe"}]},
              {"name": "FieldSword", "components": [{"type": "BoxCollider", "isTrigger": true},
                                                    {"type": "ForceField", "TargetType": "Sword", "_isOneAtATime": false}]}]})";

const char* kVase = R"({"kind": "template", "name": "vase",
  "components": [{"type": "MakeIntoShardsOnHit"}],
  "objects": [{"name": "Shard0", "components": [{"type": "Shard"}, {"type": "ObjectDisabler", "enabled": false}]}]})";

const char* kCrate = R"({"kind": "template", "name": "crate",
  "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "ReplaceObjectOnHit"}]})";

const char* kWeapon = R"({"kind": "template", "name": "weapon",
  "components": [{"type": "Rigidbody"}, {"type": "CanHitOther"}, {"type": "FlyingObject"},
                 {"type": "AudioSource", "output": "SFX"}]})";

const char* kPresentation = R"({"kind": "template", "name": "presentation",
  "components": [{"type": "AudioManager"}, {"type": "VFXManager"}, {"type": "QualityManager"}, {"type": "UIPointerGate"}],
  "objects": [{"name": "Sky", "components": [{"type": "Sky"}, {"type": "SkyboxAnimator"}]}]})";

const char* kScene = R"({"kind": "scene", "objects": [
  {"template": "presentation"},
  {"name": "UI", "objects": [
    {"name": "Hint", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "UIGraphicColor"}]},
    {"name": "FadeIn", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIGraphicColor"}]},
    {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
                                    {"type": "AudioSource", "output": "SFX"},
                                    {"type": "ButtonClickSound", "ClickSound": "button_click"}]}]},
  {"name": "Match", "components": [{"type": "GameController", "_prepareUIObjectDrag": "#UI/Hint",
                                    "_fadeInUIObject": "#UI/FadeIn"}]}]})";

Files Whole() {
    return {{"stage.json", kStage},           {"fields.json", kFields}, {"vase.json", kVase},   {"crate.json", kCrate},
            {"weapon.json", kWeapon},         {"presentation.json", kPresentation},
            {"scenes/game.json", kScene}};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ContentWiringRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameTypes(); }

    // The error lines the wiring rules report on these files.
    std::vector<std::string> Errors(const Files& files) {
        sw::Log::SetQuiet(true);
        sw::LogCapture log;
        {
            sw::World world;
            sw::ContentDb db(world);
            for (const auto& [path, text] : files) db.AddFile(path, text);
            db.Build();
            db.BuildSceneTemplates("scenes/game");
            for (const auto& e : db.report().errors()) ADD_FAILURE() << "fixture: " << e.Text();
            db.report().Clear();
            sw::ContentRules rules;
            RegisterContentWiringRules(rules);
            rules.Run(db, db.report());
        }
        sw::Log::SetQuiet(false);
        return log.Texts(sw::LogLevel::Error);
    }
};

TEST_F(ContentWiringRules, TheWholeFixturePasses) { EXPECT_EQ(Errors(Whole()), std::vector<std::string>{}); }

TEST_F(ContentWiringRules, EachMissingPieceIsReportedWhereItIsWritten) {
    struct Case {
        const char* name;
        const char* file;
        std::string from, to;
        std::string expected;  // the one error line (its beginning)
    };
    const std::vector<Case> cases = {
        {"play area without its handler", "stage.json", R"(,
                                                  {"type": "OutOfBoundsHandler"})", "",
         "stage.json: /objects/0/components: the play area \"PlayArea\" has no OutOfBoundsHandler"},
        {"play area authored asleep", "stage.json", R"({"name": "PlayArea", )", R"({"name": "PlayArea", "active": false, )",
         "stage.json: /objects/0/active: the play area \"PlayArea\" is authored inactive"},
        {"play area without a trigger", "stage.json", R"("isTrigger": true, )", "",
         "stage.json: /objects/0/components: the play area \"PlayArea\" has no trigger collider"},
        {"level without a play area", "stage.json", R"({"type": "GameLevel", "_playArea": "#PlayArea"})",
         R"({"type": "GameLevel"})", "stage.json: /components/0/_playArea: the level has no play area"},
        {"two fields that act one at a time", "fields.json", R"("TargetType": "Sword", "_isOneAtATime": false)",
         R"("TargetType": "Sword")",
         "fields.json: /components/0: 2 force fields of the level act one at a time (\"FieldAxe\", \"FieldSword\")"},
        {"scene without the impact effects", "presentation.json", R"({"type": "VFXManager"}, )", "",
         "scenes/game.json: /objects: the scene of the match has no VFXManager"},
        {"scene without the turning sky", "presentation.json", R"(, {"type": "SkyboxAnimator"})", "",
         "scenes/game.json: /objects: the scene of the match has no Sky with a SkyboxAnimator"},
        {"drag hint without its colour", "scenes/game.json",
         R"({"type": "Text"}, {"type": "UIGraphicColor"})", R"({"type": "Text"})",
         "scenes/game.json: /objects/1/objects/0/components: \"Hint\" fades, so it needs a graphic and a "
         "UIGraphicColor"},
        {"no fade-in overlay", "scenes/game.json", R"(,
                                    "_fadeInUIObject": "#UI/FadeIn")", "",
         "scenes/game.json: /objects/2/components/0/_fadeInUIObject: the level preview has no fade-in overlay"},
        {"vase piece cleaned up before the break", "vase.json", R"({"type": "ObjectDisabler", "enabled": false})",
         R"({"type": "ObjectDisabler"})",
         "vase.json: /objects/0/components/1/enabled: the piece \"Shard0\" of a breakable prop has its clean-up "
         "switched on"},
        {"vase piece with a body", "vase.json", R"([{"type": "Shard"}, )", R"([{"type": "Shard"}, {"type": "Rigidbody"}, )",
         "vase.json: /objects/0/components/1: the piece \"Shard0\" of a breakable prop has a body before the break"},
        {"crate without a body", "crate.json", R"({"type": "Rigidbody", "isKinematic": true}, )", "",
         "crate.json: /components/0: a prop replaced with KeepParentVelocity needs a body"},
        {"weapon that tells nobody", "weapon.json", R"({"type": "CanHitOther"}, )", "",
         "weapon.json: /components/1: the weapon \"weapon\" has no CanHitOther beside its FlyingObject"},
        {"sound past the switches", "weapon.json", R"({"type": "AudioSource", "output": "SFX"})",
         R"({"type": "AudioSource"})",
         "weapon.json: /components/3/output: the sound source on \"weapon\" plays straight into Master"},
        {"silent button", "scenes/game.json", R"(,
                                    {"type": "ButtonClickSound", "ClickSound": "button_click"})", "",
         "scenes/game.json: /objects/1/objects/2/components/2: the button \"Play\" makes no click"},
    };
    for (const Case& c : cases) {
        Files files = Whole();
        files[c.file] = Replace(files[c.file], c.from, c.to);
        const std::vector<std::string> errors = Errors(files);
        ASSERT_EQ(errors.size(), 1u) << c.name << ": " << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0].substr(0, c.expected.size()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace game
