/*
 * Fills a world with one fixed demonstration scene. BuildShowcase resets the render settings, then
 * sends camera, sun, sky, arena, braziers, two characters and an aiming arc through a single
 * Builder. The Builder reuses materials by colour and merges primitive shapes into a few meshes,
 * either per scenery group or per bone. What it creates is stored in ShowcaseAssets while
 * renderers and sprites refer to it by plain pointer, so the assets must outlive the scene's
 * objects. Bone shapes are queued first and appear only once BakeBones runs, which has to happen
 * before the next character or prop is queued. After that the small components move things each
 * frame as functions of the clock.
 */
#include "app/showcase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/core.h"

namespace steelwind {

using namespace sw;

namespace {

// ---------------------------------------------------------------- palette

constexpr Color kSand{0.88f, 0.73f, 0.52f};
// Used for the disc under the smaller kSand disc in BuildArena; only its rim stays visible, as a
// ring.
constexpr Color kSandDark{0.78f, 0.60f, 0.41f};
constexpr Color kTerracotta{0.80f, 0.46f, 0.32f};
constexpr Color kCream{0.93f, 0.84f, 0.66f};
constexpr Color kStone{0.72f, 0.63f, 0.53f};
constexpr Color kStoneDark{0.60f, 0.51f, 0.43f};
constexpr Color kRed{0.74f, 0.17f, 0.14f};
constexpr Color kGold{0.94f, 0.72f, 0.26f};
constexpr Color kWood{0.62f, 0.40f, 0.22f};
constexpr Color kWoodDark{0.45f, 0.28f, 0.15f};
constexpr Color kIron{0.42f, 0.42f, 0.45f};
constexpr Color kSkin{0.94f, 0.70f, 0.52f};
constexpr Color kLeather{0.50f, 0.31f, 0.18f};
constexpr Color kBronze{0.82f, 0.58f, 0.28f};
constexpr Color kSteel{0.76f, 0.78f, 0.82f};
constexpr Color kBlue{0.22f, 0.36f, 0.66f};
constexpr Color kStraw{0.90f, 0.78f, 0.42f};

// ---------------------------------------------------------------- showcase behaviours

// Breathing and a slow weight shift on a character's bones, until real clips arrive.
class ShowcaseIdle : public Component {
public:
    // Seconds added to the clock, so that two characters with different values don't breathe in
    // step.
    float phase = 0.0f;
    // The paths must match the node names BuildGladiator gives. A bone that isn't found stays null
    // and Update passes over it.
    void Start() override {
        hips_ = transform()->Find("Hips");
        chest_ = transform()->Find("Hips/Spine/Chest");
        armL_ = transform()->Find("Hips/Spine/Chest/UpperArm.L");
        armR_ = transform()->Find("Hips/Spine/Chest/UpperArm.R");
        head_ = transform()->Find("Hips/Spine/Chest/Neck/Head");
        // The rest height is read once. Update writes this base plus an offset, so the bob can't
        // build up from frame to frame.
        if (hips_) hipsY_ = hips_->localPosition().y;
    }
    // Every pose is computed afresh from the time, never from the previous pose. Breathing runs at
    // 0.45 cycles a second, about 2.2 s a breath, while the weight shift takes about 7 s and the
    // head turn about 10.5 s, so the combined motion doesn't visibly repeat.
    void Update() override {
        const float t = static_cast<float>(Time.time) + phase;
        const float breathe = std::sin(t * 2.0f * Mathf::PI * 0.45f);
        if (hips_) {
            Vector3 p = hips_->localPosition();
            p.y = hipsY_ + breathe * 0.025f;
            hips_->set_localPosition(p);
            // Turn and roll share one sine and peak together, at 4 and 1.5 degrees. This replaces
            // the hips' whole local rotation, so a rotation set on that bone elsewhere would be
            // lost.
            hips_->set_localEulerAngles({0.0f, std::sin(t * 0.9f) * 4.0f, std::sin(t * 0.9f) * 1.5f});
        }
        if (chest_) chest_->set_localEulerAngles({breathe * 2.0f, 0.0f, 0.0f});
        if (head_) head_->set_localEulerAngles({-breathe * 1.5f, std::sin(t * 0.6f) * 8.0f, 0.0f});
        // The arms mirror each other in roll but not in pitch: the right one, which holds the
        // sword, is raised further. With breathe at 1 the left arm is at (-7, 0, -14) and the
        // right at (-38, 0, 16).
        if (armL_) armL_->set_localEulerAngles({-10.0f + breathe * 3.0f, 0.0f, -12.0f - breathe * 2.0f});
        if (armR_) armR_->set_localEulerAngles({-35.0f - breathe * 3.0f, 0.0f, 14.0f + breathe * 2.0f});
    }

private:
    // Looked up once in Start, so Update needs no search by name.
    Transform *hips_ = nullptr, *chest_ = nullptr, *armL_ = nullptr, *armR_ = nullptr, *head_ = nullptr;
    float hipsY_ = 0.0f;
};

// Turns its object about its own up axis: the sky drifts.
class ShowcaseSpin : public Component {
public:
    float degreesPerSecond = 2.0f;
    // Scaling by the frame time keeps the speed the same at any frame rate; at 3 degrees a second
    // a full turn takes two minutes.
    void Update() override { transform()->Rotate(Vector3(0.0f, degreesPerSecond * Time.deltaTime, 0.0f)); }
};

// Sweeps the aiming arc a little from side to side.
class ShowcaseAim : public Component {
public:
    // Ends of the arc before the sway is added. The points go to the line as they are and to the
    // markers as positions, which agree because BuildShowcase leaves the arc object at the origin
    // without rotation.
    Vector3 from{0.0f}, to{0.0f, 0.0f, 8.0f};
    // Height of the arc above the straight line between its ends, reached at the midpoint.
    float lift = 1.6f;
    // Refs rather than plain pointers: Update asks each one for its transform every frame and
    // skips those that give null.
    std::vector<Ref<Transform>> markers;
    // Rewrites the line's points first and then sets the markers on them, so the markers sit on
    // this frame's arc and not on the last one.
    void Update() override {
        auto* line = GetComponent<LineRenderer>();
        if (!line) return;
        // Swings 0.9 units to either side, one full sweep in about 7.9 s. It is added to the far
        // end only, so the near end stays put.
        const float sway = std::sin(static_cast<float>(Time.time) * 0.8f) * 0.9f;
        const int n = line->positionCount();
        for (int i = 0; i < n; ++i) {
            // Runs from 0 at the first point to 1 at the last. The line needs at least two points,
            // since n - 1 is the divisor.
            const float u = static_cast<float>(i) / static_cast<float>(n - 1);
            Vector3 p = Vec3::Lerp(from, to + Vector3(sway, 0, 0), u);
            // A parabola that is zero at both ends and one in the middle: with lift 1.5, u = 0.25
            // adds 1.125 and u = 0.5 adds the full 1.5.
            p.y += lift * 4.0f * u * (1.0f - u);
            line->SetPosition(i, p);
        }
        for (size_t k = 0; k < markers.size(); ++k)
            if (Transform* m = markers[k].Get()) {
                // Spreads the markers over the inner points, leaving both ends free. With 20
                // points and 5 markers the indices are 3, 6, 9, 12 and 15. Multiplying before
                // dividing keeps the integer rounding small.
                const int i = static_cast<int>((k + 1) * static_cast<size_t>(n - 1) / (markers.size() + 1));
                m->set_position(line->GetPosition(i));
            }
    }
};

// ---------------------------------------------------------------- building helpers

class Builder {
public:
    // Keeps references only, so the world and the assets must outlive the builder.
    Builder(World& w, ShowcaseAssets& a) : world_(w), assets_(a) {}

    // Returns the same material for the same colour and shader kind, creating it on first use.
    // Callers share the result, hence the const.
    const Material* Mat(const Color& c, ShaderKind kind = ShaderKind::Lit) {
        // Floats are compared exactly, so nearly equal colours get separate materials. The kind is
        // part of the key because white is asked for both as Lit and as Transparent.
        const auto key = std::make_tuple(c.r, c.g, c.b, c.a, static_cast<int>(kind));
        auto it = mats_.find(key);
        if (it != mats_.end()) return it->second;
        auto m = std::make_unique<Material>("showcase", kind, c);
        // Taken before the move. The material itself stays where it is on the heap when the vector
        // grows, so the pointer remains good.
        const Material* raw = m.get();
        assets_.materials.push_back(std::move(m));
        mats_[key] = raw;
        return raw;
    }

    // Position and angles are relative to the parent; a null parent is used for the scene's
    // top-level objects.
    GameObject* Node(const char* name, Transform* parent, const Vector3& pos, const Vector3& euler = Vector3(0.0f)) {
        GameObject* g = world_.CreateGameObject(name, parent);
        g->transform()->set_localPosition(pos);
        g->transform()->set_localEulerAngles(euler);
        return g;
    }

    // For an object that keeps its own renderer. The shape is only described to the renderer here,
    // so nothing is added to the stored meshes.
    GameObject* Prim(const char* name, Transform* parent, MeshShapeKind kind, const Vector3& size, const Vector3& pos,
                     const Color& color, const Vector3& euler = Vector3(0.0f), int segments = 12) {
        GameObject* g = Node(name, parent, pos, euler);
        auto* r = g->AddComponent<MeshRenderer>();
        r->shape = {kind, size, segments};
        r->set_sharedMaterial(Mat(color));
        return g;
    }

    // Static scenery gathered into one mesh per group: one draw instead of hundreds.
    struct Group {
        std::vector<Meshes::MergePart> parts;
        void Add(MeshShapeKind kind, const Vector3& size, const Vector3& pos, const Quaternion& rot, const Color& c,
                 int segments = 12) {
            auto mesh = Meshes::ForShape({kind, size, segments});
            // The size is already in the shape, so the matrix only turns and places it, with unit
            // scale. The colour travels with the part and survives the merge.
            parts.push_back({mesh.get(), TRS(pos, rot, Vector3(1.0f)), c});
        }
    };
    // The new object is left at its default transform, so part positions are in effect world
    // positions.
    GameObject* Bake(const char* name, const Group& g, bool castShadows = true) {
        auto mesh = Meshes::Merge(g.parts, name);
        assets_.meshes.push_back(mesh);
        GameObject* o = world_.CreateGameObject(name);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        // The colours are in the merged parts, so one white material serves every baked mesh.
        r->set_sharedMaterial(Mat(Color::white()));
        r->castShadows = castShadows;
        return o;
    }

    // Shapes that ride on one bone become one mesh on that bone: a character
    // costs a draw per bone, not per shape.
    void Part(Transform* bone, MeshShapeKind kind, const Vector3& size, const Vector3& pos, const Color& color,
              const Vector3& euler = Vector3(0.0f), int segments = 12, const Matrix4& pre = Matrix4(1.0f)) {
        // Only queues the shape; nothing is attached to the bone until BakeBones.
        auto mesh = Meshes::ForShape({kind, size, segments});
        Group& g = bones_[bone];
        // The part is placed in the frame given by pre first and then carried into the bone's
        // frame. A sword part at y = 0.35, with pre a quarter turn about x and an offset of (0,
        // -0.03, 0.02), lands at (0, -0.03, 0.37) in the hand.
        g.parts.push_back({mesh.get(), pre * TRS(pos, Quaternion::Euler(euler), Vector3(1.0f)), color});
        // The map is sorted by pointer, which can differ between runs; this list keeps the order
        // of first use, so renderers are added in a stable order.
        if (std::find(boneOrder_.begin(), boneOrder_.end(), bone) == boneOrder_.end()) boneOrder_.push_back(bone);
    }
    // Gives each queued bone one renderer with its merged mesh. When small parts shouldn't cast,
    // the test is the mesh's height in the bone's own frame: hips and belt span 0.225 and cast,
    // while a foot of 0.07 doesn't.
    void BakeBones(bool smallCastsShadow = true) {
        for (Transform* bone : boneOrder_) {
            auto mesh = Meshes::Merge(bones_[bone].parts, bone->gameObject()->name());
            assets_.meshes.push_back(mesh);
            auto* r = bone->gameObject()->AddComponent<MeshRenderer>();
            r->SetMesh(mesh);
            r->set_sharedMaterial(Mat(Color::white()));
            // Hands and feet are too small to matter in the shadow map.
            r->castShadows = smallCastsShadow || mesh->bounds.size().y > 0.2f;
        }
        // The builder is reused for the next character. Without clearing, the next bake would add
        // second renderers to these bones.
        bones_.clear();
        boneOrder_.clear();
    }

    World& world() { return world_; }
    ShowcaseAssets& assets() { return assets_; }

private:
    World& world_;
    ShowcaseAssets& assets_;
    // Lookup only; the materials themselves are owned by the assets.
    std::map<std::tuple<float, float, float, float, int>, const Material*> mats_;
    std::map<Transform*, Group> bones_;
    std::vector<Transform*> boneOrder_;
};

// A character from bone primitives. Bones are plain transforms at the joints
// (named as the animation clips will address them); each carries its shape on
// a child so the pivot stays at the joint.
GameObject* BuildGladiator(Builder& b, const char* name, const Vector3& pos, float yaw, const Color& tunic,
                           const Color& crest, bool shield) {
    GameObject* root = b.Node(name, nullptr, pos, {0.0f, yaw, 0.0f});
    root->set_tag("Character");
    Transform* r = root->transform();
    using K = MeshShapeKind;
    // Each position is relative to the parent joint, so heights add up along the chain: hips 0.98,
    // chest 1.29, head 1.63. Down the leg the foot joint comes to 0.06 and the sole to 0.005, just
    // above the sand.
    Transform* hips = b.Node("Hips", r, {0, 0.98f, 0})->transform();
    b.Part(hips, K::Box, {0.38f, 0.22f, 0.24f}, {0, 0, 0}, tunic);
    b.Part(hips, K::Box, {0.40f, 0.07f, 0.26f}, {0, 0.08f, 0}, kLeather);
    Transform* spine = b.Node("Spine", hips, {0, 0.11f, 0})->transform();
    Transform* chest = b.Node("Chest", spine, {0, 0.2f, 0})->transform();
    b.Part(spine, K::Box, {0.42f, 0.34f, 0.24f}, {0, 0.12f, 0}, kSkin);
    b.Part(chest, K::Box, {0.46f, 0.30f, 0.28f}, {0, 0.08f, 0.0f}, kSteel);
    b.Part(chest, K::Sphere, {0.2f, 0.2f, 0.2f}, {-0.26f, 0.2f, 0}, kBronze, {}, 8);
    b.Part(chest, K::Sphere, {0.2f, 0.2f, 0.2f}, {0.26f, 0.2f, 0}, kBronze, {}, 8);
    Transform* neck = b.Node("Neck", chest, {0, 0.26f, 0})->transform();
    Transform* head = b.Node("Head", neck, {0, 0.08f, 0})->transform();
    b.Part(head, K::Sphere, {0.25f, 0.25f, 0.25f}, {0, 0.1f, 0}, kSkin, {}, 10);
    b.Part(head, K::Cylinder, {0.27f, 0.16f, 0.27f}, {0, 0.17f, 0}, kBronze, {}, 10);
    b.Part(head, K::Wedge, {0.05f, 0.16f, 0.3f}, {0, 0.31f, -0.02f}, crest, {0, 180, 0});
    // Side -1 is the left, at negative x. The .L and .R names chosen here are the ones
    // ShowcaseIdle looks for.
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float x = 0.27f * static_cast<float>(side);
        Transform* upper = b.Node(left ? "UpperArm.L" : "UpperArm.R", chest, {x, 0.19f, 0})->transform();
        b.Part(upper, K::Capsule, {0.12f, 0.32f, 0.12f}, {0.02f * side, -0.14f, 0}, kSkin, {}, 8);
        Transform* lower = b.Node(left ? "LowerArm.L" : "LowerArm.R", upper, {0.02f * side, -0.28f, 0})->transform();
        // Bends the elbow. ShowcaseIdle never writes the lower arms, so this angle lasts.
        lower->set_localEulerAngles({-25.0f, 0, 0});
        b.Part(lower, K::Capsule, {0.11f, 0.28f, 0.11f}, {0, -0.12f, 0}, kLeather, {}, 8);
        Transform* hand = b.Node(left ? "Hand.L" : "Hand.R", lower, {0, -0.27f, 0})->transform();
        b.Part(hand, K::Sphere, {0.1f, 0.1f, 0.1f}, {0, -0.02f, 0}, kSkin, {}, 6);
        if (!left) {
            // A short sword: grip, guard and a tapered blade.
            const Matrix4 sword = TRS({0, -0.03f, 0.02f}, Quaternion::Euler(90, 0, 0), Vector3(1.0f));
            // Sword parts are laid out along y in the sword's own frame, and the matrix then turns
            // that axis to point forward from the hand. They join the hand's mesh and cost no
            // extra draw.
            b.Part(hand, K::Cylinder, {0.04f, 0.14f, 0.04f}, {0, 0, 0}, kWoodDark, {}, 6, sword);
            b.Part(hand, K::Box, {0.2f, 0.035f, 0.05f}, {0, 0.08f, 0}, kGold, {}, 12, sword);
            b.Part(hand, K::Box, {0.07f, 0.52f, 0.015f}, {0, 0.35f, 0}, kSteel, {}, 12, sword);
            // The blade runs from 0.09 to 0.61 and the tip is centred at 0.66 with height 0.1, so
            // it starts exactly where the blade ends.
            b.Part(hand, K::Cone, {0.07f, 0.1f, 0.07f}, {0, 0.66f, 0}, kSteel, {}, 4, sword);
        } else if (shield) {
            // The quarter turn about z lays the cylinder's axis along x, so the disc stands
            // upright beside the forearm. It rides on the lower arm, not on the hand.
            const Matrix4 shieldAt = TRS({-0.1f, -0.14f, 0.02f}, Quaternion::Euler(0, 0, 90), Vector3(1.0f));
            b.Part(lower, K::Cylinder, {0.62f, 0.05f, 0.62f}, {0, 0, 0}, tunic, {}, 12, shieldAt);
            b.Part(lower, K::Sphere, {0.16f, 0.16f, 0.16f}, {0, -0.03f, 0}, kBronze, {}, 8, shieldAt);
        }
    }
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float x = 0.11f * static_cast<float>(side);
        Transform* thigh = b.Node(left ? "UpperLeg.L" : "UpperLeg.R", hips, {x, -0.08f, 0})->transform();
        b.Part(thigh, K::Capsule, {0.15f, 0.42f, 0.15f}, {0, -0.2f, 0}, kSkin, {}, 8);
        Transform* shin = b.Node(left ? "LowerLeg.L" : "LowerLeg.R", thigh, {0, -0.42f, 0})->transform();
        b.Part(shin, K::Capsule, {0.13f, 0.42f, 0.13f}, {0, -0.2f, 0}, kBronze, {}, 8);
        Transform* foot = b.Node(left ? "Foot.L" : "Foot.R", shin, {0, -0.42f, 0})->transform();
        b.Part(foot, K::Box, {0.13f, 0.07f, 0.26f}, {0, -0.02f, 0.05f}, kLeather);
    }
    // Stance: feet apart and turned out a little.
    if (Transform* l = r->Find("Hips/UpperLeg.L")) l->set_localEulerAngles({0, 0, -4});
    if (Transform* rr = r->Find("Hips/UpperLeg.R")) rr->set_localEulerAngles({0, 0, 4});
    b.BakeBones(false);
    // Derives the time offset from the facing: yaw 10 gives 0.1 s and yaw 195 gives 1.95 s.
    root->AddComponent<ShowcaseIdle>()->phase = yaw * 0.01f;
    return root;
}

// Builds a ring of 24 flat segments round the origin, merged into a handful of meshes, then adds
// loose props that keep their own renderers.
void BuildArena(Builder& b) {
    using K = MeshShapeKind;
    const float wallRadius = 14.0f;
    const int segments = 24;
    const float step = 360.0f / static_cast<float>(segments);
    // Side of a 24-sided polygon around a circle of radius 14: 28 * tan(7.5 degrees) is about
    // 3.69. The extra 0.06 makes neighbours overlap so no seam shows.
    const float segWidth = 2.0f * wallRadius * std::tan(Mathf::PI / static_cast<float>(segments)) + 0.06f;

    // Sand floor with a darker ring and a centre mark.
    Builder::Group floor;
    // The sizes are diameters. Centred at -0.1 with thickness 0.2, the floor's top lies at y = 0,
    // where everything else stands.
    floor.Add(K::Cylinder, {2.0f * wallRadius, 0.2f, 2.0f * wallRadius}, {0, -0.1f, 0}, {}, kSand, segments);
    // The tops are stacked at 0, 0.015 and 0.025 so that no two surfaces coincide and flicker. The
    // dark ring is what shows between radius 3.1 and 3.5.
    floor.Add(K::Cylinder, {7.0f, 0.02f, 7.0f}, {0, 0.005f, 3.0f}, {}, kSandDark, 16);
    floor.Add(K::Cylinder, {6.2f, 0.03f, 6.2f}, {0, 0.01f, 3.0f}, {}, kSand, 16);
    b.Bake("ArenaFloor", floor, false);

    Builder::Group walls, stands, crowd;
    // A fixed seed gives the same crowd on each run. Adding or removing a draw changes every
    // spectator after it.
    Rng rng(7);
    // Seven entries; the bound in the rng.Range call below has to follow this count.
    const Color crowdColors[] = {kRed, kBlue, kGold, {0.35f, 0.55f, 0.30f}, {0.85f, 0.85f, 0.80f},
                                 {0.55f, 0.30f, 0.55f}, {0.90f, 0.50f, 0.20f}};
    for (int i = 0; i < segments; ++i) {
        const float yaw = step * static_cast<float>(i);
        const Quaternion q = Quaternion::Euler(0.0f, yaw, 0.0f);
        // Points from the centre to the middle of the segment: segment 0 faces +z, segment 6 at 90
        // degrees faces +x.
        const Vector3 outward = q * Vec3::forward;
        // Centred 0.4 beyond the radius with a depth of 0.8, so the inner face lies exactly at 14.
        walls.Add(K::Box, {segWidth, 3.0f, 0.8f}, outward * (wallRadius + 0.4f) + Vector3(0, 1.5f, 0), q, kTerracotta);
        walls.Add(K::Box, {segWidth, 0.25f, 1.0f}, outward * (wallRadius + 0.4f) + Vector3(0, 3.12f, 0), q, kCream);
        // Merlons on the cap.
        const Vector3 side = q * Vec3::right;
        // One on either side of the segment's middle. Their undersides at 3.225 sink a little into
        // the cap, whose top is at 3.245.
        for (float s : {-0.3f, 0.3f})
            walls.Add(K::Box, {0.9f, 0.45f, 0.5f},
                      outward * (wallRadius + 0.7f) + side * (s * segWidth) + Vector3(0, 3.45f, 0), q, kCream);
        // Eight columns, each turned half a step further so that it covers the joint between two
        // segments: for i = 3 that is 52.5 degrees.
        if (i % 3 == 0) {
            const Quaternion qp = Quaternion::Euler(0.0f, yaw + step * 0.5f, 0.0f);
            const Vector3 at = qp * Vec3::forward * (wallRadius + 0.1f);
            walls.Add(K::Cylinder, {1.0f, 4.2f, 1.0f}, at + Vector3(0, 2.1f, 0), qp, kCream, 10);
            walls.Add(K::Box, {1.3f, 0.3f, 1.3f}, at + Vector3(0, 4.35f, 0), qp, kStone);
        }
        if (i % 2 == 1) {
            // Banners on the inner face, red with a gold hem.
            const Vector3 face = outward * (wallRadius - 0.03f);
            // The cloth spans radius 13.945 to 13.995, just in front of the wall face at 14. The
            // hem is slightly thicker so that it stands out from the cloth.
            walls.Add(K::Box, {1.1f, 1.9f, 0.05f}, face + Vector3(0, 1.85f, 0), q, kRed);
            walls.Add(K::Box, {1.1f, 0.18f, 0.06f}, face + Vector3(0, 0.95f, 0), q, kGold);
        }
        // Stepped stands behind the wall, each tier a little higher and further out.
        for (int t = 0; t < 4; ++t) {
            // Tiers are 1.5 apart and 1.5 deep, so they meet without a gap. The first begins at
            // 14.85, just behind the wall's outer face at 14.8.
            const float rad = wallRadius + 1.6f + 1.5f * static_cast<float>(t);
            const float h = 3.4f + 1.0f * static_cast<float>(t);
            // The width is worked out again for each tier because the ring widens outwards: about
            // 4.19 at the first tier, 5.37 at the fourth.
            const float w = 2.0f * rad * std::tan(Mathf::PI / static_cast<float>(segments)) + 0.08f;
            stands.Add(K::Box, {w, h, 1.5f}, outward * rad + Vector3(0, h * 0.5f, 0), q,
                       (t % 2) ? kStone : kStoneDark);
            // Spectators: a body and a head each, in festival colours.
            for (int k = -1; k <= 1; ++k) {
                // Leaves about one seat in five empty, so roughly 230 of the 288 places are
                // filled.
                if (rng.Value01() < 0.2f) continue;
                const Color c = crowdColors[rng.Range(0, 7)];
                const Vector3 at = outward * (rad + 0.1f) + side * (static_cast<float>(k) * w * 0.3f) +
                                   Vector3(0, h, 0);
                crowd.Add(K::Capsule, {0.5f, 0.9f, 0.5f}, at + Vector3(0, 0.45f, 0), q, c, 6);
                crowd.Add(K::Sphere, {0.34f, 0.34f, 0.34f}, at + Vector3(0, 1.05f, 0), q, kSkin, 6);
            }
        }
    }
    // Three meshes, split so that the crowd can go without shadows while walls and stands cast
    // them.
    b.Bake("ArenaWalls", walls);
    b.Bake("Stands", stands);
    b.Bake("Crowd", crowd, false);

    // Props inside the arena, each its own renderer so they cull and cast on their own.
    b.Prim("Crate", nullptr, K::Box, {1.0f, 1.0f, 1.0f}, {-3.2f, 0.5f, 3.0f}, kWood, {0, 20, 0});
    // Rests on the first crate: its top at 1.0 plus half of this one's 0.8 gives 1.4.
    b.Prim("Crate", nullptr, K::Box, {0.8f, 0.8f, 0.8f}, {-3.0f, 1.4f, 3.1f}, kWood, {0, -10, 0});
    b.Prim("Crate", nullptr, K::Box, {0.9f, 0.9f, 0.9f}, {-4.3f, 0.45f, 3.6f}, kWoodDark, {0, 45, 0});
    b.Prim("Barrel", nullptr, K::Cylinder, {0.8f, 1.1f, 0.8f}, {3.4f, 0.55f, 2.0f}, kWood, {}, 10);
    b.Prim("Barrel", nullptr, K::Cylinder, {0.8f, 1.1f, 0.8f}, {4.3f, 0.55f, 2.6f}, kWoodDark, {}, 10);
    b.Prim("Ramp", nullptr, K::Wedge, {1.6f, 0.8f, 1.8f}, {2.2f, 0.4f, 9.0f}, kStone, {0, 200, 0});
    b.Prim("StoneBall", nullptr, K::Sphere, {0.7f, 0.7f, 0.7f}, {-1.8f, 0.35f, 8.5f}, kStoneDark, {}, 10);
    b.Prim("StoneBall", nullptr, K::Sphere, {0.5f, 0.5f, 0.5f}, {-1.1f, 0.25f, 8.9f}, kStone, {}, 10);
    b.Prim("Spike", nullptr, K::Cone, {0.5f, 0.9f, 0.5f}, {-2.2f, 0.45f, 5.6f}, kIron, {}, 6);
    b.Prim("Spike", nullptr, K::Cone, {0.5f, 0.9f, 0.5f}, {2.6f, 0.45f, 5.2f}, kIron, {}, 6);
    // A straw training dummy on a post.
    Transform* dummy = b.Node("Dummy", nullptr, {-4.8f, 0, 7.5f})->transform();
    b.Part(dummy, K::Cylinder, {0.14f, 1.4f, 0.14f}, {0, 0.7f, 0}, kWoodDark, {}, 6);
    b.Part(dummy, K::Capsule, {0.55f, 0.9f, 0.55f}, {0, 1.35f, 0}, kStraw, {}, 8);
    b.Part(dummy, K::Sphere, {0.36f, 0.36f, 0.36f}, {0, 2.0f, 0}, kStraw, {}, 8);
    // The quarter turn about z makes this the crossbar for the arms.
    b.Part(dummy, K::Cylinder, {0.08f, 1.1f, 0.08f}, {0, 1.55f, 0}, kWoodDark, {0, 0, 90}, 6);
    b.BakeBones();
}

GameObject* BuildBrazier(Builder& b, const Vector3& pos) {
    using K = MeshShapeKind;
    GameObject* root = b.Node("Brazier", nullptr, pos);
    Transform* t = root->transform();
    b.Part(t, K::Cylinder, {0.22f, 1.3f, 0.22f}, {0, 0.65f, 0}, kIron, {}, 6);
    b.Part(t, K::Cone, {0.8f, 0.3f, 0.8f}, {0, 0.15f, 0}, kIron, {}, 6);
    // Turned upside down so the wide end faces up as a bowl. Its rim is at 1.675, which puts the
    // fire's origin at 1.6 just inside.
    b.Part(t, K::Cone, {0.9f, 0.45f, 0.9f}, {0, 1.45f, 0}, kBronze, {180, 0, 0}, 8);
    b.BakeBones();
    GameObject* fire = b.Node("Fire", t, {0, 1.6f, 0});
    auto* ps = fire->AddComponent<ParticleSystem>();
    ps->startLifetime = {0.5f, 0.9f};
    ps->startSpeed = {0.9f, 1.6f};
    ps->startSize = {0.25f, 0.45f};
    ps->startColor = {1.0f, 0.75f, 0.3f, 1.0f};
    // With lifetimes of 0.5 to 0.9 s this keeps about 30 particles alive per fire.
    ps->rateOverTime = 45.0f;
    ps->shapeKind = ParticleShape::Cone;
    ps->shapeRadius = 0.25f;
    ps->shapeAngle = 12.0f;
    ps->gravityModifier = -0.08f;  // hot air rises
    ps->sizeOverLifetimeEnd = 0.2f;
    ps->simulationSpace = ParticleSpace::World;
    ps->colorOverLifetimeEnabled = true;
    ps->colorOverLifetime.colorKeys = {{{1.0f, 0.95f, 0.6f}, 0.0f}, {{1.0f, 0.5f, 0.15f}, 0.45f}, {{0.6f, 0.15f, 0.1f}, 1.0f}};
    // Pairs of alpha and time of life. Alpha is zero at both ends, so particles neither pop in nor
    // vanish abruptly.
    ps->colorOverLifetime.alphaKeys = {{0.0f, 0.0f}, {0.9f, 0.12f}, {0.7f, 0.6f}, {0.0f, 1.0f}};
    ps->additive = true;
    ps->castShadows = false;
    return root;
}

}  // namespace

void BuildShowcase(World& world, ShowcaseAssets& assets) {
    Builder b(world, assets);

    // RenderSettings is global, so it goes back to its defaults first; otherwise values not set
    // below would carry over from an earlier scene.
    RenderSettings = RenderSettingsState{};
    RenderSettings.ambientSkyColor = {0.47f, 0.50f, 0.62f, 1.0f};
    RenderSettings.ambientGroundColor = {0.46f, 0.34f, 0.25f, 1.0f};
    RenderSettings.fogColor = {0.97f, 0.83f, 0.66f, 1.0f};
    // The far wall is about 22.6 from the camera, so the arena stays almost clear and the fog
    // falls on what lies behind it.
    RenderSettings.fogStartDistance = 22.0f;
    RenderSettings.fogEndDistance = 75.0f;
    RenderSettings.shadowDistance = 24.0f;

    GameObject* camObj = b.Node("Main Camera", nullptr, {1.1f, 2.5f, -8.6f});
    camObj->set_tag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 65.0f;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 200.0f;
    // Comes after the placement, since the direction depends on where the camera stands.
    camObj->transform()->LookAt(Vector3(0.1f, 1.7f, 4.0f));

    GameObject* sunObj = b.Node("Sun", nullptr, {0, 10, 0}, {40.0f, 32.0f, 0.0f});
    auto* sun = sunObj->AddComponent<Light>();
    sun->color = {1.0f, 0.90f, 0.74f, 1.0f};
    sun->intensity = 0.78f;
    sun->shadowStrength = 0.8f;

    GameObject* skyObj = b.Node("Sky", nullptr, {0, 0, 0});
    skyObj->AddComponent<Sky>()->cloudiness = 0.55f;
    skyObj->AddComponent<ShowcaseSpin>()->degreesPerSecond = 3.0f;

    BuildArena(b);
    BuildBrazier(b, {-3.6f, 0, 6.2f});
    BuildBrazier(b, {4.2f, 0, 8.0f});

    BuildGladiator(b, "Gladiator", {0.0f, 0.0f, -4.6f}, 10.0f, kRed, kRed, false);
    // A yaw of 195 turns this one back towards the first character, which faces roughly +z.
    GameObject* rival = BuildGladiator(b, "Rival", {0.6f, 0.0f, 6.5f}, 195.0f, kBlue, kGold, true);
    auto* outline = rival->AddComponent<Outline>();
    outline->outlineWidth = 3.0f;
    outline->outlineColor = {1.0f, 0.32f, 0.18f, 1.0f};

    // The aiming arc from the gladiator's sword hand towards the rival, with markers.
    auto disc = std::make_shared<Texture>(32, 32, "marker");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // 15.5 is the middle of 32 pixels, so d is 0 at the centre, 1 at the edge and about
            // 1.41 in the corners.
            const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 15.5f;
            // Opaque up to d = 0.75, then a soft fade to zero at the rim; the clamp keeps the
            // corners at zero.
            const float a = Mathf::Clamp01((1.0f - d) * 4.0f);
            disc->SetPixel(x, y, {1.0f, 1.0f, 1.0f, a});
        }
    disc->Apply();
    // The sprite below holds only a plain pointer to the texture, so the assets must keep it
    // alive.
    assets.textures.push_back(disc);
    auto sprite = std::make_unique<Sprite>();
    sprite->name = "marker";
    sprite->texture = disc.get();
    // 32 pixels at 180 per unit make a marker about 0.18 units wide.
    sprite->pixelsPerUnit = 180.0f;
    const Sprite* spr = sprite.get();
    assets.sprites.push_back(std::move(sprite));

    GameObject* arc = b.Node("AimArc", nullptr, {0, 0, 0});
    auto* line = arc->AddComponent<LineRenderer>();
    // ShowcaseAim takes its point count from the line and fills in the positions, so none are set
    // here.
    line->set_positionCount(20);
    line->startWidth = 0.07f;
    line->endWidth = 0.025f;
    line->colorGradient.colorKeys = {{Color::white(), 0.0f}, {{1.0f, 0.9f, 0.6f}, 1.0f}};
    line->colorGradient.alphaKeys = {{0.9f, 0.0f}, {0.15f, 1.0f}};
    // The gradient fades the line out towards the rival, which needs a blending material rather
    // than the Lit white one.
    line->set_sharedMaterial(b.Mat(Color::white(), ShaderKind::Transparent));
    line->castShadows = false;
    auto* aim = arc->AddComponent<ShowcaseAim>();
    aim->from = {0.35f, 1.35f, -4.2f};
    aim->to = {0.6f, 1.3f, 6.3f};
    aim->lift = 1.5f;
    // The position given here is only a placeholder; ShowcaseAim moves the markers onto the arc in
    // its Update.
    for (int k = 0; k < 5; ++k) {
        GameObject* m = b.Node("Marker", arc->transform(), {0, 0, 0});
        auto* sr = m->AddComponent<SpriteRenderer>();
        sr->sprite = spr;
        sr->color = {1.0f, 0.95f, 0.8f, 0.85f};
        sr->castShadows = false;
        aim->markers.emplace_back(m->transform());
    }
}

}  // namespace steelwind
