#include "game/progress/player_character.h"

#include <algorithm>
#include <limits>

#include "engine/core/saturating.h"
#include "engine/physics/physics.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_events.h"
#include "game/equipment/equipment_manager.h"
#include "game/progress/player_character_model_script.h"
#include "game/services/vedizavized.h"
#include "game/shared/one_shot_sounds.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"
#include "game/shared/progress_checkpoint.h"

namespace game {
namespace {
const EquipmentAsset* Equipped(EquipmentType type) {
    const EquipmentManager* equipment = EquipmentManager::Instance();
    return equipment ? equipment->GetEquippedOfType(type) : nullptr;
}
// Null for no item and for an item without a model alike, so callers need a single test before
// instantiating.
const sw::GameObject* ModelTemplate(const EquipmentAsset* item) {
    if (!item || !item->ModelRef()) return nullptr;
    return item->ModelRef()->gameObject();
}
void DestroyChildren(sw::Transform* holder) {
    for (sw::Transform* child : holder->children()) sw::Destroy(child->gameObject());
}
}  // namespace

// ---------------------------------------------------------------- lifecycle

void PlayerCharacter::Awake() {
    ProgressCheckpoint::SetSaver(ProgressCheckpoint::Saver::Profile, [] {
        if (PlayerCharacter* p = INSTANCE()) p->Save();
    });
    sw::ClaimNewestInstance(instance_, this, "PlayerCharacter");
    Link<IPurse>::Set(this);
    // Levels count from 1 and none past the cap can be earned; neither
    // experience nor the purse goes below 0.
    constexpr int kMax = std::numeric_limits<int>::max();
    _playerLevel =
        PlayerPrefs::GetIntInRange(PrefKeys::kPlayerLevel, _playerLevel, 1, std::max(1, _levelCap));
    _playerExp = PlayerPrefs::GetIntInRange(PrefKeys::kPlayerExp, _playerExp, 0, kMax);
    _playerCoins = PlayerPrefs::GetIntInRange(PrefKeys::kPlayerCoins, _playerCoins, 0, kMax);
    UpdateCoins.Raise();
}

void PlayerCharacter::OnEnable() { EquipmentEvents::Equipped.Subscribe(this, &PlayerCharacter::OnEquipped); }

void PlayerCharacter::OnDisable() { EquipmentEvents::Equipped.Unsubscribe(this, &PlayerCharacter::OnEquipped); }

void PlayerCharacter::OnDestroy() {
    EquipmentEvents::Equipped.Unsubscribe(this, &PlayerCharacter::OnEquipped);
    if (instance_.Get() == this) instance_.Reset();
    Link<IPurse>::Release(this);
}

void PlayerCharacter::Start() { PlayerCharacterUpdate(); }

void PlayerCharacter::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void PlayerCharacter::OnApplicationQuit() { Save(); }

void PlayerCharacter::Save() {
    // Groups the three writes. ProgressCheckpoint::Run calls Save with its own batch open, so
    // batches must be able to nest.
    sw::PrefBatch batch(PlayerPrefs::Store());
    PlayerPrefs::SetInt(PrefKeys::kPlayerLevel, _playerLevel);
    PlayerPrefs::SetInt(PrefKeys::kPlayerExp, _playerExp);
    PlayerPrefs::SetInt(PrefKeys::kPlayerCoins, _playerCoins);
}

// The argument is ignored because the rebuild asks EquipmentManager for all worn items anyway.
void PlayerCharacter::OnEquipped(const EquipmentAsset* /*eq*/) { PlayerCharacterUpdate(); }

// ---------------------------------------------------------------- experience and coins

int PlayerCharacter::GetLevelExpRequirement() const { return RequirementOf(_playerLevel); }

int PlayerCharacter::RequirementOf(int level) const {
    if (_levelExpRequirements.empty()) {
        sw::Log::Error("PlayerCharacter: _levelExpRequirements is empty; no level can be gained");
        return std::numeric_limits<int>::max();
    }
    const int last = static_cast<int>(_levelExpRequirements.size()) - 1;
    return _levelExpRequirements[static_cast<size_t>(std::clamp(level, 0, last))];
}

void PlayerCharacter::ReceiveResult(const std::vector<Score>& coins, const std::vector<Score>& exp) {
    if (!display_) {
        display_ = true;
        displayLevel_ = _playerLevel;
        displayExp_ = _playerExp;
        displayCoins_ = _playerCoins;
    }
    int total = 0;
    for (const Score& c : coins) total = sw::SaturatingAdd(total, c.value);
    ReceiveCoins(total);
    for (const Score& e : exp) RecieveExp(e.value);
}

void PlayerCharacter::ShowCoinsArrived() {
    displayCoins_ = _playerCoins;
    UpdateCoins.Raise();
}

bool PlayerCharacter::ShowExpArrived(int amount) {
    if (!display_) return false;
    // RecieveExp's rule on the values on display, without its effects (they
    // played when the reward was credited).
    const int before = displayLevel_;
    displayExp_ = sw::SaturatingAdd(displayExp_, amount);
    int requirement = RequirementOf(displayLevel_);
    if (displayExp_ >= requirement) {
        displayExp_ -= requirement;
        while (displayLevel_ < _levelCap) {
            ++displayLevel_;
            requirement = RequirementOf(displayLevel_);
            if (displayExp_ < requirement) break;
            displayExp_ -= requirement;
        }
    }
    return displayLevel_ != before;
}

void PlayerCharacter::ShowResultArrived() {
    if (!display_) return;
    display_ = false;
    UpdateCoins.Raise();
}

void PlayerCharacter::RecieveExp(int amount) {
    _playerExp = sw::SaturatingAdd(_playerExp, amount);
    sw::Log::Debug("Current exp: " + std::to_string(_playerExp));
    const int requirement = GetLevelExpRequirement();
    if (_playerExp >= requirement) {
        _playerExp -= requirement;
        LevelUp();
    }
    lvlUp.Raise();
}

// Expects the caller to have already taken off the cost of the level being left. Smoke, sound and
// tracking happen for each level gained, while the armour unlock and the rebuild wait until the
// remaining experience no longer covers the next level.
void PlayerCharacter::LevelUp() {
    while (_playerLevel < _levelCap) {
        sw::Log::Debug("LEVEL UP");
        ++_playerLevel;
        if (sw::ParticleSystem* smoke = _smokeEffect.Get()) smoke->Play();
        OneShotSounds::PlaySFX(_levelUpSfx, 1.0f, 1.0f);
        Vedizavized::TrackUpgradeCharacter(_playerLevel);

        // Read again after the increment, so this is the cost of leaving the new level.
        const int requirement = GetLevelExpRequirement();
        if (_playerExp < requirement) {
            // One armour tier per gain, however many levels it brought.
            if (EquipmentManager* equipment = EquipmentManager::Instance())
                if (equipment->CanUnlockNextTierOfType(EquipmentType::Armor))
                    equipment->Unlock(equipment->GetNextTierEquipmentOfType(EquipmentType::Armor), true);
            StartCoroutine(DelayedCharacterUpdate());
            return;
        }
        _playerExp -= requirement;
    }
}

// The armour is unlocked before this wait starts; the delay holds back just the visible change of
// body.
sw::Routine PlayerCharacter::DelayedCharacterUpdate() {
    co_await sw::WaitSeconds(_delayCharacterUpgrade);
    PlayerCharacterUpdate();
}

void PlayerCharacter::ReceiveCoins(int amount) {
    _playerCoins = sw::SaturatingAdd(_playerCoins, amount);
    UpdateCoins.Raise();
}

void PlayerCharacter::SpendCoins(int amount) {
    _playerCoins = sw::SaturatingSub(_playerCoins, amount);
    UpdateCoins.Raise();
}

// ---------------------------------------------------------------- the gladiator

void PlayerCharacter::PlayerCharacterUpdate() {
    if (sw::GameObject* body = _currentPlayerCharacter.Get()) sw::Destroy(body);
    // Dropped at once, so that without worn armour the equip steps and PlayAnimation find no body
    // or animator and do nothing, instead of working on the one being destroyed.
    _currentPlayerCharacter.Reset();
    _animator.Reset();
    if (const sw::GameObject* armour = ModelTemplate(Equipped(EquipmentType::Armor))) {
        sw::GameObject* body = world().Instantiate(armour, transform());
        _currentPlayerCharacter = body;
        if (body) _animator = body->GetComponentInChildren<sw::Animator>(true);
    }
    EquipWeapon();
    EquipHelmet();
    PlayAnimation(1, 0.2f);
    OnLevelUPEffect.Raise();
}

// Also called on its own after an unlock, so it clears the holder before looking for a weapon;
// with no weapon worn the hand ends up empty.
void PlayerCharacter::EquipWeapon() {
    sw::GameObject* body = _currentPlayerCharacter.Get();
    auto* model = body ? body->GetComponentInChildren<PlayerCharacterModelScript>(true) : nullptr;
    sw::Transform* holder = model ? model->WeaponHolderTransform() : nullptr;
    if (!holder) return;
    DestroyChildren(holder);
    const sw::GameObject* weapon = ModelTemplate(Equipped(EquipmentType::Weapon));
    if (!weapon) return;
    sw::GameObject* copy = world().Instantiate(weapon, sw::Vector3(0.0f, -5.0f, 0.0f), sw::Quaternion());
    if (!copy) return;
    // The weapon in hand is inert: no flying behaviour, no physics body.
    if (MakeWeaponInert) MakeWeaponInert(copy);
    // Removed immediately rather than with the deferred Destroy, so the copy has no physics body
    // by the time it is parented to the hand.
    if (sw::Rigidbody* rb = copy->GetComponent<sw::Rigidbody>()) sw::DestroyImmediate(rb);
    // Attached without keeping its world placement; the next line then puts it exactly on the
    // holder, so the spawn point five units down leaves no trace.
    copy->transform()->SetParent(holder, false);
    copy->transform()->set_localPosition(sw::Vector3(0.0f));
}

void PlayerCharacter::EquipHelmet() {
    sw::GameObject* body = _currentPlayerCharacter.Get();
    auto* model = body ? body->GetComponentInChildren<PlayerCharacterModelScript>(true) : nullptr;
    sw::Transform* holder = model ? model->HelmetHolderTransform() : nullptr;
    if (!holder) return;
    DestroyChildren(holder);
    const sw::GameObject* helmet = ModelTemplate(Equipped(EquipmentType::Helmet));
    if (!helmet) return;
    sw::GameObject* copy = world().Instantiate(helmet);
    if (!copy) return;
    copy->transform()->SetParent(holder, false);
    copy->transform()->set_localPosition(sw::Vector3(0.0f));
}

// An unknown code returns before the animator is touched, so the current state keeps playing. The
// offset goes through unchanged as the point in the state to start from.
void PlayerCharacter::PlayAnimation(int animation, float offset) {
    const char* state = nullptr;
    switch (animation) {
        case 0: state = "New Weapon One-Shot"; break;
        case 1: state = "Victory One-Shot"; break;
        case 2: state = "Loss One-Shot"; break;
        case 3: state = "Warmup One-Shot"; break;
        default: return;
    }
    if (sw::Animator* animator = _animator.Get()) animator->Play(state, -1, offset);
}

// ---------------------------------------------------------------- equipment

const EquipmentAsset* PlayerCharacter::GetCurrentWeaponAsset() const { return Equipped(EquipmentType::Weapon); }

const EquipmentAsset* PlayerCharacter::GetCurrentHelmetAsset() const { return Equipped(EquipmentType::Helmet); }

const EquipmentAsset* PlayerCharacter::GetUpgradeWeaponAsset() const {
    const EquipmentManager* equipment = EquipmentManager::Instance();
    return equipment ? equipment->GetNextTierEquipmentOfType(EquipmentType::Weapon) : nullptr;
}

// Armour is not asked about because LevelUp hands it out.
bool PlayerCharacter::CanGetUpgradeOffer() const {
    const EquipmentManager* equipment = EquipmentManager::Instance();
    if (!equipment) return false;
    return equipment->CanUnlockNextTierOfType(EquipmentType::Weapon) ||
           equipment->CanUnlockNextTierOfType(EquipmentType::Helmet);
}

void PlayerCharacter::UnlockEquipmentAndPlayEffects(const EquipmentAsset* eq) {
    if (EquipmentManager* equipment = EquipmentManager::Instance()) equipment->Unlock(eq, true);
    // Reads the worn weapon from the manager, so it has to follow the unlock.
    EquipWeapon();
    // Comes last so the new-weapon state replaces the victory state of any rebuild the unlock sets
    // off.
    PlayAnimation(0, 0.0f);
}

void PlayerCharacter::IncreasePlayerWeaponLevel() {
    const EquipmentAsset* next = GetUpgradeWeaponAsset();
    if (!next) {
        sw::Log::Error(
            "Tried to increase _playerWeaponLevel beyond max.This should never occur because we should already check "
            "this in the WorldSpaceCanvas with CanGetUpgradeOffer()");
        return;
    }
    UnlockEquipmentAndPlayEffects(next);
}

}  // namespace game
