// The project's layer settings file, and clear errors for broken ones; the
// physics components as the content loader and Instantiate see them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/physics/physics_fixture.h"

namespace sw {
namespace {

using testing::PhysicsTest;

// Checks the content file that the fixture's constructor loaded. Layers 0, 2, 8, 10 and 11 are
// pinned to their numbers, so renumbering them in the file fails here. IgnoreWeapon and Hittable
// are only looked up by name and may move.
TEST_F(PhysicsTest, ContentLayersNameTheGameLayersAndKeepTheWeaponOffTheDead) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Pickable"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Weapon"), 10);
    EXPECT_EQ(LayerMask::NameToLayer("DeadShield"), 11);
    const int ignore = LayerMask::NameToLayer("IgnoreWeapon");
    const int hittable = LayerMask::NameToLayer("Hittable");
    // An unknown name gives -1, which is no valid layer to pass to the collision checks below, so
    // the test stops here.
    ASSERT_GE(ignore, 0);
    ASSERT_GE(hittable, 0);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(10), "Weapon");
    // The mask has one bit per layer: 1024 for Weapon plus 256 for Pickable.
    EXPECT_EQ(LayerMask::GetMask("Weapon", "Pickable"), (1 << 10) | (1 << 8));

    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, ignore));
    // The same pair the other way round: ignoring must not depend on the order of the arguments.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(ignore, 10));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 11));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(10, 0));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(10, hittable));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(ignore, 0));
    const auto& tags = Physics::settings().tags;
    EXPECT_NE(std::find(tags.begin(), tags.end(), "Character"), tags.end());
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
}

struct BrokenCase {
    const char* name;
    const char* json;
    // Looked for as a part of a reported message, so a case may leave out the message's tail.
    const char* error;
};

// Built on the plain gtest base rather than PhysicsTest, because parsing text into a settings
// object needs no world.
class BrokenSettings : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenSettings, ReportsTheFileAndThePlace) {
    PhysicsSettings out = PhysicsSettings::Defaults();
    // A marker unlike the usual gravity, so the last check can tell whether a failed parse wrote
    // to the caller's gravity.
    out.gravity = Vector3(1, 2, 3);
    std::vector<std::string> errors;
    EXPECT_FALSE(ParsePhysicsSettings(GetParam().json, "layers.json", out, errors));
    // Fatal because the failure message below reads errors[0].
    ASSERT_FALSE(errors.empty());
    bool found = false;
    // One match among the errors is enough; the parser may report others for the same text.
    for (const auto& e : errors) found = found || e.find(GetParam().error) != std::string::npos;
    EXPECT_TRUE(found) << errors[0];
    EXPECT_EQ(out.gravity, Vector3(1, 2, 3));  // untouched
}

// Each expected text has the file name passed to the parser, then a path to the faulty value with
// indices counted from 0, then the reason. In the matrix case the unknown layer is the second
// entry of the first pair, which gives /ignoreCollisions/0/1. A problem with the whole document is
// reported at the root, "/".
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettings,
    ::testing::Values(
        BrokenCase{"not_json", "{ \"layers\": [", "layers.json: /: not valid JSON"},
        BrokenCase{"not_an_object", "[1, 2]", "layers.json: /: expected an object, got [1,2]"},
        BrokenCase{"unknown_member", "{\"layer\": []}", "layers.json: /layer: unknown member"},
        BrokenCase{"layer_out_of_range", R"({"layers": [{"index": 40, "name": "Far"}]})",
                   "layers.json: /layers/0/index: layer number 40 is outside 0..31"},
        BrokenCase{"layer_name_not_text", R"({"layers": [{"index": 3, "name": 7}]})",
                   "layers.json: /layers/0/name: expected a non-empty string, got 7"},
        BrokenCase{"layer_without_index", R"({"layers": [{"name": "Lost"}]})", "layers.json: /layers/0: missing \"index\""},
        BrokenCase{"same_name_twice", R"({"layers": [{"index": 3, "name": "A"}, {"index": 4, "name": "A"}]})",
                   "layers.json: /layers/1/name: the name \"A\" is used by two layers"},
        BrokenCase{"unknown_layer_in_matrix", R"({"ignoreCollisions": [["Default", "Ghost"]]})",
                   "layers.json: /ignoreCollisions/0/1: no layer is named \"Ghost\""},
        BrokenCase{"pair_of_three", R"({"ignoreCollisions": [[0, 1, 2]]})",
                   "layers.json: /ignoreCollisions/0: expected a [layer, layer] pair"},
        BrokenCase{"bad_gravity", R"({"gravity": [0, "down", 0]})", "layers.json: /gravity: expected an array of 3 numbers"},
        BrokenCase{"tag_twice", R"({"tags": ["A", "A"]})", "layers.json: /tags/1: the tag \"A\" is listed twice"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PhysicsTest, AFailedLoadLogsEveryErrorAndKeepsTheCurrentSettings) {
    const std::string path = ::testing::TempDir() + "broken_physics.json";
    {
        // The inner block closes the stream, which flushes the text to disk before the loader
        // opens the file.
        std::ofstream f(path);
        // Two unrelated mistakes, so the test can see that loading goes on after the first one and
        // logs both.
        f << R"({"layers": [{"index": 99, "name": "X"}], "gravity": "down"})";
    }
    // Drops what was logged during setup, so the count below covers this load alone.
    log.Clear();
    EXPECT_FALSE(LoadPhysicsSettings(path));
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], path + ": /layers/0/index: layer number 99 is outside 0..31");
    EXPECT_EQ(errors[1], path + ": /gravity: expected an array of 3 numbers, got \"down\"");
    // The layer comes from the content file loaded by the fixture, so still finding it shows that
    // the failed load replaced nothing.
    EXPECT_EQ(LayerMask::NameToLayer("Weapon"), 10);
    std::remove(path.c_str());

    EXPECT_FALSE(LoadPhysicsSettings(path));  // now missing
    EXPECT_TRUE(log.Contains(path + ": /: cannot open the physics settings file"));
}

TEST_F(PhysicsTest, ComponentsAreRegisteredAndInstantiateCopiesTheirFields) {
    // Looks the types up by their text names.
    for (const char* n : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "HingeJoint",
                          "SpringJoint", "CharacterJoint"})
        EXPECT_NE(ComponentTypes::Find(n), nullptr) << n;

    GameObject* tpl = world().CreateTemplate("door");
    auto* rb = tpl->AddComponent<Rigidbody>();
    rb->set_mass(3.0f);
    rb->set_isKinematic(true);
    rb->set_collisionDetectionMode(CollisionDetectionMode::Continuous);
    tpl->AddComponent<BoxCollider>()->set_size(Vector3(1, 2, 0.1f));
    GameObject* leaf = world().CreateTemplate("leaf", tpl->transform());
    leaf->transform()->set_localPosition(Vector3(1, 0, 0));
    leaf->AddComponent<SphereCollider>()->set_radius(0.2f);
    // The leaf has a body of its own, so the hinge joins two bodies: the leaf's and the door's.
    auto* leafBody = leaf->AddComponent<Rigidbody>();
    auto* hinge = leaf->AddComponent<HingeJoint>();
    hinge->set_connectedBody(rb);
    hinge->set_useLimits(true);
    hinge->set_limits(JointLimits{-12, 30});
    (void)leafBody;

    GameObject* copy = world().Instantiate(tpl);
    auto* crb = copy->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(crb->mass(), 3.0f);
    EXPECT_TRUE(crb->isKinematic());
    EXPECT_EQ(crb->collisionDetectionMode(), CollisionDetectionMode::Continuous);
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size(), Vector3(1, 2, 0.1f));
    auto* chinge = copy->transform()->Find("leaf")->gameObject()->GetComponent<HingeJoint>();
    // The hinge was connected to the template's body. In the copy it has to point at the copied
    // door's body, otherwise the new leaf would hang on the template.
    EXPECT_EQ(chinge->connectedBody(), crb);  // remapped into the copy
    EXPECT_EQ(chinge->limits().max, 30.0f);
    // The counts below are read after physics has stepped with the copy in the world.
    Step(5);
    EXPECT_EQ(physics->stats().joints, 1);
    // Door and leaf of the copy make two bodies and one joint. If the template were simulated as
    // well, there would be four and two.
    EXPECT_EQ(physics->stats().bodies, 2);  // the template's bodies are not simulated
}

}  // namespace
}  // namespace sw
