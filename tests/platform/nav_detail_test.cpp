// The crowd by distance to the player: which agents get full avoidance, fewer samples, updates
// every few frames or none; that near agents walk exactly as they would alone with the library's
// avoidance, far ones still arrive, parked ones come back when wanted, and runs repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "nav_test_scene.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"

using namespace pw;

namespace {

// A long field: 200 x 40, so agents can be far from a dog at one end.
navtest::Soup field() {
    navtest::Soup s;
    s.floor(-100, -20, 100, 20);
    return s;
}

// The ranges the cases below are laid out for.
NavMeshService::Detail ranges() {
    NavMeshService::Detail d;
    d.nearRadius = 16;
    d.midRadius = 32;
    d.cameraRadius = 16;
    d.farPeriod = 4;
    return d;
}

struct World {
    Engine e;
    NavMeshService& nav = e.service<NavMeshService>();
    navtest::Soup soup = field();
    World() {
        EXPECT_TRUE(nav.buildFrom(soup.verts, soup.tris, NavBuildSettings{}));
        nav.setDetail(ranges());
    }
    SceneObject* dog(const Vec3& at) {
        SceneObject* o = createObject("Dog");
        o->setTag("Player");
        o->transform().setPosition(at);
        return o;
    }
    NavAgent* agent(const Vec3& at, const char* name = "Creature") {
        SceneObject* o = createObject(name);
        o->transform().setPosition(at);
        return o->add<NavAgent>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
    }
};

float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

TEST(NavDetail, ChosenByDistanceToTheDogOrTheCameraAndByWhatTheAgentIsDoing) {
    struct Case {
        const char* what;
        float x;         // where the agent stands (the dog is at x = -90, the camera at x = 90)
        bool walking;    // sent 10 units along z and back
        NavDetail want;
    };
    const Case cases[] = {
        {"walking by the dog", -85, true, NavDetail::Full},
        {"standing by the dog", -85, false, NavDetail::Full},
        {"walking by the camera", 80, true, NavDetail::Full},
        {"walking mid way out", -65, true, NavDetail::Reduced},
        {"walking far out", 0, true, NavDetail::Distant},
        {"standing mid way out", -65, false, NavDetail::Parked},
        {"standing far out", 0, false, NavDetail::Parked},
    };
    World w;
    w.dog({-90, 0, 0});
    SceneObject* cam = createObject("Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({90, 8, 0});
    std::vector<NavAgent*> agents;
    for (const Case& c : cases) {
        NavAgent* a = w.agent({c.x, 0, -10});
        if (c.walking) a->setDestination({c.x, 0, 10});
        agents.push_back(a);
    }
    w.frames(30);
    for (std::size_t i = 0; i < agents.size(); ++i) EXPECT_EQ(agents[i]->detail(), cases[i].want) << cases[i].what;
    const auto& n = w.nav.detailCounts();
    EXPECT_EQ(n.full, 3);
    EXPECT_EQ(n.reduced, 1);
    EXPECT_EQ(n.distant, 1);
    EXPECT_EQ(n.parked, 2);

    // Without a dog or a camera, or with the level of detail off, every agent is near.
    cam->setTag("Untagged");
    engine().findWithTag("Player")->setTag("Untagged");
    w.frames(1);
    EXPECT_EQ(w.nav.detailCounts().full, int(agents.size()));
    w.dog({-90, 0, 0});
    NavMeshService::Detail off = ranges();
    off.enabled = false;
    w.nav.setDetail(off);
    w.frames(1);
    EXPECT_EQ(w.nav.detailCounts().full, int(agents.size()));
}

// Two agents that meet head on by the dog, and a crowd wandering far away: the pair's walk,
// frame by frame, whether the far crowd gets the level of detail or not.
std::vector<Vec3> headOnWalk(bool detail) {
    World w;
    w.dog({-90, 0, 0});
    NavMeshService::Detail d = ranges();
    d.enabled = detail;
    w.nav.setDetail(d);
    NavAgent* left = w.agent({-98, 0, 0.1f}, "Left");
    NavAgent* right = w.agent({-82, 0, -0.1f}, "Right");
    for (int i = 0; i < 40; ++i) {
        NavAgent* far = w.agent({float(i % 10) * 4 + 20, 0, float(i / 10) * 6 - 9});
        if (i % 2) far->setDestination({float(i % 10) * 4 + 22, 0, float(i / 10) * 6 - 6});
    }
    left->setDestination({-82, 0, 0});
    right->setDestination({-98, 0, 0});
    std::vector<Vec3> track;
    float closest = 1e9f;
    for (int f = 0; f < 600; ++f) {
        w.e.frame(1.0f / 60);
        track.push_back(left->transform().position());
        track.push_back(right->transform().position());
        closest = std::min(closest, flat(left->transform().position(), right->transform().position()));
        EXPECT_EQ(left->detail(), NavDetail::Full);
    }
    EXPECT_GT(closest, 0.8f) << "they walk round each other";
    EXPECT_LT(flat(left->transform().position(), {-82, 0, 0}), 0.3f);
    EXPECT_LT(flat(right->transform().position(), {-98, 0, 0}), 0.3f);
    if (detail) {
        EXPECT_GT(w.nav.detailCounts().parked + w.nav.detailCounts().distant, 30);
    }
    return track;
}

TEST(NavDetail, NearAgentsWalkAsTheyWouldWithEveryAgentAtFullDetail) {
    const std::vector<Vec3> with = headOnWalk(true), without = headOnWalk(false);
    ASSERT_EQ(with.size(), without.size());
    float worst = 0;
    for (std::size_t i = 0; i < with.size(); ++i) worst = std::max(worst, glm::length(with[i] - without[i]));
    EXPECT_LT(worst, 1e-4f);
}

TEST(NavDetail, FartherAgentsArriveInTheTimeANearOneTakes) {
    // The same 30-unit walk next to the dog, mid way out and far out (at four phases of the
    // update period): about the same time, the same speed read back, the same end point.
    World w;
    w.dog({-90, 0, 0});
    struct Walk {
        float x;
        NavDetail on;
        NavAgent* agent = nullptr;
        int done = -1;
        float fastest = 0;
    };
    Walk walks[] = {{-92, NavDetail::Full}, {-66, NavDetail::Reduced}, {0, NavDetail::Distant},
                    {10, NavDetail::Distant}, {20, NavDetail::Distant}, {30, NavDetail::Distant}};
    for (Walk& k : walks) {
        k.agent = w.agent({k.x, 0, -15});
        k.agent->setDestination({k.x, 0, 15});
    }
    for (int f = 0; f < 1200; ++f) {
        w.e.frame(1.0f / 60);
        for (Walk& k : walks) {
            if (k.done >= 0) continue;
            if (!k.agent->hasPath() && !k.agent->pathPending()) k.done = f;
            if (f > 10) {
                EXPECT_EQ(k.agent->detail(), k.on) << k.x;
            }
            k.fastest = std::max(k.fastest, glm::length(k.agent->velocity()));
        }
    }
    const Walk& nearOne = walks[0];
    ASSERT_GT(nearOne.done, 0);
    for (const Walk& k : walks) {
        SCOPED_TRACE(k.x);
        ASSERT_GT(k.done, 0);
        EXPECT_NEAR(k.done, nearOne.done, nearOne.done / 40);  // within 2.5 %
        EXPECT_LE(k.fastest, k.agent->speed + 0.01f);  // what it reads is its real speed
        EXPECT_LT(flat(k.agent->transform().position(), {k.x, 0, 15}), 0.3f);
    }
    // Arrived and standing away from the dog: parked.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(walks[i].agent->detail(), NavDetail::Parked);
}

TEST(NavDetail, ParkedAgentsComeBackWhenSentMovedOrApproached) {
    World w;
    SceneObject* dog = w.dog({-90, 0, 0});
    NavAgent* a = w.agent({0, 0, 0});
    w.frames(5);
    ASSERT_EQ(a->detail(), NavDetail::Parked);
    const Vec3 parkedAt = a->transform().position();

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Step steps[] = {
        {"sent somewhere", [&] { a->setDestination({5, 0, 5}); },
         [&] { return flat(a->transform().position(), {5, 0, 5}) < 0.3f; }},
        {"moved by hand", [&] { a->object().transform().setPosition({-10, 0, 3}); },
         [&] { return flat(a->transform().position(), {-10, 0, 3}) < 0.01f && a->isOnNavMesh(); }},
        {"pushed at a velocity", [&] { a->setVelocity({0, 0, -2}); },
         [&] { return a->transform().position().z < -2 && std::abs(a->velocity().z + 2) < 0.01f; }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        w.frames(1);
        EXPECT_NE(a->detail(), NavDetail::Parked);
        bool done = false;
        for (int f = 0; f < 600 && !done; ++f) {
            w.e.frame(1.0f / 60);
            done = s.done();
        }
        EXPECT_TRUE(done);
        a->resetPath();
        w.frames(60);
        EXPECT_EQ(a->detail(), NavDetail::Parked);
    }
    EXPECT_NE(a->transform().position(), parkedAt);

    // The dog coming near wakes it up at full detail, standing where it was.
    const Vec3 here = a->transform().position();
    dog->transform().setPosition(here + Vec3(3, 0, 0));
    w.frames(1);
    EXPECT_EQ(a->detail(), NavDetail::Full);
    EXPECT_LT(flat(a->transform().position(), here), 0.01f);
}

// A creature's walk for the run below, through the agent's public calls only: stands, then
// walks to a random point near its start; a chaser runs at the dog once within 12 units, by
// destination or, every other one, by hand along the mesh; a grazer flees it by a velocity.
struct Walker : Component {
    enum Kind { Wander, ChaseByPath, ChaseByHand, Graze } kind = Wander;
    SceneObject* dog = nullptr;
    Vec3 home{0};
    float timer = 0;
    bool walking = false;
    void start() override { home = transform().position(); }
    void update() override {
        NavAgent* a = object().get<NavAgent>();
        const float dt = Time::deltaTime();
        const Vec3 here = transform().position(), toDog = dog->transform().position() - here;
        const bool near = flat(dog->transform().position(), here) < 12;
        if (near && kind == ChaseByPath) {
            a->setDestination(dog->transform().position());
            return;
        }
        if (near && kind == ChaseByHand) {
            a->setStopped(true);
            transform().setPosition(here + glm::normalize(Vec3(toDog.x, 0, toDog.z)) * 5.0f * dt);
            return;
        }
        if (near && kind == Graze) {
            a->setVelocity(-glm::normalize(Vec3(toDog.x, 0, toDog.z)) * 4.0f);
            return;
        }
        a->setStopped(false);
        if ((timer -= dt) > 0) return;
        walking = !walking;
        timer = Random::range(1.0f, 3.0f);
        if (walking) a->setDestination(home + Vec3(Random::range(-6.0f, 6.0f), 0, Random::range(-6.0f, 6.0f)));
        else a->resetPath();
    }
};

// 120 creatures wandering, chasing and grazing around a dog that walks across the field.
std::vector<Vec3> wanderRun(std::uint64_t seed) {
    Random::seed(seed);
    World w;
    SceneObject* dog = w.dog({-60, 0, 0});
    std::vector<SceneObject*> all;
    for (int i = 0; i < 120; ++i) {
        NavAgent* a = w.agent({float(i % 30) * 5 - 75, 0, float(i / 30) * 8 - 12});
        auto* walker = a->object().add<Walker>();
        walker->kind = Walker::Kind(i % 4);
        walker->dog = dog;
        all.push_back(&a->object());
    }
    for (int f = 0; f < 900; ++f) {
        dog->transform().setPosition({-60 + f * 0.1f, 0, 0});
        w.e.frame(1.0f / 60);
    }
    std::vector<Vec3> out;
    for (SceneObject* o : all) out.push_back(o->transform().position());
    const auto& n = w.nav.detailCounts();
    EXPECT_GT(n.parked + n.distant + n.reduced, 0);
    EXPECT_GT(n.full, 0);
    return out;
}

TEST(NavDetail, RunsRepeatExactlyForASeed) {
    const auto a = wanderRun(5), b = wanderRun(5), c = wanderRun(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
