// 300 sphere overlaps of radius 100 per frame among 300 creatures (capsule controllers) on a
// terrain with 50 boxes: the engine's overlapSphere, which returns the colliders that really
// touch each sphere, against a bare query of Bullet's broad phase for the same spheres' boxes in
// the same world, in the same run. Target: at most 2 times the baseline's time.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <random>
#include <vector>

#include "bench_ratio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain_collider.h"

using namespace pw;

namespace {

// Times three ways of asking the same question in one shared world: what lies near each creature.
// engineFrame goes through the engine's overlapSphere, with a reused result vector or a new one
// per query, while bulletFrame asks the broad phase inside that same PhysicsWorld. The scene is
// built on first use and neither frame function moves a creature, so the iterations repeat the
// same 300 queries. Each frame returns the sum of its result counts, which the benchmarks report.
constexpr int kCreatures = 300;
constexpr int kBoxes = 50;
constexpr float kRadius = 100;
// A sphere of radius 100 covers about 31416 of the 160000 square units, so a creature near the
// middle can expect some 59 of the 300 around it, and one near an edge fewer.
constexpr float kArea = 400;  // creatures spread over kArea x kArea

struct Scene {
    Engine e;
    std::vector<CharacterController*> creatures;
    std::vector<Collider*> found;
    std::vector<const btCollisionObject*> proxies;
    Scene() {
        log::setQuiet(true);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-kArea / 2, kArea / 2), side(1, 4);
        SceneObject* t = createObject("Terrain");
        t->setActive(false);
        t->setStatic(true);
        t->transform().setPosition(Vec3(-kArea / 2, 0, -kArea / 2));
        auto* tc = t->add<TerrainCollider>();
        tc->size = Vec3(kArea, 6, kArea);
        tc->heightMap.resolution = 129;
        tc->heightMap.hills = 0.3f;
        // The terrain has to be active before the loops below, which ask the world for
        // terrainHeight to place the boxes and creatures.
        t->setActive(true);
        PhysicsWorld& w = e.service<PhysicsWorld>();
        for (int i = 0; i < kBoxes; ++i) {
            SceneObject* o = createObject("Box");
            o->setActive(false);
            o->setStatic(true);
            float x = pos(rng), z = pos(rng);
            o->transform().setPosition(Vec3(x, w.terrainHeight(x, z) + 1, z));
            o->add<BoxCollider>()->size = Vec3(side(rng), 2, side(rng));
            o->setActive(true);
        }
        for (int i = 0; i < kCreatures; ++i) {
            SceneObject* o = createObject("Creature");
            o->setActive(false);
            float x = pos(rng), z = pos(rng);
            o->transform().setPosition(Vec3(x, w.terrainHeight(x, z) + 0.1f, z));
            auto* c = o->add<CharacterController>();
            c->center = Vec3(0, 1, 0);
            o->setActive(true);
            creatures.push_back(c);
        }
        // The scene creates 351 colliders: the terrain, 50 boxes and 300 creatures. Room for 1024
        // keeps vector growth out of the timed loops.
        found.reserve(1024);
        proxies.reserve(1024);
    }
    // Each creature looks for what is within kRadius of it, as a search for targets does.
    std::size_t engineFrame(bool keepVector) {
        ++e.time().frameCount;  // a new frame: colliders moved by code are read again
        PhysicsWorld& w = e.service<PhysicsWorld>();
        std::size_t total = 0;
        for (CharacterController* c : creatures) {
            Vec3 p = c->transform().position();
            // This form fills the caller's vector and returns the count, so its storage serves all
            // the queries. The other form returns a vector of its own for each query, which adds
            // its allocation to the time.
            if (keepVector) total += std::size_t(w.overlapSphere(p, kRadius, kAllLayers, found));
            else total += w.overlapSphere(p, kRadius).size();
        }
        return total;
    }
    // Counts the proxies whose bounds meet the cube around each sphere, with no layer filter or
    // exact shape test. A small object 99 away in both x and z lies in the cube but about 140 from
    // the centre, so this total can exceed the engine's.
    std::size_t bulletFrame() {
        struct Collect : btBroadphaseAabbCallback {
            std::vector<const btCollisionObject*>* out;
            bool process(const btBroadphaseProxy* proxy) override {
                out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                return true;
            }
        } collect;
        collect.out = &proxies;
        btBroadphaseInterface& bp = e.service<PhysicsWorld>().impl().broadphase;
        std::size_t total = 0;
        for (CharacterController* c : creatures) {
            Vec3 p = c->transform().position();
            // Emptied per query, so total adds up single queries; clearing keeps the reserved
            // storage.
            proxies.clear();
            bp.aabbTest(btVector3(p.x - kRadius, p.y - kRadius, p.z - kRadius),
                        btVector3(p.x + kRadius, p.y + kRadius, p.z + kRadius), collect);
            total += proxies.size();
        }
        return total;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_EngineOverlapSphere(benchmark::State& state) {
    Scene& s = scene();
    std::size_t found = 0;
    for (auto _ : state) found = s.engineFrame(true);
    // This is the last iteration's sum over all creatures: 15000 would mean 50 results per query.
    state.counters["found_per_frame"] = double(found);
}
BENCHMARK(BM_EngineOverlapSphere)->Unit(benchmark::kMicrosecond);

void BM_EngineOverlapSphereNewVector(benchmark::State& state) {
    Scene& s = scene();
    std::size_t found = 0;
    for (auto _ : state) found = s.engineFrame(false);
    state.counters["found_per_frame"] = double(found);
}
BENCHMARK(BM_EngineOverlapSphereNewVector)->Unit(benchmark::kMicrosecond);

void BM_BulletBroadphaseAabb(benchmark::State& state) {
    Scene& s = scene();
    std::size_t found = 0;
    for (auto _ : state) found = s.bulletFrame();
    state.counters["found_per_frame"] = double(found);
}
BENCHMARK(BM_BulletBroadphaseAabb)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Both engine variants are held to the same baseline and limit. The strings repeat the names
    // of the benchmark functions, so renaming a function means changing them here too.
    return pw::bench::runWithRatios(argc, argv,
                                    {{"BM_EngineOverlapSphere", "BM_BulletBroadphaseAabb", 2.0},
                                     {"BM_EngineOverlapSphereNewVector", "BM_BulletBroadphaseAabb", 2.0}});
}
