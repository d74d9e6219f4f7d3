// The result panel and its arena strip built in code over the managers of
// ProgressTest: two five-level arenas ("ca": c0..c4, "cb": d0..d4) and a
// special level "sp".
#pragma once

#include <string>

#include "engine/anim/animation.h"
#include "engine/ui/ui.h"
#include "game/progress/level_manager.h"
#include "game/progress/level_progression.h"
#include "game/progress/player_character.h"
#include "game/progress/result_screen.h"
#include "game/progress/score_manager.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {

class ResultPanelTest : public ProgressTest {
protected:
    void SetUp() override;

    // A UI element under `parent`: centre anchors, the given size and x.
    sw::RectTransform* Element(const std::string& name, sw::Transform* parent, float x = 0.0f,
                               sw::Vector2 size = {100.0f, 100.0f});
    // The strip under `parent`, inactive until the panel (or a test) shows it.
    LevelProgression* BuildStrip(sw::Transform* parent);
    // Marks the levels as won before (one saved star each).
    void Won(std::initializer_list<const char*> ids);
    // Starts the level and ends it with these score stars and coin and experience lists.
    void Finish(const char* levelId, const std::vector<Score>& exp, const std::vector<Score>& coins);
    // The match: credits a win, then State, then shows the panel.
    void Open(bool win, int stars);

    LevelAsset* Level(const char* id) { return Asset<LevelAsset>(id); }

    sw::GameObject* canvas = nullptr;
    ResultScreen* screen = nullptr;
    LevelProgression* strip = nullptr;
    LevelManager* levels = nullptr;
    ScoreManager* score = nullptr;
    PlayerCharacter* player = nullptr;
    sw::AnimationClip starClip{"Pop"};
};

}  // namespace game::testing
