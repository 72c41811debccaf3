// Frame timings: each subsystem's time lands in its own slot, and the last seconds' window and
// its summary pick the right frames.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/frame_timing.h"

using namespace pw;

namespace {

void spin(double ms) {
    const auto until = FrameTimings::Clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (FrameTimings::Clock::now() < until) {
    }
}

// A physics-like service that takes 2 ms in each fixed step, and game code that takes 1 ms.
struct SlowStepService : EngineService {
    Subsystem subsystem() const override { return Subsystem::Physics; }
    void fixedStep(float) override { spin(2); }
};
struct SlowUpdate : Component {
    void update() override { spin(1); }
};
PW_COMPONENT(SlowUpdate)

FrameSample sample(float dt, float frameMs) {
    FrameSample s;
    s.dt = dt;
    s.frameMs = frameMs;
    s.ms[std::size_t(Subsystem::Game)] = frameMs;
    return s;
}

// A FrameTimings holding frames of the given steps and times.
struct Filled {
    FrameTimings t;
    explicit Filled(const std::vector<std::pair<float, float>>& frames) {
        for (auto [dt, ms] : frames) t.push(sample(dt, ms));
    }
};

}  // namespace

TEST(FrameTiming, EngineChargesEachSubsystemItsOwnTime) {
    Engine e;
    e.service<SlowStepService>();
    createObject("Slow")->add<SlowUpdate>();
    e.frame(0.02f);  // starts; one fixed step
    e.frame(0.02f);
    const FrameSample& s = e.timings().last();
    EXPECT_GE(s.ms[std::size_t(Subsystem::Physics)], 2.0f);
    EXPECT_GE(s.ms[std::size_t(Subsystem::Game)], 1.0f);
    EXPECT_LT(s.ms[std::size_t(Subsystem::Game)], s.ms[std::size_t(Subsystem::Physics)]);
    EXPECT_EQ(s.ms[std::size_t(Subsystem::FrontEnd)], 0.0f);  // headless: no front end
    EXPECT_FLOAT_EQ(s.dt, 0.02f);
    // The subsystems add up to the frame.
    EXPECT_NEAR(s.simMs(), s.frameMs, 0.05f);
    // A window's front end completes the newest frame.
    e.timings().addFrontEnd(4.0f, s.frameMs + 10.0f);
    EXPECT_FLOAT_EQ(e.timings().last().ms[std::size_t(Subsystem::FrontEnd)], 4.0f);
    EXPECT_GE(e.timings().last().frameMs, 13.0f);
    EXPECT_EQ(e.timings().size(), 2u);
}

TEST(FrameTiming, RecentWindowAndSummary) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> frames;  // (step s, frame ms), oldest first
        double seconds;
        int frames_;
        float median, worst, mean;
    };
    const Case cases[] = {
        {"empty", {}, 5, 0, 0, 0, 0},
        {"odd count", {{0.5f, 1}, {0.5f, 9}, {0.5f, 2}}, 5, 3, 2, 9, 4},
        {"even count takes the middle two", {{0.5f, 1}, {0.5f, 4}, {0.5f, 2}, {0.5f, 3}}, 5, 4, 2.5f, 4, 2.5f},
        {"only the frames covering the window", {{1, 100}, {1, 2}, {1, 4}}, 2, 2, 3, 4, 3},
        {"a window shorter than one frame still has it", {{1, 100}, {1, 7}}, 0.1, 1, 7, 7, 7},
    };
    for (const Case& c : cases) {
        Filled f(c.frames);
        const FrameTimings::Summary s = f.t.summary(c.seconds);
        EXPECT_EQ(s.frames, c.frames_) << c.what;
        EXPECT_FLOAT_EQ(s.medianFrameMs, c.median) << c.what;
        EXPECT_FLOAT_EQ(s.worstFrameMs, c.worst) << c.what;
        EXPECT_FLOAT_EQ(s.meanFrameMs, c.mean) << c.what;
        EXPECT_FLOAT_EQ(s.meanMs[std::size_t(Subsystem::Game)], c.mean) << c.what;
    }
}

TEST(FrameTiming, RingKeepsTheNewestFramesOldestFirst) {
    std::vector<std::pair<float, float>> frames;
    for (std::size_t i = 0; i < FrameTimings::kCapacity + 10; ++i) frames.push_back({0.001f, float(i)});
    Filled f(frames);
    EXPECT_EQ(f.t.size(), FrameTimings::kCapacity);
    std::vector<FrameSample> out;
    f.t.recent(1e9, out);
    ASSERT_EQ(out.size(), FrameTimings::kCapacity);
    EXPECT_EQ(out.front().frameMs, 10.0f);
    EXPECT_EQ(out.back().frameMs, float(FrameTimings::kCapacity + 9));
    EXPECT_EQ(f.t.last().frameMs, out.back().frameMs);
}
