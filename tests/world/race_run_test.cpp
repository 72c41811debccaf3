// The race scripts run by the game itself, each with its state dump: the lost race leaves the
// failure panel up and pays nothing; the won race pays and records the quest.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "scenarios/pawprint_run.h"
#include "test_data_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Scans the dump's object list and returns a pointer to the entry whose path matches exactly, or
// null if none does. The pointer refers into the dump, so the dump must outlive it.
const json* objectAt(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// Takes an object that objectAt found and returns its first component of that class, or null. It
// too points into the dump.
const json* componentOf(const json& object, const std::string& cls) {
    for (const json& c : object["components"])
        if (c["class"] == cls) return &c;
    return nullptr;
}

TEST(RaceRun, TheLostAndTheWonRaceEndAsTheirDumpsShow) {
    struct Case {
        const char* script;
        bool failed, success;
        bool paid;
    } cases[] = {{"world_race_lost", true, false, false}, {"world_race_won", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case gets its own directory, so saved data and the dump of one race cannot leak
        // into the other; a wallet carried over would spoil the coin checks below.
        const fs::path dir = pw::test::dataDir() / c.script;
        const fs::path out = dir / "state.json";
        const fs::path script = fs::path(PAWPRINT_SOURCE_TESTS) / "scenarios" / (std::string(c.script) + ".json");
        fs::create_directories(dir);
        pw::test::Outcome r = pw::test::pawprint("--headless --data-dir '" + (dir / "data").string() + "' --script '" +
                                                 script.string() + "' --dump-state '" + out.string() + "'");
        // The exit code is checked before the dump is read, so a failed run shows its own output
        // instead of a parse error.
        ASSERT_EQ(r.code, 0) << r.output;
        const json dump = json::parse(pw::test::slurp(out));
        const json* gm = objectAt(dump, "GameManager");
        ASSERT_TRUE(gm);
        const json& quest = (*componentOf(*gm, "QuestManager"))["fields"];
        EXPECT_EQ(quest["Failed"], c.failed);
        EXPECT_EQ(quest["TargetsAchieved"], c.success ? 1 : 0);
        EXPECT_EQ((*objectAt(dump, "HUD/FailurePanel"))["active"], c.failed);
        EXPECT_EQ((*objectAt(dump, "HUD/SuccessPanel"))["active"], c.success);
        // Only the sign of the payment is tested, so changing the size of the prize does not break
        // this test.
        const int coins = dump["wallet"]["coins"].get<int>();
        if (c.paid) {
            EXPECT_GT(coins, 0);
        } else {
            EXPECT_EQ(coins, 0);
        }
        const json* fox = objectAt(dump, "Race/Fox");
        ASSERT_TRUE(fox);
        EXPECT_TRUE(componentOf(*fox, "RaceController"));
    }
}

}  // namespace
