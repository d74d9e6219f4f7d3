// An arena: a named, coloured group of levels in play order. The arenas in
// order form the campaign (LevelManager::_arenas).
//
//   {"kind": "asset", "type": "ArenaAsset", "id": "test_arena_1", "_arenaName": "Training Pit",
//    "_arenaColor": "#c0502e", "_levels": ["t1_l1", "t1_l2", "t1_l3"]}
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/progress/level_asset.h"
#include "game/shared/save_and_load.h"
#include "game/shared/scriptable_object_with_id.h"

namespace game {

class ArenaAsset : public ScriptableObjectWithId, public ISaveAndLoad {
public:
    const std::string& ArenaName() const { return _arenaName; }
    const sw::Color& ArenaColor() const { return _arenaColor; }
    const std::string& ArenaBackground() const { return _arenaBackground; }
    const std::vector<const LevelAsset*>& Levels() const { return _levels; }
    // Null when the arena has no levels.
    const LevelAsset* FirstLevel() const { return _levels.empty() ? nullptr : _levels.front(); }
    const LevelAsset* LastLevel() const { return _levels.empty() ? nullptr : _levels.back(); }
    // Sum of the levels' saved stars, and of the stars they can give.
    int TotalCollectedStars() const;
    int TotalAvailableStars() const;

    // Each level's record.
    void Save() override;
    void Load() override;

    // The mutable view of an arena handed out as const (see level_asset.h).
    static ArenaAsset* Progress(const ArenaAsset* arena) { return const_cast<ArenaAsset*>(arena); }

    void Reflect(sw::Reflector& r) override {
        r("_arenaName", _arenaName);
        r("_arenaColor", _arenaColor);
        r("_arenaBackground", _arenaBackground);
        r("_levels", _levels);
    }

private:
    std::string _arenaName;
    sw::Color _arenaColor = sw::Color::red();
    std::string _arenaBackground;  // sprite id
    std::vector<const LevelAsset*> _levels;
};

}  // namespace game
