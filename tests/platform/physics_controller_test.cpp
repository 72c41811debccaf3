// The character controller's move: sliding along walls, steps, slopes, flags, the hit hook,
// skin width, terrain and switching it off.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

using namespace pw;
using namespace pw::test;

namespace {

// Adds nothing to the shared fixture; it only groups these tests under a name of their own.
class ControllerTest : public PhysicsScene {};

// The tests compare gaps with this value without setting it, so it has to equal the skin width
// that controller() leaves on the capsule. The other expected figures rest on a radius of 0.5 and
// a height of 2.
constexpr float kSkin = 0.08f;

TEST_F(ControllerTest, SlidesAlongAWallAndNeverSpeedsUp) {
    floor();
    box("Wall", Vec3(2.5f, 2, 0), Vec3(1, 4, 100));  // its face at x = 2
    // Angle between the motion and the wall's face, in degrees.
    for (float angle : {10.0f, 45.0f, 80.0f}) {
        SCOPED_TRACE(angle);
        CharacterController* c = controller("Dog", Vec3(0, 0.2f, 0));
        settle(*c);
        // The wall's face runs along z, so the sine is the part into the wall and the cosine the
        // part along it. At 10 degrees a step is about 0.017 in and 0.098 along.
        Vec3 step = Vec3(std::sin(angle * kDeg2Rad), 0, std::cos(angle * kDeg2Rad)) * 0.1f;
        bool touched = false;
        // Enough steps for the shallowest angle: the gap of 1.42 takes about 82 steps of 0.017.
        for (int i = 0; i < 150; ++i) {
            Vec3 before = c->transform().position();
            // The push down keeps the controller on the floor, so Below is expected on each step.
            // Only x and z count in the speed check.
            CollisionFlags f = c->move(step + Vec3(0, -0.3f, 0));
            Vec3 d = c->transform().position() - before;
            float along = std::sqrt(d.x * d.x + d.z * d.z);
            ASSERT_LE(along, glm::length(step) + 1e-5f) << "step " << i;
            // The centre stops a radius and a skin short of the face: 2 - 0.5 - 0.08 = 1.42.
            ASSERT_LT(c->transform().position().x, 2 - 0.5f - kSkin + 0.01f) << "through the wall at step " << i;
            touched |= hasFlag(f, CollisionFlags::Sides);
            EXPECT_TRUE(hasFlag(f, CollisionFlags::Below));
        }
        EXPECT_TRUE(touched);
        // Against the wall the slide keeps the motion's share along it, no more.
        Vec3 before = c->transform().position();
        c->move(step + Vec3(0, -0.3f, 0));
        float slid = c->transform().position().z - before.z;
        EXPECT_NEAR(slid, step.z, 0.01f);
        EXPECT_NEAR(c->transform().position().x, 2 - 0.5f - kSkin, 0.01f);
        // The next angle starts from the same spot, so the old controller has to be gone by then;
        // the frame lets the removal happen.
        destroy(&c->object());
        frames(1);
    }
}

TEST_F(ControllerTest, ClimbsStepsUpToItsStepOffset) {
    struct Case {
        // The heights lie on both sides of the 0.3 step offset passed to controller() below, with
        // 0.28 and 0.35 close to it.
        float stepHeight;
        bool climbs;
    } cases[] = {{0.1f, true}, {0.28f, true}, {0.35f, false}, {0.6f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stepHeight);
        Engine local;
        (void)local;
        floor();
        box("Step", Vec3(6, k.stepHeight / 2, 0), Vec3(10, k.stepHeight, 10));  // from x = 1
        CharacterController* c = controller("Dog", Vec3(-2, 0.1f, 0), 0.3f);
        settle(*c);
        // 60 moves of 0.1 are 6 units, which from x = -2 would lead to x = 4, well onto the step.
        for (int i = 0; i < 60; ++i) c->move(Vec3(0.1f, -0.3f, 0));
        Vec3 p = c->transform().position();
        if (k.climbs) {
            EXPECT_GT(p.x, 2.0f);
            EXPECT_NEAR(p.y, k.stepHeight + kSkin, 0.02f);
            EXPECT_TRUE(c->isGrounded());
        } else {
            // Stopped where its round bottom meets the step's edge (the face for a high step).
            float r = 0.5f + kSkin, below = r - std::min(k.stepHeight, r);
            // For the 0.35 step, r is 0.58 and the edge lies 0.23 below the centre of the round
            // bottom, so it stops 0.532 before the edge, at x = 0.468. At 0.6 the edge is above
            // that centre, the distance is the full 0.58 and x is 0.42.
            EXPECT_NEAR(p.x, 1 - std::sqrt(r * r - below * below), 0.02f);
            EXPECT_NEAR(p.y, kSkin, 0.02f);
        }
    }
}

TEST_F(ControllerTest, ClimbsGentleSlopesAndRefusesSteepOnes) {
    struct Case {
        float degrees;
        // The 40 degree ramp is also tried with no step offset, so that climbing it cannot come
        // from stepping up.
        float stepOffset;
        bool climbs;
    } cases[] = {{20, 0.3f, true}, {40, 0.3f, true}, {40, 0.0f, true}, {55, 0.3f, false}, {70, 0.3f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.degrees);
        SCOPED_TRACE(k.stepOffset);
        Engine local;
        (void)local;
        floor();
        // A ramp rising along +X from x = 1, 4 units long.
        float rise = 4 * std::tan(k.degrees * kDeg2Rad);
        make<MeshCollider>("Ramp", Vec3(0), true, [&](MeshCollider& m) {
            // The first two triangles are the slope, wound to face up and towards -X. The other
            // two close the ramp's upright back at x = 5 and face +X.
            m.mesh.vertices = {{1, 0, -3}, {1, 0, 3}, {5, rise, -3}, {5, rise, 3}, {5, 0, -3}, {5, 0, 3}};
            m.mesh.triangles = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
        });
        CharacterController* c = controller("Dog", Vec3(-1, 0.1f, 0), k.stepOffset);
        // Lies between the 40 degrees that must be climbed and the 55 that must be refused.
        c->slopeLimit = 45;
        settle(*c);
        float highest = 0;
        for (int i = 0; i < 100; ++i) {
            c->move(Vec3(0.1f, -std::max(0.3f, 0.1f), 0));
            // The moves add up to 10 units, which can carry it over the top and down the back. The
            // highest point is therefore kept instead of the last one.
            highest = std::max(highest, c->transform().position().y);
        }
        if (k.climbs) {
            EXPECT_GT(highest, 0.95f * rise);  // to the top
        } else {
            EXPECT_LT(highest, 0.4f);
            EXPECT_LT(c->transform().position().x, 1.6f);
        }
    }
}

TEST_F(ControllerTest, ReportsBelowSidesAndAbove) {
    floor();
    box("Wall", Vec3(2.5f, 2, 0), Vec3(1, 4, 10));
    box("Ceiling", Vec3(-5, 3, 0), Vec3(4, 1, 4));  // underside at y = 2.5
    CharacterController* c = controller("Dog", Vec3(0, 0.5f, 0));
    settle(*c);
    // Compared for equality, so a flag too many fails as well as one missing.
    EXPECT_EQ(c->move(Vec3(0, -0.1f, 0)), CollisionFlags::Below);
    EXPECT_TRUE(c->isGrounded());
    EXPECT_EQ(c->move(Vec3(0, 0.05f, 0)), CollisionFlags::None);
    // Grounding follows the last move: a rise of 0.05 without contact is enough to lose it.
    EXPECT_FALSE(c->isGrounded());
    c->move(Vec3(0, -0.3f, 0));
    // Into the wall: sides, and below from the push down.
    for (int i = 0; i < 20; ++i) c->move(Vec3(0.2f, -0.1f, 0));
    // The moves before this one add up to 4 units against a gap of 1.42, so the controller is
    // already pressed against the wall.
    EXPECT_EQ(c->move(Vec3(0.2f, -0.1f, 0)), CollisionFlags::Sides | CollisionFlags::Below);
    // Off the ground (a hop), into the wall: sides alone.
    EXPECT_EQ(c->move(Vec3(0, 0.05f, 0)), CollisionFlags::None);
    EXPECT_EQ(c->move(Vec3(0.2f, 0, 0)), CollisionFlags::Sides);
    // Under the ceiling, jumping: above, and stopped a skin width below it.
    c->transform().setPosition(Vec3(-5, kSkin + 0.01f, 0));
    EXPECT_EQ(c->move(Vec3(0, 1, 0)), CollisionFlags::Above);
    // The head is 2 above the position, so it stops at y = 2.5 - 0.08 - 2 = 0.42. Of the 1 unit
    // asked for, only about 0.33 is travelled from the start at 0.09.
    EXPECT_NEAR(c->transform().position().y + 2.0f, 2.5f - kSkin, 0.01f);
    EXPECT_EQ(c->collisionFlags(), CollisionFlags::Above);
}

TEST_F(ControllerTest, CallsTheHitHookOncePerContactOfAMove) {
    floor();
    box("WallX", Vec3(2.5f, 2, 0), Vec3(1, 4, 20));
    box("WallZ", Vec3(0, 2, 2.5f), Vec3(20, 4, 1));
    CharacterController* c = controller("Dog", Vec3(0, 0.2f, 0));
    auto* log = c->object().add<EventLog>();
    settle(*c);
    // Settling onto the floor may call the hook too, and those hits do not belong to the move
    // under test.
    log->hits.clear();
    // One long move into the corner: it slides along one wall into the other, and lands.
    c->move(Vec3(3, -0.3f, 3));
    // Sorted because the order of contacts is not part of the check. Repeats stay in the list, so
    // a second call for the same collider would fail the comparison.
    std::sort(log->hits.begin(), log->hits.end());
    EXPECT_EQ(log->hits, (std::vector<std::string>{"Floor", "WallX", "WallZ"}));
    // Standing in the corner, pushing into both walls again: once each again.
    log->hits.clear();
    c->move(Vec3(0.5f, -0.3f, 0.5f));
    std::sort(log->hits.begin(), log->hits.end());
    EXPECT_EQ(log->hits, (std::vector<std::string>{"Floor", "WallX", "WallZ"}));
    // A move that touches nothing calls nothing.
    log->hits.clear();
    // Moves away from both walls and off the floor at once, so no contact is left.
    c->move(Vec3(-0.5f, 0.2f, -0.5f));
    EXPECT_TRUE(log->hits.empty());
}

TEST_F(ControllerTest, HitCarriesTheContact) {
    floor();
    BoxCollider* wall = box("Wall", Vec3(2.5f, 2, 0), Vec3(1, 4, 20));
    CharacterController* c = controller("Dog", Vec3(0, 0.2f, 0));
    // Keeps the hits by value, so they can be examined after the move has returned.
    struct Keep : Component {
        std::vector<ControllerHit> hits;
        void onControllerHit(const ControllerHit& h) override { hits.push_back(h); }
    };
    auto* keep = c->object().add<Keep>();
    settle(*c);
    keep->hits.clear();
    c->move(Vec3(3, 0, 0));
    ASSERT_FALSE(keep->hits.empty());
    const ControllerHit* side = nullptr;
    // The floor may be reported as well, so the wall's hit is picked out by its collider.
    for (auto& h : keep->hits)
        if (h.collider.get() == wall) side = &h;
    ASSERT_TRUE(side);
    EXPECT_EQ(side->controller.get(), c);
    // The normal points from the wall back towards the controller.
    EXPECT_NEAR(side->normal.x, -1, 1e-3f);
    EXPECT_NEAR(side->point.x, 2, 0.01f);
    EXPECT_NEAR(side->moveDirection.x, 1, 1e-5f);
    // The move asked for 3, but the length is the way travelled to the contact: 2 - 0.5 - 0.08 =
    // 1.42.
    EXPECT_NEAR(side->moveLength, 2 - 0.5f - kSkin, 0.02f);
    EXPECT_EQ(side->object(), &wall->object());
}

// A platform moved every frame by code, and a rider that follows it in the fixed step the way
// the motor does: the platform's move, then its own push down.
struct PlatformMover : Component {
    // Must stay equal to the rider's delta; otherwise the two drift apart a little with each
    // frame.
    Vec3 delta{0.05f, 0.1f, 0};
    void update() override { transform().setPosition(transform().position() + delta); }
};
struct Rider : Component {
    Vec3 delta{0.05f, 0.1f, 0};
    std::vector<std::vector<std::string>> hitsPerStep;
    void fixedUpdate() override {
        auto* c = get<CharacterController>();
        auto* log = get<EventLog>();
        // Cleared once before both moves, so an entry in hitsPerStep covers the carrying move and
        // the push down together.
        log->hits.clear();
        c->move(delta);
        c->move(Vec3(0, -0.3f, 0));
        hitsPerStep.push_back(log->hits);
    }
};

TEST_F(ControllerTest, RidesAPlatformMovedByCode) {
    floor();
    BoxCollider* platform = box("Platform", Vec3(0, 1, 0), Vec3(4, 0.5f, 4), false);  // top at 1.25
    CharacterController* c = controller("Dog", Vec3(0, 1.4f, 0));
    c->object().add<EventLog>();
    settle(*c);
    ASSERT_NEAR(c->transform().position().y, 1.25f + kSkin, 0.01f);
    platform->object().add<PlatformMover>();
    frames(1);  // the platform's first move; the rider starts with the next step
    auto* rider = c->object().add<Rider>();
    frames(20);
    // Also checks that each of the 20 frames ran exactly one fixed step, which the figures below
    // depend on.
    ASSERT_EQ(rider->hitsPerStep.size(), 20u);
    // One hit for two moves: the carrying move must touch nothing, and the push down must land on
    // the platform and not on the floor.
    for (const auto& hits : rider->hitsPerStep) EXPECT_EQ(hits, (std::vector<std::string>{"Platform"}));
    // It stands on the platform where the platform is now (moved in this frame's update, after
    // the rider's last step: one delta behind).
    float top = platform->transform().position().y + 0.25f;
    // The platform has moved 21 times and its top is at 1.25 + 2.1 = 3.35. The rider has moved 20
    // times, so it stands at 3.25 + 0.08 = 3.33.
    EXPECT_NEAR(c->transform().position().y, top - 0.1f + kSkin, 0.01f);
    EXPECT_NEAR(c->transform().position().x, 1.0f, 0.02f);
}

TEST_F(ControllerTest, WalksOverATerrainOnItsSurface) {
    // Placed at -50 with a size of 100, the terrain is centred on the origin. The walk below
    // covers at most 36 by 15 units and so stays clear of the edges.
    TerrainCollider* t = make<TerrainCollider>("Terrain", Vec3(-50, 0, -50), true, [](TerrainCollider& t) {
        t.size = Vec3(100, 6, 100);
        t.heightMap.resolution = 65;
        t.heightMap.hills = 0.6f;
        t.heightMap.seed = 3;
    });
    ASSERT_TRUE(t->inWorld());
    CharacterController* c = controller("Dog", Vec3(0, 10, 0));
    c->slopeLimit = 60;
    settle(*c);
    settle(*c);
    int grounded = 0;
    for (int i = 0; i < 300; ++i) {
        c->move(Vec3(0.12f, -0.3f, 0.05f));
        Vec3 p = c->transform().position();
        float ground = physics().terrainHeight(p.x, p.z);
        // The capsule's lowest point never sinks below the surface under it.
        ASSERT_GT(p.y, ground - 0.02f) << "step " << i;
        if (c->isGrounded()) {
            ++grounded;
            // On a slope the round bottom touches uphill of its lowest point, so a gap remains
            // below. On a 45 degree plane it is 0.58 / cos 45 - 0.5, about 0.32.
            EXPECT_LT(p.y, ground + 0.6f) << "step " << i;
        }
    }
    // Leaves room for short stretches in the air, for example where the ground falls away faster
    // than the push down follows.
    EXPECT_GT(grounded, 250);
}

TEST_F(ControllerTest, KeepsItsSkinWidthFromWhatItTouches) {
    floor();
    for (float skin : {0.0f, 0.08f, 0.3f}) {
        SCOPED_TRACE(skin);
        CharacterController* c = make<CharacterController>("Dog", Vec3(0, 1, 0), false, [&](CharacterController& k) {
            // With the centre 1 above the position, the capsule's lowest point is at the position
            // itself, so its height over the floor is the skin width.
            k.center = Vec3(0, 1, 0);
            k.skinWidth = skin;
        });
        settle(*c);
        EXPECT_NEAR(c->transform().position().y, skin, 0.005f);
        destroy(&c->object());
        frames(1);
    }
}

TEST_F(ControllerTest, ADisabledControllerDoesNothingAndIsNotThere) {
    floor();
    CharacterController* c = controller("Dog", Vec3(0, 0.2f, 0));
    settle(*c);
    Vec3 at = c->transform().position();
    c->setEnabled(false);
    EXPECT_EQ(c->move(Vec3(1, 0, 0)), CollisionFlags::None);
    EXPECT_EQ(c->transform().position(), at);
    RaycastHit hit;
    // The ray runs through the middle of the capsule. The same ray is cast again after switching
    // on, so the only difference is whether the controller is enabled.
    EXPECT_FALSE(physics().raycast(Vec3(-5, 1, 0), Vec3(1, 0, 0), 10, kAllLayers, hit));
    c->setEnabled(true);
    EXPECT_TRUE(physics().raycast(Vec3(-5, 1, 0), Vec3(1, 0, 0), 10, kAllLayers, hit));
    EXPECT_EQ(hit.collider.get(), c);
    EXPECT_NE(c->move(Vec3(1, -0.3f, 0)), CollisionFlags::None);
    EXPECT_NEAR(c->transform().position().x, at.x + 1, 1e-4f);
}

TEST_F(ControllerTest, ControllersBlockEachOtherUnlessOneDetectsNoCollisions) {
    floor();
    CharacterController* a = controller("A", Vec3(0, 0.2f, 0));
    CharacterController* b = controller("B", Vec3(3, 0.2f, 0));
    settle(*a);
    settle(*b);
    for (int i = 0; i < 30; ++i) a->move(Vec3(0.2f, -0.1f, 0));
    // Two radii and a single skin width lie between the centres: 3 - 1 - 0.08 = 1.92. The 6 units
    // of movement would otherwise carry it well past.
    EXPECT_NEAR(a->transform().position().x, 3 - 1 - kSkin, 0.02f);
    b->detectCollisions = false;
    for (int i = 0; i < 30; ++i) a->move(Vec3(0.2f, -0.1f, 0));
    // From 1.92 another 6 units lead to about 7.9, beyond the other controller at x = 3.
    EXPECT_GT(a->transform().position().x, 6);
}

TEST_F(ControllerTest, AMoveFromInsideAnObstacleComesOut) {
    floor();
    box("Crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1));
    CharacterController* c = controller("Dog", Vec3(0.6f, 0.1f, 0));  // overlapping the crate's side
    // The capsule reaches from 0.1 to 1.1 and the crate's side is at 0.5, an overlap of 0.4. The
    // move itself is straight down, so any change in x comes from being pushed out.
    c->move(Vec3(0, -0.1f, 0));
    EXPECT_GE(c->transform().position().x, 0.5f + 0.5f + kSkin - 0.01f);
}

}  // namespace

// Plain ground and other controllers are met by arithmetic rather than a convex sweep: walks
// over every kind of obstacle land where the full sweeps land them, with the same flags.
TEST(ControllerShortcuts, MoveAsTheFullSweepsDo) {
    // A scene that can be made inside a plain TEST. The using lines open the fixture's helpers to
    // the lambdas below, and TestBody has to be defined because gtest leaves it pure virtual.
    // Objects made this way do not get SetUp or TearDown called by gtest.
    struct Scene : PhysicsScene {
        using PhysicsScene::box;
        using PhysicsScene::controller;
        using PhysicsScene::floor;
        using PhysicsScene::make;
        using PhysicsScene::settle;
        void TestBody() override {}
    };
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*scene)(Scene& s);
        Vec3 start;
        Vec3 step;  // each move: this plus a fall of 0.3
        int moves;
        std::vector<Vec3> others;  // further controllers, standing
    };
    // The walks are long enough to meet their obstacles: 50 moves of 0.08 are 4 units, while the
    // contact with a controller at x = 3 comes at about 1.92.
    const Case cases[] = {
        {"plain ground", [](Scene& s) { s.floor(); }, Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0.05f), 80, {}},
        {"ground turned about the vertical",
         [](Scene& s) { s.box("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40), true, Vec3(0, 30, 0)); },
         Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0.05f), 80, {}},
        {"off the edge of a platform", [](Scene& s) { s.box("Ledge", Vec3(0, -0.5f, 0), Vec3(4, 1, 4)); },
         Vec3(0, 0.2f, 0), Vec3(0.1f, 0, 0), 40, {}},
        {"up a low step",
         [](Scene& s) {
             s.floor();
             s.box("Step", Vec3(6, 0.1f, 0), Vec3(10, 0.2f, 10));
         },
         Vec3(0, 0.2f, 0), Vec3(0.1f, 0, 0), 40, {}},
        {"against a high step",
         [](Scene& s) {
             s.floor();
             s.box("Step", Vec3(6, 0.25f, 0), Vec3(10, 0.5f, 10));
         },
         Vec3(0, 0.2f, 0), Vec3(0.1f, 0, 0.01f), 40, {}},
        {"up a slope",
         [](Scene& s) {
             s.floor();
             s.box("Ramp", Vec3(4, 0, 0), Vec3(6, 0.5f, 6), true, Vec3(0, 0, 20));
         },
         Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0), 60, {}},
        {"along a wall",
         [](Scene& s) {
             s.floor();
             s.box("Wall", Vec3(2.5f, 2, 0), Vec3(1, 4, 100));
         },
         Vec3(0, 0.2f, 0), Vec3(0.07f, 0, 0.07f), 60, {}},
        {"into another controller", [](Scene& s) { s.floor(); }, Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0), 50,
         {Vec3(3, 0, 0)}},
        {"past another controller", [](Scene& s) { s.floor(); }, Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0.02f), 60,
         {Vec3(3, 0, 0.6f)}},
        {"onto another controller's head", [](Scene& s) { s.floor(); }, Vec3(0.3f, 3.5f, 0), Vec3(0, 0, 0), 20,
         {Vec3(0, 0, 0)}},
        {"into a ball",
         [](Scene& s) {
             s.floor();
             s.make<SphereCollider>("Ball", Vec3(3, 0.4f, 0.3f), true, [](SphereCollider& b) { b.radius = 0.4f; });
         },
         Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0), 50, {}},
        {"into a moving body's sphere",
         [](Scene& s) {
             s.floor();
             SceneObject* o = createObject("Rabbit");
             // Inactive while it is put together, so the body and its collider come on with their
             // final values.
             o->setActive(false);
             o->transform().setPosition(Vec3(3, 0, -0.2f));
             auto* rb = o->add<Rigidbody>();
             rb->isKinematic = true;
             rb->useGravity = false;
             auto* c = o->add<SphereCollider>();
             c->center = Vec3(0, 0.25f, 0);
             c->radius = 0.25f;
             o->setActive(true);
         },
         Vec3(0, 0.2f, 0), Vec3(0.08f, 0, 0), 50, {}},
    };
    struct Step {
        Vec3 at;
        CollisionFlags flags;
    };
    // Each run builds its own scene from the same case, so the shortcut setting on the walking
    // controller is the only difference between the two.
    auto walk = [](const Case& k, bool shortcuts) {
        Scene s;
        k.scene(s);
        // The others start 0.2 above their place and are settled before the walker exists, so they
        // cannot land on it.
        for (const Vec3& o : k.others) s.settle(*s.controller("Other", o + Vec3(0, 0.2f, 0)));
        CharacterController* c = s.controller("Dog", k.start);
        c->setSweepShortcuts(shortcuts);
        std::vector<Step> out;
        for (int i = 0; i < k.moves; ++i) {
            const CollisionFlags f = c->move(k.step + Vec3(0, -0.3f, 0));
            // Recorded after each move and not just at the end, so a difference shows at the move
            // where it begins.
            out.push_back({c->transform().position(), f});
        }
        return out;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<Step> fast = walk(k, true), full = walk(k, false);
        ASSERT_EQ(fast.size(), full.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            SCOPED_TRACE(i);
            // Each move starts where the last one ended, so small differences carry over; the
            // limit therefore holds for the whole walk and not for one move.
            EXPECT_LT(glm::length(fast[i].at - full[i].at), 3e-3f);
            // The flags have no tolerance: a contact seen by one way and missed by the other fails
            // even when the positions agree.
            EXPECT_EQ(int(fast[i].flags), int(full[i].flags));
        }
    }
}
