// The social SDK's app-event channel, as a local stand-in. Every event is
// appended as one JSON line to social_events.jsonl in the data folder:
//
//   {"time":1717000000.125,"name":"levelStarted","params":{"levelId":0,"realId":"a1_l1","isSpecial":false}}
//
// Parameters keep the order they were added in; integers, booleans and texts
// keep their JSON types. Each line goes out in a single write() on an O_APPEND
// descriptor, so a killed game leaves at most one partial last line;
// ReadSocialEventLog reports such a line and skips it. A line the disk takes
// only in part is cut off again. Past kLimitBytes the file moves to
// social_events.jsonl.1 (the one before is dropped) and a new one starts.
//
//   auto events = sw::SocialEvents::Open(dataDir, &error);
//   sw::SocialEvents::InstallShared(std::move(events));      // the game's channel
//   sw::SocialEvents::Shared()->LogAppEvent("simpleUpgrade", sw::EventParams().Set("level", 2));
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/file_write.h"

namespace sw {

// An ordered parameter map from keys to integers, booleans or texts.
class EventParams {
public:
    using Value = std::variant<int, bool, std::string>;

    // Setting a key again replaces its value and keeps its place.
    EventParams& Set(std::string_view key, int value) { return Put(key, Value(value)); }
    EventParams& Set(std::string_view key, bool value) { return Put(key, Value(value)); }
    EventParams& Set(std::string_view key, std::string_view value) { return Put(key, Value(std::string(value))); }
    EventParams& Set(std::string_view key, const char* value) { return Set(key, std::string_view(value)); }
    EventParams& Set(std::string_view key, const std::string& value) { return Set(key, std::string_view(value)); }

    const Value* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, Value>>& Entries() const { return entries_; }
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    bool operator==(const EventParams& other) const { return entries_ == other.entries_; }

private:
    EventParams& Put(std::string_view key, Value value);
    std::vector<std::pair<std::string, Value>> entries_;
};

struct SocialEvent {
    double time = 0.0;  // seconds since the Unix epoch, wall clock
    std::string name;
    EventParams params;
};

class SocialEvents {
public:
    static constexpr const char* kFileName = "social_events.jsonl";
    static constexpr size_t kLimitBytes = 256 * 1024;

    // Opens dataDir/social_events.jsonl for appending, creating the folder and
    // the file when missing. Null (and *error set) when that fails.
    static std::unique_ptr<SocialEvents> Open(const std::filesystem::path& dataDir, std::string* error);
    ~SocialEvents();
    SocialEvents(const SocialEvents&) = delete;
    SocialEvents& operator=(const SocialEvents&) = delete;

    // The SDK's start-up call (no callbacks). Events logged before it are kept
    // all the same: the stand-in has nothing to wait for.
    void Initialize() { initialized_ = true; }
    bool IsInitialized() const { return initialized_; }

    // Appends one event. False when the line could not be written (a warning
    // names the file, once per channel); never throws.
    bool LogAppEvent(std::string_view name, const EventParams& params);

    const std::filesystem::path& File() const;
    int64_t Written() const { return written_; }

    // The game's channel: null until the platform (or a test) installs one.
    static SocialEvents* Shared();
    static void InstallShared(std::unique_ptr<SocialEvents> events);

private:
    explicit SocialEvents(std::unique_ptr<AppendLog> lines) : lines_(std::move(lines)) {}

    std::unique_ptr<AppendLog> lines_;
    int64_t written_ = 0;
    bool initialized_ = false;
    bool warned_ = false;
};

// One event as its JSON line (without the newline); exposed for tests and tools.
std::string SocialEventLine(double time, std::string_view name, const EventParams& params);

struct SocialEventLog {
    std::vector<SocialEvent> events;
    std::vector<std::string> errors;  // "file:line: what is wrong"
};

// Reads a log back. A missing file gives an empty log and one error; a line
// that is not a valid event is reported with its line number and skipped.
SocialEventLog ReadSocialEventLog(const std::filesystem::path& file);

}  // namespace sw
