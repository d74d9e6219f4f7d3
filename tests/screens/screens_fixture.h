// The progress managers with the small catalogue and campaign, a dialog stack,
// and the screen templates of content/ui/screens loaded as authored.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ui/ui.h"
#include "game/screens/screen_types.h"
#include "game/ui/dialogs.h"
#include "game/ui/ui_types.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {

class ScreensTest : public ProgressTest {
protected:
    // The UI and screen types are registered on construction, before BuildScene() can spawn a
    // template that uses them.
    ScreensTest() {
        RegisterUiTypes();
        RegisterScreenTypes();
    }

    // Adds the authored file under the asset path used for spawning, so "level_tile" becomes
    // ui/screens/level_tile.json. If it cannot be opened, the failure ends this call and nothing
    // is added.
    void AddScreen(const std::string& name) {
        const std::filesystem::path file = std::filesystem::path(SW_SOURCE_DIR) / "content/ui/screens" / (name + ".json");
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream s;
        s << in.rdbuf();
        Add("ui/screens/" + name + ".json", s.str());
    }

    // The managers, the catalogue, the campaign and the dialog canvas.
    void BuildScene(const std::vector<std::string>& screens) {
        // All assets are added before Build(), and the managers are spawned only after it; tests
        // then spawn their screens under the canvas made below.
        AddCatalogue();
        AddCampaign();
        for (const std::string& s : screens) AddScreen(s);
        Add("test/managers.json", Managers({.arenas = {"arena_a", "arena_b"},
                                            .items = CatalogueIds(),
                                            .granted = GrantedIds(),
                                            .score = false}));
        Build();
        Spawn("test/managers");
        canvas = Create("DialogCanvas");
        canvas->AddComponent<sw::Canvas>();
        canvas->AddComponent<sw::RectTransform>();
        sw::GameObject* shade = world().CreateGameObject("Shade", canvas->transform());
        shade->AddComponent<sw::RectTransform>();
        sw::Image* shadeImage = shade->AddComponent<sw::Image>();
        // The shade starts hidden. The dialog manager is given its image and the canvas by hand,
        // as it is not spawned from a template.
        shade->SetActive(false);
        dialogs = Create("Dialogs")->AddComponent<DialogManager>();
        dialogs->_dialogCanvas = canvas->GetComponent<sw::Canvas>();
        dialogs->_shade = shadeImage;
    }

    // Both are null until BuildScene() has run.
    sw::GameObject* canvas = nullptr;
    DialogManager* dialogs = nullptr;
};

}  // namespace game::testing
