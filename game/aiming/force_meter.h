// A UI image that fades in while the player holds a finger on a steerable
// weapon and fades out when the finger lifts.
#pragma once

#include "engine/core/core.h"

namespace sw {
class Image;
}

namespace game {

class ForceMeter : public sw::Component {
public:
    void UpdateMeter(float fillAmount);

    void SetImage(sw::Image* img);

    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Image> _img;
};

}  // namespace game
