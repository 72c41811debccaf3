// Inputs that once crashed or hung a reader, kept under tests/fixtures/regressions/<reader>/:
// each is refused with its file, JSON path and reason, and nothing of it loads. Files in those
// folders that no table names (inputs the fuzz harnesses keep) are read too, and must only come
// back without harm.
//
// The regressions folder doubles as a content folder (scenes/, templates/, animation/), so a
// scene there can name the templates beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "platform/core/loader.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/update_service.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

const std::filesystem::path kRegressions = PAWPRINT_REGRESSIONS_DIR;

struct Expected {
    std::string path;   // the JSON path the error names
    std::string words;  // part of the reason
};

// Every file with `extension` under the reader's folder, by name relative to it, sorted.
std::vector<std::filesystem::path> inputsOf(const char* reader, const char* extension) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kRegressions / reader))
        if (e.is_regular_file() && e.path().extension() == extension)
            out.push_back(std::filesystem::relative(e.path(), kRegressions / reader));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs `read` (returning the error texts, empty when the file loads) on every input of the
// reader; the named ones must fail with an error holding the file, the path and the words.
void checkReader(const char* reader, const char* extension, const std::map<std::string, Expected>& expected,
                 const std::function<std::vector<std::string>(const std::filesystem::path&)>& read) {
    const auto inputs = inputsOf(reader, extension);
    for (const auto& [name, want] : expected)
        EXPECT_NE(std::find(inputs.begin(), inputs.end(), std::filesystem::path(name)), inputs.end())
            << "missing regression input " << reader << "/" << name;
    for (const auto& rel : inputs) {
        SCOPED_TRACE(std::string(reader) + "/" + rel.string());
        const std::vector<std::string> errors = read(kRegressions / reader / rel);
        auto it = expected.find(rel.generic_string());
        if (it == expected.end()) continue;  // kept by a fuzz run: coming back is what it checks
        ASSERT_FALSE(errors.empty()) << "loaded";
        const std::string& first = errors.front();
        EXPECT_NE(first.find(rel.stem().string()), std::string::npos) << first;
        EXPECT_NE(first.find(": " + it->second.path + ": "), std::string::npos) << first;
        EXPECT_NE(first.find(it->second.words), std::string::npos) << first;
    }
}

TEST(BadInput, JsonTextNamesThePathWhereTheParserStopped) {
    struct Case {
        const char* text;
        const char* path;
        const char* words;
    };
    const Case cases[] = {
        {R"({"a": 1e400})", "/a", "number overflow"},
        {R"({"a": [0, {"b": -1e999}]})", "/a/1/b", "number overflow"},
        {R"([1, 2, 1e400])", "/2", "number overflow"},
        {R"({"a~/b": 1e400})", "/a~0~1b", "number overflow"},
        {"1e400", "/", "number overflow"},
        {R"({"a": [1, 2)", "/a/2", "not valid JSON"},
        {"{\"a\": \"\xff\"}", "/a", "not valid JSON"},
        {"", "/", "not valid JSON"},
    };
    for (const Case& c : cases) {
        JsonProblem p;
        EXPECT_FALSE(parseJson(c.text, p)) << c.text;
        EXPECT_EQ(p.path, c.path) << c.text;
        EXPECT_NE(p.reason.find(c.words), std::string::npos) << c.text << ": " << p.reason;
    }
    JsonProblem p;
    auto doc = parseJson("// comments are allowed\n{\"a\": [1.5e300, -2]}", p);
    ASSERT_TRUE(doc) << p.reason;
    EXPECT_EQ((*doc)["a"][1], -2);
}

TEST(BadInput, ScenesAreRefusedNamingFilePathAndReason) {
    const std::map<std::string, Expected> expected = {
        {"number_beyond_double.json", {"/objects/0/position/0", "number overflow"}},
        {"negative_number_beyond_double.json", {"/objects/0/components/0/mana", "number overflow"}},
        {"image_type_out_of_range.json", {"/objects/0/components/0/imageType", "123456789 is not a declared value"}},
        {"image_type_negative.json", {"/objects/0/components/0/imageType", "-1 is not a declared value"}},
        {"status_exp_int_max.json", {"/objects/0/components/0/exp", "2147483647 is outside 0..1000000000"}},
        {"status_level_int_min.json", {"/objects/0/components/0/level", "-2147483648 is outside 0..9999"}},
        {"template_twice_itself.json", {"/objects/0/template", "template twice does not load"}},
    };
    checkReader("scenes", ".json", expected, [](const std::filesystem::path& file) {
        Engine e;
        e.setContentDir(kRegressions);
        Loader l;
        auto staged = l.stageFile(file);
        EXPECT_EQ(bool(staged), l.errorTexts().empty());
        return l.errorTexts();
    });
}

TEST(BadInput, TemplatesBuiltInsideThemselvesOrTooLargeAreRefusedByName) {
    const std::map<std::string, Expected> expected = {
        {"twice.json", {"/children/0/template", "template twice is built inside itself (twice > twice)"}},
        {"ping.json", {"/children/0/template", "template pong is built inside itself (pong > ping > pong)"}},
        {"deep/self.json", {"/children/0/template", "template self is built inside itself"}},
        {"fan0.json", {"/children/9", "more than 20000 objects in one load (while building fan0 > fan1 > fan2 > fan3 > fan4)"}},
        {"number_beyond_double.json", {"/scale/1", "number overflow"}},
    };
    checkReader("templates", ".json", expected, [](const std::filesystem::path& file) {
        Engine e;
        e.setContentDir(kRegressions);
        auto rel = std::filesystem::relative(file, kRegressions / "templates");
        std::string error;
        Asset<ObjectTemplate> tpl = loadAsset<ObjectTemplate>((rel.parent_path() / rel.stem()).generic_string(), error);
        EXPECT_EQ(bool(tpl), error.empty()) << error;
        return tpl ? std::vector<std::string>{} : std::vector<std::string>{error};
    });

    // The part below the cap is fine on its own: fan1 makes 11,111 objects, well within one load.
    Engine e;
    e.setContentDir(kRegressions);
    std::string error;
    auto fan1 = loadAsset<ObjectTemplate>("fan1", error);
    ASSERT_TRUE(fan1) << error;
    SceneObject* copy = instantiate(fan1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform().childCount(), 10u);
}

TEST(BadInput, AnimationControllersAcceptOnlyDeclaredTypesAndModes) {
    const std::map<std::string, Expected> expected = {
        {"parameter_type_99.json", {"/parameters/0/type", "99 is not a declared value (one of: Float (0), Int (1)"}},
        {"condition_mode_99.json", {"/layers/0/transitions/0/conditions/0/mode", "99 is not a declared value"}},
        {"number_beyond_double.json", {"/parameters/0/default", "number overflow"}},
    };
    checkReader("animation", ".json", expected, [](const std::filesystem::path& file) {
        Engine e;
        std::string error;
        auto c = AssetTraits<AnimatorController>::load(file, error);
        EXPECT_EQ(bool(c), error.empty()) << error;
        return c ? std::vector<std::string>{} : std::vector<std::string>{error};
    });
}

TEST(BadInput, AdConfigurationsAreRefusedNamingFilePathAndReason) {
    const std::map<std::string, Expected> expected = {
        {"number_beyond_double.json", {"/fillRate", "number overflow"}},
        {"failure_code_out_of_range.json", {"/failureCodes/0", "2147483647 is not a declared value"}},
    };
    checkReader("ads", ".json", expected, [](const std::filesystem::path& file) {
        AdNetworkConfig c;
        std::string error;
        bool ok = AdNetwork::readConfig(file, c, error);
        EXPECT_EQ(ok, error.empty()) << error;
        return ok ? std::vector<std::string>{} : std::vector<std::string>{error};
    });
}

TEST(BadInput, UpdateManifestsFailTheRequestNamingFilePathAndReason) {
    const std::map<std::string, Expected> expected = {
        {"number_beyond_double.json", {"/url", "number overflow"}},
    };
    Engine e;
    const auto manifest = DataDir::file(UpdateService::kManifestFileName);
    checkReader("update", ".json", expected, [&](const std::filesystem::path& file) {
        std::filesystem::copy_file(file, manifest, std::filesystem::copy_options::overwrite_existing);
        auto op = UpdateService::get().requestInfo();
        e.frame(1.0f / 60);
        EXPECT_TRUE(op->done);
        // The error names the manifest in the data directory; put the input's name in front.
        return op->success ? std::vector<std::string>{} : std::vector<std::string>{file.filename().string() + " " + op->error};
    });
    std::filesystem::remove(manifest);
}

}  // namespace
