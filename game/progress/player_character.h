// The player's profile and the gladiator on stage: character level, experience
// towards the next level and the coin purse (saved as "playerLevel",
// "playerExp", "playerCoins"); experience turns into level-ups with their
// effects and the next armour; the body is rebuilt from the worn armour, with
// the worn weapon and helmet in its holders, whenever equipment is worn.
//
// The values are written when the app is paused or quits and at every
// progress checkpoint (after a recorded result, an equip or an unlock).
//
// A won result's reward is credited at once (ReceiveResult), in the match's
// result step, so it is saved in the same checkpoint as the result itself;
// nothing a player won waits on an animation. The result panel then shows it
// arriving: until it says so, the labels read the "on display" values, which
// are the ones from before the reward.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/core.h"
#include "engine/render/particles.h"
#include "game/equipment/purse.h"
#include "game/progress/score.h"

namespace game {

class EquipmentAsset;

class PlayerCharacter : public sw::Component, public IPurse {
public:
    using Callback = sw::Event<>;

    static PlayerCharacter* INSTANCE() { return instance_.Get(); }

    // Raised at the end of every experience gain, level or not.
    Callback lvlUp;
    // Raised whenever the character has been rebuilt.
    Callback OnLevelUPEffect;
    // Raised whenever the coin count changed or was loaded.
    Callback UpdateCoins;

    // Readies a weapon model for the hand: the flight module installs what
    // makes a flying weapon inert (MassColliderDisable, then removing the
    // flying component). The physics body is removed here in any case.
    static inline std::function<void(sw::GameObject* weaponCopy)> MakeWeaponInert;

    // ---- experience and coins ----
    void RecieveExp(int amount);
    // Experience needed to leave the current level (the table's last entry
    // serves every level beyond it).
    int GetLevelExpRequirement() const;
    void ReceiveCoins(int amount);
    // Unguarded: callers check affordability first.
    void SpendCoins(int amount) override;

    // ---- a result's reward ----
    // Credits a won result: the coins and every experience entry (with its
    // level-ups and their effects) now. The values on display stay at what
    // they were until the panel has shown the reward arrive.
    void ReceiveResult(const std::vector<Score>& coins, const std::vector<Score>& exp);
    // The panel's coin badge reached the purse (raises UpdateCoins).
    void ShowCoinsArrived();
    // The panel paid out one experience entry onto its bar: the values on
    // display take it, levelling up as RecieveExp does. True on a level-up.
    bool ShowExpArrived(int amount);
    // Everything credited is on display (the panel finished or closed).
    void ShowResultArrived();
    int CoinsOnDisplay() const { return display_ ? displayCoins_ : _playerCoins; }
    int LevelOnDisplay() const { return display_ ? displayLevel_ : _playerLevel; }
    int ExpOnDisplay() const { return display_ ? displayExp_ : _playerExp; }
    // The requirement of the level on display.
    int LevelOnDisplayExpRequirement() const { return RequirementOf(LevelOnDisplay()); }

    // ---- the gladiator ----
    void PlayerCharacterUpdate();
    // 0 "New Weapon One-Shot", 1 "Victory One-Shot", 2 "Loss One-Shot",
    // 3 "Warmup One-Shot"; any other code does nothing.
    void PlayAnimation(int animation, float offset);

    // ---- equipment ----
    const EquipmentAsset* GetCurrentWeaponAsset() const;
    const EquipmentAsset* GetCurrentHelmetAsset() const;
    const EquipmentAsset* GetUpgradeWeaponAsset() const;
    bool CanGetUpgradeOffer() const;
    void UnlockEquipmentAndPlayEffects(const EquipmentAsset* eq);
    void IncreasePlayerWeaponLevel();

    int PlayerLevel() const { return _playerLevel; }
    int PlayerExp() const { return _playerExp; }
    int PlayerCoins() const override { return _playerCoins; }
    sw::Event<>& CoinsChanged() override { return UpdateCoins; }
    sw::Vector3 PursePosition() const override { return transform()->position(); }
    void SetPlayerCoins(int coins) { _playerCoins = coins; }
    const std::vector<int>& LevelExpRequirements() const { return _levelExpRequirements; }
    sw::Transform* CameraHolderTransform() const { return _cameraHolderTransform.Get(); }
    sw::GameObject* CurrentPlayerCharacter() const { return _currentPlayerCharacter.Get(); }

    // The three values to their keys.
    void Save();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void Reflect(sw::Reflector& r) override {
        r("_playerLevel", _playerLevel);
        r("_playerExp", _playerExp);
        r("_levelExpRequirements", _levelExpRequirements);
        r("_levelCap", _levelCap);
        r("_playerCoins", _playerCoins);
        r("_cameraHolderTransform", _cameraHolderTransform);
        r("_levelUpSfx", _levelUpSfx);
        r("_delayCharacterUpgrade", _delayCharacterUpgrade);
        r("_smokeEffect", _smokeEffect);
    }

private:
    int RequirementOf(int level) const;
    void LevelUp();
    void EquipWeapon();
    void EquipHelmet();
    void OnEquipped(const EquipmentAsset* eq);
    sw::Routine DelayedCharacterUpdate();

    static inline sw::Ref<PlayerCharacter> instance_;

    int _playerLevel = 1;
    int _playerExp = 0;
    std::vector<int> _levelExpRequirements;
    int _levelCap = 5;
    int _playerCoins = 0;
    sw::Ref<sw::GameObject> _currentPlayerCharacter;
    sw::Ref<sw::Animator> _animator;
    sw::Ref<sw::Transform> _cameraHolderTransform;
    std::string _levelUpSfx;
    float _delayCharacterUpgrade = 0.0f;
    sw::Ref<sw::ParticleSystem> _smokeEffect;

    bool display_ = false;  // a credited reward is still being shown
    int displayLevel_ = 1;
    int displayExp_ = 0;
    int displayCoins_ = 0;
};

}  // namespace game
