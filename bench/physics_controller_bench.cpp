// 200 capsule characters walking and sliding every fixed step on a height field with 50 box
// obstacles: the engine's CharacterController moves plus its physics step, against 200 of
// Bullet's btKinematicCharacterController stepped by Bullet's own world on the same ground and
// boxes, in the same run. Target: at most 0.2 of the baseline's time.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain_collider.h"

using namespace pw;

namespace {

// Builds one seeded random layout and walks the same characters over it on both sides. EngineSide
// and BulletSide each ask Layout::walk for the step's movement, passing their own positions and
// step counter, so headings agree at equal step counts while positions may drift apart. Their
// constructors set up a world and let it settle for ten steps; after that run() advances one fixed
// step. The benchmarks time run() in their loops and then call measure(), which takes one more,
// untimed step to collect its figures.
constexpr int kCharacters = 200;
constexpr int kBoxes = 50;
constexpr float kDt = 0.02f;
constexpr float kSpeed = 4.0f;
constexpr float kSize = 200;      // the field is kSize x kSize, its corner at (-100, 0, -100)
constexpr int kResolution = 101;  // 2 m cells
constexpr float kRelief = 8;
constexpr int kTurnEvery = 100;   // steps between a character's changes of heading

// The layout both sides share: heights, boxes, start points and headings.
struct Layout {
    HeightMap heightMap;
    std::vector<float> metres;
    struct Box {
        Vec3 center, size;
    };
    std::vector<Box> boxes;
    std::vector<Vec3> starts;
    std::vector<float> headings;  // per character and turn, radians

    // Finds the cell under (x, z) and blends its four corner heights, first along x, then along z.
    // For x = 3, u = (3 + 100) / 2 = 51.5, so column 51 with fu = 0.5, halfway to column 52.
    float groundAt(float x, float z) const {
        // Bilinear is close enough for a start height a little above the ground.
        float u = (x + kSize / 2) / (kSize / (kResolution - 1)), v = (z + kSize / 2) / (kSize / (kResolution - 1));
        // Stopping at 99 keeps i + 1 and j + 1 inside the 101 samples. At x = 100, u = 100 becomes
        // i = 99 with fu = 1, which is still exactly the last sample.
        int i = std::clamp(int(u), 0, kResolution - 2), j = std::clamp(int(v), 0, kResolution - 2);
        float fu = u - i, fv = v - j;
        auto h = [&](int a, int b) { return metres[std::size_t(b) * kResolution + a]; };
        return (h(i, j) * (1 - fu) + h(i + 1, j) * fu) * (1 - fv) + (h(i, j + 1) * (1 - fu) + h(i + 1, j + 1) * fu) * fv;
    }

    Layout() {
        heightMap.resolution = kResolution;
        heightMap.hills = 0.35f;
        heightMap.seed = 11;
        metres = heightMap.samples();
        for (float& h : metres) h *= kRelief;
        // One generator feeds all the draws below, so adding or reordering a draw changes
        // everything drawn after it, and with that the scene being timed.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(-80, 80), side(1, 4), turn(0, 6.2831853f);
        for (int i = 0; i < kBoxes; ++i) {
            Vec3 s(side(rng), 2.5f, side(rng));
            float x = pos(rng), z = pos(rng);
            // The box is 2.5 high with its centre 0.5 above the ground, so at its middle it stands
            // 1.75 proud, well over the 0.3 step height both controllers get.
            boxes.push_back({Vec3(x, groundAt(x, z) + 0.5f, z), s});
        }
        // Characters in a 120 x 120 square, so they meet the boxes and each other now and then.
        std::uniform_real_distribution<float> start(-60, 60);
        while (int(starts.size()) < kCharacters) {
            float x = start(rng), z = start(rng);
            bool clear = true;
            for (const Box& b : boxes)
                if (std::abs(x - b.center.x) < b.size.x / 2 + 1 && std::abs(z - b.center.z) < b.size.z / 2 + 1) clear = false;
            if (clear) starts.push_back(Vec3(x, groundAt(x, z) + 0.3f, z));
        }
        for (int i = 0; i < kCharacters * 64; ++i) headings.push_back(turn(rng));
    }
    // This step's walk for a character at `at`: its heading of the moment, or back towards the
    // middle once it strays past 80 units, so everyone stays on the field.
    Vec3 walk(int character, long step, const Vec3& at) const {
        // One coordinate is beyond 80 here, so the vector to normalize cannot be zero. The field
        // ends at 100, which leaves 20 units for turning back.
        if (std::max(std::abs(at.x), std::abs(at.z)) > 80) return glm::normalize(Vec3(-at.x, 0, -at.z)) * (kSpeed * kDt);
        // The offset of 7 steps per character staggers the turns: character 0 first turns at step
        // 100, character 1 at step 93.
        long turnIndex = (step + character * 7) / kTurnEvery;
        // Character 3 owns entries 192 to 255. The remainder keeps the index in that block, so
        // headings repeat after 64 * 100 = 6400 steps however long the run is.
        float a = headings[(std::size_t(character) * 64 + std::size_t(turnIndex % 64))];
        return Vec3(std::sin(a), 0, std::cos(a)) * (kSpeed * kDt);
    }
};

const Layout& layout() {
    static Layout l;
    return l;
}

// ---- the engine -----------------------------------------------------------------------------

struct EngineSide {
    Engine e;
    std::vector<CharacterController*> characters;
    long step = 0;
    // What the last step did, to show both sides really walk: mean horizontal distance per
    // character, the share on the ground and the share touching something at the side.
    double moved = 0, grounded = 0, sliding = 0;
    EngineSide() {
        log::setQuiet(true);
        const Layout& L = layout();
        SceneObject* t = createObject("Terrain");
        // The object stays inactive until its transform and collider are filled in, so activation
        // meets the final values. Boxes and walkers are built in the same order.
        t->setActive(false);
        t->setStatic(true);
        t->transform().setPosition(Vec3(-kSize / 2, 0, -kSize / 2));
        auto* tc = t->add<TerrainCollider>();
        // The height must be the same kRelief that scales Layout::metres, or the two sides would
        // walk on different ground.
        tc->size = Vec3(kSize, kRelief, kSize);
        tc->heightMap = L.heightMap;
        t->setActive(true);
        for (const auto& b : L.boxes) {
            SceneObject* o = createObject("Box");
            o->setActive(false);
            o->setStatic(true);
            o->transform().setPosition(b.center);
            o->add<BoxCollider>()->size = b.size;
            o->setActive(true);
        }
        for (const Vec3& p : L.starts) {
            SceneObject* o = createObject("Walker");
            o->setActive(false);
            o->transform().setPosition(p);
            auto* c = o->add<CharacterController>();
            // With a height of 2, a centre 1 above the object's position puts the capsule's lowest
            // point at that position, so p is the foot point.
            c->center = Vec3(0, 1, 0);
            c->radius = 0.5f;
            c->height = 2;
            c->stepOffset = 0.3f;
            o->setActive(true);
            characters.push_back(c);
        }
        for (int i = 0; i < 10; ++i) run();  // onto the ground
    }
    // One fixed step: every character moves (walk plus the push down that keeps it on the
    // ground, as the motor does), then the physics step.
    void run() {
        const Layout& L = layout();
        PhysicsWorld& w = e.service<PhysicsWorld>();
        for (int i = 0; i < kCharacters; ++i) {
            CharacterController* c = characters[std::size_t(i)];
            Vec3 m = L.walk(i, step, c->transform().position());
            // A walk of 4 * 0.02 = 0.08 is under 0.3, so the push is 0.3 at these settings; the
            // walk's length takes over once it exceeds that.
            m.y = -std::max(0.3f, glm::length(m));
            c->move(m);
        }
        w.fixedStep(kDt);
        ++step;
    }
    // Compares positions around one extra step. A character counts for 1/200 of each figure, so
    // 150 on the ground give 0.75.
    void measure() {
        std::vector<Vec3> before;
        for (auto* c : characters) before.push_back(c->transform().position());
        run();
        moved = grounded = sliding = 0;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            Vec3 d = characters[i]->transform().position() - before[i];
            moved += std::sqrt(d.x * d.x + d.z * d.z) / kCharacters;
            grounded += characters[i]->isGrounded() ? 1.0 / kCharacters : 0;
            sliding += hasFlag(characters[i]->collisionFlags(), CollisionFlags::Sides) ? 1.0 / kCharacters : 0;
        }
    }
};

// ---- Bullet's kinematic character controller ------------------------------------------------

struct BulletSide {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the members passed here, so they are declared above it: they are
    // built before it and destroyed after it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet's height field reads this array in place, so it must not be resized or freed while
    // terrainShape is in use.
    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> terrainShape;
    btCollisionObject terrain;
    std::vector<std::unique_ptr<btBoxShape>> boxShapes;
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    // Bullet's second argument is the cylinder part alone: 1.0 plus two caps of 0.5 gives the
    // engine capsule's height of 2.
    btCapsuleShape capsule{0.5f, 1.0f};
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> characters;
    long step = 0;

    BulletSide() {
        const Layout& L = layout();
        // The controllers sweep against their ghosts' own pair lists, which this callback fills.
        // Without it they would find neither ground nor boxes.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
        heights = L.metres;
        float lo = *std::min_element(heights.begin(), heights.end()), hi = *std::max_element(heights.begin(), heights.end());
        terrainShape = std::make_unique<btHeightfieldTerrainShape>(kResolution, kResolution, heights.data(), lo, hi, 1, false);
        float cell = kSize / (kResolution - 1);
        terrainShape->setLocalScaling(btVector3(cell, 1, cell));
        terrain.setCollisionShape(terrainShape.get());
        // Bullet centres a height field on the middle of its height range. Heights from 1 to 7
        // would span -3 to 3 locally, so the shape is raised by 4 to put them back.
        terrain.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, (lo + hi) / 2, 0)));
        terrain.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(&terrain, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (const auto& b : L.boxes) {
            boxShapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x / 2, b.size.y / 2, b.size.z / 2)));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(boxShapes.back().get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(b.center.x, b.center.y, b.center.z)));
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            boxes.push_back(std::move(o));
        }
        for (const Vec3& p : L.starts) {
            auto g = std::make_unique<btPairCachingGhostObject>();
            g->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + 1, p.z)));
            g->setCollisionShape(&capsule);
            g->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
            auto c = std::make_unique<btKinematicCharacterController>(g.get(), &capsule, 0.3f, btVector3(0, 1, 0));
            c->setGravity(btVector3(0, -9.81f, 0));
            c->setMaxSlope(btRadians(45));
            world.addCollisionObject(g.get(), btBroadphaseProxy::CharacterFilter,
                                     btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter |
                                         btBroadphaseProxy::CharacterFilter);
            world.addAction(c.get());
            ghosts.push_back(std::move(g));
            characters.push_back(std::move(c));
        }
        for (int i = 0; i < 10; ++i) run();
    }
    // The objects and controllers are declared after world and so are destroyed before it. Taking
    // them out first keeps the world from holding pointers to freed ones.
    ~BulletSide() {
        for (auto& c : characters) world.removeAction(c.get());
        for (auto& g : ghosts) world.removeCollisionObject(g.get());
        for (auto& b : boxes) world.removeCollisionObject(b.get());
        world.removeCollisionObject(&terrain);
    }
    void run() {
        const Layout& L = layout();
        for (int i = 0; i < kCharacters; ++i) {
            const btVector3& at = ghosts[std::size_t(i)]->getWorldTransform().getOrigin();
            Vec3 m = L.walk(i, step, Vec3(at.x(), at.y(), at.z()));
            // Bullet takes this as a displacement per simulation step, not a speed, so walk's 0.08
            // needs no scaling. Height stays 0 because the controller applies gravity itself.
            characters[std::size_t(i)]->setWalkDirection(btVector3(m.x, 0, m.z));
        }
        // With a maximum of 0 substeps Bullet takes a single step of the time given, without
        // accumulating or interpolating, so one run() is one step as on the engine's side.
        world.stepSimulation(kDt, 0, kDt);
        ++step;
    }
    double moved = 0, grounded = 0;
    void measure() {
        std::vector<btVector3> before;
        for (auto& g : ghosts) before.push_back(g->getWorldTransform().getOrigin());
        run();
        moved = grounded = 0;
        for (std::size_t i = 0; i < ghosts.size(); ++i) {
            btVector3 d = ghosts[i]->getWorldTransform().getOrigin() - before[i];
            moved += std::sqrt(d.x() * d.x() + d.z() * d.z()) / kCharacters;
            grounded += characters[i]->onGround() ? 1.0 / kCharacters : 0;
        }
    }
};

void BM_EngineControllers(benchmark::State& state) {
    // The library may call this function several times while choosing an iteration count. Being
    // static, the scene is set up once and the walk carries on from the previous call.
    static EngineSide side;
    for (auto _ : state) side.run();
    side.measure();
    state.counters["moved_per_step"] = side.moved;
    state.counters["grounded"] = side.grounded;
    state.counters["at_a_wall"] = side.sliding;
    // The inverted rate is time per character: a step of 1 ms gives 0.001 / 200 = 5e-6 s.
    state.counters["s_per_character"] =
        benchmark::Counter(double(kCharacters) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineControllers)->Unit(benchmark::kMicrosecond);

void BM_BulletKinematicControllers(benchmark::State& state) {
    static BulletSide side;
    for (auto _ : state) side.run();
    side.measure();
    state.counters["moved_per_step"] = side.moved;
    state.counters["grounded"] = side.grounded;
    state.counters["s_per_character"] =
        benchmark::Counter(double(kCharacters) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BulletKinematicControllers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return pw::bench::runWithRatios(argc, argv, {{"BM_EngineControllers", "BM_BulletKinematicControllers", 0.2}});
}
