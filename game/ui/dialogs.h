// Modal dialogs as a stack over a dimming shade. Opening puts a dialog on top
// of the shade; only the top dialog closes; the shade then moves under the
// next one, or fades out when none is left. Dialogs pop in and out in real
// time, so they animate normally while the game runs in slow motion.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class BaseDialogBehaviour : public sw::Component {
public:
    bool allowCloseFromShade = true;
    bool showShade = true;
    // Authored only: the manager always closes dialogs without destroying them.
    bool destroyOnClose = false;

    bool AllowCloseFromShade() const { return allowCloseFromShade; }
    bool ShowShade() const { return showShade; }
    bool IsOpen() const { return isOpen_; }
    void SetIsOpen(bool open) { isOpen_ = open; }

    // DialogManager.Instance.Open(this) / TryClose(this).
    void Open();
    void Close();

    virtual void OnOpened() = 0;
    virtual void OnClosed(bool destroyOnClose) = 0;
    virtual void OnKillTweens() = 0;

    void OnDestroy() override { OnKillTweens(); }
    void Reflect(sw::Reflector& r) override;

private:
    bool isOpen_ = false;
};

// The pop animation: scale 0 -> 1 over 0.3 s out-back on open, 1 -> 0 over
// 0.3 s in-back on close (then deactivated, or destroyed when asked), both in
// real time.
class DefaultDialogBehaviour : public BaseDialogBehaviour {
public:
    static constexpr float kPopSeconds = 0.3f;
    void OnOpened() override;
    void OnClosed(bool destroyOnClose) override;
    void OnKillTweens() override;
};

// The start-up loading cover: shown whole at once on open (it hides the game
// starting up below it) and gone at once on close.
class FakeLoadingScreenDialog : public DefaultDialogBehaviour {
public:
    void OnOpened() override;
    void OnClosed(bool destroyOnClose) override;
};

class DialogManager : public sw::Component {
public:
    static constexpr float kShadeAlpha = 0.4f;
    static constexpr float kShadeFadeSeconds = 0.2f;

    // The newest manager created.
    static DialogManager* Instance();

    sw::Ref<sw::GraphicRaycaster> _raycaster;
    sw::Ref<sw::Canvas> _dialogCanvas;
    sw::Ref<sw::Image> _shade;

    void Open(BaseDialogBehaviour* dialog);
    // Closes `dialog` only when it is on top.
    void TryClose(BaseDialogBehaviour* dialog);
    void TryCloseTop(bool isCloseFromShade);
    bool IsOnTop(const BaseDialogBehaviour* dialog) const;
    // Open dialogs, the top last.
    std::vector<BaseDialogBehaviour*> OpenDialogs() const;

    void Awake() override;
    // The back key (Escape on a desktop) is a tap on the shade: it closes the
    // top dialog where the shade may.
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    // Drops dialogs destroyed while open; true when any were.
    bool Prune();
    void FadeShadeOut();
    void KillShadeTweens();
    std::vector<sw::Ref<BaseDialogBehaviour>> _openDialogs;
};

}  // namespace game
