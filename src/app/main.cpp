// pawprint: the game. Opens a window at the loader scene, or runs headless for tests and
// automation (--headless). See README.md for the flags.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "app/runner.h"
#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/paths.h"
#ifdef PAWPRINT_HAS_RENDER
#include "app/render/front_end.h"
#endif

namespace fs = std::filesystem;

namespace {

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
    int fpsCap = 0;
    app.add_flag("--headless", headless, "Run without a window (fixed frame time of 1/60 s)");
    app.add_option("--frames", frames, "Frames to run (headless) or to render before a screenshot")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", seconds, "Game seconds to run headless")->check(CLI::NonNegativeNumber);
    app.add_option("--scene", scene, "Scene to start in (default: the first of the scene list)");
    app.add_option("--seed", seed, "Seed of the random engine");
    app.add_option("--data-dir", dataDir, "Data directory (settings, wallet, progress files)");
    app.add_option("--content", contentDir, "Content directory");
    app.add_option("--script", scriptFile, "Automation script (JSON list of timed actions)")->check(CLI::ExistingFile);
    app.add_option("--dump-state", dumpFile, "Write scene, settings, wallet, quest state and log as JSON at the end");
    app.add_flag("--check-content", checkContent, "Check every content file and exit");
    app.add_flag("--progress", progress, "Print progress lines in a headless run");
    app.add_flag("--autoplay", autoplay, "A built-in player that plays quests (headless)");
    app.add_flag("--windowed", windowed, "Open in a window");
    app.add_flag("--fullscreen", fullscreen, "Open full screen");
    app.add_option("--size", size, "Window size WxH");
    app.add_option("--fps-cap", fpsCap, "Cap the frame rate")->check(CLI::NonNegativeNumber);
    app.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh");
    app.add_option("--screenshot", screenshot, "Render --frames frames in a window and write a PNG");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;  // bad flags: exit code 2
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

    if (!dataDir.empty()) pw::DataDir::set(dataDir);
    fs::path content = findContent(contentDir);

    if (checkContent) {
        pw::log::setQuiet(true);
        auto errors = pw::checkContent(content);
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (!errors.empty()) {
            std::fprintf(stderr, "pawprint: %zu content error(s) in %s\n", errors.size(), content.c_str());
            return 2;
        }
        std::printf("pawprint: content in %s is valid\n", content.c_str());
        return 0;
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
            w.seed = seed;
            w.vsync = !noVsync;
            w.fpsCap = fpsCap;
            w.screenshotPath = screenshot;
            w.frames = frames;
            w.scene = scene;
            if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &w.width, &w.height) != 2) {
                std::fprintf(stderr, "pawprint: --size takes WxH, e.g. 1280x720\n");
                return 2;
            }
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
            r.progress = progress;
            r.autoplay = autoplay;
            rc = pw::runHeadless(engine, r);
        }
    }
    // The engine closed its stores as it ended: settings flushed and waited, the wallet closed.
    return rc;
}
