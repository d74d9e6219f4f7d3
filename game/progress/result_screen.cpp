#include "game/progress/result_screen.h"

#include <algorithm>

#include "game/flow/game_controller.h"
#include "game/progress/player_character.h"
#include "game/progress/score_manager.h"

namespace game {

void ResultScreen::State(bool win, int stars) {
    lastWin_ = win;
    lastStars_ = std::clamp(stars, 0, 3);
    if (sw::Text* t = _title.Get()) {
        t->text = win ? _winTitle : _loseTitle;
        t->color = win ? _winColor : _loseColor;
    }
    if (sw::Text* t = _subtitle.Get()) t->text = win ? _winLine : _loseLine;
    for (size_t i = 0; i < _stars.size(); ++i)
        if (sw::GameObject* s = _stars[i].Get()) s->SetActive(static_cast<int>(i) < lastStars_);
    if (sw::GameObject* b = _continueButton.Get()) b->SetActive(true);
    coinsPaid_ = 0;
    expPaid_ = 0;
    if (sw::Text* t = _rewards.Get()) t->text.clear();
    Shown.Raise(win, lastStars_);
}

void ResultScreen::Update() {
    if (!lastWin_) return;
    ScoreManager* score = ScoreManager::INSTANCE();
    PlayerCharacter* player = PlayerCharacter::INSTANCE();
    if (!score || !player) return;
    if (score->ExpQueue().empty() && score->CoinAwards().empty()) return;
    int exp = 0, coins = 0;
    for (const Score& s : score->ExpQueue()) exp += s.value;
    for (const Score& s : score->CoinAwards()) coins += s.value;
    score->ClearExpQueue();
    score->CoinAwards().clear();
    if (coins > 0) player->ReceiveCoins(coins);
    if (exp > 0) player->RecieveExp(exp);
    coinsPaid_ += coins;
    expPaid_ += exp;
    if (sw::Text* t = _rewards.Get())
        t->text = "+" + std::to_string(coinsPaid_) + " coins   +" + std::to_string(expPaid_) + " XP";
}

void ResultScreen::Reflect(sw::Reflector& r) {
    r("_title", _title);
    r("_subtitle", _subtitle);
    r("_stars", _stars);
    r("_continueButton", _continueButton);
    r("_rewards", _rewards);
    r("_winTitle", _winTitle);
    r("_loseTitle", _loseTitle);
    r("_winLine", _winLine);
    r("_loseLine", _loseLine);
    r("_winColor", _winColor);
    r("_loseColor", _loseColor);
}

void RegisterResultScreenTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    sw::ComponentTypes::Register<ResultScreen>("ResultScreen");
    sw::UiActions::Add<GameController>("GameController", "PlayState", &GameController::PlayState);
    sw::UiActions::Add<GameController>("GameController", "NextLevel", &GameController::NextLevel);
    sw::UiActions::Add<GameController>("GameController", "RestartLevel", &GameController::RestartLevel);
    sw::UiActions::Add<GameController>("GameController", "BackToMenu", &GameController::BackToMenu);
    sw::UiActions::Add<GameController>("GameController", "ConfirmResults", &GameController::ConfirmResults);
}

}  // namespace game
