/*
 * Gives each test a quiet world with a fixed random seed, and steps it until a condition holds.
 */
#include "tests/support/test_world.h"

namespace sw::testing {

TestWorld::TestWorld() : world_(std::make_unique<World>()) {
    Log::SetQuiet(true);
    Random::InitState(12345);
}

TestWorld::~TestWorld() {
    world_.reset();
    Log::SetQuiet(false);
}

bool TestWorld::StepUntil(const std::function<bool()>& done, double maxSeconds) {
    int frames = static_cast<int>(maxSeconds / world_->headlessDelta);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        world_->Step(1);
    }
    // The last step may have met the condition.
    return done();
}

}  // namespace sw::testing
