// Miss markers: a row of boxes on the screen, one per attempt. When a level is
// set up (first start or restart) the match calls SetAttempts(its attempts):
// that many boxes show, centred, none crossed. The row is shown while the
// player aims and the weapon flies (ShowFails) and faded out otherwise
// (HideFails). After every miss the match calls SetFail(attempts used before
// this miss), so the first miss crosses box 0, the second box 1. Crosses stay
// on until the next SetAttempts or ResetFails() at the results.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/shared/collaborators.h"

namespace sw {
class Image;
}

namespace game {

class FailBoxBehaviour : public sw::Component {
public:
    void FadeIn();
    void FadeOut();
    void SetFailed();
    void SetUnFailed();
    void TweenKiller();

    sw::Transform* Cross() const { return cross.Get(); }
    const std::vector<sw::Ref<sw::Image>>& Images() const { return imgs; }

    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void FadeTo(float alpha);
    sw::Ref<sw::Transform> cross;
    std::vector<sw::Ref<sw::Image>> imgs;
};

class FailHolderManager : public sw::Component, public IMissMarkers {
public:
    static sw::Ref<FailHolderManager> INSTANCE;
    static FailHolderManager* Instance() { return INSTANCE.Get(); }

    void ResetFails() override;
    void HideFails() override;
    void SetFail(int fails) override;
    void SetAttempts(int attempts) override;
    void ShowFails() override;
    int ShownBoxes() const { return _attempts; }
    const std::vector<sw::Ref<FailBoxBehaviour>>& FailHolders() const { return failHolders; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    std::vector<sw::Ref<FailBoxBehaviour>> failHolders;
    // Boxes in use: the first `_attempts` of failHolders.
    int _attempts = 0;
    bool _spacingKnown = false;
    float _spacing = 0.0f;
};

}  // namespace game
