// Automation scripts: loaded from a file as --script loads them, then run against a small scene
// (a HUD with a button, a dog) until they finish, fail, or 60 s of run time have passed.
#include "fuzz_targets.h"
#include "scratch.h"

#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"

namespace pw::fuzz::script {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    FreshDataDir dataDir;
    const std::filesystem::path file = writeBytes(scratchDir() / "script.json", data, size);
    std::vector<std::string> errors;
    std::optional<Script> script = Script::load(file.string(), errors);
    if (!script) return 0;

    Engine engine;
    engine.setContentDir(contentCopy());
    SceneObject* hud = engine.create("HUD");
    engine.create("OkBtn", hud)->add<Button>();
    engine.create("Dog");
    const float dt = 0.25f;  // long frames: a script's waits pass in few steps
    double now = 0;
    for (int frame = 0; frame < 240 && !script->finished(); ++frame) {
        if (!script->step(engine, now)) break;
        engine.frame(dt);
        now += dt;
    }
    return 0;
}

}  // namespace pw::fuzz::script
