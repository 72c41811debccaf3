// The combat yard's script seen from outside: its state dump keeps the special attacks' and the
// super attack's stored counts and shows the strike's kills.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "scenarios/pawprint_run.h"
#include "test_data_dir.h"

namespace fs = std::filesystem;

// Plays the combat yard's script in a process of its own and reads the result from the state dump.
// The run must exit with 0, which means the script's own expectations held, before the dump is
// opened. Three parts of the dump are then compared: the stored attack counts, the objects left in
// the scene and the log.
TEST(CombatYard, TheDumpShowsTheStoredCountsAndTheKills) {
    const fs::path script = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios" / "combat_yard.json";
    const fs::path out = pw::test::dataDir() / "combat_dump.json";
    const pw::test::Outcome run =
        pw::test::pawprint("--headless --script '" + script.string() + "' --dump-state '" + out.string() + "'",
                           "PAWPRINT_CONTENT='" + std::string(PAWPRINT_SOURCE_DIR) + "/content' PAWPRINT_DATA_DIR=");
    ASSERT_EQ(run.code, 0) << run.output;
    const nlohmann::json dump = nlohmann::json::parse(pw::test::slurp(out));
    EXPECT_EQ(dump["settings"]["AttackCount0"], 3) << "two fire balls, then the offer's refill of 3";
    EXPECT_EQ(dump["settings"]["S_Atk"], 0) << "the one super attack is spent";
    // Asks with contains() because reading a missing key of a const JSON object is undefined.
    EXPECT_FALSE(dump["settings"].contains("AttackCount1")) << "the energy ball was never used";
    int marked = 0, corpses = 0;
    for (const auto& o : dump["objects"]) {
        const std::string path = o.value("path", "");
        if (path.find("MarkedWolf") != std::string::npos) ++marked;
        // Compares the whole path, so a corpse counts when it lies at the top of the scene,
        // whereas the test above finds the wolves at any depth.
        if (path == "WolfCorpse") ++corpses;
    }
    EXPECT_EQ(marked, 0) << "both picked wolves died";
    EXPECT_EQ(corpses, 2);
    int killLines = 0;
    for (const auto& line : dump["log"])
        if (line.value("text", "").find("TargetsAchieved is 2") != std::string::npos) ++killLines;
    EXPECT_EQ(killLines, 1) << "the fight quest counted both kills";
}
