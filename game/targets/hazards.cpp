#include "game/targets/hazards.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/flight/flying_object.h"
#include "game/shared/collaborators.h"
#include "game/shared/one_shot_sounds.h"
#include "game/targets/target_character.h"

namespace game {

// ---------------------------------------------------------------- ExplosiveBarrel

void ExplosiveBarrel::Reflect(sw::Reflector& r) {
    r("_explosiveForce", _explosiveForce);
    r("_explosiveRadius", _explosiveRadius);
    r("_debris", _debris);
    r("_explosionSFX", _explosionSFX);
}

FlyingObject* ExplosiveBarrel::WeaponReference() const {
    return _weaponReference.Get();
}

// The weapon is looked up exactly two parents above the collider. With fewer ancestors, or no
// FlyingObject there, the result is null and the barrel stays intact.
void ExplosiveBarrel::OnTriggerEnter(sw::Collider* other) {
    if (!other || other->gameObject()->layer() != kWeaponLayer) return;
    const sw::Transform* parent = other->transform()->parent();
    const sw::Transform* grandparent = parent ? parent->parent() : nullptr;
    FlyingObject* weapon = grandparent ? grandparent->gameObject()->GetComponent<FlyingObject>() : nullptr;
    // Several parts of one weapon may enter in the same step: it goes off once.
    if (_exploded) return;
    // Stored before Explode(), which passes it on to the target zones. A blast set off by key
    // before any contact passes null.
    _weaponReference = weapon;
    if (weapon && weapon->Isflying()) {
        weapon->JuiceKill(1.0f);
        Explode();
    }
}

void ExplosiveBarrel::Update() {
    if (KeyboardAids::enabled && sw::Input::GetKeyDown(sw::Key::Space)) Explode();
}

void ExplosiveBarrel::Explode() {
    if (_exploded) return;
    // Set before any effect runs, so a call that comes back to this barrel during its own blast
    // stops at the check above.
    _exploded = true;
    OneShotSounds::PlaySFX(_explosionSFX, sw::Random::Range(0.8f, 1.0f), sw::Random::Range(0.8f, 1.1f));
    const sw::Vector3 position = transform()->position();
    if (IImpactEffects* vfx = Link<IImpactEffects>::Get())
        vfx->SpawnEffectAt(position + sw::Vec3::up, ImpactType::Wood);
    if (const sw::GameObject* debris = _debris.Get()) {
        if (sw::GameObject* copy =
                world().Instantiate(debris, position, sw::Quaternion::identity(), transform()->parent()))
            copy->transform()->set_localScale(transform()->localScale());
    }

    // Its own list: the target zones' blasts below use the shared scratch.
    static std::vector<sw::Collider*> caught;
    sw::Physics::OverlapSphereNonAlloc(position + sw::Vec3::up, _explosiveRadius, caught);
    // Handles replace the raw pointers because a zone's reaction may destroy other colliders in
    // the list; those then read as null and are skipped.
    std::vector<sw::Ref<sw::Collider>> hits(caught.begin(), caught.end());
    caught.clear();
    FlyingObject* weapon = _weaponReference.Get();
    for (const auto& ref : hits)
        if (sw::Collider* c = ref.Get())
            if (Target* zone = c->gameObject()->GetComponent<Target>())
                zone->GetExploded(weapon, position, _explosiveRadius, _explosiveForce);
    // Bodies are pushed only after all zones have reacted. This push has fixed numbers and starts
    // one unit below the barrel, so tuning _explosiveForce or _explosiveRadius changes the zones'
    // blast but not its strength.
    for (const auto& ref : hits)
        if (sw::Collider* c = ref.Get())
            if (sw::Rigidbody* rb = c->gameObject()->GetComponent<sw::Rigidbody>())
                rb->AddExplosionForce(1000.0f, position - sw::Vec3::up, 4.0f, 0.0f, sw::ForceMode::Force);
    sw::Destroy(gameObject());
}

// ---------------------------------------------------------------- ForceField

void ForceField::Reflect(sw::Reflector& r) {
    r("_force", _force);
    r("_isOneAtATime", _isOneAtATime);
    r("_forwardForce", _forwardForce);
    r("TargetType", _targetType);
}

void ForceField::Start() {
    // Among one-at-a-time fields the last to start holds the claim, and entering one never moves
    // it. The other fields claim it on entry.
    if (_isOneAtATime) _currentForceField = this;
}

void ForceField::OnDestroy() {
    // Clears only its own claim, so destroying an older field leaves a newer one working.
    if (_currentForceField.Get() == this) _currentForceField = nullptr;
}

void ForceField::OnTriggerEnter(sw::Collider* /*other*/) {
    if (!_isOneAtATime) _currentForceField = this;
}

void ForceField::OnTriggerStay(sw::Collider* other) {
    if (!other || _currentForceField.Get() != this) return;
    const ThrownObject* thrown = other->gameObject()->GetComponent<ThrownObject>();
    if (!thrown || thrown->GetThrownObjectType() != _targetType) return;
    // A weapon's parts carry no body of their own: the weapon's body is above them.
    sw::Rigidbody* rb = other->gameObject()->GetComponent<sw::Rigidbody>();
    if (!rb) rb = other->attachedRigidbody();
    if (!rb) return;
    const sw::Vector3 d = transform()->position() - other->transform()->position();
    // The pull grows with distance and ignores depth: an offset of (2, -1, 5) with _force 3 gives
    // (6, -3, 0).
    rb->AddForce(sw::Vector3(d.x, d.y, 0.0f) * _force, sw::ForceMode::Force);
    if (rb->velocity().z > 0.0f) rb->AddForce(sw::Vector3(0.0f, 0.0f, _forwardForce), sw::ForceMode::Force);
}

// ---------------------------------------------------------------- OutOfBoundsHandler

void OutOfBoundsHandler::Awake() {
    // Starts switched off, so exits count only after other code activates the object for a throw.
    gameObject()->SetActive(false);
}

void OutOfBoundsHandler::OnTriggerExit(sw::Collider* other) {
    // Switched off by the first exit; parts leaving in the same step end nothing more.
    if (!other || !gameObject()->activeInHierarchy()) return;
    FlyingObject* weapon = ThrownObject::WeaponOfPart(other->gameObject());
    // Exits by anything else leave the boundary active, still waiting for the flying weapon.
    if (!weapon || !weapon->Isflying()) return;
    weapon->WentOutOfBounds();
    gameObject()->SetActive(false);
}

}  // namespace game
