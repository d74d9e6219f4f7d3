// Private to engine/anim: reading JSON documents with error messages that
// name the file and the JSON pointer of the problem, and the document readers
// the loader is made of.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/loader.h"

namespace sw::anim_detail {

using Json = nlohmann::ordered_json;

// Collects the problems of one file.
struct Ctx {
    std::string file;
    // The caller's list, which must outlive this Ctx. Being a reference, it can be appended to
    // from the const methods.
    std::vector<std::string>& errors;

    void Error(const std::string& ptr, const std::string& what) const {
        errors.push_back(ptr.empty() ? file + ": " + what : file + ": " + ptr + ": " + what);
    }
    void Expected(const std::string& ptr, const std::string& what, const Json& got) const {
        // The `replace` handler substitutes invalid UTF-8; the default one would throw while an
        // error is being reported.
        std::string g = got.dump(-1, ' ', false, Json::error_handler_t::replace);
        // Caps the quoted value at 48 bytes: 45 of the text plus the three dots.
        if (g.size() > 48) g = g.substr(0, 45) + "...";
        Error(ptr, "expected " + what + ", got " + g);
    }
};

// Appends one key to a JSON pointer, escaping the two characters that have a meaning there: base
// "/curves" and key "Hips/Spine" give "/curves/Hips~1Spine", which cannot be mistaken for two
// levels.
inline std::string Ptr(const std::string& base, std::string_view key) {
    std::string out = base + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}
inline std::string Ptr(const std::string& base, size_t index) {
    return base + "/" + std::to_string(index);
}

// Null means the key is absent; a member whose value is JSON null still gives a pointer. The
// result points into `obj`, so it is valid only while that document lives unchanged.
inline const Json* Member(const Json& obj, std::string_view key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

inline std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Reports members not in `known`; returns how many there were.
inline int CheckMembers(const Json& obj, const std::string& ptr,
                        std::initializer_list<std::string_view> known, const Ctx& ctx) {
    int unknown = 0;
    // `obj` must be an object, since key() throws on array iterators. Every unknown member is
    // reported, not just the first, in document order because Json is ordered.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) != known.end()) continue;
        ++unknown;
        std::string list;
        for (std::string_view k : known) list += (list.empty() ? "" : ", ") + Quoted(k);
        ctx.Error(Ptr(ptr, it.key()), "unknown member (expected one of " + list + ")");
    }
    return unknown;
}

inline bool ReadNumber(const Json& v, const std::string& ptr, const Ctx& ctx, float& out,
                       const char* what = "a number") {
    // On a mismatch `out` is left untouched, so a default set by the caller survives. Integers
    // count as numbers; booleans and numeric strings do not.
    if (!v.is_number()) {
        ctx.Expected(ptr, what, v);
        return false;
    }
    out = v.get<float>();
    return true;
}

inline bool ReadVec3(const Json& v, const std::string& ptr, const Ctx& ctx, Vector3& out) {
    // The size is tested before indexing, as reading past the end of a const array is undefined.
    // All three elements are checked before `out` is written, so it is never half filled.
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        ctx.Expected(ptr, "an array of 3 numbers", v);
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

inline bool ReadString(const Json& v, const std::string& ptr, const Ctx& ctx, std::string& out,
                       const char* what = "a string") {
    if (!v.is_string()) {
        ctx.Expected(ptr, what, v);
        return false;
    }
    out = v.get<std::string>();
    return true;
}

inline bool ReadName(const Json& doc, std::string_view key, const Ctx& ctx, std::string& out) {
    const Json* v = Member(doc, key);
    if (!v) {
        // A missing member has no location of its own, so the error names only the file; a bad
        // value is reported at its pointer, such as "/name".
        ctx.Error("", "expected a " + Quoted(key) + " member with the name");
        return false;
    }
    // The type test must come first, because get<std::string>() throws on anything but a string.
    if (!v->is_string() || v->get<std::string>().empty()) {
        ctx.Expected(Ptr("", key), "a non-empty name", *v);
        return false;
    }
    out = v->get<std::string>();
    return true;
}

inline std::optional<Json> ParseJson(std::string_view text, const Ctx& ctx) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // Cuts the library's "[json.exception.parse_error.101] " style prefix, leaving the
        // readable part with the position. A message of another shape is kept whole.
        if (size_t close = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        ctx.Error("", "invalid JSON: " + what);
        // An empty optional means failure only; a document that is just `null` parses and returns
        // a Json value.
        return std::nullopt;
    }
}

// The document readers (loader_clips.cpp, loader_controllers.cpp).
std::unique_ptr<AnimationClip> ClipFromJson(const Json& doc, const Ctx& ctx);
std::unique_ptr<AnimationSkeleton> SkeletonFromJson(const Json& doc, const Ctx& ctx);
std::unique_ptr<AnimatorController> ControllerFromJson(const Json& doc, const ClipLookup& findClip,
                                                       const Ctx& ctx);

}  // namespace sw::anim_detail
