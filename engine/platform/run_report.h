// The JSON summary of one run (`--report FILE`): frame timings, simulation and
// render apart, and draw calls. "frameMs" is the frame's CPU time on the game's
// thread (simulation + building and submitting the draw lists); the time spent
// inside the driver's draw calls is "driverDrawMs" and the time spent waiting
// for the GPU (raster work, present) is "gpuWaitMs", both apart. Other code adds its own sections (level results)
// through `section(name)`; they are written after the timings, in the order added.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sw {

class RunReport {
public:
    RunReport();
    // One frame: seconds spent simulating (everything but drawing), drawing on the
    // CPU, waiting for the GPU, and inside the driver's draw calls.
    void AddFrame(double simulationSeconds, double renderSeconds, int drawCalls, int triangles,
                  double gpuWaitSeconds = 0.0, double driverDrawSeconds = 0.0);
    // Facts about the run ("mode", "width", ...), written in the "run" object.
    void SetRunInfo(const std::string& key, nlohmann::ordered_json value);
    nlohmann::ordered_json& section(const std::string& name);

    // Frames added, kept or not.
    size_t frameCount() const { return frameCount_; }
    // Memory stays bounded however long a run lasts: up to kMaxKeptFrames
    // frames are kept; when that fills, every other frame is dropped and from
    // then on only every 2nd (4th, ...) frame is kept, so the summaries come
    // from an even sample of the whole run (about 6 MiB at most).
    static constexpr size_t kMaxKeptFrames = size_t{1} << 18;
    size_t keptFrames() const { return frames_.size(); }
    nlohmann::ordered_json ToJson() const;
    // The timing series of frames [begin, end) (clamped to the frames recorded),
    // shaped like ToJson()'s "timings"; e.g. one level of a run.
    nlohmann::ordered_json Timings(size_t begin, size_t end) const;
    // False (with a reason naming the file) when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

    struct Summary {
        double median = 0.0, p95 = 0.0, p99 = 0.0, max = 0.0, mean = 0.0;
    };
    // Nearest-rank percentiles; an empty series summarises to zeros.
    static Summary Summarise(std::vector<double> values);

private:
    struct Frame {
        float simulation, render, gpuWait, driverDraw;
        int drawCalls, triangles;
    };
    std::vector<Frame> frames_;
    size_t frameCount_ = 0;
    size_t stride_ = 1;  // every stride-th frame is kept
    nlohmann::ordered_json run_;
    nlohmann::ordered_json sections_;
};

}  // namespace sw
