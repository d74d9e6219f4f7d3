// The preference store over a key-value storage area of the platform (the
// browser's localStorage), with the promises of the SQLite store:
//
//  - every write is in the storage area when the call returns (a batch at its
//    outermost CommitBatch), as one text, so a closed or reloaded page never
//    keeps half a batch;
//  - a full or unavailable storage area is reported once through `notice`
//    (the page shows it), and the game goes on with every value in memory; each
//    later write tries again to store the whole set;
//  - stored data that cannot be read is set aside under
//    "<key>.broken-YYYYMMDD-HHMMSS" (an error line names both keys) and the
//    store starts from defaults. When it cannot be set aside, it is left as it
//    is and this run keeps its values in memory only.
//
//   auto store = sw::StoragePrefStore::Open(sw::BrowserLocalStorage(), [](const std::string& m) { Show(m); });
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/prefs/prefs.h"

namespace sw {

// A platform's persistent text storage by key.
class StorageArea {
public:
    enum class Status { Ok, Full, Unavailable };
    virtual ~StorageArea() = default;
    // Ok with found = false when the key holds nothing.
    virtual Status Read(std::string_view key, std::string& out, bool& found) = 0;
    virtual Status Write(std::string_view key, std::string_view value) = 0;
    virtual Status Remove(std::string_view key) = 0;
};

// A storage area in memory with a size limit and an on/off switch: the
// stand-in for the browser's in tests (quota reached, storage switched off).
class MemoryStorageArea final : public StorageArea {
public:
    std::map<std::string, std::string, std::less<>> items;
    size_t quotaBytes = 5u << 20;  // keys and values together, as browsers count
    bool available = true;
    int writes = 0;

    Status Read(std::string_view key, std::string& out, bool& found) override;
    Status Write(std::string_view key, std::string_view value) override;
    Status Remove(std::string_view key) override;
};

// The browser's localStorage of this page's origin (web builds only).
std::unique_ptr<StorageArea> BrowserLocalStorage();

class StoragePrefStore final : public PrefStore {
public:
    using Notice = std::function<void(const std::string& message)>;
    // The key the values are kept under.
    static constexpr const char* kKey = "steelwind.prefs";

    static std::unique_ptr<StoragePrefStore> Open(std::unique_ptr<StorageArea> area, Notice notice);

    // False once the values live in memory only (until a write succeeds again).
    bool saving() const { return saving_; }
    // Another page of the game holds the saves (a second tab): this one plays on
    // what they hold but never writes over them, and says so once through `notice`.
    void HeldElsewhere();
    StorageArea& area() { return *area_; }

private:
    StoragePrefStore(std::unique_ptr<StorageArea> area, Notice notice);

    int DoGetInt(std::string_view key, int def) const override { return values_.GetInt(key, def); }
    void DoSetInt(std::string_view key, int value) override;
    std::string DoGetString(std::string_view key, std::string_view def) const override {
        return values_.GetString(key, def);
    }
    void DoSetString(std::string_view key, std::string_view value) override;
    bool DoHasKey(std::string_view key) const override { return values_.HasKey(key); }
    void DoDeleteKey(std::string_view key) override;
    void DoDeleteAll() override;
    void OnBatchCommit() override { Store(); }

    void Load();
    void Changed() {
        if (BatchDepth() == 0) Store();
    }
    void Store();
    void Report(StorageArea::Status status, const std::string& what);

    std::unique_ptr<StorageArea> area_;
    Notice notice_;
    MemoryPrefStore values_;
    bool saving_ = true;
    bool locked_ = false;  // unreadable data could not be set aside: never written over
    bool noticed_ = false;
};

}  // namespace sw
