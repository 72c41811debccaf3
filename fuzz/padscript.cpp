// Game controller scripts (--pad-script): loaded from a file as the game loads them, then played
// as the front end plays them, against a scene that changes its name now and then, for a bounded
// number of frames.
#include "fuzz_targets.h"
#include "scratch.h"

#include <cstdlib>

#include "app/pad_script.h"

namespace pw::fuzz::padscript {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = writeBytes(scratchDir() / "pad.json", data, size);
    std::string error;
    std::optional<PadScript> script = PadScript::load(file.string(), error);
    if (!script) return 0;
    static const std::string scenes[] = {"MainMenu", "LevelSelection", "GamePlay"};
    int down = 0;
    for (int frame = 0; frame < 2000 && !script->finished(); ++frame) {
        const PadFrame f = script->advance(scenes[(frame / 100) % 3]);
        for (const auto& [button, pressed] : f.buttons) {
            if (int(button) < 0 || button >= PadButton::Count) std::abort();  // a button outside the controller
            down += pressed ? 1 : -1;
        }
        if (!f.failure.empty()) break;
    }
    (void)down;
    return 0;
}

}  // namespace pw::fuzz::padscript
