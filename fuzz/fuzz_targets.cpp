/*
 * Ties each target's name to its fuzz function and seed sources, and turns an entry into paths
 * below PAWPRINT_SOURCE_DIR. seedFiles walks the entry's seed folders, then the one regressionsDir
 * builds from its name. Seeds made in code stay a function pointer here, left for the caller to
 * run.
 */
#include "fuzz_targets.h"

#include <algorithm>

namespace pw::fuzz {

const std::vector<Target>& targets() {
    // Built on the first call and kept until exit, so the pointers findTarget hands out stay
    // valid.
    static const std::vector<Target> all = {
        {"scene", &scene::fuzzOne, {"content/scenes", "content/templates"}, ".json", nullptr},
        {"animation", &animation::fuzzOne, {"content/animation"}, ".json", nullptr},
        {"material", &material::fuzzOne, {"content/materials"}, ".json", nullptr},
        {"sound", &sound::fuzzOne, {}, "", &sound::generatedSeeds},
        {"script", &script::fuzzOne, {"tests/scenarios"}, ".json", nullptr},
        {"ads", &ads::fuzzOne, {"content/ads"}, ".json", nullptr},
        {"update", &update::fuzzOne, {}, "", &update::generatedSeeds},
        {"navcache", &navcache::fuzzOne, {}, "", &navcache::generatedSeeds},
        {"progress", &progress::fuzzOne, {}, "", &progress::generatedSeeds},
        {"ogg", &ogg::fuzzOne, {"content/sounds"}, ".ogg", nullptr},
        {"model", &model::fuzzOne, {"content/models"}, ".glb", &model::generatedSeeds},
        {"modelcache", &modelcache::fuzzOne, {}, "", &modelcache::generatedSeeds},
        {"soundcache", &soundcache::fuzzOne, {}, "", &soundcache::generatedSeeds},
        {"padscript", &padscript::fuzzOne, {"tests/app/pad_scripts"}, ".json", nullptr},
    };
    return all;
}

const Target* findTarget(const std::string& name) {
    for (const Target& t : targets())
        if (name == t.name) return &t;
    return nullptr;
}

std::filesystem::path regressionsDir(const Target& target) {
    return std::filesystem::path(PAWPRINT_SOURCE_DIR) / "tests" / "fixtures" / "regressions" / target.name;
}

std::vector<std::filesystem::path> seedFiles(const Target& target) {
    std::vector<std::filesystem::path> out;
    auto collect = [&](const std::filesystem::path& dir, const char* extension) {
        std::error_code ec;
        // A missing folder adds nothing; without this check directory_iterator would throw on it.
        if (!std::filesystem::is_directory(dir, ec)) return;
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file() && (!extension || entry.path().extension() == extension))
                found.push_back(entry.path());
        // Directory iteration has no set order. Sorting is per folder, so seed folders keep their
        // table order and regression inputs come last.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    };
    for (const char* folder : target.seedFolders)
        collect(std::filesystem::path(PAWPRINT_SOURCE_DIR) / folder, target.seedExtension);
    // Null accepts every file, whereas an empty extension would match only names without one.
    collect(regressionsDir(target), nullptr);
    return out;
}

}  // namespace pw::fuzz
