// pawprint: the game. Opens a window at the loader scene, or runs headless for tests and
// automation (--headless). See README.md for the flags.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "app/benchmark.h"
#include "app/crowd.h"
#include "app/command_line.h"
#include "app/crash_report.h"
#include "app/creature_content_check.h"
#include "app/model_content_check.h"
#include "app/runner.h"
#include "app/pad_script.h"
#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/paths.h"
#include "quest/wardrobe_names_check.h"
#ifdef PAWPRINT_HAS_RENDER
#include "app/render/front_end.h"
#endif

namespace fs = std::filesystem;

namespace {

// The log file is kept to this size (and one older file of it).
constexpr std::size_t kLogFileBytes = 1 << 20;

fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// --content, else PAWPRINT_CONTENT, else next to the executable (or its installed share folder),
// else the source tree it was built from.
fs::path findContent(const std::string& flag) {
    if (!flag.empty()) return flag;
    if (const char* env = std::getenv("PAWPRINT_CONTENT"); env && *env) return env;
    fs::path exe = executableDir();
    for (fs::path candidate : {exe / "content", exe / ".." / "share" / "pawprint" / "content"})
        if (fs::exists(candidate / "scenes" / "list.json")) return fs::weakly_canonical(candidate);
    return fs::path(PAWPRINT_SOURCE_DIR) / "content";
}

// A CLI11 check that the value is a finite number in [lo, hi] (NaN and infinities fail).
CLI::Validator finiteIn(double lo, double hi) {
    return CLI::Validator([lo, hi](std::string& text) { return pw::cli::finiteNumberProblem(text, lo, hi); },
                          "NUMBER", "finite number");
}

// Seconds written as a number ("0.02") or a fraction ("1/144").
bool parseSeconds(const std::string& text, double& out) {
    double a = 0, b = 1;
    char slash = 0, extra = 0;
    int n = std::sscanf(text.c_str(), "%lf %c %lf %c", &a, &slash, &b, &extra);
    if (n == 1) {
        out = a;
    } else if (n == 3 && slash == '/' && b != 0) {
        out = a / b;
    } else {
        return false;
    }
    return std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Pawprint: a third-person dog game", "pawprint"};
    app.set_version_flag("--version", std::string("pawprint ") + PAWPRINT_VERSION);
    bool headless = false, checkContent = false, progress = false, autoplay = false;
    bool windowed = false, fullscreen = false, noVsync = false;
    long frames = -1;
    double seconds = -1;
    std::uint64_t seed = 12345;
    std::string scene, dataDir, contentDir, scriptFile, dumpFile, screenshot, size;
    std::string traceFile, traceFields, recordFile, replayFile;
    std::string frameTimeText;
    std::string benchmarkFile, benchmarkWorlds;
    std::string padScriptFile;
    double frameTime = 1.0 / 60.0;
    int fpsCap = 0;
    int crowd = 0;
    app.add_flag("--headless", headless, "Run without a window (fixed frame time, 1/60 s unless --frame-time)");
    app.add_option("--frames", frames, "Frames to run (headless) or to render before a screenshot (0 to 100000000)")
        ->check(CLI::Range(0L, pw::cli::kMaxFrames));
    app.add_option("--seconds", seconds, "Game seconds to run headless (0 to 1000000)")
        ->check(finiteIn(0.0, pw::cli::kMaxSeconds));
    app.add_option("--scene", scene, "Scene to start in, by name (default: the first of the scene list)");
    app.add_option("--seed", seed, "Seed of the random engine");
    app.add_option("--data-dir", dataDir, "Data directory (settings, wallet, progress files)");
    app.add_option("--content", contentDir, "Content directory");
    app.add_option("--script", scriptFile, "Automation script (JSON list of timed actions)")->check(CLI::ExistingFile);
    app.add_option("--dump-state", dumpFile, "Write every object and component, time, settings, wallet and log as JSON at the end");
    app.add_option("--frame-time", frameTimeText, "Frame loop step of a headless run in seconds, e.g. 0.02 or 1/144 (default 1/60; 1/1000..1/10)");
    app.add_option("--trace", traceFile, "Write one JSON line per frame with the --trace-fields values");
    app.add_option("--trace-fields", traceFields, "Values to trace: Path:Class.field or Path.position, comma-separated");
    app.add_option("--record", recordFile, "Write every input of the run (with its seed, scene and settings)");
    app.add_option("--replay", replayFile, "Play a recording back headless")->check(CLI::ExistingFile);
    app.add_flag("--autoplay", autoplay,
                 "The built-in player plays the quests of --scene (default: the village, then the city) headless, one line per quest");
    int autoplayRounds = 1;
    app.add_option("--autoplay-rounds", autoplayRounds,
                   "Rounds of the worlds the autoplay plays, each from the first level (0: until --frames ends; default 1)")
        ->check(CLI::Range(0, 1000000));
    app.add_option("--crowd", crowd, "Keep N extra creatures of the world's own kinds round the dog while a quest is in play (headless; 0 to 5000)")
        ->check(CLI::Range(0, pw::Crowd::kMaxCreatures));
    app.add_flag("--check-content", checkContent, "Check every content file and exit");
    app.add_option("--benchmark", benchmarkFile, "Play the recorded run of each world headless and write its timings as JSON to this file");
    app.add_option("--benchmark-worlds", benchmarkWorlds, "The worlds --benchmark plays (default: content/benchmark/worlds.json)")
        ->check(CLI::ExistingFile);
    app.add_flag("--progress", progress, "Print progress lines in a headless run");
    app.add_flag("--windowed", windowed, "Open in a window");
    app.add_flag("--fullscreen", fullscreen, "Open full screen");
    const std::string sides =
        "sides from " + std::to_string(pw::cli::kMinWindowSide) + " to " + std::to_string(pw::cli::kMaxWindowSide);
    app.add_option("--size", size, "Window size WxH, " + sides + " (default 1280x720)")
        ->check(CLI::Validator(
            [sides](std::string& text) {
                int w = 0, h = 0;
                return pw::cli::parseWindowSize(text, w, h) ? std::string()
                                                            : "\"" + text + "\" is not WxH with " + sides + ", e.g. 1280x720";
            },
            "WxH", "window size"));
    app.add_option("--fps-cap", fpsCap, "Cap the frame rate (0: no cap, up to 1000)")->check(CLI::Range(0, pw::cli::kMaxFpsCap));
    app.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh");
    app.add_option("--screenshot", screenshot, "Render --frames frames in a window and write a PNG");
    app.add_option("--pad-script", padScriptFile,
                   "Attach a virtual game controller to the window and play this JSON list of steps on it (for tests)")
        ->check(CLI::ExistingFile);
    // --help lists the scenes of the content the other flags point at.
    app.footer([&] {
        fs::path content = findContent(contentDir);
        std::string text = "Scenes in " + content.string() + ":";
        for (const auto& name : pw::cli::availableScenes(content)) text += " " + name;
        return text;
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;  // bad flags: exit code 2
    }

    // Flags that only make sense together, or not at all together.
    auto flagError = [](const char* text) {
        std::fprintf(stderr, "pawprint: %s\n", text);
        return 2;
    };
    if (!replayFile.empty()) {
        headless = true;  // a replay plays headless
        for (const char* flag : {"--scene", "--seed", "--frame-time", "--frames", "--seconds"})
            if (app.count(flag)) {
                std::fprintf(stderr, "pawprint: %s comes from the recording; it cannot be given with --replay\n", flag);
                return 2;
            }
    }
    if (app.count("--frame-time")) {
        if (!headless) return flagError("--frame-time sets the step of a headless run; add --headless");
        if (!parseSeconds(frameTimeText, frameTime) || !(frameTime >= pw::kMinFrameTime && frameTime <= pw::kMaxFrameTime))
            return flagError("--frame-time takes seconds from 0.001 to 0.1 (1/1000 to 1/10 s)");
    }
    if (autoplay) {
        if (!headless) return flagError("--autoplay plays headless; add --headless");
        if (!scriptFile.empty() || !replayFile.empty()) return flagError("--autoplay cannot be given with --script or --replay");
        if (autoplayRounds == 0 && frames < 0 && seconds < 0)
            return flagError("--autoplay-rounds 0 plays until --frames or --seconds ends; give one");
    } else if (autoplayRounds != 1) {
        return flagError("--autoplay-rounds goes with --autoplay");
    }
    if (crowd > 0) {
        if (!headless) return flagError("--crowd runs headless; add --headless");
        // A recording does not carry the crowd, so a replay of it would go another way.
        if (!recordFile.empty() || !replayFile.empty()) return flagError("--crowd cannot be given with --record or --replay");
    }
    if (traceFile.empty() != traceFields.empty())
        return flagError("--trace FILE and --trace-fields LIST go together");
    if (!traceFile.empty() && !headless) return flagError("--trace writes a headless run; add --headless");
    if (!padScriptFile.empty() && headless) return flagError("--pad-script plays in a window; it cannot be given with --headless");
    std::optional<pw::PadScript> padScript;
    if (!padScriptFile.empty()) {
        std::string why;
        padScript = pw::PadScript::load(padScriptFile, why);
        if (!padScript) {
            std::fprintf(stderr, "pawprint: %s\n", why.c_str());
            return 2;
        }
    }
    // A script brings its own start (scene, seed, settings, wallet) and, unless a data
    // directory is named, a private one, so that it replays alone (see app/script.h).
    std::optional<pw::Script> script;
    std::optional<pw::TempDataDir> privateData;
    if (!scriptFile.empty() && !checkContent) {
        std::vector<std::string> errors;
        script = pw::Script::load(scriptFile, errors);
        if (!script) {
            for (auto& e : errors) std::fprintf(stderr, "pawprint: %s\n", e.c_str());
            return 2;
        }
        if (app.count("--seed") == 0 && script->header().seed) seed = *script->header().seed;
        const char* envData = std::getenv("PAWPRINT_DATA_DIR");
        if (dataDir.empty() && !(envData && *envData)) {
            privateData.emplace();
            if (privateData->path().empty()) {
                std::fprintf(stderr, "pawprint: cannot make a private data directory for the script\n");
                return 2;
            }
            dataDir = privateData->path();
        }
    }

    // The autoplay starts from a fresh private data directory unless one is named.
    if (autoplay && dataDir.empty() && !privateData) {
        const char* envData = std::getenv("PAWPRINT_DATA_DIR");
        if (!(envData && *envData)) {
            privateData.emplace();
            if (privateData->path().empty()) return flagError("cannot make a private data directory for the autoplay");
            dataDir = privateData->path();
        }
    }
    if (!dataDir.empty()) pw::DataDir::set(dataDir);
    fs::path content = findContent(contentDir);
    bool autoplayCity = false;
    if (autoplay && scene.empty()) {
        // The village when it exists (then the city, when it exists too), else the autoplay's
        // own yard.
        const auto scenes = pw::cli::availableScenes(content);
        const auto has = [&](const char* name) { return std::find(scenes.begin(), scenes.end(), name) != scenes.end(); };
        scene = has("GamePlay") ? "GamePlay" : "AutoplayYard";
        autoplayCity = has("GamePlay") && has("CityMode");
    }

    if (checkContent) {
        pw::log::setQuiet(true);
        auto errors = pw::checkContent(content);
        for (auto& e : checkCreatureContent(content)) errors.push_back(std::move(e));
        for (auto& e : wardrobe_names::checkAcrossScenes(content)) errors.push_back(std::move(e));
        for (auto& e : checkModelContent(content)) errors.push_back(std::move(e));
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (!errors.empty()) {
            std::fprintf(stderr, "pawprint: %zu content error(s) in %s\n", errors.size(), content.c_str());
            return 2;
        }
        std::printf("pawprint: content in %s is valid\n", content.c_str());
        return 0;
    }

    if (!benchmarkWorlds.empty() && benchmarkFile.empty()) return flagError("--benchmark-worlds goes with --benchmark FILE");
    if (!benchmarkFile.empty()) {
        for (const char* flag : {"--scene", "--script", "--replay", "--record", "--frames", "--seconds", "--trace", "--dump-state", "--crowd"})
            if (app.count(flag)) {
                std::fprintf(stderr, "pawprint: --benchmark plays its own recorded runs; it cannot be given with %s\n", flag);
                return 2;
            }
        return pw::runBenchmark(content, benchmarkWorlds.empty() ? content / "benchmark" / "worlds.json" : fs::path(benchmarkWorlds),
                                benchmarkFile);
    }

    if (!scene.empty()) {
        std::string problem = pw::cli::sceneProblem(scene, pw::cli::availableScenes(content), content);
        if (!problem.empty()) {
            std::fprintf(stderr, "pawprint: %s\n", problem.c_str());
            return 2;
        }
    }

    // The log file and crash reports live in the state folder; a report left by the last run is
    // kept under its time and mentioned now.
    {
        const fs::path stateDir = pw::DataDir::path(pw::DataKind::State);
        const fs::path report = stateDir / "last-crash.txt";
        if (auto previous = pw::crash::takePreviousReport(report))
            pw::log::warn("crash", "the last run crashed; its report is in {}", previous->string());
        pw::crash::install(report);
        std::string why;
        if (!pw::log::openFile((stateDir / "pawprint.log").string(), kLogFileBytes, &why))
            pw::log::warn("files", "no log file: {}", why);
    }

    pw::Random::seed(seed);
    int rc = 0;
    {
        pw::Engine engine;
        engine.setContentDir(content);
        const bool wantWindow = !headless;
#ifdef PAWPRINT_HAS_RENDER
        if (wantWindow) {
            pw::WindowOptions w;
            w.fullscreen = fullscreen && !windowed;
            w.windowed = !w.fullscreen;
            w.windowedGiven = windowed;
            w.seed = seed;
            w.vsync = !noVsync;
            w.fpsCap = fpsCap;
            w.screenshotPath = screenshot;
            w.frames = frames;
            w.scene = scene;
            w.recordFile = recordFile;
            w.padScript = std::move(padScript);
            if (!size.empty()) pw::cli::parseWindowSize(size, w.width, w.height);  // checked while parsing
            rc = pw::runWindowed(engine, w);
        }
#else
        if (wantWindow) {
            std::fprintf(stderr, "pawprint: this build has no window; running headless (use --headless to say so)\n");
        }
#endif
#ifndef PAWPRINT_HAS_RENDER
        if (true) {
#else
        if (!wantWindow) {
#endif
            pw::RunOptions r;
            r.scene = scene;
            r.frames = frames;
            r.seconds = seconds;
            r.scriptFile = scriptFile;
            if (script) r.script = &*script;
            r.dumpStateFile = dumpFile;
            r.frameTime = frameTime;
            r.traceFile = traceFile;
            r.traceFields = traceFields;
            r.recordFile = recordFile;
            r.replayFile = replayFile;
            r.progress = progress;
            r.autoplay = autoplay;
            r.autoplayCity = autoplayCity;
            r.autoplayRounds = autoplayRounds;
            r.crowd = crowd;
            rc = pw::runHeadless(engine, r);
        }
    }
    // The engine closed its stores as it ended: settings flushed and waited, the wallet closed.
    return rc;
}
