// The browser's localStorage as a storage area, and the game's store over it.
// localStorage writes are synchronous: an item is stored when setItem returns.
// A full storage throws QuotaExceededError; storage switched off (some private
// modes, blocked site data) throws on access.
#include <emscripten.h>

#include <cstdlib>

#include "engine/prefs/storage_pref_store.h"

namespace {

// 0 ok, 1 full, 2 unavailable. *out gets a malloc'd text (null when the key is empty).
EM_JS(int, sw_storage_read, (const char* key, char** out), {
    HEAP32[out >> 2] = 0;
    try {
        const v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return 0;
        const n = lengthBytesUTF8(v) + 1;
        const p = _malloc(n);
        stringToUTF8(v, p, n);
        HEAP32[out >> 2] = p;
        return 0;
    } catch (e) {
        return 2;
    }
});

EM_JS(int, sw_storage_write, (const char* key, const char* value, int length), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value, length));
        return 0;
    } catch (e) {
        const full = e && (e.name === "QuotaExceededError" || e.name === "NS_ERROR_DOM_QUOTA_REACHED" || e.code === 22);
        return full ? 1 : 2;
    }
});

EM_JS(int, sw_storage_remove, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
        return 0;
    } catch (e) {
        return 2;
    }
});

// The page shows the notice over the game (Module.showNotice in index.html).
EM_JS(void, sw_page_notice, (const char* text), {
    const t = UTF8ToString(text);
    if (Module.showNotice) Module.showNotice(t);
});

// The page takes the saves' lock before the game starts (page.js): a second tab of the game finds it taken.
EM_JS(int, sw_saves_held_elsewhere, (), { return Module.savesHeldElsewhere ? 1 : 0; });

sw::StorageArea::Status FromCode(int code) {
    return code == 0 ? sw::StorageArea::Status::Ok
           : code == 1 ? sw::StorageArea::Status::Full
                       : sw::StorageArea::Status::Unavailable;
}

class LocalStorage final : public sw::StorageArea {
public:
    Status Read(std::string_view key, std::string& out, bool& found) override {
        char* text = nullptr;
        const Status s = FromCode(sw_storage_read(std::string(key).c_str(), &text));
        found = text != nullptr;
        if (text) {
            out = text;
            std::free(text);
        }
        return s;
    }
    Status Write(std::string_view key, std::string_view value) override {
        const std::string v(value);
        return FromCode(sw_storage_write(std::string(key).c_str(), v.c_str(), static_cast<int>(v.size())));
    }
    Status Remove(std::string_view key) override { return FromCode(sw_storage_remove(std::string(key).c_str())); }
};

}  // namespace

namespace sw {

std::unique_ptr<StorageArea> BrowserLocalStorage() { return std::make_unique<LocalStorage>(); }

std::unique_ptr<PrefStore> OpenBrowserStore() {
    auto store =
        StoragePrefStore::Open(BrowserLocalStorage(), [](const std::string& message) { sw_page_notice(message.c_str()); });
    if (store && sw_saves_held_elsewhere()) store->HeldElsewhere();
    return store;
}

}  // namespace sw
