/*
 * Turns parsed JSON into clips and skeletons, and creates a skeleton's bones under a Transform.
 * For a clip the order matters: keys are read first, then the length is checked against the last
 * key, and events are checked against the final length. A skeleton keeps a bone only if its parent
 * was accepted earlier, and the building step relies on that order to find each parent. Faults are
 * reported through the context and usually cost only the piece concerned; null is returned when
 * nothing usable is left.
 */
#include "engine/anim/json_reader.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace sw::anim_detail {
namespace {

// ---------------------------------------------------------------- clips

bool ReadWrap(const Json& v, const std::string& ptr, const Ctx& ctx, WrapMode& out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The comma operator assigns `out` and then yields true. On failure `out` is left
        // untouched.
        if (s == "once") return out = WrapMode::Once, true;
        if (s == "loop") return out = WrapMode::Loop, true;
        if (s == "hold") return out = WrapMode::Hold, true;
    }
    ctx.Expected(ptr, "\"once\", \"loop\" or \"hold\"", v);
    return false;
}

// Adds the usable keys of one bone to the clip. A key with a bad time is dropped whole, while a
// bad channel value loses only that channel, so "pos" can survive a faulty "rot".
void ReadBoneKeys(AnimationClip& clip, const std::string& path, const Json& keys, const std::string& ptr,
                  const Ctx& ctx) {
    if (!keys.is_array() || keys.empty()) {
        ctx.Expected(ptr, "a non-empty array of keys", keys);
        return;
    }
    // -1 stands for no accepted time yet. Accepted times are 0 or more, so a first key at t = 0
    // passes the `time <= lastTime` test, and the sign also picks the wording of the error.
    float lastTime = -1.0f;
    bool haveEuler = false;
    Vector3 lastEuler{0.0f};
    for (size_t i = 0; i < keys.size(); ++i) {
        const Json& k = keys[i];
        const std::string kp = Ptr(ptr, i);
        if (!k.is_object()) {
            ctx.Expected(kp, "a key object like {\"t\": 0, \"rot\": [0, 0, 0]}", k);
            continue;
        }
        const int unknown = CheckMembers(k, kp, {"t", "rot", "quat", "pos", "scale"}, ctx);
        const Json* t = Member(k, "t");
        float time = 0.0f;
        if (!t) {
            ctx.Error(kp, "expected a \"t\" member (seconds)");
            continue;
        }
        if (!ReadNumber(*t, Ptr(kp, "t"), ctx, time, "a time in seconds")) continue;
        if (time < 0.0f || time <= lastTime) {
            ctx.Expected(Ptr(kp, "t"),
                         lastTime < 0.0f ? std::string("a time of 0 or more")
                                         : "a time after the previous key's " + Json(lastTime).dump(),
                         *t);
            continue;
        }
        // The time counts as used even if the key's values are refused below. After times 0 and 1,
        // a key at 0.5 is rejected whether or not the key at 1 stored anything.
        lastTime = time;
        bool any = false;
        const Json* rot = Member(k, "rot");
        const Json* quat = Member(k, "quat");
        // The quaternion is read only in the branch without "rot", so it is not a fallback when
        // "rot" is unreadable.
        if (rot && quat) ctx.Error(kp, "expected either \"rot\" or \"quat\", not both; \"quat\" ignored");
        if (rot) {
            Vector3 e;
            if (ReadVec3(*rot, Ptr(kp, "rot"), ctx, e)) {
                any = true;
                // The difference is taken on the raw angles without wrapping: from 350 to 10
                // counts as 340 and is refused, although the short way is 20. A refused key does
                // not become `lastEuler`, so in 0, 200, 90 the 200 is dropped and 90 is compared
                // with 0.
                const Vector3 turn = glm::abs(e - lastEuler);
                if (haveEuler && (turn.x >= 180.0f || turn.y >= 180.0f || turn.z >= 180.0f)) {
                    ctx.Expected(
                        Ptr(kp, "rot"),
                        "less than 180 degrees about each axis from the previous key (add a key between)",
                        *rot);
                } else {
                    clip.AddEulerKey(path, time, e);
                    lastEuler = e;
                    haveEuler = true;
                }
            }
        } else if (quat) {
            const Json& q = *quat;
            if (!q.is_array() || q.size() != 4 ||
                !std::all_of(q.begin(), q.end(), [](const Json& x) { return x.is_number(); })) {
                ctx.Expected(Ptr(kp, "quat"), "an array of 4 numbers [x, y, z, w]", q);
            } else {
                Quaternion value{q[0].get<float>(), q[1].get<float>(), q[2].get<float>(), q[3].get<float>()};
                // The dot product is the squared length, so this refuses lengths below 0.0001,
                // which give no usable direction for a rotation.
                if (Quaternion::Dot(value, value) < 1e-8f) {
                    ctx.Expected(Ptr(kp, "quat"), "a non-zero quaternion", q);
                } else {
                    clip.AddRotationKey(path, time, value);
                    any = true;
                    // There are no Euler angles to measure from after a quaternion key, so the
                    // next "rot" key skips the turn check.
                    haveEuler = false;
                }
            }
        }
        if (const Json* pos = Member(k, "pos")) {
            Vector3 p;
            if (ReadVec3(*pos, Ptr(kp, "pos"), ctx, p)) {
                clip.AddPositionKey(path, time, p);
                any = true;
            }
        }
        if (const Json* scale = Member(k, "scale")) {
            Vector3 s;
            // One number scales all axes alike: 2 becomes (2, 2, 2).
            if (scale->is_number()) {
                s = Vector3(scale->get<float>());
                clip.AddScaleKey(path, time, s);
                any = true;
            } else if (ReadVec3(*scale, Ptr(kp, "scale"), ctx, s)) {
                clip.AddScaleKey(path, time, s);
                any = true;
            }
        }
        // Meant for a key such as {"t": 1} that names no channel at all. When a channel is present
        // but bad, or CheckMembers counted an unknown member, this second message is held back.
        if (!any && !unknown && !rot && !quat && !Member(k, "pos") && !Member(k, "scale"))
            ctx.Error(kp, "expected \"rot\", \"quat\", \"pos\" or \"scale\" in the key");
    }
}

// Fewer than two keys count as matching, since a single value cannot jump; the size test also
// keeps front() and back() off an empty vector.
template <class T, class Eq>
bool EndsMatch(const std::vector<Keyframe<T>>& keys, Eq eq) {
    return keys.size() < 2 || eq(keys.front().value, keys.back().value);
}

}  // namespace

// Returns null only when the document is not an object, has no usable name, or ends up without a
// positive length. Other faults leave a clip made of the parts that could be read.
std::unique_ptr<AnimationClip> ClipFromJson(const Json& doc, const Ctx& ctx) {
    if (!doc.is_object()) {
        ctx.Expected("", "an object at the top level", doc);
        return nullptr;
    }
    std::string name;
    if (!ReadName(doc, "clip", ctx, name)) return nullptr;
    CheckMembers(doc, "", {"clip", "description", "skeleton", "wrap", "length", "bones", "events"}, ctx);
    auto clip = std::make_unique<AnimationClip>(name);
    if (const Json* d = Member(doc, "description")) ReadString(*d, "/description", ctx, clip->description);
    if (const Json* sk = Member(doc, "skeleton")) ReadString(*sk, "/skeleton", ctx, clip->skeleton);
    if (const Json* w = Member(doc, "wrap")) {
        WrapMode mode = WrapMode::Once;
        if (ReadWrap(*w, "/wrap", ctx, mode)) clip->set_wrapMode(mode);
    }
    const Json* bones = Member(doc, "bones");
    if (!bones) {
        ctx.Error("", "expected a \"bones\" member (bone path -> keys)");
    } else if (!bones->is_object()) {
        ctx.Expected("/bones", "an object of bone path -> keys", *bones);
    } else {
        for (auto it = bones->begin(); it != bones->end(); ++it)
            ReadBoneKeys(*clip, it.key(), it.value(), Ptr("/bones", it.key()), ctx);
    }
    // Must be taken after all bones are read, as it is the lower limit for an explicit length.
    // With a last key at 1.2, a "length" of 2.4 is accepted, while 1.0 is reported and the clip
    // keeps 1.2.
    const float lastKey = clip->length();
    if (const Json* len = Member(doc, "length")) {
        float l = 0.0f;
        if (ReadNumber(*len, "/length", ctx, l, "a length in seconds")) {
            if (l < lastKey || l <= 0.0f)
                ctx.Expected("/length",
                             "a positive length of at least the last key's time " + Json(lastKey).dump(),
                             *len);
            else
                clip->set_length(l);
        }
    }
    // Checked after "length" has been applied, so a pose with a single key at t = 0 is valid once
    // it is given an explicit length.
    if (clip->length() <= 0.0f) {
        ctx.Error("", "the clip has no length: give \"length\" or keys after t = 0");
        return nullptr;
    }
    if (const Json* events = Member(doc, "events")) {
        if (!events->is_array()) {
            ctx.Expected("/events", "an array of events", *events);
        } else {
            for (size_t i = 0; i < events->size(); ++i) {
                const Json& e = (*events)[i];
                const std::string ep = Ptr("/events", i);
                if (!e.is_object()) {
                    ctx.Expected(ep, "an event object like {\"t\": 1, \"fn\": \"Name\"}", e);
                    continue;
                }
                CheckMembers(e, ep, {"t", "fn", "string", "float", "int"}, ctx);
                AnimationEvent ev;
                const Json* t = Member(e, "t");
                const Json* fn = Member(e, "fn");
                if (!t || !fn) {
                    ctx.Error(ep, "expected \"t\" (seconds) and \"fn\" (the function's name)");
                    continue;
                }
                if (!ReadNumber(*t, Ptr(ep, "t"), ctx, ev.time, "a time in seconds")) continue;
                // Both ends are allowed: in a clip of 2.4 seconds an event at 2.4 passes and one
                // at 2.5 is dropped.
                if (ev.time < 0.0f || ev.time > clip->length()) {
                    ctx.Expected(Ptr(ep, "t"),
                                 "a time within the clip (0 to " + Json(clip->length()).dump() + ")", *t);
                    continue;
                }
                if (!fn->is_string() || fn->get<std::string>().empty()) {
                    ctx.Expected(Ptr(ep, "fn"), "a function name", *fn);
                    continue;
                }
                ev.functionName = fn->get<std::string>();
                // The parameters are optional. A wrong type here is reported but the event is
                // still added, unlike a bad "t" or "fn", which drops it.
                if (const Json* s = Member(e, "string"))
                    ReadString(*s, Ptr(ep, "string"), ctx, ev.stringParameter);
                if (const Json* f = Member(e, "float"))
                    ReadNumber(*f, Ptr(ep, "float"), ctx, ev.floatParameter);
                if (const Json* n = Member(e, "int")) {
                    if (n->is_number_integer())
                        ev.intParameter = n->get<int>();
                    else
                        ctx.Expected(Ptr(ep, "int"), "an integer", *n);
                }
                clip->AddEvent(std::move(ev));
            }
        }
    }
    if (clip->loop()) {
        // Not an error: a clip may loop on purpose with a jump; but it usually shows a typo.
        auto near3 = [](const Vector3& a, const Vector3& b) { return Vec3::Distance(a, b) < 1e-3f; };
        // q and -q describe the same rotation, hence the absolute value. For unit quaternions the
        // limit allows a difference of about half a degree.
        auto nearQ = [](const Quaternion& a, const Quaternion& b) {
            return std::fabs(Quaternion::Dot(a, b)) > 0.99999f;
        };
        // Goes straight to the log and not through the context, so a jump does not make the load
        // count as failed. A bone gets one warning however many of its channels differ.
        for (const BoneCurve& c : clip->curves())
            if (!EndsMatch(c.position, near3) || !EndsMatch(c.rotation, nearQ) || !EndsMatch(c.scale, near3))
                Log::Warning(ctx.file + ": " + Ptr("/bones", c.path) +
                             ": the first and last keys differ, so the looping clip jumps at the loop");
    }
    return clip;
}

// ---------------------------------------------------------------- skeletons

std::unique_ptr<AnimationSkeleton> SkeletonFromJson(const Json& doc, const Ctx& ctx) {
    if (!doc.is_object()) {
        ctx.Expected("", "an object at the top level", doc);
        return nullptr;
    }
    auto s = std::make_unique<AnimationSkeleton>();
    if (!ReadName(doc, "skeleton", ctx, s->name)) return nullptr;
    CheckMembers(doc, "", {"skeleton", "description", "bones"}, ctx);
    if (const Json* d = Member(doc, "description")) ReadString(*d, "/description", ctx, s->description);
    // Unlike a clip, which may live on an explicit length alone, a skeleton without a bone object
    // is refused outright.
    const Json* bones = Member(doc, "bones");
    if (!bones || !bones->is_object()) {
        if (bones)
            ctx.Expected("/bones", "an object of bone path -> rest position", *bones);
        else
            ctx.Error("", "expected a \"bones\" member");
        return nullptr;
    }
    for (auto it = bones->begin(); it != bones->end(); ++it) {
        const std::string bp = Ptr("/bones", it.key());
        SkeletonBone b;
        b.path = it.key();
        // An empty path, or a slash at either end, would leave a bone or its parent without a
        // name.
        if (b.path.empty() || b.path.front() == '/' || b.path.back() == '/') {
            ctx.Error(bp, "expected a bone path like \"Hips/Spine\"");
            continue;
        }
        // Testing the direct parent is enough, because that parent passed the same test:
        // "Hips/Spine/Chest" needs "Hips/Spine", which needed "Hips". It follows that refusing a
        // bone also refuses everything below it.
        if (size_t slash = b.path.rfind('/'); slash != std::string::npos) {
            std::string_view parent(b.path.data(), slash);
            if (std::none_of(s->bones.begin(), s->bones.end(),
                             [&](const SkeletonBone& x) { return x.path == parent; })) {
                ctx.Error(bp, "the parent '" + std::string(parent) + "' must be listed before its children");
                continue;
            }
        }
        const Json& v = it.value();
        // In the object form both members are optional and a bad one is only reported. In the
        // short form the value is the position itself, and a bad one drops the bone.
        if (v.is_object()) {
            CheckMembers(v, bp, {"pos", "rot"}, ctx);
            if (const Json* p = Member(v, "pos")) ReadVec3(*p, Ptr(bp, "pos"), ctx, b.localPosition);
            if (const Json* r = Member(v, "rot")) ReadVec3(*r, Ptr(bp, "rot"), ctx, b.localEulerAngles);
        } else if (!ReadVec3(v, bp, ctx, b.localPosition)) {
            continue;
        }
        s->bones.push_back(std::move(b));
    }
    return s;
}

}  // namespace sw::anim_detail

namespace sw {

// Can be run again on the same root: bones that are found keep their current pose, and only
// missing ones are created and posed.
void BuildSkeleton(const AnimationSkeleton& skeleton, Transform* root) {
    if (!root) return;
    World& world = root->world();
    for (const SkeletonBone& b : skeleton.bones) {
        if (root->Find(b.path)) continue;
        size_t slash = b.path.rfind('/');
        // For "Hips/Spine" the slash is at 4, so the parent is "Hips" and the leaf "Spine". A path
        // without a slash hangs directly under the root. The lookup works because parents come
        // earlier in the list and were found or created by then.
        Transform* parent =
            slash == std::string::npos ? root : root->Find(std::string_view(b.path).substr(0, slash));
        // Still possible if the list was not built in parent order or the parent could not be
        // created; the bone is then left out.
        if (!parent) continue;
        std::string leaf = slash == std::string::npos ? b.path : b.path.substr(slash + 1);
        // New bones follow the root's kind, so a template root gets template children.
        GameObject* go = root->gameObject()->isTemplate() ? world.CreateTemplate(leaf, parent)
                                                          : world.CreateGameObject(leaf, parent);
        if (!go) continue;
        go->transform()->set_localPosition(b.localPosition);
        go->transform()->set_localRotation(Quaternion::Euler(b.localEulerAngles));
    }
}

}  // namespace sw
