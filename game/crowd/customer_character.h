// One spectator. The main one's face follows the crowd mood, it smashes its
// table when the mood reaches zero, and hitting it costs mood. Any spectator
// hit by a thrown weapon or prop while a level is being played (Prepare or
// Flying) turns furious for 2 s, grunts and is briefly knocked down, unless
// it is smashing its table or clapping.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/core.h"
#include "game/crowd/face_materail_behaviour.h"
#include "game/crowd/i_hittable_character.h"
#include "game/crowd/mood.h"

namespace game {

class CustomerCharacter : public sw::Component, public IHittableCharacter, public ICustomerCharacter {
public:
    static constexpr float kTemporaryMoodSeconds = 2.0f;
    static sw::Ref<CustomerCharacter> Main;

    sw::Event<sw::GameObject*> OnHitByObject;

    FaceMaterailBehaviour* Face() const { return faceMaterialBehaviour.Get(); }
    bool IsMainCharacter() const { return _isMainCharacter; }
    bool IsSmashingTable() const { return _isSmashingTable; }
    bool IsClappingHands() const { return _isClappingHands; }
    bool ShowsTemporaryMood() const { return _temporaryMoods > 0; }

    // Whether a hit now counts: only while a level is being played.
    static bool AcceptsHits();

    void OnHit(sw::GameObject* byObject) override;
    void UpdateMood(Mood newMood);
    void SmashTable();
    void SitAndClapHands();
    Mood GetCurrentMood() const;
    sw::Routine TemporaryMood(Mood newMood, float time);

    // For scenes built in code; content sets the same fields by name.
    void Bind(bool isMain, sw::Animator* anim, FaceMaterailBehaviour* face) {
        _isMainCharacter = isMain;
        animator = anim;
        faceMaterialBehaviour = face;
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void OnMoodReachedZero();

    bool _isMainCharacter = false;
    // Temporary moods showing (each hit runs its own); crowd updates wait meanwhile.
    int _temporaryMoods = 0;
    float _onHitBonusLoss = 20.0f;
    sw::Ref<sw::Animator> animator;
    sw::Ref<FaceMaterailBehaviour> faceMaterialBehaviour;
    bool _isSmashingTable = false;
    bool _isClappingHands = false;
    bool _subscribed = false;
};

}  // namespace game
