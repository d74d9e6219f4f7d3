// The renderer's showcase, shown by ./play until the game scene exists: an
// arena of sand and terracotta, lit primitives with shadows, a gladiator built
// from bone primitives with an idle bob, an outlined opponent, braziers with
// fire particles, an aiming arc, and a turning sky.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/render.h"

namespace steelwind {

// Owns the meshes, materials and textures the showcase's objects point at.
struct ShowcaseAssets {
    std::vector<std::shared_ptr<sw::Mesh>> meshes;
    std::vector<std::unique_ptr<sw::Material>> materials;
    std::vector<std::shared_ptr<sw::Texture>> textures;
    std::vector<std::unique_ptr<sw::Sprite>> sprites;
};

// Builds the scene into `world` (camera tagged "MainCamera", sun, sky, arena, characters, effects).
void BuildShowcase(sw::World& world, ShowcaseAssets& assets);

}  // namespace steelwind
