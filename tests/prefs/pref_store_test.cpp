// Behaviour every preference store shares. Each case also reopens the store
// (a no-op for the memory store) to check the file keeps what memory shows.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/storage_pref_store.h"
#include "tests/prefs/prefs_test_support.h"

namespace sw {
namespace {

// Offers the same store member and Reopen() as SqliteStore, which is all the typed fixture asks of
// a Maker.
struct MemoryStore {
    std::unique_ptr<PrefStore> store = std::make_unique<MemoryPrefStore>();
    void Reopen() {}
};

struct SqliteStore {
    // Declared before store so that it is destroyed after it: the database closes before its
    // folder is deleted.
    prefs_test::TempDir dir;
    std::unique_ptr<PrefStore> store;
    SqliteStore() { Reopen(); }
    void Reopen() {
        // The old store must be gone before the folder is opened again. A plain assignment would
        // run the open first, while the old store still holds the folder's lock, and be refused.
        store.reset();
        std::string error;
        store = OpenDataFolderStore(dir.path(), &error);
        if (!store) ADD_FAILURE() << "cannot open store: " << error;
    }
};

// The browser's store over a stand-in storage area that outlives the store.
struct StorageStore {
    std::map<std::string, std::string, std::less<>> items;
    std::unique_ptr<PrefStore> store;
    StorageStore() { Reopen(); }
    void Reopen() {
        if (store) items = static_cast<MemoryStorageArea&>(static_cast<StoragePrefStore&>(*store).area()).items;
        store.reset();
        auto area = std::make_unique<MemoryStorageArea>();
        area->items = items;
        store = StoragePrefStore::Open(std::move(area), [](const std::string& m) { ADD_FAILURE() << m; });
    }
};

template <class Maker>
class PrefStoreTest : public ::testing::Test {
protected:
    // Looks the store up on every call, because Reopen() can replace it. A reference taken before
    // a reopen must not be used after it.
    PrefStore& prefs() { return *maker_.store; }
    void Reopen() { maker_.Reopen(); }
    Maker maker_;
};

struct StoreNames {
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryStore> ? "Memory" : std::is_same_v<T, SqliteStore> ? "Sqlite" : "Storage";
    }
};
using StoreTypes = ::testing::Types<MemoryStore, SqliteStore, StorageStore>;
TYPED_TEST_SUITE(PrefStoreTest, StoreTypes, StoreNames);

TYPED_TEST(PrefStoreTest, ValuesRoundTrip) {
    // Covers both ends of the int range, zero, and the empty string as a legal key.
    const std::vector<std::pair<std::string, int>> ints = {
        {"playerLevel", 1}, {"playerCoins", INT_MAX}, {"negative", INT_MIN}, {"zero", 0}, {"", 42}};
    // The entry with NUL bytes passes explicit lengths, 8 for the key and 3 for the value; built
    // from a plain literal, the strings would end at the NUL as "with" and "a".
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"lastNormalLevelId", "arena1_3"},
        {"arena1_1", R"({"Stars":3,"Score":1250})"},
        {"empty", ""},
        {"utf8", "Stahlwind \xC3\xA4 \xE2\x98\x85"},
        {std::string("with\0nul", 8), std::string("a\0b", 3)},
        {"long", std::string(100000, 'x')},
    };
    for (const auto& [k, v] : ints) this->prefs().SetInt(k, v);
    for (const auto& [k, v] : texts) this->prefs().SetString(k, v);

    // The first pass reads the store that took the writes and the second reads it after the
    // Reopen() at the end of the loop body, so one set of checks covers both states.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopen");
        for (const auto& [k, v] : ints) {
            EXPECT_TRUE(this->prefs().HasKey(k)) << k;
            // The fallback -7 is not among the stored values, so a lost key cannot pass as a
            // match.
            EXPECT_EQ(this->prefs().GetInt(k, -7), v) << k;
        }
        for (const auto& [k, v] : texts) {
            EXPECT_TRUE(this->prefs().HasKey(k)) << k;
            EXPECT_EQ(this->prefs().GetString(k, "def"), v) << k;
        }
        EXPECT_FALSE(this->prefs().HasKey("with"));  // the NUL is part of the key
        EXPECT_FALSE(this->prefs().HasKey("missing"));
        EXPECT_EQ(this->prefs().GetInt("missing", 7), 7);
        EXPECT_EQ(this->prefs().GetString("missing", "none"), "none");
        this->Reopen();
    }
}

TYPED_TEST(PrefStoreTest, LastWriteDecidesTheType) {
    PrefStore& p = this->prefs();
    // "a" goes from number to text, "b" from text to number, and "c" is overwritten within one
    // type.
    p.SetInt("a", 5);
    p.SetString("a", "five");
    p.SetString("b", "six");
    p.SetInt("b", 6);
    p.SetInt("c", 1);
    p.SetInt("c", 2);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopen");
        // Fetched again in each pass, since p may refer to a store that Reopen() has destroyed.
        PrefStore& q = this->prefs();
        // Asking for the type that was overwritten gives the caller's fallback; the old number 5
        // must not come back, nor the text be converted.
        EXPECT_EQ(q.GetInt("a", -1), -1);
        EXPECT_EQ(q.GetString("a", "def"), "five");
        EXPECT_EQ(q.GetInt("b", -1), 6);
        EXPECT_EQ(q.GetString("b", "def"), "def");
        EXPECT_EQ(q.GetInt("c"), 2);
        this->Reopen();
    }
}

TYPED_TEST(PrefStoreTest, DeleteKeyAndDeleteAll) {
    PrefStore& p = this->prefs();
    p.SetInt("unlocked_axe", 1);
    p.SetInt("unlocked_sword", 1);
    p.SetString("lastNormalLevelId", "arena2_1");
    p.DeleteKey("unlocked_axe");
    // Deleting an absent key must leave the other entries alone.
    p.DeleteKey("never_written");
    // Reopening before the checks makes them read what was kept, so a delete that only changed
    // memory would show. From here on p is stale.
    this->Reopen();
    EXPECT_FALSE(this->prefs().HasKey("unlocked_axe"));
    EXPECT_EQ(this->prefs().GetInt("unlocked_axe", 9), 9);
    EXPECT_TRUE(this->prefs().HasKey("unlocked_sword"));
    EXPECT_EQ(this->prefs().GetString("lastNormalLevelId"), "arena2_1");

    this->prefs().DeleteAll();
    this->prefs().SetInt("tutorial", 1);  // the store stays usable
    this->Reopen();
    EXPECT_FALSE(this->prefs().HasKey("unlocked_sword"));
    EXPECT_FALSE(this->prefs().HasKey("lastNormalLevelId"));
    EXPECT_EQ(this->prefs().GetInt("tutorial"), 1);
}

// Keys are data: quotes, statement separators, comments, LIKE wildcards and
// parameter markers must neither break the store nor reach other keys.
TYPED_TEST(PrefStoreTest, KeysAreNeverSql) {
    const std::vector<std::string> keys = {
        "x'); DROP TABLE prefs; --", "\"; DELETE FROM prefs; --", "a' OR '1'='1", "%", "_", "?1", ":key",
        "'", "''", ";", "/*", "prefs",
    };
    PrefStore& p = this->prefs();
    p.SetInt("playerCoins", 500);
    // Every key gets its own number, from 1 for the first to 12 for "prefs", so a write that
    // landed on another key is noticed.
    for (size_t i = 0; i < keys.size(); ++i) p.SetInt(keys[i], static_cast<int>(i) + 1);
    p.SetString("text'); DROP TABLE prefs; --", "'); DROP TABLE prefs; --");
    // Spliced into a statement, this key would make the condition true for every row, and "%"
    // below would match every key under LIKE. Exactly these two entries may vanish.
    p.DeleteKey("a' OR '1'='1");
    p.DeleteKey("%");
    this->Reopen();

    PrefStore& q = this->prefs();
    EXPECT_EQ(q.GetInt("playerCoins"), 500);
    for (size_t i = 0; i < keys.size(); ++i) {
        bool deleted = keys[i] == "a' OR '1'='1" || keys[i] == "%";
        EXPECT_EQ(q.HasKey(keys[i]), !deleted) << keys[i];
        if (!deleted) {
            EXPECT_EQ(q.GetInt(keys[i]), static_cast<int>(i) + 1) << keys[i];
        }
    }
    EXPECT_EQ(q.GetString("text'); DROP TABLE prefs; --"), "'); DROP TABLE prefs; --");
}

TYPED_TEST(PrefStoreTest, BatchesNestAndKeepEveryWrite) {
    PrefStore& p = this->prefs();
    {
        PrefBatch outer(p);
        // Written and then deleted inside the same outer batch, so the key must be absent once the
        // batch is saved.
        p.SetInt("playerExp", 120);
        {
            PrefBatch inner(p);
            p.SetInt("playerCoins", 30);
            p.SetString("arena1_1", R"({"Stars":2,"Score":900})");
            EXPECT_EQ(p.BatchDepth(), 2);
        }
        // The end of the inner batch only lowers the depth from 2 to 1; the outer one stays open
        // for the two changes that follow.
        EXPECT_EQ(p.BatchDepth(), 1);
        p.DeleteKey("playerExp");
        p.SetInt("levelsCompleted", 1);
        EXPECT_EQ(p.GetInt("playerCoins"), 30);  // reads see the open batch
    }
    EXPECT_EQ(p.BatchDepth(), 0);
    {
        LogCapture cap;
        p.CommitBatch();  // unmatched: ignored, the depth stays at 0
        EXPECT_EQ(cap.Texts(LogLevel::Warning).size(), 1u);
        EXPECT_EQ(p.BatchDepth(), 0);
    }
    p.SetInt("tutorial", 1);  // a write after the batches is committed on its own
    this->Reopen();
    PrefStore& q = this->prefs();
    EXPECT_FALSE(q.HasKey("playerExp"));
    EXPECT_EQ(q.GetInt("playerCoins"), 30);
    EXPECT_EQ(q.GetString("arena1_1"), R"({"Stars":2,"Score":900})");
    EXPECT_EQ(q.GetInt("levelsCompleted"), 1);
    EXPECT_EQ(q.GetInt("tutorial"), 1);
}

}  // namespace
}  // namespace sw
