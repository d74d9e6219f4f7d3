/*
 * Reads animation JSON, either one document at a time or a whole directory, and keeps the results
 * in a library that owns them and finds them by name. A directory load parses the files in sorted
 * order and stores clips and skeletons at once, but holds controllers back until every file has
 * been read, because their states look clips up by name. Problems are collected in a string
 * vector: the single-document functions log what they added to it, while the directory load moves
 * it into the library, which logs each entry.
 */
#include "engine/anim/loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/anim/animation_system.h"
#include "engine/anim/json_reader.h"
#include "engine/core/log.h"

namespace sw {
namespace {

using namespace anim_detail;

// Logs only the entries from index `from` on, so messages the caller already had are not logged
// twice. With 3 errors before a parse and 5 after it, entries 3 and 4 are logged.
void LogNew(const std::vector<std::string>& errors, size_t from) {
    for (size_t i = from; i < errors.size(); ++i) Log::Error(errors[i]);
}

}  // namespace

// A null result means the text did not parse or the clip was refused as a whole. A non-null clip
// can still come with new errors, so compare the size of `errors` to detect skipped pieces.
std::unique_ptr<AnimationClip> ParseAnimationClip(std::string_view json, std::string_view file,
                                                  std::vector<std::string>& errors) {
    const size_t before = errors.size();
    Ctx ctx{std::string(file), errors};
    std::unique_ptr<AnimationClip> out;
    if (auto doc = ParseJson(json, ctx)) out = ClipFromJson(*doc, ctx);
    LogNew(errors, before);
    return out;
}

// An empty `findClip` is accepted: each state that names a clip is then reported and kept without
// one.
std::unique_ptr<AnimatorController> ParseAnimatorController(std::string_view json, std::string_view file,
                                                            const ClipLookup& findClip,
                                                            std::vector<std::string>& errors) {
    const size_t before = errors.size();
    Ctx ctx{std::string(file), errors};
    std::unique_ptr<AnimatorController> out;
    if (auto doc = ParseJson(json, ctx)) out = ControllerFromJson(*doc, findClip, ctx);
    LogNew(errors, before);
    return out;
}

std::unique_ptr<AnimationSkeleton> ParseAnimationSkeleton(std::string_view json, std::string_view file,
                                                          std::vector<std::string>& errors) {
    const size_t before = errors.size();
    Ctx ctx{std::string(file), errors};
    std::unique_ptr<AnimationSkeleton> out;
    if (auto doc = ParseJson(json, ctx)) out = SkeletonFromJson(*doc, ctx);
    LogNew(errors, before);
    return out;
}

// The maps compare with std::less<>, so the string_view is looked up without building a
// std::string.
const AnimationClip* AnimationLibrary::FindClip(std::string_view name) const {
    auto it = clipsByName_.find(name);
    return it == clipsByName_.end() ? nullptr : it->second;
}
const AnimatorController* AnimationLibrary::FindController(std::string_view name) const {
    auto it = controllersByName_.find(name);
    return it == controllersByName_.end() ? nullptr : it->second;
}
const AnimationSkeleton* AnimationLibrary::FindSkeleton(std::string_view name) const {
    auto it = skeletonsByName_.find(name);
    return it == skeletonsByName_.end() ? nullptr : it->second;
}

void AnimationLibrary::AddError(std::string message) {
    Log::Error(message);
    errors_.push_back(std::move(message));
}

// Null is let through quietly so that a parser's result can be passed straight in. On a duplicate
// name the first item stays. The raw pointer in the map survives growth of the vector, since only
// the unique_ptr moves and not the clip.
const AnimationClip* AnimationLibrary::Add(std::unique_ptr<AnimationClip> clip, std::string_view file) {
    if (!clip) return nullptr;
    if (FindClip(clip->name())) {
        AddError(std::string(file) + ": /clip: a clip named '" + clip->name() + "' is already loaded");
        return nullptr;
    }
    const AnimationClip* raw = clip.get();
    clipsByName_.emplace(clip->name(), raw);
    clips_.push_back(std::move(clip));
    return raw;
}

const AnimatorController* AnimationLibrary::Add(std::unique_ptr<AnimatorController> c,
                                                std::string_view file) {
    if (!c) return nullptr;
    if (FindController(c->name())) {
        AddError(std::string(file) + ": /controller: a controller named '" + c->name() +
                 "' is already loaded");
        return nullptr;
    }
    const AnimatorController* raw = c.get();
    controllersByName_.emplace(c->name(), raw);
    controllers_.push_back(std::move(c));
    return raw;
}

const AnimationSkeleton* AnimationLibrary::Add(std::unique_ptr<AnimationSkeleton> s, std::string_view file) {
    if (!s) return nullptr;
    if (FindSkeleton(s->name)) {
        AddError(std::string(file) + ": /skeleton: a skeleton named '" + s->name + "' is already loaded");
        return nullptr;
    }
    const AnimationSkeleton* raw = s.get();
    skeletonsByName_.emplace(s->name, raw);
    skeletons_.push_back(std::move(s));
    return raw;
}

AnimationLibrary LoadAnimationLibrary(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    RegisterAnimationComponents();
    AnimationLibrary lib;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        lib.AddError(dir.generic_string() + ": no such directory");
        return lib;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    if (ec) lib.AddError(dir.generic_string() + ": cannot list the directory: " + ec.message());
    // Directory iteration has no specified order. Sorting makes the load repeatable and decides
    // which of two items with the same name is kept.
    std::sort(files.begin(), files.end());

    struct Doc {
        std::string file;
        Json json;
    };
    std::vector<Doc> controllers;
    std::vector<std::string> errors;
    // Clearing after the move keeps one file's messages from being reported again with the next
    // file.
    auto flush = [&] {
        for (std::string& e : errors) lib.AddError(std::move(e));
        errors.clear();
    };
    for (const fs::path& p : files) {
        const std::string label = p.generic_string();
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            lib.AddError(label + ": cannot read the file");
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        Ctx ctx{label, errors};
        std::optional<Json> doc = ParseJson(text.str(), ctx);
        // "clip" must be tested before "skeleton", because a clip document may also carry a
        // "skeleton" member naming its rig.
        if (doc && doc->is_object() && doc->contains("clip")) {
            lib.Add(ClipFromJson(*doc, ctx), label);
        } else if (doc && doc->is_object() && doc->contains("skeleton")) {
            lib.Add(SkeletonFromJson(*doc, ctx), label);
        } else if (doc && doc->is_object() && doc->contains("controller")) {
            controllers.push_back({label, std::move(*doc)});
        } else if (doc) {
            ctx.Error("", "expected an object with a \"clip\", \"controller\" or \"skeleton\" member");
        }
        // A duplicate-name error from Add reaches the library before this call, so it precedes the
        // file's other messages.
        flush();
    }
    const ClipLookup find = [&lib](std::string_view n) { return lib.FindClip(n); };
    for (const Doc& d : controllers) {
        Ctx ctx{d.file, errors};
        lib.Add(ControllerFromJson(d.json, find, ctx), d.file);
        flush();
    }
    return lib;
}

}  // namespace sw
