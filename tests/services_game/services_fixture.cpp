#include "tests/services_game/services_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "game/services/gdpr_settings.h"
#include "game/services/services_setup.h"
#include "game/shared/player_prefs.h"
#include "game/ui/ui_types.h"

namespace fs = std::filesystem;

namespace game::testing {

fs::path RunDataRoot() {
    // Computed once and kept; the process id gives test processes running side by side separate
    // folders.
    static const fs::path root =
        fs::temp_directory_path() / ("steelwind_services_game_" + std::to_string(::getpid()));
    return root;
}

fs::path ContentRoot() {
    const char* env = std::getenv("SW_CONTENT_DIR");
    // An unset or empty variable falls back to the content folder of the source tree.
    return env && *env ? fs::path(env) : fs::path(SW_SOURCE_DIR) / "content";
}

// A file that cannot be opened reads as an empty string, so ServiceCalls returns an empty list
// when there is no log file.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ServicesWorld::ServicesWorld() {
    static int counter = 0;
    sw::Screen = sw::ScreenState{};
    sw::Time = sw::TimeState{};
    RegisterUiTypes();
    RegisterServicesTypes();
    PlayerPrefs::SetStore(&store);
    world().AddSystem<sw::InputSystem>();
    world().AddSystem<sw::TweenSystem>();
    world().AddSystem<sw::UiSystem>(world());
    dataDir = RunDataRoot() / ("world_" + std::to_string(++counter));
    // A folder left by an earlier run whose process had the same id would
    // lend this world its logs.
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    UninstallServices();
    std::string error;
    EXPECT_TRUE(InstallServices(world(), {dataDir, "other", false}, &error)) << error;
    sw::UrlOpener::Shared().open = [](const std::string&) { return true; };
}

ServicesWorld::~ServicesWorld() {
    // The content was built on the world and goes first. The store is a member that dies after
    // this body, so PlayerPrefs must let go of it here.
    content.reset();
    world_.reset();
    UninstallServices();
    sw::UrlOpener::Shared().open = nullptr;
    PlayerPrefs::SetStore(nullptr);
}

// Pointers such as consent and ads refer to objects of the destroyed world until a scene is built
// again. dataDir stays the same.
void ServicesWorld::NewRun() {
    content.reset();
    world_.reset();
    world_ = std::make_unique<sw::World>();
    world().AddSystem<sw::InputSystem>();
    world().AddSystem<sw::TweenSystem>();
    world().AddSystem<sw::UiSystem>(world());
    world().AddSystem<sw::ServicesSystem>();
    sw::Time = sw::TimeState{};
    network.Reset();
    sw::Attribution::Shared().Reset();
    sw::Analytics::Shared().Reset();
    GDPRSettings::ResetRunState();
}

void ServicesWorld::LoadConsentContent() {
    if (content) return;
    content = std::make_unique<sw::ContentDb>(world());
    const fs::path dir = ContentRoot() / "consent";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        // Names are relative to the folder, with forward slashes and the prefix put back:
        // gdpr_dialog.json is added as consent/gdpr_dialog.json.
        content->AddFile("consent/" + fs::relative(e.path(), dir).generic_string(), ReadText(e.path()));
    }
    content->Build();
    for (const auto& e : content->report().errors()) ADD_FAILURE() << "content: " << e.Text();
}

void ServicesWorld::BuildDialogStack() {
    dialogCanvas = Create("Dialogs");
    dialogCanvas->AddComponent<sw::Canvas>()->sortingOrder = 10;
    auto* raycaster = dialogCanvas->AddComponent<sw::GraphicRaycaster>();
    raycaster->set_enabled(false);

    shade = Create("Shade", dialogCanvas->transform());
    auto* srt = shade->AddComponent<sw::RectTransform>();
    srt->anchorMin = {0, 0};
    srt->anchorMax = {1, 1};
    srt->sizeDelta = {0, 0};
    auto* shadeImage = shade->AddComponent<sw::Image>();
    shadeImage->color = sw::Color(0, 0, 0, 0);
    shade->SetActive(false);

    sw::GameObject* coverGo = Create("LoadingCover", dialogCanvas->transform());
    coverGo->SetActive(false);
    auto* crt = coverGo->AddComponent<sw::RectTransform>();
    crt->anchorMin = {0, 0};
    crt->anchorMax = {1, 1};
    crt->sizeDelta = {0, 0};
    coverGo->AddComponent<sw::Image>()->color = sw::Color(0.16f, 0.1f, 0.06f, 1.0f);
    sw::GameObject* label = Create("Label", coverGo->transform());
    auto* lrt = label->AddComponent<sw::RectTransform>();
    lrt->sizeDelta = {900, 200};
    auto* text = label->AddComponent<sw::Text>();
    text->text = "Steelwind Arena";
    text->fontSize = 96;
    text->fontStyle = sw::FontStyle::Bold;
    text->alignment = sw::TextAnchor::MiddleCenter;
    text->color = sw::Color(1.0f, 0.85f, 0.55f, 1.0f);
    cover = coverGo->AddComponent<FakeLoadingScreenDialog>();
    cover->allowCloseFromShade = false;

    sw::GameObject* managerGo = Create("DialogManager");
    dialogs = managerGo->AddComponent<DialogManager>();
    dialogs->_raycaster = raycaster;
    dialogs->_dialogCanvas = dialogCanvas->GetComponent<sw::Canvas>();
    dialogs->_shade = shadeImage;
    // The binding names its method and argument as text, so renaming TryCloseTop is not caught at
    // compile time.
    sw::ClickBinding closeTop;
    closeTop.target = managerGo;
    closeTop.method = "DialogManager.TryCloseTop";
    closeTop.argument = "true";
    shade->AddComponent<sw::Button>()->onClickCalls = {closeTop};

    // Comes after the canvas is created, because the dialog is instantiated below it.
    consent = MakeConsentDialog();
}

GDPRDialog* ServicesWorld::MakeConsentDialog() {
    LoadConsentContent();
    const sw::GameObject* tmpl = content->FindTemplate("consent/gdpr_dialog");
    EXPECT_NE(tmpl, nullptr);
    // ASSERT cannot be used in a function that returns a value; the caller gets null, which
    // PageShown answers with false.
    if (!tmpl) return nullptr;
    sw::GameObject* go = world().Instantiate(tmpl, dialogCanvas->transform());
    return go->GetComponent<GDPRDialog>();
}

void ServicesWorld::BuildStartupScene() {
    BuildDialogStack();
    services = Create("Services");
    // Kept inactive until the ad manager has its dialog and cover, so that activation finds the
    // fields set and all four components present.
    services->SetActive(false);
    ads = services->AddComponent<DovirAdManager>();
    ads->_gdprDialog = consent;
    ads->_fakeLoadingScreen = cover;
    adjust = services->AddComponent<AdjustInitializer>();
    firebase = services->AddComponent<FirebaseInitializer>();
    services->AddComponent<FacebookInitializer>();
    services->SetActive(true);
}

// The button is pressed directly and not through a pointer event, so being shown is checked here.
// A failed ASSERT ends only this helper, not the test.
void ServicesWorld::Press(sw::GameObject* root, const std::string& path) {
    sw::Transform* t = root->transform()->Find(path);
    ASSERT_NE(t, nullptr) << "no " << path << " below " << root->name();
    ASSERT_TRUE(t->gameObject()->activeInHierarchy()) << path << " is not shown";
    auto* button = t->gameObject()->GetComponent<sw::Button>();
    ASSERT_NE(button, nullptr) << path << " is no button";
    button->Press();
}

// True when this page is the current one and the only active one. activeSelf ignores the parents,
// so this does not tell whether the dialog itself is shown.
bool ServicesWorld::PageShown(int index) const {
    if (!consent || index < 0 || static_cast<size_t>(index) >= consent->_pages.size()) return false;
    for (size_t i = 0; i < consent->_pages.size(); ++i) {
        const sw::GameObject* page = consent->_pages[i].Get();
        if (page && page->activeSelf() != (static_cast<int>(i) == index)) return false;
    }
    return consent->_currentPage.Get() == consent->_pages[static_cast<size_t>(index)].Get();
}

std::vector<std::string> ServicesWorld::ServiceCalls(std::string_view service, std::string_view call) const {
    std::vector<std::string> out;
    std::istringstream lines(ReadText(dataDir / sw::ServiceLog::kFileName));
    // A plain text match that needs the two fields side by side, in this order and without spaces.
    // The closing quote keeps "Start" from matching a longer call name.
    const std::string s = "\"service\":\"" + std::string(service) + "\",\"call\":\"" + std::string(call) + "\"";
    for (std::string line; std::getline(lines, line);)
        if (line.find(s) != std::string::npos) out.push_back(line);
    return out;
}

}  // namespace game::testing
