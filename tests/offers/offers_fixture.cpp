#include "tests/offers/offers_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeindex>

#include "engine/anim/animation_system.h"
#include "engine/anim/loader.h"
#include "engine/render/render_system.h"
#include "engine/services/services_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/offers/offer_types.h"
#include "game/services/gdpr_settings.h"
#include "game/services/services_setup.h"
#include "game/ui/ui_types.h"

namespace game::testing {

namespace {
// Content finds clips in the authored animation library.
const sw::AnimationLibrary& Animations() {
    // Loaded on first use and kept until the process ends, so the clip pointers given out below
    // stay valid from one test to the next.
    static const sw::AnimationLibrary lib =
        sw::LoadAnimationLibrary(std::filesystem::path(SW_SOURCE_DIR) / "content" / "anim");
    return lib;
}
}  // namespace

OffersTest::OffersTest() {
    RegisterUiTypes();
    RegisterServicesTypes();
    RegisterOfferTypes();
    sw::RegisterRenderComponents();
    sw::RegisterAnimationComponents();
    world().AddSystem<sw::ServicesSystem>();
    world().AddSystem<sw::AnimationSystem>();
    input = world().AddSystem<sw::InputSystem>();
    network.Reset();
    network.behaviour.initLatency = 0.05f;
    network.behaviour.loadLatency = 0.05f;
    network.behaviour.videoLength = 1.0f;
    network.regionState = sw::ConsentDialogState::DoesNotApply;
    GDPRSettings::ResetRunState();
    sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::AnimationClip)), "animation",
                                          [](std::string_view id) -> sw::Object* {
                                              return const_cast<sw::AnimationClip*>(Animations().FindClip(id));
                                          });
}

OffersTest::~OffersTest() {
    // The world goes first, so no component is still using the network when it is reset.
    world_.reset();
    network.Reset();
    GDPRSettings::ResetRunState();
}

void OffersTest::Setup(int levelsCompleted, const std::vector<std::string>& bossLevels) {
    // The count has to be in the store before the managers that read it are spawned below.
    store.SetInt("levelsCompleted", levelsCompleted);
    AddCatalogue();
    AddCampaign();
    // These are the authored screens from the source tree, so the tests also cover how their
    // fields are bound.
    for (const char* screen : {"boss_offer", "upgrade_offering"}) {
        const std::filesystem::path file = std::filesystem::path(SW_SOURCE_DIR) / "content/ui/screens" / (std::string(screen) + ".json");
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened just yields empty text here, so this check is what reports
        // it, with its path.
        ASSERT_FALSE(text.str().empty()) << file;
        Add(std::string("ui/screens/") + screen + ".json", text.str());
    }
    Add("test/managers.json", Managers({.arenas = {"arena_a", "arena_b"},
                                        .items = CatalogueIds(),
                                        .granted = GrantedIds(),
                                        .score = false}));
    // All content has to be added before the build, and the build has to come before the first
    // spawn by id.
    Build();
    Spawn("test/managers");

    sw::GameObject* canvas = Create("DialogCanvas");
    canvas->AddComponent<sw::Canvas>();
    canvas->AddComponent<sw::RectTransform>();
    sw::GameObject* shade = world().CreateGameObject("Shade", canvas->transform());
    shade->AddComponent<sw::RectTransform>();
    sw::Image* shadeImage = shade->AddComponent<sw::Image>();
    shade->SetActive(false);
    sw::GameObject* dm = Create("Dialogs");
    dialogs = dm->AddComponent<DialogManager>();
    dialogs->_dialogCanvas = canvas->GetComponent<sw::Canvas>();
    dialogs->_shade = shadeImage;

    bossDialog = Spawn("ui/screens/boss_offer", canvas->transform())->GetComponent<ExtraLevelOfferDialog>();
    bossDialog->gameObject()->SetActive(false);
    sw::GameObject* wsc = Spawn("ui/screens/upgrade_offering");
    panel = wsc->GetComponent<WorldSpaceCanvas>()->_upgradeOffering.Get();
    weaponHolder = panel->_offeredObjectParentTransform.Get();
    helmetHolder = panel->_offeredHelmetParentTransform.Get();

    sw::GameObject* mgr = Create("Offers");
    offers = mgr->AddComponent<RVOfferManager>();
    offers->_equipmentOfferDialog = panel;
    offers->_bossOfferDialog = bossDialog;
    // The order of the ids is the order in which the boss levels are offered.
    for (const std::string& id : bossLevels) offers->_bossLevels.push_back(Asset<LevelAsset>(id));

    sw::GameObject* cover = world().CreateGameObject("LoadingCover", canvas->transform());
    cover->AddComponent<sw::RectTransform>();
    auto* coverDialog = cover->AddComponent<FakeLoadingScreenDialog>();
    cover->SetActive(false);
    sw::GameObject* services = Create("Services");
    // The object stays inactive until the ad manager has its loading screen, so the field is
    // already set when the component first becomes active.
    services->SetActive(false);
    ads = services->AddComponent<DovirAdManager>();
    ads->_fakeLoadingScreen = coverDialog;
    services->SetActive(true);
    Step();
    // A wiring mistake that logs an error shows up here, not later as a puzzling failure in a
    // test.
    EXPECT_EQ(log.Texts(sw::LogLevel::Error), std::vector<std::string>{});
}

void OffersTest::StartAds() {
    ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 3.0));
}

void OffersTest::PlayVideo(bool watch) {
    // An offer must have been accepted first, since this only finishes a video that is already on
    // screen.
    ASSERT_TRUE(network.Video().showing);
    // Without watching, the video is closed at once and earns nothing. With it, time runs until
    // the reward is earned and the video is closed after that.
    if (watch) {
        ASSERT_TRUE(StepUntil([&] { return network.Video().rewardEarned; }, 5.0));
    }
    network.CloseVideo();
    // The step after closing gives the outcome time to reach the dialog before the test looks at
    // it.
    Step();
}

void OffersTest::UnlockAll(EquipmentType type) {
    EquipmentManager* em = EquipmentManager::Instance();
    for (const EquipmentAsset* eq : em->GetEquipmentsOfType(type)) em->Unlock(eq, false);
}

}  // namespace game::testing
