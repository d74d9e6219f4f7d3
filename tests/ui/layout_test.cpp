/*
 * Checks where rectangles land on screen and which quads the UI emits for them. A typical test
 * builds a canvas with MakeCanvas and MakeRect, changes an anchor, component or window size, then
 * reads the result through GetScreenCorners, CollectQuads or Raycast. Expected pixel values assume
 * the default 540 x 960 window, where one canvas unit is half a pixel. The window size lives in
 * the global Screen, so a test that changes it affects the layout read afterwards. Components that
 * work per frame, such as ScaleToFit, need a Step before their effect can be read.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace sw {
namespace {

class LayoutTest : public testing::UiWorld {};

void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(LayoutTest, HalfResolutionWindowShowsTheSameLayout) {
    GameObject* canvas = MakeCanvas();
    struct Elem {
        const char* name;
        Vector2 aMin, aMax, pos, size, pivot;
    };
    // The rows cover a fixed-size box, a corner anchor, a full stretch and a one-axis stretch.
    // Where the anchors are apart, the size is added to the span between them, so -80 means 80
    // units narrower than the parent.
    const Elem elems[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {400, 140}, {0.5f, 0.5f}},
        {"topLeft", {0, 1}, {0, 1}, {40, -40}, {200, 120}, {0, 1}},
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {-80, -200}, {0.5f, 0.5f}},
        {"bottomBar", {0, 0}, {1, 0}, {0, 60}, {-100, 90}, {0.5f, 0}},
    };
    std::vector<GameObject*> made;
    // The order of made matters: later lines pick elements by index, with 0 centred, 1 topLeft and
    // 2 stretched.
    for (const Elem& e : elems) made.push_back(MakeRect(canvas, e.name, e.aMin, e.aMax, e.pos, e.size, e.pivot));
    // A rotated, scaled child inside the stretched panel.
    GameObject* child = MakeRect(made[2], "child", {1, 0}, {1, 0}, {-120, 160}, {180, 80});
    child->transform()->set_localScale({1.5f, 0.5f, 1.0f});
    child->transform()->set_localEulerAngles({0, 0, 30});
    made.push_back(child);

    // Corners are divided by the window size, giving fractions of the window that can be compared
    // between resolutions. Screen keeps the last size set here, which is why it is reset before
    // the pixel checks.
    auto normalised = [&](int w, int h) {
        Screen.width = w;
        Screen.height = h;
        std::vector<Vector2> out;
        for (GameObject* go : made) {
            Vector2 c[4];
            go->GetComponent<RectTransform>()->GetScreenCorners(c);
            for (const Vector2& p : c) out.push_back(p / Vector2(static_cast<float>(w), static_cast<float>(h)));
        }
        return out;
    };
    // Both windows have the same 9:16 shape, so the scale goes from 0.5 to 1 and the fractions
    // must not move. The rotated child is included because its corners depend on rotation and
    // scale as well as on anchors.
    const std::vector<Vector2> small = normalised(540, 960);
    const std::vector<Vector2> big = normalised(1080, 1920);
    ASSERT_EQ(small.size(), big.size());
    for (size_t i = 0; i < small.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(small[i], big[i], 1e-5f);
    }

    // In pixels at 540 x 960 the reference units are halved.
    Screen = ScreenState{};
    Vector2 c[4];
    made[0]->GetComponent<RectTransform>()->GetScreenCorners(c);
    // Corner 0 is bottom-left and corner 2 top-right, with y growing upwards. The window centre is
    // (270, 480); an offset of -300 units lowers the box by 150 px to 330, and 400 x 140 units
    // become 200 x 70 px, giving x 170..370 and y 295..365.
    ExpectNear(c[0], {170, 295});
    ExpectNear(c[2], {370, 365});
    made[1]->GetComponent<RectTransform>()->GetScreenCorners(c);
    ExpectNear(c[1], {20, 940});  // top-left corner, 40 units in from the window's top-left
    made[2]->GetComponent<RectTransform>()->GetScreenCorners(c);
    // The stretched panel is 1080 - 80 = 1000 by 1920 - 200 = 1720 units, or 500 x 860 px.
    // Centred, that leaves 20 px at the sides and 50 px above and below.
    ExpectNear(c[0], {20, 50});
    ExpectNear(c[2], {520, 910});
}

TEST_F(LayoutTest, ScaleFactorBlendsWidthAndHeightLogarithmically) {
    const Vector2 ref(1080, 1920);
    struct Case {
        Vector2 screen;
        float match, expected;
    };
    // The expected scale is the width ratio to the power (1 - match) times the height ratio to the
    // power match. For 1080 x 2340 the ratios are 1 and 2340 / 1920 = 1.21875, so match 0.5 gives
    // the square root of 1.21875. In the sideways case the two ratios are reciprocal and cancel to
    // 1.
    const Case cases[] = {
        {{540, 960}, 0.0f, 0.5f},      {{540, 960}, 1.0f, 0.5f},        {{1080, 2340}, 0.0f, 1.0f},
        {{1080, 2340}, 1.0f, 1.21875f}, {{1080, 2340}, 0.5f, std::sqrt(1.21875f)},
        {{1920, 1080}, 0.5f, std::sqrt((1920.0f / 1080) * (1080.0f / 1920))},
    };
    for (const Case& c : cases) EXPECT_NEAR(Canvas::ScaleFactorFor(c.screen, ref, c.match), c.expected, 1e-5f);
}

TEST_F(LayoutTest, SizeWithCurrentAnchorsAndReparentingKeepPlaces) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect(canvas, "panel", {0, 0}, {1, 1}, {0, 0}, {-200, -400});  // 880 x 1520
    GameObject* tab = MakeRect(panel, "tab", {0, 0.5f}, {1, 0.6f}, {0, 0}, {0, 0});
    auto* rt = tab->GetComponent<RectTransform>();
    // The anchors span a tenth of the panel's height, 0.1 x 1520 = 152, and the size delta adds
    // nothing. Asking for 200 must make up the other 48 units without moving the anchors.
    EXPECT_NEAR(rt->rect().height, 152.0f, 1e-3f);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 200.0f);
    EXPECT_NEAR(rt->rect().height, 200.0f, 1e-3f);
    EXPECT_EQ(rt->anchorMin, Vector2(0, 0.5f));

    GameObject* box = MakeRect(panel, "box", {1, 1}, {1, 1}, {-50, -70}, {100, 60});
    box->transform()->set_localScale({0.5f, 0.5f, 1});
    Vector2 before[4], after[4];
    box->GetComponent<RectTransform>()->GetCanvasCorners(before);
    // The canvas is 200 units wider and 400 taller than the panel, so the same anchored offset
    // would put the box elsewhere under the new parent. The half scale checks that the conversion
    // keeps the drawn size too.
    box->GetComponent<RectTransform>()->SetParentKeepingPlace(canvas->transform());
    box->GetComponent<RectTransform>()->GetCanvasCorners(after);
    for (int i = 0; i < 4; ++i) ExpectNear(before[i], after[i]);
    EXPECT_EQ(box->transform()->parent(), canvas->transform());
}

TEST_F(LayoutTest, ImagesEmitFilledSlicedAndFadedQuads) {
    GameObject* canvas = MakeCanvas();
    GameObject* bar = MakeRect(canvas, "bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 60});
    auto* fill = bar->AddComponent<Image>();
    fill->type = ImageType::Filled;
    fill->fillAmount = 0.25f;
    std::vector<UiScreenQuad> q;
    ui->CollectQuads(q);
    ASSERT_EQ(q.size(), 1u);
    // 800 units wide at half scale is 400 px from x = 70; a quarter is 100 px.
    EXPECT_NEAR(q[0].corners[0].x, 70.0f, 1e-3f);
    EXPECT_NEAR(q[0].corners[2].x, 170.0f, 1e-3f);
    // Filling from the right keeps the same 100 px length but measures it back from the bar's
    // right edge at 470, so it starts at 370.
    fill->fillOrigin = FillOrigin::Right;
    ui->CollectQuads(q);
    EXPECT_NEAR(q[0].corners[0].x, 370.0f, 1e-3f);
    EXPECT_NEAR(q[0].corners[2].x, 470.0f, 1e-3f);
    fill->fillAmount = 0.0f;
    ui->CollectQuads(q);
    // CollectQuads replaces the vector's old contents, so an empty result here means a zero fill
    // emits no quad, rather than one of zero width.
    EXPECT_TRUE(q.empty());

    fill->type = ImageType::Sliced;
    fill->spriteName = "roundedRect";
    ui->CollectQuads(q);
    ASSERT_EQ(q.size(), 9u);  // corners, edges and centre
    // The first slice is the bottom-left one and the last the top-right, so together they show
    // that the nine pieces still span the whole bar. Its top is 480 + 15 = 495, half of 60 units
    // being 30 px.
    EXPECT_NEAR(q.front().corners[0].x, 70.0f, 1e-3f);
    EXPECT_NEAR(q.back().corners[2].x, 470.0f, 1e-3f);
    EXPECT_NEAR(q.back().corners[2].y, 495.0f, 1e-3f);

    // A canvas group halves the alpha below it; an inactive element draws nothing.
    fill->type = ImageType::Simple;
    fill->color = Color(1, 1, 1, 0.8f);
    canvas->AddComponent<CanvasGroup>()->alpha = 0.5f;
    ui->CollectQuads(q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].color.a, 0.4f, 1e-5f);
    bar->SetActive(false);
    ui->CollectQuads(q);
    EXPECT_TRUE(q.empty());
}

TEST_F(LayoutTest, AMaskCutsWhatSlidesOutOfItAndTakesNoTapsOutside) {
    GameObject* canvas = MakeCanvas();
    // A 200 px frame (x 170..370) with a 400 px bar (x 70..470) inside it.
    GameObject* frame = MakeRect(canvas, "frame", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 60});
    GameObject* bar = MakeRect(frame, "bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 60});
    bar->AddComponent<Image>();
    std::vector<UiScreenQuad> whole, cut;
    ui->CollectQuads(whole);
    ASSERT_EQ(whole.size(), 1u);
    // The point lies on the bar but left of the frame, which spans 170..370. Without a mask a
    // child can be hit outside its parent.
    EXPECT_EQ(ui->Raycast({100, 480}), bar);

    frame->AddComponent<RectMask2D>();
    ui->CollectQuads(cut);
    ASSERT_EQ(cut.size(), 1u);
    // The middle half is left, its texture coordinates with it.
    float uLeft = 0.0f, uRight = 0.0f;
    // Corners are sorted into left and right by the bar's centre at x = 270, so the check doesn't
    // depend on corner order.
    for (int i = 0; i < 4; ++i) (whole[0].corners[i].x < 270.0f ? uLeft : uRight) = whole[0].uvs[i].x;
    for (int i = 0; i < 4; ++i) {
        const bool left = whole[0].corners[i].x < 270.0f;
        EXPECT_NEAR(cut[0].corners[i].x, left ? 170.0f : 370.0f, 1e-3f);
        EXPECT_NEAR(cut[0].corners[i].y, whole[0].corners[i].y, 1e-3f);
        // The cut falls (170 - 70) / 400 = 0.25 and (370 - 70) / 400 = 0.75 of the way across the
        // bar. Texture coordinates must move by the same shares, or the image would be squeezed
        // into the frame instead of cropped.
        EXPECT_NEAR(cut[0].uvs[i].x, uLeft + (uRight - uLeft) * (left ? 0.25f : 0.75f), 1e-5f);
        EXPECT_NEAR(cut[0].uvs[i].y, whole[0].uvs[i].y, 1e-5f);
    }
    EXPECT_EQ(ui->Raycast({100, 480}), nullptr) << "the bar is hidden there";
    EXPECT_EQ(ui->Raycast({200, 480}), bar);

    // Slid wholly out of the frame it draws nothing; a mask turned off clips nothing.
    bar->GetComponent<RectTransform>()->anchoredPosition = {-700, 0};
    // An offset of -700 units is 350 px, which puts the bar at -280..120, clear of the frame's
    // left edge at 170.
    ui->CollectQuads(cut);
    EXPECT_TRUE(cut.empty());
    frame->GetComponent<RectMask2D>()->set_enabled(false);
    ui->CollectQuads(cut);
    EXPECT_EQ(cut.size(), 1u);
}

TEST_F(LayoutTest, ATooTallDialogShrinksToFitItsParentAndOneThatFitsKeepsItsSize) {
    GameObject* canvas = MakeCanvas();  // 1080 x 1920 units on 540 x 960
    GameObject* tall = MakeRect(canvas, "tall", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 2400});
    auto* fit = tall->AddComponent<ScaleToFit>();  // 20 units to spare on each side
    GameObject* small = MakeRect(canvas, "small", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    small->AddComponent<ScaleToFit>();
    // The fit is worked out during a frame, so the corners are read after a step.
    Step();
    Vector2 c[4];
    tall->GetComponent<RectTransform>()->GetScreenCorners(c);
    // The usable height is 1880 of the 2400 units wanted, a scale of about 0.783. That gives 940
    // px of height and about 392 px of width.
    EXPECT_NEAR(c[2].y - c[0].y, (1920.0f - 40.0f) * 0.5f, 1e-2f);  // as tall as the screen allows
    EXPECT_NEAR(c[2].x - c[0].x, 1000.0f * (1880.0f / 2400.0f) * 0.5f, 1e-2f);  // the same scale across
    EXPECT_FLOAT_EQ(small->GetComponent<RectTransform>()->fitScale, 1.0f);
    // Turned sideways the screen has room for less.
    Screen.width = 960;
    Screen.height = 540;
    Step();
    tall->GetComponent<RectTransform>()->GetScreenCorners(c);
    EXPECT_LE(c[2].y - c[0].y, 540.0f);
    EXPECT_GE(c[0].y, 0.0f);
    fit->set_enabled(false);
    // Disabling the component puts the scale back to 1 at once, with no step in between.
    EXPECT_FLOAT_EQ(tall->GetComponent<RectTransform>()->fitScale, 1.0f);
}

TEST_F(LayoutTest, LaterSiblingsDrawOnTopAndScreenCanvasesBySortingOrder) {
    GameObject* back = MakeCanvas("back");
    GameObject* front = MakeCanvas("front");
    front->GetComponent<Canvas>()->sortingOrder = 5;
    back->GetComponent<Canvas>()->sortingOrder = 1;
    auto img = [&](GameObject* parent, const char* name, Color c) {
        GameObject* go = MakeRect(parent, name, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        go->AddComponent<Image>()->color = c;
        return go;
    };
    // The front canvas gets its image first, so creation order can't produce the expected result.
    // Quads come out in paint order: the lower sorting order first, then siblings from first to
    // last, giving green, blue, red.
    img(front, "f1", Color(1, 0, 0));
    img(back, "b1", Color(0, 1, 0));
    GameObject* b2 = img(back, "b2", Color(0, 0, 1));
    std::vector<UiScreenQuad> q;
    ui->CollectQuads(q);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, Color(0, 1, 0));
    EXPECT_EQ(q[1].color, Color(0, 0, 1));
    EXPECT_EQ(q[2].color, Color(1, 0, 0));
    // Moving the blue image to first sibling puts it beneath the green one, and so at the head of
    // the list.
    b2->transform()->SetAsFirstSibling();
    ui->CollectQuads(q);
    EXPECT_EQ(q[0].color, Color(0, 0, 1));
}

}  // namespace
}  // namespace sw
