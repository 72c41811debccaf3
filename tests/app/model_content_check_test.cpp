// The model content checks: model files exist and load, the clips a paired state machine names
// are in its model with the machine's timing, and attachment joints are in the parent's model.
#include "app/model_content_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/glb_builder.h"
#include "test_data_dir.h"

namespace fs = std::filesystem;

namespace {

// Gives a test a small content tree on disk, fills it with one sound and one unloadable model, and
// lets the test write JSON beside them before asking the checker for its findings. The test loops
// over rows that differ in the states, model name or joint, rewriting the same two JSON files for
// each row. The checker reads from disk alone, so both files must be written before errors() is
// called.
class ModelContentCheck : public ::testing::Test {
protected:
    void SetUp() override {
        dir = pw::test::dataDir() / "content";
        for (const char* f : {"animation", "templates", "scenes", "models"}) fs::create_directories(dir / f);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the model is complete on disk before a check opens it.
        const auto bytes = pw::test::packGlb(pw::test::skinnedCreature());
        std::ofstream(dir / "models" / "creature.glb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // This file exists but holds just text, so it gets past the "no such file" finding and
        // fails on loading instead.
        std::ofstream(dir / "models" / "broken.glb") << "glTF but not really";
    }
    // Opening the stream truncates the file, so a later case leaves nothing of an earlier one
    // behind. The folder must already exist, since a stream does not create it.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::string errors() {
        std::string all;
        for (auto& e : checkModelContent(dir)) all += e + "\n";
        return all;
    }
    fs::path dir;
};

TEST_F(ModelContentCheck, EachFaultIsReportedAndSoundContentPasses) {
    struct Case {
        const char* what;
        std::string states;    // the machine's states
        std::string model;     // the template's model
        std::string joint;     // the hat's joint
        const char* expected;  // "" when valid
    };
    // Left without the enclosing brackets so that a row can append a further state, as the "swim"
    // row does.
    const std::string good = R"({"name": "idle", "length": 2}, {"name": "walk", "length": 1,
                                 "events": [{"time": 0.5, "op": "Step", "arg": 1}]})";
    const std::vector<Case> cases{
        {"sound", good, "creature", "Head", ""},
        {"missing file, though a stand-in exists", good, "wolf", "Head", "model \"wolf\": no such file"},
        {"missing file without a stand-in", good, "fence", "Head", "model \"fence\": no such file"},
        {"broken file", good, "broken", "Head", "model \"broken\": "},
        {"clip not in the model", good + R"(, {"name": "swim", "length": 1})", "creature", "Head",
         "names clip \"swim\", which model \"creature\" does not have"},
        {"length mismatch", R"({"name": "idle", "length": 3})", "creature", "Head", "gives a length of 3"},
        {"event mismatch", R"({"name": "walk", "length": 1, "events": [{"time": 0.4, "op": "Step", "arg": 1}]})",
         "creature", "Head", "gives other events than clip \"walk\""},
        {"joint not in the model", good, "creature", "Hat", "names joint \"Hat\", which model \"creature\" does not have"},
    };
    for (const Case& c : cases) {
        write("animation/creature.json", R"({"layers": [{"name": "Base", "states": [)" + c.states + "]}]}");
        write("templates/creature.json", R"({"name": "C", "components": [
            {"type": "MeshRenderer", "model": ")" + c.model + R"("}, {"type": "Animator", "controller": "creature"}],
            "children": [{"name": "Hat", "components": [{"type": "JointAttachment", "joint": ")" + c.joint + R"("}]}]})");
        const std::string found = errors();
        // The sound row must yield no finding at all, while a faulty row passes if its text occurs
        // anywhere among the findings.
        if (!*c.expected) EXPECT_EQ(found, "") << c.what;
        else EXPECT_NE(found.find(c.expected), std::string::npos) << c.what << ":\n" << found;
    }
}

}  // namespace
