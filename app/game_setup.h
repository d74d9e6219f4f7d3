// Builds the game the way the executable runs it: the world's systems, the
// outside services' stand-ins, the libraries content refers to (physics
// layers, sounds, animations, palette, sprites), every content file and the
// game scene. The executable and the tests that play the shipped scene share it:
//
//   steelwind::GameRun run;
//   steelwind::AddGameSystems(world, {.headless = true});
//   if (int rc = steelwind::LoadGame(world, run, sw::SoundLoading::Now); rc != 0) return rc;
//   ... world.Frame(dt) ...
//   steelwind::UnloadGame(world, run);
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/core/core.h"
#include "engine/prefs/prefs.h"
#include "game/targets/material_palette.h"

namespace steelwind {

// The content folder: $SW_CONTENT_DIR, else the source tree's content/.
std::filesystem::path ContentDir();

// What lives for the whole run next to the world: the saves, the sound and
// animation libraries and the loaded content.
struct GameRun {
    std::unique_ptr<sw::PrefStore> store;
    sw::SoundLibrary sounds;
    sw::AnimationLibrary animations;
    game::MaterialPalette palette;
    std::unique_ptr<sw::ContentDb> content;
    bool savesUnusable = false;  // this session runs on a copy in memory and saves nothing
};

struct GameSystems {
    bool headless = false;   // no renderer (the world still steps at 1/60 s)
    bool audioDevice = false;  // play through the sound card (a real window)
    bool visibility = false;   // headless only: the renderer's visibility pass without a GPU
    std::filesystem::path dataDir;
    std::string region;  // consent region override
    bool autoplay = false;
    bool mixAudio = true;  // false: nobody hears the mix, the voices only keep time
};

// Every system the game scene needs, in the executable's order, and the
// services' stand-ins. Returns the audio system (for --audio-out).
sw::AudioSystem* AddGameSystems(sw::World& world, const GameSystems& options);

// Called after each start-up phase with its name (the report's timings).
using PhaseMark = void (*)(const char* phase);

// Physics settings, sounds, animations, the palette and the UI sprites.
void LoadLibraries(const std::filesystem::path& dir, GameRun& run, sw::SoundLoading soundLoading,
                   PhaseMark mark = nullptr);
// The exit code of a game that could not start.
constexpr int kExitContent = 3;

// The libraries, every content file and the game scene. 0 when all of it
// loaded cleanly; else the exit code, with the reason on stderr: 1 when the
// folder is missing, 3 when any content error was found on the way (each one
// has its error line naming the file and place). A game built from broken
// content would only stall later (a campaign without its arena never ends a
// level), so it stops here.
int LoadGame(sw::World& world, GameRun& run, sw::SoundLoading soundLoading, PhaseMark mark = nullptr);
// Destroys the scene, then the content, the services and what the libraries installed.
void UnloadGame(sw::World& world, GameRun& run);

}  // namespace steelwind
