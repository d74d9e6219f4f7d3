/*
 * Binds each tutorial component class to its content name; content that uses a name depends on the
 * exact spelling here.
 */
#include "game/tutorial/tutorial_types.h"

#include "game/tutorial/steering_tutorial_ui.h"
#include "game/tutorial/tutorial.h"
#include "game/tutorial/tutorial_trigger.h"

namespace game {

void RegisterTutorialTypes() {
    sw::ComponentTypes::Register<TutorialTrigger>("TutorialTrigger");
    sw::ComponentTypes::Register<SteeringTutorialUI>("SteeringTutorialUI");
    sw::ComponentTypes::Register<Tutorial>("Tutorial");
}

}  // namespace game
