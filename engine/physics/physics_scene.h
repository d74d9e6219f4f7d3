// The simulation behind PhysicsSystem: Bullet objects for the registered
// bodies, colliders and joints, the per-step sync with the transforms, and the
// contact bookkeeping. Private to engine/physics.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/physics/physics.h"

namespace sw::physics_detail {

// ---------------------------------------------------------------- conversions

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// A world (or relative) pose composed from a chain of transforms.
struct Pose {
    Vector3 position{0.0f};
    Quaternion rotation{};  // normalised
    Vector3 scale{1.0f};
    Quaternion raw{};       // the product as composed, for composing further down
    bool operator==(const Pose& o) const {
        return position == o.position && rotation.x == o.rotation.x && rotation.y == o.rotation.y &&
               rotation.z == o.rotation.z && rotation.w == o.rotation.w && scale == o.scale;
    }
};

// Composes the local poses of `chain` (stored leaf first, composed root first) and
// applies the result to `point`. The chain must still be intact: chain[i+1] is
// chain[i]'s parent and the last entry's parent is `end`. Returns false when the
// hierarchy changed since it was taken.
bool WalkChain(std::span<Transform* const> chain, const Transform* end, const Vector3& point, Pose& out);
// `parent` (a walk result) followed by t's local pose: bit for bit what walking a
// chain one longer gives, except `rotation`, which is left for the caller to normalise.
Pose ComposeLocal(const Pose& parent, const Transform* t);
// The first link of a walk: ComposeLocal from the identity pose, as every walk starts.
Pose ComposeFirst(const Transform* t);
// Collects `from` and its ancestors up to (not including) `end`.
void TakeChain(Transform* from, const Transform* end, std::vector<Transform*>& chain);

// ---------------------------------------------------------------- records

enum class ObjKind : uint8_t { Body, Static, AttachedTrigger };

// What a Bullet collision object's user pointer points at.
struct PhysObject {
    ObjKind kind;
    explicit PhysObject(ObjKind k) : kind(k) {}
};

struct BodyImpl;

struct ColliderImpl : PhysObject {
    ColliderImpl() : PhysObject(ObjKind::Static) {}
    Collider* component = nullptr;
    Ref<Collider> ref;  // kept here so pairs never touch the component
    Scene* scene = nullptr;
    uint64_t id = 0;      // the component's instance id: the stable order
    uint64_t serial = 0;  // this registration; a pair remembers it
    Collider::ShapeDesc desc;  // what the shape was built from
    Vector3 builtScale{0.0f};  // world scale the shape was built with
    std::unique_ptr<btCollisionShape> shape;  // null when degenerate (zero size, no points)
    std::vector<btScalar> hullPoints;
    float innerRadius = 0.0f;  // for the swept sphere of continuous detection
    bool trigger = false;

    // Placement: static (own object), a solid child of a body, or a trigger that follows a body.
    BodyImpl* body = nullptr;
    int childIndex = -1;  // index in body->solids
    std::unique_ptr<btCollisionObject> object;  // static and attached-trigger colliders
    bool inWorld = false;
    bool readd = false;
    bool shapeDirty = true;
    bool queued = false;  // waiting in Scene::descCheck

    // Static: this object and its ancestors to the root. In a body: this object and
    // its ancestors below the body's object (empty when on the body's object).
    std::vector<Transform*> chain;
    Pose walked;             // last walk of the chain (change detection)
    uint32_t seenStamp = UINT32_MAX;  // static: the transform's world stamp when last found unchanged
    btTransform local;       // pose in the body object's (unscaled) frame, or world pose when static
    int layer = 0;
};

struct BodyImpl : PhysObject {
    BodyImpl() : PhysObject(ObjKind::Body) {}
    // What every step's passes (sync, write-back) read comes first, together: the records
    // are cold after Bullet's step, so each cache line counts.
    Rigidbody* component = nullptr;
    Transform* transform = nullptr;  // the component's, kept here so the passes need not fetch it
    std::unique_ptr<btRigidBody> rb;
    BodyImpl* parentBody = nullptr;    // nearest registered body above
    BodyImpl* directParent = nullptr;  // parentBody when it sits on this object's parent
    int syncPass = 0;  // the sync pass that last refreshed `walked`
    bool inWorld = false;
    bool kinematic = false;  // as applied to Bullet
    bool poseValid = false;
    bool nestedColliders = true;  // some collider sits below the body's object (its chain is walked every step)
    bool comShiftOnly = true;     // objectFromCom does not turn (most bodies): ObjectWorld only shifts
    bool activeBefore = false;    // per step
    bool written = false;         // per step
    float drag = 0.0f;            // per step
    float angularDrag = 0.05f;    // per step
    Vector3 preVelocity{0.0f};    // per step
    uint64_t poseSerial = 0;      // bumped whenever `walked` is walked, written or rebuilt anew
    uint64_t buildSerial = 0;     // bumped at every shape rebuild (its joints, checked every step, take new frames)
    Pose walked;
    // What `walked` was last composed from (a walk or a write-back): while the
    // transform keeps these local values and parent, and the parent has not moved
    // since, a walk would give the same bits and is skipped.
    Vector3 seenPosition{0.0f}, seenScale{0.0f};
    Quaternion seenRotation{0.0f, 0.0f, 0.0f, 0.0f};
    const Transform* seenParent = nullptr;
    bool seenParentIsBody = false;  // the parent is directParent, synced just before it
    uint32_t seenParentStamp = 0;   // a parent that is no body: its world stamp then
    uint64_t seenParentSerial = 0;  // a parent that is a body: its poseSerial then
    std::vector<Transform*> chain;  // own transform and its ancestors to the root
    std::vector<ColliderImpl*> triggers;
    btTransform objectFromCom = btTransform::getIdentity();  // comFromObject's inverse, taken at every build

    Ref<Rigidbody> ref;
    Scene* scene = nullptr;
    uint64_t id = 0;
    uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    btTransform comFromObject = btTransform::getIdentity();  // body frame in the object's frame
    btVector3 unitInertia{1, 1, 1};  // local inertia for a mass of 1
    std::vector<ColliderImpl*> solids;
    int depth = 0;
    bool shapeDirty = true;
    bool readd = false;
    uint32_t layerBits = 0;  // layers of the solid colliders

    // What is applied to Bullet, compared with the component every step.
    float mass = 1.0f;
    bool gravity = true;
    int constraints = 0;
    CollisionDetectionMode cdm = CollisionDetectionMode::Discrete;
    float sleepThreshold = -1.0f;
};

enum class JointType : uint8_t { Hinge, Spring, Character };

struct JointImpl {
    Joint* component = nullptr;
    Scene* scene = nullptr;
    JointType type = JointType::Hinge;
    Ref<Rigidbody> ownBody;  // the body on the joint's object
    uint64_t id = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyImpl* a = nullptr;
    BodyImpl* b = nullptr;  // null: the world
    uint64_t aBuild = 0, bBuild = 0;
    bool disabledCollisions = false;
    bool errorLogged = false;
    bool dirty = true;       // a field changed: check everything at the next step
    bool hasSpring = false;  // needs ApplySprings
    bool pUseMotor = false;  // the motor last pushed runs (read every step, so kept with the fields above)

    // The captured rest pose: the joint frame in A's object frame and in B's
    // object frame (world when there is no B).
    bool captured = false;
    Quaternion frameInA{};
    Quaternion frameInB{};
    // The field values the capture was made with.
    Ref<Rigidbody> capturedBody;
    bool capturedWithBody = false;
    Vector3 capAnchor{0.0f}, capConnectedAnchor{0.0f}, capAxis{0.0f}, capSwingAxis{0.0f};
    bool capAuto = true;
    bool capCollision = false;
    // The last parameters pushed to the constraint.
    bool paramsValid = false;
    bool pUseLimits = false;
    JointLimits pLimits{};
    JointMotor pMotor{};
    SoftJointLimit pLow{}, pHigh{}, pSwing1{}, pSwing2{};
};

// ---------------------------------------------------------------- contacts

struct StoredContact {
    Vector3 point;
    Vector3 normal;   // towards A
    Vector3 impulse;  // on A
    float separation;
};

struct Pair {
    uint64_t keyA = 0, keyB = 0;  // collider ids, keyA < keyB
    bool trigger = false;
    bool sleeping = false;
    Ref<Collider> a, b;
    uint64_t serialA = 0, serialB = 0;
    Ref<Rigidbody> bodyA, bodyB;
    bool hadBodyA = false, hadBodyB = false;
    uint64_t bodySerialA = 0, bodySerialB = 0;
    bool aIsTrigger = false, bIsTrigger = false;
    uint32_t contactStart = 0, contactCount = 0;
    Vector3 impulse{0.0f};     // on A
    Vector3 relVelocity{0.0f};  // velocity of B relative to A
};

enum class MsgType : uint8_t { Enter, Stay, Exit };

struct Message {
    MsgType type;
    bool fromPrevious;  // exits refer to the previous step's pairs
    uint32_t pair;
};

// ---------------------------------------------------------------- Bullet hooks

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    // Drag between the solver and the position update, as v *= max(0, 1 - drag dt).
    void integrateTransforms(btScalar timeStep) override;
    // Sleep on the kinetic-energy measure (see the definition).
    void updateActivationState(btScalar timeStep) override;
};

class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// ---------------------------------------------------------------- the scene

struct Scene {
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // registration (from the components' OnEnable/OnDisable)
    void AddBody(Rigidbody* c);
    void RemoveBody(Rigidbody* c);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);
    void LayerChanged(GameObject* go);
    void LayersRefiltered(uint32_t layerBits);
    void Adopt();  // registers what was enabled before the system existed

    // stepping
    void Step(float dt);
    void Sync(bool forStep, float dt);

    // queries
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance, int mask,
                 QueryTriggerInteraction q, std::vector<RaycastHit>* all);
    void OverlapSphere(const Vector3& center, float radius, int mask, QueryTriggerInteraction q,
                       std::vector<Collider*>& out);
    Vector3 ClosestPoint(const ColliderImpl* c, const Vector3& p, bool* inside) const;
    bool ColliderWorld(const ColliderImpl* c, btTransform& out) const;
    ColliderImpl* ResolveCollider(const btCollisionObject* obj, int childIndex) const;

    // internals (physics_scene.cpp)
    void Rebuild();
    bool SyncPoses(bool forStep);
    // Colliders below a body's object: false when one moved so the scene must be rebuilt;
    // `moved` when a trigger among them only moved.
    bool SyncNestedColliders(BodyImpl* b, bool& moved);
    void ApplyPending(float dt);
    void Writeback();
    void BuildShape(ColliderImpl* c, const Vector3& scale);
    // Rebuilds a box, sphere or capsule for a new scale in its own storage;
    // false (nothing touched) for a hull or a size that leaves no shape.
    bool ReshapeInPlace(ColliderImpl* c, const Vector3& scale);
    // A body of one primitive collider that only changed size (a crowd bobbing,
    // a squash tween): resized where it stands, staying in the world with its
    // pairs. False when it needs BuildBody.
    bool ResizeInPlace(BodyImpl* b, const Pose& walkedNow);
    // The end of every build: the body takes `shape` and its settings and is put at `pose` at rest.
    void SettleBody(BodyImpl* b, btCollisionShape* shape, const Pose& pose);
    // `walkedNow`: the body's pose just walked from its transforms (saves the walk).
    void BuildBody(BodyImpl* b, const Pose* walkedNow = nullptr);
    void PlaceCollider(ColliderImpl* c, BodyImpl* owner);
    void DetachCollider(ColliderImpl* c);
    void RemoveFromWorld(BodyImpl* b);
    void AddToWorld(BodyImpl* b);
    void RemoveFromWorld(ColliderImpl* c);
    void AddToWorld(ColliderImpl* c);
    void MakeObject(ColliderImpl* c);
    void Readd(BodyImpl* b);
    static BodyImpl* BodyOf(const Transform* t);
    void ApplyBodySettings(BodyImpl* b, bool force);
    void UpdateTriggerPoses(BodyImpl* b);
    // Records what the body's `walked` pose was just composed from (see BodyImpl::seen*).
    static void RememberPose(BodyImpl* b);
    bool Unmoved(const BodyImpl* b) const;
    btTransform ObjectWorld(const BodyImpl* b) const;

    // joints (joints.cpp)
    void SyncJoints(float dt);
    void Capture(JointImpl* j);
    void BuildConstraint(JointImpl* j);
    // The constraint's frames in its bodies' centre-of-mass frames, as built now.
    void JointFrames(const JointImpl* j, btTransform& frameA, btTransform& frameB) const;
    void DropConstraint(JointImpl* j);
    void ApplyJointParams(JointImpl* j, float dt, bool force);
    void ApplySprings(float dt);

    // contacts (contacts.cpp)
    void CollectContacts();
    void Dispatch();

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> world;
    PairFilter filter;

    std::vector<BodyImpl*> bodies;        // registration order
    std::vector<BodyImpl*> bodyOrder;     // parents before children
    std::vector<ColliderImpl*> colliders;
    std::vector<JointImpl*> joints;
    std::vector<ColliderImpl*> statics;    // colliders with no body, walked every step
    std::vector<ColliderImpl*> descCheck;  // colliders whose fields may have changed
    void QueueCheck(ColliderImpl* c);
    int syncPassId = 0;
    bool topologyDirty = true;
    bool readdPending = false;  // some body or collider waits to be taken out and put back
    bool adopted = false;
    bool tearingDown = false;
    uint64_t nextSerial = 1;
    Vector3 appliedGravity{0.0f, -9.81f, 0.0f};

    // contacts, reused every step
    std::vector<Pair> pairs, previous;  // in manifold order
    struct PairKey {
        uint64_t a, b;
        uint32_t index;
        bool trigger;
    };
    std::vector<PairKey> order, previousOrder;  // the pairs by collider ids
    std::vector<StoredContact> contacts;
    std::vector<Message> triggerMessages, collisionMessages;
    std::vector<ContactPoint> scratchContacts;
    std::vector<Ref<Component>> scratchComponents;
    std::vector<const btCollisionObject*> scratchObjects;
    Collider::ShapeDesc scratchDesc;
    int lastMessageCount = 0;
    // Colliders that moved, went away or were re-filtered: bodies touching them wake up.
    // Moved statics, woken around once the poses are synced (they stay in the world till then).
    std::vector<const btCollisionObject*> wakeAround;
    void WakeTouching();
    // Wakes every body that touched one of `objects` (sorted) at the last step, read from
    // Bullet's manifolds; an object about to leave the world is passed before it leaves.
    void WakeTouching(std::span<const btCollisionObject* const> objects);
    // The Bullet object a collider touches others with, while it is in the world.
    const btCollisionObject* TouchingObject(const ColliderImpl* c) const;
    // Whether any component of the object could take a physics message (its type overrides one).
    static bool MayListen(const GameObject* obj) { return obj->takesPhysicsMessages(); }
    // MayListen for the recipients of a pair.
    static bool Listens(const ColliderImpl* c) { return MayListen(c->component->gameObject()); }
    static bool Listens(const BodyImpl* b) { return MayListen(b->component->gameObject()); }
    static bool PairListens(const ColliderImpl* a, const ColliderImpl* b, bool trigger);
    // Who could hear a pair, kept on each Bullet object (its user index) so the
    // contact pass reads it from the object Bullet just touched: re-read when any
    // object's listeners change or objects enter the world.
    static constexpr int kHeard = 1;
    uint64_t listenersSeen = UINT64_MAX;
    int heardObjects = 0;
    bool listenersDirty = true;
    void RefreshListening();
};

void RegisterScene(Scene* s);
void UnregisterScene(Scene* s);

// Layers and filtering shared by the filter callbacks and the queries.
uint32_t CollisionMaskOf(int layer);
bool LayersCollide(uint32_t layersA, uint32_t layersB);
int ValidLayer(int layer);  // out-of-range layers count as 0 (logged once)

}  // namespace sw::physics_detail
