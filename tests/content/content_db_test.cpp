// Loading templates, assets and scenes from JSON: field values, nested
// templates with overrides, references, and how broken files are reported.
#include <gtest/gtest.h>

#include "tests/content/content_test_support.h"

namespace sw::content_test {
namespace {

using Fields = ContentTest;

// Fields, Files, Templates, Assets and Scenes are aliases of the same ContentTest fixture, there
// to give each group of tests its own suite name. The tests share one pattern: Load takes pairs of
// path and text, Errors lists what was reported, and db() is asked for the result.
TEST_F(Fields, EveryKindIsReadFromItsAuthoredForm) {
    // The template uses one authored form for each kind of field: a vector as an object, a
    // rotation as Euler angles, a colour as hex, an enum by name, and references as "#path", as an
    // object with a path, as an asset id and as null.
    Load({{"assets/a.json", R"({"kind": "asset", "type": "TestAsset", "id": "a1"})"}, {"t/all.json", R"({
            "kind": "template",
            "components": [{"type": "Mover", "enabled": false,
              "_speed": 4.25, "_count": -12, "_armed": true, "_label": "spinner",
              "_offset": {"x": 1, "y": 2, "z": 3}, "_turn": [0, 90, 0], "_tint": "#ff8000",
              "_mode": "Chase", "_steps": [3, 1, 2], "_limits": {"hi": 9},
              "_target": "#Arm/Hand", "_tracker": {"path": "Arm"}, "_asset": "a1",
              "_waypoints": ["#Arm", "#", null]}],
            "objects": [{"name": "Arm", "components": [{"type": "Tracker"}],
                         "objects": [{"name": "Hand", "layer": 9, "tag": "Grip", "active": false}]}]
          })"}});
    // The error list is compared before anything is looked up, so a failed load shows its messages
    // instead of ending in a null pointer further down.
    ASSERT_EQ(Errors(), std::vector<std::string>{});
    const GameObject* root = db().FindTemplate("t/all");
    ASSERT_TRUE(root);
    // The file gives its root no name, so the last part of the id "t/all" is used.
    EXPECT_EQ(root->name(), "all");
    auto* m = root->GetComponent<Mover>();
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->enabled());
    EXPECT_EQ(m->_speed, 4.25f);
    EXPECT_EQ(m->_count, -12);
    EXPECT_TRUE(m->_armed);
    EXPECT_EQ(m->_label, "spinner");
    EXPECT_EQ(m->_offset, Vector3(1, 2, 3));
    EXPECT_EQ(m->_turn, Quaternion::Euler(0, 90, 0));
    // The hex digits ff, 80 and 00 are 255, 128 and 0 out of 255. Six digits carry no alpha, which
    // then becomes 1.
    EXPECT_EQ(m->_tint, Color(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(m->_mode, Mode::Chase);
    EXPECT_EQ(m->_steps, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(m->_limits.lo, 0.0f);  // absent members keep their defaults
    EXPECT_EQ(m->_limits.hi, 9.0f);
    const GameObject* hand = root->transform()->Find("Arm/Hand")->gameObject();
    // A path after "#" starts below the root of the same file, so the root's own name is not part
    // of it.
    EXPECT_EQ(m->_target.Get(), hand);
    EXPECT_EQ(hand->layer(), 9);
    EXPECT_EQ(hand->tag(), "Grip");
    EXPECT_FALSE(hand->activeSelf());
    // A reference to a component names an object, and the type of the field decides which of its
    // components is meant: here the Tracker on Arm.
    EXPECT_EQ(m->_tracker.Get(), Find<Tracker>(root, "Arm"));
    EXPECT_EQ(m->_asset, db().Asset<TestAsset>("a1"));
    // A null entry is kept as an empty reference instead of being dropped, so the list still has
    // three entries and the positions match the file. A bare "#" is the root itself.
    ASSERT_EQ(m->_waypoints.size(), 3u);
    EXPECT_EQ(m->_waypoints[0].Get(), root->transform()->Find("Arm")->gameObject());
    EXPECT_EQ(m->_waypoints[1].Get(), root);
    EXPECT_FALSE(m->_waypoints[2]);
}

// Each case puts its text into the one Mover of a small template, and exactly one error must come
// out. The pointer in the message leads to the innermost faulty value, such as /_offset/1 for the
// second element of the vector.
TEST_F(Fields, AWrongValueGivesOneLineWithFilePointerAndExpectation) {
    struct Case {
        std::string member;
        std::string error;  // after "t/x.json: "
    };
    // One leading zero and 100000 more make 100001 entries, one above the limit.
    std::string longList = R"("_steps": [0)";
    for (int i = 0; i < 100000; ++i) longList += ",0";
    longList += "]";
    // Numbers fail at different stages. 1e39 fits a double but not a float, whose largest value is
    // about 3.4e38, so the field reports it with its pointer. 1e400 does not even fit a double, so
    // the JSON parser rejects the file and there is no pointer. 3000000000 is a whole number but
    // lies above the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {longList, "/components/0/_steps: expected at most 100000 entries, got 100001"},
        {R"("_speed": "fast")", R"(/components/0/_speed: expected a number, got "fast")"},
        {R"("_speed": 1e39)", "/components/0/_speed: expected a number within float range, got 1e+39"},
        {R"("_speed": 1e400)", "invalid JSON: number overflow parsing '1e400'"},
        {R"("_count": 2.5)", "/components/0/_count: expected an integer, got 2.5"},
        {R"("_count": 3000000000)",
         "/components/0/_count: expected an integer from -2147483648 to 2147483647, got 3000000000"},
        {R"("_armed": 1)", "/components/0/_armed: expected true or false, got 1"},
        {R"("_label": null)", "/components/0/_label: expected a string, got null"},
        {R"("_offset": [1, 2])", "/components/0/_offset: expected [x, y, z], got an array of 2"},
        {R"("_offset": [1, "a", 3])", R"(/components/0/_offset/1: expected a number, got "a")"},
        {R"("_offset": {"x": 1, "w": 2})",
         R"(/components/0/_offset/w: unknown member "w" (expected [x, y, z]))"},
        {R"("_tint": "#12345")",
         R"(/components/0/_tint: expected a colour [r, g, b], [r, g, b, a] or "#rrggbb", got "#12345")"},
        {R"("_mode": "Run")", R"(/components/0/_mode: expected one of "Idle", "Patrol", "Chase", got "Run")"},
        {R"("_mode": 1)", R"(/components/0/_mode: expected one of "Idle", "Patrol", "Chase", got 1)"},
        {R"("_steps": {"a": 1})", "/components/0/_steps: expected an array, got an object"},
        {R"("_steps": [1, "x"])", R"(/components/0/_steps/1: expected an integer, got "x")"},
        {R"("_limits": {"lo": 0, "high": 2})",
         R"(/components/0/_limits/high: unknown field "high" (known: lo, hi))"},
        {R"("_sped": 1)",
         R"(/components/0/_sped: unknown field "_sped" of Mover (known: type, enabled, _speed, _count, )"
         R"(_armed, _label, _offset, _turn, _tint, _mode, _steps, _limits, _target, _tracker, _asset, )"
         R"(_waypoints))"},
        {R"("enabled": "yes")", R"(/components/0/enabled: expected true or false, got "yes")"},
        {R"("_target": 5)",
         R"(/components/0/_target: expected a reference ("#path/in/this/file", a template id, )"
         R"("template/id#path" or null), got 5)"},
        {R"("_target": "#Nope")", R"(/components/0/_target: no object "#Nope": "x" has no child "Nope")"},
        {R"("_target": "#Arm//Hand")",
         R"(/components/0/_target: no object "#Arm//Hand": the path has an empty name)"},
        {R"("_target": "t/none")", R"(/components/0/_target: no template "t/none")"},
        {R"("_tracker": "#")", R"(/components/0/_tracker: "#" has no Tracker)"},
        {R"("_asset": "missing")", R"(/components/0/_asset: no asset "missing" of type TestAsset)"},
        {R"("_asset": "o1")", R"(/components/0/_asset: the asset "o1" has type OtherAsset, not TestAsset)"},
        {R"("_speed": 1, "_speed": 2)",
         "/components/0/_speed: this member is written more than once; only the last one would count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The log and the database are both cleared, so no errors, templates or asset ids of the
        // previous case reach this one. Without that the ids "t/x" and "o1" would be loaded twice.
        log.Clear();
        db_.reset();
        // The extra pieces serve single cases: the asset "o1" exists so that it can have the wrong
        // type, and Arm/Hand exists so that a path can fail on its spelling alone. The member is
        // pasted in as raw text, which lets one case write the same member twice.
        Load({{"assets/o.json", R"({"kind": "asset", "type": "OtherAsset", "id": "o1"})"},
              {"t/x.json", std::string(R"({"kind": "template", "components": [{"type": "Mover", )") +
                               c.member +
                               R"(}], "objects": [{"name": "Arm", "objects": [{"name": "Hand"}]}]})"}});
        // The whole list is compared, so a follow-up error caused by the first one would fail the
        // case as well.
        EXPECT_EQ(Errors(), std::vector<std::string>{"t/x.json: " + c.error});
    }
}

TEST_F(Fields, AFieldInErrorKeepsItsDefaultAndTheRestLoads) {
    Load({{"t/x.json", R"({"kind": "template", "components": [{"type": "Mover", "_speed": "fast", "_count": 9,
                           "_offset": [1, "a", 3]}]})"}});
    // Both faults are reported in one load: the first bad field does not stop the reading of the
    // fields after it.
    EXPECT_EQ(Errors().size(), 2u);
    const Mover* m = db().FindTemplate("t/x")->GetComponent<Mover>();
    // 1.5 is the default of _speed, kept because "fast" was refused.
    EXPECT_EQ(m->_speed, 1.5f);
    EXPECT_EQ(m->_count, 9);
    // The first element, 1, was valid, but the vector is assigned as a whole or not at all.
    // Otherwise x would be 1 here.
    EXPECT_EQ(m->_offset, Vector3(0.0f));  // not half-written
}

using Files = ContentTest;

// Here a case is the entire text of t/x.json, so faults outside component fields can be tried:
// syntax, the kind of file, object members, component types and asset headers.
TEST_F(Files, BrokenStructureIsReportedWithoutStoppingTheLoad) {
    struct Case {
        const char* text;
        std::vector<std::string> errors;  // after "t/x.json: "
    };
    // Text that does not parse is located by line and column, anything later by JSON pointer. The
    // first text is 33 characters long, so its end is reported at column 34, and the empty file
    // fails at column 1. An asset without an "id" has no pointer, since the missing member belongs
    // to the top level of the file.
    const Case cases[] = {
        {R"({"kind": "template", "objects": [)",
         {"line 1, column 34: invalid JSON: syntax error while parsing value - unexpected end of input; "
          "expected '[', '{', or a literal"}},
        {"",
         {"line 1, column 1: invalid JSON: syntax error while parsing value - unexpected end of input; "
          "expected '[', '{', or a literal"}},
        {R"({"kind": "templte"})", {R"(/kind: unknown kind "templte"; did you mean "template"?)"}},
        {R"({"kind": 3})", {R"(/kind: expected "template", "scene" or "asset", got 3)"}},
        {R"({"kind": "template", "compnents": []})",
         {R"(/compnents: unknown member "compnents" of a scene object (known: name, tag, layer, active, )"
          R"(position, rotation, scale, components, objects, template, overrides))"}},
        {R"({"kind": "template", "objects": {}})", {"/objects: expected an array of objects, got an object"}},
        {R"({"kind": "template", "objects": [3]})",
         {"/objects/0: expected an object (a scene object), got 3"}},
        {R"({"kind": "template", "components": [{}]})", {R"(/components/0: a component needs a "type")"}},
        {R"({"kind": "template", "components": [{"type": 1}]})",
         {"/components/0/type: expected a component type name, got 1"}},
        {R"({"kind": "template", "components": [{"type": "Spinnr"}]})",
         {R"(/components/0/type: unknown component type "Spinnr")"}},
        {R"({"kind": "template", "components": [{"type": "Transform"}]})",
         {R"(/components/0/type: every object has its transform already; set the object's "position", )"
          R"("rotation" and "scale" instead)"}},
        {R"({"kind": "template", "layer": 40})",
         {"/layer: expected a layer number from 0 to 31 or a layer name, got 40"}},
        {R"({"kind": "template", "layer": "Hittable"})",
         {R"(/layer: layer names need the physics layers loaded; no layer is named "Hittable" yet )"
          "(use a number from 0 to 31)"}},
        {R"({"kind": "template", "scale": "big"})", {R"(/scale: expected [x, y, z], got "big")"}},
        {R"({"kind": "template", "rotation": [0, 0]})",
         {"/rotation: expected Euler angles [x, y, z], got an array of 2"}},
        {R"({"kind": "template", "overrides": {}})",
         {R"(/overrides: overrides need a "template" to apply to)"}},
        {R"({"kind": "template", "template": 5})", {"/template: expected a template id, got 5"}},
        {R"({"kind": "asset", "type": "TestAsset"})", {R"(an asset needs an "id")"}},
        {R"({"kind": "asset", "type": "TestAsset", "id": ""})",
         {R"(/id: expected a non-empty string, got "")"}},
        {R"({"kind": "asset", "type": "Nope", "id": "n"})", {R"(/type: unknown asset type "Nope")"}},
        {R"({"kind": "asset", "type": "TestAsset", "id": "a", "_value": "x"})",
         {"/_value: expected an integer, got \"x\""}},
        {R"({"kind": "asset", "type": "TestAsset", "id": "a", "_model": "#Arm"})",
         {R"(/_model: an asset has no objects of its own; name a template ("id" or "id#path"))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log.Clear();
        db_.reset();
        Load({{"t/x.json", c.text}});
        std::vector<std::string> want;
        // The expected texts leave out the file name, which is the same for every case and is
        // added here.
        for (const std::string& e : c.errors) want.push_back("t/x.json: " + e);
        EXPECT_EQ(Errors(), want);
    }
}

// Two separate limits are tested: 160 levels of brackets in the JSON text and 64 levels of objects
// in the hierarchy. The second file stays within the first limit, so it is parsed and then cut off
// while its objects are built.
TEST_F(Files, NestingIsBoundedInTheTextAndInTheHierarchy) {
    // The text before the first "[" is 26 characters long, and the outer brace is level 1. Level 2
    // therefore opens at column 27 and level n at column 25 + n, which puts level 161, the first
    // one too deep, at column 186.
    std::string deepJson =
        R"({"kind": "template", "_": )" + std::string(200, '[') + std::string(200, ']') + "}";
    std::string deepObjects = R"({"kind": "template")";
    // Each round opens an array and an object inside it and leaves both open, so the next loop
    // must run equally often to close them.
    for (int i = 0; i < 70; ++i) deepObjects += R"(, "objects": [{"name": "n")";
    for (int i = 0; i < 70; ++i) deepObjects += "}]";
    deepObjects += "}";
    Load({{"t/json.json", deepJson}, {"t/objects.json", deepObjects}});
    // The root is level 1 and every "/objects/0" goes one level down. After 64 of these steps the
    // pointer names level 65, the first object over the limit.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "t/json.json: line 1, column 186: nested deeper than 160 levels", "t/objects.json: " + [] {
                      std::string p;
                      for (int i = 0; i < 64; ++i) p += "/objects/0";
                      return p;
                  }() + ": objects nested deeper than 64 levels"}));
    const GameObject* root = db().FindTemplate("t/objects");
    ASSERT_TRUE(root);  // the part within the limit is there
    // The loop counts steps from parent to child, not objects: 63 steps below the root are 64
    // objects, exactly the limit.
    int depth = 0;
    for (const GameObject* g = root; g->transform()->childCount() > 0;
         g = g->transform()->GetChild(0)->gameObject())
        ++depth;
    EXPECT_EQ(depth, 63);
}

using Templates = ContentTest;

// References run both ways in this template: the root's Tracker follows Body, and Body's Mover
// points back to the root, once as an object and once as its Tracker. This shows whether a nested
// copy refers to itself or still to the original.
constexpr const char* kEnemy = R"({
  "kind": "template",
  "components": [{"type": "Tracker", "_follow": "#Body"}],
  "objects": [{"name": "Body", "position": [0, 1, 0],
               "components": [{"type": "Mover", "_speed": 2, "_target": "#", "_tracker": "#"}],
               "objects": [{"name": "Helmet"}]}]
})";

// E1 is changed and E2 is left plain for comparison. The keys of "overrides" are paths inside the
// copied enemy, with "." for its root, but a reference written there is resolved in the level:
// "#E2/Body" is the other enemy's body. The components and objects beside "overrides" are added to
// the copy.
constexpr const char* kLevel = R"({
  "kind": "template",
  "objects": [
    {"template": "characters/enemy", "name": "E1", "position": [2, 0, 8], "rotation": [0, 180, 0],
     "overrides": {
       "Body": {"Mover": {"_speed": 6, "_target": "#E2/Body"}},
       "Body/Helmet": {"active": false, "tag": "Boss"},
       ".": {"Tracker": {"enabled": false}}
     },
     "components": [{"type": "Mover", "_label": "extra", "_target": "#E1/Body"}],
     "objects": [{"name": "Shadow"}]},
    {"template": "characters/enemy", "name": "E2"}
  ]
})";

TEST_F(Templates, NestedTemplatesTakeOverridesAndPointIntoTheirCopy) {
    // The level is listed first: the enemy is built on demand.
    Load({{"levels/arena.json", kLevel}, {"characters/enemy.json", kEnemy}});
    ASSERT_EQ(Errors(), std::vector<std::string>{});
    const GameObject* enemy = db().FindTemplate("characters/enemy");
    const GameObject* level = db().FindTemplate("levels/arena");
    ASSERT_TRUE(enemy && level);

    // The same checks run on the template and later on a live copy, so they must reach everything
    // through lv. A lookup through db() would test the template both times.
    auto check = [&](const GameObject* lv) {
        const GameObject* e1 = lv->transform()->Find("E1")->gameObject();
        const GameObject* e2 = lv->transform()->Find("E2")->gameObject();
        const GameObject* e1Body = e1->transform()->Find("Body")->gameObject();
        const GameObject* e2Body = e2->transform()->Find("Body")->gameObject();
        EXPECT_EQ(e1->transform()->localPosition(), Vector3(2, 0, 8));
        EXPECT_EQ(e1->transform()->localRotation(), Quaternion::Euler(0, 180, 0));
        // The position given to E1 moves the root of the copy, while Body keeps the local position
        // from the enemy file.
        EXPECT_EQ(e1Body->transform()->localPosition(), Vector3(0, 1, 0));
        // overrides on E1 only
        EXPECT_EQ(e1Body->GetComponent<Mover>()->_speed, 6.0f);
        EXPECT_EQ(e2Body->GetComponent<Mover>()->_speed, 2.0f);
        EXPECT_FALSE(e1->transform()->Find("Body/Helmet")->gameObject()->activeSelf());
        EXPECT_EQ(e1->transform()->Find("Body/Helmet")->gameObject()->tag(), "Boss");
        EXPECT_TRUE(e2->transform()->Find("Body/Helmet")->gameObject()->activeSelf());
        EXPECT_FALSE(e1->GetComponent<Tracker>()->enabled());
        EXPECT_TRUE(e2->GetComponent<Tracker>()->enabled());
        // references inside each copy point into that copy
        EXPECT_EQ(e1->GetComponent<Tracker>()->_follow.Get(), e1Body);
        EXPECT_EQ(e2->GetComponent<Tracker>()->_follow.Get(), e2Body);
        EXPECT_EQ(e2Body->GetComponent<Mover>()->_target.Get(), e2);
        EXPECT_EQ(e2Body->GetComponent<Mover>()->_tracker.Get(), e2->GetComponent<Tracker>());
        EXPECT_EQ(e1Body->GetComponent<Mover>()->_tracker.Get(), e1->GetComponent<Tracker>());
        // an override's reference is the level's own path
        EXPECT_EQ(e1Body->GetComponent<Mover>()->_target.Get(), e2Body);
        // extra components and children on the instance
        auto movers = e1->GetComponents<Mover>();
        ASSERT_EQ(movers.size(), 1u);
        EXPECT_EQ(movers[0]->_label, "extra");
        EXPECT_EQ(movers[0]->_target.Get(), e1Body);
        EXPECT_TRUE(e1->transform()->Find("Shadow"));
    };
    check(level);
    // The enemy template itself is untouched.
    EXPECT_EQ(enemy->transform()->Find("Body")->gameObject()->GetComponent<Mover>()->_speed, 2.0f);
    EXPECT_TRUE(enemy->transform()->Find("Body/Helmet")->gameObject()->activeSelf());

    // A live copy of the level keeps all of it, pointing into the live copy.
    GameObject* live = world().Instantiate(level);
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->isTemplate());
    check(live);
}

// With "template" at the top level, the file itself becomes a changed copy of another one, with no
// object nested in between.
TEST_F(Templates, AVariantIsItsBaseWithChangesNamedAfterItsFile) {
    Load({{"characters/enemy.json", kEnemy},
          {"characters/boss.json", R"({"kind": "template", "template": "characters/enemy", "scale": 2,
              "overrides": {"Body": {"Mover": {"_speed": 9}}}})"}});
    ASSERT_EQ(Errors(), std::vector<std::string>{});
    const GameObject* boss = db().FindTemplate("characters/boss");
    ASSERT_TRUE(boss);
    // The name comes from the variant's own file. Taking it from the base would give "enemy".
    EXPECT_EQ(boss->name(), "boss");
    // A single number is accepted as a scale and used for the three axes.
    EXPECT_EQ(boss->transform()->localScale(), Vector3(2.0f));
    const GameObject* body = boss->transform()->Find("Body")->gameObject();
    EXPECT_EQ(body->GetComponent<Mover>()->_speed, 9.0f);
    // The inherited "#Body" must lead to the boss's own body, not to the one in the enemy
    // template.
    EXPECT_EQ(boss->GetComponent<Tracker>()->_follow.Get(), body);
    // The speed of 9 belongs to the variant; the base it was copied from keeps its 2.
    EXPECT_EQ(db().FindTemplate("characters/enemy")
                  ->transform()
                  ->Find("Body")
                  ->gameObject()
                  ->GetComponent<Mover>()
                  ->_speed,
              2.0f);
}

TEST_F(Templates, OverridesThatNameNothingAreReported) {
    // The faults are of different kinds. "Rigid" is no known component type, while "Tracker" is
    // known but not present on Body. "Mover[1]" asks by index, and since counting starts at 0 and
    // Body has one Mover, there is no such component.
    Load(
        {{"characters/enemy.json", kEnemy},
         {"levels/x.json", R"({"kind": "template", "objects": [{"template": "characters/enemy", "overrides": {
              "Bdy": {"active": false},
              "Body": {"Rigid": {}, "Tracker": {}, "Mover[1]": {}, "Mover": {"_spd": 1}, "position": "up"},
              ".": 5}}]})"}});
    // The errors come in the order of the file, with "." last although it would sort first. The
    // known fields for the Mover do not include "type", unlike those of a newly written component,
    // because an override changes a component that already exists.
    EXPECT_EQ(
        Errors(),
        (std::vector<std::string>{
            R"(levels/x.json: /objects/0/overrides/Bdy: no object "Bdy" in the copy of the template: )"
            R"("enemy" has no child "Bdy")",
            R"(levels/x.json: /objects/0/overrides/Body/Rigid: unknown component type "Rigid")",
            R"(levels/x.json: /objects/0/overrides/Body/Tracker: no component "Tracker" on "Body")",
            R"(levels/x.json: /objects/0/overrides/Body/Mover[1]: no component "Mover[1]" on "Body")",
            R"(levels/x.json: /objects/0/overrides/Body/Mover/_spd: unknown field "_spd" of Mover (known: )"
            R"(enabled, _speed, _count, _armed, _label, _offset, _turn, _tint, _mode, _steps, _limits, )"
            R"(_target, _tracker, _asset, _waypoints))",
            R"(levels/x.json: /objects/0/overrides/Body/position: expected [x, y, z], got "up")",
            "levels/x.json: /objects/0/overrides/.: expected an object of changes, got 5"}));
}

// Templates are built on demand while others are being built, so a reference loop or a
// fast-growing nest has to be stopped during the build. Three limits are tried in turn: cycles,
// the depth of dependencies and the number of objects in a file.
TEST_F(Templates, CyclesAndRunawayNestingAreStoppedWithAClearError) {
    Load({{"a.json", R"({"kind": "template", "objects": [{"template": "b"}]})"},
          {"b.json", R"({"kind": "template", "objects": [{"template": "a"}]})"},
          {"self.json", R"({"kind": "template", "template": "self"})"}});
    // Building a starts b, and b asks for a again, so the error belongs to b.json, where the loop
    // closes. Nothing is reported a second time for a.json.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"b.json: /objects/0/template: template cycle: a -> b -> a",
                                                  "self.json: /template: template cycle: self -> self"}));
    // In a and b the bad reference is a child, so their roots remain. In "self" the root is the
    // bad reference, and no template is left to find.
    EXPECT_TRUE(db().FindTemplate("a"));
    EXPECT_TRUE(db().FindTemplate("b"));
    EXPECT_FALSE(db().FindTemplate("self"));

    // A chain of 20 templates, each nesting the next.
    log.Clear();
    db_.reset();
    // The files are c0 to c19. Each names the next one as its base, and c19 ends the chain as a
    // plain template.
    for (int i = 0; i < 20; ++i)
        db().AddFile("c" + std::to_string(i) + ".json",
                     i == 19 ? std::string(R"({"kind": "template"})")
                             : R"({"kind": "template", "template": "c)" + std::to_string(i + 1) + R"("})");
    db().Build();
    // This has to stop the test when the list is empty, since the next check reads its first
    // element. The errors after the first are left unchecked.
    ASSERT_FALSE(Errors().empty());
    // c0 to c15 make 16 templates, which is allowed. The reference to c16 would be the 17th, so
    // the error points at c15.json.
    EXPECT_EQ(Errors()[0],
              "c15.json: /template: templates depend on each other more than 16 deep (c0 -> c1 -> c2 -> "
              "c3 -> c4 -> c5 -> c6 -> c7 -> c8 -> c9 -> c10 -> c11 -> c12 -> c13 -> c14 -> c15 -> c16)");

    // Each level multiplies the one below: the object budget stops it.
    log.Clear();
    db_.reset();
    // The text holds 30 children that share "$" as a placeholder for the template id, to be filled
    // in for each size of nest.
    std::string thirty = R"({"kind": "template", "objects": [)";
    for (int i = 0; i < 30; ++i) thirty += std::string(i ? "," : "") + R"({"template": "$"})";
    thirty += "]}";
    auto times30 = [&](const char* inner) {
        std::string s = thirty;
        // Each search starts again from the front, so the loop ends because the inserted names
        // contain no "$" themselves.
        for (size_t p = s.find('$'); p != std::string::npos; p = s.find('$')) s.replace(p, 1, inner);
        return s;
    };
    // A leaf is 1 object, l1 has 1 + 30 = 31, l2 has 1 + 30 * 31 = 931, and l3 would have 1 + 30 *
    // 931 = 27931.
    Load({{"leaf.json", R"({"kind": "template"})"},
          {"l1.json", times30("leaf")},
          {"l2.json", times30("l1")},
          {"l3.json", times30("l2")}});
    // With 21 copies of l2 the count is 1 + 21 * 931 = 19552. The next copy would bring it to
    // 20483, above 20000, so the error names index 21. It is reported once, although eight more
    // children follow.
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"l3.json: /objects/21/template: more than 20000 objects in one "
                                       "file, nested templates included; the rest is left out"});
}

TEST_F(Templates, ReferencesByTemplateIdPathAndComponent) {
    // These references reach into another file: by id alone for its root, as "id#path", or as an
    // object with "template" and either "path" or "component".
    Load({{"characters/enemy.json", kEnemy}, {"t/refs.json", R"({"kind": "template", "components": [
              {"type": "Mover", "_target": "characters/enemy", "_tracker": "characters/enemy",
               "_waypoints": ["characters/enemy#Body/Helmet",
                              {"template": "characters/enemy", "path": "Body"}]},
              {"type": "Mover", "_tracker": {"template": "characters/enemy", "component": "Mover"}}]})"}});
    const GameObject* enemy = db().FindTemplate("characters/enemy");
    const auto movers = db().FindTemplate("t/refs")->GetComponents<Mover>();
    ASSERT_EQ(movers.size(), 2u);
    // The fields point at the template itself. Naming a template in a reference makes no copy,
    // unlike naming it in "template".
    EXPECT_EQ(movers[0]->_target.Get(), enemy);
    EXPECT_EQ(movers[0]->_tracker.Get(), enemy->GetComponent<Tracker>());
    ASSERT_EQ(movers[0]->_waypoints.size(), 2u);
    EXPECT_EQ(movers[0]->_waypoints[0].Get(), enemy->transform()->Find("Body/Helmet")->gameObject());
    EXPECT_EQ(movers[0]->_waypoints[1].Get(), enemy->transform()->Find("Body")->gameObject());
    // The last reference names a component explicitly. The field takes a Tracker, so asking for a
    // Mover finds no match, and the error states both the name and the type.
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  R"(t/refs.json: /components/1/_tracker: "characters/enemy" has no component "Mover" )"
                  "of type Tracker"});
}

TEST_F(Templates, APathThroughTwoObjectsOfTheSameNameIsAmbiguous) {
    Load({{"t/x.json", R"({"kind": "template", "objects": [{"name": "Arm"}, {"name": "Arm"}],
                          "components": [{"type": "Mover", "_target": "#Arm"}]})"}});
    // Two children match, and the first one is not quietly chosen: the reference fails and the
    // message gives the number of matches.
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  R"(t/x.json: /components/0/_target: no object "#Arm": "x" has 2 children named "Arm")"});
}

using Assets = ContentTest;

TEST_F(Assets, FieldsReferencesAndIdsUniquePerType) {
    // a1 names a2 before that file is listed, and a2 names a1 back. Assets may refer to each other
    // in a circle because these are plain pointers, whereas a template would have to contain its
    // own copy.
    Load({{"characters/enemy.json", kEnemy},
          {"assets/a1.json", R"({"kind": "asset", "type": "TestAsset", "id": "a1", "_value": 3, "_next": "a2",
                                  "_model": "characters/enemy", "_thresholds": [1, 2, 3]})"},
          {"assets/a2.json", R"({"kind": "asset", "type": "TestAsset", "id": "a2", "_next": "a1"})"},
          {"assets/a2_again.json", R"({"kind": "asset", "type": "TestAsset", "id": "a2"})"},
          {"assets/other_a1.json",
           R"({"kind": "asset", "type": "OtherAsset", "id": "a1", "_note": "same id"})"}});
    // One error is expected: the second TestAsset called "a2" is refused and the first is kept.
    // The OtherAsset called "a1" causes none, since its type differs.
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            R"(assets/a2_again.json: /id: the id "a2" is already used by assets/a2.json; )"
                            "ids are unique within each asset type"});
    TestAsset* a1 = db().Asset<TestAsset>("a1");
    TestAsset* a2 = db().Asset<TestAsset>("a2");
    ASSERT_TRUE(a1 && a2);
    EXPECT_EQ(a1->id(), "a1");
    EXPECT_STREQ(a1->TypeName(), "TestAsset");
    EXPECT_EQ(a1->_value, 3);
    // a2.json sets no _value, so 7 is the default of the field.
    EXPECT_EQ(a2->_value, 7);
    EXPECT_EQ(a1->_next, a2);
    EXPECT_EQ(a2->_next, a1);
    // _model holds a component, so naming a template picks the matching component on its root,
    // here the Tracker.
    EXPECT_EQ(a1->_model.Get(), db().FindTemplate("characters/enemy")->GetComponent<Tracker>());
    EXPECT_EQ(db().Asset<OtherAsset>("a1")->_note, "same id");
    EXPECT_EQ(db().Assets<TestAsset>().size(), 2u);
    // Lookup by type name and lookup by C++ type must lead to the same object.
    EXPECT_EQ(db().FindAsset("OtherAsset", "a1"), db().Asset<OtherAsset>("a1"));
    // Two of TestAsset and one of OtherAsset; the refused duplicate is not counted.
    EXPECT_EQ(db().AssetCount(), 3u);
}

using Scenes = ContentTest;

TEST_F(Scenes, LoadLiveWithEveryFieldSetBeforeAwake) {
    // Camera refers to Player, which is listed after it, and Hidden refers back to Camera. Waking
    // objects one by one while reading the file would leave Camera's reference empty in its Awake.
    Load({{"characters/enemy.json", kEnemy}, {"scenes/game.json", R"({"kind": "scene", "objects": [
              {"name": "Camera", "components": [{"type": "Tracker", "_follow": "#Player/Body"}]},
              {"name": "Player", "template": "characters/enemy", "position": [0, 0, -3]},
              {"name": "Hidden", "active": false, "components": [{"type": "Tracker", "_follow": "#Camera"}]}
            ]})"}});
    std::vector<GameObject*> roots = db().LoadScene("scenes/game");
    ASSERT_EQ(Errors(), std::vector<std::string>{});
    ASSERT_EQ(roots.size(), 3u);
    GameObject* camera = world().Find("Camera");
    GameObject* player = world().Find("Player");
    ASSERT_TRUE(camera && player);
    EXPECT_FALSE(player->isTemplate());
    auto* cam = camera->GetComponent<Tracker>();
    // The path "#Player/Body" leads into the live copy of the enemy, not into the template it came
    // from.
    EXPECT_EQ(cam->_follow.Get(), world().Find("Player/Body"));
    EXPECT_TRUE(cam->followSetInAwake);
    // Exactly one Awake is expected, so loading must not wake an object a second time.
    EXPECT_EQ(cam->awakeCount, 1);
    EXPECT_TRUE(player->GetComponent<Tracker>()->followSetInAwake);
    EXPECT_EQ(player->GetComponent<Tracker>()->_follow.Get(), world().Find("Player/Body"));
    GameObject* hidden = world().Find("Hidden");
    EXPECT_FALSE(hidden->activeSelf());
    // An inactive object gets no Awake, but its reference is filled all the same, as the next
    // check shows.
    EXPECT_EQ(hidden->GetComponent<Tracker>()->awakeCount, 0);
    EXPECT_EQ(hidden->GetComponent<Tracker>()->_follow.Get(), camera);
    // An unknown scene gives an empty list and an error. The message starts with "content" in
    // place of a file name, as there is no file to blame.
    EXPECT_TRUE(db().LoadScene("scenes/none").empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{R"(content: no scene "scenes/none")"});
}

TEST_F(Scenes, PathsStartAtARootOfTheScene) {
    // A scene can have several roots, so a path begins with the name of a root, while in a
    // template it begins below the single root. The two roots called A make that name ambiguous.
    Load({{"s.json", R"({"kind": "scene", "objects": [{"name": "A"}, {"name": "A"}, {"name": "B",
            "components": [{"type": "Mover", "_target": "#", "_waypoints": ["#A", "#C", "#B/x"]}]}],
            "extra": 1})"}});
    // This builds the scene as templates, which is enough to report its errors without putting
    // anything into the world.
    db().BuildSceneTemplates("s");
    // Four different failures of a path are told apart: a bare "#", a root name that occurs twice,
    // a root name that does not exist, and a root that is found but lacks the child. In the last
    // case the message names B, where the search stopped.
    EXPECT_EQ(
        Errors(),
        (std::vector<std::string>{
            R"(s.json: /extra: unknown member "extra" of a scene (known: kind, objects))",
            R"(s.json: /objects/2/components/0/_target: "#" names no single object in a scene; )"
            "start the path with a root's name",
            R"(s.json: /objects/2/components/0/_waypoints/0: no object "#A": the scene has 2 root )"
            R"(objects named "A")",
            R"(s.json: /objects/2/components/0/_waypoints/1: no object "#C": the scene has no root )"
            R"(object "C")",
            R"(s.json: /objects/2/components/0/_waypoints/2: no object "#B/x": "B" has no child "x")"}));
    EXPECT_TRUE(world().roots().empty());  // checked as templates, nothing live
}

}  // namespace
}  // namespace sw::content_test
