// The stored form is one JSON text: {"format": 1, "values": {"key": 5, "other": "text"}}
// (numbers are integer values, strings text values). Writing the whole set as
// one item is what makes a batch land together: a storage area has no
// transactions, but each of its writes is all or nothing.
#include "engine/prefs/storage_pref_store.h"

#include <climits>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace sw {

namespace {

constexpr int kFormat = 1;

std::string BrokenKey(StorageArea& area, std::string_view key) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(key) + ".broken-" + stamp;
    std::string candidate = base, ignored;
    bool found = true;
    for (int n = 2; area.Read(candidate, ignored, found) == StorageArea::Status::Ok && found; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// The values of a stored text, or an error saying why it cannot be read.
bool Parse(const std::string& text, MemoryPrefStore& out, std::string& error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const auto format = j.find("format");
    if (format == j.end() || !format->is_number_integer() || format->get<int>() != kFormat) {
        error = "/format: expected 1";
        return false;
    }
    const auto values = j.find("values");
    if (values == j.end() || !values->is_object()) {
        error = "/values: expected an object";
        return false;
    }
    for (auto it = values->begin(); it != values->end(); ++it) {
        const nlohmann::json& v = it.value();
        if (v.is_number_integer() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX) {
            out.SetInt(it.key(), v.get<int>());
        } else if (v.is_string()) {
            out.SetString(it.key(), v.get<std::string>());
        } else {
            error = "/values/" + it.key() + ": expected a whole number or a text";
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- memory stand-in

StorageArea::Status MemoryStorageArea::Read(std::string_view key, std::string& out, bool& found) {
    found = false;
    if (!available) return Status::Unavailable;
    const auto it = items.find(key);
    if (it == items.end()) return Status::Ok;
    out = it->second;
    found = true;
    return Status::Ok;
}

StorageArea::Status MemoryStorageArea::Write(std::string_view key, std::string_view value) {
    if (!available) return Status::Unavailable;
    size_t used = 0;
    for (const auto& [k, v] : items)
        if (k != key) used += k.size() + v.size();
    if (used + key.size() + value.size() > quotaBytes) return Status::Full;
    items[std::string(key)] = std::string(value);
    ++writes;
    return Status::Ok;
}

StorageArea::Status MemoryStorageArea::Remove(std::string_view key) {
    if (!available) return Status::Unavailable;
    const auto it = items.find(key);
    if (it != items.end()) items.erase(it);
    return Status::Ok;
}

// ---------------------------------------------------------------- the store

StoragePrefStore::StoragePrefStore(std::unique_ptr<StorageArea> area, Notice notice)
    : area_(std::move(area)), notice_(std::move(notice)) {}

std::unique_ptr<StoragePrefStore> StoragePrefStore::Open(std::unique_ptr<StorageArea> area, Notice notice) {
    if (!area) return nullptr;
    std::unique_ptr<StoragePrefStore> store(new StoragePrefStore(std::move(area), std::move(notice)));
    store->Load();
    return store;
}

void StoragePrefStore::Load() {
    std::string text;
    bool found = false;
    const StorageArea::Status read = area_->Read(kKey, text, found);
    if (read != StorageArea::Status::Ok) {
        // Nothing can be read, so nothing may be written over: a later visit
        // with the storage back finds the saves as they were.
        locked_ = true;
        Report(read, "cannot be read");
        return;
    }
    if (!found) return;
    std::string error;
    MemoryPrefStore parsed;
    if (Parse(text, parsed, error)) {
        parsed.ForEach([this](std::string_view key, const PrefValue& v) {
            if (v.kind == PrefValue::Kind::Int)
                values_.SetInt(key, v.intValue);
            else
                values_.SetString(key, v.text);
        });
        return;
    }
    const std::string aside = BrokenKey(*area_, kKey);
    const StorageArea::Status moved = area_->Write(aside, text);
    if (moved != StorageArea::Status::Ok) {
        locked_ = true;
        Log::Error(std::string("preferences: the saved data in ") + kKey + " cannot be read (" + error +
                   ") and cannot be set aside; it is left as it is and this run starts from defaults");
        Report(moved, "cannot be set aside");
        return;
    }
    Log::Error(std::string("preferences: the saved data in ") + kKey + " cannot be read (" + error +
               "); it was set aside as " + aside + " and the game starts from defaults");
    area_->Remove(kKey);
}

void StoragePrefStore::HeldElsewhere() {
    // The other page writes its whole state at every change: a write from here would undo its progress.
    locked_ = true;
    saving_ = false;
    Log::Warning(std::string("preferences: ") + kKey + " is held by another page of the game; this one does not save");
    if (noticed_) return;
    noticed_ = true;
    if (notice_)
        notice_("Steelwind Arena is open in another tab: progress made here is not saved. Close the other tab and "
                "reload this one to save.");
}

void StoragePrefStore::DoSetInt(std::string_view key, int value) {
    values_.SetInt(key, value);
    Changed();
}

void StoragePrefStore::DoSetString(std::string_view key, std::string_view value) {
    values_.SetString(key, value);
    Changed();
}

void StoragePrefStore::DoDeleteKey(std::string_view key) {
    values_.DeleteKey(key);
    Changed();
}

void StoragePrefStore::DoDeleteAll() {
    values_.DeleteAll();
    Changed();
}

void StoragePrefStore::Store() {
    if (locked_) return;
    nlohmann::json values = nlohmann::json::object();
    values_.ForEach([&values](std::string_view key, const PrefValue& v) {
        if (v.kind == PrefValue::Kind::Int)
            values[std::string(key)] = v.intValue;
        else
            values[std::string(key)] = v.text;
    });
    const nlohmann::json doc = {{"format", kFormat}, {"values", std::move(values)}};
    // Texts that are not UTF-8 (the game writes none) get U+FFFD rather than stopping the save.
    const StorageArea::Status status =
        area_->Write(kKey, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (status == StorageArea::Status::Ok) {
        if (!saving_) Log::Warning("preferences: the browser's storage takes writes again; saving");
        saving_ = true;
        return;
    }
    Report(status, "cannot be written");
}

void StoragePrefStore::Report(StorageArea::Status status, const std::string& what) {
    const bool wasSaving = saving_;
    saving_ = false;
    const char* why = status == StorageArea::Status::Full ? "the browser's storage for this game is full"
                                                          : "the browser gives this game no storage";
    if (wasSaving) Log::Error(std::string("preferences: ") + kKey + " " + what + ": " + why);
    if (noticed_) return;
    noticed_ = true;
    if (notice_)
        notice_(std::string("Progress cannot be saved: ") + why +
                ". You can play on; this visit's progress is kept until the page is closed.");
}

}  // namespace sw
