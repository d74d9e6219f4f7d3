/*
 * Feeds small JSON texts to the clip and controller parsers, and a temporary directory to the
 * library loader, then checks the results and the exact error messages. A parser appends its
 * messages to the list it is given and returns null only when the document as a whole is unusable;
 * a smaller fault costs just the piece it names. Controllers refer to clips by name, so the clips
 * have to exist before a controller is parsed. The error list lives as long as one test, so tests
 * that loop over cases clear it before each.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/anim/anim_fixture.h"

namespace sw::testing {
namespace {

using ::testing::HasSubstr;

class LoaderTest : public AnimWorld {
protected:
    // Linear search by name that returns null when nothing matches. The pointer is borrowed:
    // clips_ keeps ownership, so a controller built from it must not outlive the fixture.
    const AnimationClip* Find(std::string_view name) const {
        for (const auto& c : clips_)
            if (c->name() == name) return c.get();
        return nullptr;
    }
    // Provides the two clips that the controller texts below can name; another name, such as
    // "Runn", fails to resolve.
    void SetUp() override {
        Pose("Idle", "Hips", 0.0f);
        Pose("Taunt", "Hips", 10.0f);
    }
    // Parses under the fixed name "ctl.json", which therefore starts each expected message. The
    // callback resolves clip names against the fixture's clips, and messages are appended to
    // errors.
    std::unique_ptr<AnimatorController> Controller(const std::string& json) {
        return ParseAnimatorController(
            json, "ctl.json", [this](std::string_view n) { return Find(n); }, errors);
    }
    std::vector<std::string> errors;
};

TEST_F(LoaderTest, BrokenClipReportsFileAndPointerAndSkipsOnlyThePiece) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each text has exactly one fault. Pointers count array items from 0, and a slash inside a
    // bone path is written ~1, so "Hips/Spine" becomes Hips~1Spine. Texts without "length" keep a
    // good key at t = 1, which gives the clip a length of 1 even after the bad piece is dropped;
    // that is also where the limit of 1.0 for the event at 3 comes from.
    const Case cases[] = {
        {R"({"clip": "X", "length": 1, "bones": {"Hips": [{"t": 0, "rot": [0, 0, 0]}, {"t": 1, "rot": "up"}]}})",
         R"(clips/x.json: /bones/Hips/1/rot: expected an array of 3 numbers, got "up")"},
        {R"({"clip": "X", "bones": {"Hips": [{"t": 0.5, "pos": [0, 0, 0]}, {"t": 0.2, "pos": [0, 1, 0]}, {"t": 1, "pos": [0, 0, 0]}]}})",
         R"(clips/x.json: /bones/Hips/1/t: expected a time after the previous key's 0.5, got 0.2)"},
        {R"({"clip": "X", "length": 1, "bones": {"Hips/Spine": [{"t": 0, "pos": [0, 1]}], "Hips": [{"t": 1, "pos": [0, 0, 0]}]}})",
         R"(clips/x.json: /bones/Hips~1Spine/0/pos: expected an array of 3 numbers, got [0,1])"},
        {R"({"clip": "X", "bones": {"Hips": [{"t": 0, "rott": [0, 0, 0]}, {"t": 1, "rot": [0, 0, 0]}]}})",
         R"(clips/x.json: /bones/Hips/0/rott: unknown member (expected one of "t", "rot", "quat", "pos", "scale"))"},
        {R"({"clip": "X", "length": 1, "bones": {"Hips": [{"t": 0, "rot": [0, 0, 0]}, {"t": 1, "rot": [200, 0, 0]}]}})",
         R"(clips/x.json: /bones/Hips/1/rot: expected less than 180 degrees about each axis from the previous key (add a key between), got [200,0,0])"},
        {R"({"clip": "X", "wrap": "forever", "bones": {"Hips": [{"t": 1, "rot": [0, 0, 0]}]}})",
         R"(clips/x.json: /wrap: expected "once", "loop" or "hold", got "forever")"},
        {R"({"clip": "X", "bones": {"Hips": [{"t": 1, "rot": [0, 0, 0]}]}, "events": [{"t": 3, "fn": "StopAnimation"}]})",
         R"(clips/x.json: /events/0/t: expected a time within the clip (0 to 1.0), got 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Both are emptied for each case, or the count of one error and the log check below would
        // see messages from the case before.
        errors.clear();
        log.Clear();
        std::unique_ptr<AnimationClip> clip = ParseAnimationClip(c.json, "clips/x.json", errors);
        EXPECT_NE(clip, nullptr) << "one bad piece does not lose the clip";
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0], c.error);
        EXPECT_TRUE(log.Contains(c.error)) << "errors are logged";
    }
}

TEST_F(LoaderTest, UnusableClipDocumentIsRejectedWithAClearMessage) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Here nothing usable remains. In the first text the second line is a space, "bones", a colon,
    // a space, a brace and then the stray bracket, which is its 12th character. In the last one
    // the only key is at t = 0, so no length can be derived from the keys.
    const Case cases[] = {
        {"{\"clip\": \"X\",\n \"bones\": {]}",
         "clips/x.json: invalid JSON: parse error at line 2, column 12"},
        {"[1, 2]", "clips/x.json: expected an object at the top level, got [1,2]"},
        {R"({"clip": "", "bones": {}})", R"(clips/x.json: /clip: expected a non-empty name, got "")"},
        {R"({"clip": "X", "bones": {"Hips": [{"t": 0, "rot": [0, 0, 0]}]}})",
         R"(clips/x.json: the clip has no length: give "length" or keys after t = 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        errors.clear();
        EXPECT_EQ(ParseAnimationClip(c.json, "clips/x.json", errors), nullptr);
        ASSERT_FALSE(errors.empty());
        // Only the start is compared, because the JSON parser's own explanation follows the
        // position and its wording is not ours to fix.
        EXPECT_THAT(errors[0], ::testing::StartsWith(c.error));
    }
}

TEST_F(LoaderTest, ClipKeysBecomeCurvesPerChannel) {
    std::unique_ptr<AnimationClip> clip = ParseAnimationClip(R"({
        "clip": "Wave", "wrap": "loop", "length": 2,
        "bones": {
            "Hips": [{"t": 0, "pos": [0, 1, 0], "rot": [0, 30, 0]}, {"t": 1, "rot": [0, -30, 0]}, {"t": 2, "pos": [0, 1, 0], "rot": [0, 30, 0]}],
            "Hips/Arm": [{"t": 0, "quat": [0, 0, 0, 2], "scale": 2}]
        },
        "events": [{"t": 1.5, "fn": "Clap", "string": "loud", "float": 0.5, "int": 3}, {"t": 0.5, "fn": "Step"}]
    })",
                                                             "wave.json", errors);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_TRUE(clip->loop());
    EXPECT_FLOAT_EQ(clip->length(), 2.0f);
    const BoneCurve* hips = clip->FindCurve("Hips");
    ASSERT_NE(hips, nullptr);
    // Each channel gets keys only where the text gives it a value. The key at t = 1 has no "pos",
    // so position has two keys while rotation has three.
    EXPECT_EQ(hips->position.size(), 2u);
    EXPECT_EQ(hips->rotation.size(), 3u);
    // Halfway between the keys at 0 s (30 degrees about y) and 1 s (-30 degrees), so the turns
    // cancel out.
    EXPECT_TRUE(AnimationClip::Evaluate(hips->rotation, 0.5f) == Quaternion::Euler(0, 0, 0));
    EXPECT_TRUE(AnimationClip::Evaluate(hips->rotation, 1.0f) == Quaternion::Euler(0, -30, 0));
    const BoneCurve* arm = clip->FindCurve("Hips/Arm");
    ASSERT_NE(arm, nullptr);
    // The text gives [0, 0, 0, 2], which has length 2; divided by it, the value is the identity.
    EXPECT_TRUE(arm->rotation[0].value == Quaternion::identity()) << "quaternions are normalised";
    // A single number for "scale" applies to all three axes.
    EXPECT_EQ(arm->scale[0].value, Vector3(2.0f));
    ASSERT_EQ(clip->events().size(), 2u);
    // The text lists the event at 1.5 s first, so finding "Step" at index 0 shows that the order
    // was changed.
    EXPECT_EQ(clip->events()[0].functionName, "Step") << "events sorted by time";
    EXPECT_EQ(clip->events()[1].stringParameter, "loud");
    EXPECT_EQ(clip->events()[1].intParameter, 3);
}

TEST_F(LoaderTest, ControllerReadsLayersStatesParametersAndTransitions) {
    std::unique_ptr<AnimatorController> c = Controller(R"({
        "controller": "enemy",
        "parameters": {"Taunt": "trigger", "RandomAttack": "int", "Speed": {"type": "float", "default": 1.5},
                       "Angry": {"type": "bool", "default": true}},
        "layers": [
            {"name": "Base Layer", "default": "Taunt",
             "states": {"Idle": "Idle", "Taunt": {"clip": "Taunt", "speed": 1.25, "loop": true}},
             "transitions": [
                {"from": "Any State", "to": "Taunt", "when": ["Taunt", "RandomAttack != 2", "Speed > 0.5", "!Angry"], "canTransitionToSelf": true},
                {"from": "Taunt", "to": "Idle", "exitTime": 0.9, "duration": 0.3, "offset": 0.1}
             ]},
            {"name": "Upper", "weight": 0.5, "states": {"Empty": {}}}
        ]
    })");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    ASSERT_EQ(c->parameters.size(), 4u);
    // Parameters keep the order of the text: Taunt, RandomAttack, Speed, Angry. The index 3 used
    // for Angry below would be Taunt if they were sorted by name.
    EXPECT_FLOAT_EQ(c->parameters[2].defaultFloat, 1.5f);
    EXPECT_TRUE(c->parameters[3].defaultBool);
    ASSERT_EQ(c->layers.size(), 2u);
    const AnimatorLayer& base = c->layers[0];
    // The default is stored as an index into states, and "Taunt" is the second one listed.
    EXPECT_EQ(base.defaultState, 1);
    EXPECT_FLOAT_EQ(base.states[1].speed, 1.25f);
    EXPECT_TRUE(base.states[1].loop);
    EXPECT_EQ(base.states[1].clip, Find("Taunt"));
    // Transitions from "Any State" belong to the layer, not to one of its states.
    ASSERT_EQ(base.anyStateTransitions.size(), 1u);
    const AnimatorTransition& any = base.anyStateTransitions[0];
    ASSERT_EQ(any.conditions.size(), 4u);
    // A bare name becomes If and a leading "!" becomes IfNot; a comparison is split into
    // parameter, mode and number.
    EXPECT_EQ(any.conditions[0].mode, AnimatorConditionMode::If);
    EXPECT_EQ(any.conditions[1].mode, AnimatorConditionMode::NotEqual);
    // Thresholds are floats even when the parameter is an int.
    EXPECT_FLOAT_EQ(any.conditions[1].threshold, 2.0f);
    EXPECT_EQ(any.conditions[2].mode, AnimatorConditionMode::Greater);
    EXPECT_EQ(any.conditions[3].mode, AnimatorConditionMode::IfNot);
    EXPECT_TRUE(any.canTransitionToSelf);
    EXPECT_FLOAT_EQ(any.duration, 0.15f) << "default cross-fade";
    // An ordinary transition is stored with the state it leaves, here Taunt. It has no "when", so
    // the exit time alone lets it fire.
    const AnimatorTransition& back = base.states[1].transitions.at(0);
    EXPECT_TRUE(back.hasExitTime);
    EXPECT_FLOAT_EQ(back.exitTime, 0.9f);
    EXPECT_FLOAT_EQ(back.duration, 0.3f);
    EXPECT_FLOAT_EQ(back.offset, 0.1f);
    EXPECT_FLOAT_EQ(c->layers[1].weight, 0.5f);
    // An empty state object is legal: the state has no clip, and the check on errors above shows
    // that this is not reported.
    EXPECT_EQ(c->layers[1].states[0].clip, nullptr);
}

TEST_F(LoaderTest, BrokenControllerPiecesAreReportedAndSkipped) {
    struct Case {
        // Spliced into an object that already declares the trigger "Attack" and the int
        // "RandomAttack". With "states" at the top level the controller gets a single layer, and
        // the pointers start at /states or /transitions instead of /layers/0.
        const char* members;  // inside {"controller": "c", "parameters": {...}, ...}
        const char* error;
    };
    const Case cases[] = {
        {R"("states": {"Idle": "Idle", "Run": "Runn"})", "ctl.json: /states/Run: no clip named 'Runn'"},
        {R"("states": {"Idle": "Idle"}, "transitions": [{"from": "Idle", "to": "Idle", "when": ["Atack"]}])",
         R"(ctl.json: /transitions/0/when/0: no parameter named 'Atack', got "Atack")"},
        {R"("states": {"Idle": "Idle"}, "transitions": [{"from": "Idle", "to": "Idle", "when": ["RandomAttack == two"]}])",
         R"(ctl.json: /transitions/0/when/0: expected a number after '==', got "RandomAttack == two")"},
        {R"("states": {"Idle": "Idle"}, "transitions": [{"from": "Idle", "to": "Idle", "when": ["!Attack"]}])",
         R"(ctl.json: /transitions/0/when/0: a trigger cannot be negated, got "!Attack")"},
        {R"("states": {"Idle": "Idle"}, "transitions": [{"from": "Idle", "to": "Idle"}])",
         R"(ctl.json: /transitions/0: a transition needs conditions ("when") or an "exitTime")"},
        {R"("states": {"Idle": "Idle"}, "transitions": [{"from": "Walk", "to": "Idle", "when": ["Attack"]}])",
         "ctl.json: /transitions/0/from: no state named 'Walk' in this layer"},
        {R"("states": {"Idle": "Idle"}, "default": "Nope")",
         "ctl.json: /default: no state named 'Nope' in this layer"},
        {R"("states": {"Idle": "Idle"}, "transitions": [{"from": "Idle", "to": "Idle", "when": ["Attack"], "duration": -1}])",
         "ctl.json: /transitions/0/duration: expected a duration of 0 or more seconds, got -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        errors.clear();
        std::unique_ptr<AnimatorController> ctl = Controller(
            std::string(
                R"({"controller": "c", "parameters": {"Attack": "trigger", "RandomAttack": "int"}, )") +
            c.members + "}");
        // A fault in a state, transition or default never costs the whole controller in these
        // cases.
        ASSERT_NE(ctl, nullptr);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0], c.error);
        // A faulty transition is dropped whole, even when only its duration is wrong. For the
        // cases without transitions this holds trivially.
        for (const AnimatorState& s : ctl->layers[0].states) EXPECT_TRUE(s.transitions.empty());
    }
}

TEST_F(LoaderTest, LibraryLoadsADirectoryReportingEachBadFileByItsPath) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart, and remove_all clears what an aborted run with the
    // same id may have left behind.
    const fs::path dir = fs::temp_directory_path() / ("sw_anim_lib_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "clips");
    // The stream is a temporary, so the file is flushed and closed when the statement ends and is
    // complete before the library reads it.
    auto write = [&](const fs::path& rel, const std::string& text) { std::ofstream(dir / rel) << text; };
    write("clips/good.json", R"({"clip": "Good", "bones": {"Hips": [{"t": 1, "rot": [0, 0, 0]}]}})");
    // Causes two messages: "bones" is not an object, and without keys there is no length either.
    // The clip is then rejected.
    write("clips/broken.json", R"({"clip": "Broken", "bones": 5})");
    // Valid in itself but reuses the name "Good", so the second clip to load is the one reported.
    write("clips/more.json", R"({"clip": "Good", "bones": {"Hips": [{"t": 1, "rot": [0, 0, 0]}]}})");
    // Sorts before the clips directory, so its state "A" resolves only if controllers wait until
    // the clips are loaded.
    write("a_controller.json", R"({"controller": "ctl", "states": {"A": "Good", "B": "Broken"}})");
    write("notes.json", R"({"hello": 1})");
    write("readme.txt", "not json, not read");

    AnimationLibrary lib = LoadAnimationLibrary(dir);
    // Forward slashes on every platform, as in the expected messages.
    const std::string d = dir.generic_string();
    EXPECT_NE(lib.FindClip("Good"), nullptr);
    EXPECT_EQ(lib.FindClip("Broken"), nullptr);
    const AnimatorController* ctl = lib.FindController("ctl");
    ASSERT_NE(ctl, nullptr) << "controllers load after every clip, whatever the file order";
    EXPECT_EQ(ctl->layers[0].states[0].clip, lib.FindClip("Good"));
    // The match is exact: a surplus message fails as well as a missing one, so good.json and
    // readme.txt must cause none. The order is left open because it depends on how the files are
    // visited.
    EXPECT_THAT(
        lib.errors(),
        ::testing::UnorderedElementsAre(
            d + "/clips/broken.json: /bones: expected an object of bone path -> keys, got 5",
            d + "/clips/broken.json: the clip has no length: give \"length\" or keys after t = 0",
            d + "/clips/more.json: /clip: a clip named 'Good' is already loaded",
            d + "/a_controller.json: /states/B: no clip named 'Broken'",
            d + "/notes.json: expected an object with a \"clip\", \"controller\" or \"skeleton\" member"));
    EXPECT_TRUE(log.Contains(d + "/a_controller.json: /states/B: no clip named 'Broken'"));

    // A missing directory gives an empty library with one error instead of an exception.
    AnimationLibrary none = LoadAnimationLibrary(dir / "missing");
    EXPECT_THAT(none.errors(), ::testing::ElementsAre(HasSubstr("missing: no such directory")));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw::testing
