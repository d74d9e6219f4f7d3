// A headless world for tests: steps frames at a fixed real delta, captures the
// log, and lets a test run code before each frame (to inject input).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/core.h"

namespace sw::testing {

class TestWorld : public ::testing::Test {
protected:
    TestWorld();
    ~TestWorld() override;

    World& world() { return *world_; }
    GameObject* Create(const std::string& name, Transform* parent = nullptr) {
        return world_->CreateGameObject(name, parent);
    }
    void Step(int frames = 1) { world_->Step(frames); }
    void StepSeconds(double s) { world_->StepSeconds(s); }
    // Steps until `done` holds or `maxSeconds` of real time pass; true when it held.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds = 10.0);

    LogCapture log;
    std::unique_ptr<World> world_;
};

}  // namespace sw::testing
