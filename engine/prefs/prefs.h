// The preference store: integer and text values by string key, kept across
// runs of the game.
//
// A key holds either an int or a text; the type of the last write wins.
// Reading a key as the other type (or a missing key) returns the default.
//
// Two stores share this interface:
//  - MemoryPrefStore keeps everything in RAM (tests, and a fallback when the
//    data folder cannot be used).
//  - SqlitePrefStore keeps a SQLite database in the data folder. Every write
//    is committed before the call returns, so the game being killed or
//    crashing never loses a value it has written (see sqlite_pref_store.cpp
//    for the durability choice).
//
// Batches group writes that belong together (a level result touches several
// keys): between BeginBatch() and the matching CommitBatch() the writes are
// visible to reads at once but reach the file together, at the outermost
// CommitBatch(). Batches nest; use PrefBatch to pair the calls.
//
// Stores are not thread-safe: use one from the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sw {

class PrefStore {
public:
    virtual ~PrefStore() = default;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int GetInt(std::string_view key, int def = 0) const { return DoGetInt(key, def); }
    void SetInt(std::string_view key, int value) { DoSetInt(key, value); }
    std::string GetString(std::string_view key, std::string_view def = "") const {
        return DoGetString(key, def);
    }
    void SetString(std::string_view key, std::string_view value) { DoSetString(key, value); }
    bool HasKey(std::string_view key) const { return DoHasKey(key); }
    void DeleteKey(std::string_view key) { DoDeleteKey(key); }
    void DeleteAll() { DoDeleteAll(); }

    // Nestable; only the outermost pair opens and commits. A CommitBatch()
    // without a matching BeginBatch() is ignored with a warning.
    void BeginBatch();
    void CommitBatch();
    int BatchDepth() const { return batchDepth_; }

protected:
    PrefStore() = default;

private:
    virtual int DoGetInt(std::string_view key, int def) const = 0;
    virtual void DoSetInt(std::string_view key, int value) = 0;
    virtual std::string DoGetString(std::string_view key, std::string_view def) const = 0;
    virtual void DoSetString(std::string_view key, std::string_view value) = 0;
    virtual bool DoHasKey(std::string_view key) const = 0;
    virtual void DoDeleteKey(std::string_view key) = 0;
    virtual void DoDeleteAll() = 0;
    // Called when the outermost batch opens and commits.
    virtual void OnBatchBegin() {}
    virtual void OnBatchCommit() {}

    int batchDepth_ = 0;
};

// Opens a batch for its lifetime.
class PrefBatch {
public:
    explicit PrefBatch(PrefStore& store) : store_(store) { store_.BeginBatch(); }
    ~PrefBatch() { store_.CommitBatch(); }
    PrefBatch(const PrefBatch&) = delete;
    PrefBatch& operator=(const PrefBatch&) = delete;

private:
    PrefStore& store_;
};

struct PrefValue {
    enum class Kind { Int, Text };
    Kind kind = Kind::Int;
    int intValue = 0;
    std::string text;
};

class MemoryPrefStore final : public PrefStore {
public:
    MemoryPrefStore() = default;

    size_t Size() const { return values_.size(); }
    // Visits every entry, in no particular order.
    void ForEach(const std::function<void(std::string_view key, const PrefValue& value)>& visit) const;

private:
    int DoGetInt(std::string_view key, int def) const override;
    void DoSetInt(std::string_view key, int value) override;
    std::string DoGetString(std::string_view key, std::string_view def) const override;
    void DoSetString(std::string_view key, std::string_view value) override;
    bool DoHasKey(std::string_view key) const override;
    void DoDeleteKey(std::string_view key) override;
    void DoDeleteAll() override;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, PrefValue, KeyHash, std::equal_to<>> values_;
};

class SqlitePrefStore final : public PrefStore {
public:
    // Opens dataDir/prefs.sqlite3, creating the folder and the file when
    // missing. Holds dataDir/steelwind.lock for its lifetime, so a second game
    // on the same folder is refused. A file that cannot be read is moved aside
    // to prefs.sqlite3.broken-YYYYMMDD-HHMMSS (an error line names both
    // paths) and the store starts from defaults; a file that is not even a
    // database (shorter than SQLite's header, or without it) counts as that.
    // A file that is fine but cannot be used now (an I/O error, a full disk,
    // a locked or read-only file) is never moved.
    // Returns null and sets *error (when given) if the folder cannot be used;
    // for a file kept that way, what could be read from it goes to *readable.
    static std::unique_ptr<SqlitePrefStore> Open(const std::filesystem::path& dataDir, std::string* error,
                                                 MemoryPrefStore* readable = nullptr);

    ~SqlitePrefStore() override;

    const std::filesystem::path& File() const;

private:
    struct Impl;
    explicit SqlitePrefStore(std::unique_ptr<Impl> impl);

    int DoGetInt(std::string_view key, int def) const override;
    void DoSetInt(std::string_view key, int value) override;
    std::string DoGetString(std::string_view key, std::string_view def) const override;
    void DoSetString(std::string_view key, std::string_view value) override;
    bool DoHasKey(std::string_view key) const override;
    void DoDeleteKey(std::string_view key) override;
    void DoDeleteAll() override;
    void OnBatchBegin() override;
    void OnBatchCommit() override;

    std::unique_ptr<Impl> impl_;
};

// The game's store in a data folder (SqlitePrefStore::Open). When it returns
// null and `unsaved` is given, *unsaved gets an in-memory store with what
// could still be read from the folder's file (or nothing), for a session that
// runs without saving.
std::unique_ptr<PrefStore> OpenDataFolderStore(const std::filesystem::path& dataDir, std::string* error,
                                               std::unique_ptr<PrefStore>* unsaved = nullptr);

// $XDG_DATA_HOME/steelwind when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/steelwind (home from $HOME, else the password database).
// Empty when no home can be found.
std::filesystem::path DefaultDataDir();

}  // namespace sw
