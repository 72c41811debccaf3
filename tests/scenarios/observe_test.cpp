// Seeing a run from outside: the state dump of a large scene, a per-frame trace of a jump, the
// player park's script at three frame times, and the flags that set them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_data_dir.h"
#include "scenarios/pawprint_run.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using pw::test::Outcome;
using pw::test::pawprint;
// Runs the pawprint executable and checks what can be observed from outside: state dumps,
// per-frame traces and the flags that control them. Paths go through this helper, which puts them
// in single quotes for the shell, and the files a run writes are read back and parsed as JSON. The
// tests cover a generated scene dumped twice, the height curve of one jump, one script played at
// three frame times, and flag values that must be refused or accepted.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

using pw::test::slurp;

const fs::path kParkScript = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios" / "player_park.json";

TEST(StateDump, AThousandObjectSceneDumpsEveryObjectReadablyAndTheSameEachRun) {
    const fs::path dir = pw::test::dataDir();
    // A content folder of one generated scene: 10 groups of 99 movers under a root, each mover
    // following its group along a path (a reference the dump names by path).
    fs::create_directories(dir / "content" / "scenes");
    std::ofstream(dir / "content" / "scenes" / "list.json") << R"({"scenes": ["Crowd"]})";
    Json groups = Json::array();
    // Ten groups of 99 movers make 990, and with the ten groups and the root the scene has 1001
    // objects, the number checked in the dump.
    for (int g = 0; g < 10; ++g) {
        Json children = Json::array();
        for (int i = 0; i < 99; ++i)
            children.push_back({{"name", "Mover" + std::to_string(i)},
                                {"tag", i % 2 ? "Odd" : "Even"},
                                {"position", {i * 0.5, 0.25, -g}},
                                {"rotation", {0, i * 3.6, 0}},
                                {"components", Json::array({{{"type", "PathFollower"}, {"path", "@group" + std::to_string(g)},
                                                             {"speed", 0.1 * i}, {"playOnStart", false}}})}});
        groups.push_back({{"id", "group" + std::to_string(g)}, {"name", "Group" + std::to_string(g)},
                          {"scale", {2, 2, 2}}, {"children", children}});
    }
    Json scene = {{"objects", Json::array({{{"name", "Crowd"}, {"children", groups}}})}};
    std::ofstream(dir / "content" / "scenes" / "Crowd.json") << scene.dump(1);

    std::string dumps[2];
    // Each run has its own data directory, so nothing saved by the first can make the second dump
    // differ.
    for (int run = 0; run < 2; ++run) {
        fs::path out = dir / ("crowd" + std::to_string(run) + ".json");
        Outcome r = pawprint("--headless --content " + q(dir / "content") + " --scene Crowd --frames 3 --data-dir " +
                             q(dir / ("data" + std::to_string(run))) + " --dump-state " + q(out));
        ASSERT_EQ(r.code, 0) << r.output;
        dumps[run] = slurp(out);
        // The wall clock differs between runs, so its whole line is cut out, from its indentation
        // up to and including the newline; the + 1 takes in the newline. Erasing throws if the
        // line is missing.
        dumps[run].erase(dumps[run].find("  \"wallClock\""), dumps[run].find('\n', dumps[run].find("  \"wallClock\"")) -
                                                               dumps[run].find("  \"wallClock\"") + 1);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // 3u << 20 is 3 MiB, or 3145728 bytes.
    EXPECT_LT(dumps[0].size(), 3u << 20) << "a dump of 1,000 objects stays a few MB at most";

    const Json doc = Json::parse(dumps[0]);
    // Asserted, not just expected, because fixed indices into the array are used below.
    ASSERT_EQ(doc["objects"].size(), 1001u);
    // One object a line: the dump reads (and greps) object by object.
    EXPECT_GE(std::count(dumps[0].begin(), dumps[0].end(), '\n'), 1001);
    const Json& root = doc["objects"][0];
    EXPECT_EQ(root["path"], "Crowd");
    // Objects are listed parent first, then children in order: Crowd is 0, Group0 is 1, its movers
    // are 2 to 100, Group1 is 101, and Mover0 to Mover6 are 102 to 108. The sum gives 108.
    const Json& m = doc["objects"][2 + 1 + 99 + 7 - 1];  // Crowd, Group0 + 99, Group1, Mover0..Mover6
    EXPECT_EQ(m["path"], "Crowd/Group1/Mover6");
    EXPECT_EQ(m["name"], "Mover6");
    EXPECT_EQ(m["tag"], "Even");
    EXPECT_EQ(m["active"], true);
    // World values: the group's scale of 2 doubles its children's offsets and sizes.
    EXPECT_NEAR(m["position"][0].get<double>(), 6.0, 1e-4);
    // Mover6 of group 1 is placed at (3, 0.25, -1) in its group, which the scale of 2 turns into
    // (6, 0.5, -2).
    EXPECT_NEAR(m["position"][1].get<double>(), 0.5, 1e-4);
    EXPECT_NEAR(m["position"][2].get<double>(), -2.0, 1e-4);
    // Rotation is not touched by the group's scale: 6 * 3.6 gives 21.6 degrees.
    EXPECT_NEAR(m["rotation"][1].get<double>(), 21.6, 1e-3);
    EXPECT_NEAR(m["scale"][0].get<double>(), 2.0, 1e-5);
    ASSERT_EQ(m["components"].size(), 1u);
    EXPECT_EQ(m["components"][0]["class"], "PathFollower");
    // The scene file named the target by id, "@group1"; the dump gives the object's path instead.
    EXPECT_EQ(m["components"][0]["fields"]["path"], "@Crowd/Group1");
    EXPECT_EQ(m["components"][0]["fields"]["speed"], 0.6);  // floats in their short form
    // Time, randomness and the stores are there too.
    EXPECT_EQ(doc["clock"]["frame"], 3);
    EXPECT_EQ(doc["frame"], 3);
    EXPECT_EQ(doc["clock"]["timeScale"], 1.0);
    // Three frames at the default 60 a second make 0.05 seconds, however long the run really took.
    EXPECT_NEAR(doc["clock"]["realTime"].get<double>(), 3.0 / 60, 1e-6);
    // No seed is passed, so this pins the default one.
    EXPECT_EQ(doc["random"]["seed"], 12345);
    EXPECT_EQ(doc["random"]["digest"].get<std::string>().size(), 16u);
    EXPECT_TRUE(doc["settings"].is_object());
    EXPECT_TRUE(doc["wallet"].is_object());
    EXPECT_TRUE(doc["log"].is_array());
}

TEST(Trace, AJumpInThePlayerParkRisesThenFalls) {
    const fs::path dir = pw::test::dataDir();
    // The waits and the held button add up to 3.7 seconds, about 222 frames at 60 a second. The
    // panel is dismissed near frame 30 and the jump starts near frame 60; the frame numbers used
    // below rest on these times.
    std::ofstream(dir / "jump.json") << R"([
        {"wait": 0.5},
        {"press": "HUD/InstructionPanel/OkButton"},
        {"wait": 0.5},
        {"holdButton": "Jump", "seconds": 0.2},
        {"wait": 2.5}
    ])";
    // The field list has a space after its first comma and none after the others, so both ways of
    // writing it must work.
    Outcome r = pawprint("--headless --scene PlayerPark --data-dir " + q(dir / "data") + " --script " + q(dir / "jump.json") +
                         " --trace " + q(dir / "jump.jsonl") +
                         " --trace-fields 'Dog.position.y, Dog:CharacterMotorC.grounded,Dog.position,HUD/InstructionPanel.active'");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(dir / "jump.jsonl");
    std::vector<double> height;
    std::vector<bool> grounded;
    long lastFrame = 0;
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line);
        // Frames count from 1 without gaps, so the trace line of frame n ends up at index n - 1 of
        // the vectors.
        ASSERT_EQ(j["frame"].get<long>(), lastFrame + 1) << "one line a frame";
        lastFrame = j["frame"].get<long>();
        ASSERT_TRUE(j["Dog.position.y"].is_number()) << line;
        EXPECT_EQ(j["Dog.position"][1], j["Dog.position.y"]);
        height.push_back(j["Dog.position.y"].get<double>());
        grounded.push_back(j["Dog:CharacterMotorC.grounded"].get<bool>());
        // The panel's flag reads as null once it is gone, false while hidden, true while shown.
        if (lastFrame < 25) {
            // Frame 24 is at 0.4 seconds, still inside the first wait of 0.5, so the panel has not
            // been dismissed yet.
            EXPECT_EQ(j["HUD/InstructionPanel.active"], true) << line;
        }
    }
    ASSERT_GE(height.size(), 210u);  // 3.5 s at 60 frames a second
    // Index 50 is frame 51, about 0.85 seconds in: after the panel has gone and before the jump,
    // when the dog is standing.
    const double ground = height[50];
    // The search starts at the same sample, so a higher position during the first frames cannot
    // pass for the top of the jump.
    auto top = std::max_element(height.begin() + 50, height.end());
    EXPECT_GT(*top, ground + 1.0) << "the jump rises well above the ground";
    const auto peak = std::size_t(top - height.begin());
    // Samples four frames apart are compared, from just after the button goes down to the peak, so
    // the height may stand still for a frame without failing.
    for (std::size_t i = 62; i + 4 <= peak; i += 4) EXPECT_LT(height[i], height[i + 4]) << "rising at frame " << i;
    // Starts four frames past the peak and stops as soon as the later sample is on the ground,
    // where the height no longer has to drop.
    for (std::size_t i = peak + 4; i + 4 < height.size() && !grounded[i + 4]; i += 4)
        EXPECT_GT(height[i], height[i + 4]) << "falling at frame " << i;
    EXPECT_NEAR(height.back(), ground, 0.05) << "and lands again";
    EXPECT_TRUE(grounded.back());
}

TEST(FrameTime, ThePlayerParkScriptHasTheSameOutcomeAtThirtySixtyAndAHundredFortyFourFramesASecond) {
    const fs::path dir = pw::test::dataDir();
    std::vector<Json> states;
    for (const char* step : {"1/30", "1/60", "1/144"}) {
        // step + 2 skips the "1/", leaving "30", "60" or "144"; the slash would otherwise be taken
        // as a folder in the file name.
        fs::path out = dir / (std::string("park-") + (step + 2) + ".json");
        Outcome r = pawprint("--headless --scene PlayerPark --frame-time " + std::string(step) + " --data-dir " +
                             q(dir / (std::string("data-") + (step + 2))) + " --script " + q(kParkScript) +
                             " --dump-state " + q(out));
        ASSERT_EQ(r.code, 0) << step << "\n" << r.output;
        Json doc = Json::parse(slurp(out));
        // The third character tells the steps apart: '3' for 1/30, '6' for 1/60, and '1' for
        // 1/144.
        const double dt = step[2] == '3' ? 1.0 / 30 : step[2] == '6' ? 1.0 / 60 : 1.0 / 144;
        // Shows that the flag took effect. If it were ignored, three identical runs would agree on
        // everything below.
        EXPECT_NEAR(doc["clock"]["unscaledDeltaTime"].get<double>(), dt, 1e-6) << step;
        states.push_back(doc["state"]);
    }
    // The run at 1/30 is the reference, and the other two are compared with it.
    for (std::size_t i = 1; i < states.size(); ++i) {
        for (const char* counter : {"meals", "drinks", "swims", "checkPoints"})
            EXPECT_EQ(states[i]["GamePlay"][counter], states[0]["GamePlay"][counter]) << counter << " at step " << i;
        EXPECT_EQ(states[i]["QuestManager"]["TargetsAchieved"], states[0]["QuestManager"]["TargetsAchieved"]);
        EXPECT_EQ(states[i]["QuestManager"]["currentScore"], states[0]["QuestManager"]["currentScore"]);
        // The counters and the score must match exactly, but this value is a fraction and may
        // differ by up to 0.2 between frame times.
        EXPECT_NEAR(states[i]["PlayerStatus"]["CurrentEatStatus"].get<double>(),
                    states[0]["PlayerStatus"]["CurrentEatStatus"].get<double>(), 0.2);
    }
}

TEST(RunFlags, BadFrameTimesTracesAndCombinationsExitTwoWithAReason) {
    const fs::path dir = pw::test::dataDir();
    const std::string base = "--data-dir " + q(dir / "data") + " ";
    const std::string trace = " --trace " + q(dir / "t.jsonl");
    // 1/2000 is 0.0005 and so below the lower bound of 0.001, while 1/0 has no value at all. The
    // trace cases give one flag without the other, then both with a field list that names an
    // unknown class, an unknown field, an unsupported property or no object.
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--headless --scene EngineTest --frame-time 0", "--frame-time takes seconds from 0.001 to 0.1"},
        {"--headless --scene EngineTest --frame-time 0.5", "--frame-time takes"},
        {"--headless --scene EngineTest --frame-time 1/2000", "--frame-time takes"},
        {"--headless --scene EngineTest --frame-time nan", "--frame-time takes"},
        {"--headless --scene EngineTest --frame-time 1/0", "--frame-time takes"},
        {"--headless --scene EngineTest --frame-time fast", "--frame-time takes"},
        {"--scene EngineTest --frame-time 0.01", "add --headless"},
        {"--headless --scene EngineTest" + trace, "go together"},
        {"--headless --scene EngineTest --trace-fields Dog.position", "go together"},
        {"--headless --scene EngineTest" + trace + " --trace-fields Dog:NoSuchClass.hp", "no component class \"NoSuchClass\""},
        {"--headless --scene EngineTest" + trace + " --trace-fields Dog:StatusC.nosuch", "StatusC declares no field \"nosuch\""},
        {"--headless --scene EngineTest" + trace + " --trace-fields Dog.velocity", "Path.position"},
        {"--headless --scene EngineTest" + trace + " --trace-fields .position", "no object path"},
        {"--headless --scene EngineTest --record " + q(dir / "no" / "such" / "dir" / "r.rec"), "cannot open"},
    };
    for (const auto& c : cases) {
        Outcome r = pawprint(base + c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    // The bounds themselves are accepted.
    for (const char* ok : {"0.001", "1/10", "1/1000", "0.1"}) {
        // 1/1000 and 1/10 are the bounds written as fractions, so dividing must not push a value
        // just outside the range.
        Outcome r = pawprint(base + "--headless --scene EngineTest --frames 3 --frame-time " + ok);
        EXPECT_EQ(r.code, 0) << ok << "\n" << r.output;
    }
}

}  // namespace
