// A world's models loaded in a window: every model file of the game's content, loaded as the
// game loads it (the model cache, warm as in a second launch) and put on the GPU by the
// renderer's own upload (images decoded, vertex and index buffers filled), against the baseline:
// the raw read of the same .glb bytes plus the same upload of the same models, already in memory.
// Both sides end with glFinish, and the GPU copies are freed outside the timing. The parse (no
// cache) with the upload is printed beside them. Needs a display (a hidden window); without one
// it says so and skips.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/render/scene_renderer.h"
#include "app/render/texture_cache.h"
#include "bench_ratio.h"
#include "platform/render/model_cache.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
    Window() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("Pawprint model upload", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 180,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) error = SDL_GetError();
        else SDL_GL_MakeCurrent(window, context);
    }
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return context != nullptr; }
};

// The content's model files, with cache entries written in a data directory of the benchmark's
// own before timing, and each model parsed once into memory for the baseline's upload.
struct WorldModels {
    std::vector<std::filesystem::path> files;
    std::vector<std::shared_ptr<ModelAsset>> inMemory;
    std::filesystem::path dataDir;
    std::size_t bytes = 0;
    bool ok = true;
    WorldModels() {
        const char* env = std::getenv("PAWPRINT_CONTENT");
        const std::filesystem::path content = env && *env ? std::filesystem::path(env) : PAWPRINT_SOURCE_CONTENT;
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(content / "models", ec))
            if (f.path().extension() == ".glb") files.push_back(f.path());
        std::sort(files.begin(), files.end());
        dataDir = std::filesystem::temp_directory_path() / ("pw_model_upload_bench_" + std::to_string(::getpid()));
        DataDir::set(dataDir);
        for (const auto& f : files) {
            bytes += std::filesystem::file_size(f, ec);
            std::string error;
            ModelCache::Outcome outcome;
            auto model = loadModelCached(f, error, &outcome);
            if (outcome == ModelCache::Outcome::Uncached)
                std::fprintf(stderr, "model_upload_bench: %s not cached: %s\n", f.c_str(), error.c_str());
            if (!model) {
                std::fprintf(stderr, "model_upload_bench: %s does not load: %s\n", f.c_str(), error.c_str());
                ok = false;
            }
            inMemory.push_back(std::move(model));
        }
        ok = ok && !files.empty();
    }
    ~WorldModels() {
        DataDir::set({});
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
};

// One window, renderer and set of models for the whole run; the renderer goes before the context.
struct Bench {
    Window window;
    gl::TextureCache textures;
    std::unique_ptr<gl::SceneRenderer> renderer;
    std::unique_ptr<WorldModels> world;
    std::string error;
    Bench() {
        if (!window.ok()) {
            error = "no display (" + window.error + ")";
            return;
        }
        renderer = std::make_unique<gl::SceneRenderer>();
        if (!renderer->init(textures, error)) {
            renderer.reset();
            return;
        }
        world = std::make_unique<WorldModels>();
        if (!world->ok) {
            error = "the content's models do not all load";
            return;
        }
        // One pass before timing, so the driver's first-use work is not charged to either side.
        for (const auto& m : world->inMemory) renderer->uploadModel(m);
        glFinish();
        renderer->releaseModels();
        glFinish();
    }
    ~Bench() {
        renderer.reset();
        world.reset();
    }
    bool ok() const { return error.empty(); }
    // Frees the GPU copies outside the timing, so each pass uploads afresh.
    void release(benchmark::State& state) {
        state.PauseTiming();
        renderer->releaseModels();
        glFinish();
        state.ResumeTiming();
    }
};

Bench& session() {
    static Bench b;
    return b;
}

void BM_ReadBytesAndUpload(benchmark::State& state) {
    Bench& b = session();
    if (!b.ok()) return state.SkipWithError(b.error.c_str());
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::string error;
    for (auto _ : state) {
        for (std::size_t i = 0; i < b.world->files.size(); ++i) {
            readWholeFile(b.world->files[i], kMaxModelFileBytes, bytes, size, error);
            benchmark::DoNotOptimize(bytes.get());
            b.renderer->uploadModel(b.world->inMemory[i]);
        }
        glFinish();
        b.release(state);
    }
    state.counters["files"] = double(b.world->files.size());
    state.counters["MB"] = double(b.world->bytes) / 1e6;
}
BENCHMARK(BM_ReadBytesAndUpload)->Unit(benchmark::kMicrosecond);

// The parts of the baseline on their own: the upload of the models in memory, and the read.
void BM_UploadOnly(benchmark::State& state) {
    Bench& b = session();
    if (!b.ok()) return state.SkipWithError(b.error.c_str());
    for (auto _ : state) {
        for (const auto& m : b.world->inMemory) b.renderer->uploadModel(m);
        glFinish();
        b.release(state);
    }
}
BENCHMARK(BM_UploadOnly)->Unit(benchmark::kMicrosecond);

void BM_ReadBytesOnly(benchmark::State& state) {
    Bench& b = session();
    if (!b.ok()) return state.SkipWithError(b.error.c_str());
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::string error;
    for (auto _ : state)
        for (const auto& f : b.world->files) {
            readWholeFile(f, kMaxModelFileBytes, bytes, size, error);
            benchmark::DoNotOptimize(bytes.get());
        }
}
BENCHMARK(BM_ReadBytesOnly)->Unit(benchmark::kMicrosecond);

template <class Load>
void loadAndUpload(benchmark::State& state, Load load) {
    Bench& b = session();
    if (!b.ok()) return state.SkipWithError(b.error.c_str());
    std::vector<std::shared_ptr<ModelAsset>> loaded;
    std::string error;
    for (auto _ : state) {
        for (const auto& f : b.world->files) {
            loaded.push_back(load(f, error));
            if (loaded.back()) b.renderer->uploadModel(loaded.back());
        }
        glFinish();
        b.release(state);
        state.PauseTiming();
        loaded.clear();
        state.ResumeTiming();
    }
}

// The game's load in a window: the model cache hit, then the renderer's upload.
void BM_LoadCachedAndUpload(benchmark::State& state) {
    loadAndUpload(state, [](const std::filesystem::path& f, std::string& error) { return loadModelCached(f, error); });
}
BENCHMARK(BM_LoadCachedAndUpload)->Unit(benchmark::kMicrosecond);

// The cold load: every file parsed (no cache), then uploaded.
void BM_ParseAndUpload(benchmark::State& state) {
    loadAndUpload(state, [](const std::filesystem::path& f, std::string& error) { return loadModelFile(f, error); });
}
BENCHMARK(BM_ParseAndUpload)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!session().ok()) {
        std::printf("model_upload_bench: skipped: %s\n", session().error.c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    pw::bench::CollectingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const auto base = rep.timeNs.find("BM_ReadBytesAndUpload"), cached = rep.timeNs.find("BM_LoadCachedAndUpload"),
               parsed = rep.timeNs.find("BM_ParseAndUpload");
    if (base != rep.timeNs.end() && base->second > 0) {
        std::printf("\nloading the world's %zu models in a window (%s, %s), against the raw read of their .glb bytes plus "
                    "the same GPU upload (%.0f us):\n",
                    session().world->files.size(), SDL_GetCurrentVideoDriver(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    base->second / 1e3);
        const auto upload = rep.timeNs.find("BM_UploadOnly"), read = rep.timeNs.find("BM_ReadBytesOnly");
        if (upload != rep.timeNs.end() && read != rep.timeNs.end())
            std::printf("  (of which the upload alone %.0f us, the read alone %.0f us)\n", upload->second / 1e3,
                        read->second / 1e3);
        if (parsed != rep.timeNs.end())
            std::printf("  cold (parsed, no cache) + upload:        %.0f us, %.2f times\n", parsed->second / 1e3,
                        parsed->second / base->second);
        if (cached != rep.timeNs.end()) {
            const double ratio = cached->second / base->second;
            std::printf("  warm cache (second launch) + upload:     %.0f us, %.2f times (goal <= 2.00) %s\n",
                        cached->second / 1e3, ratio, ratio <= 2.0 ? "met" : "NOT MET");
            std::printf("ratio BM_LoadCachedAndUpload / BM_ReadBytesAndUpload = %.3f (target <= 2.00) %s\n", ratio,
                        ratio <= 2.0 ? "met" : "NOT MET");
        }
    }
    benchmark::Shutdown();
    return 0;
}
