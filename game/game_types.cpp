#include "game/game_types.h"

#include "engine/anim/animation_system.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "game/aiming/aiming_types.h"
#include "game/content_wiring_rules.h"
#include "game/crowd/crowd_types.h"
#include "game/equipment/equipment_content_rules.h"
#include "game/equipment/equipment_types.h"
#include "game/feel/feel_types.h"
#include "game/flow/flow_types.h"
#include "game/notifications/dovir_notification_manager.h"
#include "game/offers/offer_types.h"
#include "game/progress/level_progression.h"
#include "game/progress/progress_content_rules.h"
#include "game/progress/progress_types.h"
#include "game/progress/result_companions.h"
#include "game/progress/result_screen.h"
#include "game/screens/score_gain_level_label.h"
#include "game/screens/screen_types.h"
#include "game/services/services_setup.h"
#include "game/shared/shared_content_rules.h"
#include "game/targets/targets_types.h"
#include "game/tutorial/tutorial_types.h"
#include "game/ui/meter_fill.h"
#include "game/ui/ui_types.h"

namespace game {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    sw::RegisterPhysicsComponents();
    sw::RegisterRenderComponents();
    sw::RegisterAnimationComponents();
    sw::RegisterUiComponents();
    sw::ComponentTypes::Register<sw::AudioSource>("AudioSource");
    RegisterProgressTypes();
    RegisterResultScreenTypes();
    sw::ComponentTypes::Register<LevelProgression>("LevelProgression");
    sw::ComponentTypes::Register<CoinDisplay>("CoinDisplay");
    sw::ComponentTypes::Register<UpdateLabelToCharacterLevel>("UpdateLabelToCharacterLevel");
    sw::ComponentTypes::Register<LevelUpLabelTween>("LevelUpLabelTween");
    sw::ComponentTypes::Register<EndScreen>("EndScreen");
    sw::UiActions::Add<EndScreen>("EndScreen", "Restart", &EndScreen::Restart);
    sw::ComponentTypes::Register<MeterFill>("MeterFill");
    sw::ComponentTypes::Register<ScoreGainLevelLabel>("ScoreGainLevelLabel");
    RegisterEquipmentTypes();
    RegisterFlowTypes();
    RegisterTargetTypes();
    RegisterServicesTypes();
    RegisterUiTypes();
    RegisterOfferTypes();
    RegisterScreenTypes();
    RegisterCrowdTypes();
    RegisterTutorialTypes();
    RegisterAimingTypes();
    RegisterNotificationTypes();
    RegisterFeelTypes();
    RegisterSharedContentRules();
    RegisterProgressContentRules();
    RegisterEquipmentContentRules();
    RegisterServicesContentRules();
    RegisterTargetContentRules();
    RegisterFeelContentRules(sw::ContentRules::Global());
    RegisterFlowContentRules();
    RegisterContentWiringRules();
}

}  // namespace game
