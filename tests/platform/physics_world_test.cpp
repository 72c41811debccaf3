// The physics service: ray and sphere queries, terrain height, trigger events, contact
// switch-off, layers, rigid bodies and the static geometry handed to navigation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "physics_fixture.h"
#include "platform/core/random.h"
#include "platform/physics/capsule_collider.h"

using namespace pw;
using namespace pw::test;

namespace {

class PhysicsWorldTest : public PhysicsScene {};

std::set<std::string> names(const std::vector<Collider*>& cs) {
    std::set<std::string> out;
    for (Collider* c : cs) out.insert(c->object().name());
    return out;
}

TEST_F(PhysicsWorldTest, RaysHitTheNearestColliderOnTheirLayers) {
    box("Near", Vec3(5, 0, 0), Vec3(1, 1, 1));
    make<SphereCollider>("Far", Vec3(10, 0, 0), true, [](SphereCollider& s) { s.radius = 1; });
    BoxCollider* trig = box("Zone", Vec3(2, 0, 0), Vec3(1, 1, 1));
    trig->isTrigger = true;
    trig->refresh();
    trig->object().setLayer(0);
    box("Hidden", Vec3(7.5f, 0, 0), Vec3(1, 1, 1))->object().setLayer(kIgnoreRaycastLayer);

    struct Case {
        LayerMask mask;
        bool triggers;
        const char* first;
        float distance;
    } cases[] = {
        {kDefaultRaycastLayers, false, "Near", 4.5f},
        {kDefaultRaycastLayers, true, "Zone", 1.5f},
        {layerBit(kIgnoreRaycastLayer), false, "Hidden", 7},
        {kAllLayers & ~layerBit(0), false, "Hidden", 7},
        {0, true, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first ? k.first : "none");
        RaycastHit hit;
        bool got = physics().raycast(Vec3(0), Vec3(2, 0, 0), 100, k.mask, hit, k.triggers);
        ASSERT_EQ(got, k.first != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.object()->name(), k.first);
        EXPECT_NEAR(hit.distance, k.distance, 1e-3f);
        EXPECT_NEAR(hit.point.x, k.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    }
    // Too short, and the segment form.
    RaycastHit hit;
    EXPECT_FALSE(physics().raycast(Vec3(0), Vec3(1, 0, 0), 4.4f, kAllLayers, hit));
    EXPECT_TRUE(physics().linecast(Vec3(20, 0, 0), Vec3(0, 0, 0), hit));
    EXPECT_EQ(hit.object()->name(), "Far");
    EXPECT_NEAR(hit.point.x, 11, 1e-3f);
    EXPECT_FALSE(physics().linecast(Vec3(0, 5, 0), Vec3(20, 5, 0), hit));
    // A ray from inside a collider does not report it.
    EXPECT_TRUE(physics().raycast(Vec3(5, 0, 0), Vec3(1, 0, 0), 100, kDefaultRaycastLayers, hit));
    EXPECT_EQ(hit.object()->name(), "Far");
    // Every collider on the way, nearest first, one hit each.
    auto all = physics().raycastAll(Vec3(0), Vec3(1, 0, 0), 100, kAllLayers, true);
    std::vector<std::string> order;
    for (auto& h : all) order.push_back(h.object()->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Zone", "Near", "Hidden", "Far"}));
}

TEST_F(PhysicsWorldTest, RaysFollowCollidersMovedByCode) {
    BoxCollider* b = box("Crate", Vec3(5, 0, 0), Vec3(1, 1, 1), false);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(1, 0, 0), 100, kAllLayers, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    b->transform().setPosition(Vec3(8, 0, 0));
    frames(1);  // a new frame: moved colliders are read again
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(1, 0, 0), 100, kAllLayers, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    // A size changed in code on a moving collider is noticed as well.
    b->size = Vec3(3, 1, 1);
    frames(1);
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(1, 0, 0), 100, kAllLayers, hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, SphereOverlapsFindWhatTouchesTheSphere) {
    box("Box", Vec3(0, 0, 0), Vec3(2, 2, 2));                    // reaches x = 1
    make<SphereCollider>("Ball", Vec3(4, 0, 0), true, [](SphereCollider& s) { s.radius = 0.5f; });  // from x = 3.5
    make<CapsuleCollider>("Post", Vec3(0, 0, 4), true, [](CapsuleCollider& c) {
        c.radius = 0.5f;
        c.height = 4;
    });
    BoxCollider* zone = box("Zone", Vec3(-4, 0, 0), Vec3(1, 1, 1));
    zone->isTrigger = true;
    zone->refresh();
    box("Rotated", Vec3(0, 0, -4), Vec3(4, 0.2f, 0.2f), true, Vec3(0, 45, 0));
    controller("Dog", Vec3(4, -1, 4));

    struct Case {
        Vec3 center;
        float radius;
        LayerMask mask;
        bool triggers;
        std::set<std::string> found;
    } cases[] = {
        {Vec3(2, 0, 0), 1.05f, kAllLayers, true, {"Box"}},
        {Vec3(2, 0, 0), 1.55f, kAllLayers, true, {"Box", "Ball"}},
        {Vec3(2, 0, 0), 0.95f, kAllLayers, true, {}},
        {Vec3(0, 2.4f, 4), 0.45f, kAllLayers, true, {"Post"}},   // above the capsule's top at y = 2
        {Vec3(0, 2.6f, 4), 0.55f, kAllLayers, true, {}},
        {Vec3(-3.2f, 0, 0), 0.5f, kAllLayers, true, {"Zone"}},
        {Vec3(-3.2f, 0, 0), 0.5f, kAllLayers, false, {}},
        // The bar turned 45 degrees runs from (0, 0, -4) towards +X, -Z. A sphere on it, and one
        // in the corner of its box but off the bar.
        {Vec3(1.2f, 0, -4 - 1.2f), 0.3f, kAllLayers, true, {"Rotated"}},
        {Vec3(1.2f, 0, -4 + 1.2f), 0.3f, kAllLayers, true, {}},
        {Vec3(4, 0.5f, 4), 0.2f, kAllLayers, true, {"Dog"}},
        {Vec3(0), 100, layerBit(1), true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.center.x << "," << k.center.y << "," << k.center.z << " r " << k.radius);
        EXPECT_EQ(names(physics().overlapSphere(k.center, k.radius, k.mask, k.triggers)), k.found);
    }
}

TEST_F(PhysicsWorldTest, TerrainHeightMatchesTheCollisionSurface) {
    TerrainCollider* t = make<TerrainCollider>("Terrain", Vec3(-20, 2, -30), true, [](TerrainCollider& t) {
        t.size = Vec3(40, 8, 60);
        t.heightMap.resolution = 17;
        t.heightMap.hills = 1;
        t.heightMap.seed = 7;
    });
    ASSERT_TRUE(t->inWorld());
    Random::seed(5);
    for (int i = 0; i < 200; ++i) {
        float x = Random::range(-19.9f, 19.9f), z = Random::range(-29.9f, 29.9f);
        RaycastHit hit;
        ASSERT_TRUE(physics().raycast(Vec3(x, 50, z), Vec3(0, -1, 0), 100, kAllLayers, hit));
        EXPECT_NEAR(physics().terrainHeight(x, z), hit.point.y, 2e-3f) << x << ", " << z;
        Vec3 n;
        float h;
        ASSERT_TRUE(t->sample(x, z, h, &n));
        EXPECT_GT(glm::dot(n, hit.normal), 0.999f) << x << ", " << z;
    }
    EXPECT_EQ(physics().terrainHeight(100, 100), 0.0f);  // off every terrain
    // The object's corner sample and the far corner.
    EXPECT_NEAR(physics().terrainHeight(-20, -30), 2 + t->samples()[0], 1e-4f);
    EXPECT_NEAR(physics().terrainHeight(20, 30), 2 + t->samples().back(), 1e-4f);
    EXPECT_EQ(physics().activeTerrain(), t);
}

// Moves a controller through a trigger one fixed step at a time.
struct Walker : Component {
    Vec3 step{0.25f, 0, 0};
    void fixedUpdate() override {
        if (auto* c = get<CharacterController>()) c->move(step);
    }
};

TEST_F(PhysicsWorldTest, TriggerReportsEnterStayAndExitToBothObjects) {
    BoxCollider* zone = box("Zone", Vec3(0, 1, 0), Vec3(2, 2, 2));  // x from -1 to 1
    zone->isTrigger = true;
    zone->refresh();
    auto* zoneLog = zone->object().add<EventLog>();
    CharacterController* dog = controller("Dog", Vec3(-4, 0, 0));  // capsule reaches x +- 0.5
    auto* dogLog = dog->object().add<EventLog>();
    dog->object().add<Walker>()->step = Vec3(0.3f, 0, 0);
    // x after step n is -4 + 0.3 n; it overlaps while x is within (-1.5, 1.5): n = 9..18.
    frames(40);
    for (EventLog* log : {zoneLog, dogLog}) {
        EXPECT_EQ(log->enters, 1);
        EXPECT_EQ(log->stays, 9);
        EXPECT_EQ(log->exits, 1);
    }
    EXPECT_EQ(zoneLog->others, (std::vector<std::string>{"Dog"}));
    EXPECT_EQ(dogLog->others, (std::vector<std::string>{"Zone"}));
}

TEST_F(PhysicsWorldTest, AShapeChangedInsideATriggerStaysInside) {
    BoxCollider* zone = box("Zone", Vec3(0, 1, 0), Vec3(4, 2, 4));
    zone->isTrigger = true;
    zone->refresh();
    auto* log = zone->object().add<EventLog>();
    CharacterController* dog = controller("Dog", Vec3(0, 0, 0));
    frames(2);
    dog->height = 1.5f;  // rebuilt at its next move
    dog->move(Vec3(0, -0.01f, 0));
    zone->size = Vec3(5, 2, 5);
    zone->refresh();
    frames(2);
    EXPECT_EQ(log->enters, 1);
    EXPECT_EQ(log->exits, 0);
    EXPECT_EQ(log->stays, 3);
}

TEST_F(PhysicsWorldTest, TriggersMeetOnlyWhatPhysicsMoves) {
    BoxCollider* zone = box("Zone", Vec3(0), Vec3(4, 4, 4));
    zone->isTrigger = true;
    zone->refresh();
    auto* log = zone->object().add<EventLog>();
    box("Rock", Vec3(0), Vec3(1, 1, 1));                          // static: never reported
    box("Cart", Vec3(1, 0, 0), Vec3(1, 1, 1), false);             // moved by code only: never
    BoxCollider* ball = box("Ball", Vec3(-1, 0, 0), Vec3(0.5f, 0.5f, 0.5f), false);
    ball->object().add<Rigidbody>()->useGravity = false;          // a body: reported
    frames(3);
    EXPECT_EQ(log->others, (std::vector<std::string>{"Ball"}));
    EXPECT_EQ(log->enters, 1);
    EXPECT_EQ(log->stays, 2);
}

// A trigger that meets one object: that object's colliders (its children's too) come and go
// with the usual events, nothing else is paired with it, queries still find it, and pointing it
// elsewhere takes effect at refresh.
TEST_F(PhysicsWorldTest, ATriggerMeetingOneObjectHearsThatObjectAlone) {
    SphereCollider* zone = make<SphereCollider>("Zone", Vec3(0), false, [](SphereCollider& z) {
        z.isTrigger = true;
        z.radius = 3;
    });
    auto* log = zone->object().add<EventLog>();
    CharacterController* dog = controller("Dog", Vec3(1, -1, 0));
    CharacterController* wolf = controller("Wolf", Vec3(-1, -1, 0));
    BoxCollider* ball = box("Ball", Vec3(0, 0, 1), Vec3(0.5f, 0.5f, 0.5f), false);
    ball->object().add<Rigidbody>()->useGravity = false;
    zone->meetsOnly = &dog->object();
    zone->refresh();
    frames(3);
    EXPECT_EQ(log->others, (std::vector<std::string>{"Dog"}));
    EXPECT_EQ(log->enters, 1);
    EXPECT_EQ(log->stays, 2);
    EXPECT_EQ(physics().overlapSphere(Vec3(0, 2.5f, 0), 0.1f).size(), 1u);  // the zone itself

    dog->move(Vec3(10, 0, 0));
    frames(1);
    EXPECT_EQ(log->exits, 1);

    // A collider on a child of the object it meets counts as the object's.
    dog->move(Vec3(-10, 0, 0));
    SphereCollider* nose = make<SphereCollider>("Nose", dog->transform().position(), false,
                                                [](SphereCollider& n) { n.radius = 0.2f; }, &dog->object());
    nose->object().add<Rigidbody>()->isKinematic = true;
    frames(1);
    EXPECT_EQ(log->enters, 3);  // the dog and its nose

    zone->meetsOnly = &wolf->object();
    zone->refresh();
    frames(1);
    EXPECT_EQ(log->others.back(), "Wolf");
    EXPECT_EQ(log->exits, 3);  // the dog and its nose left with the change
}

// Switches contact off with everything but the player, on entry, as detection volumes do.
struct Detector : Component {
    int playerEnters = 0, playerExits = 0, others = 0;
    void onTriggerEnter(Collider& c) override {
        if (c.object().compareTag("Player")) {
            ++playerEnters;
            return;
        }
        ++others;
        if (auto* mine = get<Collider>()) engine().service<PhysicsWorld>().ignoreCollision(*mine, c);
    }
    void onTriggerExit(Collider& c) override {
        if (c.object().compareTag("Player")) ++playerExits;
    }
};

TEST_F(PhysicsWorldTest, ContactSwitchedOffStaysOff) {
    BoxCollider* zone = box("Zone", Vec3(0, 1, 0), Vec3(2, 2, 2));
    zone->isTrigger = true;
    zone->refresh();
    auto* det = zone->object().add<Detector>();
    CharacterController* wolf = controller("Wolf", Vec3(-4, 0, 0));
    wolf->object().add<Walker>();
    auto* wolfLog = wolf->object().add<EventLog>();
    CharacterController* dog = controller("Dog", Vec3(-4, 0, 5));
    dog->object().setTag("Player");
    dog->object().add<Walker>();
    frames(40);
    // The wolf was switched off on entry: no stay, no exit, and no second entry on the way back.
    EXPECT_EQ(det->others, 1);
    EXPECT_EQ(wolfLog->enters, 1);
    EXPECT_EQ(wolfLog->stays, 0);
    EXPECT_EQ(wolfLog->exits, 0);
    EXPECT_TRUE(physics().isIgnoringCollision(*zone, *wolf));
    wolf->object().get<Walker>()->step = Vec3(-0.25f, 0, 0);
    frames(40);
    EXPECT_EQ(det->others, 1);
    EXPECT_EQ(wolfLog->enters, 1);
    // The dog, not switched off, came in and out.
    EXPECT_EQ(det->playerEnters, 0);  // it walks beside the zone (z = 5)
    dog->transform().setPosition(Vec3(-4, 0, 0));
    frames(40);
    EXPECT_EQ(det->playerEnters, 1);
    EXPECT_EQ(det->playerExits, 1);

    // Solid contact switched off: a controller walks through a wall, a body falls through a floor.
    BoxCollider* wall = box("Wall", Vec3(20, 1, 0), Vec3(1, 2, 10));
    CharacterController* pup = controller("Pup", Vec3(17, 0, 0));
    for (int i = 0; i < 10; ++i) pup->move(Vec3(0.5f, 0, 0));
    EXPECT_LT(pup->transform().position().x, 19.5f);
    physics().ignoreCollision(*wall, *pup);
    for (int i = 0; i < 10; ++i) pup->move(Vec3(0.5f, 0, 0));
    EXPECT_GT(pup->transform().position().x, 21.5f);
    physics().ignoreCollision(*wall, *pup, false);
    EXPECT_FALSE(physics().isIgnoringCollision(*wall, *pup));
}

TEST_F(PhysicsWorldTest, ARigidBodyFallsOntoABoxAndReportsTheContact) {
    BoxCollider* table = box("Table", Vec3(0, 0, 0), Vec3(4, 1, 4));  // top at y = 0.5
    auto* tableLog = table->object().add<EventLog>();
    BoxCollider* crate = make<BoxCollider>("Crate", Vec3(0, 5, 0), false, [](BoxCollider& b) { b.size = Vec3(1, 1, 1); });
    auto* rb = crate->object().add<Rigidbody>();
    auto* crateLog = crate->object().add<EventLog>();
    frames(1);
    EXPECT_LT(crate->transform().position().y, 5);
    EXPECT_LT(rb->velocity().y, 0);
    frames(150);
    EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.03f);
    EXPECT_NEAR(rb->velocity().y, 0, 0.05f);
    EXPECT_EQ(crateLog->collisions, 1);
    EXPECT_EQ(tableLog->collisions, 1);
    EXPECT_EQ(crateLog->others, (std::vector<std::string>{"Table"}));
    EXPECT_EQ(tableLog->others, (std::vector<std::string>{"Crate"}));
}

TEST_F(PhysicsWorldTest, RigidBodyFlags) {
    auto body = [&](const std::string& name, float x) {
        BoxCollider* b = make<BoxCollider>(name, Vec3(x, 5, 0), false, [](BoxCollider& b) { b.size = Vec3(1, 1, 1); });
        return b->object().add<Rigidbody>();
    };
    Rigidbody* floating = body("Floating", 0);
    floating->useGravity = false;
    Rigidbody* kinematic = body("Kinematic", 3);
    kinematic->isKinematic = true;
    Rigidbody* thrown = body("Thrown", 6);
    thrown->useGravity = false;
    thrown->setVelocity(Vec3(2, 0, 0));
    frames(50);  // one second
    EXPECT_NEAR(floating->transform().position().y, 5, 1e-4f);
    EXPECT_NEAR(kinematic->transform().position().y, 5, 1e-4f);
    EXPECT_NEAR(thrown->transform().position().x, 8, 0.02f);
    EXPECT_NEAR(glm::length(thrown->velocity() - Vec3(2, 0, 0)), 0, 1e-3f);
    // A kinematic body follows its transform and pushes a dynamic one out of its way.
    kinematic->transform().setPosition(Vec3(3, 0, 0));
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(3, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
    EXPECT_EQ(hit.object()->name(), "Kinematic");
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    // Gravity switched on in code takes effect at the next step.
    floating->useGravity = true;
    frames(10);
    EXPECT_LT(floating->transform().position().y, 4.9f);
}

TEST_F(PhysicsWorldTest, LayerMatrixFiltersTriggersAndControllers) {
    BoxCollider* zone = box("Zone", Vec3(0, 1, 0), Vec3(2, 2, 2));
    zone->isTrigger = true;
    zone->refresh();
    zone->object().setLayer(8);
    auto* log = zone->object().add<EventLog>();
    BoxCollider* fence = box("Fence", Vec3(10, 1, 0), Vec3(1, 2, 10));
    fence->object().setLayer(8);
    CharacterController* dog = controller("Dog", Vec3(-4, 0, 0));
    dog->object().setLayer(9);
    dog->object().add<Walker>();
    physics().setLayerCollision(8, 9, false);
    EXPECT_FALSE(physics().layerCollision(9, 8));
    frames(60);  // walks 15 units: through the zone unseen, and through the fence
    EXPECT_EQ(log->enters, 0);
    EXPECT_GT(dog->transform().position().x, 10.5f);
    physics().setLayerCollision(8, 9, true);
    dog->transform().setPosition(Vec3(-4, 0, 0));
    frames(20);
    EXPECT_EQ(log->enters, 1);
}

TEST_F(PhysicsWorldTest, StaticGeometryForNavigation) {
    box("Block", Vec3(0, 1, 0), Vec3(2, 2, 2));                          // static: 12 triangles
    box("Crate", Vec3(5, 1, 0), Vec3(1, 1, 1), false);                   // moves: left out
    BoxCollider* zone = box("Zone", Vec3(-5, 1, 0), Vec3(1, 1, 1));      // trigger: left out
    zone->isTrigger = true;
    zone->refresh();
    make<TerrainCollider>("Ground", Vec3(-10, 0, -10), false, [](TerrainCollider& t) {  // terrains always
        t.size = Vec3(20, 1, 20);
        t.heightMap.resolution = 5;
    });
    std::vector<float> verts;
    std::vector<int> tris;
    physics().collectStaticTriangles(verts, tris);
    ASSERT_EQ(tris.size() % 3, 0u);
    EXPECT_EQ(tris.size() / 3, 12u + 4 * 4 * 2);
    auto v = [&](int i) { return Vec3(verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]); };
    // The block's triangles come first (it joined the world first), then the terrain's.
    int up = 0;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        Vec3 a = v(tris[t]), b = v(tris[t + 1]), c = v(tris[t + 2]);
        Vec3 n = glm::cross(b - a, c - a);
        Vec3 mid = (a + b + c) / 3.0f;
        if (t / 3 < 12) {
            EXPECT_GT(glm::dot(n, mid - Vec3(0, 1, 0)), 0) << "box face wound inward";
        } else if (n.y > 0) {
            ++up;
        }
    }
    EXPECT_GE(up, 32);
}

TEST_F(PhysicsWorldTest, RemovedCollidersLeaveTheWorld) {
    BoxCollider* zone = box("Zone", Vec3(0, 1, 0), Vec3(4, 2, 4));
    zone->isTrigger = true;
    zone->refresh();
    auto* log = zone->object().add<EventLog>();
    CharacterController* dog = controller("Dog", Vec3(0, 0, 0));
    frames(2);
    EXPECT_EQ(log->enters, 1);
    destroy(&dog->object());
    frames(2);
    EXPECT_EQ(log->exits, 0);  // gone, not walked out
    RaycastHit hit;
    EXPECT_FALSE(physics().raycast(Vec3(0, 1, -10), Vec3(0, 0, 1), 20, kDefaultRaycastLayers, hit));
    EXPECT_TRUE(physics().overlapSphere(Vec3(0, 1, 0), 0.1f, kAllLayers, false).empty());
    // Deactivating the trigger's object takes it out too; switching it back on puts it back.
    zone->object().setActive(false);
    EXPECT_FALSE(zone->inWorld());
    zone->object().setActive(true);
    EXPECT_TRUE(zone->inWorld());
    EXPECT_EQ(physics().overlapSphere(Vec3(0, 1, 0), 0.1f).size(), 1u);
}

}  // namespace
