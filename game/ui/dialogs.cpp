#include "game/ui/dialogs.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/tween/shortcuts.h"

namespace game {
namespace {
sw::Ref<DialogManager>& InstanceSlot() {
    static sw::Ref<DialogManager> slot;
    return slot;
}
}  // namespace

// ---------------------------------------------------------------- dialogs

void BaseDialogBehaviour::Open() {
    if (DialogManager* m = DialogManager::Instance()) m->Open(this);
}

void BaseDialogBehaviour::Close() {
    if (DialogManager* m = DialogManager::Instance()) m->TryClose(this);
}

void BaseDialogBehaviour::Reflect(sw::Reflector& r) {
    r("allowCloseFromShade", allowCloseFromShade);
    r("showShade", showShade);
    r("destroyOnClose", destroyOnClose);
}

void DefaultDialogBehaviour::OnOpened() {
    gameObject()->SetActive(true);
    sw::Transform* t = transform();
    // A closing shrink that is still running would fight the pop and switch the reopened dialog
    // off when it ends.
    sw::DOKill(t);
    t->set_localScale(sw::Vector3(0.0f));
    sw::DOScale(t, 1.0f, kPopSeconds).SetEase(sw::Ease::OutBack).SetUpdate(true);
}

void DefaultDialogBehaviour::OnClosed(bool destroy) {
    sw::Transform* t = transform();
    sw::DOKill(t);
    // The object may be destroyed before the shrink ends, so the callback holds a Ref and tests it
    // instead of keeping a raw pointer.
    sw::Ref<sw::GameObject> go(gameObject());
    sw::DOScale(t, 0.0f, kPopSeconds).SetEase(sw::Ease::InBack).SetUpdate(true).OnComplete([go, destroy] {
        if (sw::GameObject* g = go.Get()) {
            if (destroy)
                sw::Destroy(g);
            else
                g->SetActive(false);
        }
    });
}

void DefaultDialogBehaviour::OnKillTweens() { sw::DOKill(transform()); }

// It covers the screen from its first frame: no pop-in over the game starting below.
void FakeLoadingScreenDialog::OnOpened() {
    gameObject()->SetActive(true);
    sw::DOKill(transform());
    transform()->set_localScale(sw::Vector3(1.0f));
}

void FakeLoadingScreenDialog::OnClosed(bool destroy) {
    DefaultDialogBehaviour::OnClosed(destroy);
    gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- manager

DialogManager* DialogManager::Instance() { return InstanceSlot().Get(); }

void DialogManager::Awake() { InstanceSlot() = this; }

void DialogManager::Update() {
    if (sw::Input::GetKeyDown(sw::Key::Escape) && !_openDialogs.empty()) TryCloseTop(true);
}

void DialogManager::Reflect(sw::Reflector& r) {
    r("_raycaster", _raycaster);
    r("_dialogCanvas", _dialogCanvas);
    r("_shade", _shade);
}

bool DialogManager::Prune() {
    const size_t before = _openDialogs.size();
    std::erase_if(_openDialogs, [](const sw::Ref<BaseDialogBehaviour>& d) { return !d; });
    return _openDialogs.size() != before;
}

void DialogManager::KillShadeTweens() {
    if (sw::Image* shade = _shade.Get()) sw::DOKill(shade);
}

void DialogManager::Open(BaseDialogBehaviour* dialog) {
    if (!dialog) return;
    Prune();
    // A dialog already on the stack (a double tap on its button) is not stacked twice.
    for (const auto& d : _openDialogs)
        if (d.Get() == dialog) return;

    if (sw::GraphicRaycaster* ray = _raycaster.Get()) ray->set_enabled(true);

    if (sw::Image* shade = _shade.Get()) {
        // The shade goes last here and the dialog goes last after it, so the order of these steps
        // decides the layering: with dialog A open, opening B gives A, shade, B.
        shade->transform()->SetAsLastSibling();
        shade->gameObject()->SetActive(true);
        // A fade-out still running would hide the shade under the new dialog when it ends.
        KillShadeTweens();
        if (dialog->ShowShade()) {
            sw::DOFade(shade, kShadeAlpha, kShadeFadeSeconds).SetEase(sw::Ease::Linear).SetUpdate(true);
        } else {
            // The shade object stays active at zero alpha, so a shade left visible by the dialog
            // below does not show under this one.
            shade->color.a = 0.0f;
        }
    }

    if (sw::Canvas* canvas = _dialogCanvas.Get()) {
        if (sw::RectTransform* rt = dialog->GetComponent<sw::RectTransform>())
            rt->SetParentKeepingPlace(canvas->transform());
        else
            dialog->transform()->SetParent(canvas->transform(), true);
        dialog->transform()->SetAsLastSibling();
    }

    // Stacked before the callback, so IsOnTop already holds inside OnOpened, while IsOpen turns
    // true only after it returns.
    _openDialogs.emplace_back(dialog);
    dialog->OnOpened();
    dialog->SetIsOpen(true);
}

void DialogManager::TryClose(BaseDialogBehaviour* dialog) {
    if (IsOnTop(dialog)) TryCloseTop(false);
}

bool DialogManager::IsOnTop(const BaseDialogBehaviour* dialog) const {
    // Walks down past entries whose dialog was destroyed, because a const method cannot prune
    // them.
    for (size_t i = _openDialogs.size(); i-- > 0;)
        if (BaseDialogBehaviour* d = _openDialogs[i].Get()) return d == dialog;
    return false;
}

std::vector<BaseDialogBehaviour*> DialogManager::OpenDialogs() const {
    std::vector<BaseDialogBehaviour*> out;
    for (const auto& d : _openDialogs)
        if (d) out.push_back(d.Get());
    return out;
}

void DialogManager::FadeShadeOut() {
    sw::Image* shade = _shade.Get();
    if (!shade) return;
    KillShadeTweens();
    sw::Ref<sw::GameObject> go(shade->gameObject());
    sw::DOFade(shade, 0.0f, kShadeFadeSeconds).SetEase(sw::Ease::Linear).SetUpdate(true).OnComplete([go] {
        if (sw::GameObject* g = go.Get()) g->SetActive(false);
    });
}

void DialogManager::TryCloseTop(bool isCloseFromShade) {
    const bool lostSome = Prune();
    if (_openDialogs.empty()) {
        if (sw::GraphicRaycaster* ray = _raycaster.Get()) ray->set_enabled(false);
        // Dialogs destroyed while open leave no top to close, but the shade must not stay up.
        if (lostSome) FadeShadeOut();
        return;
    }
    // The stack is pruned and not empty, so the last entry is a live dialog.
    BaseDialogBehaviour* top = _openDialogs.back().Get();
    // Only a tap on the shade or the back key respects this flag; a dialog's own Close passes
    // false and gets through.
    if (isCloseFromShade && !top->AllowCloseFromShade()) return;

    _openDialogs.pop_back();
    top->OnClosed(false);
    top->SetIsOpen(false);
    // OnClosed may have destroyed other dialogs, and the code below dereferences the new top.
    Prune();

    if (!_openDialogs.empty()) {
        // Opening the closed dialog left the shade above the next one. Taking that dialog's index
        // slides the shade beneath it: from A at 0 and shade at 1 to shade at 0 and A at 1.
        if (sw::Image* shade = _shade.Get())
            shade->transform()->SetSiblingIndex(_openDialogs.back()->transform()->GetSiblingIndex());
        return;
    }
    if (sw::GraphicRaycaster* ray = _raycaster.Get()) ray->set_enabled(false);
    FadeShadeOut();
}

}  // namespace game
