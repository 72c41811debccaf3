// The controller scripts of windowed test runs: what a malformed file says (file and step named,
// nothing played), and what a good one plays frame by frame.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/pad_script.h"

using namespace pw;

namespace {

// Feeds controller scripts to PadScript as text and as files, checks the error text of those
// refused, then steps accepted ones through made-up scene names. A refused script tests false and
// leaves its reason in the error string. An accepted one is driven by one advance() call per
// frame, and it keeps its place between calls. The play helper turns the returned frames into one
// string, so a whole run is compared at once.
TEST(PadScriptReader, MalformedFilesAreClearErrors) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The first failing rule decides the message: "[[]]" is shallow enough to reach the step rule,
    // while "[[[[1]]]]" stops at the depth limit. 18446744073709551615 is 2^64 - 1, which would
    // turn into -1 if forced into a signed 64-bit integer.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{\"press\": \"South\"}", "a list of steps"},
        {"[[]]", "step 1: a step is an object"},
        {"[[[[1]]]]", "nested deeper than 2 levels"},
        {"[{}]", "step 1: a step needs one of"},
        {"[{\"frames\": 1}, {\"press\": \"Strat\"}]", "step 2: \"press\" names a button: South, East"},
        {"[{\"press\": 3}]", "\"press\" names a button"},
        {"[{\"press\": \"South\", \"hold\": 0}]", "\"hold\" is a whole number of frames from 1 to 600"},
        {"[{\"frames\": -1}]", "\"frames\" is a whole number from 0"},
        {"[{\"frames\": 1.5}]", "\"frames\" is a whole number"},
        {"[{\"frames\": 18446744073709551615}]", "\"frames\" is a whole number"},
        {"[{\"frames\": 1e999}]", "not valid JSON"},
        {"[{\"scene\": \"\"}]", "\"scene\" is a scene's name"},
        {"[{\"scene\": \"GamePlay\", \"within\": 0}]", "\"within\" is a whole number of frames"},
        {"[{\"screenshot\": false}]", "\"screenshot\" is true"},
        {"[{\"frames\": 1, \"press\": \"South\"}]", "one step does one thing"},
        {"[{\"frames\": 1, \"hold\": 2}]", "unknown key \"hold\" in a \"frames\" step"},
        {"[{\"press\": \"South\", \"label\": 7}]", "\"label\" is a text"},
        {"[{\"press\": \"South\", \"label\": \"go\", \"x\": 1}]", "step 1 \"go\": unknown key \"x\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(PadScript::parse(c.text, "pad.json", error)) << c.text;
        EXPECT_NE(error.find("pad.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(PadScriptReader, TooManyStepsOrBytesAreRefused) {
    std::string many = "[";
    // The <= makes one step more than the limit. Each step is valid by itself, so the count is
    // what gets refused.
    for (std::size_t i = 0; i <= kMaxPadSteps; ++i) many += i ? ",{\"frames\":0}" : "{\"frames\":0}";
    many += "]";
    std::string error;
    EXPECT_FALSE(PadScript::parse(many, "pad.json", error));
    EXPECT_NE(error.find("at most 10000 steps"), std::string::npos) << error;

    const std::string file = ::testing::TempDir() + "/pad_big.json";
    {
        // The inner block closes the stream, so the whole file is on disk before load() reads it.
        std::ofstream out(file, std::ios::binary);
        // Two brackets around the maximum number of spaces make a well-formed empty list that is
        // two bytes over the limit.
        out << "[" << std::string(kMaxPadScriptBytes, ' ') << "]";
    }
    EXPECT_FALSE(PadScript::load(file, error));
    EXPECT_NE(error.find("at most"), std::string::npos) << error;
    EXPECT_FALSE(PadScript::load(file + ".none", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// One line a frame: the buttons that change ("+Start", "-Start"), a screenshot ("shot"), or "."
std::string play(PadScript& s, const std::vector<std::string>& scenes) {
    std::string out;
    for (const std::string& scene : scenes) {
        const PadFrame f = s.advance(scene);
        std::string line;
        // Buttons appear as their enum numbers, so renumbering the enum changes the expected
        // strings below.
        for (const auto& [b, down] : f.buttons) line += std::string(down ? "+" : "-") + std::to_string(int(b));
        if (f.screenshot) line += "shot";
        if (!f.failure.empty()) line += "fail";
        // Each frame ends in a space, the last one too, which is why the expected strings end in
        // one.
        out += (line.empty() ? "." : line) + " ";
    }
    return out;
}

TEST(PadScriptPlay, StepsRunFrameByFrameAndASceneThatNeverComesFails) {
    std::string error;
    // The first "B" frame already gives +6, so a scene step that is met uses up no frame of its
    // own.
    auto s = PadScript::parse(R"([{"scene": "B"}, {"press": "Start"}, {"frames": 2},
                                  {"press": "South", "hold": 1}, {"screenshot": true}, {"frames": 0}])",
                              "pad.json", error);
    ASSERT_TRUE(s) << error;
    // Waits while the scene is "A"; Start (6) down two frames, up two; two frames' wait; South (0)
    // down one, up one; the picture; done.
    EXPECT_EQ(play(*s, {"A", "A", "B", "B", "B", "B", "B", "B", "B", "B", "B", "B"}),
              ". . +6 . -6 . . . +0 -0 shot . ");
    EXPECT_TRUE(s->finished());

    auto late = PadScript::parse(R"([{"scene": "B", "within": 2}, {"press": "South"}])", "pad.json", error);
    ASSERT_TRUE(late) << error;
    // With "within" at 2, two frames of "A" pass quietly and the third fails. The "B" on the
    // fourth frame comes too late: the script has ended and South is not pressed.
    EXPECT_EQ(play(*late, {"A", "A", "A", "B"}), ". . fail . ");
    EXPECT_TRUE(late->finished());
}

}  // namespace
