// The creature content checks: animal controllers define what the behaviours set, and quest
// index 11 is the reversed herding quest.
#include "app/creature_content_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test a small content folder of its own to fill with JSON, and runs the checker over
// it.
class CreatureContentCheck : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pw_creature_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, so that old files cannot add errors.
        fs::remove_all(dir);
        for (const char* f : {"animation", "templates", "scenes"}) fs::create_directories(dir / f);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Joins the checker's messages one per line; an empty string means the content passed.
    std::string errors() {
        std::string all;
        for (auto& e : checkCreatureContent(dir)) all += e + "\n";
        return all;
    }
    fs::path dir;
};

TEST_F(CreatureContentCheck, AnimalControllerMustDefineEveryParameterInBothSpellings) {
    struct Case {
        std::string params;
        std::string missing;  // empty: valid
    };
    // Walk and idle appear in both lower case and capitals because each spelling is required
    // separately.
    const std::string all = R"("run", "walk", "idle", "Walk", "Idle", "Hit", "Dead")";
    // One complete list, one without "Walk" and one without "idle": the other spelling is present
    // each time and must not make up for the missing one.
    for (const Case& c : {Case{all, ""}, Case{R"("run", "walk", "idle", "Idle", "Hit", "Dead")", "\"Walk\""},
                          Case{R"("run", "walk", "Walk", "Idle", "Hit", "Dead")", "\"idle\""}}) {
        std::string list;
        std::string p = c.params;
        // Takes one quoted name per turn, quotes included. In "run", "walk" the first quotes are
        // at 0 and 4, so five characters are copied; the search goes on from 5 and finds the next
        // name at 7.
        for (std::size_t at = 0; (at = p.find('"', at)) != std::string::npos;) {
            const std::size_t end = p.find('"', at + 1);
            list += std::string(list.empty() ? "" : ", ") + R"({"name": )" + p.substr(at, end - at + 1) + R"(, "type": "Bool"})";
            at = end + 1;
        }
        // Each case overwrites the same two files, so the checker sees only the current list.
        write("animation/sheep.json", R"({"parameters": [)" + list + "]}");
        write("templates/sheep.json", R"({"name": "Sheep", "components": [{"type": "Animator", "controller": "sheep"},
            {"type": "HerdingAnimal", "UseMecanim": true}]})");
        const std::string e = errors();
        if (c.missing.empty()) {
            EXPECT_EQ(e, "");
        } else {
            // The name is searched for with its quotes, so it has to be reported as a whole word.
            EXPECT_NE(e.find(c.missing), std::string::npos) << e;
        }
    }
}

TEST_F(CreatureContentCheck, QuestElevenMustBeTheReversedQuest) {
    for (bool reversed : {true, false}) {
        std::string quests;
        // Twelve entries give the indices 0 to 11; the first eleven are empty quests, so that only
        // the last is under test.
        for (int i = 0; i < 12; ++i)
            quests += std::string(i ? ", " : "") +
                      (i == 11 ? R"({"QuestType": "Scare", "AnimalsInLevel": ["@cow"], "TargetPosition": "@gate"})"
                               : R"({"QuestType": "None"})");
        // The two rounds differ only in the cow's MoveToTarget, so the verdict can depend on
        // nothing else.
        write("scenes/Farm.json", R"({"objects": [
            {"id": "gate", "name": "Gate"},
            {"id": "cow", "name": "Cow", "components": [{"type": "HerdingAnimal", "MoveToTarget": )" +
                                       std::string(reversed ? "true" : "false") + R"(}]},
            {"id": "gm", "name": "GM", "components": [{"type": "QuestManager", "Quest": [)" + quests + "]}]}]}");
        const std::string e = errors();
        // Reversed must give no error at all, and the other round at least one.
        EXPECT_EQ(e.empty(), reversed) << e;
        if (!reversed) {
            EXPECT_NE(e.find("quest 11"), std::string::npos) << e;
        }
    }
}

}  // namespace
