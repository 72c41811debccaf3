// The F3 overlay: frame time, the simulation's and the front end's share of it, draw calls and
// object counts, averaged over the last half second so the figures can be read.
#pragma once
#include <cstddef>

namespace pw {
class FrameTimings;
}

namespace pw::gl {

struct FrameStats {
    double frameMs = 0;     // whole frame, real time
    double simMs = 0;       // engine.frame: game code, physics, animation...
    double frontEndMs = 0;  // draw list, UI and overlay building (CPU, outside the GL driver)
    double drawListMs = 0;  // of which: the world turned into instanced batches
    double uiMs = 0;        // of which: the UI, touch controls, ads and overlay
    double submitMs = 0;    // GL calls and buffer swap (driver and, with software GL, drawing)
    int drawCalls3d = 0;
    int drawCallsUi = 0;
    std::size_t objects = 0;
    int renderers = 0;
    int culled = 0;
    std::size_t instances = 0;
    bool paused = false;
};

// Running averages over a window of frames.
class StatsAverager {
public:
    void add(const FrameStats& s);
    const FrameStats& average() const { return m_avg; }
    long frames() const { return m_total; }
    // Averages over the whole run, for the closing line of a timed run.
    FrameStats overall() const;

private:
    FrameStats m_sum{}, m_avg{}, m_all{};
    int m_count = 0;
    long m_total = 0;
};

// With `timings`, also each subsystem's mean CPU time over the last seconds and a graph of the
// frame times.
void drawOverlay(const FrameStats& s, float uiScale, const FrameTimings* timings = nullptr);

}  // namespace pw::gl
