// The customization yard's script seen from outside: after the purchase and the select, the
// play scene's dump shows the hound as the quest's dog, wearing what was bought on its head.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "scenarios/pawprint_run.h"
#include "test_data_dir.h"

namespace fs = std::filesystem;

// Plays the customization script in a process of its own and checks from the state dump that the
// purchase and the choice of dog reached the play scene. The run must exit with 0 before the dump
// is read. A StateDump then answers whether an object is shown and what fields a component holds,
// and the saved settings are compared last.
TEST(CustomizationShop, ThePlaySceneDumpShowsTheBoughtLookOnTheChosenDog) {
    const fs::path script = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios" / "customization_shop.json";
    const fs::path out = pw::test::dataDir() / "customization_dump.json";
    const pw::test::Outcome run =
        pw::test::pawprint("--headless --script '" + script.string() + "' --dump-state '" + out.string() + "'",
                           "PAWPRINT_CONTENT='" + std::string(PAWPRINT_SOURCE_DIR) + "/content' PAWPRINT_DATA_DIR=");
    ASSERT_EQ(run.code, 0) << run.output;
    const pw::test::StateDump state(out);
    // A reference into state, which therefore has to outlive it.
    const nlohmann::json& dump = state.doc;
    EXPECT_EQ(dump["scene"], "CustomizationPlay");
    EXPECT_EQ(dump["wallet"]["coins"], 0);

    auto shown = [&](const std::string& path) { return state.shown(path); };
    auto fields = [&](const std::string& path, const std::string& cls) { return state.fields(path, cls); };

    // A reference to an object is dumped as "@" followed by its path.
    EXPECT_EQ(fields("GameManager", "QuestManager")["Player"], "@Dogs/Hound") << "the applier handed the quest its dog";
    const nlohmann::json applier = fields("Applier", "Customizationapplyer");
    EXPECT_EQ(applier["character_index"], 1);
    EXPECT_EQ(applier["character"], true);
    EXPECT_TRUE(shown("Dogs/Hound"));
    // The two other dogs have to be hidden, or a scene showing all three would pass.
    EXPECT_FALSE(shown("Dogs/Dog"));
    EXPECT_FALSE(shown("Dogs/Terrier"));
    // The accessories hang from the head.
    EXPECT_TRUE(shown("Dogs/Hound/Head/TopHat"));
    EXPECT_TRUE(shown("Dogs/Hound/Head/Shades"));
    // Accessories that were not bought stay hidden, so the two shown above are there by choice and
    // not by default.
    EXPECT_FALSE(shown("Dogs/Hound/Head/Cap"));
    EXPECT_FALSE(shown("Dogs/Hound/Head/RoundGlasses"));
    EXPECT_FALSE(shown("Dogs/Hound/Pup"));
    EXPECT_EQ(dump["settings"]["ItemId1 0"], 1) << "the top hat";
    EXPECT_EQ(dump["settings"]["ItemId1 1"], 2) << "the shades";
    EXPECT_EQ(dump["settings"]["HairColor11"], 1) << "the top hat keeps its colour";
}
