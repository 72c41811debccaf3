// The navigation mesh of a loaded scene: built from its static colliders and terrain when the
// scene loads, read back from the cache when the same scene loads again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

// A floor (static box, top at y = 0) with a static wall across it; a box that is not static and a
// trigger volume, which must not block the way; a terrain patch beside the floor. The agent comes
// before the wall, so a mesh built before the whole scene is there would miss it.
constexpr const char* kYard = R"({"objects": [
  {"name": "Floor", "static": true, "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Dog", "position": [-10, 0, 0], "components": [{"type": "NavAgent"}]},
  {"name": "Wall", "static": true, "position": [0, 1.5, 0],
   "components": [{"type": "BoxCollider", "size": [0.5, 3, 16]}]},
  {"name": "Crate", "position": [-10, 1, 12], "components": [{"type": "BoxCollider", "size": [4, 2, 4]}]},
  {"name": "Zone", "static": true, "position": [10, 1, 12],
   "components": [{"type": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}]},
  {"name": "Hill", "position": [30, 0, -10],
   "components": [{"type": "TerrainCollider", "size": [20, 2, 20], "heightMap": {"resolution": 5}}]}
]})";

class NavSceneLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove_all(DataDir::file("navmesh"), ec);
        content = std::filesystem::temp_directory_path() / ("pawprint-nav-content-" + std::to_string(::getpid()));
        std::filesystem::create_directories(content / "scenes");
        std::ofstream(content / "scenes" / "Yard.json") << kYard;
        e.setContentDir(content);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }
    std::filesystem::path content;
    Engine e;
};

TEST_F(NavSceneLoadTest, TheMeshComesFromTheStaticCollidersAndIsCached) {
    ASSERT_TRUE(e.loadSceneNow("Yard"));
    auto& nav = e.service<NavMeshService>();  // made by the scene's agent
    EXPECT_EQ(nav.stats().builds, 1);
    ASSERT_TRUE(nav.hasMesh());
    NavPath path;
    // Around the static wall; straight past the moving crate's and the trigger's places.
    ASSERT_EQ(nav.calculatePath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Complete);
    EXPECT_GT(path.length(), 25.0f);
    ASSERT_EQ(nav.calculatePath({-15, 0, 12}, {15, 0, 12}, path), NavPathStatus::Complete);
    EXPECT_EQ(path.corners.size(), 2u);
    // The terrain counts too.
    NavHit hit;
    EXPECT_TRUE(nav.samplePosition({40, 0.5f, -1}, 1.0f, hit));
    EXPECT_FALSE(nav.samplePosition({40, 0, 30}, 1.0f, hit));

    auto* dog = e.find("Dog")->get<NavAgent>();
    ASSERT_TRUE(dog && dog->isOnNavMesh());
    EXPECT_TRUE(dog->setDestination({10, 0, 0}));

    // The same scene again: the same geometry, read back from the cache file.
    log::clear();
    ASSERT_TRUE(e.loadSceneNow("Yard"));
    EXPECT_EQ(nav.stats().builds, 1);
    EXPECT_EQ(nav.stats().cacheLoads, 1);
    EXPECT_TRUE(log::contains("loaded mesh from cache"));
    dog = e.find("Dog")->get<NavAgent>();
    ASSERT_TRUE(dog && dog->isOnNavMesh());
    ASSERT_TRUE(dog->setDestination({10, 0, 0}));
    for (int i = 0; i < 60 * 15 && (dog->pathPending() || dog->hasPath()); ++i) e.frame(1.0f / 60);
    EXPECT_LT(glm::length(Vec2(dog->transform().position().x - 10, dog->transform().position().z)), 0.2f);
}

}  // namespace
