// Every input that once crashed or hung a fuzz target (tests/fixtures/regressions/<target>/) goes
// through the same target again, in every build, so a mended reader stays mended; the project's
// seeds go through too, so each target's whole path (reading, then using what was read) runs
// under the sanitizers. One test per file, named after it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "fuzz_targets.h"
#include "platform/nav/nav_mesh_cache.h"
#include "scratch.h"

using namespace pw::fuzz;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path& regressionsRoot() {
    static const fs::path root = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "fixtures" / "regressions";
    return root;
}

// Inputs whose mend is not in this tree yet, one "<target>/<file>" a line ('#' starts a comment):
// they are skipped, by name, until the line is removed.
const std::set<std::string>& awaitingMend() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        std::istringstream in(readAll(regressionsRoot() / "awaiting_mend.txt"));
        for (std::string line; std::getline(in, line);) {
            line = line.substr(0, line.find('#'));
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
            if (!line.empty()) out.insert(line);
        }
        return out;
    }();
    return names;
}

struct Case {
    const Target* target;
    fs::path file;
    bool regression;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.target->name << ": " << c.file.string(); }

std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const Target& t : targets())
        for (const fs::path& f : seedFiles(t))
            out.push_back({&t, f, f.parent_path() == regressionsDir(t)});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.target->name) + "_" + (info.param.regression ? "kept_" : "seed_") +
                       info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class FuzzInput : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzInput, GoesThroughItsTargetIntact) {
    const Case& c = GetParam();
    const std::string key = std::string(c.target->name) + "/" + c.file.filename().string();
    if (c.regression && awaitingMend().count(key)) GTEST_SKIP() << key << " waits for its reader's mend";
    const std::string bytes = readAll(c.file);
    EXPECT_EQ(c.target->fuzzOne(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInput, ::testing::ValuesIn(allCases()), caseName);

TEST(FuzzTargets, GeneratedSeedsGoThroughTheirTargets) {
    for (const Target& t : targets()) {
        if (!t.generatedSeeds) continue;
        const auto seeds = t.generatedSeeds();
        EXPECT_FALSE(seeds.empty()) << t.name << " makes no seeds";
        for (const std::string& s : seeds)
            EXPECT_EQ(t.fuzzOne(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0) << t.name;
    }
}

// Resealing must reproduce the cache's own checksum; if the cache format changes and this
// drifts, mutated files stop at the checksum and the navigation target fuzzes nothing.
TEST(FuzzTargets, ResealingAWrittenCacheChangesNothingAndItLoads) {
    const auto seeds = navcache::generatedSeeds();
    ASSERT_GE(seeds.size(), 2u);
    for (const std::string& seed : seeds) {
        std::string sealed = seed;
        ASSERT_TRUE(navcache::reseal(sealed));
        EXPECT_EQ(sealed, seed);

        const fs::path file = scratchDir() / "reseal.navmesh";
        writeBytes(file, reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
        std::uint64_t key;
        std::memcpy(&key, seed.data() + 16, sizeof key);
        std::string reason;
        EXPECT_TRUE(pw::NavMeshCache::load(file, key, reason)) << reason;

        // A changed byte in the payload is refused as it is, and passes the checksum resealed.
        std::string changed = seed;
        changed[changed.size() - 1] ^= 0x5a;
        writeBytes(file, reinterpret_cast<const std::uint8_t*>(changed.data()), changed.size());
        EXPECT_FALSE(pw::NavMeshCache::load(file, key, reason));
        EXPECT_EQ(reason, "checksum mismatch");
        ASSERT_TRUE(navcache::reseal(changed));
        writeBytes(file, reinterpret_cast<const std::uint8_t*>(changed.data()), changed.size());
        pw::NavMeshCache::load(file, key, reason);
        EXPECT_NE(reason, "checksum mismatch");
    }
    std::string tooShort(47, '\0');
    EXPECT_FALSE(navcache::reseal(tooShort));
}

// A folder of kept inputs that names no target would never be replayed; so would a line of the
// waiting list that names no kept file.
TEST(FuzzTargets, EveryRegressionFolderAndWaitingLineNamesSomethingReal) {
    for (const auto& entry : fs::directory_iterator(regressionsRoot())) {
        if (!entry.is_directory()) continue;
        // The loader's table tests keep scenes with the templates they name in a content layout;
        // the scene target reads those as well through its own folder's seeds.
        const std::string name = entry.path().filename().string();
        if (name == "scenes" || name == "templates") continue;
        EXPECT_NE(findTarget(entry.path().filename().string()), nullptr)
            << entry.path() << " is not the folder of any fuzz target";
    }
    for (const std::string& line : awaitingMend())
        EXPECT_TRUE(fs::is_regular_file(regressionsRoot() / line)) << "awaiting_mend.txt names " << line;
}

TEST(FuzzTargets, EveryTargetHasSeeds) {
    for (const Target& t : targets())
        EXPECT_TRUE(!seedFiles(t).empty() || t.generatedSeeds) << t.name << " has nothing to start from";
}

}  // namespace
