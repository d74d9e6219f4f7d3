// Renders a throw through two enemies standing beside a hostage and an
// explosive barrel, offscreen, and writes a PNG at several moments of it:
//   targets_screenshot OUT_DIR    -> OUT_DIR/throw_0.png ... throw_6.png
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/equipment/equipment_types.h"
#include "game/flight/flying_object.h"
#include "game/flow/flow_types.h"
#include "game/progress/progress_types.h"
#include "game/targets/material_palette.h"
#include "game/targets/target_character.h"
#include "game/targets/target_indicators.h"
#include "game/targets/targets_types.h"

namespace fs = std::filesystem;

namespace {

std::string ContentDir() {
    // An empty variable counts as unset; the fallback is relative to the working directory.
    if (const char* dir = std::getenv("SW_CONTENT_DIR"); dir && *dir) return dir;
    return "content";
}

std::string ReadFile(const fs::path& p) {
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Builds a small arena without a match, launches one axe and steps the world at a fixed rate,
// saving the frame at set times. Returns 1 if there is no GL context or GPU, or if a picture can't
// be read or written.
int main(int argc, char** argv) {
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(".");
    fs::create_directories(out);
    constexpr int kWidth = 540, kHeight = 960;
    // Created before the render system attaches to the GPU and, being declared outside the world's
    // block, destroyed after the world.
    sw::OffscreenGl gl(kWidth, kHeight);
    if (!gl.ok()) {
        std::fprintf(stderr, "targets_screenshot: %s\n", gl.error().c_str());
        return 1;
    }
    // The component types have to be known before the templates that name them are built.
    sw::RegisterPhysicsComponents();
    sw::RegisterRenderComponents();
    sw::RegisterAnimationComponents();
    sw::RegisterUiComponents();
    sw::ComponentTypes::Of<sw::AudioSource>();
    game::RegisterFlowTypes();
    game::RegisterEquipmentTypes();
    game::RegisterProgressTypes();
    game::RegisterTargetTypes();
    sw::LoadPhysicsSettings(ContentDir() + "/physics.json");
    sw::AnimationLibrary animations = sw::LoadAnimationLibrary(ContentDir() + "/anim");
    game::MaterialPalette palette = game::MaterialPalette::Load(ContentDir() + "/props/palette.json");
    // The library is handed over by address and the palette is installed globally. Both are
    // declared outside the block below, so they outlive the world that uses them.
    game::UseAnimationLibraryForContent(&animations);
    palette.Install();

    int rc = 0;
    {
        // The block ends the lives of the world and its content before the palette and the library
        // are withdrawn at the bottom.
        sw::World world;
        world.AddSystem<sw::InputSystem>();
        world.AddSystem<sw::PhysicsSystem>();
        world.AddSystem<sw::TweenSystem>();
        world.AddSystem<sw::AnimationSystem>();
        auto* render = world.AddSystem<sw::RenderSystem>();
        std::string error;
        if (!render->AttachGpu(error)) {
            std::fprintf(stderr, "targets_screenshot: %s\n", error.c_str());
            return 1;
        }
        sw::ContentDb content(world);
        // Files are added under their path relative to the content folder, with forward slashes:
        // content/props/vase.json becomes props/vase.json, and place() asks for it as props/vase.
        for (const char* folder : {"weapons", "characters", "props", "templates/indicators"})
            for (const auto& e : fs::recursive_directory_iterator(fs::path(ContentDir()) / folder))
                if (e.path().extension() == ".json")
                    content.AddFile(fs::relative(e.path(), ContentDir()).generic_string(),
                                    ReadFile(e.path()));
        content.Build();
        // Content errors are printed but don't stop the run, so the pictures are still made from
        // what did load.
        for (const auto& e : content.report().errors()) std::fprintf(stderr, "%s\n", e.Text().c_str());

        // The arena: sand, a wall, the sun and the sky.
        sw::Material sand("sand", sw::ShaderKind::Lit, sw::Color(0.86f, 0.74f, 0.52f));
        sw::Material wall("wall", sw::ShaderKind::Lit, sw::Color(0.72f, 0.44f, 0.32f));
        // The same size goes to the mesh and the collider, so what is seen is also what is hit.
        // The position is the centre: the ground, 1 high and centred at y -0.5, has its top at y
        // 0, where the characters stand.
        auto box = [&](const char* name, sw::Vector3 at, sw::Vector3 size, const sw::Material* m) {
            sw::GameObject* go = world.CreateGameObject(name);
            go->transform()->set_position(at);
            auto* r = go->AddComponent<sw::MeshRenderer>();
            r->shape = {sw::MeshShapeKind::Box, size, 12};
            r->set_sharedMaterial(m);
            go->AddComponent<sw::BoxCollider>()->set_size(size);
        };
        box("Ground", {0, -0.5f, 12}, {30, 1, 40}, &sand);
        box("BackWall", {0, 2.5f, 22}, {30, 5, 1}, &wall);
        sw::GameObject* sun = world.CreateGameObject("Sun");
        sun->transform()->set_rotation(sw::Quaternion::Euler(50, -30, 0));
        sun->AddComponent<sw::Light>();
        world.CreateGameObject("Sky")->AddComponent<sw::Sky>();
        sw::GameObject* cam = world.CreateGameObject("Main Camera");
        cam->set_tag("MainCamera");
        cam->transform()->set_position({3.2f, 2.4f, -1.0f});
        cam->transform()->LookAt(sw::Vector3(0, 0.9f, 9.0f));
        cam->AddComponent<sw::Camera>()->fieldOfView = 55.0f;

        // The yaw is in degrees; 180 turns a character to face -z, back towards the start of the
        // throw.
        auto place = [&](const char* id, sw::Vector3 at, float yaw) {
            return world.Instantiate(content.FindTemplate(id), at, sw::Quaternion::Euler(0, yaw, 0));
        };
        // Two enemies in the line of the throw, a barrel behind them with a hostage
        // beside it; a tiger and a vase out of the way.
        sw::GameObject* first = place("characters/enemy", {0, 0, 6}, 180);
        sw::GameObject* second = place("characters/enemy_shield", {0.15f, 0, 9.5f}, 190);
        place("props/explosive_barrel", {0.3f, 0, 13}, 0);
        place("characters/hostage", {-1.8f, 0, 12.6f}, 150);
        place("props/vase", {-2.8f, 0, 8}, 0);
        place("characters/tiger", {3.5f, 0, 12}, 230);
        // Arrows over the two enemies, hidden as each dies.
        auto* indicators =
            world.Instantiate(content.FindTemplate("templates/indicators/indicator_controller"))
                ->GetComponent<game::TargetIndicatorController>();
        // The references can be tested for null, so the loop below can skip a target that has been
        // destroyed.
        std::vector<sw::Ref<game::TargetCharacterBase>> targets = {
            first->GetComponent<game::TargetCharacter>(), second->GetComponent<game::TargetCharacter>()};
        indicators->PrepareIndicators(targets);
        world.headlessDelta = 1.0 / 60.0;
        // 45 frames of 1/60 s give the scene 0.75 s to settle into its poses before the throw.
        world.Step(45);

        sw::GameObject* weapon = place("weapons/axe", {0, 1.1f, 0.5f}, 0);
        auto* fo = weapon->GetComponent<game::FlyingObject>();
        if (auto* rb = fo->Body()) {
            // A kinematic body isn't moved by its velocity, so it has to be made dynamic before
            // the speed is set.
            rb->set_isKinematic(false);
            rb->set_velocity({0, 0, fo->FlyingSpeed()});
        }
        fo->MeshRendererEnabled(true);
        fo->Launch();

        // Seconds since the launch, in rising order because the world can't step back. The seven
        // entries give throw_0 to throw_6, and the first is taken before the weapon has moved.
        const double shots[] = {0.0, 0.3, 0.7, 1.3, 2.2, 2.9, 3.6};
        double t = 0.0;
        int index = 0;
        for (double at : shots) {
            // The time carries over from shot to shot, so each entry steps only the difference:
            // from 0.3 to 0.7 is about 24 frames.
            while (t < at) {
                world.Step(1);
                // No match here: hide a dead enemy's arrow as the match would.
                for (const auto& target : targets)
                    if (target && !target->IsAlive()) indicators->DisableIndicator(target.Get());
                gl.Swap();
                t += world.headlessDelta;
            }
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            if (!render->ReadPixels(rgba, w, h) ||
                !sw::WritePng((out / ("throw_" + std::to_string(index) + ".png")).string(), rgba, w, h,
                              error)) {
                std::fprintf(stderr, "targets_screenshot: %s\n", error.c_str());
                // Leaves the loop without returning, so the cleanup below still runs and the
                // failure reaches the exit code.
                rc = 1;
                break;
            }
            ++index;
        }
        // Prints where each humanoid's hips ended up, so a fall can be checked without opening the
        // pictures.
        for (sw::GameObject* r : world.roots())
            if (sw::Transform* hips = r->transform()->Find("Hips"))
                std::printf("%s: hips at (%.2f, %.2f, %.2f)\n", r->name().c_str(), hips->position().x,
                            hips->position().y, hips->position().z);
        // Iterates over a copy, because destroying a root takes it out of the world's own list.
        const std::vector<sw::GameObject*> roots = world.roots();
        for (sw::GameObject* r : roots) world.DestroyImmediate(r);
    }
    // Withdrawn only after the block has closed, when no object is left that could still use the
    // palette or the library.
    game::MaterialPalette::Uninstall();
    game::UseAnimationLibraryForContent(nullptr);
    return rc;
}
