/*
 * Simulates particles on the CPU and answers the questions needed to draw them: colour, size,
 * world position and bounds. LateUpdate passes the frame time to Simulate, which first ages and
 * moves the live particles and then emits new ones from bursts and a steady rate. All emission
 * ends in EmitOne, which applies the particle cap and the emitter shape. Emission and playback
 * have separate flags, so a finished effect counts as playing until its last particle dies.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace sw {

namespace {
// Each system draws from its own generator so effects never disturb the game's
// shared random sequence; seeds follow creation order, so runs repeat.
uint64_t NextParticleSeed() {
    static uint64_t counter = 0;
    // The multiplier is odd, so different counter values give different seeds even when the
    // product wraps.
    return 0x9E3779B97F4A7C15ull * ++counter;
}
constexpr float kGravity = 9.81f;
}  // namespace

void ParticleSystem::Awake() {
    rng_.Seed(NextParticleSeed());
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // Calling Play on a running system changes nothing; a restart needs Stop first. Particles
    // still alive are kept.
    if (playing_) return;
    playing_ = emitting_ = true;
    time_ = 0.0f;
    emitCarry_ = 0.0f;
    cycle_ = 0;
}

void ParticleSystem::Stop(ParticleStopBehavior behavior) {
    // Simulate moves particles whether or not the system plays, so without a clear the live ones
    // finish their lives.
    playing_ = emitting_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    // Particles over the cap are dropped, not queued for later.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    Vector3 pos(0.0f), dir(0.0f, 1.0f, 0.0f);
    switch (shapeKind) {
        case ParticleShape::Point:
            dir = rng_.OnUnitSphere();
            break;
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            dir = rng_.OnUnitSphere();
            // Folds the lower half of the sphere onto the upper.
            if (shapeKind == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
            pos = dir * (shapeRadius * rng_.Value01());
            break;
        }
        case ParticleShape::Cone: {
            const Vector2 u = rng_.InsideUnitCircle();
            const float s = std::sin(shapeAngle * Mathf::Deg2Rad), c = std::cos(shapeAngle * Mathf::Deg2Rad);
            pos = Vector3(u.x, 0.0f, u.y) * shapeRadius;
            // The tilt grows with distance from the axis: at 30 degrees, a particle at the rim
            // leaves at 30 degrees, one halfway out at about 16 and one in the centre straight up.
            dir = Vec3::Normalized(Vector3(u.x * s, c, u.y * s));
            break;
        }
    }
    Particle p;
    p.velocity = dir * startSpeed.Sample(rng_);
    p.position = pos;
    // World particles are converted once at birth and no longer follow the emitter; local ones
    // stay in its space and move with it.
    if (simulationSpace == ParticleSpace::World) {
        p.position = transform()->TransformPoint(pos);
        p.velocity = transform()->TransformDirection(p.velocity);
    }
    p.color = startColor;
    p.size = startSize.Sample(rng_);
    p.age = 0.0f;
    // Kept above zero because age is later divided by lifetime.
    p.lifetime = std::max(1e-3f, startLifetime.Sample(rng_));
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.0f) dt = 0.0f;
    // Existing particles age and move first; new ones start at age 0.
    const Vector3 g = Vector3(0.0f, -kGravity * gravityModifier, 0.0f);
    // Gravity pulls along world down, so for local particles it is turned into the emitter's
    // space.
    const Vector3 gLocal = simulationSpace == ParticleSpace::Local ? transform()->InverseTransformDirection(g) : g;
    // Drag 2 over 0.1 s leaves 0.8 of the velocity. The floor at 0 stops a long frame from
    // reversing it.
    const float damp = std::max(0.0f, 1.0f - drag * dt);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last particle, so order is not kept. `i` stays put because
            // the moved particle still needs its update.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + gLocal * dt) * damp;
        p.position += p.velocity * dt;
        ++i;
    }

    if (playing_ && emitting_) {
        float t0 = time_;
        float remaining = dt;
        const float dur = std::max(1e-3f, duration);
        // Each pass covers the time up to the end of a cycle. With duration 1, time 0.9 and dt
        // 0.3, it runs 0.1 to the end and then 0.2 from the start of the next.
        while (remaining >= 0.0f) {
            const float t1 = std::min(dur, t0 + remaining);
            const float step = t1 - t0;
            emitCarry_ += rateOverTime * step;
            const bool cycleEnds = t1 >= dur;
            // The window includes t0 but not t1, so a burst on a frame boundary fires once. The
            // last window of a cycle includes its end, or a burst at exactly `duration` would
            // never fire.
            for (const ParticleBurst& b : bursts)
                if (b.time >= t0 && (b.time < t1 || (cycleEnds && b.time <= t1))) Emit(b.count);
            // The fraction carries over between frames: rate 10 at 0.016 s adds 0.16 a frame, so
            // the seventh frame reaches 1.12, emits one and keeps 0.12.
            const int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            Emit(n);
            remaining -= step;
            if (t1 < dur) {
                time_ = t1;
                break;
            }
            if (!looping) {
                time_ = dur;
                emitting_ = false;
                break;
            }
            ++cycle_;
            t0 = 0.0f;
            time_ = 0.0f;
            if (remaining <= 0.0f) break;
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::LateUpdate() { Simulate(Time.deltaTime); }

Color ParticleSystem::ColorOf(const Particle& p) const {
    Color c = p.color;
    if (colorOverLifetimeEnabled) {
        const Color k = colorOverLifetime.Evaluate(p.age / p.lifetime);
        c = {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
    }
    return c;
}

float ParticleSystem::SizeOf(const Particle& p) const {
    // Goes linearly from full size at birth to `sizeOverLifetimeEnd` times that at death: an end
    // value of 0 halves the size at mid-life.
    return p.size * Mathf::LerpUnclamped(1.0f, sizeOverLifetimeEnd, p.age / p.lifetime);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == ParticleSpace::World ? p.position : transform()->TransformPoint(p.position);
}

Bounds ParticleSystem::worldBounds() const {
    if (particles_.empty()) return Bounds(transform()->position(), Vector3(0.0f));
    const Matrix4 m = transform()->localToWorldMatrix();
    const bool local = simulationSpace == ParticleSpace::Local;
    Vector3 first = local ? Vector3(m * Vector4(particles_[0].position, 1.0f)) : particles_[0].position;
    Vector3 mn = first, mx = first;
    float size = 0.0f;
    for (const Particle& p : particles_) {
        const Vector3 w = local ? Vector3(m * Vector4(p.position, 1.0f)) : p.position;
        mn = glm::min(mn, w);
        mx = glm::max(mx, w);
        size = std::max(size, SizeOf(p));
    }
    Bounds b = Bounds::FromMinMax(mn, mx);
    // The minimum and maximum cover only particle centres, so each side grows by half the largest
    // size.
    b.extents += Vector3(size * 0.5f);
    return b;
}

// Lists settings only; the clock, the emission carry and live particles stay out. The key "shape"
// stands for the member `shapeKind`.
void ParticleSystem::Reflect(Reflector& r) {
    Renderer::Reflect(r);
    r("duration", duration);
    r("looping", looping);
    r("playOnAwake", playOnAwake);
    r("startLifetime", startLifetime);
    r("startSpeed", startSpeed);
    r("startSize", startSize);
    r("startColor", startColor);
    r("gravityModifier", gravityModifier);
    r("simulationSpace", simulationSpace);
    r("maxParticles", maxParticles);
    r("rateOverTime", rateOverTime);
    r("bursts", bursts);
    r("shape", shapeKind);
    r("shapeRadius", shapeRadius);
    r("shapeAngle", shapeAngle);
    r("colorOverLifetimeEnabled", colorOverLifetimeEnabled);
    r("colorOverLifetime", colorOverLifetime);
    r("sizeOverLifetimeEnd", sizeOverLifetimeEnd);
    r("drag", drag);
    r("additive", additive);
}

}  // namespace sw
