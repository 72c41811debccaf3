// The benchmark mode (--benchmark FILE): plays a fixed recorded run of each world headless, each
// in a fresh engine and data directory, and writes its timings as JSON: frame time median, mean
// and worst, each subsystem's mean CPU time, the world's load time, resident size and how many
// times real time the run played.
//
// The worlds are data (content/benchmark/worlds.json, or --benchmark-worlds):
//   {"worlds": [{"name": "Village", "scene": "GamePlay", "recording": "village.rec"}, ...]}
// A recording is a file of the input recording format, relative to the list's folder. A world
// whose scene or recording is missing is skipped with a note; the others still run.
//
// Output:
//   {"format": "pawprint-benchmark", "version": 1, "worlds": [
//     {"name", "scene", "status": "ok" | "skipped" | "failed", "note",
//      "frames", "gameSeconds", "wallSeconds", "timesRealTime", "loadMs",
//      "frameMs": {"median", "mean", "worst"},
//      "subsystemMs": {"physics", "navigation", "animation", "game", "ui", "frontEnd"},
//      "residentMB": {"firstFrame", "end", "peak"},
//      "slowestFrames": [{"frame", "ms", "subsystemMs": {...}}, ...]}]}  (the five slowest, slowest first)
// (a skipped world has only name, scene, status and note). The resident size is the process's:
// after the world's first frame, at its last whole second of play, and the peak so far.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pw {

struct BenchmarkWorld {
    std::string name, scene;
    std::filesystem::path recording;  // absolute, or relative to the list's folder
};

// The list of worlds; false with `error` naming the file and what is wrong.
bool readBenchmarkWorlds(const std::filesystem::path& file, std::vector<BenchmarkWorld>& out, std::string& error);

// Exit codes: 0 every world that could run played as recorded, 1 a world's run failed (its
// replay went another way, or its recorded script failed), 2 bad input (list, output file).
int runBenchmark(const std::filesystem::path& content, const std::filesystem::path& worldsFile,
                 const std::filesystem::path& outFile);

// Resident size of this process in bytes now, and its peak so far (0 where /proc cannot tell).
std::size_t residentBytes();
std::size_t peakResidentBytes();

}  // namespace pw
