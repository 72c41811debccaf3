// The update manifest, answered as the game's update check answers it: from update.json in the
// data directory, at the start of the next frame.
#include "fuzz_targets.h"
#include "scratch.h"

#include "platform/core/engine.h"
#include "platform/sdk/update_service.h"
#include "platform/storage/paths.h"

namespace pw::fuzz::update {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    FreshDataDir dataDir;
    writeBytes(dataDir.path() / UpdateService::kManifestFileName, data, size);
    Engine engine;
    UpdateService::get().requestInfo();
    engine.frame(1.0f / 60);
    return 0;
}

std::vector<std::string> generatedSeeds() {
    return {
        R"({"version": "0.2.0", "url": "https://example.org/pawprint/download", "notes": "A newer build"})",
        R"({"version": "0.0.9"})",
        R"({"version": "10.0.0.1", "notes": ""})",
    };
}

}  // namespace pw::fuzz::update
