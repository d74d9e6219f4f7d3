// The authored characters, props and indicator templates load cleanly and
// keep the authoring rules (ragdoll lists in step with the bones, zones that
// name their character, collision events bound to real methods).
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/content/content_rules.h"
#include "engine/physics/physics.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/target_character.h"
#include "game/targets/targets_types.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

// Adds nothing of its own; the content these tests check is what TargetsWorld has loaded.
class TargetsContent : public TargetsWorld {};

TEST_F(TargetsContent, EveryTemplateKeepsTheTargetRules) {
    sw::ContentRules rules;
    // The rules come from the game's own registration, so a rule added there is checked here
    // without a change to this test.
    game::RegisterTargetContentRules(rules);
    sw::ContentReport report;
    rules.Run(*content, report);
    // Each error becomes a failure of its own without stopping the test, so one run lists them
    // all.
    for (const auto& e : report.errors()) ADD_FAILURE() << e.Text();
    // With no templates loaded the rules would find nothing wrong, so a minimum number is
    // required.
    EXPECT_GE(content->TemplateCount(), 8u);
}

TEST_F(TargetsContent, RefreshingARagdollRebuildsTheAuthoredLists) {
    for (const char* id : {"characters/enemy", "characters/enemy_shield", "characters/hostage"}) {
        SCOPED_TRACE(id);
        sw::GameObject* go = Spawn(id, {0, 0, 5});
        auto* ragdoll = go->GetComponent<game::RagdollController>();
        ASSERT_NE(ragdoll, nullptr);
        // These are copies, taken before the refresh, so the comparison below sets the authored
        // lists against the rebuilt ones, order included.
        const auto parts = ragdoll->RagdollParts();
        const auto bodies = ragdoll->Bodies();
        EXPECT_EQ(parts.size(), 11u);
        ragdoll->RefreshAllRefs();
        EXPECT_EQ(ragdoll->RagdollParts(), parts);
        EXPECT_EQ(ragdoll->Bodies(), bodies);
        EXPECT_EQ(ragdoll->GetAnimator(), go->GetComponent<sw::Animator>());
        ASSERT_NE(ragdoll->GetAnimator()->controller(), nullptr);
        for (const auto& p : parts) {
            game::RagdollPart* part = p.Get();
            EXPECT_TRUE(part->Body()->isKinematic()) << part->gameObject()->name();
            EXPECT_NE(part->gameObject()->GetComponent<game::Target>(), nullptr)
                << part->gameObject()->name();
        }
    }
}

TEST_F(TargetsContent, AStaleRagdollListIsReportedWithItsFile) {
    // The override cuts the list down to the hips while the humanoid keeps its other bones, so
    // list and bones no longer agree.
    content->AddFile("tests/broken_ragdoll.json", R"({"kind": "template", "template": "characters/humanoid",
        "overrides": {".": {"RagdollController": {"ragdollParts": ["#Hips"]}}}})");
    content->Build();
    sw::ContentRules rules;
    game::RegisterTargetContentRules(rules);
    sw::ContentReport report;
    rules.Run(*content, report);
    // Exactly one error: the stale list is reported once, and the rest of the content adds none.
    ASSERT_EQ(report.ErrorCount(), 1u);
    // The error names the file with the override, not the base template it derives from.
    EXPECT_EQ(report.errors()[0].file, "tests/broken_ragdoll.json");
    EXPECT_NE(report.errors()[0].message.find("ragdollParts are out of date"), std::string::npos)
        << report.errors()[0].message;
}

}  // namespace
}  // namespace targets_testing
