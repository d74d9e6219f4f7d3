// The stat bonuses of the current run: flying speed and coins per level from
// the worn weapon and helmet (refreshed at every level start), and the score
// gain bought with coins (the upgrade sets it from its stored step count at
// start). Nothing here is stored; all three start at 0.
#pragma once

#include "engine/core/core.h"

namespace game {

class EquipmentAsset;

class StatManager : public sw::Component {
public:
    static StatManager* Instance() { return instance_.Get(); }

    // Assigns (does not sum) the bonuses of the items worn now, by type order.
    void RefreshEquippedStats();
    // A helmet sets the coin bonus, a weapon the speed bonus; armour nothing.
    void HandleAssetStatBonus(const EquipmentAsset* asset);
    // +3 to the score gain.
    void UpdateScoreGainBonus() { _scoreGainBonus += 3.0f; }
    // For tools and tests that need another bonus than whole steps.
    void SetScoreGainBonus(float bonus) { _scoreGainBonus = bonus; }

    float ScoreGainBonus() const { return _scoreGainBonus; }
    float FlyingSpeedBonus() const { return _flyingSpeedBonus; }
    float CurrencyGainBonus() const { return _currencyGainBonus; }

    void Awake() override { instance_ = this; }
    void OnDestroy() override {
        if (instance_.Get() == this) instance_.Reset();
    }

private:
    static inline sw::Ref<StatManager> instance_;
    float _scoreGainBonus = 0.0f;
    float _flyingSpeedBonus = 0.0f;
    float _currencyGainBonus = 0.0f;
};

}  // namespace game
