#include "tests/play/play_harness.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "game/equipment/equipment_types.h"
#include "game/flight/flying_object.h"
#include "game/flight/input_manager_test.h"
#include "game/flow/camera_handler.h"
#include "game/flow/flow_types.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "game/progress/progress_types.h"
#include "game/progress/score_manager.h"
#include "game/shared/collaborators.h"
#include "game/shared/player_prefs.h"
#include "game/targets/material_palette.h"
#include "game/targets/targets_types.h"

namespace play {

namespace fs = std::filesystem;

std::string ContentDir() {
    // A variable set to an empty string counts as unset; otherwise dir + "/physics.json" would
    // point at the root of the file system.
    if (const char* dir = std::getenv("SW_CONTENT_DIR"); dir && *dir) return dir;
    return "content";
}

namespace {

// A file that cannot be opened gives an empty string, not an error, so AddContentFile checks that
// the path exists first.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Nothing is escaped, so the text must not contain quotes or backslashes, or the JSON built from
// it breaks.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Gives a JSON array: {1, 3} becomes "[1, 3]" and an empty vector "[]".
std::string IntList(const std::vector<int>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

}  // namespace

// Both setters are static and receive the address of a member, so the destructor has to clear them
// before the members die.
PlayHarness::PlayHarness() {
    game::PlayerPrefs::SetStore(&store_);
    game::OneShotSounds::SetPlayer(&sounds);
}

PlayHarness::~PlayHarness() {
    // A failing test shows what the game logged (SW_PLAY_LOG=1 shows it always).
    if (HasFailure() || std::getenv("SW_PLAY_LOG"))
        for (const std::string& line : log.AllTexts()) std::cerr << "  log: " << line << "\n";
    // The world must still exist here because its objects are destroyed one by one. The static
    // hooks are cleared last, so code that runs during destruction can still reach the store and
    // the sound recorder.
    TearDownGame();
    world_.reset();
    game::OneShotSounds::SetPlayer(nullptr);
    game::PlayerPrefs::SetStore(nullptr);
}

void PlayHarness::TearDownGame() {
    // The scene goes first (its objects read the content's assets), then the
    // content (its templates live in the world), then the hubs' listeners.
    if (world_) {
        // Walks a copy, since destroying a root can change the list the world itself keeps.
        const std::vector<sw::GameObject*> roots = world_->roots();
        for (sw::GameObject* r : roots) world_->DestroyImmediate(r);
    }
    content.reset();
    game::LevelEvents::ClearAll();
    // StartGame subscribes to this static event on each run. Without the clear, a second game
    // would add two StandInBounds to its play area.
    game::LevelManager::LevelSceneCreated.Clear();
    game::ConsentStartup::OnInitialized().Clear();
    sw::Physics::ResetSettings();
    // These pointers are borrowed from the world and its scene, so they are reset rather than
    // deleted.
    input = nullptr;
    results = nullptr;
    misses = nullptr;
    indicators = nullptr;
    effects = nullptr;
    watched_ = nullptr;
    scoreEntries.clear();
    sounds.shots.clear();
}

// The old game is taken down while its world is alive, and that world is freed before the new one
// is made, so two worlds never exist together.
void PlayHarness::RestartWorld() {
    TearDownGame();
    world_.reset();
    world_ = std::make_unique<sw::World>();
    store_.DeleteAll();
    // The fixed seed gives every restarted case the same random sequence, whatever the case before
    // it consumed.
    sw::Random::InitState(12345);
    log.Clear();
}

void InstallPalette() {
    static const game::MaterialPalette palette = game::MaterialPalette::Load(ContentDir() + "/props/palette.json");
    palette.Install();
}

// A failed ASSERT returns from this function only: the test is marked as failed, but StartGame
// carries on without the file.
void PlayHarness::AddContentFile(const std::string& relPath, const std::string& diskPath) {
    ASSERT_TRUE(fs::exists(diskPath)) << "missing content file " << diskPath;
    content->AddFile(relPath, ReadFile(diskPath));
}

void PlayHarness::StartGame(const GameOptions& o) {
    sw::RegisterPhysicsComponents();
    sw::RegisterRenderComponents();
    sw::ComponentTypes::Of<sw::AudioSource>();
    game::RegisterFlowTypes();
    game::RegisterProgressTypes();
    game::RegisterEquipmentTypes();
    game::RegisterTargetTypes();  // the levels' out-of-bounds handlers
    RegisterStandIns();

    const std::string dir = ContentDir();
    ASSERT_TRUE(sw::LoadPhysicsSettings(dir + "/physics.json"));
    sw::ContentDb::SetLayerResolver([](std::string_view name, int& layer) {
        layer = sw::LayerMask::NameToLayer(name);
        return layer >= 0;
    });

    input = world().AddSystem<sw::InputSystem>();
    world().AddSystem<sw::PhysicsSystem>();
    world().AddSystem<sw::TweenSystem>();

    InstallPalette();
    content = std::make_unique<sw::ContentDb>(world());
    for (const char* w : {"axe", "sword", "spear", "hammer"})
        AddContentFile(std::string("weapons/") + w + ".json", dir + "/weapons/" + w + ".json");
    AddContentFile("templates/test_level.json", dir + "/templates/test_level.json");
    const fs::path levels = fs::path(dir).parent_path() / "tests" / "play" / "levels";
    ASSERT_TRUE(fs::is_directory(levels)) << levels;
    for (const auto& e : fs::directory_iterator(levels))
        if (e.path().extension() == ".json")
            AddContentFile("tests/levels/" + e.path().filename().string(), e.path().string());

    content->AddFile(
        "tests/assets/weapon.json",
        R"({"kind": "asset", "type": "EquipmentAsset", "id": "weapon_test", "EquipmentType": "Weapon",
                         "Tier": 0, "Title": "Test Weapon", "EquipmentModelRef": )" +
            Quoted(o.weapon) + R"(, "StatBonus": )" + std::to_string(o.weaponStatBonus) + "}");
    std::vector<std::string> arena = {o.level};
    arena.insert(arena.end(), o.moreLevels.begin(), o.moreLevels.end());
    std::string ids;
    for (size_t i = 0; i < arena.size(); ++i) {
        const std::string id = "test_level_" + std::to_string(i + 1);
        content->AddFile("tests/assets/" + id + ".json",
                         R"({"kind": "asset", "type": "LevelAsset", "id": )" + Quoted(id) +
                             R"(, "_starThresholds": )" + o.starThresholds +
                             R"(, "_levelTemplate": )" + Quoted(arena[i]) + "}");
        ids += (i ? ", " : "") + Quoted(id);
    }
    if (!o.specialLevel.empty())
        content->AddFile(
            "tests/assets/test_special.json",
            R"({"kind": "asset", "type": "LevelAsset", "id": "test_special", "_isSpecialLevel": true,
                             "_starThresholds": [100, 200, 300], "_levelTemplate": )" +
                Quoted(o.specialLevel) + "}");
    content->AddFile(
        "tests/assets/arena.json",
        R"({"kind": "asset", "type": "ArenaAsset", "id": "test_arena", "_levels": [)" + ids + "]}");
    content->AddFile("tests/scene.json",
                     R"({"kind": "scene", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -6],
   "components": [{"type": "Camera", "fieldOfView": 60},
                  {"type": "CameraHandler", "_cameraDistance": 3, "_cameraLerpSpeed": 4,
                   "_speedLinePartSys": "#Main Camera/SpeedLines", "_launchPartSys": "#Main Camera/LaunchBurst"}],
   "objects": [{"name": "SpeedLines", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "LaunchBurst", "components": [{"type": "ParticleSystem", "playOnAwake": false,
                                                       "looping": false}]}]},
  {"name": "Input", "components": [{"type": "InputManagerTest"}]},
  {"name": "Equipment", "components": [{"type": "EquipmentManager", "_allEquipments": ["weapon_test"]},
                                       {"type": "StatManager"}]},
  {"name": "LevelParent"},
  {"name": "Levels", "components": [{"type": "LevelManager", "levelParent": "#LevelParent",
                                     "_arenas": ["test_arena"]}]},
  {"name": "ScorePanel", "components": [{"type": "ScoreManager"}]},
  {"name": "Player", "components": [{"type": "PlayerCharacter", "_cameraHolderTransform": "#Player/CameraHolder"}],
   "objects": [{"name": "CameraHolder", "position": [0, 1.8, -3]}]},
  {"name": "UI", "objects": [
    {"name": "Results", "active": false, "components": [{"type": "RecordingResultScreen"}]},
    {"name": "Misses", "components": [{"type": "RecordingMissMarkers"}]},
    {"name": "Indicators", "components": [{"type": "RecordingIndicators"}]},
    {"name": "Effects", "components": [{"type": "RecordingEffects"}]}]},
  {"name": "Match", "components": [{"type": "GameController",
    "_startInPlayMode": )" +
                         std::string(o.startInPlayMode ? "true" : "false") +
                         R"(, "SkippableLevelPreview": )" +
                         std::string(o.skippablePreview ? "true" : "false") +
                         R"(, "_levelsToShowDragInfo": )" + IntList(o.levelsToShowDragInfo) + R"(,
    "_audienceCheers": ["crowd_cheer_1", "crowd_cheer_2", "crowd_cheer_3"], "_audienceBoo": "crowd_boo",
    "_winStinger": "win_stinger", "_launchSFX": "launch_gust", "_launchVoice": "launch_voice",
    "_targetIndicatorController": {"path": "UI/Indicators", "component": "RecordingIndicators"},
    "_scoreUIObject": "#ScorePanel", "_resultsUIObject": "#UI/Results"}]}
]})");
    content->Build();
    for (const auto& e : content->report().errors()) ADD_FAILURE() << "content: " << e.Text();
    content->report().Clear();

    const std::vector<sw::GameObject*> roots = content->LoadScene("tests/scene");
    ASSERT_FALSE(roots.empty());
    for (const auto& e : content->report().errors()) ADD_FAILURE() << "scene: " << e.Text();
    if (sw::GameObject* ui = world().Find("UI/Results")) results = ui->GetComponent<RecordingResultScreen>();
    if (sw::GameObject* ui = world().Find("UI/Misses")) misses = ui->GetComponent<RecordingMissMarkers>();
    if (sw::GameObject* ui = world().Find("UI/Indicators"))
        indicators = ui->GetComponent<RecordingIndicators>();
    if (sw::GameObject* ui = world().Find("UI/Effects")) effects = ui->GetComponent<RecordingEffects>();

    world().beforeFrame = [this] { WatchWeapon(); };

    // Consent start-up done: the match loads the current level and starts.
    game::ConsentStartup::OnInitialized().Raise();
    Step(1);
}

// Subscribes after the match, so the entry its kill just queued is at the back.
void PlayHarness::WatchWeapon() {
    game::FlyingObject* w = Weapon();
    // Subscribes once per weapon; a second subscription would record each kill twice.
    if (!w || watched_.Get() == w) return;
    watched_ = w;
    w->Collided.Subscribe(
        [this](bool success) {
            game::ScoreManager* score = Score();
            // Copies the newest entry, so the record survives when the queue is emptied. A failed
            // hit or an empty queue adds nothing.
            if (success && score && !score->ScoreQueue().empty())
                scoreEntries.push_back(score->ScoreQueue().back());
        },
        w);
}

game::GameController* PlayHarness::Match() const {
    return game::GameController::Instance();
}

// Null before a match exists or while it has no weapon. Ask again after stepping instead of
// keeping the pointer, since the match may move on to another weapon.
game::FlyingObject* PlayHarness::Weapon() const {
    game::GameController* gc = Match();
    return gc ? gc->CurrentFlyingObject() : nullptr;
}

game::CameraHandler* PlayHarness::CameraDirector() const {
    sw::Camera* cam = MainCamera();
    return cam ? cam->GetComponent<game::CameraHandler>() : nullptr;
}

game::ScoreManager* PlayHarness::Score() const {
    return game::ScoreManager::INSTANCE();
}

sw::Camera* PlayHarness::MainCamera() const {
    return sw::Camera::main();
}

// Null when there is no match, no current level, no such child, or no StandInCharacter on exactly
// that child.
StandInCharacter* PlayHarness::Character(const std::string& name) const {
    game::GameController* gc = Match();
    game::GameLevel* level = gc ? gc->CurrentLevel() : nullptr;
    if (!level) return nullptr;
    sw::Transform* t = level->transform()->Find(name);
    return t ? t->gameObject()->GetComponent<StandInCharacter>() : nullptr;
}

// Reads a static, so it needs no live match.
game::GameState PlayHarness::State() const {
    return game::GameController::CurrentState;
}

// Press and MoveTo inject the same thing. What makes it a press or a move is whether the pointer
// was down in the frame before, so a Step belongs between them.
void PlayHarness::Press(sw::Vector2 at) {
    input->SetPointerViewport(true, at);
}
void PlayHarness::MoveTo(sw::Vector2 at) {
    input->SetPointerViewport(true, at);
}
void PlayHarness::Release() {
    // Releases at the last position, so that letting go adds no movement to a drag.
    const sw::Vector2 at = input->pointer().viewportPosition;
    input->SetPointerViewport(false, at);
}

void PlayHarness::Tap(sw::Vector2 at) {
    Press(at);
    // Without this frame the release would overwrite the press before the game saw it.
    Step(1);
    Release();
    Step(1);
}

void PlayHarness::Play(std::vector<sw::PointerKey> keys) {
    input->PlayTimeline(sw::PointerTimeline(std::move(keys)));
    Step(1);
    while (input->timelinePlaying()) Step(1);
}

void PlayHarness::PlayScript(const std::string& json) {
    sw::PointerTimeline timeline;
    std::string error;
    // Malformed text fails the test with the parser's message, and nothing is played.
    ASSERT_TRUE(sw::PointerTimeline::Parse(json, "script", timeline, error)) << error;
    Play(timeline.keys());
}

// The caller has to check the result, as LaunchByTap does; running out of time does not fail the
// test here.
bool PlayHarness::StepUntilState(game::GameState s, double maxSeconds) {
    return StepUntil([&] { return State() == s; }, maxSeconds);
}

sw::Vector3 PlayHarness::LevelPoint(const std::string& path) const {
    game::GameController* gc = Match();
    game::GameLevel* level = gc ? gc->CurrentLevel() : nullptr;
    sw::Transform* t = level ? level->transform()->Find(path) : nullptr;
    // EXPECT is used because ASSERT cannot return from a function that yields a value. A missing
    // object marks the test as failed and gives the origin.
    EXPECT_NE(t, nullptr) << "no level object " << path;
    return t ? t->position() : sw::Vector3(0.0f);
}

void PlayHarness::SteerAt(const sw::Vector3& target) {
    game::FlyingObject* w = Weapon();
    ASSERT_NE(w, nullptr);
    const sw::Vector3 from = w->transform()->position();
    // With x as the first argument, yaw 0 points along +z and 90 along +x. Height is ignored: a
    // target 3 to the right and 3 ahead gives 45 degrees.
    const float wantYaw = std::atan2(target.x - from.x, target.z - from.z) * sw::Mathf::Rad2Deg;
    const float haveYaw = w->RotationLast().y;
    // 90 degrees of yaw per view width of horizontal travel.
    const float dx = (wantYaw - haveYaw) / 90.0f;
    // Centres the drag on the view. A turn of 45 degrees gives dx = 0.5, so the drag runs from
    // 0.25 to 0.75. Turns of up to 90 degrees either way stay within the 0 to 1 range.
    const sw::Vector2 start{0.5f - dx / 2.0f, 0.5f};
    Press(start);
    // The press needs a frame of its own, so that the following move counts as a drag of dx from
    // the start point.
    Step(1);
    MoveTo({start.x + dx, 0.5f});
    Step(1);
    Release();
    Step(1);
}

void PlayHarness::LaunchByTap() {
    ASSERT_TRUE(StepUntilState(game::GameState::Prepare));
    Step(1);
    // Tap ends with a frame after the release, so the launch has been handled when the state is
    // checked.
    Tap();
    ASSERT_EQ(State(), game::GameState::Flying);
}

}  // namespace play
