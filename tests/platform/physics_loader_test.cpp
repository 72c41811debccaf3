// Physics components from scene files: what loads, and the bad input the loader refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "physics_fixture.h"

using namespace pw;

namespace {

// Writes small JSON scenes and templates into a temporary content folder, loads them through a
// real engine, and checks what comes out: error lines, log text, or components that then simulate.
// Each test gets its own folder and engine, and the folder must exist and be set as the content
// directory before a load. Most tests go through `load`, which wraps one component in a scene; the
// others write their files themselves and call the engine directly.
class PhysicsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and process id keep tests running in parallel processes out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("pawprint-physics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        // `write` creates no folders, and an ofstream on a missing one fails without a word, so
        // both must exist first.
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        e.setContentDir(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader reads it. An earlier file of the same name is replaced.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Loads a scene with one object carrying `component`; the error lines, empty when it loaded.
    std::vector<std::string> load(const std::string& component) {
        // The text is pasted in as it stands, so it must be a complete JSON object. Being the sole
        // component of the sole object, it is reported under /objects/0/components/0.
        write("scenes/Yard.json", R"({"objects": [{"name": "Thing", "components": [)" + component + "]}]}");
        std::vector<std::string> errors;
        e.loadSceneNow("Yard", &errors);
        return errors;
    }
    std::filesystem::path dir;
    Engine e;
};

// Each row holds a single fault, so exactly one error is due. In the first mesh row, for example,
// entry 2 of the triangles names vertex 2, while two vertices allow only 0 and 1.
TEST_F(PhysicsLoaderTest, BadShapesAreRefusedWithTheFileAndTheReason) {
    struct Case {
        const char* component;
        const char* path;
        const char* reason;
    } cases[] = {
        {R"({"type": "TerrainCollider", "heightMap": {"resolution": 3, "heights": [0, 0, 0, 0, 1, 0, 0, 0]}})",
         "/objects/0/components/0/heightMap", "heights has 8 values, but a resolution of 3 needs 3 x 3 = 9"},
        {R"({"type": "TerrainCollider", "heightMap": {"resolution": 1}})", "/objects/0/components/0/heightMap/resolution",
         "outside 2..4097"},
        {R"({"type": "TerrainCollider", "size": [100, -1, 100]})", "/objects/0/components/0/size", "cannot be negative"},
        {R"({"type": "BoxCollider", "size": [1, -2, 1]})", "/objects/0/components/0/size", "cannot be negative"},
        {R"({"type": "SphereCollider", "radius": -0.5})", "/objects/0/components/0/radius", "outside 0..100000"},
        {R"({"type": "CapsuleCollider", "height": -1})", "/objects/0/components/0/height", "outside"},
        {R"({"type": "CharacterController", "radius": 0})", "/objects/0/components/0/radius", "outside 0.0001"},
        {R"({"type": "CharacterController", "skinWidth": -0.1})", "/objects/0/components/0/skinWidth", "outside"},
        {R"({"type": "MeshCollider", "mesh": {"vertices": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1, 2]}})",
         "/objects/0/components/0/mesh", "triangles/2 is 2, but there are 2 vertices"},
        {R"({"type": "MeshCollider", "mesh": {"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1]}})",
         "/objects/0/components/0/mesh", "not a multiple of 3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.component);
        auto errors = load(k.component);
        // Stops the test here, since the checks below index errors[0].
        ASSERT_EQ(errors.size(), 1u);
        // The colon after the path makes the match exact at its end: an error at
        // heightMap/resolution would not pass for one at heightMap.
        EXPECT_NE(errors[0].find((dir / "scenes/Yard.json").string() + ": " + k.path + ": "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(k.reason), std::string::npos) << errors[0];
        EXPECT_EQ(e.find("Thing"), nullptr);  // nothing of the file loaded
    }
}

// The path starts at /components because it is relative to the template, whose root is the object
// itself, and not to the scene that uses it.
TEST_F(PhysicsLoaderTest, ATemplateWithABadControllerNamesItsFile) {
    write("templates/wolf.json", R"({"name": "Wolf", "components": [{"type": "CharacterController", "radius": -1}]})");
    write("scenes/Yard.json", R"({"objects": [{"template": "wolf"}]})");
    std::vector<std::string> errors;
    EXPECT_FALSE(e.loadSceneNow("Yard", &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("wolf.json: /components/0/radius"), std::string::npos) << errors[0];
}

TEST_F(PhysicsLoaderTest, AControllerShorterThanItsWidthLoadsAsASphereWithAnError) {
    // The log outlives a single load, so older lines are dropped before searching it.
    log::clear();
    EXPECT_TRUE(load(R"({"type": "CharacterController", "radius": 1, "height": 1})").empty());
    EXPECT_TRUE(log::contains("CharacterController on \"Thing\": height 1 is less than twice the radius 1"));
    auto* c = e.find("Thing")->get<CharacterController>();
    // A capsule of radius 1 cannot be shorter than 2 x 1 = 2, so the height of 1 is raised to
    // that.
    EXPECT_FLOAT_EQ(c->worldHeight(), 2.0f);
}

TEST_F(PhysicsLoaderTest, ASceneOfTerrainBodiesAndControllersRuns) {
    write("scenes/Yard.json", R"({"objects": [
        {"name": "Terrain", "static": true, "position": [-10, 0, -10], "components": [
            {"type": "TerrainCollider", "size": [20, 2, 20],
             "heightMap": {"resolution": 3, "heights": [0, 0, 0,  0, 0.5, 0,  0, 0, 0]}}]},
        {"name": "Ball", "position": [3, 4, 3], "components": [
            {"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "mass": 2, "velocity": [0, 0, 0]}]},
        {"name": "Dog", "position": [-5, 3, 0], "layer": 9, "components": [
            {"type": "CharacterController", "center": [0, 1, 0], "slopeLimit": 50}]},
        {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
        {"name": "Ramp", "static": true, "components": [{"type": "MeshCollider", "mesh": {
            "vertices": [[20, 0, 0], [20, 0, 1], [21, 1, 0]], "triangles": [0, 1, 2]}}]},
        {"name": "Post", "components": [{"type": "CapsuleCollider", "direction": "X", "height": 3}]}
    ]})");
    ASSERT_TRUE(e.loadSceneNow("Yard"));
    PhysicsWorld& w = e.service<PhysicsWorld>();
    // The middle sample is 0.5 of 2 m high. A cell's centre lies on its split diagonal, between
    // two corners at 0; a quarter of the way from the middle the surface is at 0.5.
    EXPECT_NEAR(w.terrainHeight(0, 0), 1.0f, 1e-5f);
    // Were the cell split along its other diagonal, this point would lie between the heights 0 and
    // 1 and give 0.5.
    EXPECT_NEAR(w.terrainHeight(-5, -5), 0.0f, 1e-5f);
    // Tells flat triangles from a bilinear blend, which would give 0.75 x 0.75 x 1 = 0.5625 here.
    EXPECT_NEAR(w.terrainHeight(-2.5f, -2.5f), 0.5f, 1e-5f);
    for (int i = 0; i < 150; ++i) e.frame(1.0f / 50);
    SceneObject* ball = e.find("Ball");
    // Read under the ball's present position, as it may have rolled down the slope from where it
    // landed.
    float ground = w.terrainHeight(ball->transform().position().x, ball->transform().position().z);
    EXPECT_NEAR(ball->transform().position().y, ground + 0.5f, 0.1f);
    auto* dog = e.find("Dog")->get<CharacterController>();
    // Asks for 30 x 0.3 = 9 units down, well over the starting height of 3, so the last moves
    // press against the ground.
    for (int i = 0; i < 30; ++i) dog->move(Vec3(0, -0.3f, 0));
    EXPECT_TRUE(dog->isGrounded());
    // The moves were straight down, so x and z are still -5 and 0. That is halfway between samples
    // at 0 and 1, so the ground is at 0.5 and the controller rests its skin width above it.
    EXPECT_NEAR(dog->transform().position().y, w.terrainHeight(-5, 0) + dog->skinWidth, 0.02f);
}

}  // namespace
