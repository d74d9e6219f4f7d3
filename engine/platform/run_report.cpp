#include "engine/platform/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "engine/core/file_write.h"

namespace sw {

RunReport::RunReport() : run_(nlohmann::ordered_json::object()), sections_(nlohmann::ordered_json::object()) {
    frames_.reserve(4096);
}

void RunReport::AddFrame(double simulationSeconds, double renderSeconds, int drawCalls, int triangles,
                         double gpuWaitSeconds, double driverDrawSeconds) {
    if (frameCount_++ % stride_ != 0) return;
    if (frames_.size() == kMaxKeptFrames) {
        // Full: keep every other frame kept so far, and from now on every
        // frame of the doubled stride.
        for (size_t i = 0; i < frames_.size() / 2; ++i) frames_[i] = frames_[2 * i];
        frames_.resize(frames_.size() / 2);
        stride_ *= 2;
        if ((frameCount_ - 1) % stride_ != 0) return;
    }
    frames_.push_back({static_cast<float>(simulationSeconds), static_cast<float>(renderSeconds),
                       static_cast<float>(gpuWaitSeconds), static_cast<float>(driverDrawSeconds), drawCalls,
                       triangles});
}

void RunReport::SetRunInfo(const std::string& key, nlohmann::ordered_json value) { run_[key] = std::move(value); }

// A new name is added with a null value for the caller to fill. ordered_json keeps its members in
// a vector, so adding another section can move them: don't hold the reference across that.
nlohmann::ordered_json& RunReport::section(const std::string& name) { return sections_[name]; }

RunReport::Summary RunReport::Summarise(std::vector<double> v) {
    Summary s;
    // v.back() and the division by the size below need at least one value.
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto rank = [&](double p) {
        // Ranks count from 1, hence the i - 1 below: with 10 values p95 gives ceil(9.5) = 10,
        // index 9, and the median gives 5, index 4.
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
    end = std::min(end, frameCount_);
    begin = std::min(begin, end);
    // The kept frames of [begin, end): frame f is kept at f / stride when f is a multiple of it.
    const size_t first = std::min(frames_.size(), (begin + stride_ - 1) / stride_);
    const size_t last = std::min(frames_.size(), (end + stride_ - 1) / stride_);
    auto slice = [&](double (*field)(const Frame&)) {
        std::vector<double> v;
        v.reserve(last - first);
        for (size_t i = first; i < last; ++i) v.push_back(field(frames_[i]));
        return v;
    };
    const auto total = slice([](const Frame& f) { return double(f.simulation) + double(f.render); });
    const auto simulation = slice([](const Frame& f) { return double(f.simulation); });
    const auto render = slice([](const Frame& f) { return double(f.render); });
    const auto driverDraw = slice([](const Frame& f) { return double(f.driverDraw); });
    const auto gpuWait = slice([](const Frame& f) { return double(f.gpuWait); });
    const auto drawCalls = slice([](const Frame& f) { return double(f.drawCalls); });
    const auto triangles = slice([](const Frame& f) { return double(f.triangles); });
    auto ms = [&](const std::vector<double>& v) {
        Summary s = Summarise(v);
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
        Summary s = Summarise(v);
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
    t["frameMs"] = ms(total);
    t["simulationMs"] = ms(simulation);
    t["renderMs"] = ms(render);
    t["driverDrawMs"] = ms(driverDraw);
    t["gpuWaitMs"] = ms(gpuWait);
    t["drawCallsPerFrame"] = count(drawCalls);
    t["trianglesPerFrame"] = count(triangles);
    return t;
}

nlohmann::ordered_json RunReport::ToJson() const {
    nlohmann::ordered_json j;
    j["run"] = run_;
    j["timings"] = Timings(0, frameCount_);
    for (auto it = sections_.begin(); it != sections_.end(); ++it) j[it.key()] = it.value();
    return j;
}

bool RunReport::Write(const std::string& path, std::string& error) const {
    return ReplaceFile(path, ToJson().dump(2) + "\n", &error);
}

}  // namespace sw
