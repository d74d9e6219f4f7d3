// A headless world with the services installed in a data folder of this run,
// an in-memory preference store, and builders for the start-up scene: the
// dialog stack with its shade, the loading cover, the consent dialog from
// content/consent and the services' components.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/prefs/prefs.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"
#include "game/services/dovir_ad_manager.h"
#include "game/services/gdpr_dialog.h"
#include "game/services/sdk_initializers.h"
#include "tests/support/test_world.h"

namespace game::testing {

// Every data folder of this test process lives below this one; the secret
// audit reads all of it when the run ends.
std::filesystem::path RunDataRoot();
std::filesystem::path ContentRoot();
std::string ReadText(const std::filesystem::path& file);

class ServicesWorld : public sw::testing::TestWorld {
protected:
    ServicesWorld();
    ~ServicesWorld() override;

    // The next launch: a fresh world and fresh services; the store is kept.
    void NewRun();
    // Loads content/consent (the dialog, its rows and partner lists).
    void LoadConsentContent();
    // The dialog canvas, shade, loading cover and consent dialog; then the
    // services object with the ad manager and the three initializers, in
    // that order, as the game scene has them.
    void BuildStartupScene();
    // Only the dialog stack and a consent dialog (no ad manager).
    void BuildDialogStack();
    GDPRDialog* MakeConsentDialog();

    // Steps frames until `seconds` of real time have passed.
    void StepReal(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }
    // Presses the button at `path` below `root` (as a tap on it would).
    void Press(sw::GameObject* root, const std::string& path);
    bool PageShown(int index) const;
    std::vector<std::string> ServiceCalls(std::string_view service, std::string_view call) const;

    std::filesystem::path dataDir;
    sw::MemoryPrefStore store;
    std::unique_ptr<sw::ContentDb> content;
    sw::GameObject* dialogCanvas = nullptr;
    sw::GameObject* shade = nullptr;
    DialogManager* dialogs = nullptr;
    FakeLoadingScreenDialog* cover = nullptr;
    GDPRDialog* consent = nullptr;
    sw::GameObject* services = nullptr;
    DovirAdManager* ads = nullptr;
    AdjustInitializer* adjust = nullptr;
    FirebaseInitializer* firebase = nullptr;
    sw::AdNetwork& network = sw::AdNetwork::Shared();
};

}  // namespace game::testing
