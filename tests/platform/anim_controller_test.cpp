// Loading state machine files: every shipped controller loads, and a damaged one fails as a
// whole with the file, the JSON path and the reason; a scene naming it does not load.
#include "platform/anim_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/loader.h"

using namespace pw;
using namespace animtest;

namespace {

// Returns the error texts for a controller given as JSON text. The path passed in only labels the
// errors; no such file is read. Text that is not valid JSON makes the parse throw and yields no
// list, so the cases have to be well-formed JSON with faulty content. Comments in the text are
// allowed.
std::vector<std::string> loadErrors(const std::string& text) {
    std::vector<LoadError> errors;
    auto c = AnimatorController::fromJson(Json::parse(text, nullptr, true, true), "content/animation/bad.json", "bad",
                                          errors);
    std::vector<std::string> out;
    for (auto& e : errors) out.push_back(e.text());
    // Holds for every text tried: a load gives either a controller and no errors, or no controller
    // and at least one error.
    if (c) EXPECT_TRUE(out.empty());
    else EXPECT_FALSE(out.empty()) << "a failed load says why";
    return out;
}

// One layer with states idle and walk, a Float "speed" and a Bool "on"; `transition` is spliced in.
std::string withTransition(const std::string& transition) {
    // The spliced text becomes the only transition of the only layer, so errors about it have
    // paths that begin with /layers/0/transitions/0. The parameters and states around it are
    // valid, which leaves the spliced part as the cause of any error.
    return R"({"parameters": [{"name": "speed", "type": "Float"}, {"name": "on", "type": "Bool"}],
      "layers": [{"states": [{"name": "idle", "length": 1, "loop": true}, {"name": "walk", "length": 1}],
                  "transitions": [)" + transition + "]}]}";
}

}  // namespace

TEST_F(AnimTest, EveryShippedControllerLoads) {
    const char* content = std::getenv("PAWPRINT_CONTENT");
    // The fixture accepts a missing variable, but this test has nothing to load without it, so it
    // stops here.
    ASSERT_TRUE(content);
    int n = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(content) / "animation")) {
        if (entry.path().extension() != ".json") continue;
        // An asset name is the path below the animation folder without its extension: a file
        // pets/cat.json there would load as "pets/cat", and dog.json at the top as "dog".
        auto rel = std::filesystem::relative(entry.path(), std::filesystem::path(content) / "animation");
        std::string why;
        auto c = loadAsset<AnimatorController>((rel.parent_path() / rel.stem()).string(), why);
        EXPECT_TRUE(c) << why;
        ++n;
    }
    // Without this an empty folder would pass, since the loop would check nothing.
    EXPECT_GE(n, 1);
    std::string why;
    auto dog = loadAsset<AnimatorController>("dog", why);
    ASSERT_TRUE(dog) << why;
    // A missing state or parameter gives a negative index, so each failure names the one that was
    // not found.
    for (const char* s : {"idle", "walk", "run", "jump", "eat", "drink", "attack1", "attack2", "attack3", "death"})
        EXPECT_GE(dog->findState(s), 0) << s;
    for (const char* p : {"horizontal", "vertical", "hurt", "isRunning", "weaponType"})
        EXPECT_GE(dog->parameterIndex(p), 0) << p;
}

// Each case holds one fault, the JSON path it must be reported at and a piece of the reason. Only
// a piece is compared, so the rest of the wording may change without touching the table.
TEST_F(AnimTest, DamagedControllersNameThePathAndTheReason) {
    struct Case {
        std::string text;
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {withTransition(R"({"from": "idle", "to": "walk", "conditions": [{"param": "sped", "mode": "Greater"}]})"),
         "/layers/0/transitions/0/conditions/0/param", "unknown parameter \"sped\""},
        {withTransition(R"({"from": "idle", "to": "trot", "conditions": [{"param": "on", "mode": "If"}]})"),
         "/layers/0/transitions/0/to", "unknown state \"trot\""},
        {withTransition(R"({"from": "sit", "to": "walk", "hasExitTime": true})"), "/layers/0/transitions/0/from",
         "unknown state \"sit\""},
        {withTransition(R"({"from": "idle", "to": "walk", "conditions": [{"param": "speed", "mode": "If"}]})"),
         "/layers/0/transitions/0/conditions/0/mode", "does not apply to the Float parameter"},
        {withTransition(R"({"from": "idle", "to": "walk"})"), "/layers/0/transitions/0",
         "needs conditions or an exit time"},
        {withTransition(R"({"from": "idle", "to": "walk", "hasExitTime": true, "exitTme": 1})"),
         "/layers/0/transitions/0/exitTme", "unknown field"},
        {withTransition(R"({"from": "idle", "to": "walk", "conditions": [{"param": "on", "mode": "Sometimes"}]})"),
         "/layers/0/transitions/0/conditions/0/mode", "unknown value \"Sometimes\""},
        {R"({"parameters": [{"name": "n", "type": "Int", "default": 0.5}], "layers": [{"states": [{"name": "a"}]}]})",
         "/parameters/0/default", "does not fit the Int parameter"},
        {R"({"parameters": [{"name": "n", "type": "Int"}, {"name": "n", "type": "Bool"}], "layers": [{"states": [{"name": "a"}]}]})",
         "/parameters/1/name", "declared twice"},
        {R"({"layers": [{"states": [{"name": "a", "length": 0}]}]})", "/layers/0/states/0/length", "above 0"},
        {R"({"layers": [{"states": [{"name": "a", "length": 1, "events": [{"time": 1.5, "op": "Hit"}]}]}]})",
         "/layers/0/states/0/events/0/time", "outside the clip"},
        {R"({"layers": [{"defaultState": "b", "states": [{"name": "a"}]}]})", "/layers/0/defaultState",
         "unknown state \"b\""},
        {R"({"layers": []})", "/layers", "at least one layer"},
        {R"({"layers": [{"states": [{"name": "a", "speedParameter": "fast"}]}]})", "/layers/0/states/0/speedParameter",
         "unknown parameter \"fast\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto errors = loadErrors(c.text);
        ASSERT_FALSE(errors.empty());
        // Any one of the reported errors may match. It has to begin with the file name and the
        // exact path followed by a colon, so an error at a parent or child path does not count.
        bool found = false;
        for (auto& e : errors)
            found |= e.find("content/animation/bad.json: " + c.path + ": ") == 0 && e.find(c.reason) != std::string::npos;
        EXPECT_TRUE(found) << "got: " << errors.front();
    }
}

// The scene holds a sound object next to the faulty one, to show that a scene is taken whole or
// not at all.
TEST_F(AnimTest, ASceneNamingABrokenControllerDoesNotLoad) {
    // A content folder of its own with one broken controller.
    auto dir = std::filesystem::temp_directory_path() / ("pawprint-anim-" + std::to_string(::getpid()));
    // The process id in the folder name keeps test processes running side by side from sharing it.
    // The inner "animation" folder is where the controller name "cat" is looked up.
    std::filesystem::create_directories(dir / "animation");
    // The stream is a temporary, closed at the end of this statement, so the file is completely
    // written before the loader reads it.
    std::ofstream(dir / "animation" / "cat.json")
        << R"({"parameters": [], "layers": [{"states": [{"name": "idle"}, {"name": "pounce"}],
              "transitions": [{"from": "idle", "to": "pounce", "conditions": [{"param": "Pounce", "mode": "If"}]}]}]})";
    // Replaces the folder set by the fixture's constructor. The engine belongs to this one test,
    // so others keep theirs.
    e.setContentDir(dir);
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"name": "Cat", "components": [{"type": "Animator", "controller": "cat"}]},
        {"name": "Fine"}]})"), "cats.json");
    EXPECT_FALSE(staged);
    ASSERT_FALSE(loader.errorTexts().empty());
    const std::string text = loader.errorTexts().front();
    EXPECT_NE(text.find("cats.json"), std::string::npos) << text;
    // The error carries both files: the scene that names the controller and the controller at
    // fault. "cat.json" is not contained in "cats.json", so this search cannot be satisfied by the
    // scene's name.
    EXPECT_NE(text.find("cat.json"), std::string::npos) << text;
    EXPECT_NE(text.find("/layers/0/transitions/0/conditions/0/param"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown parameter \"Pounce\""), std::string::npos) << text;
    EXPECT_EQ(e.find("Fine"), nullptr) << "nothing of a failed file reaches the world";
    std::filesystem::remove_all(dir);
}
