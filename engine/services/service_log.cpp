#include "engine/services/service_log.h"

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
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::path file = dataDir / kFileName;
    std::unique_ptr<AppendLog> lines = AppendLog::Open(file, kLimitBytes, nullptr);
    if (!lines) {
        if (error) *error = "cannot open service log " + file.string();
        return nullptr;
    }
    return std::unique_ptr<ServiceLog>(new ServiceLog(std::move(lines)));
}

ServiceLog::~ServiceLog() = default;

const std::filesystem::path& ServiceLog::File() const { return lines_->file(); }

void ServiceLog::Record(std::string_view service, std::string_view call, const EventParams& args) {
    nlohmann::ordered_json j;
    j["time"] = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    j["service"] = std::string(service);
    j["call"] = std::string(call);
    nlohmann::ordered_json a = nlohmann::ordered_json::object();
    for (const auto& entry : args.Entries()) {
        const std::string& key = entry.first;
        std::visit([&a, &key](const auto& x) { a[key] = x; }, entry.second);
    }
    j["args"] = a;
    std::string line = j.dump() + "\n";
    if (!lines_->Append(line) && !warned_) {
        warned_ = true;
        Log::Warning("cannot write to service log " + File().string());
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
