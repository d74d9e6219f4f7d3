// Records and booleans in the preference store through ExtendedPlayerPrefs.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/shared/extended_player_prefs.h"

namespace game {
namespace {

// Shaped like the saved record of a level.
struct LevelRecord {
    int Stars = 0;
    int Score = 0;
    // The names become the JSON keys and the order of the calls their order: {3, 180} is stored as
    // {"Stars":3,"Score":180}.
    void Reflect(sw::Reflector& r) {
        r("Stars", Stars);
        r("Score", Score);
    }
    bool operator==(const LevelRecord&) const = default;
};

// Constructor values that differ from zero show which defaults a read keeps.
struct Tuned {
    int level = 4;
    float speed = 2.5f;
    std::string name = "axe";
    void Reflect(sw::Reflector& r) {
        r("level", level);
        r("speed", speed);
        r("name", name);
    }
};

class ExtendedPlayerPrefsTest : public ::testing::Test {
protected:
    ExtendedPlayerPrefsTest() {
        // Keeps expected errors out of the test output; the capture below still receives them.
        sw::Log::SetQuiet(true);
        ExtendedPlayerPrefs::SetStore(&store);
    }
    ~ExtendedPlayerPrefsTest() override {
        // The store is a member and is destroyed after this body, so the global pointer to it must
        // be dropped first.
        ExtendedPlayerPrefs::SetStore(nullptr);
        sw::Log::SetQuiet(false);
    }
    sw::MemoryPrefStore store;
    sw::LogCapture log;
};

TEST_F(ExtendedPlayerPrefsTest, RecordIsStoredAsCompactJsonAndReadBackAsANewEqualRecord) {
    LevelRecord written{3, 180};
    ExtendedPlayerPrefs::SetObject("arena1_3", written);
    EXPECT_EQ(store.GetString("arena1_3"), R"({"Stars":3,"Score":180})");
    // The default differs from the stored record, so a read that fell back to it would fail the
    // comparison.
    LevelRecord read = ExtendedPlayerPrefs::GetObject("arena1_3", LevelRecord{1, 1});
    EXPECT_EQ(read, written);
    written.Stars = 0;  // the stored text is its own copy
    EXPECT_EQ(ExtendedPlayerPrefs::GetObject("arena1_3", LevelRecord{}), (LevelRecord{3, 180}));

    ExtendedPlayerPrefs::SetObject("arena1_3", LevelRecord{1, 40});  // replaces
    EXPECT_EQ(store.GetString("arena1_3"), R"({"Stars":1,"Score":40})");
    ExtendedPlayerPrefs::SetObject("tuned", Tuned{});
    EXPECT_EQ(store.GetString("tuned"), R"({"level":4,"speed":2.5,"name":"axe"})");
}

TEST_F(ExtendedPlayerPrefsTest, MissingOrEmptyTextGivesTheDefaultUntouchedAndWritesNothing) {
    LevelRecord def{2, 99};
    EXPECT_EQ(ExtendedPlayerPrefs::GetObject("never_written", def), def);
    EXPECT_FALSE(store.HasKey("never_written"));
    store.SetString("empty", "");
    EXPECT_EQ(ExtendedPlayerPrefs::GetObject("empty", def), def);
    store.SetInt("an_int", 5);  // not text: nothing to read
    EXPECT_EQ(ExtendedPlayerPrefs::GetObject("an_int", def), def);
    // A missing, empty or non-text value counts as absent, not as damaged, so unlike unreadable
    // text it logs no error.
    EXPECT_TRUE(log.Texts(sw::LogLevel::Error).empty());
}

TEST_F(ExtendedPlayerPrefsTest, FieldsTheTextLacksComeFromTheTypeNotFromTheDefault) {
    // Only speed is known to the type; the unknown key is skipped without spoiling the read. Level
    // and name come from a fresh Tuned, 4 and "axe", not from the caller's 77 and "caller's": the
    // default is used whole or not at all.
    store.SetString("tuned", R"({"speed":9.0,"unknown":[1,2]})");
    Tuned def;
    def.level = 77;
    def.name = "caller's";
    Tuned read = ExtendedPlayerPrefs::GetObject("tuned", def);
    EXPECT_EQ(read.speed, 9.0f);
    EXPECT_EQ(read.level, 4);
    EXPECT_EQ(read.name, "axe");
}

TEST_F(ExtendedPlayerPrefsTest, TextThatIsNoValidRecordGivesTheDefaultAndNamesTheKey) {
    struct Case {
        const char* text;
        const char* why;
    };
    // The first text is cut off after 19 characters, so its error is at column 20, one past the
    // end. The second and third are valid JSON of the wrong shape: a wrong field is named by its
    // path, a wrong top level has none.
    const Case cases[] = {
        {R"({"Stars":3,"Score":)",
         "line 1, column 20: invalid JSON: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        {R"({"Stars":"three"})", R"(/Stars: expected an integer, got "three")"},
        {R"([3,180])", "expected an object, got an array of 2"},
        {"garbage",
         "line 1, column 1: invalid JSON: syntax error while parsing value - invalid literal; last read: "
         "'g'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole list of errors is compared below, so lines of the previous case must be gone.
        log.Clear();
        store.SetString("arena1_3", c.text);
        LevelRecord def{1, 10};
        EXPECT_EQ(ExtendedPlayerPrefs::GetObject("arena1_3", def), def);
        // Exactly one error per failed read, naming the key, the type and the reason.
        EXPECT_EQ(log.Texts(sw::LogLevel::Error),
                  std::vector<std::string>{
                      std::string("ExtendedPlayerPrefs: the text stored under \"arena1_3\" is not a "
                                  "valid LevelRecord (") +
                      c.why + "); using the default"});
        EXPECT_EQ(store.GetString("arena1_3"), c.text);  // left as it was
    }
}

TEST_F(ExtendedPlayerPrefsTest, BooleansAreOneAndZero) {
    ExtendedPlayerPrefs::SetBool("on", true);
    ExtendedPlayerPrefs::SetBool("off", false);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store.GetInt("on", -1), 1);
    EXPECT_EQ(store.GetInt("off", -1), 0);
    store.SetInt("two", 2);
    store.SetInt("minus", -1);
    store.SetString("text", "1");
    struct Case {
        const char* key;
        bool def;
        bool want;
    };
    // Only a stored 1 reads as true: 2 and -1 give false although their default is true. The text
    // "1" is no integer, so it gives the default, as a missing key does; both are tried with each
    // default. "on" and "off" get the opposite default, so the result must come from the store.
    const Case cases[] = {
        {"on", false, true},     {"off", true, false},      {"two", true, false}, {"minus", true, false},
        {"missing", true, true}, {"missing", false, false}, {"text", true, true}, {"text", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.def ? " default true" : " default false"));
        EXPECT_EQ(ExtendedPlayerPrefs::GetBool(c.key, c.def), c.want);
    }
    // Reading with a default does not store that default.
    EXPECT_FALSE(store.HasKey("missing"));
}

TEST_F(ExtendedPlayerPrefsTest, WithoutAStoreValuesLiveInMemoryWithAWarning) {
    // Detaches the fixture's store, so the value set next must be kept elsewhere.
    ExtendedPlayerPrefs::SetStore(nullptr);
    ExtendedPlayerPrefs::SetBool("k", true);
    EXPECT_TRUE(ExtendedPlayerPrefs::GetBool("k", false));
    EXPECT_FALSE(store.HasKey("k"));
    // The value is not in the fixture's store and would outlive this test, so it is removed by
    // hand.
    PlayerPrefs::DeleteKey("k");
}

}  // namespace
}  // namespace game
