// Layer names, the layer collision matrix, tags and gravity: the project's
// physics settings, read from content/physics.json.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/physics/physics_scene.h"

namespace sw {
namespace physics_detail {
namespace {

// The one settings object of the process, built from Defaults() on first use, so code that runs
// early still finds it ready. ApplySettings replaces it whole and the Physics setters edit it in
// place; parsing works on a separate copy.
PhysicsSettings& Current() {
    static PhysicsSettings s = PhysicsSettings::Defaults();
    return s;
}

// Scenes alive in the process, told when the matrix changes.
std::vector<Scene*>& Scenes() {
    static std::vector<Scene*> list;
    return list;
}

// layerBits has one bit for each layer whose matrix row may have changed. The loop walks the live
// list, so LayersRefiltered must not create or destroy a scene, which would invalidate the
// iteration.
void Refilter(uint32_t layerBits) {
    for (Scene* s : Scenes()) s->LayersRefiltered(layerBits);
}

}  // namespace

// The list holds plain pointers and owns nothing. A scene has to unregister before it dies, or the
// next Refilter calls through a dangling pointer.
void RegisterScene(Scene* s) { Scenes().push_back(s); }
void UnregisterScene(Scene* s) {
    auto& list = Scenes();
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

// Turns any int into a usable table index: 7 stays 7, while -1 and 32 both become 0. The error is
// logged once per process, so a bad layer looked up repeatedly does not flood the log, and later
// bad values pass silently.
int ValidLayer(int layer) {
    if (layer >= 0 && layer < kLayerCount) return layer;
    static bool logged = false;
    if (!logged) {
        logged = true;
        Log::Error("Physics: layer " + std::to_string(layer) + " is outside 0..31; it is treated as layer 0");
    }
    return 0;
}

// Bit j of row i is set when layers i and j collide.
uint32_t CollisionMaskOf(int layer) { return Current().collides[static_cast<size_t>(ValidLayer(layer))]; }

// Both arguments are bit sets, so things that span several layers are compared in one call. With
// layersA = 5 and layersB = 2, rows 0 and 2 are checked for bit 1. Only A's rows are read, which
// gives the same answer in either order only while the matrix is symmetric; whoever passes a
// hand-made matrix to ApplySettings has to keep it so.
bool LayersCollide(uint32_t layersA, uint32_t layersB) {
    if (layersA == 0 || layersB == 0) return false;
    const auto& m = Current().collides;
    for (int i = 0; i < kLayerCount; ++i)
        if ((layersA >> i) & 1u)
            if (m[static_cast<size_t>(i)] & layersB) return true;
    return false;
}

}  // namespace physics_detail

using physics_detail::Current;

// ---------------------------------------------------------------- settings

PhysicsSettings PhysicsSettings::Defaults() {
    // Slots without a name here, such as 3 and 6, stay empty, and an empty string is how an
    // unnamed layer is stored. Members not assigned here keep the values PhysicsSettings is
    // constructed with.
    PhysicsSettings s;
    s.layerNames[0] = "Default";
    s.layerNames[1] = "TransparentFX";
    s.layerNames[2] = "Ignore Raycast";
    s.layerNames[4] = "Water";
    s.layerNames[5] = "UI";
    // All bits set means each layer collides with every layer, itself included.
    s.collides.fill(0xFFFFFFFFu);
    s.tags = {"Untagged"};
    return s;
}

// The extents are half sizes and the faces count as inside: with center.x = 2 and extents.x = 1, x
// passes from 1 to 3. A NaN coordinate fails its comparison and gives false.
bool ColliderBounds::Contains(const Vector3& p) const {
    Vector3 d = p - center;
    return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y && std::fabs(d.z) <= extents.z;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed slot, which is 3 under the
    // defaults.
    if (name.empty()) return -1;
    const auto& names = Current().layerNames;
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// For a valid layer the reference points into the live settings, so a later ApplySettings changes
// the text behind it; copy it to keep it. An out-of-range layer gives the same empty text as an
// unnamed one.
const std::string& LayerMask::LayerToName(int layer) {
    static const std::string none;
    if (layer < 0 || layer >= kLayerCount) return none;
    return Current().layerNames[static_cast<size_t>(layer)];
}

// Names that match no layer add no bit and raise no error, so a list of unknown names gives 0.
// Under the defaults, "Water" and "UI" give (1 << 4) | (1 << 5) = 48. A mask holding layer 31 is
// negative as an int; the queries cast it back to unsigned before testing bits.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return static_cast<int>(mask);
}

const PhysicsSettings& Physics::settings() { return Current(); }

void Physics::ApplySettings(const PhysicsSettings& s) {
    // The new matrix must be in place before Refilter, so that lookups made by the scenes while
    // refiltering read the new rows.
    Current() = s;
    physics_detail::Refilter(0xFFFFFFFFu);
}

void Physics::ResetSettings() { ApplySettings(PhysicsSettings::Defaults()); }

Vector3 Physics::gravity() { return Current().gravity; }
void Physics::set_gravity(const Vector3& g) { Current().gravity = g; }
bool Physics::queriesHitTriggers() { return Current().queriesHitTriggers; }
void Physics::set_queriesHitTriggers(bool v) { Current().queriesHitTriggers = v; }

// Bad layer numbers are refused here instead of being mapped to 0 as ValidLayer does, since that
// would silently edit the Default layer's row.
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) {
        Log::Error("Physics.IgnoreLayerCollision: layer numbers must be in 0..31 (got " + std::to_string(layer1) +
                   ", " + std::to_string(layer2) + ")");
        return;
    }
    auto& m = Current().collides;
    uint32_t b1 = 1u << layer1, b2 = 1u << layer2;
    // The old rows are kept so that a call which changes nothing skips the refiltering of every
    // scene.
    uint32_t before1 = m[static_cast<size_t>(layer1)], before2 = m[static_cast<size_t>(layer2)];
    // Both rows are written to keep the matrix symmetric. When the two layers are equal, both
    // statements touch the same bit, which does no harm.
    if (ignore) {
        m[static_cast<size_t>(layer1)] &= ~b2;
        m[static_cast<size_t>(layer2)] &= ~b1;
    } else {
        m[static_cast<size_t>(layer1)] |= b2;
        m[static_cast<size_t>(layer2)] |= b1;
    }
    if (before1 != m[static_cast<size_t>(layer1)] || before2 != m[static_cast<size_t>(layer2)])
        physics_detail::Refilter(b1 | b2);
}

// An out-of-range layer answers false, the same as "not ignored", and logs nothing.
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) return false;
    return (Current().collides[static_cast<size_t>(layer1)] & (1u << layer2)) == 0;
}

// ---------------------------------------------------------------- loading

namespace {

using nlohmann::json;

// Limits a quoted value to 40 bytes, 37 of its own plus the dots, so a large array or object
// cannot swamp an error message.
std::string Shown(const json& v) {
    std::string s = v.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// Gathers the errors of one parse. Fail clears ok but does not stop the parser, so a single load
// can report many mistakes. The errors vector belongs to the caller and has to outlive the reader.
struct Reader {
    std::string file;
    std::vector<std::string>& errors;
    bool ok = true;

    // The pointer is a JSON path such as "/tags/2"; an empty one stands for the whole document and
    // is shown as "/".
    void Fail(const std::string& pointer, const std::string& what) {
        ok = false;
        errors.push_back(file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + what);
    }
    void Expected(const std::string& pointer, const char* what, const json& got) {
        Fail(pointer, std::string("expected ") + what + ", got " + Shown(got));
    }
    // A layer given by name or number.
    bool Layer(const json& v, const std::string& pointer, const PhysicsSettings& s, int& out) {
        if (v.is_number_integer()) {
            // Read as 64 bits before the range check: 4294967296 narrowed to int first could pass
            // as layer 0.
            long long n = v.get<long long>();
            if (n < 0 || n >= kLayerCount) {
                Fail(pointer, "layer number " + std::to_string(n) + " is outside 0..31");
                return false;
            }
            out = static_cast<int>(n);
            return true;
        }
        if (v.is_string()) {
            const std::string name = v.get<std::string>();
            // Names are looked up in the settings being built, not in the live ones. The empty
            // check keeps "" from matching an unnamed slot.
            for (int i = 0; i < kLayerCount; ++i)
                if (!name.empty() && s.layerNames[static_cast<size_t>(i)] == name) {
                    out = i;
                    return true;
                }
            Fail(pointer, "no layer is named \"" + name + "\"");
            return false;
        }
        Expected(pointer, "a layer name or number", v);
        return false;
    }
};

}  // namespace

// Builds the result in a local copy that starts from the defaults, so members absent from the text
// keep their default values. On failure out is untouched, and the messages are appended to
// whatever errors already holds.
bool ParsePhysicsSettings(std::string_view jsonText, std::string_view fileName, PhysicsSettings& out,
                          std::vector<std::string>& errors) {
    Reader rd{std::string(fileName), errors};
    json doc;
    try {
        doc = json::parse(jsonText.begin(), jsonText.end());
    } catch (const json::parse_error& e) {
        rd.Fail("", "not valid JSON (" + std::string(e.what()) + ")");
        return false;
    }
    if (!doc.is_object()) {
        rd.Expected("", "an object", doc);
        return false;
    }
    PhysicsSettings s = PhysicsSettings::Defaults();
    static const char* known[] = {"layers", "ignoreCollisions", "tags", "gravity", "queriesHitTriggers"};
    // An unknown member is an error, so a misspelt key rejects the text instead of being quietly
    // ignored.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
            std::end(known))
            rd.Fail("/" + it.key(), "unknown member (expected one of layers, ignoreCollisions, tags, gravity, "
                                    "queriesHitTriggers)");

    // Layers must be read before ignoreCollisions, whose pairs may refer to layers by the names
    // set here.
    if (doc.contains("layers")) {
        const json& layers = doc["layers"];
        if (!layers.is_array()) {
            rd.Expected("/layers", "an array of {\"index\", \"name\"}", layers);
        } else {
            // A given list replaces the default names completely. Starting from empty slots also
            // lets the duplicate checks below see only names from this list, so an entry may
            // rename layer 0.
            s.layerNames.fill(std::string());
            for (size_t i = 0; i < layers.size(); ++i) {
                const std::string p = "/layers/" + std::to_string(i);
                const json& e = layers[i];
                if (!e.is_object()) {
                    rd.Expected(p, "an object with \"index\" and \"name\"", e);
                    continue;
                }
                for (auto it = e.begin(); it != e.end(); ++it)
                    if (it.key() != "index" && it.key() != "name") rd.Fail(p + "/" + it.key(), "unknown member");
                if (!e.contains("index")) {
                    rd.Fail(p, "missing \"index\" (a layer number)");
                    continue;
                }
                if (!e["index"].is_number_integer()) {
                    rd.Expected(p + "/index", "a layer number", e["index"]);
                    continue;
                }
                long long index = e["index"].get<long long>();
                if (index < 0 || index >= kLayerCount) {
                    rd.Fail(p + "/index", "layer number " + std::to_string(index) + " is outside 0..31");
                    continue;
                }
                if (!e.contains("name")) {
                    rd.Fail(p, "missing \"name\" (a non-empty string)");
                    continue;
                }
                // The type is tested first because get<std::string>() throws on a value that is
                // not a string.
                if (!e["name"].is_string() || e["name"].get<std::string>().empty()) {
                    rd.Expected(p + "/name", "a non-empty string", e["name"]);
                    continue;
                }
                const std::string name = e["name"].get<std::string>();
                std::string& slot = s.layerNames[static_cast<size_t>(index)];
                if (!slot.empty()) {
                    rd.Fail(p + "/index", "layer " + std::to_string(index) + " is named twice");
                    continue;
                }
                // Names have to be unique because name lookups stop at the first match.
                if (std::find(s.layerNames.begin(), s.layerNames.end(), name) != s.layerNames.end()) {
                    rd.Fail(p + "/name", "the name \"" + name + "\" is used by two layers");
                    continue;
                }
                slot = name;
            }
        }
    }

    if (doc.contains("ignoreCollisions")) {
        const json& pairs = doc["ignoreCollisions"];
        if (!pairs.is_array()) {
            rd.Expected("/ignoreCollisions", "an array of [layer, layer] pairs", pairs);
        } else {
            for (size_t i = 0; i < pairs.size(); ++i) {
                const std::string p = "/ignoreCollisions/" + std::to_string(i);
                const json& e = pairs[i];
                if (!e.is_array() || e.size() != 2) {
                    rd.Expected(p, "a [layer, layer] pair", e);
                    continue;
                }
                int a = 0, b = 0;
                // Both halves are resolved before the check, so a pair with two bad layers reports
                // both.
                bool okA = rd.Layer(e[0], p + "/0", s, a);
                bool okB = rd.Layer(e[1], p + "/1", s, b);
                if (!okA || !okB) continue;
                // Clears both directions to keep the matrix symmetric. A repeated pair changes
                // nothing more, and [4, 4] stops layer 4 from colliding with itself.
                s.collides[static_cast<size_t>(a)] &= ~(1u << b);
                s.collides[static_cast<size_t>(b)] &= ~(1u << a);
            }
        }
    }

    if (doc.contains("tags")) {
        const json& tags = doc["tags"];
        if (!tags.is_array()) {
            rd.Expected("/tags", "an array of strings", tags);
        } else {
            s.tags.clear();
            for (size_t i = 0; i < tags.size(); ++i) {
                const std::string p = "/tags/" + std::to_string(i);
                if (!tags[i].is_string() || tags[i].get<std::string>().empty()) {
                    rd.Expected(p, "a non-empty string", tags[i]);
                    continue;
                }
                std::string t = tags[i].get<std::string>();
                if (std::find(s.tags.begin(), s.tags.end(), t) != s.tags.end()) {
                    rd.Fail(p, "the tag \"" + t + "\" is listed twice");
                    continue;
                }
                s.tags.push_back(std::move(t));
            }
            // "Untagged" has to exist whatever the list says: ["Enemy"] becomes ["Untagged",
            // "Enemy"], and an empty list becomes ["Untagged"]. If the list has it already, it
            // keeps its place.
            if (std::find(s.tags.begin(), s.tags.end(), "Untagged") == s.tags.end())
                s.tags.insert(s.tags.begin(), "Untagged");
        }
    }

    if (doc.contains("gravity")) {
        const json& g = doc["gravity"];
        // The array and size tests come first, as indexing a const array past its end is
        // undefined. Whole numbers are accepted as well as fractions.
        if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number())
            rd.Expected("/gravity", "an array of 3 numbers", g);
        else
            s.gravity = Vector3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
    }

    if (doc.contains("queriesHitTriggers")) {
        const json& q = doc["queriesHitTriggers"];
        if (!q.is_boolean())
            rd.Expected("/queriesHitTriggers", "a boolean", q);
        else
            s.queriesHitTriggers = q.get<bool>();
    }

    // All or nothing: one error anywhere discards the valid members too.
    if (!rd.ok) return false;
    out = std::move(s);
    return true;
}

// On any failure the errors are logged and the current settings stay in force. On success
// ApplySettings also refilters the scenes that are already alive.
bool LoadPhysicsSettings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error(path + ": /: cannot open the physics settings file");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> errors;
    PhysicsSettings s;
    if (!ParsePhysicsSettings(ss.str(), path, s, errors)) {
        for (const auto& e : errors) Log::Error(e);
        return false;
    }
    Physics::ApplySettings(s);
    return true;
}

}  // namespace sw
