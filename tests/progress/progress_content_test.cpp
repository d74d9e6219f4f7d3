// The star-threshold rule (the table, the level asset's update, the content
// check and the tool that rewrites levels) and the game's own progress and
// equipment content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <map>
#include <set>

#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_content_rules.h"
#include "game/flight/target_contract.h"
#include "game/flow/flow_types.h"
#include "game/flow/game_controller.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/progress_content_rules.h"
#include "game/shared/shared_content_rules.h"
#include "game/targets/material_palette.h"
#include "tests/progress/progress_fixture.h"
#include "tools/star_thresholds/star_threshold_tool.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

// Checks the rule that ties a level's star thresholds to the number of targets in its stage, from
// the table up to the real content folder. The first tests compare LevelAsset's numbers with
// GameController's combo points, then let levels count their template's targets and update or
// validate themselves. StarToolTest runs the command-line tool on scratch files, where the order
// of check, fix and check again matters. The last test loads the game's own files into the same
// rules and checks tiers and arenas. Dummy is the least a stage needs as a target, and must be
// registered by name before a stage using it is built.
class Dummy : public TargetCharacterBase {
public:
    bool IsFriendly() const override { return false; }
    bool IsAlive() const override { return true; }
};

// A stage whose GameLevel lists `targets` targets.
std::string StageWithTargets(const std::string& name, int targets) {
    // Builds two lists in step: refs holds the "#T0", "#T1" links for _targets, objects the
    // children they point to. With targets at 0 both stay empty, giving a GameLevel with an empty
    // list, which is a different case from a stage without a GameLevel.
    std::string refs, objects;
    for (int i = 0; i < targets; ++i) {
        refs += std::string(i ? ", " : "") + "\"#T" + std::to_string(i) + "\"";
        objects += std::string(i ? ", " : "") + R"({"name": "T)" + std::to_string(i) +
                   R"(", "components": [{"type": "Dummy"}]})";
    }
    return R"({"kind": "template", "name": ")" + name + R"(", "components": [{"type": "GameLevel", "_targets": [)" +
           refs + R"(]}], "objects": [)" + objects + "]}";
}

TEST(StarThresholdRule, TheTableIsTheComboSumOfOneThrow) {
    int sum = 0;
    for (int n = 1; n <= 12; ++n) {
        // ComboPoints(n) is what the nth target of one throw adds, so the running sum is the best
        // score for n targets: 50 for one, 110 for two, 180 for three.
        sum += GameController::ComboPoints(n);
        EXPECT_EQ(LevelAsset::PerfectScoreForTargets(n), sum) << n;
        auto t = LevelAsset::StarThresholdsForTargets(n);
        ASSERT_TRUE(t);
        EXPECT_EQ((*t)[0], sum / 3);
        // The division comes before the doubling, so rounding carries over: for 50 points it is 16
        // * 2 = 32, not 100 / 3 = 33.
        EXPECT_EQ((*t)[1], (sum / 3) * 2);
        EXPECT_EQ((*t)[2], sum);
    }
    EXPECT_EQ(LevelAsset::StarThresholdsForTargets(1), (std::array<int, 3>{16, 32, 50}));
    EXPECT_EQ(LevelAsset::StarThresholdsForTargets(9), (std::array<int, 3>{276, 552, 830}));
    EXPECT_EQ(LevelAsset::StarThresholdsForTargets(12), (std::array<int, 3>{426, 852, 1280}));
    // Outside 1 to 12 there is no result at all, rather than zeros, so callers have to test for
    // it.
    EXPECT_FALSE(LevelAsset::StarThresholdsForTargets(0));
    EXPECT_FALSE(LevelAsset::StarThresholdsForTargets(13));
}

class StarRuleTest : public ProgressTest {
protected:
    // Both registrations happen in the constructor, before a test body can build content that
    // names these component types.
    StarRuleTest() {
        RegisterFlowTypes();
        sw::ComponentTypes::Register<Dummy>("Dummy");
    }
};

TEST_F(StarRuleTest, UpdateFollowsTheTemplatesTargets) {
    Add("stages/s3.json", StageWithTargets("s3", 3));
    Add("stages/s13.json", StageWithTargets("s13", 13));
    Add("stages/bare.json", StageJson("bare"));
    // Starts with two thresholds only; the update has to produce all three.
    Add("levels/l3.json", LevelJson("l3", {1, 2}, "stages/s3"));
    Add("levels/l13.json", LevelJson("l13", {100, 200, 300}, "stages/s13"));
    Add("levels/bare.json", LevelJson("bare", {1, 2, 3}, "stages/bare"));
    Build();
    LevelAsset* l3 = Asset<LevelAsset>("l3");
    EXPECT_EQ(l3->CountTemplateTargets(), 3);
    EXPECT_TRUE(l3->UpdateStarThresholds());
    EXPECT_EQ(l3->StarThreshold(), (std::vector<int>{60, 120, 180}));

    LevelAsset* l13 = Asset<LevelAsset>("l13");
    // 13 targets are past the table: the update reports failure and leaves the hand-set thresholds
    // as they were.
    EXPECT_FALSE(l13->UpdateStarThresholds());
    EXPECT_TRUE(log.Contains(
        "Targets.count is outside of prepared range. See this script switch case and add case for value."));
    EXPECT_EQ(l13->StarThreshold(), (std::vector<int>{100, 200, 300}));
    // -1 means that the template has no target list to count, which keeps it apart from a real
    // count of zero.
    EXPECT_EQ(Asset<LevelAsset>("bare")->CountTemplateTargets(), -1);
}

TEST_F(StarRuleTest, ValidationNamesTheLevelsThatBreakTheRule) {
    Add("stages/s1.json", StageWithTargets("s1", 1));
    Add("stages/s2.json", StageWithTargets("s2", 2));
    Add("stages/s0.json", StageWithTargets("s0", 0));
    Add("stages/bare.json", StageJson("bare"));
    Add("levels/good.json", LevelJson("good", {16, 32, 50}, "stages/s1"));
    Add("levels/stale.json", LevelJson("stale", {16, 32, 50}, "stages/s2"));
    // Zero targets lie outside the rule, so this level is expected to raise no error, whatever its
    // thresholds.
    Add("levels/empty.json", LevelJson("empty", {5, 10, 15}, "stages/s0"));
    Add("levels/bare.json", LevelJson("bare", {16, 32, 50}, "stages/bare"));
    Add("levels/none.json", LevelJson("none", {16, 32, 50}, ""));
    Build();
    sw::ContentRules rules;
    RegisterProgressContentRules(rules);
    // Registered a second time on purpose: each error below is still expected once, so a repeated
    // registration must not double the rules.
    RegisterProgressContentRules(rules);
    sw::ContentReport report;
    rules.Run(*content, report);
    std::vector<std::string> texts;
    for (const sw::ContentIssue& i : report.errors()) texts.push_back(i.Text());
    // The whole list is compared, so the order of the errors counts too. The stale level has the
    // one-target numbers on a two-target stage: 110 / 3 = 36, then 72 and 110.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "levels/none.json: /_levelTemplate: this reference must be set (LevelAsset needs its _levelTemplate)",
                         "levels/stale.json: /_starThresholds: expected [36, 72, 110] for 2 targets (the "
                         "star-threshold rule), got [16, 32, 50]; tools/star_thresholds --fix rewrites it",
                         "levels/bare.json: /_levelTemplate: the level template \"bare\" has no GameLevel with a "
                         "_targets list, so its star thresholds cannot be checked"}));
}

TEST_F(StarRuleTest, TheSummaryCountsCampaignAndBossLevels) {
    Add("stages/s1.json", StageWithTargets("s1", 1));
    for (const char* id : {"a1", "a2", "b1", "loose"})
        Add(std::string("levels/") + id + ".json", LevelJson(id, {16, 32, 50}, "stages/s1"));
    // The last argument makes these boss levels. They count as such although no arena lists them.
    Add("levels/boss_a.json", LevelJson("boss_a", {16, 32, 50}, "stages/s1", true));
    Add("levels/boss_b.json", LevelJson("boss_b", {16, 32, 50}, "stages/s1", true));
    Add("arenas/a.json", ArenaJson("arena_a", {"a1", "a2"}));
    Add("arenas/b.json", ArenaJson("arena_b", {"b1", "a2"}));  // a level listed twice counts once
    Add("arenas/c.json", ArenaJson("arena_c", {"loose"}));      // outside the campaign
    // Only the arenas named by the LevelManager make up the campaign, which gives a1, a2 and b1
    // but not loose.
    Add("managers.json", R"({"kind": "template", "name": "managers",
        "components": [{"type": "LevelManager", "_arenas": ["arena_a", "arena_b"]}]})");
    // Nests the managers template, so the same LevelManager can be met twice; the campaign count
    // must stay at 3.
    Add("copy.json", R"({"kind": "template", "name": "copy", "objects": [{"template": "managers"}]})");
    Build();
    sw::ContentRules rules;
    RegisterProgressContentRules(rules);
    RegisterProgressContentRules(rules);
    sw::ContentReport report;
    const std::vector<sw::ContentRules::Count> counts = rules.Counts(*content, report);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].many, "campaign levels");
    EXPECT_EQ(counts[0].value, 3u);
    EXPECT_EQ(counts[1].many, "boss levels");
    EXPECT_EQ(counts[1].value, 2u);
    EXPECT_EQ(report.ErrorCount(), 0u);
}

// The tool on a scratch copy of a content folder.
class StarToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder,
        // and remove_all clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("sw_star_tool_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "stages");
        fs::create_directories(dir / "levels");
        sw::ComponentTypes::Register<Dummy>("Dummy");
        Write("stages/s2.json", StageWithTargets("s2", 2));
        Write("stages/s4.json", StageWithTargets("s4", 4));
        // Written by hand with its own layout and a fourth threshold, so the test can see that a
        // fix leaves both alone.
        Write("levels/a.json", "{\n  \"kind\": \"asset\", \"type\": \"LevelAsset\", \"id\": \"a\",\n"
                               "  \"_levelTemplate\": \"stages/s2\",\n  \"_starThresholds\": [1, 2, 3, 999]\n}\n");
        // Has no _starThresholds field, so the fix must add one rather than replace numbers.
        Write("levels/b.json", R"({"kind": "asset", "type": "LevelAsset", "id": "b", "_levelTemplate": "stages/s4"})");
        Write("levels/c.json", LevelJson("c", {36, 72, 110}, "stages/s2"));
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::string Read(const std::string& rel) {
        std::ifstream in(dir / rel);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so each check sees the output of the latest run only.
        out.str("");
        err.str("");
        return tools::RunStarThresholdTool(args, out, err);
    }
    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(StarToolTest, ChecksThenRewritesOnlyTheThresholds) {
    // Without --fix the tool only reports, and exit code 1 says that some level breaks the rule.
    EXPECT_EQ(Run({"--content", dir.string()}), 1);
    // Level c already has the right numbers and is not listed. For b the sum of four targets is
    // 260, and 260 / 3 = 86.
    EXPECT_EQ(out.str(), (dir / "levels/a.json").generic_string() + ": a has 2 targets: [1, 2, 3, 999] -> [36, 72, 110]\n" +
                             (dir / "levels/b.json").generic_string() + ": b has 4 targets: [] -> [86, 172, 260]\n")
        << err.str();
    EXPECT_EQ(Run({"--content", dir.string(), "--fix"}), 0) << err.str();
    // Compared as a whole file: three numbers change, while the spacing, the field order and the
    // trailing 999 stay.
    EXPECT_EQ(Read("levels/a.json"), "{\n  \"kind\": \"asset\", \"type\": \"LevelAsset\", \"id\": \"a\",\n"
                                     "  \"_levelTemplate\": \"stages/s2\",\n"
                                     "  \"_starThresholds\": [36, 72, 110, 999]\n}\n");
    EXPECT_NE(Read("levels/b.json").find("\"_starThresholds\": [\n    86,"), std::string::npos) << Read("levels/b.json");
    // A plain check after the fix returns 0, which shows that the rewritten files satisfy the same
    // rule that found them wrong.
    EXPECT_EQ(Run({"--content", dir.string()}), 0);
    EXPECT_EQ(out.str(), "every level follows the star-threshold rule\n");
}

TEST_F(StarToolTest, CommandLine) {
    EXPECT_EQ(Run({"--targets", "5"}), 0);
    EXPECT_EQ(out.str(), "5 targets: 116, 232, 350\n");
    EXPECT_EQ(Run({"--targets", "1"}), 0);
    EXPECT_EQ(out.str(), "1 target: 16, 32, 50\n");
    // A count outside the table is an answer, not an error, so the exit code is still 0. Bad
    // arguments, as in the two runs further down, give 2.
    EXPECT_EQ(Run({"--targets", "13"}), 0);
    EXPECT_EQ(out.str(), "13 targets: outside the rule (1 to 12); set the thresholds by hand\n");
    EXPECT_EQ(Run({"--targets", "x"}), 2);
    EXPECT_EQ(Run({"--bogus"}), 2);
    // Cut off in the middle of the object, so it cannot be parsed.
    Write("levels/broken.json", "{\"kind\": \"asset\", ");
    // Code 3 for unreadable content wins over the 1 that the stale level a would give by itself.
    EXPECT_EQ(Run({"--content", dir.string()}), 3);
    EXPECT_NE(err.str().find("broken.json"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("a has 2 targets"), std::string::npos);  // the rest was still checked
}

// The game's catalogue (with the weapons it throws), the test arenas and their
// templates load cleanly and pass every rule that applies to them.
TEST_F(StarRuleTest, TheShippedProgressAndEquipmentContentIsValid) {
    const char* env = std::getenv("SW_CONTENT_DIR");
    // An unset or empty variable falls back to "content", which is relative to the working
    // directory of the test run.
    const fs::path root = env && *env ? fs::path(env) : fs::path("content");
    tools::RegisterContentTypes();  // the weapons are the flight's templates
    // Weapons and display models name the shared palette's materials, as in the game.
    static const MaterialPalette palette = MaterialPalette::Load((root / "props" / "palette.json").string());
    palette.Install();
    size_t files = 0;
    for (const char* sub : {"equipment", "levels", "arenas", "weapons"}) {
        // Checked first because the directory iterator throws on a missing folder.
        ASSERT_TRUE(fs::is_directory(root / sub)) << (root / sub);
        for (const auto& e : fs::recursive_directory_iterator(root / sub)) {
            if (!e.is_regular_file() || e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            // The path is made relative to the root with forward slashes, the same form the small
            // tests use, such as "levels/l3.json".
            Add(fs::relative(e.path(), root).generic_string(), s.str());
            ++files;
        }
    }
    Build();
    sw::ContentRules rules;
    RegisterSharedContentRules(rules);
    RegisterProgressContentRules(rules);
    RegisterEquipmentContentRules(rules);
    sw::ContentReport report;
    rules.Run(*content, report);
    for (const sw::ContentIssue& i : report.errors()) ADD_FAILURE() << i.Text();
    // Guards against an empty pass: with few or no files loaded, the rules would find nothing to
    // complain about.
    EXPECT_GT(files, 40u);

    // Tier ladders: weapons 0..5 over four kinds, armours and helmets 0..4, granted items off the ladder.
    std::map<std::string, std::vector<int>> tiers;
    std::set<std::string> weaponKinds;
    int offLadder = 0;
    for (const EquipmentAsset* eq : content->Assets<EquipmentAsset>()) {
        ASSERT_NE(eq->ModelRef(), nullptr) << eq->Id();
        EXPECT_NE(eq->ModelRef()->GetModel(), nullptr) << eq->Id();
        EXPECT_FALSE(eq->Icon().empty()) << eq->Id();
        // A negative tier marks an item that is off the ladder; it is counted but kept out of the
        // tier lists.
        if (eq->Tier() < 0) {
            ++offLadder;
            continue;
        }
        tiers[EquipmentTypeName(eq->Type())].push_back(eq->Tier());
        // Cuts the id at its last underscore to get the kind, so an id such as weapon_axe_1 gives
        // weapon_axe.
        if (eq->Type() == EquipmentType::Weapon) weaponKinds.insert(eq->Id().substr(0, eq->Id().rfind('_')));
    }
    // Sorted because the assets need not come in tier order. Comparing the full lists then catches
    // a gap as well as a tier used twice.
    for (auto& [type, list] : tiers) std::sort(list.begin(), list.end());
    EXPECT_EQ(tiers["Weapon"], (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tiers["Armor"], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tiers["Helmet"], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(weaponKinds, (std::set<std::string>{"weapon_axe", "weapon_sword", "weapon_spear", "weapon_hammer"}));
    EXPECT_GE(offLadder, 1);

    const auto arenas = content->Assets<ArenaAsset>();
    ASSERT_EQ(arenas.size(), 2u);
    for (const ArenaAsset* a : arenas) EXPECT_EQ(a->Levels().size(), 5u) << a->Id();
    // Takes the palette out again, so it does not stay installed for later tests in the same
    // process.
    MaterialPalette::Uninstall();
}

}  // namespace
}  // namespace game::testing
