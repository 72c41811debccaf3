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
// per creature called directly (bench/naive_floor.h, shared with the village benchmark).
// Ratios for 100, 300 and 500 creatures; the target (at 300) is at most 0.6.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "bench_ratio.h"
#include "naive_floor.h"
#include "creatures/ai_set_c.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/core/loader.h"
#include "platform/storage/paths.h"
#include "platform/ui/camera.h"

using namespace pw;

namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kHalf = 20;       // creatures start in [-20, 20] x [-20, 20] round the dog
constexpr int kWarmUpFrames = 600;  // 10 s: the hostiles have gathered, the herd has fled
constexpr int kMeasuredFrames = 1200;  // then 20 s measured

// ---- the creatures and the field ------------------------------------------------------------

// The floor's walking patterns (bench/naive_floor.h), one per kind: 100 hostile (chase), 100 prey
// (wander), 80 herding (graze and flee), 20 companions (follow) per 300.
bench::Pattern floorPattern(int i, int n) {
    const int hostile = n / 3, prey = n / 3, herd = n * 80 / 300;
    if (i < hostile) return bench::Pattern::Chase;
    if (i < hostile + prey) return bench::Pattern::Wander;
    if (i < hostile + prey + herd) return bench::Pattern::Graze;
    return bench::Pattern::Follow;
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

// The field and rocks both sides use: the physics world and the mesh built from it.
struct Field {
    Engine e;
    Field() {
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
        e.service<NavMeshService>().rebuild();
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
    explicit GameSide(int n) {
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
    std::unique_ptr<bench::NaiveFloor> floor;
    long frame = 0;
    explicit FloorSide(int n) {
        const std::vector<Vec3> starts(layout().starts.begin(), layout().starts.begin() + n);
        std::vector<bench::Pattern> patterns;
        for (int i = 0; i < n; ++i) patterns.push_back(floorPattern(i, n));
        floor = std::make_unique<bench::NaiveFloor>(field.e, starts, patterns, kDt);
        const int warm = bench::smoke() ? 30 : kWarmUpFrames;
        for (int f = 0; f < warm; ++f) step();
    }
    void step() { floor->step(dogAt(++frame)); }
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
