// Navigation agents: walking to a destination around a wall, remaining distance on the way,
// stopping distance, stopped agents moved by hand, partial destinations, switching off, and
// scene files that tune the mesh and the agents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "nav_test_scene.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/nav/nav_mesh_settings.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

// The mesh follows the voxels: it lies up to one cell height above the ground.
const float kMeshAbove = NavBuildSettings{}.cellHeight + 0.01f;

class NavAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = navtest::wallAndIsland();
        ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, NavBuildSettings{}));
    }
    NavAgent* spawn(const Vec3& at) {
        SceneObject* o = createObject("Dog");
        o->transform().setPosition(at);
        return o->add<NavAgent>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
    }
    // Steps until `done` holds or `seconds` pass; false on time-out.
    template <class F>
    bool runUntil(float seconds, F&& done) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            e.frame(1.0f / 60);
            if (done()) return true;
        }
        return false;
    }
    static float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
    static bool insideWall(const Vec3& p) { return std::abs(p.x) < 0.25f && std::abs(p.z) < 8.0f; }

    Engine e;
    NavMeshService& nav = e.service<NavMeshService>();
    navtest::Soup scene;
};

TEST_F(NavAgentTest, WalksAroundTheWallAndStopsAtTheStoppingDistance) {
    NavAgent* a = spawn({-10, 0, 0});
    a->stoppingDistance = 1.5f;
    a->baseOffset = 0.5f;
    ASSERT_TRUE(a->isOnNavMesh());
    EXPECT_FLOAT_EQ(a->remainingDistance(), 0);
    EXPECT_FALSE(a->hasPath());

    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    EXPECT_TRUE(a->pathPending());
    EXPECT_NEAR(a->remainingDistance(), 20, 0.3f);  // no path yet: the straight distance
    EXPECT_NEAR(a->destination().x, 10, 0.3f);

    float last = INFINITY, first = -1;
    int shrinking = 0, samples = 0;
    bool arrived = runUntil(20, [&] {
        const Vec3 p = a->transform().position();
        EXPECT_FALSE(insideWall(p)) << p.x << "," << p.z;
        EXPECT_NEAR(p.y, 0.5f, kMeshAbove);  // raised by the base offset
        if (a->pathPending()) return false;
        const float d = a->remainingDistance();
        if (first < 0) first = d;
        EXPECT_LE(d, last + 0.05f);  // never grows (beyond steering noise)
        shrinking += d < last;
        ++samples;
        last = d;
        return !a->hasPath() || a->remainingDistance() <= a->stoppingDistance;
    });
    ASSERT_TRUE(arrived);
    EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
    EXPECT_GT(first, 2 * std::sqrt(10.0f * 10 + 8 * 8) - 1);  // around the wall, not through it
    EXPECT_GT(shrinking, samples * 9 / 10);
    // Brakes and stands at the stopping distance.
    runUntil(2, [&] { return glm::length(a->velocity()) == 0; });
    EXPECT_EQ(glm::length(a->velocity()), 0.0f);
    const float gap = glm::length(Vec3(10, 0.5f, 0) - a->transform().position());
    EXPECT_GT(gap, 1.5f - 0.3f);
    EXPECT_LT(gap, 1.5f + 0.5f);
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->pathPending());
    // It faces the way it walked (towards the destination, more or less).
    EXPECT_GT(glm::dot(a->transform().forward(), glm::normalize(Vec3(10, 0.5f, 0) - a->transform().position())), 0.5f);
}

TEST_F(NavAgentTest, ReachesTheExactPointWithoutStoppingDistance) {
    NavAgent* a = spawn({-5, 0, -12});
    ASSERT_TRUE(a->setDestination({5, 0, -12}));
    ASSERT_TRUE(runUntil(10, [&] { return !a->pathPending() && !a->hasPath(); }));
    EXPECT_LT(flat(a->transform().position(), Vec3(5, 0, -12)), 0.1f);
    EXPECT_LT(a->remainingDistance(), 0.1f);
}

TEST_F(NavAgentTest, StoppedAgentsHoldTheirPathAndFollowHandMoves) {
    NavAgent* a = spawn({-10, 0, -12});
    ASSERT_TRUE(a->setDestination({10, 0, -12}));
    frames(30);
    a->setStopped(true);
    frames(60);  // brakes within a second at the default acceleration
    EXPECT_EQ(glm::length(a->velocity()), 0.0f);
    const Vec3 held = a->transform().position();
    frames(30);
    EXPECT_EQ(a->transform().position(), held);
    EXPECT_TRUE(a->hasPath());

    // Game code moves the object while the agent stands: a short step and a long jump.
    for (const Vec3& to : {held + Vec3(0.5f, 0, 0.5f), Vec3(-15, 0, 15)}) {
        a->transform().setPosition(to);
        frames(1);
        EXPECT_LT(flat(a->transform().position(), to), 0.05f) << to.x << "," << to.z;
        EXPECT_TRUE(a->hasPath() || a->pathPending());
    }
    // Resumed, it walks to its destination from where it was put.
    a->setStopped(false);
    ASSERT_TRUE(runUntil(25, [&] { return !a->pathPending() && !a->hasPath(); }));
    EXPECT_LT(flat(a->transform().position(), Vec3(10, 0, -12)), 0.2f);

    // A move into the wall ends up beside it, on the mesh.
    a->transform().setPosition({0, 0, 0});
    frames(1);
    EXPECT_FALSE(insideWall(a->transform().position()));
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavAgentTest, UnreachableAndOffMeshDestinations) {
    NavAgent* a = spawn({10, 0, 10});
    NavPath path;
    EXPECT_EQ(a->calculatePath({35, 0, 35}, path), NavPathStatus::Partial);
    EXPECT_EQ(a->calculatePath({-10, 0, 10}, path), NavPathStatus::Complete);
    EXPECT_EQ(a->calculatePath({100, 0, 100}, path), NavPathStatus::Invalid);

    // Off the mesh: refused, the agent keeps what it had.
    EXPECT_FALSE(a->setDestination({100, 0, 100}));
    EXPECT_FALSE(a->hasPath());
    EXPECT_FLOAT_EQ(a->remainingDistance(), 0);

    // The island: it walks to the nearest reachable point and stops there.
    ASSERT_TRUE(a->setDestination({35, 0, 35}));
    ASSERT_TRUE(runUntil(15, [&] { return !a->pathPending() && !a->hasPath(); }));
    EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
    const Vec3 p = a->transform().position();
    EXPECT_GT(p.x, 18.5f);
    EXPECT_GT(p.z, 18.5f);
    EXPECT_LT(p.x, 20.0f);

    // Warps: off the mesh refused with nothing changed; on it, the path is dropped.
    ASSERT_TRUE(a->setDestination({-10, 0, 10}));
    frames(10);
    const Vec3 before = a->transform().position();
    EXPECT_FALSE(a->warp({100, 0, 100}));
    EXPECT_FALSE(a->warp({NAN, 0, 0}));
    EXPECT_EQ(a->transform().position(), before);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(a->hasPath());
    EXPECT_TRUE(a->warp({5, 1.5f, -12}));
    EXPECT_LT(flat(a->transform().position(), Vec3(5, 0, -12)), 0.05f);
    EXPECT_FALSE(a->hasPath());
    frames(10);
    EXPECT_LT(flat(a->transform().position(), Vec3(5, 0, -12)), 0.05f);

    // An agent placed far from the mesh is not on it and cannot be sent anywhere.
    NavAgent* lost = spawn({100, 0, 100});
    EXPECT_FALSE(lost->isOnNavMesh());
    EXPECT_FALSE(lost->setDestination({0, 0, -12}));
    EXPECT_EQ(lost->velocity(), Vec3(0));
    frames(5);
    EXPECT_EQ(lost->transform().position(), Vec3(100, 0, 100));
    // Brought within reach of the mesh, it joins it.
    lost->transform().setPosition({5, 1, -12});
    frames(1);
    EXPECT_TRUE(lost->isOnNavMesh());
    EXPECT_NEAR(lost->transform().position().y, 0, kMeshAbove);
    EXPECT_TRUE(lost->setDestination({-5, 0, -12}));
}

TEST_F(NavAgentTest, SwitchingOffLeavesTheCrowdAndRemovalForgetsTheAgent) {
    NavAgent* a = spawn({-10, 0, -12});
    NavAgent* b = spawn({-10, 0, 12});
    EXPECT_EQ(nav.agentCount(), 2u);
    ASSERT_TRUE(a->setDestination({10, 0, -12}));
    frames(30);
    a->setEnabled(false);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(nav.agentCount(), 1u);
    const Vec3 held = a->transform().position();
    frames(30);
    EXPECT_EQ(a->transform().position(), held);  // nobody moves it now
    a->setEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());  // sent anew after switching on
    EXPECT_TRUE(a->setDestination({10, 0, -12}));

    destroy(&b->object());
    frames(1);
    EXPECT_EQ(nav.agentCount(), 1u);
    // Speed 0 (as creatures idle): the agent brakes and stands, its path kept.
    a->speed = 0;
    frames(90);
    EXPECT_EQ(glm::length(a->velocity()), 0.0f);
    EXPECT_TRUE(a->hasPath());
}

TEST_F(NavAgentTest, ManyAgentsGrowTheCrowd) {
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 150; ++i) agents.push_back(spawn({-18.0f + float(i % 15) * 1.2f, 0, -18.0f + float(i / 15) * 1.2f}));
    for (NavAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh());
    for (NavAgent* a : agents) EXPECT_TRUE(a->setDestination({15, 0, 15}));
    frames(60);
    int moving = 0;
    for (NavAgent* a : agents) moving += glm::length(a->velocity()) > 0.5f;
    EXPECT_GT(moving, 100);
}

TEST(NavSceneTest, SceneFilesTuneTheMeshAndTheAgents) {
    std::error_code ec;
    std::filesystem::remove_all(DataDir::file("navmesh"), ec);
    Engine e;
    auto& nav = e.service<NavMeshService>();
    navtest::Soup soup = navtest::wallAndIsland();
    nav.setGeometrySource([&](std::vector<float>& v, std::vector<int>& t) {
        v = soup.verts;
        t = soup.tris;
    });
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"id": "nav", "name": "Nav", "components": [{"type": "NavMeshSettings", "agentRadius": 1.0}]},
        {"id": "dog", "name": "Dog", "position": [-10, 0, -12],
         "components": [{"type": "NavAgent", "speed": 7, "stoppingDistance": 2, "baseOffset": 1}]}
    ]})"), "nav_fixture.json");
    ASSERT_TRUE(staged) << loader.errorTexts().front();
    auto objects = loader.commit(*staged, e.sceneId());
    e.activateLoaded(objects);
    nav.rebuild();
    EXPECT_FLOAT_EQ(nav.sceneSettings().agentRadius, 1.0f);
    NavHit hit;
    ASSERT_TRUE(nav.samplePosition({21, 0, 3}, 3, hit));
    EXPECT_NEAR(hit.position.x, 19.0f, 0.4f);

    auto* dog = e.find("Dog")->get<NavAgent>();
    ASSERT_TRUE(dog);
    EXPECT_FLOAT_EQ(dog->speed, 7);
    EXPECT_TRUE(dog->isOnNavMesh());  // placed when the mesh came
    EXPECT_NEAR(dog->transform().position().y, 1.0f, kMeshAbove);
    ASSERT_TRUE(dog->setDestination({10, 0, -12}));
    for (int i = 0; i < 60 * 6 && (dog->pathPending() || dog->hasPath()); ++i) e.frame(1.0f / 60);
    EXPECT_NEAR(glm::length(dog->transform().position() - Vec3(10, 1, -12)), 2.0f, 0.5f);

    // Bad values in a scene file are refused by the loader.
    Loader bad;
    EXPECT_FALSE(bad.stageScene(Json::parse(R"({"objects": [{"name": "Nav", "components": [
        {"type": "NavMeshSettings", "maxSlope": 95}]}]})"), "bad.json"));
    EXPECT_FALSE(bad.stageScene(Json::parse(R"({"objects": [{"name": "Dog", "components": [
        {"type": "NavAgent", "speed": -1}]}]})"), "bad.json"));
}

}  // namespace
