// How the crowd's mood answers the play: every kill lifts it (a combo kill
// lifts it more), every miss costs some, each level begins with a fresh crowd,
// and outside play (menu, preview, results, offers, the tutorial pause) the
// crowd waits without growing bored. Sits beside the mood meter; the amounts
// are authored.
#pragma once

#include "engine/core/core.h"

namespace game {

class IMatch;
class LevelAsset;

class CrowdReactions : public sw::Component {
public:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void Listen();
    void OnLevelStarted(const LevelAsset* level);
    void OnThrowOutcome(bool success, int killCombo);

    float _killMood = 15.0f;          // added for each kill
    float _comboMood = 10.0f;         // added again for each kill after the first of a throw
    float _missMood = 10.0f;          // taken for each miss
    bool _resetOnLevelStart = true;   // a new level starts at full mood
    bool _calmOutsidePlay = true;     // the mood falls only while aiming and in flight

    IMatch* Listening() const;

    sw::Ref<sw::Component> listening_;  // the match it listens to
};

}  // namespace game
