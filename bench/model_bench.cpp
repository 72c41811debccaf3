// Model files: 300 skinned, animated creatures (23 joints, about 1,900 triangles, every joint
// keyed, half of them cross-fading) posed per frame (clip sampling, blending, node and skinning
// matrices), against the same crowd drawn with the built-in part models posed procedurally;
// the draw calls of the crowd; and loading a world's model files (through the model cache, and
// parsed as before it) against reading the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_ratio.h"
#include "fixtures/glb_builder.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_cache.h"
#include "platform/render/render_world.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

constexpr int kCreatures = 300;

const char* kMachine = R"({
  "parameters": [{"name": "speed", "type": "Float"}],
  "layers": [{"name": "Base", "defaultState": "idle", "states": [
      {"name": "idle", "length": 2, "loop": true},
      {"name": "walk", "length": 1, "loop": true},
      {"name": "run", "length": 0.6, "loop": true}]}]})";

std::vector<std::uint8_t> creatureFile() {
    return test::packGlb(test::skinnedCreature({{"idle", 2.0f, 0, 10, nullptr}, {"walk", 1.0f, -20, 20, nullptr},
                                                {"run", 0.6f, -30, 30, nullptr}},
                                               {17, 7, true}));
}

struct Crowd {
    Engine engine;
    RenderWorld& world = engine.service<RenderWorld>();
    explicit Crowd(bool files) {
        std::string error;
        const auto bytes = creatureFile();
        engine.service<AssetCache>().put<ModelAsset>("bench_creature",
                                                     readModel(bytes.data(), bytes.size(), "bench_creature.glb", error));
        std::vector<LoadError> errors;
        auto c = AnimatorController::fromJson(Json::parse(kMachine), "bench.json", "bench", errors);
        engine.service<AssetCache>().put<AnimatorController>("bench", c);
        Asset<AnimatorController> controller("bench", c);
        createObject("Cam")->setTag("MainCamera");
        world.setPosing(true);
        for (int i = 0; i < kCreatures; ++i) {
            SceneObject* o = createObject("Creature");
            o->transform().setPosition(Vec3(float(i % 20) - 10, 0, 8 + float(i / 20)));
            auto* a = o->add<Animator>();
            a->controller = controller;
            auto* r = o->add<MeshRenderer>();
            r->setModel(files ? "bench_creature" : "dog");
            // Half of them stay in a long cross-fade, so every frame blends two clips for them.
            if (i % 2) a->crossFade(i % 4 == 1 ? "walk" : "run", 1000.0f);
            else a->play(i % 3 ? "walk" : "idle");
        }
        for (int f = 0; f < 3; ++f) engine.frame(1.0f / 60);
    }
};

void BM_PoseSkinned300(benchmark::State& state) {
    Crowd crowd(true);
    for (auto _ : state) crowd.world.animate(1.0f / 60);
    DrawList list;
    crowd.world.buildDrawList(list, 16.0f / 9.0f);
    state.counters["drawCalls"] = list.drawCallCount();
}
BENCHMARK(BM_PoseSkinned300)->Unit(benchmark::kMicrosecond);

// Baseline: the same crowd with the built-in part models, posed by their procedural motion.
void BM_PosePrimitives300(benchmark::State& state) {
    Crowd crowd(false);
    for (auto _ : state) crowd.world.animate(1.0f / 60);
}
BENCHMARK(BM_PosePrimitives300)->Unit(benchmark::kMicrosecond);

// A world's models: every model file of the game's content, loaded the way the game loads them
// (through the model cache, whose entries live in a data directory of the benchmark's own and are
// written before timing), against parsing them without the cache and against the baseline: the
// raw read of the same .glb bytes.
struct WorldModels {
    std::vector<std::filesystem::path> files;
    std::filesystem::path dataDir;
    std::size_t bytes = 0;
    WorldModels() {
        const char* env = std::getenv("PAWPRINT_CONTENT");
        const std::filesystem::path content = env && *env ? std::filesystem::path(env) : PAWPRINT_SOURCE_CONTENT;
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(content / "models", ec))
            if (f.path().extension() == ".glb") files.push_back(f.path());
        std::sort(files.begin(), files.end());
        dataDir = std::filesystem::temp_directory_path() / ("pw_model_bench_" + std::to_string(::getpid()));
        DataDir::set(dataDir);
        for (const auto& f : files) {
            bytes += std::filesystem::file_size(f, ec);
            std::string error;
            ModelCache::Outcome outcome;
            loadModelCached(f, error, &outcome);
            if (outcome == ModelCache::Outcome::Uncached) std::fprintf(stderr, "model_bench: %s not cached: %s\n", f.c_str(), error.c_str());
        }
    }
    ~WorldModels() {
        DataDir::set({});
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
};

void BM_LoadWorldModelsCached(benchmark::State& state) {
    WorldModels world;
    std::string error;
    for (auto _ : state)
        for (const auto& f : world.files) benchmark::DoNotOptimize(loadModelCached(f, error));
    state.counters["files"] = double(world.files.size());
    state.counters["MB"] = double(world.bytes) / 1e6;
}
BENCHMARK(BM_LoadWorldModelsCached)->Unit(benchmark::kMicrosecond);

// Before the cache: every load parses the file.
void BM_ParseWorldModels(benchmark::State& state) {
    WorldModels world;
    std::string error;
    for (auto _ : state)
        for (const auto& f : world.files) benchmark::DoNotOptimize(loadModelFile(f, error));
}
BENCHMARK(BM_ParseWorldModels)->Unit(benchmark::kMicrosecond);

// Baseline: reading the same files' bytes, as the load itself reads them.
void BM_ReadWorldModelBytes(benchmark::State& state) {
    WorldModels world;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::string error;
    for (auto _ : state)
        for (const auto& f : world.files) {
            readWholeFile(f, kMaxModelFileBytes, bytes, size, error);
            benchmark::DoNotOptimize(bytes.get());
        }
}
BENCHMARK(BM_ReadWorldModelBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pw::bench::CollectingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The load goal: the cached load at most twice the raw read, with the parse (before the
    // cache) beside it; all three measured in this run.
    const auto read = rep.timeNs.find("BM_ReadWorldModelBytes"), cached = rep.timeNs.find("BM_LoadWorldModelsCached"),
               parsed = rep.timeNs.find("BM_ParseWorldModels");
    if (read != rep.timeNs.end() && read->second > 0) {
        std::printf("\nloading the world's models, against the raw read of their .glb bytes (%.0f us):\n", read->second / 1e3);
        if (parsed != rep.timeNs.end())
            std::printf("  before (parsed): %.0f us, %.2f times\n", parsed->second / 1e3, parsed->second / read->second);
        if (cached != rep.timeNs.end()) {
            const double ratio = cached->second / read->second;
            std::printf("  after (cached):  %.0f us, %.2f times (goal <= 2.00) %s\n", cached->second / 1e3, ratio,
                        ratio <= 2.0 ? "met" : "NOT MET");
        }
    }
    benchmark::Shutdown();
    const int rc = 0;
    // The crowd's absolute goals, measured once more outside the benchmark loop, with the
    // built-in part models' posing of the same crowd beside them.
    const int frames = pw::bench::smoke() ? 5 : 200;
    auto perFrame = [frames](Crowd& crowd) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) crowd.world.animate(1.0f / 60);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    };
    Crowd parts(false);
    const double partsMs = perFrame(parts);
    Crowd crowd(true);
    const double ms = perFrame(crowd);
    DrawList list;
    crowd.world.buildDrawList(list, 16.0f / 9.0f);
    std::printf("posing %d skinned creatures: %.3f ms per frame (goal <= 1.5) %s; the built-in part models: %.3f ms "
                "(%.1f times)\n",
                kCreatures, ms, ms <= 1.5 ? "met" : "NOT MET", partsMs, partsMs > 0 ? ms / partsMs : 0.0);
    std::printf("draw calls of the crowd: %d (goal <= 60) %s\n", list.drawCallCount(),
                list.drawCallCount() <= 60 ? "met" : "NOT MET");
    return rc;
}
