// Material files, as the asset cache loads them for a renderer's field.
#include "fuzz_targets.h"
#include "scratch.h"

#include "platform/render/material.h"

namespace pw::fuzz::material {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = writeBytes(scratchDir() / "materials" / "fuzz.json", data, size);
    std::string error;
    AssetTraits<Material>::load(file, error);
    return 0;
}

}  // namespace pw::fuzz::material
