// Where each frame's CPU time goes, per subsystem, read from the monotonic clock. Timing only:
// no game rule reads these figures, so a run repeats exactly whatever they say. The engine fills
// one sample per frame; a window's front end adds its own share; the F3 overlay and the
// benchmark mode read the last seconds of samples.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pw {

enum class Subsystem : std::uint8_t { Physics, Navigation, Animation, Game, Ui, FrontEnd };
inline constexpr std::size_t kSubsystemCount = 6;
// "physics", "navigation", "animation", "game", "UI", "front end".
const char* subsystemName(Subsystem s);
// The short key of a subsystem in JSON: "physics", "navigation", "animation", "game", "ui", "frontEnd".
const char* subsystemKey(Subsystem s);

struct FrameSample {
    float dt = 0;       // the frame's real-time step, seconds
    float frameMs = 0;  // the whole frame: the engine's and, in a window, the front end's and GL's
    std::array<float, kSubsystemCount> ms{};
    float simMs() const;  // every subsystem but the front end
};

class FrameTimings {
public:
    using Clock = std::chrono::steady_clock;
    // Frames kept: over 14 s at 144 frames a second.
    static constexpr std::size_t kCapacity = 2048;

    struct Summary {
        int frames = 0;
        double seconds = 0;  // real time the frames cover
        float meanFrameMs = 0, medianFrameMs = 0, worstFrameMs = 0;
        std::array<float, kSubsystemCount> meanMs{};
    };

    // The engine's side: a frame starts, its time is charged to one subsystem at a time, and the
    // frame's sample is filed when it ends.
    void beginFrame(float dt);
    // Charges the time since the last switch to the subsystem that was running and runs `s` from
    // now. Reads the clock only when the subsystem changes.
    void switchTo(Subsystem s) {
        if (s == m_running) return;
        const Clock::time_point now = Clock::now();
        m_open.ms[std::size_t(m_running)] += std::chrono::duration<float, std::milli>(now - m_mark).count();
        m_mark = now;
        m_running = s;
    }
    void endFrame();
    // Files a finished sample as the newest (endFrame does; so can code that has its own figures).
    void push(const FrameSample& s);
    // A window's front end completes the newest sample with its own CPU time and the whole frame's.
    void addFrontEnd(float frontEndMs, float wholeFrameMs);

    std::size_t size() const { return m_count; }
    // The newest sample (all zero before the first frame).
    const FrameSample& last() const;
    // The samples that cover the last `seconds` of real time, oldest first.
    void recent(double seconds, std::vector<FrameSample>& out) const;
    Summary summary(double seconds) const;
    static Summary summarise(const std::vector<FrameSample>& samples);

private:
    std::array<FrameSample, kCapacity> m_ring{};
    std::size_t m_next = 0, m_count = 0;
    FrameSample m_open{};
    Clock::time_point m_mark{}, m_start{};
    Subsystem m_running = Subsystem::Game;
};

// Charges a block to a subsystem and goes back to the one before it.
class SubsystemScope {
public:
    SubsystemScope(FrameTimings& t, Subsystem s, Subsystem back) : m_t(t), m_back(back) { t.switchTo(s); }
    ~SubsystemScope() { m_t.switchTo(m_back); }
    SubsystemScope(const SubsystemScope&) = delete;
    SubsystemScope& operator=(const SubsystemScope&) = delete;

private:
    FrameTimings& m_t;
    Subsystem m_back;
};

}  // namespace pw
