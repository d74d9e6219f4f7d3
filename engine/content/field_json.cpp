/*
 * Converts reflected fields to JSON and back by switching on each field's kind. Writing goes from
 * WriteFields to WriteValue, reading from ReadMembers to ReadValue, and both pairs call each other
 * again for records, while lists recurse within the value functions. The reader reports a mismatch
 * to the error sink and goes on with the neighbouring members, so one pass can collect several
 * errors. Nested reads share the depth counter and the pointer string that says where in the
 * document an error lies.
 */
#include "engine/content/field_json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace sw {
namespace {

enum class IntWidth { I32, I64, U32 };

// Integer fields share one kind, so the width comes from comparing the type's name with those of
// int64_t and uint32_t; everything else counts as plain int. The casts in the reader, the writer
// and FieldAsNumber depend on this answer, so a further integer type needs its own case here and
// in those switches.
IntWidth WidthOf(const FieldType& t) {
    if (std::strcmp(t.name, typeid(int64_t).name()) == 0) return IntWidth::I64;
    if (std::strcmp(t.name, typeid(uint32_t).name()) == 0) return IntWidth::U32;
    return IntWidth::I32;
}

// DescribeJson says just "an array", which explains little when the length is what was wrong, so
// the count is added: "an array of 2".
std::string Got(const Json& v) {
    std::string s = DescribeJson(v);
    if (v.is_array()) s += " of " + std::to_string(v.size());
    return s;
}

bool IsReference(FieldKind k) {
    return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef || k == FieldKind::AssetRef;
}

bool Contains(std::initializer_list<std::string_view> list, std::string_view s) {
    for (std::string_view x : list)
        if (x == s) return true;
    return false;
}

std::string EnumChoices(const EnumInfo& info) {
    std::string s;
    size_t n = 0;
    for (const auto& [name, value] : info.values) {
        // Tested before a name is added, so 12 choices are listed in full and 13 become 12 names
        // followed by ", ...".
        if (n == 12) {
            s += ", ...";
            break;
        }
        if (n++) s += ", ";
        s += Quote(name);
    }
    return s;
}

Json FloatsToJson(const float* v, const char* names, int count) {
    Json o = Json::object();
    for (int i = 0; i < count; ++i) {
        // FloatToJson passes NaN and infinity on, and the writer would turn them into null, which
        // the reader refuses as a number. Zero can be read back.
        float f = std::isfinite(v[i]) ? v[i] : 0.0f;
        o[std::string(1, names[i])] = FloatToJson(f);
    }
    return o;
}

// Returns false, with `out` untouched, when the field has no written form: references and lists of
// references. Callers then leave the member out.
bool WriteValue(const void* field, const FieldType& type, Json& out) {
    switch (type.kind) {
        case FieldKind::Bool:
            out = *static_cast<const bool*>(field);
            return true;
        case FieldKind::Int:
            switch (WidthOf(type)) {
                case IntWidth::I64:
                    out = *static_cast<const int64_t*>(field);
                    break;
                case IntWidth::U32:
                    out = *static_cast<const uint32_t*>(field);
                    break;
                case IntWidth::I32:
                    out = *static_cast<const int*>(field);
                    break;
            }
            return true;
        case FieldKind::Float: {
            float f = *static_cast<const float*>(field);
            out = FloatToJson(std::isfinite(f) ? f : 0.0f);
            return true;
        }
        case FieldKind::Double: {
            double d = *static_cast<const double*>(field);
            out = std::isfinite(d) ? d : 0.0;
            return true;
        }
        case FieldKind::String:
            out = *static_cast<const std::string*>(field);
            return true;
        case FieldKind::Vector2:
            out = FloatsToJson(&static_cast<const Vector2*>(field)->x, "xy", 2);
            return true;
        case FieldKind::Vector3:
            out = FloatsToJson(&static_cast<const Vector3*>(field)->x, "xyz", 3);
            return true;
        case FieldKind::Quaternion:
            out = FloatsToJson(&static_cast<const Quaternion*>(field)->x, "xyzw", 4);
            return true;
        case FieldKind::Color:
            out = FloatsToJson(&static_cast<const Color*>(field)->r, "rgba", 4);
            return true;
        case FieldKind::Enum:
            // Always the number, so reading it back needs enumsAsNumbers; without that option the
            // reader takes names alone.
            out = type.getEnum(field);
            return true;
        case FieldKind::List: {
            // Decided before the array is made, so a list of references is left out whole instead
            // of appearing as an empty list.
            if (IsReference(type.element->kind)) return false;
            out = Json::array();
            // The list accessor is given a mutable pointer, but each element goes back into
            // WriteValue as const.
            void* list = const_cast<void*>(field);
            size_t n = type.listSize(field);
            for (size_t i = 0; i < n; ++i) {
                Json e;
                if (WriteValue(type.listAt(list, i), *type.element, e)) out.push_back(std::move(e));
            }
            return true;
        }
        case FieldKind::Struct: {
            FieldCollector c;
            // Reflect fills the collector with entries for this record's own members, and
            // WriteFields then writes them like top-level fields, which allows records within
            // records.
            type.reflect(const_cast<void*>(field), c);
            out = WriteFields(c.fields);
            return true;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            return false;
    }
    return false;
}

}  // namespace

// Returns false every time, so a caller can report and give up in one statement.
bool FieldReader::Fail(const std::string& pointer, std::string_view expected, const Json& got) {
    errors_.Error(pointer, std::string(expected) + ", got " + Got(got));
    return false;
}

// Assigns `out` only once all checks have passed. `asFloat` narrows the accepted range: 1e39 is
// refused for a float field but is fine for a double.
bool FieldReader::ReadNumber(const Json& v, double& out, const std::string& pointer, bool asFloat) {
    if (!v.is_number()) return Fail(pointer, "expected a number", v);
    double d = v.get<double>();
    // Halfway between FLT_MAX and the next power of two: below it a double still rounds to a finite float.
    constexpr double kFloatLimit = 0x1.ffffffp127;
    if (!std::isfinite(d) || (asFloat && !(std::fabs(d) < kFloatLimit)))
        return Fail(pointer, asFloat ? "expected a number within float range" : "expected a finite number",
                    v);
    out = d;
    return true;
}

// Works in two steps: bring the value into an int64, noting in fits64 whether it fitted, then
// check it against the field's own width. When it did not fit, n is a meaningless 0, so each case
// below must test fits64 first.
bool FieldReader::ReadInt(const Json& v, void* field, const FieldType& type, const std::string& pointer) {
    IntWidth w = WidthOf(type);
    // Every value goes through int64 first; unsigned values above its range only fit nothing we hold.
    int64_t n = 0;
    bool fits64 = true;
    // Has to come before the signed test, because the library's is_number_integer is true for
    // unsigned values as well. Taken as signed, 9223372036854775808 would wrap to a negative
    // number.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        fits64 = u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        n = fits64 ? static_cast<int64_t>(u) : 0;
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // Numbers written with a point or exponent pass if they are whole: 1e3 reads as 1000, 2.5
        // is refused.
        if (!std::isfinite(d) || std::floor(d) != d) return Fail(pointer, "expected an integer", v);
        // The upper bound is strict because the largest int64 has no exact double; it would round
        // up to 2^63, and casting that to int64 is undefined.
        fits64 = d >= -9223372036854775808.0 && d < 9223372036854775808.0;
        n = fits64 ? static_cast<int64_t>(d) : 0;
    } else {
        return Fail(pointer, "expected an integer", v);
    }
    switch (w) {
        case IntWidth::I64:
            if (!fits64)
                return Fail(pointer, "expected an integer from -9223372036854775808 to 9223372036854775807",
                            v);
            *static_cast<int64_t*>(field) = n;
            return true;
        case IntWidth::U32:
            // The sign is tested before the cast, which would otherwise turn -1 into 4294967295.
            // The unsigned limit widens to int64 here, so the comparison stays signed.
            if (!fits64 || n < 0 || n > std::numeric_limits<uint32_t>::max())
                return Fail(pointer, "expected an integer from 0 to 4294967295", v);
            *static_cast<uint32_t*>(field) = static_cast<uint32_t>(n);
            return true;
        case IntWidth::I32:
            if (!fits64 || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                return Fail(pointer, "expected an integer from -2147483648 to 2147483647", v);
            *static_cast<int*>(field) = static_cast<int>(n);
            return true;
    }
    return false;
}

// Reads up to four floats from an array, by position, or from an object, by one-letter member
// name. `names` must hold exactly `count` letters, and an array needs between `required` and
// `count` entries.
bool FieldReader::ReadFloats(const Json& v, float* out, int count, int required, const char* names,
                             std::string_view expected, std::string& pointer) {
    float tmp[4];
    // Starting from the current values lets an object name just some components: {"y": 2} read
    // over (1, 5, 7) gives (1, 2, 7). Working on a copy keeps `out` unchanged if a later component
    // fails.
    for (int i = 0; i < count; ++i) tmp[i] = out[i];
    bool ok = true;
    if (v.is_array()) {
        if (v.size() < static_cast<size_t>(required) || v.size() > static_cast<size_t>(count))
            return Fail(pointer, expected, v);
        for (size_t i = 0; i < v.size(); ++i) {
            PointerScope ps(pointer, i);
            double d = 0;
            if (ReadNumber(v[i], d, pointer, true))
                tmp[i] = static_cast<float>(d);
            else
                ok = false;
        }
    } else if (v.is_object()) {
        for (const auto& [key, value] : v.items()) {
            PointerScope ps(pointer, key);
            // strchr also matches the terminating zero of `names`, so a key made of one null
            // character yields index `count`; the range test below turns it away. An empty or
            // longer key never reaches the search.
            const char* at = key.size() == 1 ? std::strchr(names, key[0]) : nullptr;
            if (!at || static_cast<int>(at - names) >= count) {
                errors_.Error(pointer, "unknown member " + Quote(key) + " (" + std::string(expected) + ")");
                ok = false;
                continue;
            }
            double d = 0;
            if (ReadNumber(value, d, pointer, true))
                tmp[at - names] = static_cast<float>(d);
            else
                ok = false;
        }
    } else {
        return Fail(pointer, expected, v);
    }
    // Checked after the loops rather than inside them, so every bad component has been reported by
    // now.
    if (!ok) return false;
    for (int i = 0; i < count; ++i) out[i] = tmp[i];
    return true;
}

// Accepts a known name, or, with enumsAsNumbers, an integer that belongs to a named value. A
// number without a name is refused, so the field never receives a value the enum does not list.
bool FieldReader::ReadEnum(const Json& v, void* field, const FieldType& type, const std::string& pointer) {
    const EnumInfo& info = *type.enumInfo;
    int value = 0;
    if (v.is_string()) {
        if (info.ValueOf(v.get_ref<const std::string&>(), value)) {
            type.setEnum(field, value);
            return true;
        }
    } else if (options_.enumsAsNumbers && v.is_number_integer()) {
        // Catches unsigned values above the int range before the conversion to int64, where the
        // largest ones would wrap. The range test that follows matters too: 4294967297 cut down to
        // an int would become 1 and could pass for a real choice.
        bool big = v.is_number_unsigned() &&
                   v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max());
        int64_t n = big ? 0 : v.get<int64_t>();
        if (!big && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() &&
            info.NameOf(static_cast<int>(n))) {
            type.setEnum(field, static_cast<int>(n));
            return true;
        }
    }
    return Fail(pointer, "expected one of " + EnumChoices(info), v);
}

bool FieldReader::ReadValue(const Json& v, void* field, const FieldType& type, std::string& pointer) {
    switch (type.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) return Fail(pointer, "expected true or false", v);
            *static_cast<bool*>(field) = v.get<bool>();
            return true;
        case FieldKind::Int:
            return ReadInt(v, field, type, pointer);
        case FieldKind::Float: {
            double d = 0;
            if (!ReadNumber(v, d, pointer, true)) return false;
            *static_cast<float*>(field) = static_cast<float>(d);
            return true;
        }
        case FieldKind::Double: {
            double d = 0;
            if (!ReadNumber(v, d, pointer, false)) return false;
            *static_cast<double*>(field) = d;
            return true;
        }
        case FieldKind::String:
            if (!v.is_string()) return Fail(pointer, "expected a string", v);
            *static_cast<std::string*>(field) = v.get<std::string>();
            return true;
        case FieldKind::Vector2:
            return ReadFloats(v, &static_cast<Vector2*>(field)->x, 2, 2, "xy", "expected [x, y]", pointer);
        case FieldKind::Vector3:
            return ReadFloats(v, &static_cast<Vector3*>(field)->x, 3, 3, "xyz", "expected [x, y, z]",
                              pointer);
        // The JSON form decides the meaning: an array is three Euler angles, an object holds the
        // raw components. Four numbers in an array are therefore refused.
        case FieldKind::Quaternion: {
            auto* q = static_cast<Quaternion*>(field);
            if (v.is_array()) {
                float e[3] = {0, 0, 0};
                if (!ReadFloats(v, e, 3, 3, "xyz", "expected Euler angles [x, y, z]", pointer)) return false;
                *q = Quaternion::Euler(e[0], e[1], e[2]);
                return true;
            }
            if (!v.is_object()) return Fail(pointer, "expected Euler angles [x, y, z]", v);
            // Members the object leaves out keep the field's present components; the length check
            // below sees the combined result.
            float c[4] = {q->x, q->y, q->z, q->w};
            if (!ReadFloats(v, c, 4, 4, "xyzw", "expected {\"x\", \"y\", \"z\", \"w\"}", pointer))
                return false;
            // Summed in double because the square of a large float, such as 1e30, overflows float.
            // The result serves both to refuse a zero rotation and to decide on rescaling: (0, 0,
            // 0, 2) gives 4, which is not 1, so it is normalized.
            double len2 =
                double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2] + double(c[3]) * c[3];
            // Written as a negated comparison so that a NaN, possibly left in a component the
            // object did not name, is refused too.
            if (!(len2 > 1e-12))
                return Fail(pointer, "expected a rotation (the quaternion has no length)", v);
            *q = Quaternion(c[0], c[1], c[2], c[3]);
            // Unit already (as written by us): keep the exact values, so text read and written again is
            // equal.
            if (std::fabs(len2 - 1.0) > 1e-6) *q = q->normalized();
            return true;
        }
        case FieldKind::Color: {
            auto* col = static_cast<Color*>(field);
            constexpr std::string_view expected = "expected a colour [r, g, b], [r, g, b, a] or \"#rrggbb\"";
            if (v.is_string()) {
                // Parsed into a separate colour so that a malformed string cannot leave the field
                // half changed.
                Color parsed;
                if (!Color::FromHex(v.get_ref<const std::string&>(), parsed))
                    return Fail(pointer, expected, v);
                *col = parsed;
                return true;
            }
            float c[4] = {col->r, col->g, col->b, col->a};
            // An array without alpha means opaque, so [1, 0, 0] becomes (1, 0, 0, 1) whatever the
            // field held. An object without "a" keeps the present alpha.
            if (v.is_array()) c[3] = 1.0f;
            if (!ReadFloats(v, c, 4, 3, "rgba", expected, pointer)) return false;
            *col = Color(c[0], c[1], c[2], c[3]);
            return true;
        }
        case FieldKind::Enum:
            return ReadEnum(v, field, type, pointer);
        case FieldKind::List: {
            if (!v.is_array()) return Fail(pointer, "expected an array", v);
            // depth_ counts the lists and records already open, so with a limit of 32 the 33rd
            // level is refused. Members read by a direct ReadMembers call start at level 0.
            if (depth_ >= options_.maxDepth) {
                errors_.Error(pointer,
                              "lists and records nested deeper than " + std::to_string(options_.maxDepth));
                return false;
            }
            // Tested before listResize, so an overlong list is refused without reserving room for
            // it.
            if (v.size() > options_.maxListLength) {
                errors_.Error(pointer, "expected at most " + std::to_string(options_.maxListLength) +
                                           " entries, got " + std::to_string(v.size()));
                return false;
            }
            ++depth_;
            type.listResize(field, v.size());
            bool ok = true;
            for (size_t i = 0; i < v.size(); ++i) {
                PointerScope ps(pointer, i);
                // &= does not short-circuit, so the entries after a bad one are still read and
                // their errors reported.
                ok &= ReadValue(v[i], type.listAt(field, i), *type.element, pointer);
            }
            --depth_;
            return ok;
        }
        case FieldKind::Struct: {
            if (!v.is_object()) return Fail(pointer, "expected an object", v);
            if (depth_ >= options_.maxDepth) {
                errors_.Error(pointer,
                              "lists and records nested deeper than " + std::to_string(options_.maxDepth));
                return false;
            }
            // Nothing between this and the matching decrement returns early; an early return there
            // would leave the count too high for every later value this reader handles.
            ++depth_;
            FieldCollector c;
            // The collected entries point into the record itself, so ReadMembers writes straight
            // into it.
            type.reflect(field, c);
            bool ok = ReadMembers(v, c.fields, pointer, {}, {});
            --depth_;
            return ok;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            if (!options_.refs) return true;
            return options_.refs->Resolve(v, field, type, pointer, errors_);
    }
    return false;
}

// Walks the JSON members rather than the fields, so a field with no member is simply never
// touched. Returns false if any member failed, after trying them all.
bool FieldReader::ReadMembers(const Json& object, const std::vector<FieldEntry>& fields, std::string& pointer,
                              std::initializer_list<std::string_view> skip, std::string_view owner) {
    if (!object.is_object()) return Fail(pointer, "expected an object", object);
    bool ok = true;
    for (const auto& [key, value] : object.items()) {
        // Skipped names are passed over before the lookup, so they neither reach a field of the
        // same name nor count as unknown.
        if (Contains(skip, key)) continue;
        const FieldEntry* entry = nullptr;
        for (const FieldEntry& f : fields)
            if (key == f.name) {
                entry = &f;
                break;
            }
        PointerScope ps(pointer, key);
        if (!entry) {
            if (!options_.unknownMembersAreErrors) continue;
            std::string msg = "unknown field " + Quote(key);
            if (!owner.empty()) msg += " of " + std::string(owner);
            // The known names include the skipped ones, since they are valid here as well. "No
            // authored fields" appears only when both lists are empty.
            msg += fields.empty() && skip.size() == 0 ? " (it has no authored fields)"
                                                      : " (known: " + FieldNames(fields, skip) + ")";
            errors_.Error(pointer, std::move(msg));
            ok = false;
            continue;
        }
        // Without a resolver a reference member is ignored whatever its JSON looks like, so a
        // malformed one is no error.
        if (!options_.refs && IsReference(entry->type->kind)) continue;
        ok &= ReadValue(value, entry->ptr, *entry->type, pointer);
    }
    return ok;
}

Json WriteFields(const std::vector<FieldEntry>& fields) {
    Json o = Json::object();
    for (const FieldEntry& f : fields) {
        Json v;
        // A field with no written form gets no member at all, not a null one.
        if (WriteValue(f.ptr, *f.type, v)) o[f.name] = std::move(v);
    }
    return o;
}

// Puts `extra` ahead of the fields and shows at most 16 names: one extra and 16 fields give the
// extra, the first 15 fields and ", ...".
std::string FieldNames(const std::vector<FieldEntry>& fields, std::initializer_list<std::string_view> extra) {
    std::vector<std::string_view> names(extra.begin(), extra.end());
    for (const FieldEntry& f : fields) names.emplace_back(f.name);
    constexpr size_t kShown = 16;
    std::string s;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i) s += ", ";
        s += names[i];
    }
    if (names.size() > kShown) s += ", ...";
    return s;
}

}  // namespace sw

namespace sw {
// Reads through the same width choice as the writer. Unlike the writer it passes NaN and infinity
// on as they are, so callers must expect them from float and double fields.
bool FieldAsNumber(const void* field, const FieldType& type, double& out) {
    switch (type.kind) {
        case FieldKind::Int:
            switch (WidthOf(type)) {
                case IntWidth::I64:
                    // A double holds whole numbers exactly only up to 2^53; 9007199254740993 comes
                    // out as 9007199254740992.
                    out = static_cast<double>(*static_cast<const int64_t*>(field));
                    return true;
                case IntWidth::U32:
                    out = *static_cast<const uint32_t*>(field);
                    return true;
                case IntWidth::I32:
                    out = *static_cast<const int*>(field);
                    return true;
            }
            return false;
        case FieldKind::Float:
            out = *static_cast<const float*>(field);
            return true;
        case FieldKind::Double:
            out = *static_cast<const double*>(field);
            return true;
        case FieldKind::Enum:
            out = type.getEnum(field);
            return true;
        default:
            return false;
    }
}
}  // namespace sw
