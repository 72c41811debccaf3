// Scene files and templates: fields, references, errors with file and JSON path, all-or-nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/class_reset.h"
#include "platform/core/loader.h"
#include "platform/core/reflect_json.h"

using namespace pw;

namespace {

// Writes small scene and template files to a temporary folder, loads them through an Engine and
// compares the resulting objects, or the reported errors, with the JSON. Holder and Record
// describe their fields to the loader, so the same declarations drive reading, range checks and
// references. The later tests follow the state around a load: class-wide flags, surviving objects,
// reset callbacks and held activation. The last test checks a content folder named by the
// environment instead of the fixture's own.
enum class Mood { Calm, Angry, Scared };

// A plain struct, not a component: it shows that describe also works for the elements of a list
// field.
struct Record {
    int score = 0;
    std::string name;
    Mood mood = Mood::Calm;
    static void describe(Describe<Record>& d) {
        d.field("score", &Record::score);
        d.field("name", &Record::name);
        d.field("mood", &Record::mood);
    }
};

// Has one field for each kind of value the tests load: numbers, flag, vector, colour, list, object
// and component references, and a template. awoken is left out of describe, so it counts awake
// calls and a scene file cannot set it.
struct Holder : Component {
    int count = 0;
    float speed = 2.5f;
    bool flag = false;
    Vec3 offset{0};
    Color tint{1};
    std::vector<Record> records;
    Ref<SceneObject> target;
    Ref<Holder> other;
    Asset<ObjectTemplate> spawn;
    int awoken = 0;
    void awake() override { ++awoken; }
    void Add(int n) { count += n; }
    static void describe(Describe<Holder>& d) {
        // The range is enforced while loading: the 500 in the Bad scene is refused with "outside
        // 0..100".
        d.field("count", &Holder::count).range(0, 100);
        d.field("speed", &Holder::speed);
        d.field("flag", &Holder::flag);
        d.field("offset", &Holder::offset);
        d.field("tint", &Holder::tint);
        d.field("records", &Holder::records);
        d.field("target", &Holder::target);
        d.field("other", &Holder::other);
        d.field("spawn", &Holder::spawn);
        d.op("Add", &Holder::Add);
    }
};
PW_COMPONENT(Holder)

}  // namespace

// Stands outside the unnamed namespace because a template of pw can only be specialised in pw or a
// namespace enclosing it.
template <>
struct pw::EnumNames<Mood> {
    // Keep the order of the enumerators: a scene may give a mood by name or by number, and 2 has
    // to mean Scared both ways.
    static constexpr std::array<std::string_view, 3> names{"Calm", "Angry", "Scared"};
};

namespace {

// Gives each test its own content folder and an Engine that reads from it. The folder is removed
// in TearDown, while the engine still exists, since members are destroyed later.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("pawprint-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An ofstream does not create folders, so write() relies on these two being there.
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        e.setContentDir(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is flushed before a
        // load reads it.
        std::ofstream(dir / rel) << text;
    }
    std::filesystem::path dir;
    Engine e;
};

TEST_F(LoaderTest, FieldsReferencesAndTemplatesLoad) {
    write("templates/pup.json", R"({ "name": "Pup", "tag": "Animals", "components": [{"type": "Holder", "count": 3}],
        "children": [{"name": "Tail", "id": "tail"}] })");
    // Object a refers to "@b" before b appears in the file, so references have to be resolved
    // after all ids are known.
    write("scenes/Yard.json", R"(// comments are allowed
    { "objects": [
        {"id": "a", "name": "A", "position": [1, 2, 3], "components": [
            {"type": "Holder", "count": 7, "speed": 1, "flag": true, "offset": {"x": 1, "z": 2}, "tint": "#ff000080",
             "records": [{"score": 5, "name": "one", "mood": "Angry"}, {"mood": 2}],
             "target": "@b", "other": "@b", "spawn": "pup"}]},
        {"id": "b", "name": "B", "children": [{"name": "C", "components": [{"type": "Holder", "other": "@a:Holder"}]}],
         "components": [{"type": "Holder"}]},
        {"template": "pup", "name": "PupCopy", "position": [5, 0, 0], "overrides": {"Holder": {"count": 9}}}
    ]})");
    ASSERT_TRUE(e.loadSceneNow("Yard"));
    SceneObject* a = e.find("A");
    ASSERT_TRUE(a);
    auto* h = a->get<Holder>();
    EXPECT_EQ(h->count, 7);
    EXPECT_EQ(h->speed, 1.0f);
    EXPECT_TRUE(h->flag);
    // The file gives only x and z; y keeps its default of 0.
    EXPECT_EQ(h->offset, Vec3(1, 0, 2));
    // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128 of 255.
    EXPECT_NEAR(h->tint.a, 128 / 255.0f, 1e-6);
    ASSERT_EQ(h->records.size(), 2u);
    EXPECT_EQ(h->records[0].mood, Mood::Angry);
    EXPECT_EQ(h->records[1].mood, Mood::Scared);
    EXPECT_EQ(h->target.get(), e.find("B"));
    // The same "@b" gave an object for target and gives its Holder here: the type of the field
    // decides.
    EXPECT_EQ(h->other.get(), e.find("B")->get<Holder>());
    EXPECT_EQ(e.find("B/C")->get<Holder>()->other.get(), h);
    EXPECT_EQ(h->awoken, 1);
    SceneObject* copy = e.find("PupCopy");
    ASSERT_TRUE(copy);
    // The override replaces the template's 3, while the tag, which the scene entry leaves out,
    // still comes from the template.
    EXPECT_EQ(copy->get<Holder>()->count, 9);
    EXPECT_EQ(copy->tag(), "Animals");
    EXPECT_TRUE(e.find("PupCopy/Tail"));
    // Instantiating the template at run time copies its tree with fresh objects.
    SceneObject* pup = instantiate(h->spawn, Vec3(0, 0, 9), Quat(1, 0, 0, 0));
    ASSERT_TRUE(pup);
    // 3 and not 9: the override given to PupCopy did not change the template itself.
    EXPECT_EQ(pup->get<Holder>()->count, 3);
    EXPECT_EQ(pup->get<Holder>()->awoken, 1);
    EXPECT_EQ(pup->transform().position().z, 9.0f);
    // PupCopy from the scene and pup from the call above.
    EXPECT_EQ(e.findAllWithTag("Animals").size(), 2u);
}

TEST_F(LoaderTest, EveryErrorOfAFileIsReportedAndNothingOfItLoads) {
    write("scenes/Good.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Holder"}]}]})");
    // A good scene runs first, so the failed load has something it must leave alone.
    ASSERT_TRUE(e.loadSceneNow("Good"));
    write("scenes/Bad.json", R"({"objects": [
        {"id": "x", "name": "X", "components": [
            {"type": "Holder", "count": "many", "speed": 1, "nope": 1, "target": "@missing"},
            {"type": "NoSuchComponent"}]},
        {"id": "x", "colour": 3, "components": [{"type": "Holder", "count": 500, "records": [{"mood": "Sleepy"}], "spawn": "../etc/passwd"}]}
    ]})");
    std::vector<std::string> errors;
    EXPECT_FALSE(e.loadSceneNow("Bad", &errors));
    // Looks for path and words in the same error. The ": " after the path ends the match there, so
    // an error deeper down does not count. A miss adds a failure but lets the other checks run.
    auto has = [&](const std::string& path, const std::string& words) {
        for (auto& err : errors)
            if (err.find("Bad.json: " + path + ": ") != std::string::npos && err.find(words) != std::string::npos) return true;
        ADD_FAILURE() << "no error at " << path << " with \"" << words << "\"";
        return false;
    };
    has("/objects/0/components/0/count", "expected an integer");
    has("/objects/0/components/0/nope", "unknown field of Holder");
    has("/objects/0/components/0/target", "no object with id \"missing\"");
    has("/objects/0/components/1/type", "unknown component \"NoSuchComponent\"");
    has("/objects/1/id", "duplicate id");
    has("/objects/1/colour", "unknown key");
    has("/objects/1/components/0/count", "outside 0..100");
    has("/objects/1/components/0/records/0/mood", "unknown value \"Sleepy\"");
    has("/objects/1/components/0/spawn", "invalid asset name");
    // The running scene is untouched.
    EXPECT_EQ(e.sceneName(), "Good");
    EXPECT_TRUE(e.find("Keeper"));
    EXPECT_FALSE(e.find("X"));
}

// A class-wide flag registered once: every engine clears it when it starts and at each load.
namespace {
bool g_classFlag = false;
int g_classResets = 0;
// Counts its runs, so a test can tell one reset per load from several.
void resetClassFlag() {
    g_classFlag = false;
    ++g_classResets;
}
PW_CLASS_RESET(resetClassFlag);
}  // namespace

TEST_F(LoaderTest, ClassWideFlagsAreClearedByEveryEngineAndAtEverySceneLoad) {
    write("scenes/One.json", R"({"objects": [{"name": "A"}]})");
    write("scenes/list.json", R"({"scenes": ["One"]})");
    // The fixture's engine already exists, so it is the constructor of the second one that has to
    // clear this.
    g_classFlag = true;
    {
        Engine fresh;
        EXPECT_FALSE(g_classFlag) << "a new engine starts with the flag cleared";
        g_classFlag = true;
        fresh.setContentDir(dir);
        // Taken after construction, so the reset done by the constructor is not counted as part of
        // the load.
        const int before = g_classResets;
        ASSERT_TRUE(fresh.loadSceneNow("One"));
        EXPECT_FALSE(g_classFlag);
        EXPECT_EQ(g_classResets, before + 1) << "once per load";
    }
}

TEST_F(LoaderTest, SceneLoadReplacesTheSceneButKeepsSurvivorsAndResetsWorldState) {
    write("scenes/One.json", R"({"objects": [{"name": "Old"}, {"name": "Keep"}]})");
    write("scenes/Two.json", R"({"objects": [{"name": "New"}]})");
    // The order in this list gives the build index: "Two" is 1, the number passed to loadScene
    // below.
    write("scenes/list.json", R"({"scenes": ["One", "Two"]})");
    ASSERT_TRUE(e.loadSceneNow("One"));
    int resets = 0;
    // Registered after the first load, so only the change to "Two" is counted.
    e.onSceneReset([&] { ++resets; });
    // A Ref turns false once its object is destroyed; a raw pointer could not be tested after the
    // load.
    Ref<SceneObject> old(e.find("Old"));
    dontDestroyOnLoad(e.find("Keep"));
    e.loadScene(1);
    e.frame(0.016f);  // loads happen at the end of the frame
    EXPECT_EQ(e.sceneName(), "Two");
    EXPECT_EQ(e.sceneBuildIndex(), 1);
    EXPECT_FALSE(old);
    EXPECT_TRUE(e.find("Keep"));
    EXPECT_TRUE(e.find("New"));
    EXPECT_EQ(resets, 1);
    // Held activation: the load waits until it is allowed.
    auto req = e.loadSceneAsync("One");
    req->allowSceneActivation = false;
    for (int i = 0; i < 5; ++i) e.frame(0.016f);
    EXPECT_EQ(e.sceneName(), "Two");
    // Progress waits at 0.9 while activation is held, so a caller waiting for 1 before allowing it
    // would wait forever.
    EXPECT_NEAR(req->progress, 0.9f, 1e-6);
    req->allowSceneActivation = true;
    e.frame(0.016f);
    EXPECT_TRUE(req->isDone);
    EXPECT_EQ(e.sceneName(), "One");
}

TEST(ContentCheck, TheGamesContentIsValid) {
    const char* content = std::getenv("PAWPRINT_CONTENT");
    // Without the variable the test fails here rather than passing unchecked, and a null path
    // never reaches checkContent.
    ASSERT_TRUE(content);
    auto errors = checkContent(content);
    // One failure per error, so a single run lists them all.
    for (auto& err : errors) ADD_FAILURE() << err;
}

}  // namespace
