#include "game/ui/ui_types.h"

#include "game/ui/audio_manager.h"
#include "game/ui/dialogs.h"
#include "game/ui/effects.h"
#include "game/ui/tabs.h"
#include "game/ui/ui_links.h"
#include "game/ui/widgets.h"

namespace game {

void RegisterUiTypes() {
    sw::RegisterUiComponents();
    sw::ComponentTypes::Register<DialogManager>("DialogManager");
    sw::ComponentTypes::Register<DefaultDialogBehaviour>("DefaultDialogBehaviour");
    sw::ComponentTypes::Register<FakeLoadingScreenDialog>("FakeLoadingScreenDialog");
    sw::ComponentTypes::Register<TabBarBehaviour>("TabBarBehaviour");
    sw::ComponentTypes::Register<DefaultTabBehaviour>("DefaultTabBehaviour");
    sw::ComponentTypes::Register<UIToggle>("UIToggle");
    sw::ComponentTypes::Register<UIEnableBumpTween>("UIEnableBumpTween");
    sw::ComponentTypes::Register<RecurringButtonShine>("RecurringButtonShine");
    sw::ComponentTypes::Register<Carousel>("Carousel");
    sw::ComponentTypes::Register<DisableOnAwake>("DisableOnAwake");
    sw::ComponentTypes::Register<AudioManager>("AudioManager");
    sw::ComponentTypes::Register<UIAudioToggle>("UIAudioToggle");
    sw::ComponentTypes::Register<ButtonClickSound>("ButtonClickSound");
    sw::ComponentTypes::Register<sw::AudioSource>("AudioSource");  // a click's player, beside every button
    sw::ComponentTypes::Register<VFXManager>("VFXManager");
    sw::ComponentTypes::Register<QualityManager>("QualityManager");
    sw::ComponentTypes::Register<SkyboxAnimator>("SkyboxAnimator");
    sw::ComponentTypes::Register<UIPointerGate>("UIPointerGate");
    sw::ComponentTypes::Register<UIGraphicColor>("UIGraphicColor");

    sw::UiActions::Add<BaseDialogBehaviour>("BaseDialogBehaviour", "Open", &BaseDialogBehaviour::Open);
    sw::UiActions::Add<BaseDialogBehaviour>("BaseDialogBehaviour", "Close", &BaseDialogBehaviour::Close);
    sw::UiActions::Add<DialogManager>("DialogManager", "TryCloseTop", &DialogManager::TryCloseTop);
    sw::UiActions::Add<TabBarBehaviour>("TabBarBehaviour", "SelectTab", &TabBarBehaviour::SelectTab);
    sw::UiActions::Add<UIToggle>("UIToggle", "SetToggle", &UIToggle::SetToggle);
    sw::UiActions::Add<UIEnableBumpTween>("UIEnableBumpTween", "Bump", &UIEnableBumpTween::Bump);
    sw::UiActions::Add<ButtonClickSound>("ButtonClickSound", "PlayClickSound", &ButtonClickSound::PlayClickSound);
}

}  // namespace game
