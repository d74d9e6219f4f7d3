#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace sw {

void PrefStore::BeginBatch() {
    // Two nested batches take the depth 0, 1, 2, 1, 0; the hooks run on the first and last step.
    // This one already sees depth 1.
    if (batchDepth_++ == 0) OnBatchBegin();
}

void PrefStore::CommitBatch() {
    if (batchDepth_ == 0) {
        Log::Warning("preferences: CommitBatch without a matching BeginBatch, ignored");
        return;
    }
    // The depth is back to 0 before the hook runs.
    if (--batchDepth_ == 0) OnBatchCommit();
}

// --- MemoryPrefStore ---------------------------------------------------------

void MemoryPrefStore::ForEach(
    const std::function<void(std::string_view key, const PrefValue& value)>& visit) const {
    for (const auto& [key, value] : values_) visit(key, value);
}

int MemoryPrefStore::DoGetInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != PrefValue::Kind::Int) return def;
    return it->second.intValue;
}

void MemoryPrefStore::DoSetInt(std::string_view key, int value) {
    auto it = values_.find(key);
    // Lookups work on the string_view directly; a std::string is built only for a new key.
    if (it == values_.end()) it = values_.emplace(std::string(key), PrefValue{}).first;
    PrefValue& v = it->second;
    v.kind = PrefValue::Kind::Int;
    v.intValue = value;
    // Clears the other kind's field, so a key that changes type keeps no old text.
    v.text.clear();
}

std::string MemoryPrefStore::DoGetString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != PrefValue::Kind::Text) return std::string(def);
    return it->second.text;
}

void MemoryPrefStore::DoSetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), PrefValue{}).first;
    PrefValue& v = it->second;
    v.kind = PrefValue::Kind::Text;
    v.intValue = 0;
    v.text.assign(value);
}

bool MemoryPrefStore::DoHasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPrefStore::DoDeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryPrefStore::DoDeleteAll() { values_.clear(); }

// --- Data folder ---------------------------------------------------------------

#ifdef __EMSCRIPTEN__
// In a browser page the saves live in the page's storage, not in a folder.
std::unique_ptr<PrefStore> OpenBrowserStore();
std::unique_ptr<PrefStore> OpenDataFolderStore(const std::filesystem::path&, std::string*, std::unique_ptr<PrefStore>*) {
    return OpenBrowserStore();
}
#else
std::unique_ptr<PrefStore> OpenDataFolderStore(const std::filesystem::path& dataDir, std::string* error,
                                               std::unique_ptr<PrefStore>* unsaved) {
    auto readable = std::make_unique<MemoryPrefStore>();
    std::unique_ptr<PrefStore> store = SqlitePrefStore::Open(dataDir, error, readable.get());
    if (!store && unsaved != nullptr) *unsaved = std::move(readable);
    return store;
}
#endif

std::filesystem::path DefaultDataDir() {
    // The XDG base directory rules ignore relative values.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "steelwind";

    std::filesystem::path home;
    const char* env = std::getenv("HOME");
    if (env != nullptr && env[0] != '\0') {
        home = env;
    } else {
        // sysconf gives -1 when there is no fixed limit, hence the fallback size.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        // A user without an entry gives return code 0 with found null, so both are checked. pw_dir
        // points into buffer; assigning it to home copies it before buffer goes.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] != '\0')
            home = found->pw_dir;
    }
    // Without this, the result would be a path relative to the working directory.
    if (home.empty()) return {};
    return home / ".local" / "share" / "steelwind";
}

}  // namespace sw
