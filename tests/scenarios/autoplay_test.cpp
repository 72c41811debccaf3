// The built-in player (--autoplay) on its fixture yard: it wins a quest of every kind through the
// input kit and the game's own screens, leaves the levels starred, plays the same for a seed, and
// reports a quest it cannot win with a non-zero exit. With no scene named it plays both of the
// game's worlds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "quest/level_data.h"
#include "scenarios/pawprint_run.h"

namespace fs = std::filesystem;

namespace {

using pw::test::Outcome;
using pw::test::pawprint;

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pawprint-autoplay-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome play(const std::string& data, const std::string& extra) {
        return pawprint("--headless --autoplay --data-dir '" + (dir / data).string() + "' " + extra);
    }
    // A copy of the content whose yard has `from` (unless empty) replaced by `to` (the rest links
    // to the real content); empty when the yard has no `from`. With `viaLoading` the loading scene leads to
    // the yard, as it leads to the village.
    fs::path yardWith(const std::string& from, const std::string& to, bool viaLoading = false) {
        const char* real = std::getenv("PAWPRINT_CONTENT");
        if (!real || !*real) return {};
        const fs::path source = real, content = dir / "content";
        fs::create_directories(content / "scenes");
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), content / entry.path().filename());
        for (const char* scene : {"list.json", "LevelSelection.json", "Loading.json"})
            fs::copy_file(source / "scenes" / scene, content / "scenes" / scene, fs::copy_options::overwrite_existing);
        std::string yard = pw::test::slurp(source / "scenes" / "AutoplayYard.json");
        if (!from.empty()) {
            const std::size_t at = yard.find(from);
            if (at == std::string::npos) return {};
            yard.replace(at, from.size(), to);
        }
        std::ofstream(content / "scenes" / "AutoplayYard.json") << yard;
        if (viaLoading) {
            std::string loading = pw::test::slurp(source / "scenes" / "Loading.json");
            const std::regex village(R"("VillageScene": "[A-Za-z]+")");
            if (!std::regex_search(loading, village)) return {};
            std::ofstream(content / "scenes" / "Loading.json", std::ios::trunc)
                << std::regex_replace(loading, village, R"("VillageScene": "AutoplayYard")");
        }
        return content;
    }
    fs::path dir;
};

// The quest lines of a run without their real times: "quest 0 Fight won 11.28 s".
std::vector<std::string> questLines(const std::string& output) {
    static const std::regex line(R"(pawprint: autoplay (quest \d+ \w+ \w+ [0-9.]+ s( \(\d+ plays\))?) real [0-9.]+ s)");
    std::vector<std::string> out;
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

TEST_F(AutoplayTest, WinsEveryQuestOfTheYardAndStarsItsLevels) {
    Outcome r = play("data", "--scene AutoplayYard --seed 1");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::vector<std::string> lines = questLines(r.output);
    // The kid's care view (quest index 5) is played by its buttons and by dragging its items.
    const char* expected[][2] = {{"0", "Fight"}, {"1", "Herding"}, {"2", "Scare"}, {"3", "Find"},
                                 {"4", "None"},  {"5", "None"},    {"6", "Find"}};
    ASSERT_EQ(lines.size(), std::size(expected)) << r.output;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(std::string("quest ") + expected[i][0] + " " + expected[i][1] + " won ", 0), 0u) << lines[i];
    EXPECT_NE(r.output.find("autoplay played 7 quest(s), won 7"), std::string::npos) << r.output;

    // Played from the level grid, so each win is recorded as its level's: seven levels with three
    // stars, the eighth open.
    auto progress = level_data::read(pw::test::slurp(dir / "data" / "Village.dat"));
    ASSERT_TRUE(progress.data) << progress.error;
    ASSERT_GE(progress.data->Stars.size(), 8u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(progress.data->Stars[i], 3) << "level " << i + 1;
    EXPECT_TRUE(progress.data->Levels[7]);
}

// The game's own two worlds from a fresh data directory: every village quest, then back through
// the main menu's city button into the city and every quest there; both grids end starred.
TEST_F(AutoplayTest, PlaysTheVillageThenTheCityThroughTheMenus) {
    Outcome r = play("data", "--seed 1 --dump-state '" + (dir / "end.json").string() + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    struct World {
        const char* scene;
        const char* file;
        std::size_t quests;
    };
    const World worlds[] = {{"GamePlay", "Village.dat", 22}, {"CityMode", "City.dat", 12}};
    std::size_t at = 0;
    for (const World& w : worlds) {
        at = r.output.find(std::string("pawprint: autoplay world ") + w.scene + "\n", at);
        ASSERT_NE(at, std::string::npos) << w.scene << "\n" << r.output;
        const std::string part = r.output.substr(at, r.output.find("pawprint: autoplay world ", at + 1) - at);
        const std::vector<std::string> lines = questLines(part);
        ASSERT_EQ(lines.size(), w.quests) << w.scene << "\n" << part;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with("quest " + std::to_string(i) + " ") && lines[i].find(" won ") != std::string::npos)
                << w.scene << ": " << lines[i];

        auto progress = level_data::read(pw::test::slurp(dir / "data" / w.file));
        ASSERT_TRUE(progress.data) << w.file << ": " << progress.error;
        ASSERT_GE(progress.data->Stars.size(), w.quests) << w.file;
        for (std::size_t i = 0; i < w.quests; ++i) {
            EXPECT_EQ(progress.data->Stars[i], 3) << w.file << " level " << i + 1;
            EXPECT_TRUE(progress.data->Levels[i]) << w.file << " level " << i + 1;
        }
    }
    EXPECT_NE(r.output.find("autoplay played 34 quest(s), won 34\n"), std::string::npos) << r.output;

    // Between the worlds the run went the player's way: the grid, the main menu, the city's grid,
    // the loading scene, the city.
    const std::size_t lastVillage = r.output.find("autoplay quest 21 ");
    const std::size_t city = r.output.find("pawprint: autoplay world CityMode");
    ASSERT_LT(lastVillage, city);
    std::vector<std::string> loads;
    const std::string between = r.output.substr(lastVillage, city - lastVillage);
    static const std::regex loaded(R"re(loaded scene "(\w+)")re");
    for (std::sregex_iterator it(between.begin(), between.end(), loaded), end; it != end; ++it) loads.push_back((*it)[1]);
    EXPECT_EQ(loads, (std::vector<std::string>{"LevelSelection", "MainMenu", "LevelSelection", "Loading", "CityMode"}))
        << between;

    // The village's last win opened the city for good, and the city's dog carried the stored
    // level on instead of writing a new dog's level 1 over it.
    const nlohmann::json end = nlohmann::json::parse(pw::test::slurp(dir / "end.json"));
    EXPECT_EQ(end["settings"].value("IsUnlockcityMode", 0), 1) << end["settings"].dump();
    EXPECT_GT(end["settings"].value("Level", 0), 1) << end["settings"].dump();
}

TEST_F(AutoplayTest, ReadsTheTutorialThroughItsNextButtonAndWinsTheLesson) {
    // The cinematic's lines wait for their next button; the lesson is a herding quest.
    Outcome r = play("data", "--scene TutorialLevel --seed 1");
    EXPECT_EQ(r.code, 0) << r.output;
    const std::vector<std::string> lines = questLines(r.output);
    ASSERT_EQ(lines.size(), 1u) << r.output;
    EXPECT_EQ(lines[0].rfind("quest 0 Herding won ", 0), 0u) << lines[0];
}

TEST_F(AutoplayTest, ASeedPlaysTheSameGameTimesAgain) {
    Outcome a = play("a", "--scene AutoplayYard --seed 7");
    Outcome b = play("b", "--scene AutoplayYard --seed 7");
    ASSERT_EQ(a.code, 0) << a.output;
    EXPECT_EQ(questLines(a.output), questLines(b.output));
    EXPECT_EQ(questLines(a.output).size(), 7u);
}

// Everything the player does is input: the run's recording, replayed without the player, ends the
// same, down to the progress file. (The loading scene leads to the yard here, as it leads to the
// village, so no scene is started outside the game's own flow.)
TEST_F(AutoplayTest, ItsRecordingReplaysToTheSameEnd) {
    const fs::path content = yardWith("", "", true);
    ASSERT_FALSE(content.empty());
    const std::string withContent = " --content '" + content.string() + "'";
    const fs::path rec = dir / "run.rec";
    Outcome played = play("a", "--scene AutoplayYard --seed 3 --record '" + rec.string() + "' --dump-state '" +
                                   (dir / "a.json").string() + "'" + withContent);
    ASSERT_EQ(played.code, 0) << played.output;
    EXPECT_EQ(played.output.find("starting \"AutoplayYard\" again"), std::string::npos) << played.output;
    Outcome replayed = pawprint("--replay '" + rec.string() + "' --data-dir '" + (dir / "b").string() + "' --dump-state '" +
                                (dir / "b.json").string() + "'" + withContent);
    ASSERT_EQ(replayed.code, 0) << replayed.output;
    EXPECT_EQ(replayed.output.find("autoplay"), std::string::npos) << replayed.output;

    const std::string progress = pw::test::slurp(dir / "a" / "Village.dat");
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress, pw::test::slurp(dir / "b" / "Village.dat"));
    // The end state but the wall clock and the navigation mesh's build times.
    auto endState = [](const fs::path& file) {
        nlohmann::json j = nlohmann::json::parse(pw::test::slurp(file));
        j.erase("wallClock");
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& line : j["log"])
            if (line["category"] != "nav") kept.push_back(line);
        j["log"] = kept;
        return j;
    };
    EXPECT_EQ(endState(dir / "a.json"), endState(dir / "b.json"));
}

TEST_F(AutoplayTest, AQuestThatCannotBeWonIsRetriedThenFailsTheRun) {
    // The fox of the race (quest index 6) outruns any dog.
    const fs::path content = yardWith(R"("path": "@foxroute", "speed": 5,)", R"("path": "@foxroute", "speed": 80,)");
    ASSERT_FALSE(content.empty());
    Outcome r = play("data", "--scene AutoplayYard --seed 1 --content '" + content.string() + "'");
    EXPECT_EQ(r.code, 1) << r.output;
    const std::vector<std::string> lines = questLines(r.output);
    ASSERT_EQ(lines.size(), 7u) << r.output;
    EXPECT_EQ(lines[6].rfind("quest 6 Find lost ", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find("(3 plays)"), std::string::npos) << lines[6];
    EXPECT_NE(r.output.find("stopped: quest 6 was lost 3 times"), std::string::npos) << r.output;
}

TEST_F(AutoplayTest, AnObstacleTheWalkingMeshDoesNotKnowIsWalkedRound) {
    // A crate that is no static geometry stands across the way from the start of quest 4 to its
    // blanket: the path leads into it, and the dog has to back off and go round.
    const std::string q4 = R"({"id": "q4", "name": "Quest4", "active": false, "children": [)";
    const fs::path content = yardWith(q4, q4 + R"(
      {"name": "Crate", "position": [-7.5, 1, -7.5], "rotation": [0, 45, 0], "scale": [8, 2, 0.6],
       "components": [{"type": "BoxCollider"}]},)");
    ASSERT_FALSE(content.empty());
    Outcome r = play("data", "--scene AutoplayYard --seed 1 --content '" + content.string() + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    const std::vector<std::string> lines = questLines(r.output);
    ASSERT_EQ(lines.size(), 7u) << r.output;
    EXPECT_EQ(lines[4].rfind("quest 4 None won ", 0), 0u) << lines[4];
}

TEST_F(AutoplayTest, ASceneWithoutQuestsEndsTheRunAtOnce) {
    Outcome r = play("data", "--scene EngineTest --seed 1");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("autoplay played 0 quest(s), won 0, stopped: the scene \"EngineTest\" has no quests"),
              std::string::npos)
        << r.output;
}

// Rounds on a loop, as the soak plays them: from the loader, every quest of both worlds, then the
// shop at the main menu and both worlds again from their first levels.
TEST_F(AutoplayTest, ASecondRoundVisitsTheShopThenPlaysBothWorldsAgainFromTheirFirstLevels) {
    Outcome r = play("data", "--seed 1 --autoplay-rounds 2");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("autoplay played 68 quest(s), won 68\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("loaded scene \"Loader\""), r.output.find("loaded scene \"")) << "a player's launch first";
    const std::size_t second = r.output.find("Autoplay: round 2");
    ASSERT_NE(second, std::string::npos) << r.output;
    const std::size_t shop = r.output.find("Autoplay: the shop visited", second);
    const std::size_t village = r.output.find("pawprint: autoplay world GamePlay", second);
    EXPECT_LT(shop, village) << r.output.substr(second, 2000);
    ASSERT_NE(village, std::string::npos);
    EXPECT_EQ(r.output.find("pawprint: autoplay quest ", village), r.output.find("pawprint: autoplay quest 0 ", village));
    const std::size_t city = r.output.find("pawprint: autoplay world CityMode", village);
    ASSERT_NE(city, std::string::npos);
    EXPECT_EQ(r.output.find("pawprint: autoplay quest ", city), r.output.find("pawprint: autoplay quest 0 ", city));

    // Rounds without end stop with the run's time, which is no fault.
    Outcome endless = play("endless", "--seed 1 --autoplay-rounds 0 --seconds 500");
    EXPECT_EQ(endless.code, 0) << endless.output;
    EXPECT_NE(endless.output.find("pawprint: autoplay world CityMode"), std::string::npos) << endless.output;
    EXPECT_EQ(endless.output.find("stopped:"), std::string::npos) << endless.output;
}

TEST_F(AutoplayTest, FlagsThatCannotGoWithIt) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--autoplay --scene AutoplayYard", "--autoplay plays headless"},
        {"--headless --autoplay --replay /dev/null", "cannot be given with --script or --replay"},
        {"--headless --autoplay --scene NoSuchScene", "NoSuchScene"},
        {"--headless --autoplay --autoplay-rounds 0", "plays until --frames or --seconds ends"},
        {"--headless --autoplay-rounds 2 --scene AutoplayYard", "--autoplay-rounds goes with --autoplay"},
    };
    for (const auto& c : cases) {
        Outcome r = pawprint(std::string("--data-dir '") + (dir / "data").string() + "' " + c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

}  // namespace

// A crowd of the village's own creatures round the dog: they are there in play, the player
// leaves them alone and still wins, and the same seed gives the same end state again.
TEST_F(AutoplayTest, ACrowdLivesRoundTheDogAndTheRunRepeats) {
    auto endState = [](const fs::path& file) {
        nlohmann::json j = nlohmann::json::parse(pw::test::slurp(file));
        j.erase("wallClock");
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& line : j["log"])
            if (line["category"] != "nav") kept.push_back(line);
        j["log"] = kept;
        return j;
    };
    const std::string run = "--scene GamePlay --seed 2 --crowd 40 --seconds 45 --dump-state ";
    Outcome a = play("a", run + "'" + (dir / "a.json").string() + "'");
    Outcome b = play("b", run + "'" + (dir / "b.json").string() + "'");
    // The run stops on its clock, in the middle of the village's quests.
    EXPECT_NE(a.output.find("autoplay quest 0 Find won "), std::string::npos) << a.output;
    EXPECT_EQ(a.output.find(" lost "), std::string::npos) << a.output;
    EXPECT_NE(a.output.find("pawprint: autoplay speed GamePlay: "), std::string::npos) << a.output;
    EXPECT_EQ(questLines(a.output), questLines(b.output));
    EXPECT_EQ(endState(dir / "a.json"), endState(dir / "b.json"));

    // Forty of them in the world at the end, each running its own behaviour.
    const pw::test::StateDump dump(dir / "a.json");
    int crowd = 0, behaving = 0;
    for (const auto& o : dump.doc["objects"]) {
        const std::string name = o.value("name", "");
        if (!name.ends_with("_Crowd") || !o["activeInHierarchy"].get<bool>()) continue;
        ++crowd;
        for (const auto& c : o["components"])
            if ((c["class"] == "AIsetC" || c["class"] == "HerdingAnimal" || c["class"] == "MyPatrollingAIScript") &&
                c["enabled"].get<bool>())
                ++behaving;
    }
    EXPECT_EQ(crowd, 40);
    EXPECT_EQ(behaving, 40);
}

TEST_F(AutoplayTest, ACrowdAsksForAHeadlessRunThatIsNotRecorded) {
    const std::string cases[] = {"--crowd 10", "--headless --crowd 10 --record '" + (dir / "r.rec").string() + "'",
                                 "--headless --crowd 6000"};
    for (const std::string& c : cases) {
        Outcome r = pawprint(c + " --data-dir '" + (dir / "d").string() + "'");
        EXPECT_EQ(r.code, 2) << c << "\n" << r.output;
        EXPECT_NE(r.output.find("--crowd"), std::string::npos) << c << "\n" << r.output;
    }
}
