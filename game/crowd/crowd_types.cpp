/*
 * Ties each crowd component class to the name under which content refers to it.
 */
#include "game/crowd/crowd_types.h"

#include "game/crowd/character_audio_behaviour.h"
#include "game/crowd/crowd_jostler.h"
#include "game/crowd/crowd_reactions.h"
#include "game/crowd/customer_character.h"
#include "game/crowd/customer_mood.h"
#include "game/crowd/face_materail_behaviour.h"

namespace game {

void RegisterCrowdTypes() {
    sw::ComponentTypes::Register<CustomerMood>("CustomerMood");
    sw::ComponentTypes::Register<CustomerCharacter>("CustomerCharacter");
    // The spelling is part of the key: content must name this component exactly as written here,
    // and so must any rename of the string.
    sw::ComponentTypes::Register<FaceMaterailBehaviour>("FaceMaterailBehaviour");
    sw::ComponentTypes::Register<CharacterAudioBehaviour>("CharacterAudioBehaviour");
    sw::ComponentTypes::Register<CrowdJostler>("CrowdJostler");
    sw::ComponentTypes::Register<CrowdReactions>("CrowdReactions");
}

}  // namespace game
