// CPU particle systems: emission over time and in bursts, lifetime, speed,
// size, colour over life, gravity. Simulated in LateUpdate by the scaled frame
// time (headless too), drawn as camera-facing soft discs.
#pragma once

#include <vector>

#include "engine/core/random.h"
#include "engine/render/renderers.h"

namespace sw {

struct MinMax {
    float min = 1.0f;
    float max = 1.0f;
    MinMax() = default;
    MinMax(float v) : min(v), max(v) {}  // NOLINT(google-explicit-constructor): a constant reads as one number
    MinMax(float a, float b) : min(a), max(b) {}
    float Sample(Rng& rng) const { return min == max ? min : rng.Range(min, max); }
    void Reflect(Reflector& r) {
        r("min", min);
        r("max", max);
    }
};

struct ParticleBurst {
    float time = 0.0f;  // seconds into the cycle
    int count = 10;
    void Reflect(Reflector& r) {
        r("time", time);
        r("count", count);
    }
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone };
enum class ParticleSpace { Local, World };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

class ParticleSystem : public Renderer {
public:
    // ---- main ----
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    MinMax startLifetime{5.0f};
    MinMax startSpeed{5.0f};
    MinMax startSize{1.0f};
    Color startColor = Color::white();
    float gravityModifier = 0.0f;  // times 9.81 m/s² downwards
    ParticleSpace simulationSpace = ParticleSpace::Local;
    int maxParticles = 1000;
    // ---- emission ----
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    // ---- shape (emits along the object's +y for cones and hemispheres) ----
    ParticleShape shapeKind = ParticleShape::Cone;
    float shapeRadius = 1.0f;
    float shapeAngle = 25.0f;
    // ---- over lifetime ----
    bool colorOverLifetimeEnabled = false;
    Gradient colorOverLifetime;
    float sizeOverLifetimeEnd = 1.0f;  // size multiplier at the end of life (1 = unchanged)
    float drag = 0.0f;                 // velocity damping per second
    bool additive = false;             // blending when no material is set

    void Play();
    void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Clear();
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // Advances the system by `dt` as a frame would.
    void Simulate(float dt);

    // Playing from Play() until Stop(), or until a non-looping run has ended and its last particle died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }

    struct Particle {
        Vector3 position;  // world or local, per simulationSpace
        Vector3 velocity;
        Color color;
        float size;
        float age;
        float lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and size of a particle now.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    Vector3 WorldPosition(const Particle& p) const;

    void Awake() override;
    void LateUpdate() override;
    Bounds worldBounds() const override;
    void Reflect(Reflector& r) override;

private:
    void EmitOne();
    std::vector<Particle> particles_;
    Rng rng_;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0.0f;
    float emitCarry_ = 0.0f;
    int cycle_ = 0;
};

}  // namespace sw

SW_REFLECT_ENUM(sw::ParticleShape, {"Point", (int)sw::ParticleShape::Point}, {"Sphere", (int)sw::ParticleShape::Sphere},
                {"Hemisphere", (int)sw::ParticleShape::Hemisphere}, {"Cone", (int)sw::ParticleShape::Cone});
SW_REFLECT_ENUM(sw::ParticleSpace, {"Local", (int)sw::ParticleSpace::Local}, {"World", (int)sw::ParticleSpace::World});
