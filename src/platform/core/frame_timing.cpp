/*
 * Splits each frame's time among subsystems and keeps the newest samples in a ring. beginFrame
 * opens a sample, switchTo charges the time since the last mark to the subsystem that was running,
 * and endFrame charges the remainder and files the sample. addFrontEnd amends the newest filed
 * sample, so it has to follow that frame's endFrame and precede the next. Readers walk the ring
 * back from m_next.
 */
#include "platform/core/frame_timing.h"

#include <algorithm>

namespace pw {

const char* subsystemName(Subsystem s) {
    switch (s) {
        case Subsystem::Physics: return "physics";
        case Subsystem::Navigation: return "navigation";
        case Subsystem::Animation: return "animation";
        case Subsystem::Game: return "game";
        case Subsystem::Ui: return "UI";
        case Subsystem::FrontEnd: return "front end";
    }
    return "?";
}

const char* subsystemKey(Subsystem s) {
    switch (s) {
        case Subsystem::Physics: return "physics";
        case Subsystem::Navigation: return "navigation";
        case Subsystem::Animation: return "animation";
        case Subsystem::Game: return "game";
        case Subsystem::Ui: return "ui";
        case Subsystem::FrontEnd: return "frontEnd";
    }
    return "?";
}

float FrameSample::simMs() const {
    float sum = 0;
    for (std::size_t i = 0; i < kSubsystemCount; ++i)
        if (i != std::size_t(Subsystem::FrontEnd)) sum += ms[i];
    return sum;
}

void FrameTimings::beginFrame(float dt) {
    m_open = {};
    m_open.dt = dt;
    m_running = Subsystem::Game;
    // Both marks share one clock reading: m_mark moves at each switch while m_start stays, so the
    // shares add up to the whole frame, rounding aside.
    m_start = m_mark = Clock::now();
}

void FrameTimings::endFrame() {
    const Clock::time_point now = Clock::now();
    m_open.ms[std::size_t(m_running)] += std::chrono::duration<float, std::milli>(now - m_mark).count();
    m_open.frameMs = std::chrono::duration<float, std::milli>(now - m_start).count();
    m_mark = now;
    push(m_open);
}

// m_next is the slot to write next, which holds the oldest sample once the ring is full. The
// 2049th sample lands in slot 0 again, and m_count stays at 2048.
void FrameTimings::push(const FrameSample& s) {
    m_ring[m_next] = s;
    m_next = (m_next + 1) % kCapacity;
    m_count = std::min(m_count + 1, kCapacity);
}

void FrameTimings::addFrontEnd(float frontEndMs, float wholeFrameMs) {
    if (m_count == 0) return;
    // Adding kCapacity before subtracting keeps the unsigned index from going below zero: with
    // m_next at 0 the newest slot is 2047.
    FrameSample& s = m_ring[(m_next + kCapacity - 1) % kCapacity];
    s.ms[std::size_t(Subsystem::FrontEnd)] += frontEndMs;
    s.frameMs = std::max(s.frameMs, wholeFrameMs);
}

const FrameSample& FrameTimings::last() const {
    static const FrameSample none{};
    return m_count == 0 ? none : m_ring[(m_next + kCapacity - 1) % kCapacity];
}

void FrameTimings::recent(double seconds, std::vector<FrameSample>& out) const {
    out.clear();
    // Walk back from the newest until the frames cover `seconds`, then give them oldest first.
    double covered = 0;
    std::size_t n = 0;
    // The frame that crosses the limit is included whole: with steps of 0.4 s, asking for 1 s
    // gives three frames covering 1.2 s.
    while (n < m_count && covered < seconds) {
        covered += m_ring[(m_next + kCapacity - 1 - n) % kCapacity].dt;
        ++n;
    }
    out.reserve(n);
    for (std::size_t i = n; i-- > 0;) out.push_back(m_ring[(m_next + kCapacity - 1 - i) % kCapacity]);
}

FrameTimings::Summary FrameTimings::summary(double seconds) const {
    std::vector<FrameSample> samples;
    recent(seconds, samples);
    return summarise(samples);
}

FrameTimings::Summary FrameTimings::summarise(const std::vector<FrameSample>& samples) {
    Summary s;
    if (samples.empty()) return s;
    s.frames = int(samples.size());
    std::vector<float> frames;
    frames.reserve(samples.size());
    double total = 0;
    std::array<double, kSubsystemCount> sums{};
    for (const FrameSample& f : samples) {
        s.seconds += f.dt;
        frames.push_back(f.frameMs);
        total += f.frameMs;
        for (std::size_t i = 0; i < kSubsystemCount; ++i) sums[i] += f.ms[i];
    }
    const double n = double(samples.size());
    s.meanFrameMs = float(total / n);
    for (std::size_t i = 0; i < kSubsystemCount; ++i) s.meanMs[i] = float(sums[i] / n);
    // The median of an even count is the mean of the middle two.
    const std::size_t mid = frames.size() / 2;
    std::nth_element(frames.begin(), frames.begin() + std::ptrdiff_t(mid), frames.end());
    s.medianFrameMs = frames[mid];
    // After nth_element nothing before mid is larger than frames[mid], so the lower middle value
    // is the maximum of that front part. For 4, 1, 3, 2 mid is 2, the values are 3 and 2, and the
    // median is 2.5.
    if (frames.size() % 2 == 0) s.medianFrameMs = (s.medianFrameMs + *std::max_element(frames.begin(), frames.begin() + std::ptrdiff_t(mid))) / 2;
    s.worstFrameMs = *std::max_element(frames.begin(), frames.end());
    return s;
}

}  // namespace pw
