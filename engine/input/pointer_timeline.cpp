#include <algorithm>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"

namespace sw {

PointerTimeline::PointerTimeline(std::vector<PointerKey> keys) : keys_(std::move(keys)) {
    // Stable, so keys with equal times keep their given order, and Sample then lets the last of
    // them win.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const PointerKey& a, const PointerKey& b) { return a.time < b.time; });
}

// Before the first key the button is up and the pointer already waits at that key's position. With
// no keys the viewport is left as the caller set it.
void PointerTimeline::Sample(double t, bool& down, Vector2& viewport) const {
    down = false;
    if (keys_.empty()) return;
    if (t < keys_.front().time) {
        viewport = keys_.front().viewport;
        return;
    }
    // The last key at or before t decides the button; a down key glides to the next down key.
    size_t i = 0;
    while (i + 1 < keys_.size() && keys_[i + 1].time <= t) ++i;
    const PointerKey& k = keys_[i];
    down = k.down;
    viewport = k.viewport;
    // Only a held button glides; after an up key the position stays put until the next key. The
    // next key may itself be an up key, so a drag moves all the way to its release point. From x =
    // 0.2 at time 1 to x = 0.6 at time 3, sampling at 1.5 gives f = 0.25 and x = 0.3.
    if (k.down && i + 1 < keys_.size()) {
        const PointerKey& n = keys_[i + 1];
        const double span = n.time - k.time;
        if (span > 0.0) {
            const float f = static_cast<float>((t - k.time) / span);
            viewport = k.viewport + (n.viewport - k.viewport) * f;
        }
    }
}

// On failure this returns false with the place of the first problem in error, such as "name:
// /pointer/2/t: missing", and out is left untouched.
bool PointerTimeline::Parse(const std::string& text, const std::string& fileName, PointerTimeline& out,
                            std::string& error) {
    using nlohmann::json;
    // With exceptions turned off, bad JSON comes back as a discarded value.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = fileName + ": not valid JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("pointer") || !doc["pointer"].is_array()) {
        error = fileName + ": /pointer: expected an array of keys";
        return false;
    }
    std::vector<PointerKey> keys;
    const json& arr = doc["pointer"];
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& k = arr[i];
        const std::string where = fileName + ": /pointer/" + std::to_string(i);
        if (!k.is_object()) {
            error = where + ": expected an object";
            return false;
        }
        PointerKey key;
        // Returns false only after setting error. An optional field that is absent keeps the
        // default already in dst.
        auto number = [&](const char* name, double& dst, bool required) {
            if (!k.contains(name)) {
                if (required) error = where + "/" + name + ": missing";
                return !required;
            }
            if (!k[name].is_number()) {
                error = where + "/" + name + ": expected a number, got " + k[name].dump();
                return false;
            }
            dst = k[name].get<double>();
            return true;
        };
        // A key without x or y sits at the middle of the viewport on that axis.
        double x = 0.5, y = 0.5;
        if (!number("t", key.time, true) || !number("x", x, false) || !number("y", y, false)) return false;
        if (key.time < 0.0) {
            error = where + "/t: expected a time of 0 or more";
            return false;
        }
        if (k.contains("down")) {
            if (!k["down"].is_boolean()) {
                error = where + "/down: expected true or false, got " + k["down"].dump();
                return false;
            }
            key.down = k["down"].get<bool>();
        }
        key.viewport = {static_cast<float>(x), static_cast<float>(y)};
        keys.push_back(key);
    }
    out = PointerTimeline(std::move(keys));
    return true;
}

bool PointerTimeline::Load(const std::string& path, PointerTimeline& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // Read in pieces up to the limit, so a pipe or a device that never ends
    // (or a huge file) is refused instead of filling memory.
    std::string text;
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const size_t got = static_cast<size_t>(in.gcount());
        if (text.size() + got > kMaxScriptBytes) {
            error = path + ": larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, not a pointer script";
            return false;
        }
        text.append(chunk, got);
    }
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return Parse(text, path, out, error);
}

}  // namespace sw
