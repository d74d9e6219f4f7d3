// The browser's store: what it promises beyond the shared behaviour (see
// pref_store_test.cpp) when the storage area is broken, full or switched off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/storage_pref_store.h"

namespace sw {
namespace {

constexpr const char* kKey = StoragePrefStore::kKey;

struct Opened {
    MemoryStorageArea* area = nullptr;
    std::unique_ptr<StoragePrefStore> store;
    std::vector<std::string> notices;
};

// Opens a store over `area` (kept by the store); notices are collected.
std::unique_ptr<Opened> Open(std::unique_ptr<MemoryStorageArea> area) {
    auto o = std::make_unique<Opened>();
    o->area = area.get();
    o->store = StoragePrefStore::Open(std::move(area), [n = &o->notices](const std::string& m) { n->push_back(m); });
    return o;
}

std::unique_ptr<MemoryStorageArea> AreaWith(std::string stored) {
    auto area = std::make_unique<MemoryStorageArea>();
    area->items[kKey] = std::move(stored);
    return area;
}

TEST(StoragePrefStore, UnreadableDataIsSetAsideAndTheGameStartsFromDefaults) {
    const std::vector<std::string> broken = {
        "{\"format\": 1, \"values\": {\"playerCoins\": 12",          // cut short
        "[1, 2, 3]",                                                  // not an object
        "{\"format\": 2, \"values\": {}}",                            // a format this game does not know
        "{\"format\": 1, \"values\": {\"playerCoins\": 1.5}}",        // a value of neither kind
        "{\"format\": 1, \"values\": {\"playerCoins\": 99999999999}}",  // beyond an int
        "",
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        auto o = Open(AreaWith(text));
        EXPECT_EQ(o->store->GetInt("playerCoins", -1), -1);
        EXPECT_TRUE(o->notices.empty());
        ASSERT_EQ(o->area->items.size(), 1u);  // the broken text, under its new key
        const auto& [aside, kept] = *o->area->items.begin();
        EXPECT_EQ(aside.rfind(std::string(kKey) + ".broken-", 0), 0u) << aside;
        EXPECT_EQ(kept, text);
        o->store->SetInt("playerCoins", 5);
        EXPECT_EQ(o->area->items.size(), 2u);
        EXPECT_EQ(Open(std::make_unique<MemoryStorageArea>(*o->area))->store->GetInt("playerCoins"), 5);
    }
}

TEST(StoragePrefStore, AStoreHeldElsewherePlaysOnWhatIsSavedAndNeverWritesOverIt) {
    auto o = Open(AreaWith("{\"format\": 1, \"values\": {\"playerCoins\": 40}}"));
    o->store->HeldElsewhere();
    ASSERT_EQ(o->notices.size(), 1u);
    EXPECT_NE(o->notices[0].find("open in another tab"), std::string::npos) << o->notices[0];
    EXPECT_EQ(o->store->GetInt("playerCoins"), 40);
    const std::string saved = o->area->items.at(kKey);
    const int writes = o->area->writes;
    o->store->SetInt("playerCoins", 90);
    o->store->BeginBatch();
    o->store->SetString("arena1_1", "{}");
    o->store->CommitBatch();
    o->store->DeleteAll();
    EXPECT_EQ(o->store->GetInt("playerCoins", -1), -1);  // this page's own run, in memory
    EXPECT_EQ(o->area->writes, writes);
    EXPECT_EQ(o->area->items.at(kKey), saved);
    EXPECT_FALSE(o->store->saving());
    EXPECT_EQ(o->notices.size(), 1u);
}

TEST(StoragePrefStore, UnreadableDataThatCannotBeSetAsideIsNeverWrittenOver) {
    auto area = AreaWith("not json");
    area->quotaBytes = 20;  // no room for a copy
    auto o = Open(std::move(area));
    ASSERT_EQ(o->notices.size(), 1u);
    o->store->SetInt("playerCoins", 5);
    EXPECT_EQ(o->store->GetInt("playerCoins"), 5);  // the run goes on in memory
    EXPECT_EQ(o->area->items.at(kKey), "not json");
    EXPECT_EQ(o->notices.size(), 1u);
}

TEST(StoragePrefStore, AFullStorageIsReportedOnceAndNothingIsLostWhenItHasRoomAgain) {
    auto area = std::make_unique<MemoryStorageArea>();
    area->quotaBytes = 200;
    auto o = Open(std::move(area));
    o->store->SetInt("playerCoins", 10);
    EXPECT_TRUE(o->store->saving());
    o->store->SetString("arena1_1", std::string(300, 'x'));  // does not fit
    o->store->SetInt("playerExp", 7);
    EXPECT_FALSE(o->store->saving());
    EXPECT_EQ(o->notices.size(), 1u);
    EXPECT_NE(o->notices.front().find("full"), std::string::npos) << o->notices.front();
    EXPECT_EQ(o->store->GetString("arena1_1").size(), 300u);
    EXPECT_EQ(o->store->GetInt("playerExp"), 7);

    o->area->quotaBytes = 5u << 20;
    o->store->SetInt("playerLevel", 2);  // the next write stores the whole set
    EXPECT_TRUE(o->store->saving());
    auto again = Open(std::make_unique<MemoryStorageArea>(*o->area));
    EXPECT_EQ(again->store->GetString("arena1_1").size(), 300u);
    EXPECT_EQ(again->store->GetInt("playerExp"), 7);
    EXPECT_EQ(again->store->GetInt("playerLevel"), 2);
}

TEST(StoragePrefStore, StorageSwitchedOffIsReportedOnceAndTheGamePlaysOnInMemory) {
    auto area = AreaWith("{\"format\": 1, \"values\": {\"playerCoins\": 40}}");
    area->available = false;
    auto o = Open(std::move(area));
    ASSERT_EQ(o->notices.size(), 1u);
    EXPECT_NE(o->notices.front().find("no storage"), std::string::npos) << o->notices.front();
    o->store->SetInt("playerCoins", 3);
    o->store->SetInt("playerExp", 3);
    EXPECT_EQ(o->store->GetInt("playerCoins"), 3);
    EXPECT_EQ(o->notices.size(), 1u);
    // Back on a later visit: what was stored before is still there.
    o->area->available = true;
    EXPECT_EQ(Open(std::make_unique<MemoryStorageArea>(*o->area))->store->GetInt("playerCoins"), 40);
}

TEST(StoragePrefStore, EveryWriteIsStoredWhenItReturnsAndABatchLandsAsOne) {
    auto o = Open(std::make_unique<MemoryStorageArea>());
    o->store->SetInt("playerCoins", 1);
    EXPECT_EQ(o->area->writes, 1);
    {
        PrefBatch batch(*o->store);
        o->store->SetInt("playerCoins", 2);
        o->store->SetString("arena1_1", "{\"Stars\":3,\"Score\":900}");
        o->store->SetInt("levelsCompleted", 1);
        EXPECT_EQ(o->area->writes, 1);
        EXPECT_EQ(Open(std::make_unique<MemoryStorageArea>(*o->area))->store->GetInt("playerCoins"), 1);
    }
    EXPECT_EQ(o->area->writes, 2);
    auto reloaded = Open(std::make_unique<MemoryStorageArea>(*o->area));
    EXPECT_EQ(reloaded->store->GetInt("playerCoins"), 2);
    EXPECT_EQ(reloaded->store->GetInt("levelsCompleted"), 1);
    EXPECT_EQ(reloaded->store->GetString("arena1_1"), "{\"Stars\":3,\"Score\":900}");
}

}  // namespace
}  // namespace sw
