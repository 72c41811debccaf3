// The navigation mesh of a 500 x 500 unit height field with 200 box obstacles: building it with
// Recast against loading it back from its cache file (hashing the geometry for the key, reading
// and checking the file, handing the tiles to Detour), in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include <unistd.h>

#include "bench_ratio.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_cache.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

// Generates one rolling terrain with boxes and times two ways of getting a navigation mesh from
// it. Both benchmarks share the single static terrain, so their times compare like with like. The
// load benchmark writes its own cache file before its timed loop and so does not depend on the
// build benchmark having run. main sets the data directory before the benchmarks ask for any cache
// path.
struct Terrain {
    std::vector<float> verts;
    std::vector<int> tris;
    NavBuildSettings settings;
    std::filesystem::path cacheFile;
    std::uint64_t key = 0;

    int vertex(float x, float y, float z) {
        verts.insert(verts.end(), {x, y, z});
        return int(verts.size() / 3) - 1;
    }
    static float height(float x, float z) {
        return 3.0f * std::sin(x / 37.0f) * std::cos(z / 29.0f) + 1.5f * std::sin((x + z) / 13.0f);
    }
    // `size` units square in 1-unit cells, and `boxes` boxes standing on it.
    Terrain(int size, int boxes) {
        const int n = size + 1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) vertex(float(i), height(float(i), float(j)), float(j));
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                // Vertices lie in rows along x, so b is one step in x and c one row on in z. With
                // size 500 a row holds 501 vertices, and cell i = 0, j = 1 has corners 501, 502,
                // 1002 and 1003.
                const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
                tris.insert(tris.end(), {a, c, b, b, c, d});  // (v1 - v0) x (v2 - v0) up
            }
        std::mt19937 rng(3);
        // The upper limit leaves room for the widest box: at size 500 a corner starts below 488
        // and ends below 496, still on the terrain.
        std::uniform_real_distribution<float> pos(5, float(size) - 12), extent(2, 8), tall(2, 5);
        for (int k = 0; k < boxes; ++k) {
            const float x0 = pos(rng), z0 = pos(rng), x1 = x0 + extent(rng), z1 = z0 + extent(rng);
            // The sides start 4 below the ground at the first corner, so no gap opens on a slope:
            // the height changes by at most about 3.3 across an 8 by 8 box.
            const float y0 = height(x0, z0) - 4, y1 = height(x0, z0) + tall(rng);
            const int base = int(verts.size() / 3);
            for (int c = 0; c < 8; ++c) vertex(c & 1 ? x1 : x0, c & 4 ? y1 : y0, c & 2 ? z1 : z0);
            // Corner c: bit 0 = +x, bit 1 = +z, bit 2 = top; faces wound outward.
            const int faces[6][4] = {{4, 6, 7, 5}, {0, 1, 3, 2}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (auto& f : faces)
                tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
        }
        // Taken once all the geometry is in place; anything added later would leave the key
        // describing a different mesh.
        key = NavMeshCache::key(verts, tris, settings);
        cacheFile = NavMeshCache::pathFor(key);
    }
};

Terrain& terrain() {
    static Terrain t = bench::smoke() ? Terrain(100, 20) : Terrain(500, 200);
    return t;
}

void BM_NavMeshBuild(benchmark::State& state) {
    Terrain& t = terrain();
    for (auto _ : state) {
        std::string error;
        auto mesh = NavMesh::create(NavMeshBuilder::build(t.verts, t.tris, t.settings, &error), t.settings, &error);
        if (!mesh) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["tiles"] = mesh->tileCount();
        state.counters["polys"] = mesh->polyCount();
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

void BM_NavMeshCacheLoad(benchmark::State& state) {
    Terrain& t = terrain();
    {
        // Setup outside the timing. The library may call this function several times while it
        // settles on an iteration count, and the build is repeated on each call.
        std::string error;
        NavMeshData data = NavMeshBuilder::build(t.verts, t.tris, t.settings, &error);
        std::filesystem::create_directories(t.cacheFile.parent_path());
        if (data.empty() || !writeFileAtomic(t.cacheFile, NavMeshCache::serialize(data, t.key), &error)) {
            state.SkipWithError("no cache file");
            return;
        }
        state.counters["fileMB"] = double(std::filesystem::file_size(t.cacheFile)) / 1e6;
    }
    for (auto _ : state) {
        std::string why;
        // Hashed again inside the loop although t.key holds the same value, because the hash is
        // part of the cost of a cached load.
        const std::uint64_t key = NavMeshCache::key(t.verts, t.tris, t.settings);
        auto data = NavMeshCache::load(NavMeshCache::pathFor(key), key, why);
        auto mesh = data ? NavMesh::create(std::move(*data), t.settings, &why) : nullptr;
        if (!mesh) {
            state.SkipWithError(why.c_str());
            break;
        }
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_NavMeshCacheLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto dir = std::filesystem::temp_directory_path() / ("pawprint-bench-" + std::to_string(::getpid()));
    DataDir::set(dir);
    int rc = pw::bench::runWithRatios(argc, argv, {{"BM_NavMeshBuild", "BM_NavMeshCacheLoad", 100, true}});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
