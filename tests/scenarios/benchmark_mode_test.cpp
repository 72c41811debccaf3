// The benchmark mode (--benchmark): plays each world's recorded run and writes its timings as
// JSON. Only the shape of the figures is checked here, never their size.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "scenarios/pawprint_run.h"

namespace fs = std::filesystem;
using pw::test::pawprint;

namespace {

// Runs the pawprint executable in its benchmark mode and checks the exit code and the JSON report
// it leaves in a folder made per test. Input goes through file(), which writes it and returns a
// shell-quoted path; the report comes back through read(), and expectPlayedWorld() checks the
// entry of a world that was played. Exit code 0 stands for worlds played or skipped, 1 for a
// failed run and 2 for a refused list or flag.
class BenchmarkMode : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pawprint-benchmark-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        // Process ids get reused, so a folder left by an aborted run can have this name; an old
        // out.json in it would upset the check that refused lists write no report.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed and flushed at the end of this statement, so the
        // program finds the whole file.
        std::ofstream(dir / name) << text;
        return "'" + (dir / name).string() + "'";
    }
    nlohmann::json read(const std::string& name) {
        // With exceptions off, text that does not parse gives a discarded value, for which
        // is_object() is false.
        return nlohmann::json::parse(pw::test::slurp(dir / name), nullptr, false);
    }
    fs::path dir;
};

void expectPlayedWorld(const nlohmann::json& w) {
    EXPECT_EQ(w["status"], "ok") << w.dump();
    EXPECT_GT(w["frames"].get<int>(), 0);
    for (const char* key : {"gameSeconds", "wallSeconds", "timesRealTime", "loadMs"})
        EXPECT_TRUE(w[key].is_number() && w[key].get<double>() >= 0) << key;
    for (const char* key : {"median", "mean", "worst"}) EXPECT_TRUE(w["frameMs"][key].is_number()) << key;
    EXPECT_LE(w["frameMs"]["median"].get<double>(), w["frameMs"]["worst"].get<double>());
    // Six entries plus the six names below fix the exact set, so a subsystem added to the report
    // needs a change here. ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(w["subsystemMs"].size(), 6u);
    for (const char* key : {"physics", "navigation", "animation", "game", "ui", "frontEnd"})
        EXPECT_TRUE(w["subsystemMs"][key].is_number()) << key;
    for (const char* key : {"firstFrame", "end", "peak"}) EXPECT_GT(w["residentMB"][key].get<double>(), 0) << key;
}

}  // namespace

TEST_F(BenchmarkMode, PlaysTheShippedWorldsAndSkipsTheMissingOne) {
    auto r = pawprint("--benchmark '" + (dir / "out.json").string() + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    nlohmann::json doc = read("out.json");
    ASSERT_TRUE(doc.is_object()) << pw::test::slurp(dir / "out.json");
    EXPECT_EQ(doc["format"], "pawprint-benchmark");
    EXPECT_EQ(doc["version"], 1);
    bool village = false;
    for (const auto& w : doc["worlds"]) {
        // Village is matched by name before its status is looked at, so a skipped Village fails in
        // expectPlayedWorld() instead of passing as a world not built yet.
        if (w["name"] == "Village") {
            village = true;
            expectPlayedWorld(w);
        } else if (w["status"] == "skipped") {
            // A world not built yet: a note, and no figures.
            EXPECT_FALSE(w["note"].get<std::string>().empty());
            EXPECT_FALSE(w.contains("frames"));
        }
    }
    // An empty world list would otherwise pass, as the loop would check nothing.
    EXPECT_TRUE(village);
}

TEST_F(BenchmarkMode, AWorldListOfOurOwnWithMissingAndFailingRuns) {
    // A short recorded run, one whose recorded script fails when played again, and one missing.
    const std::string data = "--data-dir '" + (dir / "data").string() + "' ";
    auto rec = pawprint("--headless --scene EngineTest --frames 20 " + data + "--record '" + (dir / "short.rec").string() + "'");
    ASSERT_EQ(rec.code, 0) << rec.output;
    const std::string failing = file("failing.json", R"({"scene": "EngineTest", "actions": [
        {"wait": 0.1}, {"expect": {"count": "NoSuchObject", "equals": 1}}]})");
    rec = pawprint("--headless --script " + failing + " " + data + "--record '" + (dir / "failing.rec").string() + "'");
    // Exit code 1 is wanted here, and the recording must still be written: the benchmark later has
    // to report this world as failed, not as skipped like the missing nothing.rec.
    ASSERT_EQ(rec.code, 1) << rec.output;
    const std::string list = file("worlds.json", R"({"worlds": [
        {"name": "Short", "scene": "EngineTest", "recording": "short.rec"},
        {"name": "NoRecording", "scene": "EngineTest", "recording": "nothing.rec"},
        {"name": "Failing", "scene": "EngineTest", "recording": "failing.rec"}]})");
    auto r = pawprint("--benchmark '" + (dir / "out.json").string() + "' --benchmark-worlds " + list);
    EXPECT_EQ(r.code, 1) << r.output;  // the failing run
    nlohmann::json doc = read("out.json");
    ASSERT_EQ(doc["worlds"].size(), 3u) << doc.dump();
    expectPlayedWorld(doc["worlds"][0]);
    EXPECT_EQ(doc["worlds"][0]["frames"], 20);
    EXPECT_EQ(doc["worlds"][1]["status"], "skipped");
    EXPECT_NE(doc["worlds"][1]["note"].get<std::string>().find("nothing.rec"), std::string::npos);
    EXPECT_EQ(doc["worlds"][2]["status"], "failed");
    EXPECT_FALSE(doc["worlds"][2]["note"].get<std::string>().empty());
}

TEST_F(BenchmarkMode, BadListsAndFlagsExitTwoWithAReason) {
    struct Case {
        const char* list;
        const char* reason;
    };
    const Case cases[] = {
        {"{\"worlds\": [", "not valid JSON"},
        {R"({"worlds": {"name": "x"}})", "/worlds"},
        {R"({"worlds": [{"name": "V", "scene": "GamePlay"}]})", "/worlds/0/recording"},
        {R"({"worlds": [{"name": "V", "scene": 3, "recording": "a.rec"}]})", "/worlds/0/scene"},
        {R"({"worlds": [{"name": "V", "scene": "../scenes/GamePlay", "recording": "a.rec"}]})", "not a scene name"},
    };
    for (const Case& c : cases) {
        auto r = pawprint("--benchmark '" + (dir / "out.json").string() + "' --benchmark-worlds " + file("bad.json", c.list));
        EXPECT_EQ(r.code, 2) << c.list << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.list << "\n" << r.output;
        // A refused list stops the program before it writes a report; no earlier case leaves one
        // behind, so this holds for each case by itself.
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
    auto r = pawprint("--benchmark '" + (dir / "out.json").string() + "' --scene GamePlay");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("--scene"), std::string::npos) << r.output;
}
