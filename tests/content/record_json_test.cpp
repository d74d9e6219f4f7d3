// Plain records as one-line JSON: the exact text written, and what reading
// keeps, ignores and refuses.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/record_json.h"
#include "tests/content/content_test_types.h"

namespace sw {
namespace {

using content_test::Limits;
using content_test::Mode;

// The reference engine's own example record.
struct PlayerState {
    // The three defaults are repeated in the expected text of the first test, so change both
    // together.
    int level = 1;
    float timeElapsed = 47.5f;
    std::string playerName = "Dr Charles Francis";
    void Reflect(Reflector& r) {
        r("level", level);
        r("timeElapsed", timeElapsed);
        r("playerName", playerName);
    }
};

struct Everything {
    bool flag = true;
    int count = -4;
    // 0.1f widened to double is about 0.10000000149, so the expected "0.1" shows that the writer
    // picks the shortest text for a float.
    float tenth = 0.1f;
    float whole = 3.0f;
    double precise = 0.1;
    std::string name = "Dr \"C\"\n";
    Vector3 at{1.0f, 2.5f, -3.0f};
    Quaternion turn{};
    Color tint{1.0f, 0.5f, 0.25f, 1.0f};
    Mode mode = Mode::Chase;
    std::vector<float> list{1.0f, 0.25f};
    Limits limits;
    // This is 2^53 + 1, which a double cannot hold. A detour through double would write
    // 9007199254740992 instead.
    int64_t big = 9007199254740993;
    // Above the int maximum of 2147483647, so writing it through a signed 32-bit value would turn
    // it negative.
    uint32_t u = 4000000000u;
    // Listed in Reflect like the others, yet the expected text ends at "u": an object reference
    // leaves no member in a record.
    Ref<GameObject> notSaved;
    void Reflect(Reflector& r) {
        r("flag", flag);
        r("count", count);
        r("tenth", tenth);
        r("whole", whole);
        r("precise", precise);
        r("name", name);
        r("at", at);
        r("turn", turn);
        r("tint", tint);
        r("mode", mode);
        r("list", list);
        r("limits", limits);
        r("big", big);
        r("u", u);
        r("notSaved", notSaved);
    }
};

// Defaults that differ from zero, to see which values a read keeps.
struct WithDefaults {
    int a = 5;
    int b = 6;
    Mode mode = Mode::Patrol;
    void Reflect(Reflector& r) {
        r("a", a);
        r("b", b);
        r("mode", mode);
    }
};

// Compares whole strings, so member order, spacing and number format are all pinned. A whole float
// keeps its ".0" (3.0), while an enum is written as its bare number (Chase as 2).
TEST(RecordJson, WritesCompactDeclarationOrderWithShortFloats) {
    EXPECT_EQ(ToJson(PlayerState{}), R"({"level":1,"timeElapsed":47.5,"playerName":"Dr Charles Francis"})");
    EXPECT_EQ(ToJson(Everything{}),
              R"({"flag":true,"count":-4,"tenth":0.1,"whole":3.0,"precise":0.1,"name":"Dr \"C\"\n",)"
              R"("at":{"x":1.0,"y":2.5,"z":-3.0},"turn":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
              R"("tint":{"r":1.0,"g":0.5,"b":0.25,"a":1.0},"mode":2,"list":[1.0,0.25],)"
              R"("limits":{"lo":0.0,"hi":1.0},"big":9007199254740993,"u":4000000000})");
}

// JSON has no spelling for NaN or infinity. Both become 0.0, and the final read proves the result
// still parses as a record.
TEST(RecordJson, NonFiniteNumbersAreWrittenAsZeroSoTheTextStaysReadable) {
    Everything e;
    e.tenth = std::numeric_limits<float>::quiet_NaN();
    e.precise = -std::numeric_limits<double>::infinity();
    std::string text = ToJson(e);
    EXPECT_NE(text.find(R"("tenth":0.0,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("precise":0.0,)"), std::string::npos) << text;
    Everything back;
    EXPECT_TRUE(FromJson(text, back));
}

TEST(RecordJson, RoundTripKeepsEveryValue) {
    Everything e;
    e.flag = false;
    e.count = 2147483647;
    e.tenth = 1.0e-7f;
    e.whole = -123456.789f;
    e.precise = 1.0 / 3.0;
    e.name = "unicode \u00e9\u4e2d and \t tab";
    // -0.0f compares equal to 0.0f, so the check on "at" below cannot notice a lost sign.
    e.at = {0.3f, -0.0f, 1e30f};
    e.turn = Quaternion::Euler(10, 20, 30);
    e.mode = Mode::Idle;
    // The largest finite float and the negated smallest normal one, where too few digits or a
    // range slip would show.
    e.list = {3.4028235e38f, -1.17549435e-38f};
    e.limits = {-2.5f, 9.75f};
    // The lowest int64 value. It is built in two steps because 9223372036854775808 does not fit a
    // signed 64-bit literal.
    e.big = -9223372036854775807 - 1;
    e.u = 0;
    std::string text = ToJson(e);
    Everything back;
    // Filled with three entries so that a read which appended, or overwrote only the first two,
    // would fail the list check.
    back.list = {9, 9, 9};
    std::string why;
    ASSERT_TRUE(FromJson(text, back, &why)) << why << "\n" << text;
    // Comparing the text again also covers the fields without a check of their own below, such as
    // turn, tint and limits.
    EXPECT_EQ(ToJson(back), text);
    EXPECT_EQ(back.count, e.count);
    EXPECT_EQ(back.tenth, e.tenth);
    EXPECT_EQ(back.whole, e.whole);
    EXPECT_EQ(back.precise, e.precise);
    EXPECT_EQ(back.name, e.name);
    EXPECT_EQ(back.at, e.at);
    EXPECT_EQ(back.list, e.list);
    EXPECT_EQ(back.big, e.big);
    EXPECT_EQ(back.mode, Mode::Idle);
}

// Each row gives the text and the three values expected afterwards. With the defaults 5, 6 and
// Patrol, a field that was skipped can be told from one that was reset to zero.
TEST(RecordJson, ReadingKeepsMissingFieldsAndIgnoresUnknownMembers) {
    struct Case {
        const char* text;
        int a, b;
        Mode mode;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2})", 1, 2, Mode::Patrol},
        {R"({"b":2,"a":1})", 1, 2, Mode::Patrol},  // order does not matter
        {R"({"a":1})", 1, 6, Mode::Patrol},        // b keeps its default
        {R"({})", 5, 6, Mode::Patrol},
        {R"({"zzz":[1,{"q":null}],"a":9})", 9, 6, Mode::Patrol},  // unknown members ignored
        {R"({"a":3.0})", 3, 6, Mode::Patrol},                     // an integral number is an integer
        {R"({"mode":2})", 5, 6, Mode::Chase},                     // enums as their numbers
        {" \n{\"a\" : -7 }\n", -7, 6, Mode::Patrol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh record for each row, since values kept from the row before would look like
        // defaults.
        WithDefaults r;
        std::string why;
        ASSERT_TRUE(FromJson(c.text, r, &why)) << why;
        EXPECT_EQ(r.a, c.a);
        EXPECT_EQ(r.b, c.b);
        EXPECT_EQ(r.mode, c.mode);
    }
}

// A wrong value is reported with the path of its member, a syntax error with line and column. The
// texts are compared exactly, so rewording a message in the reader means changing this table.
TEST(RecordJson, RefusesTextThatIsNotTheRecordWithOneLineReason) {
    // Each bracket opens one level. With a limit of 32, the 33rd bracket is the first one refused,
    // which gives column 33 in the expected message.
    std::string deep(100, '[');
    struct Case {
        std::string text;
        const char* why;
    };
    // The integer rows fail for different reasons: 2.5 has a fraction, 1e12 is whole but beyond
    // int, and 18446744073709551615 is the uint64 maximum, which must not wrap round to -1.
    const Case cases[] = {
        {R"({"a":"3"})", R"(/a: expected an integer, got "3")"},
        {R"({"a":2.5})", "/a: expected an integer, got 2.5"},
        {R"({"a":1e12})", "/a: expected an integer from -2147483648 to 2147483647, got 1000000000000.0"},
        {R"({"a":18446744073709551615})",
         "/a: expected an integer from -2147483648 to 2147483647, got 18446744073709551615"},
        {R"({"a":null})", "/a: expected an integer, got null"},
        {R"({"mode":7})", R"(/mode: expected one of "Idle", "Patrol", "Chase", got 7)"},
        {R"([1,2])", "expected an object, got an array of 2"},
        {R"("text")", R"(expected an object, got "text")"},
        {"null", "expected an object, got null"},
        {R"({"a":1)",
         "line 1, column 7: invalid JSON: syntax error while parsing object - unexpected end of input; "
         "expected '}'"},
        {R"({"a":1e999})", "invalid JSON: number overflow parsing '1e999'"},
        {deep, "line 1, column 33: nested deeper than 32 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WithDefaults r;
        std::string why;
        EXPECT_FALSE(FromJson(c.text, r, &why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
}  // namespace sw
