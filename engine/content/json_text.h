// JSON text in and out for content files and saved records: parsing that never
// throws and bounds the nesting, JSON pointers, short descriptions of values
// for error lines, and number formatting that keeps floats short (47.5, 0.1).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// Member order is kept: records are written in declaration order, and content
// errors come out in the order the author wrote things.
using Json = nlohmann::ordered_json;

struct JsonParseOptions {
    int maxDepth = 64;  // arrays and objects nested deeper are refused
    // When set, receives the JSON pointer of every member whose name repeats
    // inside one object (the last one would silently win).
    std::vector<std::string>* duplicates = nullptr;
};

struct JsonParseError {
    std::string where;    // "line 3, column 7", or empty when the parser cannot tell
    std::string message;  // "invalid JSON: syntax error while parsing ..."
};

// Parses `text` into `out`. Never throws; false with `error` filled on failure.
bool ParseJson(std::string_view text, Json& out, JsonParseError& error, const JsonParseOptions& options = {});

// One compact line; invalid UTF-8 in strings is replaced, never thrown on.
std::string DumpJson(const Json& value);

// For "expected a number, got ...": strings quoted (and cut when long),
// numbers and literals as written, containers by kind ("an object").
std::string DescribeJson(const Json& value);

// Appends "/token" to a JSON pointer, escaping '~' and '/' (RFC 6901).
void AppendPointer(std::string& pointer, std::string_view token);
void AppendPointer(std::string& pointer, size_t index);

// Keeps a pointer's length and restores it on scope exit.
class PointerScope {
public:
    PointerScope(std::string& pointer, std::string_view token) : p_(pointer), len_(pointer.size()) {
        AppendPointer(p_, token);
    }
    PointerScope(std::string& pointer, size_t index) : p_(pointer), len_(pointer.size()) {
        AppendPointer(p_, index);
    }
    ~PointerScope() { p_.resize(len_); }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    std::string& p_;
    size_t len_;
};

// The JSON number a float is written as: the shortest decimal that reads back
// as the same float, held in a double so the writer prints those digits.
Json FloatToJson(float value);

// A quoted, escaped string for messages ("\"fast\"").
std::string Quote(std::string_view text);

}  // namespace sw
