#include "engine/content/json_text.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "engine/core/portability.h"

namespace sw {
namespace {

// Finds where nesting first goes past the limit, before the parser builds
// anything, so a hostile file cannot make us build a tower of containers.
bool CheckDepth(std::string_view text, int maxDepth, JsonParseError& error) {
    int depth = 0;
    bool inString = false;
    int line = 1;
    int column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        if (inString) {
            // Steps over the escaped character. In "a\"[" the inner quote would otherwise end the
            // string and the bracket would count as nesting.
            if (c == '\\') {
                ++i;
                ++column;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) {
                error.where = "line " + std::to_string(line) + ", column " + std::to_string(column);
                error.message = "nested deeper than " + std::to_string(maxDepth) + " levels";
                return false;
            }
        } else if (c == '}' || c == ']') {
            // Bracket kinds are not matched, and a stray closer may take the count below zero; the
            // parser refuses such text afterwards.
            --depth;
        }
    }
    return true;
}

// Turns "[json.exception.parse_error.101] parse error at line 1, column 5: syntax
// error ..." into where = "line 1, column 5" and a message without the prefix.
void FromException(const std::string& what, JsonParseError& error) {
    std::string text = what;
    // Both prefixes are optional: if the wording differs, the text is kept as it is and `where`
    // stays empty.
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find("] ");
        if (close != std::string::npos) text = text.substr(close + 2);
    }
    const std::string at = "parse error at ";
    if (text.compare(0, at.size(), at) == 0) {
        size_t colon = text.find(": ", at.size());
        if (colon != std::string::npos) {
            error.where = text.substr(at.size(), colon - at.size());
            text = text.substr(colon + 2);
        }
    }
    error.message = "invalid JSON: " + text;
}

// Tracks where the parser is, to name repeated members by JSON pointer.
struct DuplicateFinder {
    // One open object or array. `index` starts at -1 so that the first entry brings it to 0; `key`
    // is the member being read.
    struct Frame {
        bool array = false;
        long index = -1;
        std::string key;
        std::unordered_set<std::string> keys;
    };
    std::vector<Frame> stack;
    std::vector<std::string>* out = nullptr;

    void Element() {
        // Runs for containers as well as plain values, and before the new frame is pushed, so the
        // count goes to the enclosing array.
        if (!stack.empty() && stack.back().array) ++stack.back().index;
    }
    std::string PathToTop() const {
        std::string p;
        // Stops short of the top frame, whose key the caller appends. For {"a": [{"b": 1, "b":
        // 2}]} this gives "/a/0", and the report reads "/a/0/b".
        for (size_t i = 0; i + 1 < stack.size(); ++i) {
            if (stack[i].array)
                AppendPointer(p, static_cast<size_t>(stack[i].index));
            else
                AppendPointer(p, stack[i].key);
        }
        return p;
    }
    bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                Element();
                stack.push_back({});
                stack.back().array = event == E::array_start;
                break;
            case E::key: {
                Frame& f = stack.back();
                f.key = parsed.is_string() ? parsed.get<std::string>() : std::string();
                // Insertion fails for each repeat after the first, so a key used three times is
                // reported twice.
                if (!f.keys.insert(f.key).second) {
                    std::string p = PathToTop();
                    AppendPointer(p, f.key);
                    out->push_back(std::move(p));
                }
                break;
            }
            case E::object_end:
            case E::array_end:
                if (!stack.empty()) stack.pop_back();
                break;
            case E::value:
                Element();
                break;
        }
        // The parser drops a value when its callback returns false; this one merely watches.
        return true;
    }
};

}  // namespace

bool ParseJson(std::string_view text, Json& out, JsonParseError& error, const JsonParseOptions& options) {
    error = {};
    if (!CheckDepth(text, options.maxDepth, error)) return false;
    try {
        // Repeats are recorded, not refused: the parse still succeeds and the caller decides what
        // they mean.
        if (options.duplicates) {
            DuplicateFinder finder;
            finder.out = options.duplicates;
            Json::parser_callback_t cb = [&finder](int depth, Json::parse_event_t event, Json& parsed) {
                return finder(depth, event, parsed);
            };
            out = Json::parse(text.begin(), text.end(), cb);
        } else {
            out = Json::parse(text.begin(), text.end());
        }
        return true;
    } catch (const Json::exception& e) {
        FromException(e.what(), error);
    } catch (const std::exception& e) {
        error.message = std::string("cannot read the JSON: ") + e.what();
    }
    out = Json();
    return false;
}

std::string DumpJson(const Json& value) {
    try {
        // The replace handler substitutes invalid UTF-8 instead of throwing, so text from a broken
        // file can still be quoted in a message.
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "null";
    }
}

std::string Quote(std::string_view text) {
    return DumpJson(Json(std::string(text)));
}

std::string DescribeJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string: {
            const std::string& s = value.get_ref<const std::string&>();
            constexpr size_t kMax = 48;
            if (s.size() <= kMax) return Quote(s);
            // If a two-byte letter fills bytes 47 and 48, the cut moves back to 47 and the letter
            // is dropped whole.
            size_t cut = kMax;
            while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
            return Quote(s.substr(0, cut)) + "...";
        }
        case Json::value_t::discarded:
            return "nothing";
        default:
            return DumpJson(value);
    }
}

void AppendPointer(std::string& pointer, std::string_view token) {
    pointer += '/';
    // Escapes in one pass, so the "~" of a fresh "~1" is not escaped again: "a/b~c" becomes
    // "/a~1b~0c".
    for (char c : token) {
        if (c == '~')
            pointer += "~0";
        else if (c == '/')
            pointer += "~1";
        else
            pointer += c;
    }
}

void AppendPointer(std::string& pointer, size_t index) {
    pointer += '/';
    pointer += std::to_string(index);
}

Json FloatToJson(float value) {
    if (!std::isfinite(value)) return Json(static_cast<double>(value));  // the writer turns these into null
    char buf[64];
    char* end = ShortestToChars(buf, buf + sizeof buf, value);
    double d = 0.0;
    ParseFloatChars(buf, end, d);  // locale-independent, unlike strtod
    return Json(d);
}

}  // namespace sw
