// What the subsystems below the match need of it. The match (GameController,
// at the top of the game's folders) implements IMatch and announces itself with
// Link<IMatch>::Set; targets, the flying weapon, the crowd, aiming, tutorials
// and the result panel reach it through TheMatch(), which reads null when no
// match exists (the call is then skipped, as for any missing reference).
//
//   if (IMatch* match = TheMatch()) match->DisablePlayArea();
//   if (MatchPhase::Current == GameState::Prepare) ...
#pragma once

#include "engine/core/core.h"
#include "game/shared/collaborators.h"
#include "game/shared/game_state.h"

namespace game {

class FlyingObject;
class TargetCharacterBase;

// The phase of play; the match writes it first thing on every state change
// (it is also GameController::CurrentState).
struct MatchPhase {
    static inline GameState Current = GameState::Menu;
    // Pause panels open; while any is, the level takes no pointer input.
    static inline int pausedCount = 0;
    static bool Paused() { return pausedCount > 0; }
};

class IMatch {
public:
    virtual ~IMatch() = default;

    // Raised for every kill (true, with the kills of this throw so far) and
    // every miss (false, 0) once the counts are updated.
    virtual sw::Event<bool, int>& ThrowOutcomeEvent() = 0;

    virtual int TargetsRemaining() const = 0;
    virtual bool TutorialEnabled() const = 0;
    virtual bool DragLine() const = 0;
    virtual FlyingObject* CurrentFlyingObject() const = 0;
    virtual bool IsCurrentFlyingObjectControllable() const = 0;

    virtual void SelfKill() = 0;
    virtual void DisableIndicator(TargetCharacterBase* target) = 0;
    virtual void DisablePlayArea() = 0;
    virtual void EnableTutorial() = 0;
    virtual void RestartLevel() = 0;
};

inline IMatch* TheMatch() { return Link<IMatch>::Get(); }

}  // namespace game
