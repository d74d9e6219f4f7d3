// The consent dialog, its partner rows, the reminder banner and the
// component that hides controls where the consent rules do not apply.
//
// The dialog's pages are authored (content/consent/gdpr_dialog.json); the code
// relies on four of them by index:
//   0  the question, shown first, with "accept all" and "refuse all" side by
//      side, equally prominent: refusing is one tap, as accepting is;
//   1  the two switches (analytics, ads) with the partner lists; each
//      switch is on only for a grant the player made (never pre-ticked);
//   2  shown instead of page 0 when the player reopens the dialog from the
//      menu while something is refused;
//   3  "are you sure?" after saving with a switch off.
// Buttons call the operations by name ("GDPRDialog.AcceptAll",
// "GDPRDialog.RefuseAll", "GDPRDialog.TryAcceptCurrent" with "false" or
// "true", "GDPRDialog.GoToPage" with the index, "GDPRDialog.ForgetMeConfirmed",
// "GDPRDialog.Open" with "false" from the menu).
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/services/gdpr_assets.h"
#include "game/ui/dialogs.h"
#include "game/ui/widgets.h"

namespace game {

// One partner row: "<b>Name</b> (visible link)"; tapping it opens the policy.
class GDPRNameAndLinkPair : public sw::Component {
public:
    sw::Ref<sw::Text> nameAndLinkLbl;
    const GDPRNameAndLinkAsset* _asset = nullptr;

    void Init(const GDPRNameAndLinkAsset* asset);
    // Opens the partner's privacy policy in the browser (https links only).
    void OpenLink();
    static std::string RowText(const GDPRNameAndLinkAsset& asset);

    void Reflect(sw::Reflector& r) override;
};

class GDPRDialog : public DefaultDialogBehaviour {
public:
    // Rows are stacked downwards from the top of their holder with this gap.
    static constexpr float kRowSpacing = 12.0f;

    GDPRDialog() {
        allowCloseFromShade = true;
        showShade = true;
    }

    sw::Ref<GDPRNameAndLinkPair> _nameAndLinkTemplate;
    const GDPRAsset* _adsPolicies = nullptr;
    const GDPRAsset* _analyticsPolicies = nullptr;
    sw::Ref<sw::GameObject> _parentForGDPRNetworks;
    sw::Ref<sw::GameObject> _parentForGDPRAnalytics;
    sw::Ref<UIToggle> _toggleAnalytics;
    sw::Ref<UIToggle> _toggleAds;
    std::vector<sw::Ref<sw::GameObject>> _pages;
    sw::Ref<sw::GameObject> _currentPage;                         // run time
    std::vector<sw::Ref<GDPRNameAndLinkPair>> _instantiatedNameAndLinks;  // run time
    bool isOpenFromStartup = false;

    using BaseDialogBehaviour::Open;
    // Remembers who opened it, then opens through the dialog stack.
    void Open(bool isFromStartup);
    void AcceptAll();
    // Refuses both and closes.
    void RefuseAll();
    // finalDecision: store the switches as they stand and close. Otherwise
    // both on stores and closes; anything off shows page 3 and stays open.
    void TryAcceptCurrent(bool finalDecision);
    void GoToPage(int index);
    void ForgetMeConfirmed();

    void Start() override;
    void OnOpened() override;
    void Reflect(sw::Reflector& r) override;

private:
    void AddRows(const GDPRAsset* list, sw::GameObject* parent);
    // The switches show what the player granted; unsaved flips are forgotten.
    void ShowRecordedSwitches();
};

// The reminder that something is off: hidden at creation, then shown exactly
// while the partners are not told "granted" for ads or for analytics (a
// refusal, or no decision where one is needed), updated when consent start-up
// finishes and when a decision is stored. Its label names what is off.
class GDPRBanner : public sw::Component {
public:
    sw::Ref<sw::Text> _label;
    std::string _adsOffText = "Ads are not personalised. Tap to change.";
    std::string _analyticsOffText = "Analytics is off. Tap to change.";
    std::string _bothOffText = "Ads are not personalised and analytics is off. Tap to change.";

    // The text for what is off; empty when nothing is.
    const std::string& TextFor(bool adsOn, bool analyticsOn) const;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void Refresh();
};

// For controls that exist only where the consent rules apply or may apply
// (the region could not be told): each time its object becomes active it
// stays active only if they do. It checks again when the consent settings
// initialise, since the region is often not known yet when a menu is first
// built (the control would stay hidden until the menu was shown a second
// time).
class GDPRHideIfNotApplies : public sw::Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Check();
};

}  // namespace game
