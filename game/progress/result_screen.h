// The result panel of a level: the outcome's title and line, the stars won,
// the rewards paid after a win and the button that confirms the results. The match shows its object and
// calls State(win, stars); every result shown is announced on Shown (the
// autoplay player and the run report listen).
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/flow/collaborators.h"

namespace game {

class ResultScreen : public sw::Component, public IResultScreen {
public:
    // win, stars: raised by every State call.
    static inline sw::Event<bool, int> Shown;

    sw::Ref<sw::Text> _title;
    sw::Ref<sw::Text> _subtitle;
    std::vector<sw::Ref<sw::GameObject>> _stars;  // lit star images, first to third
    sw::Ref<sw::GameObject> _continueButton;
    sw::Ref<sw::Text> _rewards;  // "+40 coins   +500 XP" after a win
    std::string _winTitle = "VICTORY!";
    std::string _loseTitle = "DEFEATED";
    std::string _winLine = "The crowd roars your name";
    std::string _loseLine = "The crowd wants another try";
    sw::Color _winColor{1.0f, 0.8f, 0.25f, 1.0f};
    sw::Color _loseColor{0.85f, 0.3f, 0.25f, 1.0f};

    void State(bool win, int stars) override;
    // After a win, pays the level's experience and coin awards as the score
    // keeper lists them, into the player's character.
    void Update() override;
    bool lastWin() const { return lastWin_; }
    int lastStars() const { return lastStars_; }

    void Reflect(sw::Reflector& r) override;

private:
    bool lastWin_ = false;
    int lastStars_ = 0;
    int coinsPaid_ = 0;
    int expPaid_ = 0;
};

// "ResultScreen" and the match's button operations as click actions:
// GameController.PlayState, NextLevel, RestartLevel, BackToMenu, ConfirmResults.
void RegisterResultScreenTypes();

}  // namespace game
