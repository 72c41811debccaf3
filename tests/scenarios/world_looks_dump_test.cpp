// The shop-to-village run seen from outside: its dump shows the one play dog as the quest's
// Player, wearing the hound build with the top hat that was bought, after quest 0 was won.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "scenarios/pawprint_run.h"
#include "test_data_dir.h"

namespace fs = std::filesystem;

// Runs the executable on one script and reads its dump through StateDump, which joins three views
// of the same choice: the component fields, the objects shown under the dog and the saved
// settings. They must agree on index 1, so a look that is saved but not shown, or shown but not
// used by the quest, fails. The exit code is required first, because StateDump throws when the
// dump is missing.
TEST(WorldLooks, TheVillageDumpShowsTheHoundWearingTheBoughtHat) {
    const fs::path script = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios" / "village_dressed_hound.json";
    const fs::path out = pw::test::dataDir() / "village_dressed_hound.json";
    const pw::test::Outcome run =
        pw::test::pawprint("--headless --script '" + script.string() + "' --dump-state '" + out.string() + "'",
                           "PAWPRINT_CONTENT='" + std::string(PAWPRINT_SOURCE_DIR) + "/content' PAWPRINT_DATA_DIR=");
    ASSERT_EQ(run.code, 0) << run.output;
    const pw::test::StateDump state(out);
    const nlohmann::json& dump = state.doc;
    EXPECT_EQ(dump["scene"], "GamePlay");

    auto shown = [&](const std::string& path) { return state.shown(path); };
    auto fields = [&](const std::string& path, const std::string& cls) { return state.fields(path, cls); };

    const nlohmann::json quest = fields("GameManager", "QuestManager");
    EXPECT_EQ(quest["Player"], "@Dog") << "the quest plays the one dog that wears the look";
    EXPECT_EQ(quest["character_index"], 1);
    EXPECT_EQ(quest["TargetsAchieved"], 1) << "quest 0 was won by the hound";
    const nlohmann::json applier = fields("DogLooks", "Customizationapplyer");
    EXPECT_EQ(applier["character_index"], 1);
    EXPECT_EQ(applier["character"], true);
    EXPECT_TRUE(shown("Dog/Looks/Hound"));
    // shown also returns false for a path that is not in the dump, so the hidden looks count only
    // together with the hound being shown above.
    EXPECT_FALSE(shown("Dog/Looks/Dog"));
    EXPECT_FALSE(shown("Dog/Looks/Terrier"));
    EXPECT_TRUE(shown("Dog/Looks/Hound/Head/TopHat"));
    EXPECT_FALSE(shown("Dog/Looks/Hound/Head/Cap"));
    EXPECT_EQ(dump["settings"]["ActivePlayer"], 1);
    EXPECT_EQ(dump["settings"]["ItemId1 0"], 1);
}
