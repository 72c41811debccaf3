// The pawprint executable as a user and CI run it: flags, exit codes, scripts, state dumps.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenarios/pawprint_run.h"

namespace fs = std::filesystem;

namespace {

using pw::test::Outcome;
using pw::test::pawprint;
// Starts the pawprint executable with different command lines and judges it by its exit code, its
// printed text and the files it writes. The fixture gives each test a fresh folder and a
// --data-dir argument inside it, so saved settings and coins pass between runs of one test but not
// between tests. Scripts and content are written into that folder first, then pawprint() runs and
// returns an Outcome, and a state dump, if asked for, is parsed last. Exit code 0 means success, 1
// a failed expectation and 2 input that was refused.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pawprint-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + std::to_string(::getpid()));
        // Cleared before use as well as after, since an aborted run with the same process id could
        // have left settings or coins that change what a test sees.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Ends in a space so that a test can append its own flags directly.
        data = "--data-dir '" + (dir / "data").string() + "' ";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return "'" + (dir / name).string() + "'";
    }
    fs::path dir;
    std::string data;
};

TEST_F(CliTest, HeadlessRunOfATestSceneExitsCleanly) {
    Outcome r = pawprint(data + "--headless --frames 120 --scene EngineTest");
    EXPECT_EQ(r.code, 0) << r.output;
    r = pawprint("--version");
    EXPECT_EQ(r.code, 0);
    // The trailing space matters: the name has to be followed by something on the same output, not
    // merely appear in it.
    EXPECT_NE(r.output.find("pawprint "), std::string::npos);
}

// Values at the edges of their ranges are taken.
TEST_F(CliTest, ValuesWithinTheirLimitsAreTaken) {
    for (const char* args : {"--headless --frames 0 --scene EngineTest", "--headless --seconds 0.25 --scene QuestYard",
                             "--headless --seconds 0 --scene EngineTest --size 64x16384 --fps-cap 1000",
                             "--headless --frames 3 --scene PlayerPark --size 1280x720 --fps-cap 0"}) {
        // Zero is a legal length for a run: with 0 frames or 0 seconds the program still has to
        // start, end and exit with 0. The refused values beyond the limits are in
        // BadInputGivesExitCodeTwoWithAReason.
        Outcome r = pawprint(data + args);
        EXPECT_EQ(r.code, 0) << args << "\n" << r.output;
    }
}

// --help lists the scenes a run can start in: the scene list's and the test scenes beside it.
TEST_F(CliTest, HelpListsTheScenesAndOnlyFlagsThatWork) {
    Outcome r = pawprint("--help");
    EXPECT_EQ(r.code, 0) << r.output;
    for (const char* scene : {"EngineTest", "RenderTest", "RenderCrowd", "PlayerPark", "QuestYard", "CombatYard"})
        EXPECT_NE(r.output.find(scene), std::string::npos) << scene << "\n" << r.output;
    // The flag must be missing from the help and refused as well; the bad input cases check the
    // second half.
    EXPECT_EQ(r.output.find("--autoplay"), std::string::npos) << r.output;
}

TEST_F(CliTest, BadInputGivesExitCodeTwoWithAReason) {
    // "says" is a fragment looked for anywhere in the output, so a message may gain words around
    // it without breaking its case. The file() calls run while the array is built, which is after
    // SetUp has made the folder.
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--headless --no-such-flag", "no-such-flag"},
        {"--headless --frames 10 --scene NoSuchScene", "cannot open the file"},
        {"--headless --frames 10 --scene EngineTest --script " + file("bad.json", R"([{"dance": 1}])"), "unknown action"},
        {"--headless --frames 10 --scene EngineTest --script " + file("broken.json", "[{"), "not valid JSON"},
        {"--headless --frames 10 --scene EngineTest --script " + file("key.json", R"([{"holdKey": "Hyperspace", "seconds": 1}])"), "unknown key"},
        // Numbers outside their limits, and values that are no numbers at all.
        {"--headless --frames -3", "not in range"},
        {"--headless --frames 100000001", "not in range"},
        {"--headless --frames 99999999999999999999", "--frames"},
        {"--headless --frames 2.5", "--frames"},
        {"--headless --seconds nan", "\"nan\" is not a number from 0 to 1000000"},
        {"--headless --seconds inf", "\"inf\" is not a number from 0 to 1000000"},
        {"--headless --seconds 1e300", "1e300 is outside the range"},
        {"--headless --seconds -0.5", "-0.5 is outside the range"},
        {"--headless --seconds 5s", "\"5s\" is not a number"},
        {"--headless --fps-cap -1", "not in range"},
        {"--headless --size abc", "\"abc\" is not WxH"},
        {"--headless --size 1280x", "is not WxH"},
        {"--headless --size 0x0", "is not WxH"},
        {"--headless --size 1280x720junk", "is not WxH"},
        {"--headless --size 99999x720", "is not WxH"},
        // A scene is a name from the content's scenes, never a path; a wrong one lists them.
        // (the list's scenes in order, then the other scene files by name)
        {"--headless --frames 10 --scene Nope", "Scenes: Loader, MainMenu, LevelSelection, Loading, EngineTest,"},
        {"--headless --frames 10 --scene Nope", ", CombatYard, ModelGallery, QuestYard, WorldRadar"},
        {"--headless --frames 10 --scene /etc/passwd", "not a path"},
        {"--headless --frames 10 --scene ../scenes/EngineTest", "not a path"},
        {"--headless --frames 10 --scene EngineTest.json", "not a path"},
        {"--frames 10 --scene /etc/passwd", "not a path"},
        // A flag that does nothing is not offered.
        {"--headless --frames 10 --autoplay", "autoplay"},
    };
    for (const auto& c : cases) {
        Outcome r = pawprint(data + c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        // Short messages: no run of digits longer than the values given.
        std::size_t run = 0, longest = 0;
        // Counts the longest unbroken run of digits: "1280x720" brings run to 4, back to 0 at the
        // x, then to 3, so longest stays 4. The cast is needed because isdigit is undefined for
        // negative char values.
        for (char ch : r.output) longest = std::max(longest, run = std::isdigit((unsigned char)ch) ? run + 1 : 0);
        // The longest number passed in, 99999999999999999999, has 20 digits. A message that wrote
        // 1e300 out in full would have 301 and fail here.
        EXPECT_LE(longest, 20u) << c.args << "\n" << r.output;
    }
}

TEST_F(CliTest, AFailingExpectationExitsOneAndNamesIt) {
    // Actions are numbered from 0, so the wait is /0, the expectation that holds is /1 and the one
    // that fails is /2. The passing one shows that the script got as far as checking before it
    // stopped.
    std::string script = file("s.json", R"([
        {"wait": 0.5},
        {"expect": {"active": "HUD/Panel/OkBtn", "equals": true}},
        {"expect": {"active": "HUD/WinPanel", "equals": true}}
    ])");
    Outcome r = pawprint(data + "--headless --scene EngineTest --script " + script);
    EXPECT_EQ(r.code, 1) << r.output;
    // The message has to carry the script's name, the place in it, the value found and the value
    // expected, enough to mend a script from a CI log alone.
    EXPECT_NE(r.output.find("s.json: /2: expectation failed: active flag of \"HUD/WinPanel\" is false, expected true"),
              std::string::npos) << r.output;
}

TEST_F(CliTest, DumpStateWritesSceneSettingsWalletAndLog) {
    std::string out = (dir / "state.json").string();
    Outcome r = pawprint(data + "--headless --frames 30 --scene EngineTest --dump-state '" + out + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(out);
    // This form of parse throws on malformed text, which the test framework reports as a failure
    // of the test.
    auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["scene"], "EngineTest");
    EXPECT_TRUE(doc["settings"].is_object());
    EXPECT_TRUE(doc["wallet"].is_object());
    bool loaded = false;
    // The load message may stand anywhere in the log, so the results are or-ed together; the flag
    // also makes an empty log fail.
    for (auto& l : doc["log"]) loaded |= l["text"].get<std::string>().find("loaded scene \"EngineTest\"") != std::string::npos;
    EXPECT_TRUE(loaded);
}

// "state" holds the classes that ask for it, each with every declared field; StatusC and the
// UI components of the same scene do not ask.
TEST_F(CliTest, DumpStateShowsTheClassesThatDeclareIt) {
    std::string out = (dir / "state.json").string();
    Outcome r = pawprint(data + "--headless --frames 5 --scene QuestYard --dump-state '" + out + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    auto doc = nlohmann::json::parse(std::ifstream(out));
    std::vector<std::string> shown;
    // The JSON library keeps an object's keys sorted, so the names arrive in alphabetical order
    // whatever order the program wrote them in. The expected list below must be sorted too, and a
    // class that starts to declare its state has to be added to it.
    for (auto& [cls, fields] : doc["state"].items()) shown.push_back(cls);
    EXPECT_EQ(shown, (std::vector<std::string>{"GamePlay", "QuestManager"}));
    EXPECT_TRUE(doc["state"]["QuestManager"].contains("TargetsAchieved"));
    EXPECT_TRUE(doc["state"]["GamePlay"].contains("swims"));
}

TEST_F(CliTest, SettingsAndCoinsWrittenByOneRunAreReadByTheNext) {
    std::string script = std::string("'") + PAWPRINT_SOURCE_DIR + "/tests/scenarios/quest_success.json'";
    // Both runs get the same data argument and so share one data directory, which is the link
    // under test.
    Outcome first = pawprint(data + "--headless --scene QuestYard --script " + script + " --dump-state '" + (dir / "one.json").string() + "'");
    ASSERT_EQ(first.code, 0) << first.output;
    auto one = nlohmann::json::parse(std::ifstream(dir / "one.json"));
    // With no settings saved by the first run, the comparison loop below would have nothing to
    // compare and would pass.
    ASSERT_FALSE(one["settings"].empty());
    // A different scene and no script: the values found afterwards have to come from the data
    // directory, not from playing the quest again.
    Outcome second = pawprint(data + "--headless --frames 5 --scene EngineTest --dump-state '" + (dir / "two.json").string() + "'");
    ASSERT_EQ(second.code, 0) << second.output;
    auto two = nlohmann::json::parse(std::ifstream(dir / "two.json"));
    // Checked one way round, so the second run may add settings of its own but may not lose or
    // change one.
    for (auto& [key, value] : one["settings"].items()) EXPECT_EQ(two["settings"][key], value) << key;
    EXPECT_EQ(two["wallet"], one["wallet"]);
    // Two empty wallets would be equal as well; this makes sure that coins were really carried
    // over.
    EXPECT_GT(two["wallet"].value("coins", 0), 0);
}

// A script with a header replays alone: its scene, settings and wallet, in a private data
// directory that is gone afterwards, so a second run starts fresh; flags win over the header.
TEST_F(CliTest, AScriptWithAHeaderReplaysAloneInAPrivateDataDirectory) {
    fs::create_directories(dir / "tmp");
    // Removing the variable keeps a data directory set in the caller's environment from being used
    // in place of a private one. TMPDIR points temporary files at an empty folder that the test
    // can inspect afterwards.
    const std::string alone = "env -u PAWPRINT_DATA_DIR TMPDIR='" + (dir / "tmp").string() + "'";
    // The script first expects "Later" to be unset and then sets it, so a second replay fails at
    // that expectation if anything survived the first.
    std::string script = file("h.json", R"({"scene": "EngineTest", "seed": 3,
        "settings": {"Level": 3, "setTexture": 2, "Mine": "x"}, "wallet": 500,
        "actions": [
          {"expect": {"scene": true, "equals": "EngineTest"}},
          {"expect": {"setting": "Level", "equals": 3}},
          {"expect": {"setting": "Mine", "equals": "x"}},
          {"expect": {"setting": "Later", "isNull": true}, "label": "a fresh data directory"},
          {"expect": {"wallet": "coins", "equals": 500}},
          {"set": {"setting": "Later"}, "value": 1},
          {"frames": 3}
        ]})");
    for (int run = 0; run < 2; ++run) {
        Outcome r = pawprint("--headless --script " + script, alone);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("script passed"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the private data directory is removed";
    }
    // --scene wins; the scene is checked by the script itself.
    Outcome r = pawprint("--headless --scene QuestYard --script " + script, alone);
    EXPECT_EQ(r.code, 1) << r.output;
    // The header names EngineTest, so a header that won over the flag would satisfy the script and
    // exit with 0; the failure shows that the flag was obeyed.
    EXPECT_NE(r.output.find("scene is \"QuestYard\", expected \"EngineTest\""), std::string::npos) << r.output;
    // With a data directory named, the header's values are written there and stay.
    r = pawprint(data + "--headless --script " + script);
    ASSERT_EQ(r.code, 0) << r.output;
    // A plain array has no header, so Level 3 and the 500 coins can only be found if the run
    // before wrote them to the data directory. "Later" is 1 because the script itself set it.
    std::string after = file("after.json", R"([{"expect": {"setting": "Level", "equals": 3}},
        {"expect": {"setting": "Later", "equals": 1}}, {"expect": {"wallet": "coins", "equals": 500}}])");
    r = pawprint(data + "--headless --scene EngineTest --script " + after);
    EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(CliTest, AScriptThatDoesNotReadExitsTwoBeforeTheRun) {
    // 1e400 is beyond the largest double, about 1.8e308, and is treated as a parse error. The
    // second text opens 100001 brackets against a limit of 64 levels, and has to end in a message,
    // not in an exhausted stack.
    struct Case {
        std::string text;
        std::string says;
    } cases[] = {
        {R"({"scene": "EngineTest", "settings": {"Level": 1e400}, "actions": []})", "not valid JSON"},
        {"[" + std::string(100000, '[') + std::string(100000, ']') + "]", "nested deeper than 64 levels"},
        {R"([{"expect": {"setting": 5, "equals": 1}}])", "\"setting\" must be"},
        {R"({"scene": "EngineTest", "wallet": "lots", "actions": []})", "must be a whole number"},
    };
    for (const auto& c : cases) {
        Outcome r = pawprint(data + "--headless --scene EngineTest --script " + file("bad.json", c.text));
        // The nested case is 200002 characters long, so the failure text is cut to stay readable.
        EXPECT_EQ(r.code, 2) << c.text.substr(0, 100) << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output.substr(0, 2000);
        // This is the message a started run leaves in its log, as the dump test shows; its absence
        // means the script was refused before the scene was loaded.
        EXPECT_EQ(r.output.find("loaded scene"), std::string::npos) << "nothing runs";
    }
}

TEST_F(CliTest, ContentCheckNamesFileAndPath) {
    fs::create_directories(dir / "content" / "scenes");
    std::ofstream(dir / "content/scenes/list.json") << R"({"scenes": ["A"]})";
    std::ofstream(dir / "content/scenes/A.json") << R"({"objects": [{"name": 5}]})";
    // A file no scene names is checked too.
    fs::create_directories(dir / "content" / "animation");
    std::ofstream(dir / "content/animation/unused.json") << "{ not json";
    Outcome r = pawprint("--check-content --content '" + (dir / "content").string() + "'");
    EXPECT_EQ(r.code, 2);
    // Both problems must show up in one run, so the check has to go on after the first bad file.
    EXPECT_NE(r.output.find("A.json: /objects/0/name: expected a string"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("unused.json"), std::string::npos) << r.output;
}

// The kept crashing and hanging inputs as content: the check finishes, names each and exits 2.
TEST_F(CliTest, ContentCheckReportsEveryKeptBadInputAndExitsTwo) {
    const fs::path kept = PAWPRINT_REGRESSIONS_DIR;
    // The parent folder has to exist first, because copying a folder creates the target itself but
    // not the folders above it.
    fs::create_directories(dir / "content");
    for (const char* folder : {"scenes", "templates", "animation"})
        fs::copy(kept / folder, dir / "content" / folder, fs::copy_options::recursive);
    // Written after the copy, so it replaces a list.json that came along. With no scene listed,
    // the bad scene files have to be found by looking through the folder.
    std::ofstream(dir / "content/scenes/list.json") << R"({"scenes": []})";
    Outcome r = pawprint("--check-content --content '" + (dir / "content").string() + "'");
    EXPECT_EQ(r.code, 2);
    const char* expected[] = {
        "scenes/number_beyond_double.json: /objects/0/position/0: not valid JSON",
        "scenes/image_type_out_of_range.json: /objects/0/components/0/imageType: 123456789 is not a declared value",
        "scenes/status_exp_int_max.json: /objects/0/components/0/exp: 2147483647 is outside",
        "template twice is built inside itself",
        "more than 20000 objects in one load (while building fan0",
        "animation/parameter_type_99.json: /parameters/0/type: 99 is not a declared value",
    };
    // All the fragments are sought in the output of one run, so no bad file may end the check
    // early, neither the template that contains itself nor the load that grows past 20000 objects.
    for (const char* words : expected) EXPECT_NE(r.output.find(words), std::string::npos) << words << "\n" << r.output;
}

}  // namespace
