/*
 * Appends one JSON line per recorded call to a file that is opened once and held by its
 * descriptor. Open hands back an owning pointer, InstallShared moves it into a single process-wide
 * slot, and Note forwards to whatever sits there, dropping the call while the slot is empty.
 */
#include "engine/services/service_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace sw {
namespace {
std::unique_ptr<ServiceLog>& SharedSlot() {
    static std::unique_ptr<ServiceLog> log;
    return log;
}
}  // namespace

std::unique_ptr<ServiceLog> ServiceLog::Open(const std::filesystem::path& dataDir, std::string* error) {
    std::error_code ec;
    // The error code is not looked at: if the folder is still missing, the open below fails and
    // reports it.
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::path file = dataDir / kFileName;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open service log " + file.string();
        return nullptr;
    }
    return std::unique_ptr<ServiceLog>(new ServiceLog(file, fd));
}

ServiceLog::~ServiceLog() {
    if (fd_ >= 0) ::close(fd_);
}

void ServiceLog::Record(std::string_view service, std::string_view call, const EventParams& args) {
    nlohmann::ordered_json j;
    j["time"] = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    j["service"] = std::string(service);
    j["call"] = std::string(call);
    // Starts as an object so that a call without arguments writes {} and not null.
    nlohmann::ordered_json a = nlohmann::ordered_json::object();
    for (const auto& entry : args.Entries()) {
        const std::string& key = entry.first;
        std::visit([&a, &key](const auto& x) { a[key] = x; }, entry.second);
    }
    j["args"] = a;
    std::string line = j.dump() + "\n";
    ssize_t n = ::write(fd_, line.data(), line.size());
    if (n != static_cast<ssize_t>(line.size()) && !warned_) {
        warned_ = true;
        Log::Warning("cannot write to service log " + file_.string());
    }
}

ServiceLog* ServiceLog::Shared() { return SharedSlot().get(); }
// Replacing a log destroys the old one, which closes its descriptor and leaves earlier Shared()
// pointers dangling.
void ServiceLog::InstallShared(std::unique_ptr<ServiceLog> log) { SharedSlot() = std::move(log); }
void ServiceLog::Note(std::string_view service, std::string_view call, const EventParams& args) {
    if (ServiceLog* l = Shared()) l->Record(service, call, args);
}

}  // namespace sw
