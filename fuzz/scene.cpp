// Scene and template files. The input goes in a copy of the game's content twice, as a scene and
// as the template "fuzz", so that it may name the game's own templates and assets, and itself.
#include "fuzz_targets.h"
#include "scratch.h"

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"

namespace pw::fuzz::scene {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    FreshDataDir dataDir;
    const std::filesystem::path& content = contentCopy();
    const std::filesystem::path sceneFile = writeBytes(content / "scenes" / "fuzz.json", data, size);
    writeBytes(content / "templates" / "fuzz.json", data, size);

    Engine engine;
    engine.setContentDir(content);
    {
        // Staged and dropped: what the loader builds before anything reaches the world.
        Loader loader;
        loader.stageFile(sceneFile);
    }
    std::string error;
    if (Asset<ObjectTemplate> tpl = loadAsset<ObjectTemplate>("fuzz", error))
        instantiate(tpl, Vec3(0), Quat(1, 0, 0, 0));
    return 0;
}

}  // namespace pw::fuzz::scene
