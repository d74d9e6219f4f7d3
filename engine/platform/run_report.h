// The JSON summary of one run (`--report FILE`): frame timings, simulation and
// render apart, and draw calls. Other code adds its own sections (level results)
// through `section(name)`; they are written after the timings, in the order added.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sw {

class RunReport {
public:
    RunReport();
    // One frame: seconds spent simulating (everything but drawing) and drawing.
    void AddFrame(double simulationSeconds, double renderSeconds, int drawCalls, int triangles);
    // Facts about the run ("mode", "width", ...), written in the "run" object.
    void SetRunInfo(const std::string& key, nlohmann::ordered_json value);
    nlohmann::ordered_json& section(const std::string& name);

    size_t frameCount() const { return simulation_.size(); }
    nlohmann::ordered_json ToJson() const;
    // False (with a reason naming the file) when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

    struct Summary {
        double median = 0.0, p95 = 0.0, p99 = 0.0, max = 0.0, mean = 0.0;
    };
    // Nearest-rank percentiles; an empty series summarises to zeros.
    static Summary Summarise(std::vector<double> values);

private:
    std::vector<double> simulation_, render_, total_;
    std::vector<double> drawCalls_, triangles_;
    nlohmann::ordered_json run_;
    nlohmann::ordered_json sections_;
};

}  // namespace sw
