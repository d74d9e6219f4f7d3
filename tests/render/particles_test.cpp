/*
 * Runs particle systems through time and checks how many particles live, what the play state says
 * and how a particle changes with age. The fixture builds a system with no steady emission and a
 * one-second life, and each test switches on what it measures. Most tests advance the system
 * themselves with Simulate; the one about playing on awake lets the world's frames do it.
 */
#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

class ParticlesTest : public testing::TestWorld {
protected:
    ParticleSystem* Make(bool playOnAwake = false) {
        GameObject* g = Create("Effect");
        // The object stays inactive until the settings are in place, so playOnAwake already has
        // its final value when the object is activated.
        g->SetActive(false);
        auto* ps = g->AddComponent<ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        ps->rateOverTime = 0.0f;
        ps->startLifetime = 1.0f;
        g->SetActive(true);
        return ps;
    }
};

TEST_F(ParticlesTest, BurstsFireOncePerCycleAndRateEmitsOverTime) {
    ParticleSystem* ps = Make();
    ps->duration = 1.0f;
    ps->looping = true;
    ps->startLifetime = 10.0f;
    ps->bursts = {{0.0f, 5}, {0.5f, 3}};
    ps->Play();
    // Counted mid-cycle, so where the frame that crosses a cycle's end falls does not matter.
    int counts[3];
    // At 0.75 s both bursts have fired, 5 + 3 = 8. The later counts fall at 1.75 s and 2.75 s, one
    // more cycle each, and the 10 s lifetime keeps any particle from dying in between.
    ps->Simulate(0.75f);
    counts[0] = ps->particleCount();
    ps->Simulate(1.0f);
    counts[1] = ps->particleCount();
    for (int i = 0; i < 4; ++i) ps->Simulate(0.25f);
    counts[2] = ps->particleCount();
    EXPECT_EQ(counts[0], 8);
    EXPECT_EQ(counts[1], 16);
    EXPECT_EQ(counts[2], 24);

    ParticleSystem* rate = Make();
    rate->rateOverTime = 30.0f;
    rate->startLifetime = 100.0f;
    rate->duration = 10.0f;
    rate->Play();
    // 120 steps of 1/60 s make 2 s, and 30 per second gives 60. The tolerance of one allows for
    // rounding in the summed steps.
    for (int i = 0; i < 120; ++i) rate->Simulate(1.0f / 60.0f);
    EXPECT_NEAR(rate->particleCount(), 60, 1);
    const int before = rate->particleCount();
    // The cap drops below the live count: Emit must add nothing, and the surplus particles must
    // stay.
    rate->maxParticles = 50;
    rate->Emit(100);
    EXPECT_EQ(rate->particleCount(), before);  // over the cap: nothing more
}

TEST_F(ParticlesTest, ANonLoopingRunStopsPlayingWhenItsLastParticleDies) {
    ParticleSystem* ps = Make();
    ps->duration = 0.5f;
    ps->looping = false;
    ps->startLifetime = 0.3f;
    ps->bursts = {{0.4f, 4}};
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    for (int i = 0; i < 5; ++i) ps->Simulate(0.1f);  // 0.5 s: the burst at 0.4 is out
    EXPECT_EQ(ps->particleCount(), 4);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // still playing while particles live
    // Born at 0.4 s with 0.3 s to live, the particles are gone by the 0.8 s reached here.
    for (int i = 0; i < 3; ++i) ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    // Play again starts a new run.
    ps->Play();
    // The burst can fire again only if Play has set the run's clock back to the start.
    for (int i = 0; i < 5; ++i) ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(ParticlesTest, StopClearAndPlayOnAwakeInTheFrame) {
    ParticleSystem* ps = Make(true);
    ps->rateOverTime = 60.0f;
    ps->startLifetime = 1.0f;
    Step(30);
    EXPECT_TRUE(ps->isPlaying());
    const int alive = ps->particleCount();
    EXPECT_GT(alive, 20);
    ps->Stop();
    // An explicit Stop ends isPlaying at once, even with particles alive, unlike a run that
    // reaches its own end.
    EXPECT_FALSE(ps->isPlaying());
    Step(1);
    EXPECT_LE(ps->particleCount(), alive);  // no new ones, the old ones live on
    EXPECT_GT(ps->particleCount(), 0);
    ps->Stop(ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    ps->Play();  // playing already: carries on
    Step(10);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    // Clear removes the particles but leaves the run going.
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticlesTest, GravitySpeedSizeAndColourOverLife) {
    ParticleSystem* ps = Make();
    ps->simulationSpace = ParticleSpace::World;
    ps->shapeKind = ParticleShape::Cone;
    // Zero angle and zero radius narrow the cone to a single upward ray, which makes the path
    // predictable.
    ps->shapeAngle = 0.0f;
    ps->shapeRadius = 0.0f;
    ps->startSpeed = 2.0f;
    ps->gravityModifier = 1.0f;
    ps->startSize = 2.0f;
    ps->sizeOverLifetimeEnd = 0.0f;
    ps->colorOverLifetimeEnabled = true;
    ps->colorOverLifetime = Gradient::TwoColors(Color(1, 1, 1, 1), Color(1, 0, 0, 0));
    ps->Emit(1);
    for (int i = 0; i < 50; ++i) ps->Simulate(0.01f);  // half its life
    const auto& p = ps->particles()[0];
    // Up at 2 m/s against 9.81 m/s² (semi-implicit steps): about 2*0.5 - 9.81*0.125.
    EXPECT_NEAR(p.position.y, 1.0f - 9.81f * 0.125f, 0.06f);
    EXPECT_NEAR(ps->SizeOf(p), 1.0f, 1e-4f);
    const Color c = ps->ColorOf(p);
    EXPECT_NEAR(c.g, 0.5f, 1e-4f);
    EXPECT_NEAR(c.a, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace sw
