// A line at the top of the screen that tells the player something about their
// saves they need to know (the data folder cannot be written this session).
// It builds its own screen canvas above everything, shows for kSeconds of real
// time and then hides; it takes no touches.
//
//   world.CreateGameObject("SaveNotice")->AddComponent<SaveNotice>()->Show(SaveNotice::kCannotSave);
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class SaveNotice : public sw::Component {
public:
    static constexpr int kSortingOrder = 2000;
    static constexpr float kSeconds = 8.0f;
    static constexpr const char* kCannotSave = "Progress cannot be saved right now. Your saved game is kept.";

    void Show(const std::string& text);
    bool Showing() const;
    const std::string& ShownText() const;

    void Awake() override;

private:
    sw::Routine HideLater();

    sw::Ref<sw::GameObject> _panel;
    sw::Ref<sw::Text> _text;
};

}  // namespace game
