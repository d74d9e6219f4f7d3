#include "engine/platform/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "engine/core/file_write.h"

namespace sw {

RunReport::RunReport() : run_(nlohmann::ordered_json::object()), sections_(nlohmann::ordered_json::object()) {
    simulation_.reserve(4096);
    render_.reserve(4096);
    gpuWait_.reserve(4096);
    driverDraw_.reserve(4096);
    total_.reserve(4096);
    drawCalls_.reserve(4096);
    triangles_.reserve(4096);
}

void RunReport::AddFrame(double simulationSeconds, double renderSeconds, int drawCalls, int triangles,
                         double gpuWaitSeconds, double driverDrawSeconds) {
    simulation_.push_back(simulationSeconds);
    render_.push_back(renderSeconds);
    gpuWait_.push_back(gpuWaitSeconds);
    driverDraw_.push_back(driverDrawSeconds);
    total_.push_back(simulationSeconds + renderSeconds);
    drawCalls_.push_back(drawCalls);
    triangles_.push_back(triangles);
}

void RunReport::SetRunInfo(const std::string& key, nlohmann::ordered_json value) { run_[key] = std::move(value); }

nlohmann::ordered_json& RunReport::section(const std::string& name) { return sections_[name]; }

RunReport::Summary RunReport::Summarise(std::vector<double> v) {
    Summary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto rank = [&](double p) {
        size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
        return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
    };
    s.median = rank(0.5);
    s.p95 = rank(0.95);
    s.p99 = rank(0.99);
    s.max = v.back();
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    return s;
}

nlohmann::ordered_json RunReport::Timings(size_t begin, size_t end) const {
    using nlohmann::ordered_json;
    end = std::min(end, simulation_.size());
    begin = std::min(begin, end);
    auto slice = [&](const std::vector<double>& v) {
        return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(begin),
                                   v.begin() + static_cast<std::ptrdiff_t>(end));
    };
    auto ms = [&](const std::vector<double>& v) {
        Summary s = Summarise(slice(v));
        auto r3 = [](double x) { return std::round(x * 1e6) / 1e3; };  // seconds -> ms, 3 decimals
        ordered_json j;
        j["median"] = r3(s.median);
        j["p95"] = r3(s.p95);
        j["p99"] = r3(s.p99);
        j["max"] = r3(s.max);
        j["mean"] = r3(s.mean);
        return j;
    };
    auto count = [&](const std::vector<double>& v) {
        Summary s = Summarise(slice(v));
        ordered_json j;
        j["median"] = s.median;
        j["p95"] = s.p95;
        j["p99"] = s.p99;
        j["max"] = s.max;
        j["mean"] = std::round(s.mean * 10.0) / 10.0;
        return j;
    };
    ordered_json t;
    t["frames"] = end - begin;
    t["frameMs"] = ms(total_);
    t["simulationMs"] = ms(simulation_);
    t["renderMs"] = ms(render_);
    t["driverDrawMs"] = ms(driverDraw_);
    t["gpuWaitMs"] = ms(gpuWait_);
    t["drawCallsPerFrame"] = count(drawCalls_);
    t["trianglesPerFrame"] = count(triangles_);
    return t;
}

nlohmann::ordered_json RunReport::ToJson() const {
    nlohmann::ordered_json j;
    j["run"] = run_;
    j["timings"] = Timings(0, simulation_.size());
    for (auto it = sections_.begin(); it != sections_.end(); ++it) j[it.key()] = it.value();
    return j;
}

bool RunReport::Write(const std::string& path, std::string& error) const {
    return ReplaceFile(path, ToJson().dump(2) + "\n", &error);
}

}  // namespace sw
