// The authored weapon templates, the thrown-object parts, the held-weapon
// display and the pick-and-fling props.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "game/equipment/equipment_model_ref.h"
#include "game/equipment/equipment_types.h"
#include "game/flight/fake_weapon_controller.h"
#include "game/flight/flying_object.h"
#include "game/flight/throwing_script.h"
#include "game/flight/thrown_object.h"
#include "game/flow/flow_types.h"
#include "game/progress/player_character.h"
#include "game/progress/progress_types.h"
#include "game/targets/targets_types.h"
#include "tests/play/play_harness.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

// Loads the four weapon files into a new content database for each test, then inspects copies of
// the templates or lets them run. ThrownParts registers component types, adds the input, physics
// and tween systems and builds the content, in that order, so that a copy comes to life in a world
// that can simulate it. PickAndFling reuses that set-up but makes its own two templates in code
// and drives a ThrowingScript through the input system's pointer. Results that need physics or
// tweens are checked after Step or StepSeconds, the others right after the call.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    // A path that cannot be opened puts nothing into the stream, so the caller gets an empty
    // string rather than an error.
    s << in.rdbuf();
    return s.str();
}

class ThrownParts : public sw::testing::TestWorld {
protected:
    ThrownParts() {
        sw::RegisterPhysicsComponents();
        sw::RegisterRenderComponents();
        sw::ComponentTypes::Of<sw::AudioSource>();
        RegisterFlowTypes();
        RegisterEquipmentTypes();
        RegisterProgressTypes();
        RegisterTargetTypes();  // the weapons' hit relay (CanHitOther)
        sw::LoadPhysicsSettings(play::ContentDir() + "/physics.json");
        world().AddSystem<sw::InputSystem>();
        world().AddSystem<sw::PhysicsSystem>();
        world().AddSystem<sw::TweenSystem>();
        play::InstallPalette();
        content = std::make_unique<sw::ContentDb>(world());
        for (const char* w : kWeapons)
            content->AddFile(std::string("weapons/") + w + ".json",
                             ReadFile(play::ContentDir() + "/weapons/" + w + ".json"));
        content->Build();
        for (const auto& e : content->report().errors()) ADD_FAILURE() << e.Text();
    }
    ~ThrownParts() override {
        for (sw::GameObject* r : std::vector<sw::GameObject*>(world().roots())) world().DestroyImmediate(r);
        content.reset();
        sw::Physics::ResetSettings();
    }
    const sw::GameObject* Template(const std::string& kind) const {
        return content->FindTemplate("weapons/" + kind);
    }

    static constexpr const char* kWeapons[] = {"axe", "sword", "spear", "hammer"};
    std::unique_ptr<sw::ContentDb> content;
};

// Counts the parent steps from t up to root: root itself gives 0, a grandchild 2. If root is not
// above t, the walk ends at the null parent and returns the length of t's whole chain, so pass a t
// taken from below root.
int Depth(const sw::Transform* t, const sw::Transform* root) {
    int d = 0;
    for (; t && t != root; t = t->parent()) ++d;
    return d;
}

TEST_F(ThrownParts, EveryWeaponTemplateInstantiatesWithItsPivotsPartsAndKind) {
    // Parallel to kWeapons: index i must name the same weapon in both arrays, so a new weapon goes
    // into both at the same place and raises the loop's count.
    const ThrownObjectType kinds[] = {ThrownObjectType::Axe, ThrownObjectType::Sword, ThrownObjectType::Spear,
                                      ThrownObjectType::Hammer};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kWeapons[i]);
        const sw::GameObject* tmpl = Template(kWeapons[i]);
        ASSERT_NE(tmpl, nullptr);
        sw::GameObject* w = world().Instantiate(tmpl);
        ASSERT_NE(w, nullptr);
        auto* fo = w->GetComponent<FlyingObject>();
        ASSERT_NE(fo, nullptr);
        EXPECT_NE(w->GetComponent<sw::Rigidbody>(), nullptr);
        EXPECT_NE(w->GetComponent<sw::AudioSource>(), nullptr);
        // The weapon's own references must lead to the components of this copy, not to those of
        // the template it was made from.
        EXPECT_EQ(fo->Body(), w->GetComponent<sw::Rigidbody>());
        EXPECT_EQ(fo->Audio(), w->GetComponent<sw::AudioSource>());
        auto* model = w->GetComponent<EquipmentModelRef>();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetModel(), nullptr);
        // Bank pivot, then spin pivot carrying the model, all in the copy.
        ASSERT_NE(fo->ZRotator(), nullptr);
        ASSERT_NE(fo->XRotator(), nullptr);
        EXPECT_EQ(fo->ZRotator()->parent(), w->transform());
        EXPECT_EQ(fo->XRotator()->parent(), fo->ZRotator());
        EXPECT_TRUE(model->GetModel()->transform()->IsChildOf(fo->XRotator()));
        // Every collider part: two levels below the root, weapon layer, forwarding to this weapon.
        const auto colliders = w->GetComponentsInChildren<sw::Collider>(true);
        ASSERT_FALSE(colliders.empty());
        for (sw::Collider* c : colliders) {
            EXPECT_EQ(Depth(c->transform(), w->transform()), 2);
            EXPECT_EQ(c->gameObject()->layer(), kWeaponLayer);
            auto* part = c->GetComponent<ThrownObject>();
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->FlyingObjectRef(), fo);
            EXPECT_EQ(part->GetThrownObjectType(), kinds[i]);
            EXPECT_EQ(ThrownObject::WeaponOfPart(c->gameObject()), fo);
        }
        EXPECT_FALSE(w->GetComponentsInChildren<sw::MeshRenderer>(true).empty());
    }
    // Read from the templates themselves, as the flag is authored data and needs no copy.
    EXPECT_TRUE(Template("hammer")->GetComponent<FlyingObject>()->ShieldBreaker());
    EXPECT_FALSE(Template("sword")->GetComponent<FlyingObject>()->ShieldBreaker());
}

TEST_F(ThrownParts, MeshesTrailAndCollidersSwitchAsAWhole) {
    sw::GameObject* w = world().Instantiate(Template("axe"));
    auto* fo = w->GetComponent<FlyingObject>();
    // Switched off before it is switched on, so the second loop sees renderers that were really
    // turned back on and not just left in their initial state.
    fo->MeshRendererEnabled(false);
    for (auto* mr : w->GetComponentsInChildren<sw::MeshRenderer>(true)) EXPECT_FALSE(mr->enabled());
    fo->MeshRendererEnabled(true);
    for (auto* mr : w->GetComponentsInChildren<sw::MeshRenderer>(true)) EXPECT_TRUE(mr->enabled());
    // With the meshes shown, the trail's particle system has to be playing as well.
    EXPECT_TRUE(w->GetComponentInChildren<sw::ParticleSystem>(true)->isPlaying());
    fo->MassColliderDisable();
    for (auto* c : w->GetComponentsInChildren<sw::Collider>(true)) EXPECT_FALSE(c->enabled());
}

TEST_F(ThrownParts, APartWithoutAWeaponIgnoresCollisionsAndZoneHits) {
    sw::GameObject* prop = Create("Prop");
    auto* part = prop->AddComponent<ThrownObject>();
    sw::Collision c;
    // The part has no weapon yet, the collision is default-made and the zone is null, so both
    // calls must return without following any of them.
    part->OnCollisionEnter(c);
    part->HitTargetZone(nullptr);
    EXPECT_EQ(ThrownObject::WeaponOfPart(prop), nullptr);

    // With a weapon, a part's collision is the weapon's: a miss.
    sw::GameObject* w = world().Instantiate(Template("sword"));
    auto* fo = w->GetComponent<FlyingObject>();
    int misses = 0;
    // The event passes true for a success and false for a miss; only false adds to the count.
    fo->Collided.Subscribe([&](bool ok) { misses += ok ? 0 : 1; });
    // The prop is not a child of the sword. The reference alone is enough to make it one of the
    // weapon's parts.
    part->SetFlyingObjectRef(fo);
    sw::GameObject* wall = Create("Wall");
    c.gameObject = wall;
    part->OnCollisionEnter(c);
    EXPECT_EQ(misses, 1);
}

TEST_F(ThrownParts, TheHandHookLeavesAnInertModel) {
    // The hook can be unset, so it is checked before the call; the fatal assertion ends the test
    // there.
    ASSERT_TRUE(PlayerCharacter::MakeWeaponInert);
    sw::GameObject* w = world().Instantiate(Template("spear"));
    PlayerCharacter::MakeWeaponInert(w);
    // No frame is stepped in between, so the flight component and the body must be gone as soon as
    // the hook returns. The colliders may stay, but disabled.
    EXPECT_EQ(w->GetComponent<FlyingObject>(), nullptr);
    EXPECT_EQ(w->GetComponent<sw::Rigidbody>(), nullptr);
    for (auto* c : w->GetComponentsInChildren<sw::Collider>(true)) EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(w->GetComponentsInChildren<sw::MeshRenderer>(true).empty());
}

TEST_F(ThrownParts, TheHeldWeaponDisplayIsAModelThatMovesIntoTheHandAndWindsUp) {
    sw::GameObject* root = Create("FakeWeapon");
    // Turned by 30 degrees so that the rotation check after ProduceWeapon can tell the root's
    // rotation from that of the hold point, which is left unturned.
    root->transform()->set_rotation(sw::Quaternion::Euler(0, 30, 0));
    sw::GameObject* off = Create("Off");
    off->transform()->set_position({10, 0, 0});
    sw::GameObject* hold = Create("Hold");
    hold->transform()->set_position({1, 1, 0});
    sw::GameObject* wind = Create("Wind");
    wind->transform()->SetPositionAndRotation({0, 2, -1}, sw::Quaternion::Euler(-40, 0, 0));
    auto* fake = root->AddComponent<FakeWeaponController>();
    fake->SetPoints(off->transform(), hold->transform(), wind->transform());

    fake->SelectWeapon(Template("axe"));
    sw::GameObject* copy = fake->CurrentObject();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), root->transform());
    // Selecting puts the copy at the off point at once, with no step needed.
    EXPECT_LT(glm::distance(copy->transform()->position(), sw::Vector3(10, 0, 0)), 1e-4f);
    EXPECT_EQ(copy->GetComponent<FlyingObject>(), nullptr);
    EXPECT_EQ(copy->GetComponent<sw::Rigidbody>(), nullptr);

    fake->ProduceWeapon();
    // Brackets the move's length: after 0.4 s the copy is still more than 1 cm away, after 0.85 s
    // in total it has arrived.
    StepSeconds(0.4);
    EXPECT_GT(glm::distance(copy->transform()->position(), sw::Vector3(1, 1, 0)), 0.01f);
    StepSeconds(0.45);
    EXPECT_LT(glm::distance(copy->transform()->position(), sw::Vector3(1, 1, 0)), 1e-3f);
    // The hold point supplies only the position; the rotation is the root's.
    EXPECT_LT(sw::Quaternion::Angle(copy->transform()->rotation(), root->transform()->rotation()), 0.1f);

    fake->WindUpWeapon();
    StepSeconds(0.55);
    EXPECT_LT(glm::distance(copy->transform()->position(), sw::Vector3(0, 2, -1)), 1e-3f);
    // Unlike the hold point, the wind-up point supplies the rotation too, here a pitch of -40
    // degrees.
    EXPECT_LT(sw::Quaternion::Angle(copy->transform()->rotation(), wind->transform()->rotation()), 0.1f);

    // The Ref lets the test ask whether the copy still exists after it has been destroyed, which a
    // plain pointer could not answer.
    sw::Ref<sw::GameObject> alive(copy);
    // Starts another move so that CleanUp comes in the middle of it. The step afterwards runs the
    // tween system with the copy gone, which must cause no trouble.
    fake->WindUpWeapon();
    fake->CleanUp();
    Step(1);
    EXPECT_FALSE(alive.IsAlive());
    EXPECT_EQ(fake->CurrentObject(), nullptr);
}

// Adds a camera, a floor to touch and a spring holder around one ThrowingScript. The base
// constructor has already added the systems and the base destructor removes the objects made here.
class PickAndFling : public ThrownParts {
protected:
    PickAndFling() {
        sw::GameObject* camObj = Create("Main Camera");
        camObj->set_tag("MainCamera");
        camObj->transform()->set_position({0, 1, -5});
        camObj->AddComponent<sw::Camera>();
        // The prop: a small body with a box.
        prop = world().CreateTemplate("Crate");
        prop->AddComponent<sw::BoxCollider>()->set_size({0.3f, 0.3f, 0.3f});
        prop->AddComponent<sw::Rigidbody>();
        prop->AddComponent<ThrownObject>()->SetThrownObjectType(ThrownObjectType::Axe);
        // The ball has no ThrownObject, so a kind can select it only by its place in the list of
        // throwables.
        ball = world().CreateTemplate("Ball");
        ball->AddComponent<sw::SphereCollider>();
        ball->AddComponent<sw::Rigidbody>();
        // A floor on layer 8 for the finger's ray, the holding point with its spring.
        sw::GameObject* floor = Create("Floor");
        floor->set_layer(ThrowingScript::kTouchLayer);
        floor->transform()->set_position({0, 0, 0});
        floor->AddComponent<sw::BoxCollider>()->set_size({20, 0.1f, 20});
        holder = Create("Holder");
        // Kinematic, so the spring pulls the held prop towards the holder and never the holder
        // towards the prop.
        holder->AddComponent<sw::Rigidbody>()->set_isKinematic(true);
        holder->AddComponent<sw::SpringJoint>();
        container = Create("Thrown");
        thrower = Create("Thrower")->AddComponent<ThrowingScript>();
        ThrowingScript::Authoring a;
        a.holdingPoint = holder;
        // The order matters: a kind picks the entry at its number minus one, so Axe gives prop and
        // Sword gives ball.
        a.throwables = {prop, ball};
        a.container = container;
        a.dragValue = 0.5f;
        a.forceBoost = 40.0f;
        a.forceBoostX = 2.0f;
        thrower->Configure(a);
        input = world().GetSystem<sw::InputSystem>();
        Step(1);
    }
    // Prop and ball are templates to copy from, while holder and container are live objects. The
    // world owns them, so plain pointers do.
    sw::GameObject* prop = nullptr;
    sw::GameObject* ball = nullptr;
    sw::GameObject* holder = nullptr;
    sw::GameObject* container = nullptr;
    ThrowingScript* thrower = nullptr;
    sw::InputSystem* input = nullptr;
};

TEST_F(PickAndFling, KindsSelectTemplatesCountingFromOne) {
    thrower->SetCurrentObjectType(ThrownObjectType::Axe);
    EXPECT_EQ(thrower->CurrentThrowableTemplate(), prop);
    thrower->SetCurrentObjectType(ThrownObjectType::Sword);
    EXPECT_EQ(thrower->CurrentThrowableTemplate(), ball);
    // Any has no entry and Spear is past the end: the choice stays.
    thrower->SetCurrentObjectType(ThrownObjectType::Any);
    thrower->SetCurrentObjectType(ThrownObjectType::Spear);
    EXPECT_EQ(thrower->CurrentThrowableTemplate(), ball);
}

TEST_F(PickAndFling, AHeldPropHangsUnderTheFingerAndAnUpwardFlickThrowsItForward) {
    struct Case {
        float flickPixels;  // upward screen movement in the releasing frame
        // Whether the release should add more than 1 to the prop's z velocity over the next two
        // frames.
        bool forward;
    };
    for (const Case& c : {Case{40.0f, true}, Case{-40.0f, false}}) {
        SCOPED_TRACE(c.flickPixels);
        // Both cases share one thrower, so the prop thrown by the first is cleared away before the
        // second begins.
        thrower->ClearThrownObjects();
        Step(1);
        thrower->SetCurrentObjectType(ThrownObjectType::Axe);
        // The pointer goes down one frame before the prop is attached, so the press is already
        // known by then.
        input->SetPointer(true, {270, 300});
        Step(1);
        thrower->AttachHeldObject();
        ASSERT_TRUE(thrower->HoldingObject());
        sw::GameObject* held = thrower->CurrentHeldObject();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->transform()->parent(), container->transform());
        EXPECT_EQ(holder->GetComponent<sw::SpringJoint>()->connectedBody(),
                  held->GetComponent<sw::Rigidbody>());
        Step(10);
        EXPECT_TRUE(thrower->HoldingObject());

        // Release and movement arrive in the same frame: from y 300 the pointer jumps to 340 for
        // the upward flick and to 260 for the downward one.
        input->SetPointer(false, {270, 300 + c.flickPixels});
        Step(1);
        EXPECT_FALSE(thrower->HoldingObject());
        EXPECT_EQ(holder->GetComponent<sw::SpringJoint>()->connectedBody(), nullptr);
        auto* rb = held->GetComponent<sw::Rigidbody>();
        // The drag comes from the authored dragValue and must be on the body once it is released.
        EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
        // Measured after the releasing frame, so that only speed gained in the following two
        // frames counts as the throw and not any swing on the spring.
        const float zBefore = rb->velocity().z;
        Step(2);
        if (c.forward)
            EXPECT_GT(rb->velocity().z, zBefore + 1.0f);
        else
            EXPECT_NEAR(rb->velocity().z, zBefore, 0.5f);
    }
}

}  // namespace
}  // namespace game
