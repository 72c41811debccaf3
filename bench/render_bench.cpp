// The renderer's crowd: 300 animated creature models of up to 10 parts on a terrain. Measures
// the front end's own CPU work per frame (turning the scene into instanced batches, no GL) against
// the simulation's time per frame for the same scene, and reports the 3D draw calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench_ratio.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"

using namespace pw;

namespace {

// Game code stand-in: walks each creature round a small circle and tells its animator how fast,
// as a motor would.
struct CircleWalker : Component {
    float phase = 0, speed = 1;
    Vec3 centre{0};
    Animator* animator = nullptr;
    void start() override {
        centre = transform().position();
        animator = get<Animator>();
    }
    void update() override {
        phase += Time::deltaTime() * speed * 0.5f;
        transform().setPosition(centre + Vec3(std::sin(phase), 0, std::cos(phase)) * 1.5f);
        transform().setEulerAngles(Vec3(0, phase * kRad2Deg + 90, 0));
        if (animator) {
            animator->setFloat("vertical", speed);
            animator->setBool("isRunning", speed > 1.5f);
        }
    }
};

struct Crowd {
    Engine engine;
    bool loaded = false;
    Crowd() {
        engine.setContentDir(PAWPRINT_SOURCE_DIR "/content");
        loaded = engine.loadSceneNow("RenderCrowd");
        if (!loaded) return;
        // As in a window: the models are posed every frame.
        engine.service<RenderWorld>().setPosing(true);
        // Walkers use the dog's controller, whose gait follows the speed they report.
        std::string error;
        auto dogController = loadAsset<AnimatorController>("dog", error);
        int i = 0;
        for (MeshRenderer* r : engine.findObjectsOfType<MeshRenderer>()) {
            if (!r->model.def || (i++ % 2)) continue;
            if (auto* a = r->get<Animator>()) a->controller = dogController;
            auto* w = r->object().add<CircleWalker>();
            w->speed = (i % 4 == 1) ? 2.5f : 1.0f;
        }
        for (int f = 0; f < 5; ++f) engine.frame(1.0f / 60);
    }
};

Crowd& crowd() {
    static Crowd c;
    return c;
}

void BM_CrowdSimulationFrame(benchmark::State& state) {
    Crowd& c = crowd();
    if (!c.loaded) return state.SkipWithError("RenderCrowd does not load");
    for (auto _ : state) c.engine.frame(1.0f / 60);
}
BENCHMARK(BM_CrowdSimulationFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdFrontEndDrawList(benchmark::State& state) {
    Crowd& c = crowd();
    if (!c.loaded) return state.SkipWithError("RenderCrowd does not load");
    RenderWorld& world = c.engine.service<RenderWorld>();
    DrawList list;
    for (auto _ : state) {
        world.buildDrawList(list, 16.0f / 9.0f);
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["draw_calls_3d"] = double(list.drawCallCount());
    state.counters["instances"] = double(list.instanceCount());
    state.counters["renderers"] = double(list.renderers);
    state.counters["culled"] = double(list.culled);
}
BENCHMARK(BM_CrowdFrontEndDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return pw::bench::runWithRatios(argc, argv, {{"BM_CrowdFrontEndDrawList", "BM_CrowdSimulationFrame", 1.0}});
}
