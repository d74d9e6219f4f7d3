// What the match and the flying weapon need from subsystems that are built
// separately (the sound library and effects manager, miss markers, target indicators, the
// result screen, rewarded offers, target animations, UI graphics, consent
// start-up). Each need is a small interface; the component that provides it
// implements the interface and announces itself with Link<I>::Set(this) when it
// is created. The match calls through Link<I>::Get(), which reads null when no
// provider exists (or it was destroyed): the call is then skipped, as the
// game does for any missing reference.
//
//   class FailHolderManager : public sw::Component, public game::IMissMarkers { ... };
//   void FailHolderManager::Awake() { game::Link<game::IMissMarkers>::Set(this); }
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"

namespace sw {
class AudioClip;
}

namespace game {

class TargetCharacterBase;

// Index of an impact effect.
enum class ImpactType { Ground = 0, Stone = 1, Metal = 2, Wood = 3, Flesh = 4 };

// One provider per interface, held as a weak handle.
template <class I>
class Link {
public:
    static I* Get() { return dynamic_cast<I*>(Slot().Get()); }
    // `provider` must implement I; anything else clears the link.
    static void Set(sw::Component* provider) { Slot() = dynamic_cast<I*>(provider) ? provider : nullptr; }
    // Clears the link only when `provider` holds it.
    static void Release(const sw::Component* provider) {
        if (Slot().Get() == provider) Slot() = nullptr;
    }
    // The component behind the link (to hold it as a weak handle), or null.
    static sw::Component* Provider() { return Slot().Get(); }

private:
    static sw::Ref<sw::Component>& Slot() {
        static sw::Ref<sw::Component> slot;
        return slot;
    }
};

// The first component of `go` that implements I, or null.
template <class I>
I* FindImplementation(const sw::GameObject* go) {
    if (!go) return nullptr;
    for (const auto& c : go->components())
        if (I* i = dynamic_cast<I*>(c.get())) return i;
    return nullptr;
}

// The game's sound library: a clip by name, for the clips a component plays on
// its own audio source (one-shots go through OneShotSounds).
class IClipLibrary {
public:
    virtual ~IClipLibrary() = default;
    virtual const sw::AudioClip* FindClip(std::string_view name) const = 0;
};

// The clip of that name, or null (no library, or no such clip).
inline const sw::AudioClip* FindClip(std::string_view name) {
    if (name.empty()) return nullptr;
    IClipLibrary* lib = Link<IClipLibrary>::Get();
    return lib ? lib->FindClip(name) : nullptr;
}

// The effects manager: impact effects by kind.
class IImpactEffects {
public:
    virtual ~IImpactEffects() = default;
    virtual void SpawnEffectAt(const sw::Vector3& position, ImpactType type) = 0;
};

// The miss markers (one box per attempt).
class IMissMarkers {
public:
    virtual ~IMissMarkers() = default;
    virtual void HideFails() = 0;
    virtual void ResetFails() = 0;
    virtual void SetFail(int fails) = 0;
    // A level (re)starts: exactly `attempts` boxes, none crossed, faded out.
    virtual void SetAttempts(int attempts) = 0;
    // The row with its crosses so far, while the player aims and throws.
    virtual void ShowFails() = 0;
};

// The arrows over the living targets; the match's `_targetIndicatorController`.
class ITargetIndicators {
public:
    virtual ~ITargetIndicators() = default;
    virtual void Clear() = 0;
    virtual void PrepareIndicators(std::vector<sw::Ref<TargetCharacterBase>>& targets) = 0;
    virtual void DisableIndicator(TargetCharacterBase* target) = 0;
};

// The result screen on the match's results UI object.
class IResultScreen {
public:
    virtual ~IResultScreen() = default;
    virtual void State(bool win, int stars) = 0;
};

// The rewarded-offer manager.
class IOfferGate {
public:
    virtual ~IOfferGate() = default;
    // True when an offer dialog was opened; that dialog then decides what follows.
    virtual bool TryShowOffer() = 0;
};

// A target character's animation trigger handler.
class IAnimationTriggers {
public:
    virtual ~IAnimationTriggers() = default;
    virtual void TriggerAnimation(const std::string& triggerName) = 0;
};

// A UI graphic whose colour (and so alpha) can be read and set: the fade-in
// overlay and the drag hint.
class IColorGraphic {
public:
    virtual ~IColorGraphic() = default;
    virtual sw::Color GetColor() const = 0;
    virtual void SetColor(const sw::Color& c) = 0;
};

// The UI's input receivers: whether the pointer is over a UI control, so a
// touch there does not reach the game.
class IPointerOverUi {
public:
    virtual ~IPointerOverUi() = default;
    virtual bool IsPointerOverUi() const = 0;
};

// Consent start-up: raised once when the consent module has finished starting.
struct ConsentStartup {
    static sw::Event<>& OnInitialized() {
        static sw::Event<> e;
        return e;
    }
};

}  // namespace game
