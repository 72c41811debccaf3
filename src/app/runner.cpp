#include "app/runner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "app/autoplay.h"
#include "app/crowd.h"
#include "app/script.h"
#include "app/state_dump.h"
#include "app/trace.h"
#include "game/preferences.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scheduler.h"
#include "platform/input/input.h"
#include "platform/input/input_recording.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

namespace {

// A headless run asked to stop (SIGTERM, SIGINT) ends after its current frame, as a quit would:
// the stores are flushed and closed and the process exits normally.
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int) { g_stopRequested = 1; }

// The script file as JSON, for a recording to carry (comments allowed, as Script::load reads it).
nlohmann::json scriptDocument(const std::string& file) {
    auto text = readFile(file);
    if (!text) return nullptr;
    auto doc = nlohmann::json::parse(*text, nullptr, false, true);
    return doc.is_discarded() ? nlohmann::json(nullptr) : doc;
}

}  // namespace

int runHeadless(Engine& engine, const RunOptions& opts) {
    const auto wallStart = std::chrono::steady_clock::now();
    std::optional<Recording> replay;
    if (!opts.replayFile.empty()) {
        std::string why;
        replay = readRecording(opts.replayFile, why);
        if (!replay) {
            std::fprintf(stderr, "pawprint: cannot replay %s\n", why.c_str());
            return 2;
        }
    }
    std::optional<Script> loaded;
    Script* script = opts.script;
    nlohmann::json scriptDoc;
    std::string scriptName = opts.scriptFile;
    if (replay && !replay->header.script.is_null()) {
        // The recorded run's own script: its calls and expectations run again, its input too.
        if (script || !opts.scriptFile.empty()) {
            std::fprintf(stderr, "pawprint: %s plays its own script; --script cannot be given with it\n", opts.replayFile.c_str());
            return 2;
        }
        scriptDoc = replay->header.script;
        scriptName = replay->header.scriptName.empty() ? opts.replayFile : replay->header.scriptName;
        std::vector<std::string> errors;
        loaded = Script::parse(scriptDoc, scriptName, errors);
        if (!loaded) {
            for (auto& e : errors) std::fprintf(stderr, "pawprint: %s\n", e.c_str());
            return 2;
        }
        script = &*loaded;
    } else if (!script && !opts.scriptFile.empty()) {
        std::vector<std::string> errors;
        loaded = Script::load(opts.scriptFile, errors);
        if (!loaded) {
            for (auto& e : errors) std::fprintf(stderr, "pawprint: %s\n", e.c_str());
            return 2;
        }
        script = &*loaded;
    }
    if (script && !replay && !opts.recordFile.empty()) scriptDoc = scriptDocument(opts.scriptFile);
    std::optional<std::vector<TraceField>> traceFields;
    if (!opts.traceFile.empty()) {
        std::string why;
        traceFields = parseTraceFields(opts.traceFields, why);
        if (!traceFields) {
            std::fprintf(stderr, "pawprint: %s\n", why.c_str());
            return 2;
        }
    }

    std::string scene = replay ? replay->header.scene : opts.scene;
    if (script) {
        // The script's header: its scene (a --scene flag wins), settings and wallet; a replay's
        // own header is put back after it, so the recorded start wins.
        if (scene.empty()) scene = script->header().scene;
        std::string error;
        if (!script->applyHeader(engine, error)) {
            std::fprintf(stderr, "pawprint: %s\n", error.c_str());
            return 2;
        }
    }
    if (scene.empty()) {
        auto& list = engine.sceneList();
        if (list.empty()) {
            std::fprintf(stderr, "pawprint: no scene given and the scene list is empty\n");
            return 2;
        }
        scene = list.front();
    }
    // The autoplay starts where a player picks a level: on the level grid, when the game has one.
    std::string startScene = scene;
    if (opts.autoplay) {
        const auto& list = engine.sceneList();
        if (std::find(list.begin(), list.end(), "LevelSelection") != list.end()) startScene = "LevelSelection";
        // Rounds on a loop start as a player's launch does, at the loader, so that what it starts
        // for the whole game (the ads among it) runs too.
        if (opts.autoplayRounds != 1 && opts.autoplayCity && std::find(list.begin(), list.end(), "Loader") != list.end())
            startScene = "Loader";
    }
    const double frameTime = replay ? replay->header.frameTime : opts.frameTime;
    // A replay starts where its recording did: seed, stored settings, wallet, screen.
    if (replay) applyRecordingHeader(engine, replay->header);
    RecordingHeader header;
    if (!opts.recordFile.empty()) {
        header = captureRecordingHeader(engine, startScene, frameTime);
        header.script = scriptDoc;
        header.scriptName = scriptName;
    }

    // The player's preferences are checked and applied as the first scene loads.
    engine.service<prefs::PreferencesService>();
    std::vector<std::string> errors;
    const auto loadStart = std::chrono::steady_clock::now();
    const bool sceneLoaded = engine.loadSceneNow(startScene, &errors);
    if (opts.loadSeconds)
        *opts.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    if (!sceneLoaded) {
        std::fprintf(stderr, "pawprint: scene \"%s\" does not load:\n", startScene.c_str());
        for (auto& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
        return 2;
    }

    InputService& input = engine.service<InputService>();
    InputRecorder recorder;
    if (!opts.recordFile.empty()) {
        std::string why;
        if (!recorder.open(opts.recordFile, header, why)) {
            std::fprintf(stderr, "pawprint: %s\n", why.c_str());
            return 2;
        }
        input.startRecording(&recorder);
    }
    TraceWriter trace;
    if (traceFields) {
        std::string why;
        if (!trace.open(opts.traceFile, std::move(*traceFields), why)) {
            std::fprintf(stderr, "pawprint: %s\n", why.c_str());
            return 2;
        }
    }
    if (replay) input.setReplaying(true);

    std::optional<Autoplay> autoplay;
    if (opts.autoplay) {
        if (opts.autoplayCity) autoplay.emplace(std::vector<Autoplay::World>{{scene, "Village"}, {"CityMode", "City"}});
        else autoplay.emplace(scene);
        autoplay->setRounds(opts.autoplayRounds);
        // A line names each world before its first quest.
        autoplay->onResult = [world = std::string()](const AutoplayResult& r) mutable {
            if (r.world != world) std::printf("pawprint: autoplay world %s\n", (world = r.world).c_str());
            std::printf("pawprint: autoplay %s\n", formatAutoplayResult(r).c_str());
            std::fflush(stdout);
        };
    }

    std::optional<Crowd> crowd;
    if (opts.crowd > 0) crowd.emplace(opts.crowd);
    // The autoplay's play speed per world: game time stepped and the real time it took (its
    // menus and loads included), in the order the worlds were played.
    struct WorldSpeed {
        std::string scene;
        double gameSeconds = 0, realSeconds = 0;
    };
    std::vector<WorldSpeed> speeds;

    long frames = opts.frames;
    if (replay) frames = replay->frameCount;
    if (frames < 0 && opts.seconds >= 0) frames = long(opts.seconds / frameTime + 0.5);
    // A script with no frame limit runs until it has finished.
    bool untilScriptEnds = frames < 0 && script;
    // The autoplay runs until it has played the world's quests, within its own limits.
    const bool untilAutoplayEnds = autoplay && frames < 0;
    if (frames < 0 && !script && !autoplay) frames = 600;
    int rc = 0;
    long f = 0;
    double runTime = 0;
    float dt = float(frameTime);
    std::size_t nextRecorded = 0;
    std::string diverged;
    const long safetyLimit = long(3600.0 / frameTime);  // an hour of game at most
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    const long autoplayLimit = long(6 * 3600.0 / frameTime);
    while (untilAutoplayEnds    ? (!autoplay->finished() && f < autoplayLimit)
           : untilScriptEnds ? (!script->finished() && f < safetyLimit)
                             : f < frames) {
        const auto frameStart = std::chrono::steady_clock::now();
        if (crowd) crowd->step(engine);
        // The autoplay's last press still gets its frame, so the recording and the stores have it.
        if (autoplay) autoplay->step(engine, dt);
        if (script && !script->step(engine, runTime)) {
            rc = 1;
            break;
        }
        if (replay && nextRecorded < replay->frames.size() && replay->frames[nextRecorded].index == f) {
            const Recording::Frame& rf = replay->frames[nextRecorded++];
            dt = rf.dt;
            for (const InputEvent& e : rf.events) {
                // A replayed script gives its own automation input again.
                if (script && e.automation()) continue;
                std::string why;
                if (!input.replay(e, &why) && diverged.empty())
                    diverged = "frame " + std::to_string(f) + ": " + encodeInputEvent(e).dump() + ": " + why;
            }
        }
        engine.frame(dt);
        if (autoplay && !autoplay->worldScene().empty()) {
            if (speeds.empty() || speeds.back().scene != autoplay->worldScene()) speeds.push_back({autoplay->worldScene()});
            speeds.back().gameSeconds += dt;
            speeds.back().realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        }
        ++f;
        runTime += dt;
        trace.frame(engine);
        if (opts.afterFrame) opts.afterFrame(engine);
        if (opts.progress && f % long(1.0 / frameTime + 0.5) == 0)
            std::printf("pawprint: %.0f s, scene %s, %zu objects, %zu routines\n", runTime, engine.sceneName().c_str(),
                        engine.objectCount(), engine.scheduler().runningCount());
        if (engine.quitRequested()) break;
        if (g_stopRequested) {
            std::fprintf(stderr, "pawprint: stopped by a signal after %ld frames\n", f);
            break;
        }
    }
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (rc == 0 && script) {
        if (!script->step(engine, runTime)) rc = 1;
        else if (!script->finished()) {
            std::fprintf(stderr, "pawprint: the run ended before the script did\n");
            rc = 1;
        }
    }
    if (rc == 1) std::fprintf(stderr, "pawprint: %s\n", script->failure().empty() ? "script failed" : script->failure().c_str());
    if (autoplay) {
        std::size_t won = 0;
        for (const auto& r : autoplay->results()) won += r.won ? 1 : 0;
        std::string why = autoplay->stopReason();
        if (why.empty() && !autoplay->finished() && !autoplay->endless()) why = "the run ended before the quests did";
        std::printf("pawprint: autoplay played %zu quest(s), won %zu%s%s\n", autoplay->results().size(), won,
                    why.empty() ? "" : ", stopped: ", why.c_str());
        for (const WorldSpeed& w : speeds)
            std::printf("pawprint: autoplay speed %s: %.1f s of game in %.2f s real, %.1fx real time, crowd %d\n", w.scene.c_str(),
                        w.gameSeconds, w.realSeconds, w.realSeconds > 0 ? w.gameSeconds / w.realSeconds : 0.0, opts.crowd);
        const int played = why.empty() ? autoplay->exitCode() : 1;
        if (rc == 0) rc = played;
    }
    if (!diverged.empty()) {
        std::fprintf(stderr, "pawprint: the replay went another way than its recording at %s\n", diverged.c_str());
        if (rc == 0) rc = 1;
    }
    input.setReplaying(false);
    if (recorder.isOpen()) {
        input.startRecording(nullptr);
        std::string why;
        if (!recorder.close(why)) {
            std::fprintf(stderr, "pawprint: cannot write %s: %s\n", opts.recordFile.c_str(), why.c_str());
            if (rc == 0) rc = 2;
        }
    }
    {
        std::string why;
        if (!trace.close(why)) {
            std::fprintf(stderr, "pawprint: cannot write %s: %s\n", opts.traceFile.c_str(), why.c_str());
            if (rc == 0) rc = 2;
        }
    }
    engine.settings().flushAndWait();
    if (!opts.dumpStateFile.empty()) {
        std::string error;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (!dumpState(engine, opts.dumpStateFile, error, wall)) {
            std::fprintf(stderr, "pawprint: cannot write %s: %s\n", opts.dumpStateFile.c_str(), error.c_str());
            if (rc == 0) rc = 2;
        }
    }
    if (!opts.quiet && (opts.progress || script))
        std::printf("pawprint: ran %ld frames (%.2f s of game time)%s\n", f, engine.time().time,
                    script ? (rc == 0 ? ", script passed" : ", script FAILED") : "");
    return rc;
}

}  // namespace pw
