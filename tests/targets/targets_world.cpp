/*
 * Building a world runs in a fixed order: component types are registered, physics settings and
 * shared assets are loaded, systems are added, and only then are the content templates built and
 * the ground and effects recorder created. Tests then copy templates through Spawn, which the
 * character, match and weapon helpers share. Throw connects a weapon to the match that exists at
 * that moment, so StartMatch has to come first when throws should count. The destructor puts back
 * the process-wide settings that a test may have changed.
 */
#include "tests/targets/targets_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/animation_system.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/equipment/equipment_types.h"
#include "game/flight/flying_object.h"
#include "game/flow/flow_types.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/progress/progress_types.h"
#include "game/targets/material_palette.h"
#include "game/targets/target_character.h"
#include "game/targets/target_indicators.h"
#include "game/targets/targets_types.h"

namespace targets_testing {

namespace fs = std::filesystem;

std::string ContentDir() {
    // A variable that is set but empty counts as unset, so both cases fall back to the relative
    // folder "content".
    if (const char* dir = std::getenv("SW_CONTENT_DIR"); dir && *dir) return dir;
    return "content";
}

int RecordingSounds::Count(std::string_view clip) const {
    int n = 0;
    for (const Shot& s : shots) n += s.clip == clip;
    return n;
}

int RecordingEffects::Count(game::ImpactType type) const {
    int n = 0;
    for (const Spawn& s : spawns) n += s.type == type;
    return n;
}

namespace {

// A file that cannot be opened gives an empty string and no error here.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Loaded once: content keeps pointers into them for the rest of the run.
const sw::AnimationLibrary& Animations() {
    // The static is built on the first call, so the content folder is read from the environment
    // then and later changes to the variable do not reload it.
    static const sw::AnimationLibrary lib = sw::LoadAnimationLibrary(ContentDir() + "/anim");
    return lib;
}
const game::MaterialPalette& Palette() {
    static const game::MaterialPalette palette =
        game::MaterialPalette::Load(ContentDir() + "/props/palette.json");
    return palette;
}

// A missing folder adds nothing. Directory iteration has no specified order, so the paths are
// sorted to add files in the same order on each run. Each file is keyed by its path below the
// content folder with forward slashes, such as "weapons/axe.json".
void AddFolder(sw::ContentDb& db, const std::string& rel) {
    const fs::path dir = fs::path(ContentDir()) / rel;
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) db.AddFile(fs::relative(f, ContentDir()).generic_string(), ReadFile(f));
}

}  // namespace

TargetsWorld::TargetsWorld() {
    // A fixed seed makes random draws repeat from one test to the next.
    sw::Random::InitState(20240607);
    game::GameController::CurrentState = game::GameState::Flying;  // a level in play
    sw::RegisterPhysicsComponents();
    sw::RegisterRenderComponents();
    sw::RegisterAnimationComponents();
    sw::RegisterUiComponents();
    sw::ComponentTypes::Of<sw::AudioSource>();
    game::RegisterFlowTypes();
    game::RegisterEquipmentTypes();
    game::RegisterProgressTypes();
    game::RegisterTargetTypes();
    // The player is global but points at a member of this object, so the destructor clears it
    // before that member goes away.
    game::OneShotSounds::SetPlayer(&sounds);

    EXPECT_TRUE(sw::LoadPhysicsSettings(ContentDir() + "/physics.json"));
    // A name without a layer gives a negative index, and the false result tells the caller that it
    // was not resolved.
    sw::ContentDb::SetLayerResolver([](std::string_view name, int& layer) {
        layer = sw::LayerMask::NameToLayer(name);
        return layer >= 0;
    });
    EXPECT_TRUE(Animations().ok());
    EXPECT_TRUE(Palette().errors().empty());
    game::UseAnimationLibraryForContent(&Animations());
    Palette().Install();

    input = world().AddSystem<sw::InputSystem>();
    world().AddSystem<sw::PhysicsSystem>();
    world().AddSystem<sw::TweenSystem>();
    world().AddSystem<sw::AnimationSystem>();
    world().AddSystem<sw::RenderSystem>();

    content = std::make_unique<sw::ContentDb>(world());
    for (const char* folder : {"weapons", "characters", "props", "templates/indicators"})
        AddFolder(*content, folder);
    content->Build();
    // Each content error fails the test that built the world. The report is then cleared, so
    // errors found in it later come from the test's own actions.
    for (const auto& e : content->report().errors()) ADD_FAILURE() << "content: " << e.Text();
    content->report().Clear();

    ground = Create("Ground");
    // The box is 1 high and centred at y = -0.5, which puts its top face at y = 0. It spans x from
    // -30 to 30 and z from -20 to 40.
    ground->transform()->set_position({0.0f, -0.5f, 10.0f});
    ground->AddComponent<sw::BoxCollider>()->set_size({60.0f, 1.0f, 60.0f});
    effects = Create("Effects")->AddComponent<RecordingEffects>();
}

TargetsWorld::~TargetsWorld() {
    // The root list is copied because destroying objects changes the world's own list during the
    // loop. Objects go before the content and the sound player, so their OnDestroy code still
    // finds both.
    const std::vector<sw::GameObject*> roots = world().roots();
    for (sw::GameObject* r : roots) world().DestroyImmediate(r);
    content.reset();
    game::OneShotSounds::SetPlayer(nullptr);
    sw::Time.timeScale = 1.0f;
    sw::Time.fixedDeltaTime = 0.02f;
    sw::Physics::ResetSettings();
    game::GameController::CurrentState = game::GameState::Menu;
}

const sw::GameObject* TargetsWorld::Template(const std::string& id) const {
    const sw::GameObject* t = content->FindTemplate(id);
    // EXPECT records the failure but does not stop the test, so the null pointer still reaches the
    // callers, and Spawn checks for it.
    EXPECT_NE(t, nullptr) << "no template " << id;
    return t;
}

sw::GameObject* TargetsWorld::Spawn(const std::string& templateId, const sw::Vector3& position,
                                    const sw::Quaternion& rotation) {
    const sw::GameObject* t = Template(templateId);
    return t ? world().Instantiate(t, position, rotation) : nullptr;
}

game::TargetCharacter* TargetsWorld::SpawnCharacter(const std::string& templateId,
                                                    const sw::Vector3& position, float yawDegrees) {
    sw::GameObject* go = Spawn(templateId, position, sw::Quaternion::Euler(0.0f, yawDegrees, 0.0f));
    // The result is also null when the template exists but carries no TargetCharacter.
    return go ? go->GetComponent<game::TargetCharacter>() : nullptr;
}

game::GameController* TargetsWorld::StartMatch(const std::vector<game::TargetCharacterBase*>& targets,
                                               int attempts) {
    sw::GameObject* go = Create("Match");
    match = go->AddComponent<game::GameController>();
    sw::GameObject* ind = Spawn("templates/indicators/indicator_controller");
    indicators = ind ? ind->GetComponent<game::TargetIndicatorController>() : nullptr;
    match->SetTargetIndicatorController(indicators);
    level = Create("Level")->AddComponent<game::GameLevel>();
    std::vector<sw::Ref<game::TargetCharacterBase>> list(targets.begin(), targets.end());
    // Targets and attempts are set before LevelInit hands the level to the match, so it starts
    // from the full list.
    level->SetTargets(list);
    level->SetNumberOfAttempts(attempts);
    match->LevelInit(level);
    match->ChangeState(game::GameState::LevelPreview);
    return match;
}

game::FlyingObject* TargetsWorld::Throw(const sw::Vector3& from, const sw::Vector3& direction,
                                        const std::string& weapon) {
    sw::GameObject* go = Spawn("weapons/" + weapon, from, sw::Quaternion::LookRotation(direction));
    if (!go) return nullptr;
    auto* fo = go->GetComponent<game::FlyingObject>();
    EXPECT_NE(fo, nullptr);
    if (!fo) return nullptr;
    // Without a match, the weapon's results are only recorded in outcomes.
    if (match) fo->Collided.Subscribe(match, &game::GameController::EvaluateOutcome);
    fo->Collided.Subscribe([this](bool success) { outcomes.push_back(success); }, fo);
    if (sw::Rigidbody* rb = fo->Body()) {
        // The body stops being kinematic before it gets its velocity. Normalizing makes the length
        // of direction irrelevant: {0, 0, 1} and {0, 0, 5} both launch at FlyingSpeed.
        rb->set_isKinematic(false);
        rb->set_velocity(sw::Vec3::Normalized(direction) * fo->FlyingSpeed());
    }
    fo->Launch();
    return fo;
}

}  // namespace targets_testing
