// Loading animation content from JSON: clips, controllers and skeletons, one
// document per file, told apart by their first-level name member.
//
// Clip ("clip"): keys per bone path; each key sets any of rot (Euler degrees,
// applied z, x, then y), quat [x, y, z, w], pos and scale (3 numbers, or one
// for all axes); a channel's curve is the keys that set it. Keys of a bone come
// in strictly ascending "t" (seconds). Consecutive Euler keys must turn less
// than 180° about every axis (interpolation takes the short way round).
//   {"clip": "Idle", "wrap": "loop", "length": 2.4,
//    "bones": {"Hips/Spine/Chest": [{"t": 0, "rot": [3, 0, 0]}, {"t": 1.2, "rot": [6, 0, 0]}]},
//    "events": [{"t": 2.0, "fn": "StopAnimation", "string": "", "float": 0, "int": 0}]}
// wrap: "once" (default), "loop" or "hold"; length defaults to the last key's
// time. Optional "description" and "skeleton" (the rig the clip is made for).
//
// Controller ("controller"): parameters, then layers (or one layer's members at
// the top level). A state is a clip name or {"clip", "speed", "loop"} (loop
// defaults to the clip's wrap). Conditions: "Taunt" (trigger set / bool true),
// "!Grounded" (bool false), "RandomAttack == 2" (int: == != > <), "Speed > 0.1"
// (float: > <). "from": "Any State" for transitions from any state.
//   {"controller": "enemy",
//    "parameters": {"Taunt": "trigger", "RandomAttack": "int", "Speed": {"type": "float", "default": 1}},
//    "default": "Idle",
//    "states": {"Idle": "Idle", "Taunt": {"clip": "Taunt", "speed": 1.1}},
//    "transitions": [{"from": "Idle", "to": "Taunt", "when": ["Taunt"], "duration": 0.15},
//                    {"from": "Taunt", "to": "Idle", "exitTime": 0.9, "duration": 0.25}]}
// exitTime, duration (seconds, default 0.15) and offset are optional; a
// transition needs conditions or an exit time.
//
// Skeleton ("skeleton"): the rest hierarchy clips are authored for, parents
// first: {"skeleton": "humanoid", "bones": {"Hips": [0, 0.95, 0], "Hips/Spine": {"pos": [0, 0.1, 0], "rot":
// [0, 0, 0]}}}
//
// Every problem is logged as an error "<file>: <JSON pointer>: <what was
// expected>, got <value>" and kept in errors(); the broken piece (a key, a
// transition, a whole file whose top level is unusable) is skipped and loading
// goes on. A state whose clip is missing stays, without a clip.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/core/gameobject.h"

namespace sw {

struct SkeletonBone {
    std::string path;
    Vector3 localPosition{0.0f};
    Vector3 localEulerAngles{0.0f};
};

struct AnimationSkeleton {
    std::string name;
    std::string description;
    std::vector<SkeletonBone> bones;  // parents before children
};

// Creates the skeleton's bones under `root` (keeping any that exist) in their rest pose.
void BuildSkeleton(const AnimationSkeleton& skeleton, Transform* root);

class AnimationLibrary {
public:
    AnimationLibrary() = default;
    AnimationLibrary(AnimationLibrary&&) noexcept = default;
    AnimationLibrary& operator=(AnimationLibrary&&) noexcept = default;

    const AnimationClip* FindClip(std::string_view name) const;
    const AnimatorController* FindController(std::string_view name) const;
    const AnimationSkeleton* FindSkeleton(std::string_view name) const;

    const std::vector<std::unique_ptr<AnimationClip>>& clips() const { return clips_; }
    const std::vector<std::unique_ptr<AnimatorController>>& controllers() const { return controllers_; }
    const std::vector<std::unique_ptr<AnimationSkeleton>>& skeletons() const { return skeletons_; }

    const std::vector<std::string>& errors() const { return errors_; }
    bool ok() const { return errors_.empty(); }

    // Take ownership; a duplicate name is an error naming `file` and the item is dropped.
    const AnimationClip* Add(std::unique_ptr<AnimationClip> clip, std::string_view file);
    const AnimatorController* Add(std::unique_ptr<AnimatorController> controller, std::string_view file);
    const AnimationSkeleton* Add(std::unique_ptr<AnimationSkeleton> skeleton, std::string_view file);
    void AddError(std::string message);  // also logs it

private:
    std::vector<std::unique_ptr<AnimationClip>> clips_;
    std::vector<std::unique_ptr<AnimatorController>> controllers_;
    std::vector<std::unique_ptr<AnimationSkeleton>> skeletons_;
    std::map<std::string, const AnimationClip*, std::less<>> clipsByName_;
    std::map<std::string, const AnimatorController*, std::less<>> controllersByName_;
    std::map<std::string, const AnimationSkeleton*, std::less<>> skeletonsByName_;
    std::vector<std::string> errors_;
};

// Loads every *.json under `dir` (recursively, in path order): clips and
// skeletons first, then controllers, which find their clips by name. File names
// in messages are `dir` joined with the file's relative path.
AnimationLibrary LoadAnimationLibrary(const std::filesystem::path& dir);

// Single documents; `file` names the source in messages, which are appended to
// `errors` and logged. Null when the document is unusable as a whole.
using ClipLookup = std::function<const AnimationClip*(std::string_view)>;
std::unique_ptr<AnimationClip> ParseAnimationClip(std::string_view json, std::string_view file,
                                                  std::vector<std::string>& errors);
std::unique_ptr<AnimatorController> ParseAnimatorController(std::string_view json, std::string_view file,
                                                            const ClipLookup& findClip,
                                                            std::vector<std::string>& errors);
std::unique_ptr<AnimationSkeleton> ParseAnimationSkeleton(std::string_view json, std::string_view file,
                                                          std::vector<std::string>& errors);

}  // namespace sw
