// The validator over fixture folders, and the authoring rules.
#include <gtest/gtest.h>

#include "tests/content/content_test_support.h"

namespace sw::content_test {
namespace {

// Checks the content validator against fixture folders on disk, and the authoring rules against
// small assets given as text. The Validate tests compare the exit code, the summary line on stdout
// and the logged errors, which arrive by separate routes. The Rules tests add files first, then
// build the database and run the rules over it, and look only at the errors the rules added.
// Expected messages are exact and in order, so a change to wording or to the order of checks shows
// up here.
const std::filesystem::path kFixtures = SW_CONTENT_FIXTURES;

class Validate : public ContentTest {
protected:
    // Runs the validator as `steelwind --validate` does; returns its exit code.
    int Run(const std::filesystem::path& dir, std::string& out) {
        ::testing::internal::CaptureStdout();
        // The summary goes to stdout, so this call has to sit between starting and ending the
        // capture. The errors are read from the log instead.
        int rc = RunValidate(dir);
        out = ::testing::internal::GetCapturedStdout();
        return rc;
    }
};

// Every folder holds one fault in the same level file, so a single line has to name the file, the
// path inside it and the reason. Exit code 3 stands for content with errors.
TEST_F(Validate, EachBrokenFixtureGivesOneErrorLineAndExitCodeThree) {
    struct Case {
        const char* dir;
        const char* error;  // after "<dir>/levels/arena1_3.json: "
    };
    const Case cases[] = {
        {"malformed",
         "line 5, column 5: invalid JSON: syntax error while parsing array - unexpected '{'; expected ']'"},
        {"wrong_type", R"(/objects/4/components/0/_speed: expected a number, got "fast")"},
        {"unknown_component", R"(/objects/0/components/1/type: unknown component type "Spinnr")"},
        {"dangling_ref",
         R"(/objects/1/components/0/_target: no object "#Body/Hand": "Body" has no child "Hand")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // The rows share one fixture object and its log, so errors from the row before would
        // otherwise be counted again.
        log.Clear();
        std::filesystem::path dir = kFixtures / c.dir;
        std::string out;
        EXPECT_EQ(Run(dir, out), 3);
        EXPECT_EQ(Errors(),
                  std::vector<std::string>{(dir / "levels/arena1_3.json").generic_string() + ": " + c.error});
        // A file that does not parse yields no template. One that parses but has a bad field, type
        // or reference still counts as 1, next to its error.
        size_t templates = std::string(c.dir) == "malformed" ? 0 : 1;
        EXPECT_EQ(out, "content: " + std::to_string(templates) +
                           (templates == 1 ? " template" : " templates") + ", 0 assets, 0 scenes, 1 error\n");
    }
}

// A missing folder counts as an error with exit code 3, not as empty content that passes. The log
// is not cleared between the two runs, so the last check also relies on the first run having
// logged nothing.
TEST_F(Validate, CleanContentCountsWhatLoadedAndExitsZero) {
    std::string out;
    EXPECT_EQ(Run(kFixtures / "valid", out), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(out, "content: 3 templates, 2 assets, 1 scene, 0 errors\n");
    std::string missing;
    EXPECT_EQ(Run(kFixtures / "no_such_folder", missing), 3);
    EXPECT_EQ(missing, "content: 0 templates, 0 assets, 0 scenes, 1 error\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{(kFixtures / "no_such_folder").generic_string() +
                                                 ": no such content folder"});
}

TEST_F(Validate, RulesAddTheirFiguresBeforeTheErrors) {
    ContentRules rules;
    rules.AddCount("linked asset", "linked assets", [](const ContentDb& c) {
        size_t n = 0;
        // _next is null for an asset that links to nothing. Of the two assets in the fixture one
        // has a link, hence "1 linked asset".
        for (const TestAsset* a : c.Assets<TestAsset>()) n += a->_next ? 1 : 0;
        return n;
    });
    rules.AddCount("scene file", "scene files", [](const ContentDb&) -> size_t { return 7; });
    rules.AddCount("scene file", "scene files", [](const ContentDb& c) { return c.SceneCount(); });  // replaces
    // A counter that throws does not stop the validation: its figure is written as 0 and the
    // failure becomes one logged error, which the total includes.
    rules.AddCount("broken count", "broken counts", [](const ContentDb&) -> size_t {
        throw std::runtime_error("no arenas");
    });
    // The added figures follow the built-in ones in the order they were registered. The "scene
    // file" figure is 1, from the second registration, not 7.
    EXPECT_EQ(ValidateContent(kFixtures / "valid", rules).Line(),
              "content: 3 templates, 2 assets, 1 scene, 1 linked asset, 1 scene file, 0 broken counts, 1 error");
    EXPECT_EQ(Errors(), std::vector<std::string>{"content rules: counting the broken counts failed: no arenas"});
}

// Goes past validation to the objects a game would get: loads the folder, opens the scene and
// follows the references between templates, scene objects and assets.
TEST_F(Validate, TheValidFixtureLoadsIntoAGame) {
    ASSERT_TRUE(db().LoadDirectory(kFixtures / "valid"));
    db().LoadScene("scenes/game");
    GameObject* body = world().Find("Level/Enemy1/Body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetComponent<Mover>()->_speed, 6.0f);
    EXPECT_EQ(body->GetComponent<Mover>()->_label, "fast one");
    // The target is compared by address with the Enemy1 in the world, so a reference left pointing
    // at the template's own object would fail.
    EXPECT_EQ(body->GetComponent<Mover>()->_target.Get(), world().Find("Level/Enemy1"));
    EXPECT_EQ(world().Find("Camera")->GetComponent<Tracker>()->_follow.Get(), body);
    // Neither the 1.5 default of the class nor the 6.0 of Enemy1, so values set for one enemy do
    // not leak into the other.
    EXPECT_EQ(world().Find("Level/Enemy2/Body")->GetComponent<Mover>()->_speed, 2.0f);
    EXPECT_EQ(db().Asset<TestAsset>("arena1_1")->_next, db().Asset<TestAsset>("arena1_2"));
    // Stops the test on a wrong count, because the next line reads element 0.
    ASSERT_EQ(db().OtherFiles().size(), 1u);
    EXPECT_EQ(db().OtherFiles()[0].relPath, "physics.json");
}

class Rules : public ContentTest {
protected:
    // Building can log errors too. The count taken between building and running the rules marks
    // where the rules' own errors start, and only those are returned.
    std::vector<std::string> RunRules() {
        db().Build();
        size_t before = Errors().size();
        rules.Run(db(), db().report());
        std::vector<std::string> all = Errors();
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    // The body is the inside of a JSON object without braces. It needs at least one member, since
    // the text before it ends in a comma.
    void Asset(const std::string& path, const std::string& body) {
        db().AddFile(path, R"({"kind": "asset", "type": "TestAsset", )" + body + "}");
    }
    ContentRules rules;
};

TEST_F(Rules, ReservedIdsAreRefused) {
    rules.ReserveIds("a fixed key of the preference store", {"playerCoins", "tutorial"});
    Asset("a.json", R"("id": "tutorial")");
    Asset("b.json", R"("id": "level_1")");
    EXPECT_EQ(RunRules(), std::vector<std::string>{R"(a.json: /id: the id "tutorial" is a fixed key of the )"
                                                   "preference store; choose another id"});
}

// Each entry is compared with the one before it, and equal values fail as well. In 50, 50, 180,
// 100 that reports index 1 (50 after 50) and index 3 (100 after 180), so checking goes on after
// the first fault.
TEST_F(Rules, ThresholdsAscendWithEnoughEntries) {
    rules.RequireAscending("TestAsset", "_thresholds", 3);
    rules.RequireAscending("TestAsset", "_thresholds", 3);  // registering twice checks once
    Asset("ok.json", R"("id": "ok", "_thresholds": [50, 120, 180])");
    Asset("flat.json", R"("id": "flat", "_thresholds": [50, 50, 180, 100])");
    Asset("short.json", R"("id": "short", "_thresholds": [10, 20])");
    EXPECT_EQ(RunRules(), (std::vector<std::string>{
                              "flat.json: /_thresholds/1: the values must ascend: 50.0 is not above 50.0",
                              "flat.json: /_thresholds/3: the values must ascend: 100.0 is not above 180.0",
                              "short.json: /_thresholds: expected at least 3 entries, got 2"}));
}

// Tiers are judged within each _group. Idle has 0, 1, 1 and -1: the second 1 is a repeat and -1 is
// left out. Patrol has 1 and 4, so 0 is missing below 1, and 2 to 3 are missing below 4. A gap is
// reported on the asset that follows it.
TEST_F(Rules, TierLaddersHaveNoGapsOrRepeatsPerGroup) {
    rules.RequireTierLadder("TestAsset", "_tier", "_group");
    Asset("i0.json", R"("id": "i0", "_tier": 0, "_group": "Idle")");
    Asset("i1.json", R"("id": "i1", "_tier": 1, "_group": "Idle")");
    Asset("i1b.json", R"("id": "i1b", "_tier": 1, "_group": "Idle")");
    Asset("off.json", R"("id": "off", "_tier": -1, "_group": "Idle")");
    Asset("p1.json", R"("id": "p1", "_tier": 1, "_group": "Patrol")");
    Asset("p4.json", R"("id": "p4", "_tier": 4, "_group": "Patrol")");
    EXPECT_EQ(RunRules(),
              (std::vector<std::string>{"i1b.json: /_tier: tier 1 of Idle is taken already by i1.json",
                                        "p1.json: /_tier: the tiers of Patrol skip tier 0",
                                        "p4.json: /_tier: the tiers of Patrol skip tiers 2 to 3"}));
}

// The root Tracker of t/enemy has no _follow and is reported, while the one on B points at "#" and
// passes. t/level nests that template but adds no second error, so the fault appears once, in the
// file where it was authored.
TEST_F(Rules, RequiredReferencesOnAssetsAndAuthoredComponents) {
    rules.RequireReference("TestAsset", "_model");
    rules.RequireReference("Tracker", "_follow");
    db().AddFile("t/enemy.json", R"({"kind": "template", "components": [{"type": "Tracker"}],
        "objects": [{"name": "B", "components": [{"type": "Tracker", "_follow": "#"}]}]})");
    db().AddFile("t/level.json", R"({"kind": "template", "objects": [{"template": "t/enemy"}]})");
    Asset("set.json", R"("id": "set", "_model": "t/enemy")");
    Asset("unset.json", R"("id": "unset")");
    EXPECT_EQ(RunRules(),
              (std::vector<std::string>{
                  "unset.json: /_model: this reference must be set (TestAsset needs its _model)",
                  "t/enemy.json: /components/0/_follow: this reference must be set (Tracker needs its "
                  "_follow)"}));
}

TEST_F(Rules, CustomAndFileChecksRunWithTheRest) {
    int seen = 0;
    // The callback keeps a reference to the local counter, so the rules must run before this test
    // returns. RunRules below does that.
    rules.AddFileCheck("physics.json", [&](const Json& doc, const std::string& file, ContentReport& report) {
        ++seen;
        if (!doc.contains("layers")) report.Error(file, "", "expected \"layers\"");
    });
    // An exception from one check becomes an error that carries the check's name, and the
    // physics.json check still gets its turn.
    rules.Add("throws", [](const ContentDb&, ContentReport&) { throw std::runtime_error("boom"); });
    db().AddFile("physics.json", R"({"collisions": []})");
    EXPECT_EQ(RunRules(), (std::vector<std::string>{R"(content rules: the check "throws" failed: boom)",
                                                    R"(physics.json: expected "layers")"}));
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace sw::content_test
