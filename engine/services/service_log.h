// The record of every call the game makes to the outside-service stand-ins
// (ad network, attribution, analytics, URL opening): one JSON line per call in
// services.jsonl in the data folder, so a run can be audited afterwards.
//
//   {"time":1717000000.125,"service":"ads","call":"SetHasUserConsent","args":{"consent":false}}
//
// Secrets (SDK keys, tokens) are never passed to it. Past kLimitBytes the file
// moves to services.jsonl.1 (the one before is dropped) and a new one starts.
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/file_write.h"
#include "engine/services/social_events.h"

namespace sw {

class ServiceLog {
public:
    static constexpr const char* kFileName = "services.jsonl";
    static constexpr size_t kLimitBytes = 256 * 1024;

    static std::unique_ptr<ServiceLog> Open(const std::filesystem::path& dataDir, std::string* error);
    ~ServiceLog();
    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;

    void Record(std::string_view service, std::string_view call, const EventParams& args = {});
    const std::filesystem::path& File() const;

    // The run's log; calls before one is installed go nowhere.
    static ServiceLog* Shared();
    static void InstallShared(std::unique_ptr<ServiceLog> log);
    // Shorthand: records on the shared log when there is one.
    static void Note(std::string_view service, std::string_view call, const EventParams& args = {});

private:
    explicit ServiceLog(std::unique_ptr<AppendLog> lines) : lines_(std::move(lines)) {}
    std::unique_ptr<AppendLog> lines_;
    bool warned_ = false;
};

}  // namespace sw
