// Fuzzes the saved-record reader: any text stored under a key, read back as a
// record through ExtendedPlayerPrefs. Reading must never crash; a record it
// accepts must write out as text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/record_json.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/shared/extended_player_prefs.h"

namespace {

// The values have a gap on purpose of coverage: 2 to 4 lie inside the range but have no name.
enum class Kind { A = 0, B = 1, C = 5 };

// Holds a list of its own, so Record's list of these nests a list inside a record inside a list.
struct Inner {
    float lo = 0.0f;
    std::string label;
    std::vector<int> steps;
    void Reflect(sw::Reflector& r) {
        r("lo", lo);
        r("label", label);
        r("steps", steps);
    }
};

}  // namespace

// Pairs names with values, not positions: "C" is 5 although it comes third.
SW_REFLECT_ENUM(Kind, {"A", 0}, {"B", 1}, {"C", 5});

namespace {

// Mixes scalars, text, vectors, an enum, lists and nested records, so one input can reach many
// readers.
struct Record {
    int Stars = 0;
    int Score = 0;
    bool flag = false;
    float f = 1.5f;
    double d = 0.25;
    int64_t big = 0;
    uint32_t u = 0;
    std::string name;
    sw::Vector2 v2{0.0f};
    sw::Vector3 v3{0.0f};
    sw::Quaternion q{};
    sw::Color c{};
    Kind kind = Kind::A;
    std::vector<float> list;
    std::vector<std::string> names;
    std::vector<Inner> inners;
    Inner inner;
    void Reflect(sw::Reflector& r) {
        r("Stars", Stars);
        r("Score", Score);
        r("flag", flag);
        r("f", f);
        r("d", d);
        r("big", big);
        r("u", u);
        r("name", name);
        r("v2", v2);
        r("v3", v3);
        r("q", q);
        r("c", c);
        r("kind", kind);
        r("list", list);
        r("names", names);
        r("inners", inners);
        r("inner", inner);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static because the prefs receive its address once and use it again in later runs.
    static sw::MemoryPrefStore store;
    static const bool ready = [] {
        sw::Log::SetQuiet(true);
        game::ExtendedPlayerPrefs::SetStore(&store);
        return true;
    }();
    (void)ready;
    // The fuzzer's bytes have no closing zero, so the length must travel with them.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    store.SetString("record", text);
    Record read = game::ExtendedPlayerPrefs::GetObject("record", Record{});

    // What we write we must read back exactly.
    std::string once = sw::ToJson(read);
    // Starts from defaults, so a field lost in writing shows up as a difference in the second
    // text.
    Record again;
    std::string why;
    if (!sw::FromJson(once, again, &why)) {
        std::fprintf(stderr, "written record does not read back: %s\n%s\n", why.c_str(), once.c_str());
        // Aborting makes the fuzzer keep this input as a failure.
        std::abort();
    }
    std::string twice = sw::ToJson(again);
    // Texts are compared, not records, because a NaN field would never equal itself.
    if (twice != once) {
        std::fprintf(stderr, "record changed on the way back:\n%s\n%s\n", once.c_str(), twice.c_str());
        std::abort();
    }
    // Leaves the shared store without this key for the next input.
    store.DeleteKey("record");
    return 0;
}
