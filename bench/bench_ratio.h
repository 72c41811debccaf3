// Shared by the benchmark programs: runs the registered benchmarks, then prints each named
// ratio (one benchmark's time over its baseline's, measured in the same run) with its target.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace pw::bench {

struct Ratio {
    std::string measured, baseline;
    double target;  // the ratio must be at most this (or at least, when `atLeast`)
    bool atLeast = false;
    // A fixed baseline in nanoseconds (a frame budget, a time limit) in place of a benchmark's
    // time; `baseline` then only names it.
    double fixedBaselineNs = 0;
};

// A ratio measured inside a benchmark (worst frame over median, memory after over before),
// printed with the others.
struct MeasuredRatio {
    std::string name, baseline;
    double value, target;
    bool atLeast = false;
};
inline std::vector<MeasuredRatio>& measuredRatios() {
    static std::vector<MeasuredRatio> all;
    return all;
}
inline void reportRatio(std::string name, std::string baseline, double value, double target, bool atLeast = false) {
    measuredRatios().push_back({std::move(name), std::move(baseline), value, target, atLeast});
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> timeNs;  // nanoseconds, whatever unit a benchmark prints in
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                timeNs[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
        ConsoleReporter::ReportRuns(runs);
    }
};

inline bool smoke() { return std::getenv("PAWPRINT_BENCH_SMOKE") != nullptr; }

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n");
    for (const auto& r : ratios) {
        auto a = rep.timeNs.find(r.measured), b = rep.timeNs.find(r.baseline);
        if (a == rep.timeNs.end()) continue;
        const double base = r.fixedBaselineNs > 0 ? r.fixedBaselineNs : (b == rep.timeNs.end() ? 0.0 : b->second);
        if (base <= 0) continue;
        double ratio = a->second / base;
        bool ok = r.atLeast ? ratio >= r.target : ratio <= r.target;
        std::printf("ratio %s / %s = %.3f (target %s %.2f) %s\n", r.measured.c_str(), r.baseline.c_str(), ratio,
                    r.atLeast ? ">=" : "<=", r.target, ok ? "met" : "NOT MET");
    }
    for (const auto& r : measuredRatios()) {
        bool ok = r.atLeast ? r.value >= r.target : r.value <= r.target;
        std::printf("ratio %s / %s = %.3f (target %s %.2f) %s\n", r.name.c_str(), r.baseline.c_str(), r.value,
                    r.atLeast ? ">=" : "<=", r.target, ok ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace pw::bench
