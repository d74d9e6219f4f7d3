// Reflected fields <-> JSON. The content loader reads component and asset
// fields through FieldReader (with references resolved by the loader); saved
// records are read with the same reader and written with WriteFields.
//
// Authored forms, by field kind:
//   bool true/false; integers (range-checked for the C++ type); numbers;
//   strings; Vector2/Vector3 [x, y(, z)] or {"x":..}; Quaternion as Euler
//   degrees [x, y, z] or {"x","y","z","w"}; Color [r, g, b(, a)], {"r":..} or
//   "#rrggbb(aa)"; enums by name; lists as arrays; records as objects (members
//   that are absent keep their values); references as the loader defines.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/json_text.h"
#include "engine/core/reflect.h"

namespace sw {

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void Error(const std::string& pointer, std::string message) = 0;
};

// Sets reference fields (objects, components, assets) from their JSON form.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // Reports at `pointer` and returns false when the value names nothing usable.
    virtual bool Resolve(const Json& value, void* field, const FieldType& type, const std::string& pointer,
                         ErrorSink& errors) = 0;
};

struct FieldReadOptions {
    // Content: references by path or id. Null: reference fields are left alone
    // and their members ignored (saved records hold no references).
    RefResolver* refs = nullptr;
    // Content reports members a type lacks (a typo); saved records ignore them.
    bool unknownMembersAreErrors = true;
    // Saved records hold enums as numbers; content names them.
    bool enumsAsNumbers = false;
    // Lists and records nested deeper than this are refused.
    int maxDepth = 32;
    // Longer lists are refused (a broken or hostile file must not eat the memory).
    size_t maxListLength = 100000;
};

class FieldReader {
public:
    FieldReader(ErrorSink& errors, const FieldReadOptions& options) : errors_(errors), options_(options) {}

    // Reads one value into a field. On a mismatch it reports at `pointer` and
    // leaves the field as it was; returns false when anything was reported.
    bool ReadValue(const Json& value, void* field, const FieldType& type, std::string& pointer);
    // Reads the members of `object` into `fields` by name. Members named in
    // `skip` belong to the caller. `owner` names the type in messages.
    bool ReadMembers(const Json& object, const std::vector<FieldEntry>& fields, std::string& pointer,
                     std::initializer_list<std::string_view> skip, std::string_view owner);

private:
    bool Fail(const std::string& pointer, std::string_view expected, const Json& got);
    bool ReadInt(const Json& v, void* field, const FieldType& type, const std::string& pointer);
    bool ReadNumber(const Json& v, double& out, const std::string& pointer, bool asFloat);
    bool ReadFloats(const Json& v, float* out, int count, int required, const char* names,
                    std::string_view expected, std::string& pointer);
    bool ReadEnum(const Json& v, void* field, const FieldType& type, const std::string& pointer);

    ErrorSink& errors_;
    FieldReadOptions options_;
    int depth_ = 0;
};

// Writes reflected fields as one JSON object, members in Reflect order.
// Reference fields are left out; enums are numbers; vectors, quaternions and
// colours are objects of their components; non-finite numbers become 0.
Json WriteFields(const std::vector<FieldEntry>& fields);

// Names of the fields, for "unknown field" messages ("_speed, _target").
std::string FieldNames(const std::vector<FieldEntry>& fields,
                       std::initializer_list<std::string_view> extra = {});

}  // namespace sw

namespace sw {
// The value of an integer, float, double or enum field as a double; false for other kinds.
bool FieldAsNumber(const void* field, const FieldType& type, double& out);
}  // namespace sw
