// Whole quests played headless from the briefing to their end panel by the scripts beside this
// file, on the quest yard scene; the state dump shows what was paid.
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

// Plays a named script through the real executable without a window and checks what the quest left
// in its state dump. playScript runs the program in a directory of its own, reads the dump and
// deletes the directory, so a ScriptRun carries all that a test can still look at. The tests
// require exit code 0 before touching the state, which is null if the dump could not be opened and
// a discarded value if it did not parse.
struct ScriptRun {
    int code;
    std::string output;
    nlohmann::json state;
};

ScriptRun playScript(const std::string& script) {
    // Script name and process id keep test processes running side by side out of each other's
    // data.
    fs::path dir = fs::temp_directory_path() / ("pawprint-quest-" + script + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path scripts = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios";
    std::string cmd = std::string("'") + PAWPRINT_EXE_PATH + "' --headless --scene QuestYard --data-dir '" +
                      (dir / "data").string() + "' --script '" + (scripts / (script + ".json")).string() +
                      "' --dump-state '" + (dir / "state.json").string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = ::pclose(p);
    // -1 marks a run that did not exit normally, such as one ended by a signal.
    ScriptRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, {}};
    std::ifstream in(dir / "state.json");
    if (in) r.state = nlohmann::json::parse(in, nullptr, false);
    fs::remove_all(dir);
    return r;
}

}  // namespace

TEST(QuestScenario, AFightQuestPlayedToSuccessPaysItsScore) {
    ScriptRun r = playScript("quest_success");
    ASSERT_EQ(r.code, 0) << r.output;
    const auto& q = r.state["state"]["QuestManager"];
    const int score = q["currentScore"].get<int>();
    // Two kills (75..149 each) and the success bonus (100..299).
    EXPECT_GE(score, 2 * 75 + 100);
    EXPECT_LE(score, 2 * 149 + 299);
    // Comparing with the wallet catches a score that is counted once but paid twice.
    EXPECT_EQ(r.state["wallet"]["coins"].get<int>(), score);
    EXPECT_TRUE(q["isCompleted"].get<bool>());
    EXPECT_EQ(r.state["settings"]["CurrentQuest"].get<int>(), 0);
}

TEST(QuestScenario, AFightQuestPlayedToFailurePaysItsScoreOnce) {
    ScriptRun r = playScript("quest_failure");
    ASSERT_EQ(r.code, 0) << r.output;
    const auto& q = r.state["state"]["QuestManager"];
    const int score = q["currentScore"].get<int>();
    // This is the range of a single kill without a bonus; the same kill counted twice would give
    // at least 150.
    EXPECT_GE(score, 75);
    EXPECT_LE(score, 149);
    EXPECT_EQ(r.state["wallet"]["coins"].get<int>(), score);
    EXPECT_TRUE(q["Failed"].get<bool>());
}
