#include "game/autoplay/autoplay_player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/flight/flying_object.h"
#include "game/flight/target_contract.h"
#include "game/flow/game_controller.h"
#include "game/offers/rv_offer_manager.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/progress/result_screen.h"
#include "game/progress/score_manager.h"
#include "game/services/rewarded_video_overlay.h"

namespace game {
namespace {

constexpr int kClickHoldFrames = 3;
constexpr int kResultReadFrames = 45;  // the panel is looked at before its button is pressed
constexpr float kSteerGain = 0.5f;     // share of the heading error corrected per frame
constexpr float kMaxDrag = 0.42f;      // viewport units from the press before pressing anew
constexpr float kFriendlyClearance = 1.4f;
constexpr float kSettledDegrees = 1.5f;  // heading close enough: let go
constexpr float kRepressDegrees = 4.0f;  // heading drifted this far: steer again
constexpr int kRepressFrames = 8;
constexpr int kHintReadFrames = 50;  // the steering hint is watched before the finger goes down

float WrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

// Yaw and pitch (degrees, the weapon's Euler convention) that look along d.
sw::Vector2 HeadingOf(const sw::Vector3& d) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len < 1e-5f) return {0.0f, 0.0f};
    const float yaw = std::atan2(d.x, d.z) * sw::Mathf::Rad2Deg;
    const float pitch = -std::asin(std::clamp(d.y / len, -1.0f, 1.0f)) * sw::Mathf::Rad2Deg;
    return {yaw, pitch};
}

float DistanceToSegment(const sw::Vector3& p, const sw::Vector3& a, const sw::Vector3& b) {
    const sw::Vector3 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    float t = len2 > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const sw::Vector3 q = a + ab * t - p;
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
}

constexpr int kDialogReadFrames = 20;   // a dialog is looked at before it is answered
constexpr int kOfferReadFrames = 30;    // an offer is looked at before it is answered
constexpr int kRewardReadFrames = 20;   // the reward banner is read before the video is closed
constexpr int kAcceptTries = 3;         // videos tried on one offer before declining it

constexpr const char* kConsentAccept = "GDPRDialog.AcceptAll";
constexpr const char* kEquipmentAccept = "UpgradeOffering.Accept";
constexpr const char* kEquipmentClaim = "UpgradeOffering.Claim";
constexpr const char* kEquipmentDecline = "UpgradeOffering.Decline";
constexpr const char* kBossAccept = "ExtraLevelOfferDialog.Accept";
constexpr const char* kBossDecline = "ExtraLevelOfferDialog.Decline";

bool Calls(const sw::Button& b, std::string_view method) {
    for (const sw::ClickBinding& c : b.onClickCalls)
        if (c.method == method) return true;
    return false;
}

}  // namespace

AutoplayPlayer::AutoplayPlayer(sw::World& world) : world_(world) {
    subscription_ = static_cast<int>(ResultScreen::Shown.Subscribe([this](bool win, int stars) { OnResult(win, stars); }));
    offerSubscription_ =
        RVOfferManager::OfferShown.Subscribe([this](RVOfferType type) { OnOfferShown(static_cast<int>(type)); });
}

AutoplayPlayer::~AutoplayPlayer() {
    ResultScreen::Shown.Unsubscribe(static_cast<sw::EventToken>(subscription_));
    RVOfferManager::OfferShown.Unsubscribe(offerSubscription_);
}

void AutoplayPlayer::OnOfferShown(int type) {
    ++offers_.shown;
    offerType_ = type;
    offerFrames_ = 0;
    acceptClicks_ = 0;
}

int AutoplayPlayer::wins() const {
    return static_cast<int>(std::count_if(results_.begin(), results_.end(), [](const LevelResult& r) { return r.won; }));
}

void AutoplayPlayer::OnResult(bool win, int stars) {
    LevelResult r;
    const LevelManager* lm = LevelManager::Instance();
    if (lm && lm->GetCurrentLevelAsset()) r.levelId = lm->GetCurrentLevelAsset()->id();
    r.won = win;
    r.stars = stars;
    if (const ScoreManager* sm = ScoreManager::INSTANCE()) r.score = sm->TotalCurrentScore();
    if (const GameController* gc = GameController::Instance()) r.attempts = gc->Attempts();
    r.frame = sw::Time.frameCount;
    results_.push_back(r);
    resultPending_ = true;
    resultFrames_ = 0;
}

bool AutoplayPlayer::Reachable(sw::GameObject* go, sw::Vector2& centre) const {
    if (!go || !go->activeInHierarchy()) return false;
    auto* rt = go->GetComponent<sw::RectTransform>();
    if (!rt) return false;
    sw::Vector2 c[4];
    rt->GetScreenCorners(c);
    centre = (c[0] + c[2]) * 0.5f;
    // Scaled away (a hidden panel) or off the screen: nothing to press.
    if (std::fabs(c[2].x - c[0].x) < 1.0f || std::fabs(c[2].y - c[0].y) < 1.0f) return false;
    if (centre.x < 0.0f || centre.y < 0.0f || centre.x > static_cast<float>(sw::Screen.width) ||
        centre.y > static_cast<float>(sw::Screen.height))
        return false;
    sw::UiSystem* ui = world_.GetSystem<sw::UiSystem>();
    if (!ui) return true;
    // The press lands on whatever is on top there: it must be this control.
    sw::GameObject* hit = ui->Raycast(centre);
    for (sw::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject()->GetComponent<sw::Button>()) return t->gameObject() == go;
    return false;
}

bool AutoplayPlayer::ClickObject(sw::GameObject* go) {
    sw::Vector2 centre;
    if (!Reachable(go, centre)) return false;
    input_->SetPointer(true, centre);
    releaseIn_ = kClickHoldFrames;
    pressAt_ = centre;
    return true;
}

void AutoplayPlayer::Steer() {
    GameController* gc = GameController::Instance();
    FlyingObject* weapon = gc ? gc->CurrentFlyingObject() : nullptr;
    if (!weapon) return;
    if (gc->TutorialEnabled()) {
        // The steering hint is up and the weapon hangs in the air: a person
        // lifts the finger if it is down, watches the hint for a moment,
        // touches again and drags on.
        if (steering_) {
            input_->SetPointerViewport(false, pressAt_ + drag_);
            steering_ = false;
            return;
        }
        if (++hintFrames_ < kHintReadFrames) return;
        hintFrames_ = 0;
        pressAt_ = {0.5f, 0.5f};
        drag_ = {0.0f, 0.0f};
        input_->SetPointerViewport(true, pressAt_);
        steering_ = true;
        return;
    }
    sw::Transform* wt = weapon->transform();
    const sw::Vector3 from = wt->position();

    // The nearest living enemy, and the friendlies to keep clear of.
    const TargetCharacterBase* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    std::vector<sw::Vector3> friendlies;
    for (const auto& ref : gc->Targets()) {
        const TargetCharacterBase* t = ref.Get();
        if (!t || !t->IsAlive()) continue;
        const sw::Vector3 p = t->transform()->position();
        if (t->IsFriendly()) continue;
        const sw::Vector3 d = p - from;
        const float dist = d.x * d.x + d.y * d.y + d.z * d.z;
        if (dist < bestDist) {
            bestDist = dist;
            best = t;
        }
    }
    for (const TargetCharacterBase* t : world_.FindObjectsOfType<TargetCharacterBase>())
        if (t->IsFriendly() && t->IsAlive()) friendlies.push_back(t->transform()->position() + sw::Vector3(0.0f, 1.0f, 0.0f));
    if (!best) {
        // Nobody left to turn at: let go so the weapon flies on to the end of its throw.
        if (steering_) input_->SetPointerViewport(false, pressAt_ + drag_);
        steering_ = false;
        return;
    }
    // The middle of the enemy's hit zones: a tiger stands far lower than a
    // gladiator, and a thin weapon that does not spin passes over its back.
    sw::Vector3 aim = best->transform()->position() + sw::Vector3(0.0f, 1.1f, 0.0f);
    if (const std::vector<TargetZoneBase*> zones = best->gameObject()->GetComponentsInChildren<TargetZoneBase>();
        !zones.empty()) {
        sw::Vector3 sum(0.0f, 0.0f, 0.0f);
        for (const TargetZoneBase* z : zones) sum = sum + z->transform()->position();
        aim = sum * (1.0f / static_cast<float>(zones.size()));
    }
    for (const sw::Vector3& f : friendlies)
        if (DistanceToSegment(f, from, aim) < kFriendlyClearance) {
            // Come down on the enemy from above instead of through the friend.
            aim.y += 1.2f;
            break;
        }

    sw::Vector3 dir = aim - from;
    if (sw::Transform* parent = wt->parent()) dir = parent->InverseTransformDirection(dir);
    const sw::Vector2 want = HeadingOf(dir);
    const sw::Vector3 have = wt->localEulerAngles();
    const float yawError = WrapDegrees(want.x - have.y);
    const float pitchError = WrapDegrees(want.y - have.x);

    // While the pointer is held the weapon only turns (in slow motion); it
    // takes the new heading when the pointer is let go. So: press, turn until
    // the heading is on the enemy, let go, and press again when it drifts.
    const float error = std::max(std::fabs(yawError), std::fabs(pitchError));
    if (!steering_) {
        if (cooldown_ > 0) {
            --cooldown_;
            return;
        }
        if (error < kRepressDegrees) return;
        pressAt_ = {0.5f, 0.5f};
        drag_ = {0.0f, 0.0f};
        input_->SetPointerViewport(true, pressAt_);
        steering_ = true;
        return;
    }
    if (error < kSettledDegrees) {
        input_->SetPointerViewport(false, pressAt_ + drag_);
        steering_ = false;
        cooldown_ = kRepressFrames;
        return;
    }
    // The weapon turns 90 degrees per viewport width dragged (and pitches
    // 90 degrees per height, dragging up to look down).
    drag_.x += kSteerGain * yawError / 90.0f;
    drag_.y -= kSteerGain * pitchError / 90.0f;
    if (std::fabs(drag_.x) > kMaxDrag || std::fabs(drag_.y) > kMaxDrag) {
        // Let go; the next press starts again from the centre.
        input_->SetPointerViewport(false, pressAt_ + drag_);
        steering_ = false;
        return;
    }
    input_->SetPointerViewport(true, pressAt_ + drag_);
}

bool AutoplayPlayer::AnswerDialogs() {
    // The rewarded video covers everything: wait for its reward, then close it.
    if (const RewardedVideoOverlay* video = world_.FindObjectOfType<RewardedVideoOverlay>(); video && video->Showing()) {
        if (video->RewardBannerShown() && ++videoFrames_ > kRewardReadFrames && video->CloseButton())
            ClickObject(video->CloseButton()->gameObject());
        return true;
    }
    videoFrames_ = 0;
    if (offerType_ != 0) ++offerFrames_;

    sw::GameObject* consent = nullptr;
    sw::GameObject* claim = nullptr;
    sw::GameObject* accept = nullptr;
    sw::GameObject* decline = nullptr;
    const bool boss = offerType_ == static_cast<int>(RVOfferType::Boss);
    for (sw::Button* b : world_.FindObjectsOfType<sw::Button>()) {
        if (!b->gameObject()->activeInHierarchy() || !b->IsInteractable()) continue;
        sw::GameObject* go = b->gameObject();
        if (Calls(*b, kConsentAccept)) consent = go;
        if (Calls(*b, kEquipmentClaim)) claim = go;
        if (Calls(*b, boss ? kBossAccept : kEquipmentAccept)) accept = go;
        if (Calls(*b, boss ? kBossDecline : kEquipmentDecline)) decline = go;
    }
    if (consent && stateFrames_ > kDialogReadFrames && ClickObject(consent)) return true;
    if (offerType_ == 0 || offerFrames_ <= kOfferReadFrames) return false;

    const bool wanted = !boss || bossAccepted_ < bossOffersToAccept;
    if (!boss && ClickObject(claim)) {
        ++offers_.accepted;
        offerType_ = 0;
        return true;
    }
    if (wanted && acceptClicks_ < kAcceptTries) {
        if (!ClickObject(accept)) return false;
        ++acceptClicks_;
        offerFrames_ = 0;  // the next answer comes after the video
        return true;
    }
    if (ClickObject(decline)) {
        ++offers_.declined;
        offerType_ = 0;
        return true;
    }
    return false;
}

void AutoplayPlayer::AfterUpdate(float, float) {
    if (!input_) input_ = world_.GetSystem<sw::InputSystem>();
    GameController* gc = GameController::Instance();
    if (!input_ || !gc) return;

    const int state = static_cast<int>(GameController::CurrentState);
    if (state != lastState_) {
        lastState_ = state;
        stateFrames_ = 0;
        // The offer is over once the match moves on from the results. An
        // accepted boss level goes straight into play (Start passes on to
        // the preview within the same frame, so any state but the menu
        // counts).
        const GameState now = GameController::CurrentState;
        if (offerType_ != 0 && now != GameState::Results && now != GameState::PostResults) {
            if (offerType_ == static_cast<int>(RVOfferType::Boss) && acceptClicks_ > 0 && now != GameState::Menu) {
                ++offers_.accepted;
                ++bossAccepted_;
            }
            offerType_ = 0;
        }
        if (steering_) {
            input_->SetPointerViewport(false, pressAt_ + drag_);
            steering_ = false;
            releaseIn_ = -1;
            return;
        }
    }
    ++stateFrames_;

    if (releaseIn_ >= 0) {
        if (releaseIn_-- == 0) input_->SetPointer(false, pressAt_);
        return;
    }

    // Dialogs first: they sit over everything.
    if (AnswerDialogs()) return;

    switch (GameController::CurrentState) {
        case GameState::Menu:
            if (stateFrames_ > 30) {
                if (!ClickObject(gc->UiObject(GameController::Ui::MenuPlayButton)) && stateFrames_ > 120)
                    ClickObject(gc->UiObject(GameController::Ui::MenuNextButton));
            }
            break;
        case GameState::Prepare:
            if (stateFrames_ > 20) {
                pressAt_ = {0.5f * sw::Screen.width, 0.35f * sw::Screen.height};
                input_->SetPointer(true, pressAt_);
                releaseIn_ = kClickHoldFrames;
            }
            break;
        case GameState::Flying:
            if (stateFrames_ > 2) Steer();
            break;
        case GameState::Results:
        case GameState::PostResults:
            if (resultPending_ && ++resultFrames_ > kResultReadFrames) {
                ResultScreen* rs = world_.FindObjectOfType<ResultScreen>();
                if (rs && ClickObject(rs->_continueButton.Get())) resultPending_ = false;
            }
            break;
        default:
            // A preview or camera move: a tap may skip it, but waiting is fine.
            break;
    }
}

}  // namespace game
