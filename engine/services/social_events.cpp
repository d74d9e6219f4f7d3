#include "engine/services/social_events.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.h"

namespace sw {
namespace {

using Json = nlohmann::ordered_json;

std::unique_ptr<SocialEvents>& SharedSlot() {
    static std::unique_ptr<SocialEvents> shared;
    return shared;
}

double WallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---------------------------------------------------------------- EventParams

const EventParams::Value* EventParams::Find(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

EventParams& EventParams::Put(std::string_view key, Value value) {
    // The vector is scanned from the front because its order is also the key order in the JSON
    // line.
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    entries_.emplace_back(std::string(key), std::move(value));
    return *this;
}

// ---------------------------------------------------------------- SocialEvents

std::unique_ptr<SocialEvents> SocialEvents::Open(const std::filesystem::path& dataDir, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<SocialEvents> {
        if (error) *error = why;
        return nullptr;
    };
    if (dataDir.empty()) return fail("social events: no data folder");
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return fail("social events: cannot create " + dataDir.string() + ": " + ec.message());
    std::filesystem::path file = dataDir / kFileName;
    std::unique_ptr<AppendLog> lines = AppendLog::Open(file, kLimitBytes, nullptr);
    if (!lines) return fail("social events: cannot open " + file.string() + ": " + std::strerror(errno));
    return std::unique_ptr<SocialEvents>(new SocialEvents(std::move(lines)));
}

SocialEvents::~SocialEvents() = default;

const std::filesystem::path& SocialEvents::File() const { return lines_->file(); }

std::string SocialEventLine(double time, std::string_view name, const EventParams& params) {
    Json p = Json::object();
    for (const auto& entry : params.Entries()) {
        const std::string& key = entry.first;
        // Each alternative is assigned as its own type, so an int becomes a number, a bool true or
        // false, and a text a string.
        std::visit([&p, &key](const auto& v) { p[key] = v; }, entry.second);
    }
    Json line = Json::object();
    line["time"] = time;
    line["name"] = std::string(name);
    line["params"] = std::move(p);
    // Invalid UTF-8 in a text is replaced rather than thrown on.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool SocialEvents::LogAppEvent(std::string_view name, const EventParams& params) {
    std::string line;
    try {
        line = SocialEventLine(WallClockSeconds(), name, params);
    } catch (const std::exception& e) {
        Log::Warning(std::string("social events: event '") + std::string(name) + "' not logged: " + e.what());
        return false;
    }
    line.push_back('\n');
    // One write per line: O_APPEND keeps lines whole even with two writers.
    if (!lines_->Append(line)) {
        if (!warned_) {
            warned_ = true;
            Log::Warning("social events: cannot write " + File().string() + ": " + std::strerror(errno));
        }
        return false;
    }
    ++written_;
    return true;
}

SocialEvents* SocialEvents::Shared() { return SharedSlot().get(); }

// The previous channel, if there was one, is destroyed here and its descriptor closed.
void SocialEvents::InstallShared(std::unique_ptr<SocialEvents> events) { SharedSlot() = std::move(events); }

// ---------------------------------------------------------------- reading back

SocialEventLog ReadSocialEventLog(const std::filesystem::path& file) {
    SocialEventLog log;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log.errors.push_back(file.string() + ": cannot be read");
        return log;
    }
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        // Blank lines are counted before they are skipped, so reported numbers match the file.
        ++lineNo;
        if (text.empty()) continue;
        auto bad = [&](const std::string& why) {
            log.errors.push_back(file.string() + ":" + std::to_string(lineNo) + ": " + why);
        };
        // With exceptions switched off, broken text such as a cut-off last line comes back as a
        // discarded value.
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            bad("not a JSON object");
            continue;
        }
        auto name = j.find("name");
        auto params = j.find("params");
        if (name == j.end() || !name->is_string()) {
            bad("/name: expected a text");
            continue;
        }
        if (params == j.end() || !params->is_object()) {
            bad("/params: expected an object");
            continue;
        }
        SocialEvent ev;
        ev.name = name->get<std::string>();
        // The time is optional: without a numeric one the event is kept with time 0.
        if (auto time = j.find("time"); time != j.end() && time->is_number()) ev.time = time->get<double>();
        bool ok = true;
        for (auto it = params->begin(); it != params->end(); ++it) {
            const Json& v = it.value();
            if (v.is_boolean()) {
                ev.params.Set(it.key(), v.get<bool>());
            } else if (v.is_number_integer()) {
                ev.params.Set(it.key(), v.get<int>());
            } else if (v.is_string()) {
                ev.params.Set(it.key(), v.get<std::string>());
            } else {
                // One unsupported value, such as 1.5, null or a nested object, rejects the whole
                // event, not just that parameter.
                bad("/params/" + it.key() + ": expected an integer, a boolean or a text");
                ok = false;
                break;
            }
        }
        if (ok) log.events.push_back(std::move(ev));
    }
    return log;
}

}  // namespace sw
