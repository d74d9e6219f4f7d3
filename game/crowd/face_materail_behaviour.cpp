/*
 * Animates a face by swapping textures between one closed-eyes frame and random expression frames.
 * SetMood and ResetToNormal choose the frame set, UpdateFace shows a frame from it, and Update
 * decides when to blink or change expression. _isBlinking says which phase is running, and
 * _blinkTimer measures the length of both phases. A locked mood keeps its set but goes on
 * blinking.
 */
#include "game/crowd/face_materail_behaviour.h"

#include <string>

#include "engine/render/renderers.h"
#include "game/crowd/face_textures.h"

namespace game {

namespace {
// Has static lifetime because Frames returns a reference to it for a mood without a set.
const std::vector<const sw::Texture*> kNoFrames;
}

std::vector<const sw::Texture*>* FaceMaterailBehaviour::SetOf(Mood mood) {
    switch (mood) {
        case Mood::normal: return &_normals;
        case Mood::happy: return &_happys;
        case Mood::annoyed: return &_annoyeds;
        case Mood::angry: return &_angrys;
        case Mood::furious: return &_furious;
        case Mood::veryHappy: return &_veryHappy;
        case Mood::none:
        default: return nullptr;
    }
}

const std::vector<const sw::Texture*>& FaceMaterailBehaviour::Frames(Mood mood) const {
    // The cast lets this const method reuse SetOf; the set is only read here.
    auto* self = const_cast<FaceMaterailBehaviour*>(this);
    const auto* set = self->SetOf(mood);
    return set ? *set : kNoFrames;
}

void FaceMaterailBehaviour::FillMissingFrames() {
    for (Mood m : {Mood::normal, Mood::happy, Mood::annoyed, Mood::angry, Mood::furious, Mood::veryHappy}) {
        auto* set = SetOf(m);
        // Two frames are the least that can both blink and show an expression. An empty set is
        // filled silently, while a set of one frame is reported and replaced.
        if (set->size() < 2) {
            if (!set->empty())
                sw::Log::Error("FaceMaterailBehaviour '" + gameObject()->name() + "': the " + MoodName(m) +
                               " frames need an eyes-closed frame and at least one expression; using generated faces");
            *set = FaceTextures::Frames(m, _skinColor);
        }
    }
}

void FaceMaterailBehaviour::Awake() {
    // Must run before _normals is copied below, or the face could start with an empty set.
    FillMissingFrames();
    sw::Renderer* renderer = gameObject()->GetComponent<sw::Renderer>();
    if (!renderer) renderer = gameObject()->GetComponentInChildren<sw::Renderer>();
    if (materialToUseIndex != 0)
        sw::Log::Error("FaceMaterailBehaviour '" + gameObject()->name() + "': materialToUseIndex " +
                       std::to_string(materialToUseIndex) + " but a renderer has one material; using it");
    if (renderer) {
        matInstance = renderer->material();
    } else {
        sw::Log::Error("FaceMaterailBehaviour '" + gameObject()->name() + "': no renderer for the face");
    }
    if (!_isMoodLocked) {
        CurrentMood = Mood::normal;
        _currentTextures = _normals;
        UpdateFace(true);
    }
}

const sw::Texture* FaceMaterailBehaviour::ShownTexture() const { return matInstance ? matInstance->mainTexture : nullptr; }

void FaceMaterailBehaviour::UpdateFace(bool shouldBlink) {
    if (_currentTextures.empty()) return;
    if (shouldBlink) {
        if (matInstance) matInstance->mainTexture = _currentTextures[0];
        _isBlinking = true;
        _blinkTimer = 0.0f;
    } else {
        const int last = static_cast<int>(_currentTextures.size()) - 1;
        // Skips the closed-eyes frame. With four frames last is 3, and Range(1, 4) picks 1, 2 or
        // 3, provided the upper bound is left out.
        const int pick = last >= 1 ? sw::Random::Range(1, last + 1) : 0;
        if (matInstance) matInstance->mainTexture = _currentTextures[static_cast<size_t>(pick)];
        _isBlinking = false;
        _expressionTimer = 0.0f;
        // Rolled anew with each expression, so spectators do not blink in step. The defaults put
        // the next blink 1.8 to 3 s after the eyes opened.
        _currentBlinkSpeedRandomOffset = sw::Random::Range(_blinkSpeedRandomOffset.x, _blinkSpeedRandomOffset.y);
    }
}

void FaceMaterailBehaviour::Update() {
    const float dt = sw::Time.deltaTime;
    _expressionTimer += dt;
    _blinkTimer += dt;
    if (_isBlinking && _blinkTimer > _blinkDuration) {
        _blinkTimer = 0.0f;
        UpdateFace(false);
    } else if (!_isBlinking && _blinkTimer > _blinkSpeed + _currentBlinkSpeedRandomOffset) {
        _blinkTimer = 0.0f;
        _isBlinking = true;
        UpdateFace(true);
    }
    // Cannot change the face twice in one frame: opening the eyes above has just reset
    // _expressionTimer, and closing them has set _isBlinking.
    if (!_isBlinking && _expressionTimer > _expressionAlternationSpeed) UpdateFace(false);
}

void FaceMaterailBehaviour::SetMood(Mood mood) {
    if (_isMoodLocked) return;
    CurrentMood = mood;
    // Mood::none has no set, so the frames of the previous mood stay in use.
    if (auto* set = SetOf(mood)) _currentTextures = *set;
    // Starting with closed eyes hides the swap; the new expression appears once _blinkDuration has
    // passed.
    UpdateFace(true);
}

void FaceMaterailBehaviour::Blink(bool isBlink) {
    // UpdateFace(false) leaves this timer alone, so it is reset here to give the open phase its
    // full length.
    _blinkTimer = 0.0f;
    if (isBlink) {
        _isBlinking = true;
        UpdateFace(true);
    } else {
        UpdateFace(false);
    }
}

void FaceMaterailBehaviour::ResetToNormal() {
    if (_isMoodLocked) return;
    CurrentMood = Mood::normal;
    _currentTextures = _normals;
    UpdateFace(true);
}

void FaceMaterailBehaviour::Reflect(sw::Reflector& r) {
    r("_blinkSpeed", _blinkSpeed);
    r("_blinkDuration", _blinkDuration);
    r("_blinkSpeedRandomOffset", _blinkSpeedRandomOffset);
    r("_expressionAlternationSpeed", _expressionAlternationSpeed);
    r("materialToUseIndex", materialToUseIndex);
    r("_skinColor", _skinColor);
    r("CurrentMood", CurrentMood);
}

}  // namespace game
