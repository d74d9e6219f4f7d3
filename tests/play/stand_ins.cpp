#include "tests/play/stand_ins.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "game/flight/flying_object.h"
#include "game/flight/thrown_object.h"
#include "game/flow/game_controller.h"

namespace play {

void StandInCharacter::Die() {
    // A character dies once, so SelfKill and DisableIndicator are not repeated when a second zone
    // is hit.
    if (!_isAlive) return;
    _isAlive = false;
    game::GameController* gc = game::GameController::Instance();
    if (_isPlayer && gc) gc->SelfKill();
    sw::Log::Debug("Character Disabled");
    if (!_isFriendly && gc) gc->DisableIndicator(this);
    const int ignoreWeapon = sw::LayerMask::NameToLayer("IgnoreWeapon");
    for (StandInZone* zone : gameObject()->GetComponentsInChildren<StandInZone>()) {
        if (ignoreWeapon >= 0) zone->gameObject()->set_layer(ignoreWeapon);
        // Removes the zone component, not its object, which is why the layer is changed as well.
        sw::Destroy(zone);
    }
}

void StandInZone::Awake() {
    // The zone's flag replaces the one loaded on the character.
    if (StandInCharacter* c = _targetCharacter.Get()) c->SetFriendly(_isFriendly);
}

void StandInZone::OnCollisionEnter(const sw::Collision& c) {
    if (!c.gameObject) return;
    game::FlyingObject* weapon = c.gameObject->GetComponent<game::FlyingObject>();
    if (!weapon || !weapon->CanKill()) return;
    // The weapon hears of the hit while the character still counts as alive.
    weapon->HitTargetZone(this);
    if (StandInCharacter* character = _targetCharacter.Get()) character->Die();
}

void StandInBarrel::OnTriggerEnter(sw::Collider* other) {
    if (_exploded || !other || other->gameObject()->layer() != game::kWeaponLayer) return;
    game::FlyingObject* weapon = game::ThrownObject::WeaponOfPart(other->gameObject());
    if (!weapon || !weapon->Isflying()) return;
    // Set before the blast, so another part of the weapon entering cannot trigger it again.
    _exploded = true;
    weapon->JuiceKill(1.0f);
    for (sw::Collider* c : sw::Physics::OverlapSphere(transform()->position(), _radius)) {
        StandInZone* zone = c->GetComponent<StandInZone>();
        auto* character = zone ? dynamic_cast<StandInCharacter*>(zone->Character()) : nullptr;
        // A character with two zones in range turns up twice; the second time it is already dead,
        // so it is reported once.
        if (!character || !character->IsAlive()) continue;
        sw::Log::Debug("Blew up a target");
        if (!zone->IsFriendly()) weapon->ExplodedTargetZone();
        character->Die();
    }
    sw::Destroy(gameObject());
}

int RecordingSounds::Count(std::string_view clip) const {
    // Counts exact name matches, effects and ambience alike.
    return static_cast<int>(
        std::count_if(shots.begin(), shots.end(), [&](const Shot& s) { return s.clip == clip; }));
}

void RegisterStandIns() {
    sw::ComponentTypes::Register<StandInCharacter>("StandInCharacter");
    sw::ComponentTypes::Register<StandInZone>("StandInZone");
    sw::ComponentTypes::Register<StandInBarrel>("StandInBarrel");
    sw::ComponentTypes::Register<RecordingResultScreen>("RecordingResultScreen");
    sw::ComponentTypes::Register<RecordingMissMarkers>("RecordingMissMarkers");
    sw::ComponentTypes::Register<RecordingIndicators>("RecordingIndicators");
    sw::ComponentTypes::Register<RecordingEffects>("RecordingEffects");
}

}  // namespace play
