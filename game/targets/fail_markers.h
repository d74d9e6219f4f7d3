// Miss markers: a row of boxes on the screen, one per attempt. After every
// miss the match calls SetFail(attempts used before this miss), so the first
// miss crosses box 0, the second box 1; the row fades in and the next state
// change fades it out again (HideFails). Crosses stay on across misses until
// ResetFails() at the results.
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
    const std::vector<sw::Ref<FailBoxBehaviour>>& FailHolders() const { return failHolders; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    std::vector<sw::Ref<FailBoxBehaviour>> failHolders;
};

}  // namespace game
