/*
 * Exercises the dialog stack, the shade behind it and the tab bar. The fixture builds a canvas
 * with its raycaster off, a hidden clear shade, two inactive dialogs and a manager wired to them.
 * Opening a dialog puts it on the manager's stack, turns input on and moves the shade right under
 * it; closing takes it off, and the last one to close turns input off and fades the shade out.
 * Stack and input change within the call while scale and opacity animate over real time, so tests
 * check the former at once and the latter after StepReal.
 */
#include <gtest/gtest.h>

#include "game/ui/dialogs.h"
#include "game/ui/tabs.h"
#include "tests/ui/game_fixture.h"

namespace game {
namespace {

using sw::Vector2;

class DialogsTest : public testing::UiGameWorld {
protected:
    DialogsTest() {
        canvas = MakeCanvas("Dialogs");
        raycaster = canvas->GetComponent<sw::GraphicRaycaster>();
        // Input off and the shade inactive is the resting state with no dialog open; the tests
        // expect Open to change both.
        raycaster->set_enabled(false);
        shadeGo = MakeRect(canvas, "Shade", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        shade = shadeGo->AddComponent<sw::Image>();
        shade->color = sw::Color(0, 0, 0, 0);
        shadeGo->SetActive(false);
        a = MakeDialog("A");
        b = MakeDialog("B");
        managerGo = Create("DialogManager");
        manager = managerGo->AddComponent<DialogManager>();
        manager->_raycaster = raycaster;
        manager->_dialogCanvas = canvas->GetComponent<sw::Canvas>();
        manager->_shade = shade;
        // A tap on the shade asks to close the top dialog, as authored in the scene.
        sw::ClickBinding close;
        close.target = managerGo;
        close.method = "DialogManager.TryCloseTop";
        // Arguments are given as text. Here "true" marks the request as coming from the shade,
        // which a dialog with allowCloseFromShade switched off refuses.
        close.argument = "true";
        shadeGo->AddComponent<sw::Button>()->onClickCalls = {close};
    }
    DefaultDialogBehaviour* MakeDialog(const char* name) {
        sw::GameObject* go = MakeRect(canvas, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 600});
        go->AddComponent<sw::Image>();
        auto* d = go->AddComponent<DefaultDialogBehaviour>();
        // Deactivated only after the component is added, so that Open is what makes the dialog
        // appear.
        go->SetActive(false);
        return d;
    }
    int Sibling(const sw::Component* c) { return c->transform()->GetSiblingIndex(); }
    std::vector<BaseDialogBehaviour*> Stack() { return manager->OpenDialogs(); }
    static constexpr Vector2 kOnShade{270, 900};  // above the dialogs

    sw::GameObject* canvas;
    sw::GraphicRaycaster* raycaster;
    sw::GameObject* shadeGo;
    sw::Image* shade;
    DefaultDialogBehaviour* a;
    DefaultDialogBehaviour* b;
    sw::GameObject* managerGo;
    DialogManager* manager;
};

TEST_F(DialogsTest, OnlyTheTopDialogClosesAndTheShadeMovesUnderTheNext) {
    a->Open();
    b->Open();
    EXPECT_EQ(Stack(), (std::vector<BaseDialogBehaviour*>{a, b}));
    EXPECT_TRUE(raycaster->enabled());
    EXPECT_TRUE(shadeGo->activeSelf());
    EXPECT_EQ(Sibling(shade) + 1, Sibling(b));  // the shade right under B, above A
    EXPECT_LT(Sibling(a), Sibling(shade));
    StepReal(0.4);
    EXPECT_NEAR(shade->color.a, 0.4f, 1e-4f);

    // A lies under B, so the request is dropped and neither the stack nor either dialog changes.
    manager->TryClose(a);
    EXPECT_EQ(Stack().size(), 2u);
    EXPECT_TRUE(a->IsOpen());
    EXPECT_TRUE(b->IsOpen());

    manager->TryClose(b);
    EXPECT_EQ(Stack(), (std::vector<BaseDialogBehaviour*>{a}));
    // IsOpen turns false within the call, while the object stays active until its shrink has
    // finished. Code that needs the dialog gone from the screen must look at activeSelf instead.
    EXPECT_FALSE(b->IsOpen());
    EXPECT_TRUE(manager->IsOnTop(a));
    EXPECT_EQ(Sibling(shade) + 1, Sibling(a));  // directly under A now
    EXPECT_NEAR(shade->color.a, 0.4f, 1e-4f);   // opacity left as it was
    StepReal(0.35);
    EXPECT_FALSE(b->gameObject()->activeSelf());  // shrunk, then deactivated
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_TRUE(raycaster->enabled());

    a->Close();
    EXPECT_TRUE(Stack().empty());
    // Input goes off as soon as the stack is empty, not when the fade ends, so the vanishing shade
    // takes no more taps.
    EXPECT_FALSE(raycaster->enabled());
    EXPECT_TRUE(shadeGo->activeSelf());  // fading out
    StepReal(0.25);
    EXPECT_FALSE(shadeGo->activeSelf());
    EXPECT_NEAR(shade->color.a, 0.0f, 1e-4f);
}

TEST_F(DialogsTest, ATapOnTheShadeClosesTheTopUnlessItForbidsIt) {
    a->allowCloseFromShade = false;
    a->Open();
    StepReal(0.4);
    Tap(kOnShade);
    EXPECT_TRUE(a->IsOpen());
    manager->TryCloseTop(true);
    EXPECT_TRUE(a->IsOpen());
    // The same call without the shade flag closes the dialog, so the refusal concerns only
    // requests from the shade or the back key.
    manager->TryCloseTop(false);
    EXPECT_FALSE(a->IsOpen());

    b->Open();
    StepReal(0.4);
    Tap(kOnShade);
    EXPECT_FALSE(b->IsOpen());
    EXPECT_TRUE(Stack().empty());

    // The back key (Escape) is the same request as a tap on the shade.
    a->Open();
    b->Open();
    StepReal(0.4);
    input->SetKey(sw::Key::Escape, true);
    Step();
    // The key is released for a frame so that the second press further down counts as a new one. A
    // still carries allowCloseFromShade = false from the start of the test, which is why that
    // press leaves it open.
    input->SetKey(sw::Key::Escape, false);
    Step();
    EXPECT_FALSE(b->IsOpen());
    EXPECT_TRUE(a->IsOpen()) << "one press closes one dialog, and not one that forbids it";
    input->SetKey(sw::Key::Escape, true);
    Step();
    EXPECT_TRUE(a->IsOpen());
}

TEST_F(DialogsTest, ClosingTheTopOfAnEmptyStackOnlyTurnsTheDialogInputOff) {
    // Sets by hand a state that an empty stack would not have. Only the raycaster reacts; after
    // 0.5 s, longer than a fade-out takes, the shade is still active at 0.3, so no fade was
    // started.
    raycaster->set_enabled(true);
    shadeGo->SetActive(true);
    shade->color.a = 0.3f;
    manager->TryCloseTop(false);
    EXPECT_FALSE(raycaster->enabled());
    StepReal(0.5);
    EXPECT_TRUE(shadeGo->activeSelf());
    EXPECT_FLOAT_EQ(shade->color.a, 0.3f);
    EXPECT_FALSE(a->gameObject()->activeSelf());
}

TEST_F(DialogsTest, ADialogWithoutShadeMakesTheShadeClearAtOnceAndItStaysClear) {
    a->Open();
    StepReal(0.4);
    // Has to be set before Open, which applies it to the shade at once and without a fade.
    b->showShade = false;
    b->Open();
    EXPECT_FLOAT_EQ(shade->color.a, 0.0f);
    StepReal(0.4);
    b->Close();
    StepReal(0.4);
    // A did ask for a shade, yet closing B does not bring the 0.4 back: becoming the top again
    // moves the shade but leaves its opacity alone.
    EXPECT_FLOAT_EQ(shade->color.a, 0.0f);
    EXPECT_TRUE(shadeGo->activeSelf());
    // Even without dimming the shade blocks touches to what is behind the dialogs.
    EXPECT_EQ(ui->Raycast(kOnShade), shadeGo);
}

TEST_F(DialogsTest, OpeningTwiceDoesNotStackTheDialogTwice) {
    a->Open();
    a->Open();
    EXPECT_EQ(Stack().size(), 1u);
    a->Close();
    EXPECT_TRUE(Stack().empty());
    // Re-opening during the shade's fade-out keeps the shade up.
    b->Open();
    // The wait outlasts the fade-out begun by A's close, so a fade that was still running would
    // have cleared and hidden the shade by now.
    StepReal(0.4);
    EXPECT_TRUE(shadeGo->activeSelf());
    EXPECT_NEAR(shade->color.a, 0.4f, 1e-4f);
}

TEST_F(DialogsTest, PopAnimationsRunInRealTimeDuringSlowMotion) {
    sw::Time.timeScale = 0.2f;
    a->Open();
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // The scale is zero before any frame is stepped, so the dialog does not flash at full size
    // first.
    EXPECT_EQ(a->transform()->localScale(), sw::Vector3(0.0f));
    StepReal(0.15);
    const float mid = a->transform()->localScale().x;
    EXPECT_GT(mid, 0.5f);  // out-back is well past half way at half time
    StepReal(0.2);
    // 0.35 s of real time is just 0.07 s of game time at this scale, so a pop that followed
    // timeScale would still be far from full size.
    EXPECT_FLOAT_EQ(a->transform()->localScale().x, 1.0f);
    EXPECT_NEAR(shade->color.a, 0.4f, 1e-4f);

    a->Close();
    StepReal(0.2);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_LT(a->transform()->localScale().x, 1.0f);
    StepReal(0.15);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(shadeGo->activeSelf());
}

TEST_F(DialogsTest, TheLoadingCoverVanishesAtOnceWhenClosed) {
    sw::GameObject* go = MakeRect(canvas, "Loading", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* cover = go->AddComponent<FakeLoadingScreenDialog>();
    go->SetActive(false);
    cover->Open();
    EXPECT_TRUE(go->activeSelf());
    StepReal(0.4);
    cover->Close();
    // No step lies between Close and this check: the cover skips the shrink that the other dialogs
    // play.
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(cover->IsOpen());
}

TEST_F(DialogsTest, TabsShowTheSelectedContentsAndResizeTheirTabs) {
    sw::GameObject* bar = MakeRect(canvas, "Tabs", {0, 0}, {1, 0}, {0, 0}, {0, 300});
    auto* tabBar = bar->AddComponent<TabBarBehaviour>();
    std::vector<DefaultTabBehaviour*> tabs;
    std::vector<sw::GameObject*> pages;
    for (int i = 0; i < 3; ++i) {
        sw::GameObject* t = MakeRect(bar, "tab" + std::to_string(i), {0, 0}, {0.3f, 0.5f}, {0, 0}, {0, 0});
        auto* tab = t->AddComponent<DefaultTabBehaviour>();
        tab->_activeHeight = 180;
        tab->_inactiveHeight = 120;
        tabs.push_back(tab);
        pages.push_back(Create("page" + std::to_string(i), canvas->transform()));
        tabBar->_tabsAndContents.push_back({tab, {pages.back()}});
    }
    auto height = [](DefaultTabBehaviour* t) { return t->GetComponent<sw::RectTransform>()->rect().height; };
    tabBar->SelectTab(1);
    EXPECT_FLOAT_EQ(height(tabs[1]), 180.0f);
    EXPECT_FLOAT_EQ(height(tabs[0]), 120.0f);
    // Only the size changes, not the anchors. They span half of the 300-unit bar, 150 units, so a
    // height of 180 needs a size delta of 30 and a height of 120 needs -30.
    EXPECT_EQ(tabs[1]->GetComponent<sw::RectTransform>()->anchorMax, Vector2(0.3f, 0.5f));
    EXPECT_FALSE(pages[0]->activeSelf());
    EXPECT_TRUE(pages[1]->activeSelf());
    EXPECT_FALSE(pages[2]->activeSelf());
    // Valid indices are 0 to 2. One past the end selects nothing: all tabs take the inactive
    // height and all pages are hidden.
    tabBar->SelectTab(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(height(tabs[static_cast<size_t>(i)]), 120.0f);
        EXPECT_FALSE(pages[static_cast<size_t>(i)]->activeSelf());
    }
}

}  // namespace
}  // namespace game
