#include "tests/progress/result_panel_fixture.h"

#include "engine/anim/animation_system.h"

namespace game::testing {
namespace {
// Pastes the ids in without escaping, so they must be plain text. The prefix "c" gives the levels
// "c0", "c1" and so on up to "c4".
std::string ArenaWithPicture(const std::string& id, const std::string& levelPrefix) {
    std::string levels;
    for (int i = 0; i < 5; ++i) levels += (i ? ", \"" : "\"") + levelPrefix + std::to_string(i) + "\"";
    return R"({"kind": "asset", "type": "ArenaAsset", "id": ")" + id + R"(", "_arenaName": ")" + id +
           R"(", "_arenaBackground": "pictures/)" + id + R"(", "_levels": [)" + levels + "]}";
}
}  // namespace

void ResultPanelTest::SetUp() {
    world().AddSystem<sw::AnimationSystem>();
    Add("test/stage.json", StageJson("Stage"));
    for (const char* prefix : {"c", "d"})
        for (int i = 0; i < 5; ++i) {
            const std::string id = prefix + std::to_string(i);
            Add("test/levels/" + id + ".json", LevelJson(id, {16, 32, 50}, "test/stage"));
        }
    Add("test/levels/sp.json", LevelJson("sp", {16, 32, 50}, "test/stage", true));
    Add("test/arenas/ca.json", ArenaWithPicture("ca", "c"));
    Add("test/arenas/cb.json", ArenaWithPicture("cb", "d"));
    ManagersSpec setup;
    setup.arenas = {"ca", "cb"};
    setup.equipment = false;
    // A flat requirement of 200 per level keeps the bar arithmetic simple: 150 experience is three
    // quarters of the bar at any level below the cap.
    setup.exp = {0, 200, 200, 200, 200, 200};
    Add("test/managers.json", Managers(setup));
    Build();
    // The managers must exist before their instances are fetched below. If one is missing, the
    // ASSERT fails SetUp() and the test body is skipped.
    Spawn("test/managers");
    levels = LevelManager::Instance();
    score = ScoreManager::INSTANCE();
    player = PlayerCharacter::INSTANCE();
    ASSERT_TRUE(levels && score && player);

    // The clip grows a star from nothing to full size in 0.3 s, so a star held on its first frame
    // is invisible.
    starClip.AddScaleKey("", 0.0f, sw::Vector3(0.0f));
    starClip.AddScaleKey("", 0.3f, sw::Vector3(1.0f));

    canvas = Create("Canvas");
    canvas->AddComponent<sw::RectTransform>();
    canvas->AddComponent<sw::Canvas>();
    sw::GameObject* panel = Create("Results", canvas->transform());
    // Stays inactive while its fields are filled in; Open() activates it once the outcome is set.
    panel->SetActive(false);
    panel->AddComponent<sw::RectTransform>()->sizeDelta = {900.0f, 1200.0f};
    panel->AddComponent<sw::Image>();
    screen = panel->AddComponent<ResultScreen>();
    sw::Transform* p = panel->transform();
    for (int i = 0; i < 3; ++i) {
        sw::RectTransform* star = Element("Star" + std::to_string(i), p, -200.0f + 200.0f * static_cast<float>(i));
        auto* anim = star->gameObject()->AddComponent<sw::Animation>();
        // The screen decides when each star starts, so the animation must not play by itself.
        anim->playAutomatically = false;
        anim->clip = &starClip;
        screen->stars.emplace_back(anim);
    }
    screen->_restartButton = Element("Retry", p);
    screen->_menuButton = Element("Menu", p);
    screen->_nextButton = Element("Next", p);
    screen->_crossedSwords = Element("Swords", p);
    sw::RectTransform* bar = Element("Bar", p, 0.0f, {400.0f, 40.0f});
    sw::RectTransform* meter = Element("Meter", bar->transform(), 0.0f, {400.0f, 40.0f});
    // Both anchors sit on the bar's left edge, so the meter's x runs from 0 (empty) to 400 (full),
    // the bar's width.
    meter->anchorMin = {0.0f, 0.5f};
    meter->anchorMax = {0.0f, 0.5f};
    screen->_expMeter = meter;
    screen->_bgFade = panel->GetComponent<sw::Image>();
    screen->_resultText = Element("ResultText", p)->gameObject()->AddComponent<sw::Text>();
    screen->_levelNumber = Element("Number", p)->gameObject()->AddComponent<sw::Text>();
    screen->_scoreTextHolder = Element("Texts", p);
    sw::RectTransform* badge = Element("CoinAward", p, 0.0f, {300.0f, 100.0f});
    screen->_levelCoinsAward = badge;
    screen->_levelCoinsAwardText = Element("Amount", badge->transform())->gameObject()->AddComponent<sw::Text>();
    screen->_playerCoinHolder = Element("Purse", p, 350.0f, {80.0f, 80.0f});
    screen->_xpAudioStart = "xp_start";
    screen->_xpAudioEnd = "xp_end";
    strip = BuildStrip(p);
    screen->_levelProgression = strip;
    Step(1);
}

sw::RectTransform* ResultPanelTest::Element(const std::string& name, sw::Transform* parent, float x,
                                            sw::Vector2 size) {
    sw::GameObject* go = Create(name, parent);
    auto* rt = go->AddComponent<sw::RectTransform>();
    rt->anchoredPosition = {x, 0.0f};
    rt->sizeDelta = size;
    return rt;
}

// The strip has five segments, one for each level of an arena, at x = -220, -110, 0, 110 and 220,
// between the current arena at -360 and the next at 360.
LevelProgression* ResultPanelTest::BuildStrip(sw::Transform* parent) {
    sw::GameObject* go = Create("Strip", parent);
    go->SetActive(false);
    go->AddComponent<sw::RectTransform>()->sizeDelta = {860.0f, 170.0f};
    auto* s = go->AddComponent<LevelProgression>();
    s->_checkMarkColor = sw::Color(1.0f, 0.8f, 0.2f, 1.0f);
    // Same colour with zero alpha, so switching a check mark on or off changes only its opacity.
    s->_checkMarkColorOff = sw::Color(1.0f, 0.8f, 0.2f, 0.0f);
    s->_backgroundLine = Element("Line", go->transform(), 0.0f, {700.0f, 14.0f});
    s->_currentArenaTransform = Element("Current", go->transform(), -360.0f);
    s->_nextArenaTransform = Element("Next", go->transform(), 360.0f);
    s->_currentArenaImage = Element("Picture", s->_currentArenaTransform->transform())
                                ->gameObject()->AddComponent<sw::Image>();
    s->_nextArenaImage = Element("Picture", s->_nextArenaTransform->transform())->gameObject()->AddComponent<sw::Image>();
    for (int i = 0; i < 5; ++i) {
        sw::RectTransform* seg = Element("Seg" + std::to_string(i), go->transform(), -220.0f + 110.0f * static_cast<float>(i));
        Element("Check", seg->transform())->gameObject()->AddComponent<sw::Image>();
        s->_segmentTransforms.emplace_back(seg);
    }
    s->_currentPosition = Element("Marker", go->transform());
    return s;
}

// Writes the stars straight into the saved data, without playing the level or paying anything.
void ResultPanelTest::Won(std::initializer_list<const char*> ids) {
    for (const char* id : ids) Level(id)->SavedData().Stars = 1;
}

void ResultPanelTest::Finish(const char* levelId, const std::vector<Score>& exp, const std::vector<Score>& coins) {
    // The level is started before the queues are cleared, so anything queued up to then is dropped
    // and the panel finds exactly the given entries, in the given order.
    levels->StartLevel(Level(levelId));
    score->ClearExpQueue();
    score->CoinAwards().clear();
    for (const Score& s : exp) score->AddExp(s);
    for (const Score& s : coins) score->AddCoinAward(s);
}

void ResultPanelTest::Open(bool win, int stars) {
    // The match's result step credits a win before the panel opens.
    if (win) player->ReceiveResult(score->CoinAwards(), score->ExpQueue());
    screen->State(win, stars);
    screen->gameObject()->SetActive(true);
}

}  // namespace game::testing
