#include "app/runner.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

int runHeadless(Engine& engine, const RunOptions& opts) {
    std::optional<Script> loaded;
    Script* script = opts.script;
    if (!script && !opts.scriptFile.empty()) {
        std::vector<std::string> errors;
        loaded = Script::load(opts.scriptFile, errors);
        if (!loaded) {
            for (auto& e : errors) std::fprintf(stderr, "pawprint: %s\n", e.c_str());
            return 2;
        }
        script = &*loaded;
    }
    std::string scene = opts.scene;
    if (script) {
        // The script's header: its scene (a --scene flag wins), settings and wallet.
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
    std::vector<std::string> errors;
    if (!engine.loadSceneNow(scene, &errors)) {
        std::fprintf(stderr, "pawprint: scene \"%s\" does not load:\n", scene.c_str());
        for (auto& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
        return 2;
    }

    long frames = opts.frames;
    if (frames < 0 && opts.seconds >= 0) frames = long(opts.seconds / opts.frameTime + 0.5);
    // A script with no frame limit runs until it has finished.
    bool untilScriptEnds = frames < 0 && script;
    if (frames < 0 && !script) frames = 600;
    const float dt = float(opts.frameTime);
    int rc = 0;
    long f = 0;
    double runTime = 0;
    const long safetyLimit = long(3600.0 / opts.frameTime);  // an hour of game at most
    while (untilScriptEnds ? (!script->finished() && f < safetyLimit) : f < frames) {
        if (script && !script->step(engine, runTime)) {
            rc = 1;
            break;
        }
        engine.frame(dt);
        ++f;
        runTime += dt;
        if (opts.progress && f % long(1.0 / opts.frameTime + 0.5) == 0)
            std::printf("pawprint: %.0f s, scene %s, %zu objects\n", runTime, engine.sceneName().c_str(), engine.objectCount());
        if (engine.quitRequested()) break;
    }
    if (rc == 0 && script) {
        if (!script->step(engine, runTime)) rc = 1;
        else if (!script->finished()) {
            std::fprintf(stderr, "pawprint: the run ended before the script did\n");
            rc = 1;
        }
    }
    if (rc == 1) std::fprintf(stderr, "pawprint: %s\n", script->failure().empty() ? "script failed" : script->failure().c_str());
    engine.settings().flushAndWait();
    if (!opts.dumpStateFile.empty()) {
        std::string error;
        if (!dumpState(engine, opts.dumpStateFile, error)) {
            std::fprintf(stderr, "pawprint: cannot write %s: %s\n", opts.dumpStateFile.c_str(), error.c_str());
            if (rc == 0) rc = 2;
        }
    }
    if (opts.progress || script)
        std::printf("pawprint: ran %ld frames (%.2f s of game time)%s\n", f, engine.time().time,
                    script ? (rc == 0 ? ", script passed" : ", script FAILED") : "");
    return rc;
}

bool dumpState(Engine& engine, const std::string& file, std::string& error) {
    using Json = nlohmann::json;
    Json doc;
    doc["scene"] = engine.sceneName();
    doc["frame"] = engine.time().frameCount;
    doc["time"] = engine.time().time;
    Json settings = Json::object();
    for (const auto& e : engine.settings().snapshot())
        std::visit([&](const auto& v) { settings[e.key] = v; }, e.value);
    doc["settings"] = settings;
    Json wallet = Json::object();
    for (const auto& [currency, amount] : engine.wallet().snapshot()) wallet[currency] = amount;
    doc["wallet"] = wallet;
    // Classes that declare showInStateDump() publish the fields of their first live component
    // under "state", walked in class-name order.
    Json state = Json::object();
    for (const ComponentClass* cls : ClassRegistry::instance().all()) {
        if (!cls->inStateDump) continue;
        for (const auto& o : engine.objects()) {
            if (o->destroyed()) continue;
            if (Component* c = o->getByName(cls->name)) {
                Json fields = Json::object();
                for (const auto& f : c->componentClass().fields) fields[f.name] = f.write(c);
                state[cls->name] = fields;
                break;
            }
        }
    }
    doc["state"] = state;
    Json lines = Json::array();
    for (const auto& l : log::lines()) lines.push_back({{"level", log::levelName(l.level)}, {"category", l.category}, {"text", l.text}});
    doc["log"] = lines;
    std::string text = doc.dump(2) + "\n";
    if (!writeFileAtomic(file, text, &error)) return false;
    return true;
}

}  // namespace pw
