// Game feel, on the scene: the picture's look and the punch of a hit.
//
// - Every arena (and a boss level, which stands apart from the arenas) has its
//   own colour grade, chosen when its level starts.
// - Slow motion has a look of its own that follows the time scale: the colours
//   cool and thin out, a vignette closes in and the speed lines thicken.
// - After a miss the camera shows where the weapon went for a second, then
//   flies back to the aiming view while the match waits for the next attempt.
// - A boss level announces its boss in the preview and ends on a finishing
//   moment of its own: a longer hold, a bigger burst and the boss's fall.
// - A kill holds the game for a moment of real time (longer for combos and the
//   last kill), shakes the picture and bursts sparks and dust at the weapon,
//   sized to the hit; the last kill also flashes. A miss gives a small shake.
//
// It listens to the match's ThrowOutcome and the level events and writes the
// renderer's ScreenLook every frame; destroying it leaves the look neutral.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/feel/feel_timing.h"

namespace sw {
class Text;
}

namespace game {

class GameController;
class LevelAsset;

// A colour grade for the arena or level with this id.
struct ArenaLook {
    std::string id;
    sw::Color gain = sw::Color::white();
    sw::Color lift{0.0f, 0.0f, 0.0f, 0.0f};
    float saturation = 1.0f;
    float contrast = 1.0f;
    float vignette = 0.0f;
    sw::Color vignetteColor = sw::Color::black();
    void Reflect(sw::Reflector& r) {
        r("id", id);
        r("gain", gain);
        r("lift", lift);
        r("saturation", saturation);
        r("contrast", contrast);
        r("vignette", vignette);
        r("vignetteColor", vignetteColor);
    }
};

class GameFeel : public sw::Component {
public:
    static GameFeel* Instance();

    std::vector<ArenaLook> _looks;
    // The slow-motion look at its slowest.
    float _slowSaturation = 0.55f;
    sw::Color _slowGain{0.8f, 0.9f, 1.0f, 1.0f};
    float _slowVignette = 0.6f;
    sw::Color _slowVignetteColor{0.04f, 0.06f, 0.16f, 1.0f};
    float _slowSpeedLines = 1.0f;
    float _flightSpeedLines = 0.18f;  // at full speed in flight
    float _lastKillFlash = 0.3f;
    // Sparks, a flash and dust where a kill lands, bigger for combos and the last kill.
    sw::Ref<sw::GameObject> _killBurst;
    float _missTrauma = 0.25f;
    // The boss banner: the boss's name over "BOSS FIGHT" in the preview, and
    // its fall at the finishing kill; made once under `_bannerParent`.
    sw::Ref<sw::GameObject> _bannerTemplate;
    sw::Ref<sw::Transform> _bannerParent;
    float _bannerSeconds = 3.2f;    // real time on screen in the preview
    float _bossFinishStop = 0.35f;  // the finishing kill's hit-stop, real seconds
    // After a miss the camera watches the weapon this long (game seconds), then
    // flies back to the aiming view so the next aim starts there.
    float _missWatchSeconds = 1.0f;

    // The look in force (arena or level); null before a level starts.
    const ArenaLook* CurrentLook() const { return current_; }
    float SlowAmount() const { return slow_; }
    const HitStop& Stop() const { return stop_; }
    const CameraShake& Shake() const { return shake_; }

    // The screen look for a grade, a slow-motion amount and whether a weapon flies.
    void ComposeLook(const ArenaLook* grade, float slow, bool flying);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

    void OnThrowOutcome(bool success, int killCombo);
    void OnLevelStarted(const LevelAsset* level);

private:
    void Listen();
    void SpawnKillBurst(float size);
    void MissCameraBack();
    void ShowBanner(const std::string& title, const std::string& tag, float seconds);
    void UpdateBanner(float realDelta);

    sw::Ref<GameController> listening_;
    const ArenaLook* current_ = nullptr;
    HitStop stop_;
    CameraShake shake_;
    float slow_ = 0.0f;
    float flash_ = 0.0f;
    float lineTime_ = 0.0f;
    bool bossLevel_ = false;
    std::string bossName_;
    sw::Ref<sw::GameObject> banner_;
    std::vector<sw::Text*> bannerTexts_;  // title, then tag
    std::vector<float> bannerAlphas_;
    float bannerLeft_ = 0.0f, bannerLength_ = 0.0f;
};

}  // namespace game
