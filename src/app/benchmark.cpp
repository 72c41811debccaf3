/*
 * Plays a list of recorded worlds one after another without a display and writes how fast each
 * ran, and in how much memory, to a JSON report. The list is checked whole before the first world
 * starts, so a bad entry stops the run early. Each world then gets a fresh engine and data
 * directory, a callback gathers one sample per frame, and the samples become that world's record.
 * A world that cannot start is recorded as skipped and the rest still run. The console summary is
 * read back from the finished report.
 */
#include "app/benchmark.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/runner.h"
#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/core/frame_timing.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace pw {

namespace fs = std::filesystem;

namespace {

// Limits on the list: its size is checked before the text is read into memory, its entry count
// once it is parsed.
constexpr std::size_t kMaxWorlds = 64;
constexpr std::size_t kMaxListBytes = 1 << 20;
constexpr std::size_t kSlowestFrames = 5;

double mb(std::size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// One world's run: every frame's sample, with the resident size after the first frame.
nlohmann::json runWorld(const fs::path& content, const BenchmarkWorld& w, int& rc) {
    nlohmann::json out = {{"name", w.name}, {"scene", w.scene}};
    // A skipped record holds only the name, scene, status and note, and rc stays as it was: a skip
    // alone does not make the benchmark fail.
    auto skip = [&](const std::string& note) {
        out["status"] = "skipped";
        out["note"] = note;
        std::fprintf(stderr, "pawprint: benchmark: %s skipped: %s\n", w.name.c_str(), note.c_str());
        return out;
    };
    std::error_code ec;
    if (!fs::is_regular_file(content / "scenes" / (w.scene + ".json"), ec))
        return skip("the scene \"" + w.scene + "\" is not in " + (content / "scenes").string());
    if (!fs::is_regular_file(w.recording, ec)) return skip("no recording at " + w.recording.string());

    // A replay runs in a fresh data directory, as it was recorded.
    TempDataDir data;
    if (data.path().empty()) return skip("cannot make a private data directory");
    DataDir::set(data.path());
    std::vector<FrameSample> samples;
    double loadSeconds = 0;
    std::size_t firstResident = 0, lastResident = 0;
    int runRc = 0;
    {
        // The engine lives in this inner block so that it is destroyed while its data directory is
        // still set; the directory is reset only afterwards.
        Engine engine;
        engine.setContentDir(content);
        RunOptions r;
        r.replayFile = w.recording.string();
        r.loadSeconds = &loadSeconds;
        r.quiet = true;
        r.afterFrame = [&](Engine& e) {
            // Runs before the push, so an empty list means the first frame has just ended.
            if (samples.empty()) firstResident = residentBytes();
            samples.push_back(e.timings().last());
            // Reading /proc every frame would add work to the run, so memory is sampled every 60th
            // frame. A run of 130 frames keeps the reading of frame 120; one under 60 frames falls
            // back to the first frame's.
            if (samples.size() % 60 == 0) lastResident = residentBytes();
        };
        runRc = runHeadless(engine, r);
    }
    // The kernel updates the peak lazily; it is at least what was read on the way.
    const std::size_t endResident = lastResident ? lastResident : firstResident;
    // The kernel's peak belongs to the whole process, so for later worlds it may date from an
    // earlier one.
    const std::size_t peak = std::max({peakResidentBytes(), firstResident, endResident});
    DataDir::set({});

    out["status"] = runRc == 0 ? "ok" : "failed";
    if (runRc != 0) {
        out["note"] = "the run did not play as recorded (exit " + std::to_string(runRc) + ")";
        // rc keeps the worst result over all worlds: worlds that exit with 0, 2 and 5 give 0, 2
        // and 1, so 2 is returned. A failed world still gets its measurements below.
        rc = std::max(rc, runRc == 2 ? 2 : 1);
    }
    const FrameTimings::Summary s = FrameTimings::summarise(samples);
    double wall = 0;
    // Wall time is the sum of the frames' own times, not a clock around the run. 60 game seconds
    // in 12 s of frames give 5.0 times real time; with no samples the ratio is 0.
    for (const FrameSample& f : samples) wall += f.frameMs / 1000.0;
    out["frames"] = s.frames;
    out["gameSeconds"] = s.seconds;
    out["wallSeconds"] = wall;
    out["timesRealTime"] = wall > 0 ? s.seconds / wall : 0.0;
    out["loadMs"] = loadSeconds * 1000.0;
    out["frameMs"] = {{"median", s.medianFrameMs}, {"mean", s.meanFrameMs}, {"worst", s.worstFrameMs}};
    nlohmann::json sub = nlohmann::json::object();
    for (std::size_t i = 0; i < kSubsystemCount; ++i) sub[subsystemKey(Subsystem(i))] = s.meanMs[i];
    out["subsystemMs"] = sub;
    // The slowest frames, slowest first, with where their time went: where to look for hitches.
    std::vector<std::size_t> order(samples.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::size_t shown = std::min<std::size_t>(kSlowestFrames, order.size());
    // Sorts indices rather than samples, so each entry still tells its frame number, counted from
    // 0. Equal times go to the earlier frame, which keeps the order definite.
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [&](std::size_t a, std::size_t b) { return samples[a].frameMs > samples[b].frameMs || (samples[a].frameMs == samples[b].frameMs && a < b); });
    nlohmann::json slowest = nlohmann::json::array();
    for (std::size_t k = 0; k < shown; ++k) {
        const FrameSample& f = samples[order[k]];
        nlohmann::json split = nlohmann::json::object();
        for (std::size_t i = 0; i < kSubsystemCount; ++i) split[subsystemKey(Subsystem(i))] = f.ms[i];
        slowest.push_back({{"frame", order[k]}, {"ms", f.frameMs}, {"subsystemMs", split}});
    }
    out["slowestFrames"] = slowest;
    out["residentMB"] = {{"firstFrame", mb(firstResident)}, {"end", mb(endResident)}, {"peak", mb(peak)}};
    return out;
}

}  // namespace

// The second field of statm counts pages, hence the page size: 25600 pages of 4096 bytes are 100
// MiB. Returns 0 when it cannot be read.
std::size_t residentBytes() {
    std::ifstream in("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

std::size_t peakResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of the label; the number is in units of 1024 bytes, so
            // 204800 becomes 200 MiB.
            std::istringstream fields(line.substr(6));
            std::size_t kb = 0;
            fields >> kb;
            return kb * 1024;
        }
    return 0;
}

// On failure `error` names the file and, for a bad entry, its place in the JSON; `out` may then
// hold the entries before it, so use it only when this returns true.
bool readBenchmarkWorlds(const fs::path& file, std::vector<BenchmarkWorld>& out, std::string& error) {
    out.clear();
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxListBytes) {
        error = file.string() + ": " + (ec ? "cannot be read" : "larger than 1 MiB");
        return false;
    }
    auto text = readFile(file);
    if (!text) {
        error = file.string() + ": cannot be read";
        return false;
    }
    JsonProblem problem;
    auto doc = parseJson(*text, problem);
    if (!doc) {
        error = file.string() + ": " + problem.path + ": " + problem.reason;
        return false;
    }
    if (!doc->is_object() || !doc->contains("worlds") || !(*doc)["worlds"].is_array()) {
        error = file.string() + ": /worlds: expected a list of worlds";
        return false;
    }
    const auto& worlds = (*doc)["worlds"];
    if (worlds.size() > kMaxWorlds) {
        error = file.string() + ": /worlds: more than " + std::to_string(kMaxWorlds) + " worlds";
        return false;
    }
    for (std::size_t i = 0; i < worlds.size(); ++i) {
        const auto& w = worlds[i];
        const std::string at = file.string() + ": /worlds/" + std::to_string(i);
        // The order of the tests matters: indexing a const JSON object by a key it lacks is
        // undefined, so contains() comes first. The non-empty test also lets front() be called on
        // the scene below.
        for (const char* key : {"name", "scene", "recording"})
            if (!w.is_object() || !w.contains(key) || !w[key].is_string() || w[key].get_ref<const std::string&>().empty()) {
                error = at + "/" + key + ": expected a non-empty string";
                return false;
            }
        BenchmarkWorld b{w["name"].get<std::string>(), w["scene"].get<std::string>(), {}};
        // A scene is a plain name, as on the command line; never a path.
        if (b.scene.find_first_of("/\\") != std::string::npos || b.scene.front() == '.') {
            error = at + "/scene: \"" + b.scene + "\" is not a scene name";
            return false;
        }
        // A relative recording is taken from the list's own directory, not the working one:
        // "a.rec" in "bench/worlds.json" is "bench/a.rec".
        fs::path rec = w["recording"].get<std::string>();
        b.recording = rec.is_absolute() ? rec : file.parent_path() / rec;
        out.push_back(std::move(b));
    }
    return true;
}

// Returns 2 when the list cannot be used or the report cannot be written, otherwise the worst
// result of the worlds. An empty list writes a report without worlds and returns 0.
int runBenchmark(const fs::path& content, const fs::path& worldsFile, const fs::path& outFile) {
    std::vector<BenchmarkWorld> worlds;
    std::string error;
    if (!readBenchmarkWorlds(worldsFile, worlds, error)) {
        std::fprintf(stderr, "pawprint: %s\n", error.c_str());
        return 2;
    }
    log::setQuiet(true);
    int rc = 0;
    nlohmann::json doc = {{"format", "pawprint-benchmark"}, {"version", 1}, {"worlds", nlohmann::json::array()}};
    for (const BenchmarkWorld& w : worlds) doc["worlds"].push_back(runWorld(content, w, rc));
    if (!writeFileAtomic(outFile, doc.dump(2) + "\n", &error)) {
        std::fprintf(stderr, "pawprint: cannot write %s: %s\n", outFile.c_str(), error.c_str());
        return 2;
    }
    for (const auto& w : doc["worlds"]) {
        // Skipped records have none of the fields read below.
        if (w["status"] == "skipped") continue;
        std::printf("pawprint: benchmark %s: %d frames, median %.3f ms, worst %.3f ms, load %.1f ms, %.0f MB, %.1fx real time%s\n",
                    w["name"].get<std::string>().c_str(), w["frames"].get<int>(), w["frameMs"]["median"].get<double>(),
                    w["frameMs"]["worst"].get<double>(), w["loadMs"].get<double>(), w["residentMB"]["end"].get<double>(),
                    w["timesRealTime"].get<double>(), w["status"] == "ok" ? "" : " (FAILED)");
    }
    return rc;
}

}  // namespace pw
