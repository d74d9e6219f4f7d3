#include "game/feel/game_feel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/look.h"
#include "engine/render/particles.h"
#include "engine/ui/text.h"
#include "game/flight/flying_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"

namespace game {
namespace {
sw::Ref<GameFeel>& FeelSlot() {
    static sw::Ref<GameFeel> slot;
    return slot;
}
}  // namespace

GameFeel* GameFeel::Instance() {
    return FeelSlot().Get();
}

void GameFeel::Awake() {
    FeelSlot() = this;
}

void GameFeel::Start() {
    LevelEvents::LevelStarted.Subscribe(this, &GameFeel::OnLevelStarted);
    Listen();
    // A level may already run when the feel is added (tests, a reload).
    if (const LevelManager* levels = LevelManager::Instance()) OnLevelStarted(levels->GetCurrentLevelAsset());
}

void GameFeel::OnDestroy() {
    LevelEvents::LevelStarted.Unsubscribe(this, &GameFeel::OnLevelStarted);
    if (GameController* gc = listening_.Get()) gc->ThrowOutcome.Unsubscribe(this, &GameFeel::OnThrowOutcome);
    sw::ScreenLook = sw::ScreenLookState{};
}

// The match controller may be replaced (a newer instance wins): follow it.
void GameFeel::Listen() {
    GameController* gc = GameController::Instance();
    if (gc == listening_.Get()) return;
    if (GameController* old = listening_.Get())
        old->ThrowOutcome.Unsubscribe(this, &GameFeel::OnThrowOutcome);
    listening_ = gc;
    if (gc) gc->ThrowOutcome.Subscribe(this, &GameFeel::OnThrowOutcome);
}

void GameFeel::OnLevelStarted(const LevelAsset* level) {
    CancelInvoke("MissCameraBack");
    current_ = nullptr;
    bossLevel_ = level && level->IsSpecialLevel();
    bossName_.clear();
    ShowBanner("", "", 0.0f);
    if (!level) return;
    if (bossLevel_) {
        for (char ch : level->LevelName())
            bossName_ += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        ShowBanner(bossName_, "BOSS FIGHT", _bannerSeconds);
    }
    const ArenaAsset* arena = nullptr;
    if (const LevelManager* levels = LevelManager::Instance()) arena = levels->GetArenaForLevel(level);
    // A level's own look comes before its arena's.
    for (const ArenaLook& look : _looks)
        if (look.id == level->id()) current_ = &look;
    if (!current_ && arena)
        for (const ArenaLook& look : _looks)
            if (look.id == arena->id()) current_ = &look;
}

void GameFeel::OnThrowOutcome(bool success, int killCombo) {
    if (!success) {
        shake_.Kick(_missTrauma);
        Invoke(
            "MissCameraBack", [this] { MissCameraBack(); }, _missWatchSeconds);
        return;
    }
    const GameController* gc = listening_.Get();
    const bool lastKill = gc && gc->TargetsRemaining() <= 0;
    const bool bossFinish = lastKill && bossLevel_;
    stop_.Begin(bossFinish ? _bossFinishStop : HitStopSeconds(killCombo, lastKill));
    shake_.Kick(bossFinish ? 1.0f : ShakeTrauma(killCombo, lastKill));
    if (lastKill) flash_ = bossFinish ? _lastKillFlash * 1.8f : _lastKillFlash;
    SpawnKillBurst(KillBurstSize(killCombo, lastKill) * (bossFinish ? 1.5f : 1.0f));
    if (bossFinish) ShowBanner(bossName_ + " FALLS", "VICTORY", _bannerSeconds * 0.8f);
}

// Seconds <= 0 hides the banner.
void GameFeel::ShowBanner(const std::string& title, const std::string& tag, float seconds) {
    if (!banner_ && seconds > 0.0f) {
        const sw::GameObject* tmpl = _bannerTemplate.Get();
        sw::Transform* parent = _bannerParent.Get();
        if (!tmpl || !parent) return;
        sw::GameObject* copy = world().Instantiate(tmpl, parent);
        if (!copy) return;
        banner_ = copy;
        bannerTexts_ = copy->GetComponentsInChildren<sw::Text>(true);
        for (const sw::Text* t : bannerTexts_) bannerAlphas_.push_back(t->color.a);
    }
    sw::GameObject* banner = banner_.Get();
    if (!banner) return;
    if (bannerTexts_.size() > 0) bannerTexts_[0]->text = title;
    if (bannerTexts_.size() > 1) bannerTexts_[1]->text = tag;
    bannerLeft_ = bannerLength_ = std::max(0.0f, seconds);
    banner->SetActive(seconds > 0.0f);
    UpdateBanner(0.0f);
}

// Fades in over 0.25 s and out over the last 0.6 s, in real time.
void GameFeel::UpdateBanner(float realDelta) {
    sw::GameObject* banner = banner_.Get();
    if (!banner || !banner->activeSelf()) return;
    bannerLeft_ -= realDelta;
    if (bannerLeft_ <= 0.0f) {
        banner->SetActive(false);
        return;
    }
    const float shown = bannerLength_ - bannerLeft_;
    const float alpha = std::min({1.0f, shown / 0.25f, bannerLeft_ / 0.6f});
    for (size_t i = 0; i < bannerTexts_.size(); ++i) bannerTexts_[i]->color.a = bannerAlphas_[i] * alpha;
}

void GameFeel::MissCameraBack() {
    // Only while the missed throw is still being shown (not after a restart or the results).
    if (GameController::CurrentState != GameState::Flying) return;
    const GameController* gc = listening_.Get();
    const GameLevel* level = gc ? gc->CurrentLevel() : nullptr;
    sw::Camera* cam = sw::Camera::main();
    CameraHandler* director = cam ? cam->GetComponent<CameraHandler>() : nullptr;
    if (level && director && level->CameraOffset())
        director->TweenToPosition(level->CameraOffset(), 1.0f, false);
}

void GameFeel::SpawnKillBurst(float size) {
    const GameController* gc = listening_.Get();
    const FlyingObject* weapon = gc ? gc->CurrentFlyingObject() : nullptr;
    const sw::GameObject* burst = _killBurst.Get();
    if (!weapon || !burst) return;
    sw::GameObject* copy =
        sw::Instantiate(burst, weapon->transform()->position(), sw::Quaternion::identity());
    if (!copy) return;
    float longest = 0.0f;
    for (sw::ParticleSystem* ps : copy->GetComponentsInChildren<sw::ParticleSystem>(true)) {
        ps->startSize = {ps->startSize.min * size, ps->startSize.max * size};
        ps->startSpeed = {ps->startSpeed.min * std::sqrt(size), ps->startSpeed.max * std::sqrt(size)};
        for (sw::ParticleBurst& b : ps->bursts)
            b.count = static_cast<int>(std::lround(static_cast<float>(b.count) * size));
        longest = std::max(longest, ps->duration + ps->startLifetime.max);
    }
    sw::Destroy(copy, longest);
}

void GameFeel::Update() {
    Listen();
    const float real = sw::Time.unscaledDeltaTime;
    stop_.Tick(real);
    shake_.Tick(real);
    UpdateBanner(real);
    flash_ = std::max(0.0f, flash_ - real * 2.0f);
    // A hit-stop holds the clock, not the look.
    if (!stop_.Active()) slow_ = SlowMotionAmount(sw::Time.timeScale);
    lineTime_ += sw::Time.deltaTime * 1.6f;
    ComposeLook(current_, slow_, GameController::CurrentState == GameState::Flying);
}

void GameFeel::ComposeLook(const ArenaLook* grade, float slow, bool flying) {
    const ArenaLook neutral;
    const ArenaLook& g = grade ? *grade : neutral;
    sw::ScreenLookState& s = sw::ScreenLook;
    auto mixc = [](const sw::Color& a, const sw::Color& b, float t) {
        return sw::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
    };
    s.gain =
        mixc(g.gain, sw::Color(g.gain.r * _slowGain.r, g.gain.g * _slowGain.g, g.gain.b * _slowGain.b, 1.0f),
             slow);
    s.lift = g.lift;
    s.saturation = sw::Mathf::Lerp(g.saturation, g.saturation * _slowSaturation, slow);
    s.contrast = g.contrast;
    s.vignette = sw::Mathf::Lerp(g.vignette, std::max(g.vignette, _slowVignette), slow);
    s.vignetteColor = mixc(g.vignetteColor, _slowVignetteColor, slow);
    s.speedLines = flying ? sw::Mathf::Lerp(_flightSpeedLines, _slowSpeedLines, slow) : 0.0f;
    s.speedLineTime = lineTime_;
    s.shake = shake_.Offset();
    s.flash = flash_;
}

void GameFeel::Reflect(sw::Reflector& r) {
    r("_looks", _looks);
    r("_slowSaturation", _slowSaturation);
    r("_slowGain", _slowGain);
    r("_slowVignette", _slowVignette);
    r("_slowVignetteColor", _slowVignetteColor);
    r("_slowSpeedLines", _slowSpeedLines);
    r("_flightSpeedLines", _flightSpeedLines);
    r("_lastKillFlash", _lastKillFlash);
    r("_missTrauma", _missTrauma);
    r("_killBurst", _killBurst);
    r("_bannerTemplate", _bannerTemplate);
    r("_bannerParent", _bannerParent);
    r("_bannerSeconds", _bannerSeconds);
    r("_bossFinishStop", _bossFinishStop);
    r("_missWatchSeconds", _missWatchSeconds);
}

}  // namespace game
