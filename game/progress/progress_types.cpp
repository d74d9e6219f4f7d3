/*
 * Ties each progress class to the string that content uses for it, so changing a string here
 * breaks the data that refers to it. ResultScreen is not in this list; RegisterResultScreenTypes
 * registers it separately.
 */
#include "game/progress/progress_types.h"

#include "engine/content/data_asset.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/progress/player_character.h"
#include "game/progress/player_character_model_script.h"
#include "game/progress/score_manager.h"

namespace game {

void RegisterProgressTypes() {
    sw::ComponentTypes::Register<ScoreManager>("ScoreManager");
    sw::ComponentTypes::Register<PlayerCharacter>("PlayerCharacter");
    sw::ComponentTypes::Register<PlayerCharacterModelScript>("PlayerCharacterModelScript");
    sw::ComponentTypes::Register<LevelManager>("LevelManager");
    sw::AssetTypes::Register<LevelAsset>("LevelAsset");
    sw::AssetTypes::Register<ArenaAsset>("ArenaAsset");
}

}  // namespace game
