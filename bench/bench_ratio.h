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
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> timeNs;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) timeNs[r.benchmark_name()] = r.GetAdjustedRealTime();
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
        if (a == rep.timeNs.end() || b == rep.timeNs.end() || b->second <= 0) continue;
        double ratio = a->second / b->second;
        bool ok = r.atLeast ? ratio >= r.target : ratio <= r.target;
        std::printf("ratio %s / %s = %.3f (target %s %.2f) %s\n", r.measured.c_str(), r.baseline.c_str(), ratio,
                    r.atLeast ? ">=" : "<=", r.target, ok ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace pw::bench
