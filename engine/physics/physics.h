// Rigid bodies, colliders, joints, ray casts and sphere overlaps, and the
// collision and trigger messages, on top of Bullet (which never leaves this
// module's .cpp files).
//
// A world simulates physics once it has the system: `world.AddSystem<PhysicsSystem>()`.
// Each fixed step the system pushes kinematic bodies and moved colliders into the
// simulation, steps it once with fixedDeltaTime, writes every dynamic body's world
// pose back to its transform, and then sends the messages it collected, triggers
// first, each group in a stable order (by the colliders' instance ids).
//
// Colliders on a body's object or below it form one compound on the nearest
// ancestor Rigidbody; colliders with no body above them are static. The
// compounds are rebuilt lazily, at the next step or query, whenever colliders or
// bodies come, go, change, are enabled or disabled, or are re-parented.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace sw {

class Rigidbody;
class Collider;
class Joint;
class PhysicsSystem;

namespace physics_detail {
struct Scene;
struct BodyImpl;
struct ColliderImpl;
struct JointImpl;
}  // namespace physics_detail

// ---------------------------------------------------------------- enums

// Force = continuous force (dv = F dt / m), Impulse (dv = F / m),
// VelocityChange (dv = F), Acceleration (dv = F dt).
enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// Discrete never sweeps; the continuous modes turn on swept collision tests
// for fast bodies whose shape is a single convex collider.
enum class CollisionDetectionMode { Discrete = 0, Continuous = 1, ContinuousDynamic = 2, ContinuousSpeculative = 3 };

// UseGlobal follows Physics::queriesHitTriggers (true by default).
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// Freeze flags for Rigidbody::constraints (world axes).
struct RigidbodyConstraints {
    enum : int {
        None = 0,
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
        FreezeAll = 126,
    };
};

// ---------------------------------------------------------------- results

// One contact of a collision, seen from the side that receives the message.
struct ContactPoint {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};   // from the other collider towards this one
    Vector3 impulse{0.0f};  // the solver's impulse on this side at this point
    float separation = 0.0f;  // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Stay/Exit receive. Valid during the call only: keep a
// Ref if something must outlive it.
struct Collision {
    // The other side's body object, or the other collider's own object when it has no body.
    GameObject* gameObject = nullptr;
    // The exact collider touched on the other side (a child of a compound, not its root).
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the other side's body, null for a static collider
    Transform* transform = nullptr;  // the other body's transform, else the other collider's
    // Sum of the solver's contact impulses on this side during the step.
    Vector3 impulse{0.0f};
    // Velocity of the other side relative to this one, before the step (the impact velocity).
    Vector3 relativeVelocity{0.0f};
    std::span<const ContactPoint> contacts;  // empty for Exit

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // empty for static colliders
    Ref<Transform> transform;  // the body's transform, else the collider's
};

// A world-space box around a collider.
struct ColliderBounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    bool Contains(const Vector3& p) const;
};

// ---------------------------------------------------------------- layers and settings

inline constexpr int kLayerCount = 32;

struct LayerMask {
    int value = 0;
    LayerMask() = default;
    LayerMask(int v) : value(v) {}  // NOLINT(google-explicit-constructor): masks read like ints
    operator int() const { return value; }  // NOLINT(google-explicit-constructor)
    void Reflect(Reflector& r) { r("value", value); }

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // "" for unnamed or out-of-range layers.
    static const std::string& LayerToName(int layer);
    // Mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static int GetMask(Names... names) {
        return GetMask({std::string_view(names)...});
    }
};

// Project physics settings: layer names, the layer collision matrix, tags,
// gravity and the query default for triggers. Loaded from content/physics.json.
struct PhysicsSettings {
    std::array<std::string, kLayerCount> layerNames{};
    // Bit j of collides[i] is set when layers i and j collide (kept symmetric).
    std::array<uint32_t, kLayerCount> collides{};
    std::vector<std::string> tags;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;

    // The built-in defaults: layers 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
    // 4 "Water", 5 "UI"; every layer collides with every layer; tag "Untagged".
    static PhysicsSettings Defaults();
};

// Parses a settings document; on failure returns false, leaves `out` alone and
// appends one message per problem, each "file: /json/pointer: what was expected".
bool ParsePhysicsSettings(std::string_view jsonText, std::string_view fileName, PhysicsSettings& out,
                          std::vector<std::string>& errors);
// Reads a settings file and makes it current. On any problem logs every error
// (file and JSON pointer) and keeps the current settings; returns false.
bool LoadPhysicsSettings(const std::string& path);

// ---------------------------------------------------------------- the static query and settings API

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    static const PhysicsSettings& settings();
    static void ApplySettings(const PhysicsSettings& s);
    static void ResetSettings();  // back to PhysicsSettings::Defaults()

    static Vector3 gravity();
    static void set_gravity(const Vector3& g);
    static bool queriesHitTriggers();
    static void set_queriesHitTriggers(bool v);

    // Layer collision matrix; changes take effect at the next step.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Queries on the current world. Ray casts never report a collider that contains
    // the ray's origin. Both hit triggers unless told not to.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
    }
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider touching or inside the sphere, in instance-id order.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Same, filling `results` (cleared first); returns the count.
    static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::vector<Collider*>& results,
                                     int layerMask = AllLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // Pushes moved transforms into the simulation now (queries do it themselves
    // while autoSyncTransforms is on).
    static void SyncTransforms();
    static inline bool autoSyncTransforms = true;
};

// ---------------------------------------------------------------- Rigidbody

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void set_mass(float m);
    // Linear drag: each step v *= max(0, 1 - drag * dt), after gravity.
    float drag() const { return drag_; }
    void set_drag(float d) { drag_ = d; }
    float angularDrag() const { return angularDrag_; }
    void set_angularDrag(float d) { angularDrag_ = d; }
    bool useGravity() const { return useGravity_; }
    void set_useGravity(bool v) {
        useGravity_ = v;
        settingsChanged_ = true;
    }
    // Kinematic bodies follow their transforms; dynamic ones are moved by the simulation.
    bool isKinematic() const { return isKinematic_; }
    void set_isKinematic(bool v);
    // Mass-normalised kinetic energy below which the body may fall asleep; 0 never sleeps.
    float sleepThreshold() const { return sleepThreshold_; }
    void set_sleepThreshold(float v) {
        sleepThreshold_ = v;
        settingsChanged_ = true;
    }
    CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
    void set_collisionDetectionMode(CollisionDetectionMode m) {
        collisionDetectionMode_ = m;
        settingsChanged_ = true;
    }
    int constraints() const { return constraints_; }
    void set_constraints(int flags) {  // RigidbodyConstraints flags
        constraints_ = flags;
        settingsChanged_ = true;
    }
    bool freezeRotation() const { return (constraints_ & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation; }
    void set_freezeRotation(bool v);

    // World-space velocity of the body's origin frame (units/s) and angular velocity (radians/s).
    Vector3 velocity() const;
    void set_velocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void set_angularVelocity(const Vector3& w);

    // The body's pose as the simulation has it (its object's origin).
    Vector3 position() const;
    Quaternion rotation() const;
    // Centre of mass, from the colliders (local to the body's object, and in world space).
    Vector3 centerOfMass() const;
    Vector3 worldCenterOfMass() const;
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // Forces are gathered and applied at the next step; kinematic bodies ignore them.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) { AddForce(Vector3(x, y, z), mode); }
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // A blast at `explosionPosition`: the force is applied at the point of the body's
    // colliders closest to the blast (the centre of mass when the blast is inside or the
    // body has no collider), falls off linearly to zero at `explosionRadius` (radius 0:
    // no fall-off) and pushes away from a centre `upwardsModifier` units below the blast.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // Moves the body to the pose at the next step (kinematic bodies sweep there, pushing others).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void Reflect(Reflector& r) override;

private:
    friend struct physics_detail::Scene;
    void OnEnable() override;
    void OnDisable() override;

    // authored
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
    int constraints_ = RigidbodyConstraints::None;
    float sleepThreshold_ = 0.005f;

    // run time; the flags every step reads sit together, beside the drags
    bool velocitySet_ = false;
    bool angularVelocitySet_ = false;
    bool hasForces_ = false;
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    bool settingsChanged_ = true;  // the step compares the authored settings only after a change
    int sleepRequest_ = 0;  // 1 sleep, 2 wake up
    physics_detail::BodyImpl* impl_ = nullptr;
    Vector3 velocity_{0.0f};
    Vector3 angularVelocity_{0.0f};
    Vector3 force_{0.0f}, acceleration_{0.0f}, impulse_{0.0f}, velocityChange_{0.0f};
    Vector3 torque_{0.0f}, angularAcceleration_{0.0f}, torqueImpulse_{0.0f}, angularVelocityChange_{0.0f};
    Vector3 movePosition_{0.0f};
    Quaternion moveRotation_{};
};

// ---------------------------------------------------------------- colliders

class Collider : public Component {
public:
    ~Collider() override;

    // Triggers report overlaps (OnTrigger*) and never push anything.
    bool isTrigger() const { return isTrigger_; }
    void set_isTrigger(bool v) {
        isTrigger_ = v;
        Changed();
    }
    // The nearest active body on this object or above it; null for static colliders.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as simulated; empty while it is not simulated.
    ColliderBounds bounds() const;
    // The point of the collider nearest to `position`; `position` itself when it is inside
    // or when the collider is not simulated.
    Vector3 ClosestPoint(const Vector3& position) const;

    void Reflect(Reflector& r) override;

    // What the shape is made of (internal; compared every step to catch edits).
    struct ShapeDesc {
        int type = 0;  // 0 box, 1 sphere, 2 capsule, 3 convex hull
        Vector3 center{0.0f};
        Vector3 size{0.0f};
        float radius = 0.0f;
        float height = 0.0f;
        int direction = 1;
        bool trigger = false;
        std::vector<Vector3> points;
        bool operator==(const ShapeDesc&) const = default;
    };
    virtual void Describe(ShapeDesc& out) const = 0;

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    // A shape field changed (setters; Reflect too, since it hands out the fields):
    // the next step compares and rebuilds what differs.
    void Changed();
    bool isTrigger_ = false;

private:
    friend struct physics_detail::Scene;
    physics_detail::ColliderImpl* impl_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void set_center(const Vector3& c) {
        center_ = c;
        Changed();
    }
    const Vector3& size() const { return size_; }
    void set_size(const Vector3& s) {
        size_ = s;
        Changed();
    }
    void Reflect(Reflector& r) override;
    void Describe(ShapeDesc& out) const override;

private:
    Vector3 center_{0.0f};
    Vector3 size_{1.0f};
};

class SphereCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void set_center(const Vector3& c) {
        center_ = c;
        Changed();
    }
    float radius() const { return radius_; }
    void set_radius(float r) {
        radius_ = r;
        Changed();
    }
    void Reflect(Reflector& r) override;
    void Describe(ShapeDesc& out) const override;

private:
    Vector3 center_{0.0f};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void set_center(const Vector3& c) {
        center_ = c;
        Changed();
    }
    float radius() const { return radius_; }
    void set_radius(float r) {
        radius_ = r;
        Changed();
    }
    // Full height, caps included.
    float height() const { return height_; }
    void set_height(float h) {
        height_ = h;
        Changed();
    }
    // Axis of the capsule: 0 x, 1 y, 2 z.
    int direction() const { return direction_; }
    void set_direction(int d) {
        direction_ = d;
        Changed();
    }
    void Reflect(Reflector& r) override;
    void Describe(ShapeDesc& out) const override;

private:
    Vector3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// The convex hull of a list of local points. A non-convex mesh is not supported:
// it is simulated as its hull, with a warning.
class MeshCollider final : public Collider {
public:
    bool convex() const { return convex_; }
    void set_convex(bool v) {
        convex_ = v;
        Changed();
    }
    const std::vector<Vector3>& points() const { return points_; }
    void set_points(std::vector<Vector3> p) {
        points_ = std::move(p);
        Changed();
    }
    void Reflect(Reflector& r) override;
    void Describe(ShapeDesc& out) const override;

    // Fills the points of a collider that has none when it is enabled (the
    // renderer installs one that reads the object's mesh). May stay empty.
    static inline std::function<bool(const GameObject& owner, std::vector<Vector3>& points)> pointsFromMesh;

private:
    void OnEnable() override;
    bool convex_ = true;
    std::vector<Vector3> points_;
};

// ---------------------------------------------------------------- joints

struct JointLimits {
    float min = 0.0f;  // degrees
    float max = 0.0f;
    float bounciness = 0.0f;
    void Reflect(Reflector& r) {
        r("min", min);
        r("max", max);
        r("bounciness", bounciness);
    }
    bool operator==(const JointLimits&) const = default;
};

struct JointSpring {
    float spring = 0.0f;          // torque per radian (hinge) or force per unit (spring joint)
    float damper = 0.0f;
    float targetPosition = 0.0f;  // degrees
    void Reflect(Reflector& r) {
        r("spring", spring);
        r("damper", damper);
        r("targetPosition", targetPosition);
    }
    bool operator==(const JointSpring&) const = default;
};

struct JointMotor {
    float targetVelocity = 0.0f;  // degrees per second
    float force = 0.0f;           // largest torque the motor may use
    bool freeSpin = false;        // not supported: the motor always brakes to its target
    void Reflect(Reflector& r) {
        r("targetVelocity", targetVelocity);
        r("force", force);
        r("freeSpin", freeSpin);
    }
    bool operator==(const JointMotor&) const = default;
};

struct SoftJointLimit {
    float limit = 0.0f;  // degrees
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
    void Reflect(Reflector& r) {
        r("limit", limit);
        r("bounciness", bounciness);
        r("contactDistance", contactDistance);
    }
    bool operator==(const SoftJointLimit&) const = default;
};

// Base of the joints. A joint ties the body on its own object (added when
// missing) to `connectedBody`, or to the world when that is empty. The anchors
// and the rest pose are captured when the joint is enabled and whenever the
// connected body, anchors or axes change; angles and limits count from that pose.
class Joint : public Component {
public:
    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void set_connectedBody(Rigidbody* body) {
        connectedBody_ = body;
        Changed();
    }
    // Local to this object.
    const Vector3& anchor() const { return anchor_; }
    void set_anchor(const Vector3& a) {
        anchor_ = a;
        Changed();
    }
    // Local to the connected body's object (world space without one); computed at
    // capture while autoConfigureConnectedAnchor is on.
    const Vector3& connectedAnchor() const { return connectedAnchor_; }
    void set_connectedAnchor(const Vector3& a) {
        connectedAnchor_ = a;
        Changed();
    }
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void set_autoConfigureConnectedAnchor(bool v) {
        autoConfigureConnectedAnchor_ = v;
        Changed();
    }
    const Vector3& axis() const { return axis_; }
    void set_axis(const Vector3& a) {
        axis_ = a;
        Changed();
    }
    // Whether the two connected bodies still collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void set_enableCollision(bool v) {
        enableCollision_ = v;
        Changed();
    }

    void Reflect(Reflector& r) override;

protected:
    Joint() = default;
    // A field changed (setters; Reflect too): the next step re-checks the joint.
    void Changed();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_{0.0f};
    Vector3 connectedAnchor_{0.0f};
    Vector3 axis_{1.0f, 0.0f, 0.0f};
    bool autoConfigureConnectedAnchor_ = true;
    bool enableCollision_ = false;
    physics_detail::JointImpl* impl_ = nullptr;

private:
    friend struct physics_detail::Scene;
};

class HingeJoint final : public Joint {
public:
    bool useLimits() const { return useLimits_; }
    void set_useLimits(bool v) {
        useLimits_ = v;
        Changed();
    }
    const JointLimits& limits() const { return limits_; }
    void set_limits(const JointLimits& l) {
        limits_ = l;
        Changed();
    }
    bool useSpring() const { return useSpring_; }
    void set_useSpring(bool v) {
        useSpring_ = v;
        Changed();
    }
    const JointSpring& spring() const { return spring_; }
    void set_spring(const JointSpring& s) {
        spring_ = s;
        Changed();
    }
    bool useMotor() const { return useMotor_; }
    void set_useMotor(bool v) {
        useMotor_ = v;
        Changed();
    }
    const JointMotor& motor() const { return motor_; }
    void set_motor(const JointMotor& m) {
        motor_ = m;
        Changed();
    }
    // Rotation of this body about the axis relative to the rest pose, degrees.
    float angle() const;
    // Its rate, degrees per second.
    float velocity() const;

    void Reflect(Reflector& r) override;

private:
    friend struct physics_detail::Scene;
    bool useLimits_ = false;
    JointLimits limits_{};
    bool useSpring_ = false;
    JointSpring spring_{};
    bool useMotor_ = false;
    JointMotor motor_{};
};

// Pulls the anchors together when they are further apart than maxDistance and
// pushes them apart when closer than minDistance.
class SpringJoint final : public Joint {
public:
    float spring() const { return spring_; }
    void set_spring(float s) {
        spring_ = s;
        Changed();
    }
    float damper() const { return damper_; }
    void set_damper(float d) {
        damper_ = d;
        Changed();
    }
    float minDistance() const { return minDistance_; }
    void set_minDistance(float d) {
        minDistance_ = d;
        Changed();
    }
    float maxDistance() const { return maxDistance_; }
    void set_maxDistance(float d) {
        maxDistance_ = d;
        Changed();
    }
    float tolerance() const { return tolerance_; }
    void set_tolerance(float t) {
        tolerance_ = t;
        Changed();
    }

    void Reflect(Reflector& r) override;

private:
    friend struct physics_detail::Scene;
    float spring_ = 10.0f;
    float damper_ = 0.2f;
    float minDistance_ = 0.0f;
    float maxDistance_ = 0.0f;
    float tolerance_ = 0.025f;
};

// The ragdoll joint: twist about `axis` between the low and high twist limits,
// swing of the axis inside an elliptic cone of swing1 (about swingAxis) and
// swing2 (about axis x swingAxis).
class CharacterJoint final : public Joint {
public:
    const Vector3& swingAxis() const { return swingAxis_; }
    void set_swingAxis(const Vector3& a) {
        swingAxis_ = a;
        Changed();
    }
    const SoftJointLimit& lowTwistLimit() const { return lowTwistLimit_; }
    void set_lowTwistLimit(const SoftJointLimit& l) {
        lowTwistLimit_ = l;
        Changed();
    }
    const SoftJointLimit& highTwistLimit() const { return highTwistLimit_; }
    void set_highTwistLimit(const SoftJointLimit& l) {
        highTwistLimit_ = l;
        Changed();
    }
    const SoftJointLimit& swing1Limit() const { return swing1Limit_; }
    void set_swing1Limit(const SoftJointLimit& l) {
        swing1Limit_ = l;
        Changed();
    }
    const SoftJointLimit& swing2Limit() const { return swing2Limit_; }
    void set_swing2Limit(const SoftJointLimit& l) {
        swing2Limit_ = l;
        Changed();
    }

    void Reflect(Reflector& r) override;

private:
    friend struct physics_detail::Scene;
    Vector3 swingAxis_{0.0f, 1.0f, 0.0f};
    SoftJointLimit lowTwistLimit_{-20.0f};
    SoftJointLimit highTwistLimit_{70.0f};
    SoftJointLimit swing1Limit_{40.0f};
    SoftJointLimit swing2Limit_{40.0f};
};

// ---------------------------------------------------------------- the system

class PhysicsSystem final : public WorldSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void FixedStep(float dt) override;

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction q);
    void RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    QueryTriggerInteraction q, std::vector<RaycastHit>& out);
    void OverlapSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction q,
                       std::vector<Collider*>& out);
    void SyncTransforms();

    // Counts of what is simulated (after the last step or query).
    struct Stats {
        int bodies = 0;
        int colliders = 0;
        int joints = 0;
        int contactPairs = 0;
        int messages = 0;
    };
    Stats stats() const;

    physics_detail::Scene& scene() { return *scene_; }

private:
    std::unique_ptr<physics_detail::Scene> scene_;
};

// Registers the physics component types with the content registry (done by the
// system's constructor too; safe to call repeatedly).
void RegisterPhysicsComponents();

}  // namespace sw

SW_REFLECT_ENUM(sw::CollisionDetectionMode, {"Discrete", (int)sw::CollisionDetectionMode::Discrete},
                {"Continuous", (int)sw::CollisionDetectionMode::Continuous},
                {"ContinuousDynamic", (int)sw::CollisionDetectionMode::ContinuousDynamic},
                {"ContinuousSpeculative", (int)sw::CollisionDetectionMode::ContinuousSpeculative});
SW_REFLECT_ENUM(sw::ForceMode, {"Force", (int)sw::ForceMode::Force}, {"Impulse", (int)sw::ForceMode::Impulse},
                {"VelocityChange", (int)sw::ForceMode::VelocityChange},
                {"Acceleration", (int)sw::ForceMode::Acceleration});
