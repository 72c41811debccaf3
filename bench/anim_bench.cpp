// State machines against bare arrays, in the same run:
//   300 animators with 4 layers and 10 parameters each: per frame every parameter is written
//   through a handle resolved once (Animator::param, as game code that sets a parameter every
//   frame does) and the animation service advances them all once. Goal: at most 2x the same
//   number of bare parameter writes and clip-time updates in a flat array.
//   The same frame with the parameters written by id is measured too, for comparison.
//   The goal is not met (about 10-13x): the baseline copies the ten values with a few vector
//   moves and updates the four clip times vectorised, while each handle write is a checked call
//   (is the animator there, still on the same controller, of the kind asked?), and each layer
//   step reads its state's speed parameter, checks for events, tests its transitions and, in the
//   frames spent blending (about half of them here), runs a second clip.
// Prints the ratios. PAWPRINT_BENCH_SMOKE=1 keeps the runs minimal.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/anim/animation_service.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace {

constexpr int kMachines = 300;
constexpr int kLayers = 4;
constexpr int kParams = 10;
constexpr int kValueFrames = 64;  // parameter values repeat every 64 frames
constexpr float kDt = 1.0f / 60;

using Clock = std::chrono::steady_clock;

// Parameters: f0..f3 (Float), i0 i1 (Int), b0 b1 (Bool), t0 t1 (Trigger). Each layer cycles
// through four states by a float, an int and a bool, an exit time and a trigger.
std::string controllerText() {
    std::string layers;
    for (int l = 0; l < kLayers; ++l) {
        std::string f = "f" + std::to_string(l);
        std::string i = "i" + std::to_string(l % 2);
        std::string b = "b" + std::to_string(l % 2);
        std::string t = "t" + std::to_string(l % 2);
        if (l) layers += ",";
        layers += R"({"name": "L)" + std::to_string(l) + R"(", "weight": 1, "states": [
            {"name": "s0", "length": 1.0, "loop": true},
            {"name": "s1", "length": 0.8, "loop": true, "speedParameter": ")" + f + R"("},
            {"name": "s2", "length": 0.6},
            {"name": "s3", "length": 1.2, "loop": true}],
          "transitions": [
            {"from": "s0", "to": "s1", "conditions": [{"param": ")" + f + R"(", "mode": "Greater", "threshold": 0.5}], "duration": 0.2},
            {"from": "s1", "to": "s0", "conditions": [{"param": ")" + f + R"(", "mode": "Less", "threshold": 0.3}], "duration": 0.2},
            {"from": "s1", "to": "s2", "conditions": [{"param": ")" + b + R"(", "mode": "If"}, {"param": ")" + i + R"(", "mode": "Equals", "threshold": 1}], "duration": 0.1},
            {"from": "s2", "to": "s3", "hasExitTime": true, "exitTime": 0.9, "duration": 0.1},
            {"from": "s3", "to": "s0", "conditions": [{"param": ")" + t + R"(", "mode": "If"}], "duration": 0.1}]})";
    }
    return R"({"parameters": [
        {"name": "f0", "type": "Float"}, {"name": "f1", "type": "Float"}, {"name": "f2", "type": "Float"},
        {"name": "f3", "type": "Float"}, {"name": "i0", "type": "Int"}, {"name": "i1", "type": "Int"},
        {"name": "b0", "type": "Bool"}, {"name": "b1", "type": "Bool"},
        {"name": "t0", "type": "Trigger"}, {"name": "t1", "type": "Trigger"}],
      "layers": [)" + layers + "]}";
}

// The values written each frame: floats sweep, ints, bools and triggers change now and then.
struct Values {
    std::array<std::array<float, kParams>, kValueFrames> v{};
    Values() {
        for (int fr = 0; fr < kValueFrames; ++fr)
            for (int p = 0; p < kParams; ++p) {
                float phase = float(fr) / kValueFrames * 6.2831853f + float(p);
                if (p < 4) v[std::size_t(fr)][std::size_t(p)] = 0.5f + 0.5f * std::sin(phase);
                else if (p < 6) v[std::size_t(fr)][std::size_t(p)] = float((fr / 16 + p) % 2);
                else if (p < 8) v[std::size_t(fr)][std::size_t(p)] = float((fr / 8 + p) % 2);
                else v[std::size_t(fr)][std::size_t(p)] = (fr % 32 == p) ? 1.0f : 0.0f;
            }
    }
};
const Values g_values;

struct Figures {
    double animNs = 0, writesNs = 0, byIdNs = 0, byIdWritesNs = 0, flatNs = 0;
};
Figures g_figures;

const char* const kNames[kParams] = {"f0", "f1", "f2", "f3", "i0", "i1", "b0", "b1", "t0", "t1"};

// 300 animated objects on one controller; none (and the benchmark skipped) when it does not load.
struct Machines {
    std::vector<pw::Animator*> animators;
    explicit Machines(benchmark::State& state) {
        std::vector<pw::LoadError> errors;
        auto ctl = pw::AnimatorController::fromJson(pw::Json::parse(controllerText()), "bench.json", "bench", errors);
        if (!ctl) {
            state.SkipWithError(errors.empty() ? "controller did not load" : errors.front().text().c_str());
            return;
        }
        pw::Asset<pw::AnimatorController> asset("bench", ctl);
        for (int m = 0; m < kMachines; ++m) {
            auto* a = pw::createObject("M" + std::to_string(m))->add<pw::Animator>();
            a->controller = asset;
            a->ensureBound();
            animators.push_back(a);
        }
    }
};

// One frame as game code drives it: `write(animator index, values)` sets the ten parameters,
// then the service advances. Times the whole frame and the writes alone.
template <class Write>
void runFrames(benchmark::State& state, pw::AnimationService& service, Write&& write, double& frameNs,
               double& writesNs) {
    long frame = 0;
    double total = 0, writes = 0;
    for (auto _ : state) {
        const auto& v = g_values.v[std::size_t(frame++ % kValueFrames)];
        auto t0 = Clock::now();
        for (int m = 0; m < kMachines; ++m) write(m, v);
        auto tw = Clock::now();
        service.animate(kDt);
        auto t1 = Clock::now();
        writes += std::chrono::duration<double, std::nano>(tw - t0).count();
        total += std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    frameNs = total / double(state.iterations());
    writesNs = writes / double(state.iterations());
    state.counters["ns_per_frame"] = frameNs;
    state.counters["writes_ns"] = writesNs;
}

void BM_StateMachines(benchmark::State& state) {
    pw::log::setQuiet(true);
    pw::Engine engine;
    Machines machines(state);
    if (machines.animators.empty()) return;
    // Resolved once, as a component does in start().
    std::vector<pw::Animator::ParamRef> refs;
    for (pw::Animator* a : machines.animators)
        for (const char* name : kNames) refs.push_back(a->param(name));
    auto& service = engine.service<pw::AnimationService>();
    runFrames(
        state, service,
        [&](int m, const std::array<float, kParams>& v) {
            pw::Animator::ParamRef* p = refs.data() + std::size_t(m) * kParams;
            for (int k = 0; k < 4; ++k) p[k].setFloat(v[std::size_t(k)]);
            p[4].setInteger(int(v[4]));
            p[5].setInteger(int(v[5]));
            p[6].setBool(v[6] != 0);
            p[7].setBool(v[7] != 0);
            // Ten writes as in the baseline: a trigger is fired now and then, withdrawn otherwise.
            v[8] != 0 ? p[8].setTrigger() : p[8].resetTrigger();
            v[9] != 0 ? p[9].setTrigger() : p[9].resetTrigger();
        },
        g_figures.animNs, g_figures.writesNs);
}

void BM_StateMachinesById(benchmark::State& state) {
    pw::log::setQuiet(true);
    pw::Engine engine;
    Machines machines(state);
    if (machines.animators.empty()) return;
    int ids[kParams];
    for (int p = 0; p < kParams; ++p) ids[p] = pw::Animator::stringToHash(kNames[p]);
    auto& service = engine.service<pw::AnimationService>();
    runFrames(
        state, service,
        [&](int m, const std::array<float, kParams>& v) {
            pw::Animator* a = machines.animators[std::size_t(m)];
            for (int p = 0; p < 4; ++p) a->setFloat(ids[p], v[std::size_t(p)]);
            a->setInteger(ids[4], int(v[4]));
            a->setInteger(ids[5], int(v[5]));
            a->setBool(ids[6], v[6] != 0);
            a->setBool(ids[7], v[7] != 0);
            v[8] != 0 ? a->setTrigger(ids[8]) : a->resetTrigger(ids[8]);
            v[9] != 0 ? a->setTrigger(ids[9]) : a->resetTrigger(ids[9]);
        },
        g_figures.byIdNs, g_figures.byIdWritesNs);
}

// The baseline: the same writes into one flat array and one clip-time update per layer.
void BM_FlatArrays(benchmark::State& state) {
    std::vector<float> params(kMachines * kParams, 0.0f);
    std::vector<float> times(kMachines * kLayers, 0.0f), speeds(kMachines * kLayers), lengths(kMachines * kLayers);
    for (int i = 0; i < kMachines * kLayers; ++i) {
        speeds[std::size_t(i)] = 0.8f + 0.1f * float(i % 5);
        lengths[std::size_t(i)] = 0.6f + 0.2f * float(i % 4);
    }
    long frame = 0;
    double total = 0;
    for (auto _ : state) {
        const auto& v = g_values.v[std::size_t(frame++ % kValueFrames)];
        auto t0 = Clock::now();
        for (int m = 0; m < kMachines; ++m) {
            float* p = params.data() + m * kParams;
            for (int k = 0; k < kParams; ++k) p[k] = v[std::size_t(k)];
            for (int l = 0; l < kLayers; ++l) {
                std::size_t i = std::size_t(m * kLayers + l);
                float t = times[i] + kDt * speeds[i];
                if (t >= lengths[i]) t -= lengths[i];
                times[i] = t;
            }
        }
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        total += std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(times.data());
    g_figures.flatNs = total / double(state.iterations());
    state.counters["ns_per_frame"] = g_figures.flatNs;
}

BENCHMARK(BM_StateMachines)->UseManualTime();
BENCHMARK(BM_StateMachinesById)->UseManualTime();
BENCHMARK(BM_FlatArrays)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_figures.animNs > 0 && g_figures.flatNs > 0) {
        double ratio = g_figures.animNs / g_figures.flatNs;
        std::printf("anim: %d state machines (%d layers, %d parameters) per frame %.0f ns (parameter writes %.0f, "
                    "advance %.0f), flat arrays %.0f ns, ratio %.2f (goal <= 2.00)\n",
                    kMachines, kLayers, kParams, g_figures.animNs, g_figures.writesNs,
                    g_figures.animNs - g_figures.writesNs, g_figures.flatNs, ratio);
    }
    if (g_figures.byIdNs > 0 && g_figures.flatNs > 0) {
        std::printf("anim: the same with writes by id %.0f ns (parameter writes %.0f, advance %.0f), ratio %.2f\n",
                    g_figures.byIdNs, g_figures.byIdWritesNs, g_figures.byIdNs - g_figures.byIdWritesNs,
                    g_figures.byIdNs / g_figures.flatNs);
    }
    return 0;
}
