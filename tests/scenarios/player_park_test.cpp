// The player's test level played headless by the script beside this file: the dog eats a
// carcass, walks past a check point into the pond, drinks and walks out again; the state dump
// shows the counters and the needs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(PlayerParkScenario, TheDogEatsTouchesACheckPointSwimsDrinksAndWalksOut) {
    fs::path dir = fs::temp_directory_path() / ("pawprint-park-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios" / "player_park.json";
    const std::string cmd = std::string("'") + PAWPRINT_EXE_PATH + "' --headless --scene PlayerPark --data-dir '" +
                            (dir / "data").string() + "' --script '" + script.string() + "' --dump-state '" +
                            (dir / "state.json").string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    ASSERT_EQ(WEXITSTATUS(status), 0) << out;

    std::ifstream in(dir / "state.json");
    ASSERT_TRUE(in) << out;
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    fs::remove_all(dir);
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["scene"], "PlayerPark");

    const auto& gp = doc["state"]["GamePlay"];
    EXPECT_EQ(gp["meals"].get<int>(), 1);
    EXPECT_EQ(gp["drinks"].get<int>(), 1);
    EXPECT_EQ(gp["swims"].get<int>(), 1);
    EXPECT_EQ(gp["checkPoints"].get<int>(), 1);
    EXPECT_FALSE(gp["inAction"].get<bool>());

    const auto& needs = doc["state"]["PlayerStatus"];
    // Full at the start; a meal and a drink, each capped at the capacity, against the drain.
    EXPECT_GT(needs["CurrentEatStatus"].get<double>(), 27.0);
    EXPECT_LE(needs["CurrentEatStatus"].get<double>(), 30.0);
    EXPECT_GT(needs["CurrentDrinkStatus"].get<double>(), 28.0);

    const auto& q = doc["state"]["QuestManager"];
    EXPECT_EQ(q["TargetsAchieved"].get<int>(), 1);
    EXPECT_GE(q["currentScore"].get<int>(), 20);
    EXPECT_FALSE(q["Failed"].get<bool>());

    // The start position was stored by the spawn.
    EXPECT_NEAR(doc["settings"]["PlayerZ"].get<double>(), -20.0, 1e-3);
    int inWater = 0, outWater = 0;
    for (const auto& l : doc["log"]) {
        inWater += l["text"] == "in water";
        outWater += l["text"] == "out water";
    }
    EXPECT_EQ(inWater, 1);
    EXPECT_EQ(outWater, 1);
}

}  // namespace
