#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/render/material.h"
#include "engine/ui/font.h"
#include "tests/ui/ui_fixture.h"

namespace sw {
namespace {

TEST(RichText, ParsesTheTagsTheGameUses) {
    const Color black(0, 0, 0), red(1, 0, 0), teal(0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f);
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        {"plain", {{"plain", false, false, {}}}},
        {"+150 <color=black>Speed</color>", {{"+150 ", false, false, {}}, {"Speed", false, true, black}}},
        {"<b>Partner</b> (example.com)", {{"Partner", true, false, {}}, {" (example.com)", false, false, {}}}},
        {"<color=#123456>a<b>b</b></color>c",
         {{"a", false, true, teal}, {"b", true, true, teal}, {"c", false, false, {}}}},
        {"<color=red>x<color=black>y</color>z</color>",
         {{"x", false, true, red}, {"y", false, true, black}, {"z", false, true, red}}},
        {"<color=#12345680>h</color>", {{"h", false, true, Color(teal.r, teal.g, teal.b, 128 / 255.0f)}}},
        {"<b>open to the end", {{"open to the end", true, false, {}}}},
        // Not tags of ours: shown as written.
        {"a < b > c", {{"a < b > c", false, false, {}}}},
        {"<i>it</i></b>", {{"<i>it</i></b>", false, false, {}}}},
        {"<color=nope>x</color>", {{"<color=nope>x</color>", false, false, {}}}},
        {"<color=#12>x", {{"<color=#12>x", false, false, {}}}},
        {"tail <b", {{"tail <b", false, false, {}}}},
        {"<b></b>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<TextRun> runs = ParseRichText(c.text);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].bold, c.runs[i].bold);
            EXPECT_EQ(runs[i].hasColor, c.runs[i].hasColor);
            if (c.runs[i].hasColor) {
                EXPECT_NEAR(runs[i].color.r, c.runs[i].color.r, 1e-3f);
                EXPECT_NEAR(runs[i].color.g, c.runs[i].color.g, 1e-3f);
                EXPECT_NEAR(runs[i].color.b, c.runs[i].color.b, 1e-3f);
                EXPECT_NEAR(runs[i].color.a, c.runs[i].color.a, 1e-3f);
            }
        }
    }
}

class TextTest : public testing::UiWorld {
protected:
    void SetUp() override {
        if (!GetFontMetrics(FontStyle::Normal, 20).ok) GTEST_SKIP() << "no DejaVu Sans in " << FontDirectory();
    }
    Text* Label(const std::string& s, Vector2 size, Vector2 pos = {0, 0}) {
        if (!canvas) canvas = MakeCanvas();
        GameObject* go = MakeRect(canvas, "label", {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        auto* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = 40;
        return t;
    }
    GameObject* canvas = nullptr;
};

TEST_F(TextTest, GlyphsLandOnWholePixelsAtTheirRasterisedSize) {
    Text* t = Label("Steelwind 123", {600, 100}, {0.3f, 0.7f});  // an odd place on purpose
    t->alignment = TextAnchor::MiddleCenter;
    std::vector<UiScreenQuad> q;
    ui->CollectQuads(q);
    ASSERT_EQ(q.size(), 12u);  // 13 characters, one of them a space
    for (const UiScreenQuad& g : q) {
        for (const Vector2& c : g.corners) {
            EXPECT_NEAR(c.x, std::round(c.x), 1e-3f);
            EXPECT_NEAR(c.y, std::round(c.y), 1e-3f);
        }
        // One texel per pixel: the quad's size in pixels is its size in the atlas.
        const float texW = (g.uvs[2].x - g.uvs[0].x) * static_cast<float>(g.texture->width());
        const float texH = (g.uvs[2].y - g.uvs[0].y) * static_cast<float>(g.texture->height());
        EXPECT_NEAR(g.corners[2].x - g.corners[0].x, texW, 1e-3f);
        EXPECT_NEAR(g.corners[2].y - g.corners[0].y, texH, 1e-3f);
    }
    // 40 units at half scale are drawn from a 20 px font.
    const FontMetrics m = GetFontMetrics(FontStyle::Normal, 20);
    EXPECT_NEAR(t->preferredSize().y, (m.ascent - m.descent) / 0.5f, 1e-3f);
}

TEST_F(TextTest, WrapsWordsInsideTheRectAndAlignsEachLine) {
    Text* t = Label("the quick brown fox jumps over the lazy dog", {360, 600});
    t->alignment = TextAnchor::UpperCenter;
    const Rect r = t->rectTransform()->rect();
    const std::vector<GlyphQuad>& g = t->Layout(r, 0.5f);
    ASSERT_FALSE(g.empty());
    EXPECT_GE(t->lineCount(), 3);
    EXPECT_LE(t->preferredSize().x, 360.0f + 1e-3f);
    for (const GlyphQuad& q : g) {
        EXPECT_GE(q.min.x, -1.0f);
        EXPECT_LE(q.max.x, 361.0f);
        EXPECT_LE(q.max.y, 1e-3f);  // below the rect's top
    }
    // Centred: the first line's ink is about as far from the left as from the right.
    float lo = 1e9f, hi = -1e9f;
    const float firstTop = g.front().max.y;
    for (const GlyphQuad& q : g)
        if (q.max.y > firstTop - 20.0f) {
            lo = std::min(lo, q.min.x);
            hi = std::max(hi, q.max.x);
        }
    EXPECT_NEAR(lo, 360.0f - hi, 12.0f);

    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    t->Layout(r, 0.5f);
    EXPECT_EQ(t->lineCount(), 1);
    t->text = "one\ntwo\n\nfour";
    t->Layout(r, 0.5f);
    EXPECT_EQ(t->lineCount(), 4);
}

TEST_F(TextTest, BoldAndColouredRunsDrawWithTheirOwnStyle) {
    Text* t = Label("ab <b>ab</b> <color=#ff0000>ab</color>", {800, 100});
    t->color = Color(0, 0, 1);
    std::vector<UiScreenQuad> q;
    ui->CollectQuads(q);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[0].texture, q[1].texture);
    EXPECT_NE(q[0].texture, q[2].texture);  // the bold face has its own atlas
    EXPECT_EQ(q[0].color, Color(0, 0, 1));
    EXPECT_EQ(q[4].color, Color(1, 0, 0));
    EXPECT_GT(MeasureTextPixels("ab", FontStyle::Bold, 20), MeasureTextPixels("ab", FontStyle::Normal, 20));
    t->richText = false;
    ui->CollectQuads(q);
    EXPECT_GT(q.size(), 20u);  // the tags are shown as text
}

// A shadow is every glyph again, offset and in its own colour, drawn first and
// fading with the label; with alpha 0 there is none.
TEST_F(TextTest, AShadowDrawsEachGlyphOnceMoreUnderneathAndFadesWithTheLabel) {
    Text* t = Label("ab", {400, 100});
    t->color = Color(1, 1, 0);
    std::vector<UiScreenQuad> plain, shaded;
    ui->CollectQuads(plain);
    ASSERT_EQ(plain.size(), 2u);
    t->shadowColor = Color(0, 0, 0, 0.5f);
    t->shadowOffset = {4, -4};
    ui->CollectQuads(shaded);
    ASSERT_EQ(shaded.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(shaded[i].color, Color(0, 0, 0, 0.5f));
        EXPECT_EQ(shaded[i + 2].color, Color(1, 1, 0));
        EXPECT_GT(shaded[i].corners[0].x, shaded[i + 2].corners[0].x);  // right of the glyph...
        EXPECT_LT(shaded[i].corners[0].y, shaded[i + 2].corners[0].y);  // ...and below it
    }
    t->color.a = 0.5f;
    ui->CollectQuads(shaded);
    ASSERT_EQ(shaded.size(), 4u);
    EXPECT_FLOAT_EQ(shaded[0].color.a, 0.25f);
}

// The arena star tally ends in a star the main face lacks: it comes from the
// symbol face at the size of the text around it, on the same baseline.
TEST_F(TextTest, SymbolsTheMainFaceLacksComeFromTheSymbolFace) {
    if (!std::filesystem::exists("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"))
        GTEST_SKIP() << "no symbol font installed";
    FontAtlas* atlas = AtlasFor(FontStyle::Normal, 40);
    ASSERT_NE(atlas, nullptr);
    const FontAtlas::Glyph star = atlas->Get(0x2B50);
    const FontAtlas::Glyph digit = atlas->Get('7');
    EXPECT_TRUE(star.present);
    EXPECT_GT(star.advance, 0.0f);
    EXPECT_GT(star.height, digit.height / 2);
    EXPECT_LT(star.height, digit.height * 2);
    EXPECT_LT(star.y0, 0);      // above the baseline, like the digits
    EXPECT_GT(star.y0 + star.height, -4);
    EXPECT_FALSE(atlas->Get(0x10FFFD).present);  // nobody has this one
}

}  // namespace
}  // namespace sw
