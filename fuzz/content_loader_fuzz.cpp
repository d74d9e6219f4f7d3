// Fuzzes the content loader: any text as a content file, loaded beside a fixed
// template and asset it may nest and reference, then brought to life and run
// for a frame. Loading must report problems, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content/content.h"
#include "engine/core/core.h"
#include "tests/content/content_test_types.h"

namespace {

constexpr const char* kBase = R"({
  "kind": "template",
  "components": [{"type": "Tracker", "_follow": "#Body"}],
  "objects": [{"name": "Body",
               "components": [{"type": "Mover", "_target": "#", "_tracker": "#", "_asset": "base"}],
               "objects": [{"name": "Helmet"}]}]
})";
constexpr const char* kBaseAsset =
    R"({"kind": "asset", "type": "TestAsset", "id": "base", "_model": "base"})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        sw::Log::SetQuiet(true);
        sw::content_test::RegisterTypes();
        return true;
    }();
    (void)ready;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sw::World world;
    {
        sw::ContentDb content(world);
        content.AddFile("base.json", kBase);
        content.AddFile("assets/base.json", kBaseAsset);
        content.AddFile("fuzz/input.json", text);
        content.Build();
        if (const sw::GameObject* t = content.FindTemplate("fuzz/input")) world.Instantiate(t);
        for (const std::string& id : content.SceneIds()) content.LoadScene(id);
        world.Step(1);
    }
    return 0;
}
