#include "game/tutorial/tutorial_trigger.h"

#include "engine/physics/physics.h"
#include "game/flight/flying_object.h"
#include "game/flight/thrown_object.h"
#include "game/shared/match.h"
#include "game/shared/player_prefs.h"

namespace game {

void TutorialTrigger::Start() {
    // A preference that was never saved reads as 0, so the trigger stays active until the first
    // showing.
    if (PlayerPrefs::GetInt(kPrefKey, 0) == 1) gameObject()->SetActive(false);
}

void TutorialTrigger::OnTriggerEnter(sw::Collider* other) {
    if (!other) return;
    sw::GameObject* part = other->gameObject();
    if (!part || !part->GetComponent<ThrownObject>()) return;
    sw::Transform* parent = part->transform()->parent();
    sw::Transform* grandparent = parent ? parent->parent() : nullptr;
    if (!grandparent || !grandparent->gameObject()->GetComponent<FlyingObject>()) return;
    if (IMatch* match = TheMatch()) match->EnableTutorial();
    sw::Log::Debug("Steering tutorial shown at '" + gameObject()->name() + "'");
    gameObject()->SetActive(false);
    PlayerPrefs::SetInt(kPrefKey, 1);
}

}  // namespace game
