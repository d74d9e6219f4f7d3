// A spectator's face: swaps the main texture of its own copy of the face
// material to blink and to alternate expression frames, one frame set per
// mood. In every set frame 0 has the eyes closed and frames 1 and up are
// expressions.
//
// Frame sets left empty in content are filled from the procedural face
// generator (face_textures.h), so a spectator template needs no texture files.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/render/material.h"
#include "game/crowd/mood.h"

namespace sw {
class Renderer;
}

namespace game {

class FaceMaterailBehaviour : public sw::Component {
public:
    Mood CurrentMood = Mood::normal;

    void SetMood(Mood mood);
    void UpdateFace(bool shouldBlink);
    void Blink(bool isBlink);
    void LockMood() { _isMoodLocked = true; }
    void UnlockMood() { _isMoodLocked = false; }
    bool IsMoodLocked() const { return _isMoodLocked; }

    // Shows the normal frames with the eyes closed, unless locked.
    void ResetToNormal();

    bool IsBlinking() const { return _isBlinking; }
    const std::vector<const sw::Texture*>& CurrentTextures() const { return _currentTextures; }
    const std::vector<const sw::Texture*>& Frames(Mood mood) const;
    const sw::Texture* ShownTexture() const;
    sw::Material* MaterialInstance() const { return matInstance; }

    void Awake() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    std::vector<const sw::Texture*>* SetOf(Mood mood);
    void FillMissingFrames();

    float _blinkSpeed = 2.0f;
    float _blinkDuration = 0.5f;
    sw::Vector2 _blinkSpeedRandomOffset{-0.2f, 1.0f};
    float _expressionAlternationSpeed = 1.5f;
    std::vector<const sw::Texture*> _normals, _happys, _annoyeds, _angrys, _furious, _veryHappy;
    int materialToUseIndex = 0;
    // Colours of the generated faces.
    sw::Color _skinColor{0.93f, 0.76f, 0.62f, 1.0f};
    std::vector<const sw::Texture*> _currentTextures;
    float _expressionTimer = 0.0f;
    float _blinkTimer = 0.0f;
    bool _isBlinking = false;
    float _currentBlinkSpeedRandomOffset = 0.0f;
    sw::Material* matInstance = nullptr;
    bool _isMoodLocked = false;
};

}  // namespace game
