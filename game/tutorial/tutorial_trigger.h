// A trigger volume in a tutorial level: the first time ever a flying weapon
// enters one, the match halts the weapon and shows the steering tutorial. The
// "tutorial" preference makes it happen once per installation; later starts
// switch every trigger off.
#pragma once

#include "engine/core/core.h"

namespace game {

class TutorialTrigger : public sw::Component {
public:
    static constexpr const char* kPrefKey = "tutorial";

    void Start() override;
    void OnTriggerEnter(sw::Collider* other) override;
};

}  // namespace game
