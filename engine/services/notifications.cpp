#include "engine/services/notifications.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/file_write.h"
#include "engine/core/log.h"
#include "engine/services/service_log.h"

namespace sw {

namespace {

using json = nlohmann::ordered_json;

// Writes to `out` only after all five fields pass their checks. The error joins the place and the
// key, for example "scheduled[2].title: missing or of the wrong type" after the file name. The
// stored "deliveryLocal" is not read back.
bool ReadNotification(const json& j, const std::string& where, LocalNotification* out, std::string* error) {
    if (!j.is_object()) {
        *error = where + ": not an object";
        return false;
    }
    // Two types are accepted because the JSON parser stores non-negative integers as unsigned and
    // negative ones as signed. A value such as 3.0 is a float and is rejected. String fields pass
    // the same type twice.
    auto need = [&](const char* key, json::value_t a, json::value_t b) -> const json* {
        auto it = j.find(key);
        if (it == j.end() || (it->type() != a && it->type() != b)) {
            *error = where + "." + key + ": missing or of the wrong type";
            return nullptr;
        }
        return &*it;
    };
    const json* id = need("id", json::value_t::number_integer, json::value_t::number_unsigned);
    if (!id) return false;
    const json* ch = need("channel", json::value_t::string, json::value_t::string);
    if (!ch) return false;
    const json* title = need("title", json::value_t::string, json::value_t::string);
    if (!title) return false;
    const json* body = need("body", json::value_t::string, json::value_t::string);
    if (!body) return false;
    const json* t = need("deliveryTime", json::value_t::number_integer, json::value_t::number_unsigned);
    if (!t) return false;
    out->id = id->get<int>();
    out->channelId = ch->get<std::string>();
    out->title = title->get<std::string>();
    out->body = body->get<std::string>();
    out->deliveryTime = t->get<int64_t>();
    return true;
}

json WriteNotification(const LocalNotification& n) {
    // The ordered JSON type keeps insertion order, so the keys appear in the file in the order
    // assigned here.
    json j;
    j["id"] = n.id;
    j["channel"] = n.channelId;
    j["title"] = n.title;
    j["body"] = n.body;
    j["deliveryTime"] = n.deliveryTime;
    j["deliveryLocal"] = FormatLocalTime(n.deliveryTime);
    return j;
}

}  // namespace

std::string FormatLocalTime(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // The reentrant call fills our own struct instead of a static buffer shared by the whole
    // process.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

int64_t AddLocalDays(int64_t unixSeconds, int days) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The day may run past the end of the month, and mktime normalises it: 31 January plus 1 day
    // is "32 January", which becomes 1 February.
    tm.tm_mday += days;
    // Lets mktime work out daylight saving for the new date. Keeping the old flag would shift the
    // hour when the days cross a clock change.
    tm.tm_isdst = -1;
    std::time_t r = std::mktime(&tm);
    // On failure the fallback adds fixed 24-hour days, so 3 days add 259200 seconds and the local
    // hour may differ after a clock change.
    if (r == static_cast<std::time_t>(-1)) return unixSeconds + int64_t(days) * 86400;
    return static_cast<int64_t>(r);
}

LocalNotifications& LocalNotifications::Shared() {
    static LocalNotifications s;
    return s;
}

void LocalNotifications::Reset() {
    const int depth = batchDepth_;  // a live Batch still ends
    *this = LocalNotifications();
    batchDepth_ = depth;
}

void LocalNotifications::SetDataFolder(const std::filesystem::path& dataDir) { dataDir_ = dataDir; }

int64_t LocalNotifications::Now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The outputs are emptied first and filled only at the end, so a missing or broken file leaves two
// empty lists and a next id of 1.
bool LocalNotifications::Load(const std::filesystem::path& dataDir, std::vector<LocalNotification>* scheduled,
                              std::vector<LocalNotification>* shown, int* nextId, std::string* error) {
    scheduled->clear();
    shown->clear();
    *nextId = 1;
    const std::filesystem::path file = dataDir / kFileName;
    std::error_code ec;
    // This overload reports errors through `ec` instead of throwing, and returns false for them,
    // so a failed check counts as a missing file.
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, bad input yields a discarded value, which is tested next.
    json j = json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) {
        *error = file.string() + ": not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        *error = file.string() + ": the top level is not an object";
        return false;
    }
    std::vector<LocalNotification> sch, sho;
    int maxId = 0;
    for (const char* listName : {"scheduled", "shown"}) {
        auto it = j.find(listName);
        // An absent list counts as empty, while a list of the wrong type fails the whole load.
        if (it == j.end()) continue;
        if (!it->is_array()) {
            *error = file.string() + ": \"" + listName + "\" is not a list";
            return false;
        }
        auto& dst = std::string(listName) == "scheduled" ? sch : sho;
        for (size_t i = 0; i < it->size(); ++i) {
            LocalNotification n;
            std::string where = file.string() + ": " + listName + "[" + std::to_string(i) + "]";
            if (!ReadNotification((*it)[i], where, &n, error)) return false;
            maxId = std::max(maxId, n.id);
            dst.push_back(std::move(n));
        }
    }
    // The next id must exceed every stored id. With a highest id of 4, a stored nextId of 3 gives
    // 5, while a stored 9 stays 9, so ids of notifications since cancelled are not handed out
    // again.
    int next = maxId + 1;
    if (auto it = j.find("nextId"); it != j.end() && it->is_number_integer()) next = std::max(next, it->get<int>());
    *scheduled = std::move(sch);
    *shown = std::move(sho);
    *nextId = next;
    return true;
}

bool LocalNotifications::Save() {
    if (dataDir_.empty()) return true;
    if (batchDepth_ > 0) {
        savePending_ = true;
        return true;
    }
    savePending_ = false;
    json j;
    j["version"] = 1;
    j["nextId"] = nextId_;
    j["scheduled"] = json::array();
    for (const auto& n : scheduled_) j["scheduled"].push_back(WriteNotification(n));
    j["shown"] = json::array();
    for (const auto& n : shown_) j["shown"].push_back(WriteNotification(n));
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    std::string error;
    if (!ReplaceFile(dataDir_ / kFileName, j.dump(1) + "\n", &error)) {
        // One line per run of failures: a full disk would otherwise repeat it at every change.
        if (!saveWarned_)
            Log::Warning("Notifications: " + error + "; the stored notifications stay as they were");
        saveWarned_ = true;
        return false;
    }
    saveWarned_ = false;
    return true;
}

bool LocalNotifications::Initialize(std::vector<NotificationChannel> channels) {
    channels_ = std::move(channels);
    initialized_ = true;
    ServiceLog::Note("notifications", "Initialize", EventParams().Set("channels", static_cast<int>(channels_.size())));
    std::string error;
    bool ok = Load(dataDir_, &scheduled_, &shown_, &nextId_, &error);
    if (!ok) {
        Log::Error("Notifications: " + error + "; starting with no notifications");
        std::error_code ec;
        const std::filesystem::path file = dataDir_ / kFileName;
        // Moved aside because the next Save would otherwise overwrite it. A failed rename is
        // ignored and start-up goes on.
        std::filesystem::rename(file, dataDir_ / (std::string(kFileName) + ".broken"), ec);
        scheduled_.clear();
        shown_.clear();
        nextId_ = 1;
    }
    // Must follow the load, so that notifications that fell due while the game was not running
    // become shown now.
    DeliverDue();
    return ok;
}

LocalNotification LocalNotifications::CreateNotification() const {
    LocalNotification n;
    if (!channels_.empty()) n.channelId = channels_.front().id;
    // Due at once unless the caller sets a later time.
    n.deliveryTime = Now();
    return n;
}

// Refused notifications use up no id. A delivery time in the past is accepted, and the entry moves
// to shown at the next DeliverDue. A failed Save does not change the returned id.
int LocalNotifications::Schedule(LocalNotification n) {
    if (!initialized_) {
        Log::Error("Notifications: Schedule before Initialize; \"" + n.title + "\" dropped");
        return 0;
    }
    bool known = std::any_of(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == n.channelId; });
    if (!known) {
        Log::Error("Notifications: unknown channel \"" + n.channelId + "\"; \"" + n.title + "\" dropped");
        return 0;
    }
    if (n.title.empty()) {
        Log::Error("Notifications: a notification without a title is not scheduled");
        return 0;
    }
    n.id = nextId_++;
    // Logged before the push below moves the strings out of `n`.
    ServiceLog::Note("notifications", "Schedule",
                     EventParams().Set("id", n.id).Set("channel", n.channelId).Set("title", n.title).Set(
                         "deliveryLocal", FormatLocalTime(n.deliveryTime)));
    scheduled_.push_back(std::move(n));
    Save();
    return scheduled_.back().id;
}

void LocalNotifications::CancelAll() {
    ServiceLog::Note("notifications", "CancelAll", EventParams().Set("count", static_cast<int>(scheduled_.size())));
    if (scheduled_.empty()) return;
    scheduled_.clear();
    // nextId_ is saved unchanged, so cancelled ids are not reused.
    Save();
}

void LocalNotifications::DismissAllShown() {
    ServiceLog::Note("notifications", "DismissAllShown", EventParams().Set("count", static_cast<int>(shown_.size())));
    if (shown_.empty()) return;
    shown_.clear();
    Save();
}

int LocalNotifications::DeliverDue() {
    // Read once, so that all entries are compared with the same moment.
    const int64_t now = Now();
    int moved = 0;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        // A time equal to now is due: at 1000, an entry for 1000 moves and one for 1001 stays.
        // Entries join shown in list order, not sorted by time.
        if (it->deliveryTime <= now) {
            shown_.push_back(std::move(*it));
            it = scheduled_.erase(it);
            ++moved;
        } else {
            ++it;
        }
    }
    if (moved) Save();
    return moved;
}

void LocalNotifications::OnApplicationFocus(bool hasFocus) {
    // Before Initialize the stored list has not been loaded, so focus is ignored.
    if (hasFocus && initialized_) DeliverDue();
}

}  // namespace sw
