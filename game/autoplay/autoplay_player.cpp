#include "game/autoplay/autoplay_player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flight/flying_object.h"
#include "game/flight/target_contract.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/offers/rv_offer_manager.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/progress/result_screen.h"
#include "game/progress/score_manager.h"
#include "game/screens/levels_dialog.h"
#include "game/services/rewarded_video_overlay.h"
#include "game/targets/target_character.h"

namespace game {
namespace {

constexpr int kClickHoldFrames = 3;
constexpr int kLaunchFrames = 20;        // the waiting weapon is looked at at least this long
constexpr int kLaunchSpreadFrames = 40;  // and up to this much longer
constexpr int kResultReadFrames = 45;  // the panel is looked at before its button is pressed
constexpr float kSteerGain = 0.5f;     // share of the heading error corrected per frame
constexpr float kMaxDrag = 0.42f;      // viewport units from the press before pressing anew
constexpr float kFriendlyClearance = 1.4f;
constexpr float kShieldClearance = 0.45f;  // a line this far from a shield's centre passes it
constexpr float kSettledDegrees = 1.5f;  // heading close enough: let go
constexpr float kRepressDegrees = 4.0f;  // heading drifted this far: steer again
constexpr int kRepressFrames = 8;
constexpr int kHintReadFrames = 50;  // the steering hint is watched before the finger goes down
constexpr int kButtonScanFrames = 30;  // dialogs are looked for again this often
constexpr int kVideoScanFrames = 15;
constexpr float kTurnCost = 2.0f;        // metres of flight a radian of turning is worth
constexpr float kCloseCallCost = 40.0f;  // a leg that passes a friendly
constexpr int kCampaignPickFrames = 600;  // gives up looking for the campaign level in the list

float Dot(const sw::Vector3& a, const sw::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const sw::Vector3& a) { return std::sqrt(Dot(a, a)); }

// The angle (radians) between two directions; 0 when either is zero.
float TurnBetween(const sw::Vector3& a, const sw::Vector3& b) {
    const float la = Length(a), lb = Length(b);
    if (la < 1e-5f || lb < 1e-5f) return 0.0f;
    return std::acos(std::clamp(Dot(a, b) / (la * lb), -1.0f, 1.0f));
}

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
constexpr const char* kOpenDialog = "BaseDialogBehaviour.Open";

bool Calls(const sw::Button& b, std::string_view method) {
    for (const sw::ClickBinding& c : b.onClickCalls)
        if (c.method == method) return true;
    return false;
}

}  // namespace

AutoplayPlayer::AutoplayPlayer(sw::World& world, uint64_t seed) : world_(world), rng_(seed) {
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
    buttonsScannedAt_ = -kButtonScanFrames;  // the dialog's buttons are looked for now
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
    if (const GameController* gc = GameController::Instance()) {
        r.attemptsLeft = gc->Attempts();
        if (const GameLevel* level = gc->CurrentLevel()) r.attempts = level->NumberOfAttempts() - r.attemptsLeft;
    }
    r.frame = sw::Time.frameCount;
    const bool special = lm && lm->GetCurrentLevelAsset() && lm->GetCurrentLevelAsset()->IsSpecialLevel();
    bossLosses_ = special && !win ? bossLosses_ + 1 : 0;
    results_.push_back(r);
    resultPending_ = true;
    resultFrames_ = 0;
}

bool AutoplayPlayer::Reachable(sw::GameObject* go, sw::Vector2& centre) const {
    if (!go || !go->activeInHierarchy()) return false;
    auto* rt = go->GetComponent<sw::RectTransform>();
    if (!rt) return false;
    // Scaled away (a hidden panel) or off the screen: nothing to press.
    if (!rt->GetShownScreenCentre(centre)) return false;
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
    if (GameLevel* level = gc->CurrentLevel(); level != level_.Get() || levelTargets_ != gc->Targets().size())
        GatherLevel(level);

    // The characters to keep clear of, where they stand now.
    avoidAt_.clear();
    for (const sw::Ref<TargetCharacterBase>& ref : avoid_)
        if (const TargetCharacterBase* t = ref.Get(); t && t->IsAlive())
            avoidAt_.push_back(t->transform()->position() + sw::Vector3(0.0f, 1.0f, 0.0f));

    // One path through the living enemies, planned again after every kill.
    int alive = 0;
    for (const Enemy& e : enemies_)
        if (const TargetCharacterBase* t = e.who.Get(); t && t->IsAlive()) ++alive;
    const auto planned = [&](int i) {
        const TargetCharacterBase* t = enemies_[static_cast<size_t>(i)].who.Get();
        return t && t->IsAlive();
    };
    if (alive != planAlive_ || (alive > 0 && (planSize_ == 0 || !planned(plan_[0])))) {
        sw::Vector3 heading = wt->forward();
        if (sw::Rigidbody* rb = weapon->Body(); rb && Length(rb->velocity()) > 0.5f) heading = rb->velocity();
        Replan(from, heading);
        planAlive_ = alive;
    }
    if (planSize_ == 0 || !planned(plan_[0])) {
        // Nobody left to turn at: let go so the weapon flies on to the end of its throw.
        if (steering_) input_->SetPointerViewport(false, pressAt_ + drag_);
        steering_ = false;
        return;
    }
    sw::Vector3 aim = AimPoint(plan_[0], from);
    for (const sw::Vector3& f : avoidAt_)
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
    // A turn larger than one drag reaches is taken in steps: drag to the
    // limit, hold there a frame so the weapon turns, let go and press anew
    // from the centre. (Letting go beyond the limit without ever holding the
    // finger there turned nothing, and a sharp turn after a kill never came.)
    if (std::fabs(drag_.x) >= kMaxDrag || std::fabs(drag_.y) >= kMaxDrag) {
        input_->SetPointerViewport(false, pressAt_ + drag_);
        steering_ = false;
        return;
    }
    drag_.x = std::clamp(drag_.x + kSteerGain * yawError / 90.0f, -kMaxDrag, kMaxDrag);
    drag_.y = std::clamp(drag_.y - kSteerGain * pitchError / 90.0f, -kMaxDrag, kMaxDrag);
    input_->SetPointerViewport(true, pressAt_ + drag_);
}

AutoplayPlayer::ResultAnswer AutoplayPlayer::AnswerResult(bool won, bool specialLevel, int lossesInARow) {
    return !won && specialLevel && lossesInARow >= kBossTries ? ResultAnswer::Menu : ResultAnswer::Continue;
}

int AutoplayPlayer::PlanPath(const sw::Vector3& from, const sw::Vector3& heading,
                             std::span<const sw::Vector3> enemies, std::span<const sw::Vector3> avoid,
                             std::span<int> order) {
    const int room = std::min(static_cast<int>(order.size()), kMaxPlanned);
    if (room <= 0 || enemies.empty()) return 0;
    // The nearest enemies, when there are more than can be ordered.
    std::array<int, kMaxPlanned> pick{};
    int n = 0;
    for (int i = 0; i < static_cast<int>(enemies.size()); ++i) {
        const float d = Length(enemies[static_cast<size_t>(i)] - from);
        int at = n < room ? n++ : room;
        while (at > 0 && Length(enemies[static_cast<size_t>(pick[static_cast<size_t>(at - 1)])] - from) > d) {
            if (at < room) pick[static_cast<size_t>(at)] = pick[static_cast<size_t>(at - 1)];
            --at;
        }
        if (at < room) pick[static_cast<size_t>(at)] = i;
    }
    const auto legCost = [&](const sw::Vector3& a, const sw::Vector3& b, const sw::Vector3& in) {
        float c = Length(b - a) + kTurnCost * TurnBetween(in, b - a);
        for (const sw::Vector3& f : avoid)
            if (DistanceToSegment(f, a, b) < kFriendlyClearance) c += kCloseCallCost;
        return c;
    };
    // Every order of the picked enemies, from the lowest index up.
    std::array<int, kMaxPlanned> perm = pick;
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && perm[static_cast<size_t>(j - 1)] > perm[static_cast<size_t>(j)]; --j)
            std::swap(perm[static_cast<size_t>(j - 1)], perm[static_cast<size_t>(j)]);
    std::array<int, kMaxPlanned> best = perm;
    float bestCost = std::numeric_limits<float>::max();
    do {
        float cost = 0.0f;
        sw::Vector3 at = from;
        sw::Vector3 in = heading;
        for (int k = 0; k < n && cost < bestCost; ++k) {
            const sw::Vector3& next = enemies[static_cast<size_t>(perm[static_cast<size_t>(k)])];
            cost += legCost(at, next, in);
            in = next - at;
            at = next;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = perm;
        }
    } while (std::next_permutation(perm.begin(), perm.begin() + n));
    std::copy(best.begin(), best.begin() + n, order.begin());
    return n;
}

void AutoplayPlayer::GatherLevel(GameLevel* level) {
    level_ = level;
    enemies_.clear();
    zones_.clear();
    avoid_.clear();
    planSize_ = 0;
    planAlive_ = -1;
    const GameController* gc = GameController::Instance();
    levelTargets_ = gc ? gc->Targets().size() : 0;
    if (!gc) return;
    for (const sw::Ref<TargetCharacterBase>& ref : gc->Targets()) {
        TargetCharacterBase* t = ref.Get();
        if (!t || t->IsFriendly()) continue;
        Enemy e;
        e.who = t;
        e.zoneBegin = static_cast<int>(zones_.size());
        for (TargetZoneBase* z : t->gameObject()->GetComponentsInChildren<TargetZoneBase>()) zones_.emplace_back(z);
        e.zoneEnd = static_cast<int>(zones_.size());
        // A shield covers part of the body from the front: the chest or the
        // head (the highest zone) past its edge is aimed at instead.
        if (const auto* character = dynamic_cast<const TargetCharacter*>(t); character && character->GetShield()) {
            e.shield = character->GetShield()->transform();
            for (int i = e.zoneBegin; i < e.zoneEnd; ++i) {
                const TargetZoneBase* z = zones_[static_cast<size_t>(i)].Get();
                if (z->gameObject()->name() == "Chest") e.chest = i;
                if (e.head < 0 || z->transform()->position().y >
                                      zones_[static_cast<size_t>(e.head)]->transform()->position().y)
                    e.head = i;
            }
        }
        enemies_.push_back(e);
    }
    // Everyone else on the stage is to be left alone: friendlies, hostages
    // and the player's own character.
    for (TargetCharacterBase* t : world_.FindObjectsOfType<TargetCharacterBase>()) {
        const bool enemy = std::any_of(enemies_.begin(), enemies_.end(), [t](const Enemy& e) { return e.who == t; });
        if (!enemy) avoid_.emplace_back(t);
    }
}

sw::Vector3 AutoplayPlayer::AimPoint(int enemy, const sw::Vector3& from) const {
    // The middle of the enemy's hit zones: a tiger stands far lower than a
    // gladiator, and a thin weapon that does not spin passes over its back.
    const Enemy& e = enemies_[static_cast<size_t>(enemy)];
    if (const sw::Transform* shield = e.shield.Get()) {
        const auto* held = shield->gameObject()->GetComponent<Shield>();
        if (held && held->IsBreakable()) {
            // Whichever of chest and head the shield leaves clear on the way in.
            const sw::Vector3 s = shield->position();
            sw::Vector3 best{};
            float bestClear = -1.0f;
            for (int i : {e.chest, e.head}) {
                const TargetZoneBase* z = i >= 0 ? zones_[static_cast<size_t>(i)].Get() : nullptr;
                if (!z) continue;
                const sw::Vector3 p = z->transform()->position() + sw::Vector3(0.0f, i == e.head ? 0.1f : 0.05f, 0.0f);
                const float clear = std::min(DistanceToSegment(s, from, p), kShieldClearance);
                if (clear > bestClear) {
                    bestClear = clear;
                    best = p;
                }
            }
            if (bestClear >= 0.0f) return best;
        }
    }
    sw::Vector3 sum(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (int i = e.zoneBegin; i < e.zoneEnd; ++i)
        if (const TargetZoneBase* z = zones_[static_cast<size_t>(i)].Get()) {
            sum = sum + z->transform()->position();
            ++count;
        }
    if (count > 0) return sum * (1.0f / static_cast<float>(count));
    return e.who->transform()->position() + sw::Vector3(0.0f, 1.1f, 0.0f);
}

void AutoplayPlayer::Replan(const sw::Vector3& from, const sw::Vector3& heading) {
    enemyAt_.clear();
    enemyIndex_.clear();
    for (size_t i = 0; i < enemies_.size(); ++i)
        if (const TargetCharacterBase* t = enemies_[i].who.Get(); t && t->IsAlive()) {
            enemyAt_.push_back(AimPoint(static_cast<int>(i), from));
            enemyIndex_.push_back(static_cast<int>(i));
        }
    planSize_ = PlanPath(from, heading, enemyAt_, avoidAt_, plan_);
    for (int k = 0; k < planSize_; ++k)
        plan_[static_cast<size_t>(k)] = enemyIndex_[static_cast<size_t>(plan_[static_cast<size_t>(k)])];
}

void AutoplayPlayer::ScanButtons() {
    buttonsScannedAt_ = sw::Time.frameCount;
    buttons_ = {};
    for (sw::Button* b : world_.FindObjectsOfType<sw::Button>()) {
        sw::GameObject* go = b->gameObject();
        // A shown copy wins over a hidden one.
        const auto keep = [go](sw::Ref<sw::GameObject>& slot) {
            if (!slot || go->activeInHierarchy()) slot = go;
        };
        if (Calls(*b, kConsentAccept)) keep(buttons_.consent);
        if (Calls(*b, kEquipmentClaim)) keep(buttons_.claim);
        if (Calls(*b, kEquipmentAccept)) keep(buttons_.equipmentAccept);
        if (Calls(*b, kEquipmentDecline)) keep(buttons_.equipmentDecline);
        if (Calls(*b, kBossAccept)) keep(buttons_.bossAccept);
        if (Calls(*b, kBossDecline)) keep(buttons_.bossDecline);
        for (const sw::ClickBinding& c : b->onClickCalls)
            if (c.method == kOpenDialog && c.target && c.target->GetComponent<UILevelsDialog>()) buttons_.levels = go;
    }
}

bool AutoplayPlayer::ReturnToCampaign() {
    // Left a boss level: the menu would play it again, so open the level list
    // and pick the campaign level the boss level was offered after.
    LevelManager* lm = LevelManager::Instance();
    const LevelAsset* current = lm ? lm->GetCurrentLevelAsset() : nullptr;
    if (!current || !current->IsSpecialLevel() || ++toCampaignFrames_ > kCampaignPickFrames) {
        toCampaign_ = false;
        return false;
    }
    if (stateFrames_ <= 30 || toCampaignFrames_ % 20 != 0) return true;
    for (UILevelListItem* tile : world_.FindObjectsOfType<UILevelListItem>())
        if (tile->_asset && tile->_asset->Id() == lm->LastNormalLevelId() && ClickObject(tile->gameObject()))
            return true;
    ClickObject(buttons_.levels.Get());
    return true;
}

bool AutoplayPlayer::AnswerDialogs() {
    const int frame = sw::Time.frameCount;
    if (frame - buttonsScannedAt_ >= kButtonScanFrames) ScanButtons();
    // The rewarded video covers everything: wait for its reward, then close it.
    if (!video_ && frame - videoLookedAt_ >= kVideoScanFrames) {
        videoLookedAt_ = frame;
        video_ = world_.FindObjectOfType<RewardedVideoOverlay>();
    }
    if (const RewardedVideoOverlay* video = video_.Get(); video && video->Showing()) {
        if (video->RewardBannerShown() && ++videoFrames_ > kRewardReadFrames && video->CloseButton())
            ClickObject(video->CloseButton()->gameObject());
        return true;
    }
    videoFrames_ = 0;
    if (offerType_ != 0) ++offerFrames_;

    const auto usable = [](const sw::Ref<sw::GameObject>& ref) -> sw::GameObject* {
        sw::GameObject* go = ref.Get();
        if (!go || !go->activeInHierarchy()) return nullptr;
        const sw::Button* b = go->GetComponent<sw::Button>();
        return b && b->IsInteractable() ? go : nullptr;
    };
    const bool boss = offerType_ == static_cast<int>(RVOfferType::Boss);
    sw::GameObject* consent = usable(buttons_.consent);
    if (consent && stateFrames_ > kDialogReadFrames && ClickObject(consent)) return true;
    if (offerType_ == 0 || offerFrames_ <= kOfferReadFrames) return false;

    const bool wanted = !boss || bossAccepted_ < bossOffersToAccept;
    if (!boss && ClickObject(usable(buttons_.claim))) {
        ++offers_.accepted;
        offerType_ = 0;
        return true;
    }
    if (wanted && acceptClicks_ < kAcceptTries) {
        if (!ClickObject(usable(boss ? buttons_.bossAccept : buttons_.equipmentAccept))) return false;
        ++acceptClicks_;
        offerFrames_ = 0;  // the next answer comes after the video
        return true;
    }
    if (ClickObject(usable(boss ? buttons_.bossDecline : buttons_.equipmentDecline))) {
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
        if (GameController::CurrentState == GameState::Prepare)
            launchAfter_ = kLaunchFrames + rng_.Range(0, kLaunchSpreadFrames);
        buttonsScannedAt_ = -kButtonScanFrames;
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
    // The campaign is complete: start it over.
    if (GameController::CurrentState == GameState::PostResults && stateFrames_ > kResultReadFrames)
        if (sw::GameObject* done = gc->UiObject(GameController::Ui::CampaignComplete);
            done && done->activeInHierarchy())
            for (sw::Button* b : done->GetComponentsInChildren<sw::Button>())
                if (ClickObject(b->gameObject())) return;

    switch (GameController::CurrentState) {
        case GameState::Menu:
            if (toCampaign_ && ReturnToCampaign()) break;
            if (stateFrames_ > 30) {
                if (!ClickObject(gc->UiObject(GameController::Ui::MenuPlayButton)) && stateFrames_ > 120)
                    ClickObject(gc->UiObject(GameController::Ui::MenuNextButton));
            }
            break;
        case GameState::Prepare:
            if (stateFrames_ > launchAfter_) {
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
                const LevelManager* lm = LevelManager::Instance();
                const bool special = lm && lm->GetCurrentLevelAsset() && lm->GetCurrentLevelAsset()->IsSpecialLevel();
                const bool won = !results_.empty() && results_.back().won;
                if (rs && AnswerResult(won, special, bossLosses_) == ResultAnswer::Menu) {
                    sw::RectTransform* menu = rs->_menuButton.Get();
                    if (menu && ClickObject(menu->gameObject())) {
                        resultPending_ = false;
                        bossLosses_ = 0;
                        toCampaign_ = true;
                        toCampaignFrames_ = 0;
                    }
                } else if (rs && ClickObject(rs->_continueButton.Get())) {
                    resultPending_ = false;
                }
            }
            break;
        default:
            // A preview or camera move: a tap may skip it, but waiting is fine.
            break;
    }
}

}  // namespace game
