// Plain records as one-line JSON, the way the reference engine's JSON utility
// writes them: members named like the fields, in declaration (Reflect) order,
// no blanks; floats in their shortest form (47.5, 0.1), integers as integers,
// enums as numbers, vectors and colours as objects of their components.
// Reading ignores members the type lacks and leaves fields the text lacks as
// they were. References are neither written nor read.
//
//   struct LevelSaveData { int Stars = 0; int Score = 0;
//       void Reflect(sw::Reflector& r) { r("Stars", Stars); r("Score", Score); } };
//   sw::ToJson(LevelSaveData{3, 180}) == R"({"Stars":3,"Score":180})"
#pragma once

#include <string>
#include <string_view>

#include "engine/core/reflect.h"

namespace sw {

using ReflectFn = void (*)(void*, Reflector&);

std::string RecordToJson(const void* record, ReflectFn reflect);
// Reads `text` into `record`. False (with a one-line reason naming the JSON
// pointer when there is one) when the text is not JSON, not an object, or a
// member has the wrong type; the record may then be partly read.
bool RecordFromJson(std::string_view text, void* record, ReflectFn reflect, std::string* error = nullptr);

template <class T>
std::string ToJson(const T& record) {
    return RecordToJson(&record, [](void* p, Reflector& r) { static_cast<T*>(p)->Reflect(r); });
}

template <class T>
bool FromJson(std::string_view text, T& record, std::string* error = nullptr) {
    return RecordFromJson(
        text, &record, [](void* p, Reflector& r) { static_cast<T*>(p)->Reflect(r); }, error);
}

}  // namespace sw
