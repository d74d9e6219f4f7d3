#include "game/services/gdpr_dialog.h"

#include "engine/core/log.h"
#include "engine/services/platform_services.h"
#include "game/services/gdpr_settings.h"

namespace game {

// ---------------------------------------------------------------- rows

std::string GDPRNameAndLinkPair::RowText(const GDPRNameAndLinkAsset& asset) {
    return "<b>" + asset.Name + "</b> (" + asset.VisualLink + ")";
}

void GDPRNameAndLinkPair::Init(const GDPRNameAndLinkAsset* asset) {
    // Stored before the null check, so passing null also clears the link and OpenLink then does
    // nothing; the label keeps its old text.
    _asset = asset;
    if (!asset) return;
    if (sw::Text* label = nameAndLinkLbl.Get()) label->text = RowText(*asset);
}

void GDPRNameAndLinkPair::OpenLink() {
    if (_asset) sw::UrlOpener::Shared().Open(_asset->Link);
}

void GDPRNameAndLinkPair::Reflect(sw::Reflector& r) {
    r("nameAndLinkLbl", nameAndLinkLbl);
    r("_asset", _asset);
}

// ---------------------------------------------------------------- dialog

void GDPRDialog::Reflect(sw::Reflector& r) {
    DefaultDialogBehaviour::Reflect(r);
    r("_nameAndLinkTemplate", _nameAndLinkTemplate);
    r("_adsPolicies", _adsPolicies);
    r("_analyticsPolicies", _analyticsPolicies);
    r("_parentForGDPRNetworks", _parentForGDPRNetworks);
    r("_parentForGDPRAnalytics", _parentForGDPRAnalytics);
    r("_toggleAnalytics", _toggleAnalytics);
    r("_toggleAds", _toggleAds);
    r("_pages", _pages);
}

void GDPRDialog::AddRows(const GDPRAsset* list, sw::GameObject* parent) {
    if (!list) return;
    const GDPRNameAndLinkPair* rowTemplate = _nameAndLinkTemplate.Get();
    if (!rowTemplate) {
        sw::Log::Error("GDPRDialog '" + gameObject()->name() + "': no row template for the partner lists");
        return;
    }
    // Without a holder the rows go directly under the dialog.
    sw::Transform* holder = parent ? parent->transform() : transform();
    float y = 0.0f;
    for (const GDPRNameAndLinkAsset* entry : list->NameAndLinks) {
        if (!entry || !entry->IsAvailable()) continue;
        GDPRNameAndLinkPair* row = world().Instantiate(rowTemplate, holder);
        if (!row) continue;
        // Activated explicitly, so the template itself may be kept hidden.
        row->gameObject()->SetActive(true);
        if (sw::RectTransform* rt = row->GetComponent<sw::RectTransform>()) {
            // Rows 60 high land at y 0, -72 and -144: the step is the height plus the gap of 12.
            // Skipped partners leave no hole, because y moves only when a row is placed.
            rt->anchoredPosition.y = y;
            y -= rt->sizeDelta.y + kRowSpacing;
        }
        row->Init(entry);
        _instantiatedNameAndLinks.emplace_back(row);
    }
}

void GDPRDialog::Start() {
    AddRows(_adsPolicies, _parentForGDPRNetworks.Get());
    AddRows(_analyticsPolicies, _parentForGDPRAnalytics.Get());
    ShowRecordedSwitches();
}

// The stored defaults read as granted, so the switches follow only what the
// player granted: on a fresh profile both start off.
void GDPRDialog::ShowRecordedSwitches() {
    if (UIToggle* t = _toggleAnalytics.Get()) t->SetToggle(GDPRSettings::PlayerGrantedAnalytics());
    if (UIToggle* t = _toggleAds.Get()) t->SetToggle(GDPRSettings::PlayerGrantedAds());
}

void GDPRDialog::Open(bool isFromStartup) {
    // Set before the base call, because OnOpened reads it to choose the page.
    isOpenFromStartup = isFromStartup;
    BaseDialogBehaviour::Open();
}

void GDPRDialog::OnOpened() {
    ShowRecordedSwitches();
    GoToPage(0);
    if (!isOpenFromStartup && !GDPRSettings::HasAcceptedAll()) GoToPage(2);
    isOpenFromStartup = false;
    DefaultDialogBehaviour::OnOpened();
}

void GDPRDialog::GoToPage(int index) {
    // Checked before anything is hidden, so a bad index leaves the current page showing. The sign
    // is tested first, since -1 cast to size_t would become a huge number.
    if (index < 0 || static_cast<size_t>(index) >= _pages.size() || !_pages[static_cast<size_t>(index)]) {
        sw::Log::Error("GDPRDialog '" + gameObject()->name() + "': no page " + std::to_string(index));
        return;
    }
    if (sw::GameObject* current = _currentPage.Get()) current->SetActive(false);
    sw::GameObject* page = _pages[static_cast<size_t>(index)].Get();
    page->SetActive(true);
    _currentPage = page;
}

void GDPRDialog::AcceptAll() {
    GDPRSettings::Apply(true, true);
    Close();
}

void GDPRDialog::RefuseAll() {
    GDPRSettings::Apply(false, false);
    Close();
}

void GDPRDialog::TryAcceptCurrent(bool finalDecision) {
    const UIToggle* analytics = _toggleAnalytics.Get();
    const UIToggle* ads = _toggleAds.Get();
    if (!analytics || !ads) {
        sw::Log::Error("GDPRDialog '" + gameObject()->name() + "': a consent switch is missing; nothing is stored");
        return;
    }
    // With analytics on and ads off, a call with false stores nothing and leads to page 3; a
    // following call with true stores exactly that pair and closes.
    if (finalDecision) {
        GDPRSettings::Apply(analytics->IsToggleOn, ads->IsToggleOn);
        Close();
        return;
    }
    if (analytics->IsToggleOn && ads->IsToggleOn) {
        GDPRSettings::Apply(true, true);
        Close();
    } else {
        GoToPage(3);
    }
}

void GDPRDialog::ForgetMeConfirmed() { GDPRSettings::ConfirmForgetMe(); }

// ---------------------------------------------------------------- banner

void GDPRBanner::Reflect(sw::Reflector& r) {
    r("_label", _label);
    r("_adsOffText", _adsOffText);
    r("_analyticsOffText", _analyticsOffText);
    r("_bothOffText", _bothOffText);
}

const std::string& GDPRBanner::TextFor(bool adsOn, bool analyticsOn) const {
    static const std::string kNothingOff;
    if (!adsOn && !analyticsOn) return _bothOffText;
    if (!adsOn) return _adsOffText;
    if (!analyticsOn) return _analyticsOffText;
    return kNothingOff;
}

void GDPRBanner::Awake() {
    gameObject()->SetActive(false);
    GDPRSettings::OnInitialized().Subscribe(this, &GDPRBanner::Refresh);
    GDPRSettings::OnConsentUpdated().Subscribe(this, &GDPRBanner::Refresh);
}

void GDPRBanner::OnDestroy() {
    GDPRSettings::OnInitialized().Unsubscribe(this, &GDPRBanner::Refresh);
    GDPRSettings::OnConsentUpdated().Unsubscribe(this, &GDPRBanner::Refresh);
}

void GDPRBanner::Refresh() {
    const std::string& text = TextFor(GDPRSettings::AdsConsentToShare(), GDPRSettings::AnalyticsConsentToShare());
    if (sw::Text* label = _label.Get(); label && !text.empty()) label->text = text;
    gameObject()->SetActive(!text.empty());
}

// ---------------------------------------------------------------- hide where it does not apply

void GDPRHideIfNotApplies::Awake() { GDPRSettings::OnInitialized().Subscribe(this, &GDPRHideIfNotApplies::Check); }
void GDPRHideIfNotApplies::OnEnable() { Check(); }
void GDPRHideIfNotApplies::OnDestroy() {
    GDPRSettings::OnInitialized().Unsubscribe(this, &GDPRHideIfNotApplies::Check);
}
void GDPRHideIfNotApplies::Check() { gameObject()->SetActive(GDPRSettings::MayAskForConsent()); }

}  // namespace game
