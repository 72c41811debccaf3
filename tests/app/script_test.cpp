// Automation scripts read and run in the process: the reader's checks on hostile input, the
// header, each action and each expectation, and what a failure says.
#include <gtest/gtest.h>

#include <string>

#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

using namespace pw;

namespace {

// A record nested inside Crane, there so that scripts can reach into it by a dotted name:
// "limits.high" means the field registered here as "high". The script that sets it to 0.25 reads
// it back with a tolerance of 1e-6.
struct Limits {
    float low = 0, high = 1;
    static void describe(Describe<Limits>& d) {
        d.field("low", &Limits::low);
        d.field("high", &Limits::high);
    }
};

// A crane in a test yard: counts its frames, moves its hook by an operation of several
// parameters.
struct Crane : Component {
    // Lift adds to this, a script's "set" overwrites it, and the failure test assigns it from C++.
    // It starts at 0, which the script expecting a sum of 9 relies on.
    int load = 0;
    // Goes up by one for each update, so the tests use it as a frame counter: a mark, then ten
    // frames, must read as changed by 10.
    int ticks = 0;
    float speed = 1;
    Vec3 hook{0};
    Limits limits;
    // Scripts write this as "@" and an object's path, or as null to clear it. The comparison is by
    // object, not by text: set as "@Site/Crane2", it must equal "@Crane2".
    Ref<SceneObject> target;
    std::string note;
    void update() override { ++ticks; }
    // Adds instead of assigning, so that a call which is lost or made twice shows in the total.
    // Calls with 2, 3 and 4 must leave exactly 9.
    void Lift(int n) { load += n; }
    // One parameter of each kind the script reader has to convert. The expected messages spell the
    // signature as "MoveHook(vector, float, object, string)" and number the arguments from 1, so
    // changing the order or the types here means changing those texts too.
    void MoveHook(Vec3 to, float s, Ref<SceneObject> at, std::string_view why) {
        hook = to;
        speed = s;
        target = at;
        // Copies the characters into the string, so the note does not depend on the argument's
        // text outliving the call.
        note = why;
    }
    // The names given here are what scripts and expected messages use, as in "Crane.load is 3".
    // Renaming one breaks the scripts that mention it, even when the C++ member keeps its name.
    static void describe(Describe<Crane>& d) {
        d.field("load", &Crane::load);
        d.field("ticks", &Crane::ticks);
        // The range applies to a script's "set": writing 50 must fail with "50 is outside 0..10".
        // MoveHook assigns the member itself and does not go through this check.
        d.field("speed", &Crane::speed).range(0, 10);
        d.field("hook", &Crane::hook);
        d.field("limits", &Crane::limits);
        d.field("target", &Crane::target);
        d.field("note", &Crane::note);
        d.op("Lift", &Crane::Lift);
        d.op("MoveHook", &Crane::MoveHook);
    }
};
PW_COMPONENT(Crane)

std::optional<Script> read(const std::string& text, std::string* errors = nullptr) {
    // Collected in a fresh list on each call, so messages from one text never mix with those of
    // another.
    std::vector<std::string> e;
    // The file name is only a label for messages, as the text comes from memory. The tests look
    // for it in the errors and at the head of places such as "t.json: /actions/0".
    auto s = Script::parseText(text, "t.json", e);
    // Messages are appended one to a line, and what the caller's string already holds is kept.
    // Without a string they are dropped, and an empty result is the only sign of failure.
    if (errors)
        for (auto& x : e) *errors += x + "\n";
    return s;
}

// The failure text is empty when the script passed. Otherwise it holds the reader's errors after
// "does not read: ", the script's own failure, or "did not finish".
struct Outcome {
    bool passed;
    std::string failure;
};

// A yard of two cranes under "Site", and a crate; the script is stepped as the runner does.
class ScriptRun : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own engine and
    // yard. Several calls of play within one test share them, and what one script changes the next
    // one sees.
    void SetUp() override {
        // Site carries no component of its own, which the failure test needs: calling Lift on
        // "Site" must report that no component there has it, although the cranes below it do.
        SceneObject* site = createObject("Site");
        crane = createObject("Crane1", site)->add<Crane>();
        createObject("Crane2", site)->add<Crane>();
        // A root object, so its path is just "Crate". Its name also shares the first letters of
        // the cranes' names, yet the pattern "Crane*" must count 2 and not 3.
        crate = createObject("Crate");
        crate->setTag("Cargo");
        crate->transform().setPosition(Vec3(1, 2, 3));
        crate->transform().setEulerAngles(Vec3(0, 90, 0));
        // The yard has been through a frame before any script starts, so scripts measure ticks
        // from a mark and do not assume that it begins at 0.
        engine.frame(1.0f / 60);
    }
    // Reads the text, then alternates one step of the script with one engine frame until the
    // script finishes, fails or runs out of frames. A text that does not read becomes a failed
    // outcome too, so callers check refusals and failed expectations in the same way.
    Outcome play(const std::string& text) {
        std::string errors;
        auto s = read(text, &errors);
        if (!s) return {false, "does not read: " + errors};
        log::clear();
        // Script time starts from 0 on each play, whatever the engine has already run, so "at":
        // 0.5 means half a second into this script.
        double now = 0;
        // The limit of 6000 frames at 60 a second gives a script 100 seconds of its own time. It
        // keeps a script that never finishes from hanging the test.
        for (int f = 0; f < 6000 && !s->finished(); ++f) {
            // The step comes before the frame, so an action sees the state left by the previous
            // frame, and its effects are there when the next frame updates the components.
            if (!s->step(engine, now)) return {false, s->failure()};
            engine.frame(1.0f / 60);
            now += 1.0 / 60;
        }
        // Runs whether the loop ended because the script finished or because the frames ran out,
        // so a failure found by this last step is returned with its own text and not as "did not
        // finish".
        if (!s->step(engine, now)) return {false, s->failure()};
        return {s->finished(), s->finished() ? "" : "did not finish"};
    }
    Engine engine;
    // Borrowed from the scene: the fixture never deletes it. Tests use it to set or check a field
    // without going through a script.
    Crane* crane = nullptr;
    SceneObject* crate = nullptr;
};

// ---- the reader ---------------------------------------------------------------------------

TEST(ScriptReader, BadInputIsRefusedWithAReasonBeforeAnythingRuns) {
    // The brackets balance, so the text can be refused for its depth but not for being malformed.
    // At 100000 levels, a parser that recursed for each one could exhaust the stack, so the
    // refusal has to come first.
    const std::string deepArg = "[{\"call\": \"Site\", \"op\": \"Lift\", \"arg\": " + std::string(100000, '[') +
                                std::string(100000, ']') + "}]";
    // The same nesting placed in an expectation's value instead of a call's argument, so that both
    // places where a script may hold free-form JSON are covered.
    const std::string deepEquals = "[{\"expect\": {\"wallet\": \"coins\", \"equals\": " + std::string(100000, '[') +
                                   std::string(100000, ']') + "}}]";
    // No yard exists in this test, so calls that name a component are checked against the class
    // alone: "Fly" and "Crank" are refused though "Site/Crane1" was never created. The large
    // numbers each pass a limit: 3000000000 and 1e10 exceed the 32-bit maximum of 2147483647, and
    // 1e400 exceeds what a double can hold.
    struct Case {
        std::string text;
        std::string says;
    } cases[] = {
        {R"([{"expect": {"setting": 5, "equals": 1}}])", "\"setting\" must be a setting's key, got integer 5"},
        {R"([{"touch": ["a", "b"]}])", "\"touch\" must be [x, y] or an object path, got an array"},
        {R"([{"fingerDown": 5}])", "\"fingerDown\" must be [x, y] or an object path, got integer"},
        {R"([{"fingerMove": [1, 2, 3]}])", "\"fingerMove\" must be [x, y] or an object path, got an array"},
        {R"([{"fingerUp": false}])", "\"fingerUp\" must be true, got false"},
        {R"([{"call": "Site/Crane1", "component": 7, "op": "Lift"}])", "\"component\" must be a component class, got integer 7"},
        {R"([{"call": "Site", "op": "Lift", "arg": [1, "a", true]}])", "an argument is a number"},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "MoveHook", "args": [[1, "a", 3], 1, null, "x"]}])",
         "argument 1 wants a vector [x, y, z]"},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "MoveHook", "args": [[1, 2, 3], 1]}])",
         "Crane.MoveHook(vector, float, object, string) takes 4 arguments, given 2"},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "MoveHook", "arg": [1, 2, 3]}])",
         "(give them as \"args\": [...])"},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "Lift", "arg": 1.5}])", "argument 1 wants an integer"},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "Lift", "arg": 3000000000}])", "wants an integer"},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "Fly"}])", "Crane has no operation \"Fly\""},
        {R"([{"call": "Site/Crane1", "component": "Crank", "op": "Lift"}])", "no component class \"Crank\""},
        {deepArg, "nested deeper than 64 levels"},
        {deepEquals, "nested deeper than 64 levels"},
        {R"([{"wait": 1e400}])", "not valid JSON"},
        {R"([{"wait": 1, "colour": "red"}])", "unknown key \"colour\""},
        {R"([{"wait": "long"}])", "\"wait\" must be a number of seconds, got string"},
        {R"([{"wait": -1}])", "\"wait\" must be a number of seconds from 0"},
        {R"([{"frames": 2.5}])", "\"frames\" must be a number of frames"},
        {R"([{"frames": 1e20}])", "\"frames\" must be a number of frames"},
        {R"([{"wait": 1, "label": 3}])", "\"label\" must be a text"},
        {R"([{"wait": 1, "press": "X"}])", "an action does one thing"},
        {R"([{"dance": 1}])", "unknown action"},
        {R"([3])", "an action is an object"},
        {R"({"actions": 3})", "a script is a list of actions"},
        {R"({"scene": "QuestYard"})", "lists its actions under \"actions\""},
        {R"({"seed": -1, "actions": []})", "\"seed\" must be a whole number"},
        {R"({"settings": {"Level": "three"}, "actions": []})", "\"Level\" is stored as an integer"},
        {R"({"settings": {"Level": 1e10}, "actions": []})", "\"Level\" is stored as an integer"},
        {R"({"settings": {"Odd": [1]}, "actions": []})", "a setting is an integer (32 bits), a number or a text"},
        {R"({"wallet": -5, "actions": []})", "\"coins\" must be a whole number from 0 up"},
        {R"({"wallet": 5, "actions": [], "sceen": "x"})", "unknown key \"sceen\""},
        {R"([{"expect": {"wallet": "coins"}}])", "an expectation needs a test"},
        {R"([{"expect": {"wallet": "coins", "setting": "Level", "equals": 1}}])", "names one value, not several"},
        {R"([{"expect": {"wallet": "coins", "near": 3}}])", "needs \"tolerance\""},
        {R"([{"expect": {"wallet": "coins", "changedBy": 3, "since": "start"}}])", "which no earlier mark sets"},
        {R"([{"mark": "start", "wallet": "coins"}, {"expect": {"wallet": "coins", "changedBy": 3}}])",
         "\"changedBy\" needs \"since\""},
        {R"([{"expect": {"field": "Site/Crane1", "component": "Crane", "equals": 1}}])", "needs \"name\""},
        {R"([{"expect": {"position": "Crate", "axis": "w", "equals": 1}}])", "\"axis\" must be \"x\", \"y\" or \"z\""},
        {R"([{"expect": {"scene": "QuestYard"}}])", "\"scene\" must be true"},
        {R"([{"expect": {"wallet": "coins", "equals": 1, "within": "soon"}}])", "\"within\" must be a number of seconds"},
        {R"([{"set": {"active": "Crate"}, "value": false}])", "\"set\" writes a field or a setting"},
        {R"([{"set": {"setting": "Level"}, "value": "high"}])", "\"Level\" is stored as an integer"},
        {R"([{"set": {"setting": "Level"}}])", "needs \"value\""},
        {R"([{"holdKey": "Hyperspace", "seconds": 1}])", "unknown key \"Hyperspace\""},
        {R"([{"timeScale": -1}])", "\"timeScale\" must be a time scale from 0"},
        {"[{", "not valid JSON"},
    };
    for (const auto& c : cases) {
        std::string errors;
        // The text is cut to 200 characters in the message because the two deep cases are over
        // 200000 characters long.
        EXPECT_FALSE(read(c.text, &errors)) << c.text.substr(0, 200);
        // Looks for a part of the message, so the reader may add the place or further errors
        // around it.
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.text.substr(0, 200) << "\n" << errors;
        EXPECT_NE(errors.find("t.json"), std::string::npos) << errors;
    }
}

TEST(ScriptReader, BracketsInTextsAndCommentsDoNotCountTowardsTheDepth) {
    // At 200 brackets, each of the three uses below would break the limit of 64 if it were
    // counted.
    const std::string brackets(200, '[');
    std::string errors;
    // The label ends with an escaped quote before its closing one. A scan that took the escaped
    // quote for the end of the text would lose track of what is inside a string.
    EXPECT_TRUE(read("// " + brackets + "\n/* " + brackets + " */ [{\"wait\": 1, \"label\": \"" + brackets + "\\\"\"}]",
                     &errors))
        << errors;
    // The limit itself is allowed: 64 levels give no problem and 65 do.
    EXPECT_FALSE(jsonDepthProblem(std::string(64, '[') + std::string(64, ']'), 64));
    EXPECT_TRUE(jsonDepthProblem(std::string(65, '[') + std::string(65, ']'), 64));
}

TEST(ScriptReader, TheHeaderIsReadAndWrittenIntoTheStores) {
    std::string errors;
    auto s = read(R"({"scene": "QuestYard", "seed": 7,
                      "settings": {"Level": 3, "setTexture": 2, "PlayerZ": -20, "Mode": "City", "MyRatio": 0.5, "MyCount": 4},
                      "wallet": 500, "actions": [{"wait": 1}]})",
                  &errors);
    ASSERT_TRUE(s) << errors;
    EXPECT_TRUE(s->hasHeader());
    EXPECT_EQ(s->header().scene, "QuestYard");
    EXPECT_EQ(s->header().seed, 7u);
    EXPECT_EQ(s->actions().size(), 1u);
    EXPECT_EQ(s->actions()[0].where, "t.json: /actions/0");
    // A new engine, so the values checked below can only have come from applyHeader or from
    // defaults. Reading the script has not touched any engine.
    Engine e;
    std::string error;
    ASSERT_TRUE(s->applyHeader(e, error)) << error;
    EXPECT_EQ(e.settings().getInt("Level"), 3);
    EXPECT_EQ(e.settings().getInt("setTexture"), 2);
    EXPECT_FLOAT_EQ(e.settings().getFloat("PlayerZ"), -20.0f);  // declared a float, written as an integer
    EXPECT_EQ(e.settings().getString("Mode"), "City");
    EXPECT_FLOAT_EQ(e.settings().getFloat("MyRatio"), 0.5f);  // other keys by their JSON type
    EXPECT_EQ(e.settings().getInt("MyCount"), 4);
    EXPECT_EQ(e.wallet().get("coins"), 500);

    // A bare list is the short form of a script. It has no header, and its places lose the
    // "/actions" part: the first action is "/0".
    auto plain = read(R"([{"wait": 1}])");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasHeader());
    EXPECT_FALSE(plain->header().seed);
    EXPECT_EQ(plain->actions()[0].where, "t.json: /0");
}

// ---- actions and expectations -------------------------------------------------------------

TEST_F(ScriptRun, ActionsChangeTheGameAndExpectationsReadIt) {
    // The timed scripts check both ends of a wait. With "within": 2, ticks must reach 40, about
    // 0.67 seconds, and the next line allows at most 41: waiting out the full 2 seconds would give
    // about 120. With "at": 0.5 the count should be 30, and 29 to 31 leaves a frame either way.
    struct Case {
        const char* what;
        std::string script;
    } cases[] = {
        {"call with a list of arguments",
         R"([{"call": "Site/Crane1", "component": "Crane", "op": "MoveHook", "args": [[1, 2, 3], 4, "@Crate", "lift"]},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "hook", "equals": [1, 2, 3]}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "hook.z", "equals": 3}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "speed", "equals": 4}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "target", "equals": "@Crate"}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "note", "equals": "lift"}}])"},
        {"call with one argument, as \"arg\" or a list of one, and to every component",
         R"([{"call": "Site/Crane1", "component": "Crane", "op": "Lift", "arg": 2},
             {"call": "Site/Crane1", "component": "Crane", "op": "Lift", "args": [3]},
             {"call": "Site/Crane1", "op": "Lift", "arg": 4},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "load", "equals": 9}}])"},
        {"set a field, a vector's element, a record's field, a reference and a setting",
         R"([{"set": {"field": "Site/Crane1", "component": "Crane", "name": "load"}, "value": 7},
             {"set": {"field": "Site/Crane1", "component": "Crane", "name": "hook"}, "value": [0, 0, 0]},
             {"set": {"field": "Site/Crane1", "component": "Crane", "name": "hook.y"}, "value": 5},
             {"set": {"field": "Site/Crane1", "component": "Crane", "name": "limits.high"}, "value": 0.25},
             {"set": {"field": "Site/Crane1", "component": "Crane", "name": "target"}, "value": "@Site/Crane2"},
             {"set": {"setting": "Level"}, "value": 4},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "load", "equals": 7}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "hook", "equals": [0, 5, 0]}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "limits.high", "near": 0.25, "tolerance": 1e-6}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "target", "equals": "@Crane2"}},
             {"expect": {"setting": "Level", "equals": 4}}])"},
        {"frames, marks and changes",
         R"([{"mark": "start", "field": "Site/Crane1", "component": "Crane", "name": "ticks"},
             {"frames": 10},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "ticks", "since": "start", "changedBy": 10}},
             {"mark": "then", "wallet": "coins"},
             {"expect": {"wallet": "coins", "equalsMark": "then"}}])"},
        {"time scale, scene, object flags, tag, position, rotation",
         R"([{"timeScale": 0.5},
             {"expect": {"timeScale": true, "equals": 0.5}},
             {"mark": "scale", "timeScale": true},
             {"expect": {"scene": true, "oneOf": ["", "Yard"]}},
             {"expect": {"active": "Site/Crane2", "equals": true}},
             {"expect": {"tag": "Crate", "equals": "Cargo"}},
             {"expect": {"position": "Crate", "near": [1, 2, 3], "tolerance": 1e-4}},
             {"expect": {"position": "Crate", "axis": "y", "min": 1.9, "max": 2.1}},
             {"expect": {"rotation": "Crate", "axis": "y", "near": 90, "tolerance": 0.01}}])"},
        {"counts of objects and log lines",
         R"([{"expect": {"count": "Crane*", "equals": 2}},
             {"expect": {"count": "Crane[13]", "equals": 1}},
             {"expect": {"count": "Nothing?", "equals": 0}},
             {"call": "Site/Crane1", "op": "Lift", "arg": 1},
             {"expect": {"log": "called Site/Crane1.Lift"}},
             {"expect": {"log": "called Site/*.Lift", "equals": 1}},
             {"expect": {"log": "called", "equals": 0}}])"},
        {"null and not null",
         R"([{"set": {"field": "Site/Crane1", "component": "Crane", "name": "target"}, "value": null},
             {"expect": {"setting": "NeverStored", "isNull": true}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "target", "isNull": true}},
             {"expect": {"wallet": "coins", "isNull": false}}])"},
        {"within: waits until it holds",
         R"([{"mark": "w", "field": "Site/Crane1", "component": "Crane", "name": "ticks"},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "ticks", "since": "w", "min": 40, "within": 2}},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "ticks", "since": "w", "max": 41}}])"},
        {"screenshot is skipped headless; at waits for its time",
         R"([{"screenshot": "shot.png"}, {"expect": {"log": "*screenshot \"shot.png\" skipped*"}},
             {"mark": "t", "field": "Site/Crane1", "component": "Crane", "name": "ticks"},
             {"at": 0.5, "expect": {"field": "Site/Crane1", "component": "Crane", "name": "ticks", "since": "t", "min": 29, "max": 31}}])"},
    };
    // The scripts run in order on one engine with no reset between them. The one expecting a load
    // of 9 needs to start from 0: placed after the one that sets load to 7, it would find 16.
    for (const auto& c : cases) {
        Outcome r = play(c.script);
        EXPECT_TRUE(r.passed) << c.what << ": " << r.failure;
    }
}

TEST_F(ScriptRun, DeactivatedObjectsAreCountedOnlyWhenAskedFor) {
    // Both cranes are active here, which shows that the count of 1 further down comes from the
    // deactivation and not from the filter itself.
    Outcome r = play(R"([{"expect": {"count": "Crane*", "activeOnly": true, "equals": 2}}])");
    EXPECT_TRUE(r.passed) << r.failure;
    // Done from C++ between two plays, since a script's "set" writes a field or a setting and
    // refuses "active". The second play runs on the same engine, so it sees the change.
    findObjectByPath(engine, "Site/Crane2")->setActive(false);
    r = play(R"([{"expect": {"count": "Crane*", "activeOnly": true, "equals": 1}},
                 {"expect": {"count": "Crane*", "equals": 2}}])");
    EXPECT_TRUE(r.passed) << r.failure;
}

TEST_F(ScriptRun, AFailureSaysWhereWhatWasExpectedAndWhatWasFound) {
    // Gives the messages a known value to report: the cases on load expect to read "is 3".
    crane->load = 3;
    // Places count actions from 0, so "/1" is the expectation after the wait. The bounds of at
    // least 5 and at most 2 cannot both hold, which is enough to make the message list both. The
    // position case misses by 1 on z alone, against a tolerance of 0.5.
    struct Case {
        std::string script;
        std::string says;
    } cases[] = {
        {R"([{"wait": 0.1}, {"label": "lift", "expect": {"field": "Site/Crane1", "component": "Crane", "name": "load", "equals": 4}}])",
         "t.json: /1 \"lift\": expectation failed: field Site/Crane1:Crane.load is 3, expected 4"},
        {R"({"actions": [{"expect": {"field": "Site/Crane1", "component": "Crane", "name": "load", "min": 5, "max": 2}}]})",
         "t.json: /actions/0: expectation failed: field Site/Crane1:Crane.load is 3, expected at least 5 and at most 2"},
        {R"([{"expect": {"position": "Crate", "near": [1, 2, 4], "tolerance": 0.5}}])",
         "position of \"Crate\" is [1.0,2.0,3.0], expected near [1,2,4] (within 0.5)"},
        {R"([{"expect": {"tag": "Crate", "oneOf": ["Player", "Enemy"]}}])",
         "tag of \"Crate\" is \"Cargo\", expected one of [\"Player\",\"Enemy\"]"},
        {R"([{"expect": {"wallet": "coins", "isNull": true}}])", "wallet \"coins\" is 0, expected null"},
        {R"([{"mark": "m", "field": "Site/Crane1", "component": "Crane", "name": "ticks"}, {"frames": 3},
             {"expect": {"field": "Site/Crane1", "component": "Crane", "name": "ticks", "since": "m", "changedBy": 5}}])",
         "/2: expectation failed: field Site/Crane1:Crane.ticks changed by 3 since mark \"m\""},
        {R"([{"expect": {"field": "Site/Crane1", "component": "Crane", "name": "load", "equals": 4, "within": 0.25}}])",
         "is 3, expected 4 (waited 0.25 s)"},
        {R"([{"expect": {"active": "Site/Crane9", "equals": true}}])", "expectation on active flag of \"Site/Crane9\": no object"},
        {R"([{"expect": {"field": "Site/Crane1", "component": "Crane", "name": "hook.q", "equals": 1}}])",
         "\"q\" is not an element of"},
        {R"([{"set": {"field": "Site/Crane1", "component": "Crane", "name": "speed"}, "value": 50}])",
         "cannot set field Site/Crane1:Crane.speed to 50: /value: 50 is outside 0..10"},
        {R"([{"set": {"field": "Site/Crane1", "component": "Crane", "name": "load"}, "value": "lots"}])",
         "/value: expected an integer, got string \"lots\""},
        {R"([{"set": {"field": "Site/Crane1", "component": "Crane", "name": "target"}, "value": "@Nowhere"}])",
         "no object \"Nowhere\""},
        {R"([{"call": "Site/Crane1", "component": "Crane", "op": "MoveHook", "args": [[1, 2, 3], 1, "Nowhere", "x"]}])",
         "Crane.MoveHook(vector, float, object, string): argument 3: no object \"Nowhere\""},
        {R"([{"call": "Site", "op": "Lift", "arg": 1}])", "no component of \"Site\" has the operation \"Lift\""},
        {R"([{"call": "Site/Crane1", "op": "Lift", "arg": "up"}])", "Crane.Lift(int): argument 1: wants an integer"},
    };
    for (const auto& c : cases) {
        Outcome r = play(c.script);
        EXPECT_FALSE(r.passed) << c.script;
        // The text is compared as well as the result, so a script that fails for some other
        // reason, such as not being readable, does not count as a match.
        EXPECT_NE(r.failure.find(c.says), std::string::npos) << c.script << "\n" << r.failure;
    }
    // The table tries to set load to "lots", to lift by "up" and to lift through Site. Any of
    // these taking effect in part would move the value from 3.
    EXPECT_EQ(crane->load, 3);  // nothing failed half-way
}

}  // namespace
