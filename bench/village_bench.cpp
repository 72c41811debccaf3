// The village as it is played: the world's scene with its quest manager, HUD, minimap and
// spawners live, the herding quest of two sheep under way, and creatures of the village's own
// templates round the dog: per 300, 40 wolves and 30 jaguars hunting it, 30 boars, 100 rabbits,
// 40 sheep, 40 goats and 20 clan companions. The dog holds the bite button (a fight and a herd
// at once) and cannot die, so the run never stops at a revive panel.
//
// Printed, each against its baseline measured in the same run:
// - the simulation's CPU time per frame against the 60 Hz frame (16.67 ms; target at most 0.08)
//   and against the naive library floor for the same creatures in the same world (bench/
//   naive_floor.h; target at most 0.6), at 100, 300, 1,000 and 2,000 creatures (the last is the
//   stress scene); the worst frame of the run against its median (at most 2);
// - loading the world (scene, templates, navigation mesh from its cache, UI) against nlohmann-json
//   alone parsing the same scene and template files plus reading the model files they name and
//   dtNavMesh::init with the cached tiles (target at most 2), and against 100 ms;
// - cold start of the game to the first frame of the main menu, against 0.3 s;
// - spawning 100 enemies from templates in one frame, against 1 ms;
// - resident size in play against 200 MB, and after some minutes of play against after the first
//   minute (target at most 1.10; PAWPRINT_BENCH_MINUTES minutes, 10 by default, 0 for none).
#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_ratio.h"
#include "creatures/ai_set_c.h"
#include "game/stored_keys.h"
#include "naive_floor.h"
#include "platform/core/engine.h"
#include "platform/core/frame_timing.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/nav/nav_mesh_cache.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/storage/paths.h"
#include "player/status_c.h"

extern char** environ;

using namespace pw;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kWarmUpFrames = 600;      // 10 s: the hunters have come, the herds have fled
constexpr int kMeasuredFrames = 1200;   // then 20 s measured
constexpr double kFrameBudgetNs = 1e9 / 60;
const fs::path kContent = PAWPRINT_SOURCE_DIR "/content";

std::size_t residentBytes() {
    std::ifstream in("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// ---- the creatures --------------------------------------------------------------------------

struct CreatureKind {
    const char* name;
    int per300;
    bool hunts;
    bench::Pattern floor;
};
const CreatureKind kCreatures[] = {
    {"village_wolf", 40, true, bench::Pattern::Chase},   {"enemy_jaguar", 30, true, bench::Pattern::Chase},
    {"village_boar", 30, false, bench::Pattern::Chase},  {"prey_rabbit", 100, false, bench::Pattern::Wander},
    {"village_sheep", 40, false, bench::Pattern::Graze}, {"village_goat", 40, false, bench::Pattern::Graze},
    {"companion_clan", 20, false, bench::Pattern::Follow},
};

int creatureOf(int i, int n) {
    int upTo = 0;
    for (int k = 0; k < int(std::size(kCreatures)) - 1; ++k) {
        upTo += kCreatures[k].per300 * n / 300;
        if (i < upTo) return k;
    }
    return int(std::size(kCreatures)) - 1;
}

// The village with its herding quest under way (level 2: two sheep), the instruction confirmed.
void loadVillage(Engine& e) {
    e.setContentDir(kContent);
    keys::CurrentLevel.set(2);
    std::vector<std::string> errors;
    if (!e.loadSceneNow("GamePlay", &errors)) {
        for (auto& err : errors) std::fprintf(stderr, "village_bench: %s\n", err.c_str());
        std::exit(1);
    }
}

// Where the creatures start: on the mesh in a square round the dog (40 m across for 300, wider
// for more so the density stays), at least 5 m from it; the same points for both sides.
std::vector<Vec3> starts(Engine& e, const Vec3& dog, int n) {
    NavMesh* mesh = e.service<NavMeshService>().mesh();
    const float half = 20.0f * std::sqrt(std::max(1.0f, float(n) / 300.0f));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> off(-half, half);
    std::vector<Vec3> out;
    for (int tries = 0; int(out.size()) < n && tries < n * 100; ++tries) {
        const Vec3 want = dog + Vec3(off(rng), 0, off(rng));
        Vec3 at;
        if (!mesh || !mesh->findNearest(want, Vec3(1, 4, 1), at)) continue;
        if (glm::length(Vec2(at.x - dog.x, at.z - dog.z)) < 5) continue;
        out.push_back(at);
    }
    return out;
}

std::vector<Asset<ObjectTemplate>> creatureTemplates() {
    std::vector<Asset<ObjectTemplate>> out;
    for (const CreatureKind& k : kCreatures) {
        std::string error;
        out.push_back(loadAsset<ObjectTemplate>(k.name, error));
        if (!out.back()) std::fprintf(stderr, "village_bench: template %s: %s\n", k.name, error.c_str());
    }
    return out;
}

Vec3 dogPosition(Engine& e) {
    SceneObject* dog = e.findWithTag("Player");
    return dog ? dog->transform().position() : Vec3(0);
}

struct VillageSide {
    Engine e;
    std::vector<Vec3> at;
    explicit VillageSide(int n) {
        Engine::Scope scope(e);
        Random::seed(7);
        loadVillage(e);
        InputService& input = e.service<InputService>();
        for (int f = 0; f < 30; ++f) e.frame(kDt);
        std::string why;
        if (!input.pressButtonObject(e.find("HUD/InstructionPanel/OkBtn"), &why))
            std::fprintf(stderr, "village_bench: the quest's instruction: %s\n", why.c_str());
        for (int f = 0; f < 18; ++f) e.frame(kDt);
        if (SceneObject* dog = e.findWithTag("Player"))
            if (auto* status = dog->get<StatusC>()) status->immortal = true;
        input.holdButton("Fire1", 1e6f, &why);
        at = starts(e, dogPosition(e), n);
        auto templates = creatureTemplates();
        std::mt19937 turn(5);
        for (int i = 0; i < int(at.size()); ++i) {
            const int k = creatureOf(i, n);
            const Quat facing = glm::angleAxis(std::uniform_real_distribution<float>(0, 6.2831853f)(turn), Vec3(0, 1, 0));
            SceneObject* o = instantiate(templates[std::size_t(k)], at[std::size_t(i)], facing);
            if (o && kCreatures[k].hunts)
                if (auto* ai = o->get<AIsetC>()) ai->Agressive = true;
        }
        const int warm = bench::smoke() ? 30 : kWarmUpFrames;
        for (int f = 0; f < warm; ++f) e.frame(kDt);
    }
};

// The same world and creature starts, driven by the naive floor instead of the game.
struct FloorSide {
    Engine e;
    Vec3 dog;
    std::unique_ptr<bench::NaiveFloor> floor;
    explicit FloorSide(const VillageSide& game, int n) {
        Engine::Scope scope(e);
        Random::seed(7);
        loadVillage(e);
        dog = dogPosition(const_cast<Engine&>(game.e));
        std::vector<bench::Pattern> patterns;
        for (int i = 0; i < int(game.at.size()); ++i) patterns.push_back(kCreatures[creatureOf(i, n)].floor);
        floor = std::make_unique<bench::NaiveFloor>(e, game.at, patterns, kDt);
        const int warm = bench::smoke() ? 30 : kWarmUpFrames;
        for (int f = 0; f < warm; ++f) floor->step(dog);
    }
};

std::map<int, std::unique_ptr<VillageSide>>& villages() {
    static std::map<int, std::unique_ptr<VillageSide>> all;
    return all;
}
VillageSide& village(int n) {
    auto& v = villages()[n];
    if (!v) v = std::make_unique<VillageSide>(n);
    return *v;
}
std::map<int, std::unique_ptr<FloorSide>>& floors() {
    static std::map<int, std::unique_ptr<FloorSide>> all;
    return all;
}

// ---- frame budget ---------------------------------------------------------------------------

void BM_VillageFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    VillageSide& v = village(n);
    Engine::Scope scope(v.e);
    std::vector<FrameSample> samples;
    std::vector<double> cpuMs;  // the thread's own CPU time: what the machine's other loads leave out
    for (auto _ : state) {
        const double c0 = threadCpuMs();
        v.e.frame(kDt);
        cpuMs.push_back(threadCpuMs() - c0);
        samples.push_back(v.e.timings().last());
    }
    const FrameTimings::Summary s = FrameTimings::summarise(samples);
    state.counters["creatures"] = double(v.at.size());
    state.counters["objects"] = double(v.e.objectCount());
    state.counters["timeScale"] = v.e.time().timeScale;
    state.counters["median_ms"] = s.medianFrameMs;
    state.counters["worst_ms"] = s.worstFrameMs;
    for (std::size_t i = 0; i < kSubsystemCount - 1; ++i) state.counters[std::string(subsystemKey(Subsystem(i))) + "_ms"] = s.meanMs[i];
    // Where the slowest frames went, for the profile notes: the measured frame's index and its
    // split, slowest first.
    std::vector<std::size_t> order(samples.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::size_t shown = std::min<std::size_t>(3, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [&](std::size_t a, std::size_t b) { return samples[a].frameMs > samples[b].frameMs; });
    for (std::size_t k = 0; k < shown; ++k) {
        const FrameSample& w = samples[order[k]];
        std::string split;
        for (std::size_t i = 0; i < kSubsystemCount - 1; ++i) {
            char part[48];
            std::snprintf(part, sizeof part, "%s%s %.3f", i ? ", " : "", subsystemName(Subsystem(i)), double(w.ms[i]));
            split += part;
        }
        std::printf("BM_VillageFrame/%d slow frame %zu: %.3f ms (median %.3f): %s\n", n, order[k], double(w.frameMs),
                    double(s.medianFrameMs), split.c_str());
    }
    if (std::getenv("PAWPRINT_BENCH_FRAMES"))
        for (std::size_t i = 0; i < samples.size(); ++i)
            std::printf("frame %zu %.3f physics %.3f nav %.3f anim %.3f game %.3f ui %.3f\n", i, double(samples[i].frameMs),
                        double(samples[i].ms[0]), double(samples[i].ms[1]), double(samples[i].ms[2]), double(samples[i].ms[3]),
                        double(samples[i].ms[4]));
    if (s.medianFrameMs > 0)
        bench::reportRatio("BM_VillageFrame/" + std::to_string(n) + " worst frame", "median frame",
                           double(s.worstFrameMs / s.medianFrameMs), 2.0);
    if (!cpuMs.empty()) {
        std::sort(cpuMs.begin(), cpuMs.end());
        const double median = cpuMs[cpuMs.size() / 2];
        if (median > 0)
            bench::reportRatio("BM_VillageFrame/" + std::to_string(n) + " worst frame CPU", "median frame CPU", cpuMs.back() / median, 2.0);
    }
}

void BM_VillageNaiveFloor(benchmark::State& state) {
    const int n = int(state.range(0));
    VillageSide& v = village(n);
    auto& f = floors()[n];
    if (!f) f = std::make_unique<FloorSide>(v, n);
    Engine::Scope scope(f->e);
    for (auto _ : state) f->floor->step(f->dog);
}

// ---- load -----------------------------------------------------------------------------------

// Scene and template files the village reads, and the model files they name.
struct VillageFiles {
    std::vector<fs::path> json, models;
    VillageFiles() {
        std::set<std::string> templates, models_;
        std::vector<fs::path> todo{kContent / "scenes" / "GamePlay.json"};
        std::set<fs::path> seen;
        while (!todo.empty()) {
            fs::path file = todo.back();
            todo.pop_back();
            if (!seen.insert(file).second || !fs::exists(file)) continue;
            json.push_back(file);
            auto text = readFile(file);
            if (!text) continue;
            auto doc = nlohmann::json::parse(*text, nullptr, false, true);
            // Every string that names a template file or a model.
            std::vector<const nlohmann::json*> stack{&doc};
            while (!stack.empty()) {
                const nlohmann::json* j = stack.back();
                stack.pop_back();
                if (j->is_object()) {
                    for (auto it = j->begin(); it != j->end(); ++it) {
                        if (it.value().is_string()) {
                            const std::string& v = it.value().get_ref<const std::string&>();
                            if (it.key() == "model" && fs::exists(kContent / "models" / (v + ".glb"))) models_.insert(v);
                            else if (fs::exists(kContent / "templates" / (v + ".json"))) todo.push_back(kContent / "templates" / (v + ".json"));
                        } else {
                            stack.push_back(&it.value());
                        }
                    }
                } else if (j->is_array()) {
                    for (const auto& e : *j) {
                        if (e.is_string() && fs::exists(kContent / "templates" / (e.get<std::string>() + ".json")))
                            todo.push_back(kContent / "templates" / (e.get<std::string>() + ".json"));
                        else if (!e.is_string()) stack.push_back(&e);
                    }
                }
            }
        }
        for (const auto& m : models_) models.push_back(kContent / "models" / (m + ".glb"));
    }
};

void BM_LoadVillage(benchmark::State& state) {
    {
        Engine warm;  // the first load writes the navigation cache the others read
        loadVillage(warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Engine>();
        e->setContentDir(kContent);
        keys::CurrentLevel.set(2);
        state.ResumeTiming();
        std::vector<std::string> errors;
        if (!e->loadSceneNow("GamePlay", &errors)) {
            state.SkipWithError("the village does not load");
            break;
        }
        state.PauseTiming();
        state.counters["cacheLoads"] = e->service<NavMeshService>().stats().cacheLoads;
        e.reset();
        state.ResumeTiming();
    }
}

void BM_LoadVillageFloor(benchmark::State& state) {
    static const VillageFiles files;
    // The cached tiles, read back once outside the timing; the floor hands copies to Detour.
    fs::path cacheFile;
    NavMeshData data;
    {
        Engine e;
        loadVillage(e);
        cacheFile = e.service<NavMeshService>().stats().lastCacheFile;
        std::string why;
        auto bytes = readFile(cacheFile);
        // The key is the file's own: read it from the header (magic 8 bytes, version, tile count, key).
        std::uint64_t key = 0;
        if (bytes && bytes->size() >= 24) std::memcpy(&key, bytes->data() + 16, sizeof key);
        auto loaded = NavMeshCache::load(cacheFile, key, why);
        if (!loaded) {
            state.SkipWithError(("no navigation cache: " + why).c_str());
            return;
        }
        data = std::move(*loaded);
    }
    state.counters["jsonFiles"] = double(files.json.size());
    state.counters["modelFiles"] = double(files.models.size());
    for (auto _ : state) {
        for (const fs::path& f : files.json) {
            auto text = readFile(f);
            auto doc = nlohmann::json::parse(*text, nullptr, false, true);
            benchmark::DoNotOptimize(doc);
        }
        for (const fs::path& f : files.models) {
            auto bytes = readFile(f);
            benchmark::DoNotOptimize(bytes);
        }
        auto cache = readFile(cacheFile);
        benchmark::DoNotOptimize(cache);
        dtNavMesh* mesh = dtAllocNavMesh();
        dtNavMeshParams params{};
        std::copy(data.origin, data.origin + 3, params.orig);
        params.tileWidth = data.tileWidth;
        params.tileHeight = data.tileHeight;
        params.maxTiles = data.maxTiles;
        params.maxPolys = data.maxPolys;
        mesh->init(&params);
        for (std::size_t t = 0; t < data.tiles.size(); ++t) {
            auto* copy = static_cast<unsigned char*>(dtAlloc(int(data.tiles[t].size), DT_ALLOC_PERM));
            std::memcpy(copy, data.tileData(t), data.tiles[t].size);
            mesh->addTile(copy, int(data.tiles[t].size), DT_TILE_FREE_DATA, 0, nullptr);
        }
        dtFreeNavMesh(mesh);
    }
}

// ---- cold start and spawning ----------------------------------------------------------------

void BM_ColdStartMainMenu(benchmark::State& state) {
    const std::string data = (fs::temp_directory_path() / ("pawprint-bench-start-" + std::to_string(::getpid()))).string();
    std::vector<std::string> args = {PAWPRINT_EXE_PATH, "--headless", "--scene", "MainMenu", "--frames", "1",
                                     "--data-dir", data, "--content", kContent.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The game's log goes nowhere.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the game");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not run");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::error_code ec;
    fs::remove_all(data, ec);
}

void BM_Spawn100Enemies(benchmark::State& state) {
    VillageSide& v = village(100);
    Engine::Scope scope(v.e);
    std::string error;
    auto wolf = loadAsset<ObjectTemplate>("village_wolf", error);
    const Vec3 dog = dogPosition(v.e);
    std::vector<SceneObject*> made;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            made.push_back(instantiate(wolf, dog + Vec3(float(i % 10) * 1.5f - 7, 0, 12 + float(i / 10) * 1.5f), Quat(1, 0, 0, 0)));
        state.PauseTiming();
        for (SceneObject* o : made) v.e.destroy(o);
        made.clear();
        v.e.frame(kDt);  // their removal
        state.ResumeTiming();
    }
}

// ---- memory ---------------------------------------------------------------------------------

// The village at 300 in play, then long play: resident size after the first minute and after
// the rest. Runs before the timed benchmarks, with nothing else built yet.
void measureMemory() {
    const std::size_t before = residentBytes();
    auto own = std::make_unique<VillageSide>(300);  // its own world: the timed ones start fresh
    VillageSide& v = *own;
    Engine::Scope scope(v.e);
    const int perMinute = 3600;
    // PAWPRINT_BENCH_MINUTES=0 leaves the long play out (profiling runs); otherwise at least 2.
    const char* asked = std::getenv("PAWPRINT_BENCH_MINUTES");
    int minutes = asked ? std::atoi(asked) : 10;
    if (bench::smoke()) minutes = 0;
    else if (minutes != 0) minutes = std::max(2, minutes);
    const double inPlay = double(residentBytes()) / (1024.0 * 1024.0);
    std::printf("village in play, 300 creatures: resident %.1f MB (%.1f MB before the world)\n", inPlay,
                double(before) / (1024.0 * 1024.0));
    bench::reportRatio("resident size in play", "200 MB", inPlay / 200.0, 1.0);
    if (minutes == 0) return;
    for (int f = 0; f < perMinute - kWarmUpFrames; ++f) v.e.frame(kDt);
    const double firstMinute = double(residentBytes());
    const auto t0 = std::chrono::steady_clock::now();
    for (int m = 1; m < minutes; ++m) {
        for (int f = 0; f < perMinute; ++f) v.e.frame(kDt);
        std::printf("  after %d min of play: resident %.1f MB, %zu objects\n", m + 1, double(residentBytes()) / (1024.0 * 1024.0),
                    v.e.objectCount());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double after = double(residentBytes());
    std::printf("long play: %d simulated minutes at 300 creatures in %.1f s (%.1fx real time); resident %.1f MB after 1 min, %.1f MB after %d\n",
                minutes, wall, double(minutes - 1) * 60.0 / wall, firstMinute / (1024.0 * 1024.0), after / (1024.0 * 1024.0), minutes);
    bench::reportRatio("resident after " + std::to_string(minutes) + " min", "after 1 min", after / firstMinute, 1.10);
    v.e.frame(kDt);  // removals due
}

}  // namespace

int main(int argc, char** argv) {
    // Caches and stores go to a private directory, never the user's data.
    auto dir = fs::temp_directory_path() / ("pawprint-bench-" + std::to_string(::getpid()));
    DataDir::set(dir);
    log::setQuiet(true);
    measureMemory();
    const int frames = bench::smoke() ? 3 : kMeasuredFrames;
    std::vector<int> sizes = {100, 300, 1000, 2000};
    if (bench::smoke()) sizes = {100};
    for (int n : sizes) {
        benchmark::RegisterBenchmark("BM_VillageFrame", BM_VillageFrame)->Arg(n)->Iterations(frames)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_VillageNaiveFloor", BM_VillageNaiveFloor)->Arg(n)->Iterations(frames)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_LoadVillage", BM_LoadVillage)->Unit(benchmark::kMillisecond)->Iterations(bench::smoke() ? 1 : 20);
    benchmark::RegisterBenchmark("BM_LoadVillageFloor", BM_LoadVillageFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::smoke() ? 1 : 20);
    benchmark::RegisterBenchmark("BM_ColdStartMainMenu", BM_ColdStartMainMenu)->Unit(benchmark::kMillisecond)->Iterations(bench::smoke() ? 1 : 10);
    benchmark::RegisterBenchmark("BM_Spawn100Enemies", BM_Spawn100Enemies)->Unit(benchmark::kMicrosecond)->Iterations(bench::smoke() ? 1 : 50);
    std::vector<bench::Ratio> ratios;
    for (int n : sizes) {
        const std::string tail = "/" + std::to_string(n) + "/iterations:" + std::to_string(frames);
        ratios.push_back({"BM_VillageFrame" + tail, "16.67 ms frame", 0.08, false, kFrameBudgetNs});
        ratios.push_back({"BM_VillageFrame" + tail, "BM_VillageNaiveFloor" + tail, 0.6});
    }
    const std::string loadTail = std::string("/iterations:") + (bench::smoke() ? "1" : "20");
    ratios.push_back({"BM_LoadVillage" + loadTail, "BM_LoadVillageFloor" + loadTail, 2.0});
    ratios.push_back({"BM_LoadVillage" + loadTail, "100 ms", 1.0, false, 100e6});
    ratios.push_back({std::string("BM_ColdStartMainMenu/iterations:") + (bench::smoke() ? "1" : "10"), "0.3 s", 1.0, false, 300e6});
    ratios.push_back({std::string("BM_Spawn100Enemies/iterations:") + (bench::smoke() ? "1" : "50"), "1 ms", 1.0, false, 1e6});
    int rc = bench::runWithRatios(argc, argv, ratios);
    // The worlds go before the program's statics do.
    floors().clear();
    villages().clear();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}
