// Fills one seed corpus per fuzz target for scripts/fuzz: <folder>/<target>/ gets the target's
// seed files (the project's own content and scripts, the kept regression inputs) and the seeds
// made in code (generated navigation caches, update manifests). Usage: pawprint_fuzz_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz_targets.h"
#include "platform/core/log.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    pw::log::setQuiet(true);
    namespace fs = std::filesystem;
    for (const pw::fuzz::Target& t : pw::fuzz::targets()) {
        const fs::path dir = fs::path(argv[1]) / t.name;
        fs::create_directories(dir);
        int files = 0, generated = 0;
        for (const fs::path& seed : pw::fuzz::seedFiles(t)) {
            // Prefixed by the folder, so a content file and a regression input of one name both stay.
            fs::copy_file(seed, dir / (seed.parent_path().filename().string() + "-" + seed.filename().string()),
                          fs::copy_options::overwrite_existing);
            ++files;
        }
        if (t.generatedSeeds)
            for (const std::string& seed : t.generatedSeeds())
                std::ofstream(dir / ("generated-" + std::to_string(generated++)), std::ios::binary) << seed;
        std::printf("%s: %d seed files, %d generated seeds\n", t.name, files, generated);
    }
    return 0;
}
