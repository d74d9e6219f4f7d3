/*
 * Connects the target components to the engine's content system. It registers the component types
 * and the collision methods under the strings that content uses, adds rules that check authored
 * templates, and lets content find animation assets in a library. The two rule functions here
 * visit every template root, walk the hierarchy below it, and report each mismatch with the file
 * and pointer where it was authored. The bindings rule looks methods up in the same registry that
 * the registration fills, so registration has to come first.
 */
#include "game/targets/targets_types.h"

#include <string>
#include <typeindex>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/loader.h"
#include "engine/content/content_db.h"
#include "engine/physics/physics.h"
#include "game/targets/character_motion.h"
#include "game/targets/fail_markers.h"
#include "game/targets/hazards.h"
#include "game/targets/hit_reactions.h"
#include "game/targets/moving_props.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/sticky_props.h"
#include "game/targets/target_character.h"
#include "game/targets/target_indicators.h"

namespace game {

void RegisterTargetTypes() {
    sw::ComponentTypes::Register<TargetCharacter>("TargetCharacter");
    sw::ComponentTypes::Register<Target>("Target");
    sw::ComponentTypes::Register<Shield>("Shield");
    sw::ComponentTypes::Register<Tiger>("Tiger");
    sw::ComponentTypes::Register<AnimationHandler>("AnimationHandler");
    sw::ComponentTypes::Register<Patroll>("Patroll");
    sw::ComponentTypes::Register<WalkingBehaviour>("WalkingBehaviour");
    sw::ComponentTypes::Register<RagdollController>("RagdollController");
    sw::ComponentTypes::Register<RagdollPart>("RagdollPart");
    sw::ComponentTypes::Register<CanHitOther>("CanHitOther");
    sw::ComponentTypes::Register<ListenForCollision>("ListenForCollision");
    sw::ComponentTypes::Register<MakeIntoShardsOnHit>("MakeIntoShardsOnHit");
    sw::ComponentTypes::Register<Shard>("Shard");
    sw::ComponentTypes::Register<ReplaceObjectOnHit>("ReplaceObjectOnHit");
    sw::ComponentTypes::Register<CanStickToObject>("CanStickToObject");
    sw::ComponentTypes::Register<StickyObjectFaked>("StickyObjectFaked");
    sw::ComponentTypes::Register<StickyObjectWithHinge>("StickyObjectWithHinge");
    sw::ComponentTypes::Register<ObjectDisabler>("ObjectDisabler");
    sw::ComponentTypes::Register<TargetIndicatorController>("TargetIndicatorController");
    sw::ComponentTypes::Register<TargetIndicator>("TargetIndicator");
    sw::ComponentTypes::Register<FailHolderManager>("FailHolderManager");
    sw::ComponentTypes::Register<FailBoxBehaviour>("FailBoxBehaviour");
    sw::ComponentTypes::Register<ExplosiveBarrel>("ExplosiveBarrel");
    sw::ComponentTypes::Register<ForceField>("ForceField");
    sw::ComponentTypes::Register<OutOfBoundsHandler>("OutOfBoundsHandler");
    sw::ComponentTypes::Register<SwingingRope>("SwingingRope");
    sw::ComponentTypes::Register<MovingStick>("MovingStick");
    sw::ComponentTypes::Register<DoRotate>("DoRotate");
    sw::ComponentTypes::Register<SpawnerObjectRotatorScript>("SpawnerObjectRotatorScript");
    sw::ComponentTypes::Register<ShootSpork>("ShootSpork");

    // Authored bindings hold these strings, and CheckCollisionBindings looks them up with
    // CollisionEvent::Find. Changing a string here makes every binding that still uses the old one
    // fail validation.
    CollisionEvent::Register<StickyObjectFaked, &StickyObjectFaked::PositionObject>(
        "StickyObjectFaked.PositionObject");
    CollisionEvent::Register<MakeIntoShardsOnHit, &MakeIntoShardsOnHit::OnHitOther>(
        "MakeIntoShardsOnHit.OnHitOther");
    CollisionEvent::Register<ReplaceObjectOnHit, &ReplaceObjectOnHit::OnHitOther>(
        "ReplaceObjectOnHit.OnHitOther");
}

// ---------------------------------------------------------------- content rules

namespace {

// Visits a parent's components before those of its children, and includes inactive objects, unlike
// CollectActive. The functor goes down the recursion as an lvalue and is not forwarded, because
// the same one must serve every sibling.
template <class F>
void WalkTemplate(const sw::GameObject* go, F&& f) {
    for (const auto& c : go->components()) f(c.get());
    for (const sw::Transform* child : go->transform()->children()) WalkTemplate(child->gameObject(), f);
}

// Where to report a problem with a component of a template: where it was
// written, else where the template (a variant built from another) was.
sw::ContentDb::Origin PlaceOf(const sw::ContentDb& content, const sw::Object* obj,
                              const sw::GameObject* root) {
    // A component copied into a variant may have no origin of its own, so the root's origin is
    // tried next. The last resort is the root's name with an empty pointer, which still lets the
    // report say which template is meant.
    if (const sw::ContentDb::Origin* o = content.OriginOf(obj)) return *o;
    if (const sw::ContentDb::Origin* o = content.OriginOf(root)) return *o;
    return {root->name(), ""};
}

// Climbs from the object to the root and puts each name in front of the path so far. For a spine
// below hips below the root, the path grows from "spine" to "hips/spine" and the result is
// "#hips/spine". The root's own name is left out, so the root itself gives "#".
std::string PathOf(const sw::GameObject* go, const sw::GameObject* root) {
    std::string path;
    for (const sw::Transform* t = go->transform(); t && t->gameObject() != root; t = t->parent())
        path = path.empty() ? t->name() : t->name() + "/" + path;
    return "#" + path;
}

// What GetComponentsInChildren gives on the live copy: objects authored
// inactive (and what lies below them) are left out.
template <class T>
void CollectActive(const sw::GameObject* go, std::vector<T*>& out) {
    // Returning here skips the whole subtree, so testing activeSelf at each level on the way down
    // amounts to active in hierarchy, counted from the starting object. Parents above that object
    // are not looked at.
    if (!go->activeSelf()) return;
    for (T* t : go->GetComponents<T>()) out.push_back(t);
    for (const sw::Transform* child : go->transform()->children()) CollectActive(child->gameObject(), out);
}
template <class T>
std::vector<T*> ActiveInHierarchy(const sw::GameObject* go) {
    std::vector<T*> out;
    CollectActive(go, out);
    return out;
}

// Formats the expected list for an error message, such as "[#hips, #hips/spine]", so an author can
// see what the field should hold. An empty list gives "[]".
template <class T>
std::string ListText(const std::vector<T*>& items, const sw::GameObject* root) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + PathOf(items[i]->gameObject(), root);
    return s + "]";
}

// Order counts as well as content: the same components in another order are reported as out of
// date. A reference that resolves to null does not match a component either.
template <class T>
bool SameList(const std::vector<sw::Ref<T>>& authored, const std::vector<T*>& expected) {
    if (authored.size() != expected.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (authored[i].Get() != expected[i]) return false;
    return true;
}

// Rebuilds each ragdoll's lists from its active bones and compares them with the authored ones.
// The checks are independent, so one ragdoll can produce several errors in a single run.
void CheckRagdolls(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const sw::GameObject* root : content.TemplateRoots()) {
        WalkTemplate(root, [&](const sw::Component* c) {
            const auto* ragdoll = dynamic_cast<const RagdollController*>(c);
            if (!ragdoll) return;
            const sw::GameObject* owner = ragdoll->gameObject();
            const sw::ContentDb::Origin place = PlaceOf(content, ragdoll, root);
            const std::string who = "the ragdoll of " + PathOf(owner, root) + " in " + root->name() + ": ";
            // The expected order is parent before child, with siblings in child order, as
            // CollectActive walks them. Changing that walk would make correctly authored lists
            // fail.
            const auto bodies = ActiveInHierarchy<sw::Rigidbody>(owner);
            if (!SameList(ragdoll->Bodies(), bodies))
                report.Error(place.file, place.pointer,
                             who + "bodies are out of date; the bones give " + ListText(bodies, root));
            const auto parts = ActiveInHierarchy<RagdollPart>(owner);
            if (!SameList(ragdoll->RagdollParts(), parts))
                report.Error(place.file, place.pointer,
                             who + "ragdollParts are out of date; the bones give " + ListText(parts, root));
            // Compares pointers, so a ragdoll on an object without an Animator passes only if its
            // reference is null too.
            if (ragdoll->GetAnimator() != owner->GetComponent<sw::Animator>())
                report.Error(place.file, place.pointer,
                             who + "animator must be the Animator on its own object");
            // Goes through the parts found on the bones, not the authored list, so a part missing
            // from that list still has its own references checked.
            for (const RagdollPart* part : parts) {
                const sw::GameObject* bone = part->gameObject();
                // A bone that lacks one of these components must have a null reference for it. A
                // part with no CharacterJoint on its bone, for instance, passes only with its
                // joint left empty.
                if (part->Body() != bone->GetComponent<sw::Rigidbody>() ||
                    part->Collider() != bone->GetComponent<sw::Collider>() ||
                    part->CharacterJoint() != bone->GetComponent<sw::CharacterJoint>()) {
                    // Reported where the part was authored, which may differ from the place of the
                    // ragdoll that owns it.
                    const sw::ContentDb::Origin at = PlaceOf(content, part, root);
                    report.Error(at.file, at.pointer,
                                 "the ragdoll part on " + PathOf(bone, root) + " in " + root->name() +
                                     " must name its own bone's body, collider and joint");
                }
            }
        });
    }
}

// Checks every binding of each authored collision listener and reports at most one error per
// binding, at the exact field to change.
void CheckCollisionBindings(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const sw::GameObject* root : content.TemplateRoots()) {
        WalkTemplate(root, [&](const sw::Component* c) {
            const auto* listen = dynamic_cast<const ListenForCollision*>(c);
            if (!listen || !content.OriginOf(listen)) return;  // copies are checked at their source
            const sw::ContentDb::Origin* at = content.OriginOf(listen);
            for (size_t i = 0; i < listen->method.bindings.size(); ++i) {
                const CollisionEventBinding& b = listen->method.bindings[i];
                // Builds a pointer to one binding. The second binding gives the listener's pointer
                // followed by "/method/bindings/1", and the branches below add "/method" or
                // "/target" to it.
                const std::string where = at->pointer + "/method/bindings/" + std::to_string(i);
                // The order of these tests matters. The method name is checked first, since asking
                // whether a target can run an unknown method would blame the wrong field. The null
                // test comes before the last branch because that one reads the target's name.
                if (!CollisionEvent::Find(b.method)) {
                    report.Error(at->file, where + "/method",
                                 "\"" + b.method + "\" is no method a collision event can call");
                } else if (!b.target) {
                    report.Error(at->file, where + "/target",
                                 "a collision-event binding needs a target object");
                } else if (!CollisionEvent::CanRun(b.method, b.target.Get())) {
                    report.Error(at->file, where + "/target",
                                 b.target->name() + " has no component that runs \"" + b.method + "\"");
                }
            }
        });
    }
}

}  // namespace

// The first rule only needs a field name, while the other two compare objects with each other and
// so are passed as functions. The strings given to Add label those rules.
void RegisterTargetContentRules(sw::ContentRules& rules) {
    rules.RequireReference("Target", "_targetCharacter");
    rules.Add("targets: ragdoll lists", CheckRagdolls);
    rules.Add("targets: collision-event bindings", CheckCollisionBindings);
}

// ---------------------------------------------------------------- animation content

void UseAnimationLibraryForContent(const sw::AnimationLibrary* library) {
    // Null clears both lookups and returns early, so the lambdas below never capture a null
    // library.
    if (!library) {
        sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::AnimatorController)), "animation",
                                              nullptr);
        sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::AnimationClip)), "animation",
                                              nullptr);
        return;
    }
    // The lambda keeps the raw library pointer and uses it at each later lookup, which is why the
    // library must stay alive while it is installed.
    sw::ContentDb::SetExternalAssetLookup(
        std::type_index(typeid(sw::AnimatorController)), "animation",
        [library](std::string_view id) -> sw::Object* {
            // The lookup has to return a mutable object while the library hands out const ones.
            // The cast only bridges the two types; content gets the library's own controller, so a
            // change made through it would reach every user of that controller.
            return const_cast<sw::AnimatorController*>(library->FindController(id));
        });
    // Clips use the same "animation" kind as controllers. The type index keeps the two lookups
    // apart, so a clip id is searched only among the clips.
    sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::AnimationClip)), "animation",
                                          [library](std::string_view id) -> sw::Object* {
                                              return const_cast<sw::AnimationClip*>(library->FindClip(id));
                                          });
}

}  // namespace game
