// A headless world with the animation system and a three-bone rig:
//   Char / Hips / Spine
//   Char / Hips / Arm
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "tests/support/test_world.h"

namespace sw::testing {

class AnimWorld : public TestWorld {
protected:
    AnimWorld() { world().AddSystem<AnimationSystem>(); }

    GameObject* MakeRig(const std::string& name = "Char") {
        GameObject* root = Create(name);
        Transform* hips = Create("Hips", root->transform())->transform();
        hips->set_localPosition({0, 1, 0});
        Create("Spine", hips)->transform()->set_localPosition({0, 0.2f, 0});
        Create("Arm", hips)->transform()->set_localPosition({0.3f, 0.4f, 0});
        return root;
    }

    // Rotation about x from `fromDeg` to `toDeg` over `length` seconds.
    AnimationClip* Ramp(const std::string& name, const std::string& path, float fromDeg, float toDeg,
                        float length, WrapMode wrap = WrapMode::Once) {
        auto c = std::make_unique<AnimationClip>(name);
        c->AddEulerKey(path, 0.0f, {fromDeg, 0, 0});
        c->AddEulerKey(path, length, {toDeg, 0, 0});
        c->set_wrapMode(wrap);
        clips_.push_back(std::move(c));
        return clips_.back().get();
    }
    AnimationClip* Pose(const std::string& name, const std::string& path, float deg, float length = 1.0f,
                        WrapMode wrap = WrapMode::Loop) {
        return Ramp(name, path, deg, deg, length, wrap);
    }
    AnimationClip* Keep(std::unique_ptr<AnimationClip> c) {
        clips_.push_back(std::move(c));
        return clips_.back().get();
    }

    // Rotation of a bone about x, in degrees (-180..180].
    static float PitchOf(const GameObject* root, const std::string& path) {
        Transform* t = root->transform()->Find(path);
        float x = t->localEulerAngles().x;
        // eulerAngles folds pitch into -90..90 with yaw/roll 180; recover the signed angle about x.
        const Vector3 e = t->localEulerAngles();
        if (std::fabs(e.y - 180.0f) < 1.0f && std::fabs(e.z - 180.0f) < 1.0f) x = 180.0f - x;
        return x > 180.0f ? x - 360.0f : x;
    }

    std::vector<std::unique_ptr<AnimationClip>> clips_;
};

}  // namespace sw::testing
