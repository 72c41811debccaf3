// Creatures of the game's own templates gathered in a 40 m square round the dog: per 300, 100
// hostile (wolves and jaguars hunting the dog, boars), 100 prey rabbits, 80 herding animals
// (sheep and goats) and 20 clan companions, on a field with rocks. The dog walks a small circle
// with the camera behind it.
//
// Measured: the engine's headless frame with them: every behaviour, its controller moves,
// overlaps, detection volumes and navigation agents (with the crowd's level of detail), and the
// physics step.
// Baseline, same run, same field: the naive floor: a bare dtCrowd::update of one agent per
// creature at the library's default avoidance every frame (walking a stand-in pattern of each
// kind: chase, wander, graze and flee, follow), plus one controller move and one sphere overlap
// per creature called directly.
// Ratios for 100, 300 and 500 creatures; the target (at 300) is at most 0.6.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "bench_ratio.h"
#include "creatures/ai_set_c.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/core/loader.h"
#include "platform/storage/paths.h"
#include "platform/ui/camera.h"

using namespace pw;

namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kHalf = 20;       // creatures start in [-20, 20] x [-20, 20] round the dog
constexpr float kReach = 2.0f;    // sphere overlap radius round each creature
constexpr int kWarmUpFrames = 600;  // 10 s: the hostiles have gathered, the herd has fled
constexpr int kMeasuredFrames = 1200;  // then 20 s measured

// ---- the creatures and the field ------------------------------------------------------------

// The floor's walking patterns, one per kind: hostiles chase the dog once within `notice`, prey
// wander round their start, herding animals graze and flee the dog, companions follow it.
enum class Pattern { Chase, Wander, Graze, Follow };
struct Kind {
    Pattern pattern;
    Vec2 idle, move;
    float wanderRadius, walkSpeed, runSpeed, notice, keep, fleeRadius, fleeDistance;
};
const Kind kKinds[] = {
    {Pattern::Chase, {2, 2}, {3, 3}, 8, 2, 6, 20, 3, 0, 0},     // hostile
    {Pattern::Wander, {2, 2}, {3, 3}, 10, 4, 6, 0, 0, 0, 0},    // prey
    {Pattern::Graze, {3, 8}, {1, 3}, 4, 1, 6, 0, 0, 6, 10},     // herding
    {Pattern::Follow, {2, 2}, {2, 2}, 4, 3.5f, 6, 0, 2.5f, 0, 0},  // companion
};

// The floor's kinds: 100 hostile, 100 prey, 80 herding, 20 companions per 300.
int kindOf(int i, int n) {
    const int hostile = n / 3, prey = n / 3, herd = n * 80 / 300;
    if (i < hostile) return 0;
    if (i < hostile + prey) return 1;
    if (i < hostile + prey + herd) return 2;
    return 3;
}

struct Layout {
    struct Rock {
        Vec3 center, size;
    };
    std::vector<Rock> rocks;
    std::vector<Vec3> starts;  // 500, the first n used
    Layout() {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-28, 28), side(1, 3), start(-kHalf, kHalf);
        while (rocks.size() < 14) {
            const Vec3 c(pos(rng), 1, pos(rng));
            if (std::abs(c.x) < 4 && std::abs(c.z) < 4) continue;  // the dog's circle stays clear
            rocks.push_back({c, Vec3(side(rng), 2, side(rng))});
        }
        while (starts.size() < 500) {
            const Vec3 p(start(rng), 0, start(rng));
            bool clear = glm::length(Vec2(p.x, p.z)) > 5;
            for (const Rock& r : rocks)
                clear = clear && (std::abs(p.x - r.center.x) > r.size.x / 2 + 0.8f || std::abs(p.z - r.center.z) > r.size.z / 2 + 0.8f);
            if (clear) starts.push_back(p);
        }
    }
};

const Layout& layout() {
    static Layout l;
    return l;
}

Vec3 dogAt(long frame) {
    const float a = float(frame) * kDt * 0.25f;  // 1 m/s on a 4 m circle
    return Vec3(std::cos(a) * 4, 0, std::sin(a) * 4);
}

// The field, rocks and bodies both sides use: the physics world and the mesh built from it.
struct Field {
    Engine e;
    std::vector<CharacterController*> capsules;
    std::vector<Collider*> found;
    // With `bodies` false the creatures have no capsule (the crowd's share alone).
    Field(int n, bool bodies) {
        log::setQuiet(true);
        e.setContentDir(PAWPRINT_SOURCE_DIR "/content");
        Random::seed(1);
        // Colliders are set up on inactive objects and then switched on, as the loader does.
        auto box = [](const char* name, const Vec3& at, const Vec3& size) {
            SceneObject* o = createObject(name);
            o->setActive(false);
            o->setStatic(true);
            o->transform().setPosition(at);
            o->add<BoxCollider>()->size = size;
            o->setActive(true);
        };
        box("Ground", Vec3(0, -0.5f, 0), Vec3(120, 1, 120));
        for (const auto& r : layout().rocks) box("Rock", r.center, r.size);
        for (int i = 0; i < (bodies ? n : 0); ++i) {
            SceneObject* o = createObject("Body");
            o->setActive(false);
            o->transform().setPosition(layout().starts[std::size_t(i)] + Vec3(0, 0.05f, 0));
            auto* c = o->add<CharacterController>();
            c->center = Vec3(0, 0.6f, 0);
            c->radius = 0.4f;
            c->height = 1.2f;
            // The agents keep the creatures apart; bodies meet the ground and the rocks only.
            c->detectCollisions = false;
            o->setActive(true);
            capsules.push_back(c);
        }
        e.service<NavMeshService>().rebuild();
    }
    // The creature's body follows where its agent stands.
    void moveBody(int i, const Vec3& agentAt) {
        CharacterController* c = capsules[std::size_t(i)];
        const Vec3 p = c->transform().position();
        c->move(Vec3(agentAt.x - p.x, -0.2f, agentAt.z - p.z));
    }
    // What is within reach of it.
    void look(int i) {
        const Vec3 p = capsules[std::size_t(i)]->transform().position();
        e.service<PhysicsWorld>().overlapSphere(p + Vec3(0, 0.6f, 0), kReach, kAllLayers, found);
        benchmark::DoNotOptimize(found.size());
    }
};

// ---- the engine's frame ---------------------------------------------------------------------

struct DogWalk : Component {
    long frame = 0;
    Transform* camera = nullptr;
    void update() override {
        const Vec3 p = dogAt(++frame);
        transform().setPosition(p);
        camera->setPosition(p + Vec3(0, 8, -14));
    }
};

// The game's creatures, as content makes them: per 300, 40 wolves and 30 jaguars hunting the
// dog, 30 boars, 100 rabbits, 40 sheep, 40 goats and 20 clan companions (scripts/make-crowd-field
// lays out the same kinds).
struct CreatureKind {
    const char* name;
    int per300;
    bool hunts;
};
const CreatureKind kCreatures[] = {
    {"enemy_wolf", 40, true}, {"enemy_jaguar", 30, true}, {"enemy_boar", 30, false}, {"prey_rabbit", 100, false},
    {"herd_sheep", 40, false}, {"herd_goat", 40, false}, {"companion_clan", 20, false},
};

// The kind of creature i of n: the shares of 300, the last kind taking what rounding leaves.
int creatureOf(int i, int n) {
    int upTo = 0;
    for (int k = 0; k < int(std::size(kCreatures)) - 1; ++k) {
        upTo += kCreatures[k].per300 * n / 300;
        if (i < upTo) return k;
    }
    return int(std::size(kCreatures)) - 1;
}

struct GameSide {
    Field field;
    GameSide(int n) : field(n, false) {
        std::string error;
        SceneObject* cam = createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->add<Camera>();
        SceneObject* dog = createObject("Dog");
        dog->setActive(false);
        dog->setTag("Player");
        dog->add<DogWalk>()->camera = &cam->transform();
        auto* body = dog->add<CharacterController>();
        body->center = Vec3(0, 0.6f, 0);
        body->radius = 0.4f;
        body->height = 1.2f;
        dog->setActive(true);
        std::vector<Asset<ObjectTemplate>> templates;
        for (const CreatureKind& k : kCreatures) {
            templates.push_back(loadAsset<ObjectTemplate>(k.name, error));
            if (!templates.back()) std::fprintf(stderr, "crowd_bench: template %s: %s\n", k.name, error.c_str());
        }
        std::mt19937 turn(5);
        for (int i = 0; i < n; ++i) {
            const int k = creatureOf(i, n);
            const Quat facing = glm::angleAxis(std::uniform_real_distribution<float>(0, 6.2831853f)(turn), Vec3(0, 1, 0));
            SceneObject* o = instantiate(templates[std::size_t(k)], layout().starts[std::size_t(i)], facing);
            if (o && kCreatures[k].hunts)
                if (auto* ai = o->get<AIsetC>()) ai->Agressive = true;
        }
        const int warm = bench::smoke() ? 30 : kWarmUpFrames;
        for (int f = 0; f < warm; ++f) field.e.frame(kDt);
    }
};

// ---- the naive floor ------------------------------------------------------------------------

struct FloorSide {
    Field field;
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd{dtAllocCrowd(), &dtFreeCrowd};
    NavMesh* mesh = nullptr;
    std::mt19937 rng{9};
    long frame = 0;
    struct Walker {
        int kind;
        Vec3 home;
        bool walking = false, busy = false;
        float timer = 0, repath = 0;
    };
    std::vector<Walker> walkers;
    dtCrowdAgentParams params{};

    float draw(Vec2 r) { return std::uniform_real_distribution<float>(std::min(r.x, r.y), std::max(r.x, r.y))(rng); }

    explicit FloorSide(int n) : field(n, true) {
        mesh = field.e.service<NavMeshService>().mesh();
        crowd->init(n, 0.5f, mesh->detour());
        crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
        // What a NavAgent hands the crowd, every agent at the library's default avoidance.
        params.radius = 0.45f;
        params.height = 2.0f;
        params.maxAcceleration = 8.0f;
        params.collisionQueryRange = params.radius * 12;
        params.pathOptimizationRange = params.radius * 30;
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                             DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        params.separationWeight = 2.0f;
        for (int i = 0; i < n; ++i) {
            Vec3 at;
            mesh->findNearest(layout().starts[std::size_t(i)], mesh->queryExtents(), at);
            params.maxSpeed = kKinds[kindOf(i, n)].walkSpeed;
            crowd->addAgent(&at.x, &params);
            walkers.push_back({kindOf(i, n), at});
            walkers.back().timer = draw({0, kKinds[walkers.back().kind].idle.y});
        }
        const int warm = bench::smoke() ? 30 : kWarmUpFrames;
        for (int f = 0; f < warm; ++f) step();
    }
    void send(int i, const Vec3& to, float speed) {
        Vec3 p;
        std::uint32_t ref = 0;
        if (!mesh->findNearest(to, mesh->queryExtents(), p, &ref)) return;
        dtCrowdAgentParams q = crowd->getAgent(i)->params;
        q.maxSpeed = speed;
        crowd->updateAgentParameters(i, &q);
        crowd->requestMoveTarget(i, ref, &p.x);
    }
    // The kind's walking pattern on a bare crowd agent.
    void walk(int i, const Vec3& dog) {
        Walker& w = walkers[std::size_t(i)];
        const Kind& k = kKinds[w.kind];
        const dtCrowdAgent* ag = crowd->getAgent(i);
        const Vec3 here(ag->npos[0], ag->npos[1], ag->npos[2]);
        const float toDog = glm::length(Vec2(here.x - dog.x, here.z - dog.z));
        bool busy = false;
        switch (k.pattern) {
            case Pattern::Chase: busy = toDog <= k.notice || (w.busy && toDog <= k.notice + 5); break;
            case Pattern::Follow: busy = true; break;
            case Pattern::Graze: busy = toDog <= k.fleeRadius || (w.busy && w.repath > 0); break;
            case Pattern::Wander: break;
        }
        if (busy) {
            w.repath -= kDt;
            if (!w.busy || w.repath <= 0) {
                w.repath = 0.5f;
                if (k.pattern == Pattern::Graze) {
                    Vec3 away = here - dog;
                    away.y = 0;
                    away = glm::normalize(away + Vec3(1e-4f, 0, 0)) * k.fleeDistance;
                    send(i, here + away, k.runSpeed);
                    w.repath = std::max(0.5f, k.fleeDistance / k.runSpeed);
                } else if (toDog > k.keep) {
                    send(i, dog, (k.pattern == Pattern::Chase || toDog > 2 * k.keep) ? k.runSpeed : k.walkSpeed);
                } else {
                    crowd->resetMoveTarget(i);
                }
            }
            // The stopping distance of the agent.
            if (k.keep > 0 && toDog <= k.keep && ag->targetState == DT_CROWDAGENT_TARGET_VALID) crowd->resetMoveTarget(i);
        } else if (w.busy) {
            crowd->resetMoveTarget(i);
            w.walking = false;
            w.timer = draw(k.idle);
        } else if ((w.timer -= kDt) <= 0) {
            if (!w.walking) {
                const float angle = std::uniform_real_distribution<float>(0, 6.2831853f)(rng);
                const float reach = k.wanderRadius * std::sqrt(std::uniform_real_distribution<float>(0, 1)(rng));
                send(i, w.home + Vec3(std::cos(angle) * reach, 0, std::sin(angle) * reach), k.walkSpeed);
                w.walking = true;
                w.timer = draw(k.move);
            } else {
                crowd->resetMoveTarget(i);
                w.walking = false;
                w.timer = draw(k.idle);
            }
        }
        w.busy = busy;
    }
    void step() {
        const Vec3 dog = dogAt(++frame);
        const int n = int(walkers.size());
        for (int i = 0; i < n; ++i) walk(i, dog);
        crowd->update(kDt, nullptr);
        for (int i = 0; i < n; ++i) {
            const float* p = crowd->getAgent(i)->npos;
            field.moveBody(i, Vec3(p[0], p[1], p[2]));
            field.look(i);
        }
    }
};

// One world per side and size, built once (the warm-up is long).
template <class Side>
std::map<int, std::unique_ptr<Side>>& sides() {
    static std::map<int, std::unique_ptr<Side>> all;
    return all;
}
template <class Side>
Side& side(int n) {
    auto& s = sides<Side>()[n];
    if (!s) s = std::make_unique<Side>(n);
    return *s;
}

void BM_CrowdGameFrame(benchmark::State& state) {
    GameSide& g = side<GameSide>(int(state.range(0)));
    Engine::Scope scope(g.field.e);
    for (auto _ : state) g.field.e.frame(kDt);
    const auto& c = g.field.e.service<NavMeshService>().detailCounts();
    state.counters["full"] = c.full;
    state.counters["reduced"] = c.reduced;
    state.counters["distant"] = c.distant;
    state.counters["parked"] = c.parked;
}

void BM_CrowdNaiveFloor(benchmark::State& state) {
    FloorSide& f = side<FloorSide>(int(state.range(0)));
    Engine::Scope scope(f.field.e);
    for (auto _ : state) f.step();
}

}  // namespace

int main(int argc, char** argv) {
    // Cache files go to a private directory, never the user's data.
    auto dir = std::filesystem::temp_directory_path() / ("pawprint-bench-" + std::to_string(::getpid()));
    DataDir::set(dir);
    // Both sides run the same stretch of their world: the same frames after the same warm-up.
    const int frames = bench::smoke() ? 3 : kMeasuredFrames;
    const int sizes[] = {100, 300, 500};
    for (int n : sizes) {
        benchmark::RegisterBenchmark("BM_CrowdGameFrame", BM_CrowdGameFrame)->Arg(n)->Iterations(frames)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_CrowdNaiveFloor", BM_CrowdNaiveFloor)->Arg(n)->Iterations(frames)->Unit(benchmark::kMicrosecond);
    }
    std::vector<bench::Ratio> ratios;
    for (int n : sizes) {
        const std::string tail = "/" + std::to_string(n) + "/iterations:" + std::to_string(frames);
        ratios.push_back({"BM_CrowdGameFrame" + tail, "BM_CrowdNaiveFloor" + tail, 0.6});
    }
    int rc = pw::bench::runWithRatios(argc, argv, ratios);
    // The worlds go before the program's statics do (routines of the creatures end with them).
    for (auto& [n, g] : sides<GameSide>()) {
        Engine::Scope scope(g->field.e);
        g->field.e.frame(kDt);  // removals due
    }
    sides<GameSide>().clear();
    sides<FloorSide>().clear();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
