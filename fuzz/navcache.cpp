// Navigation cache files. A mutated file almost never matches its checksum, so each input is
// tried twice: as it is, and resealed (payload size and checksum set to match its bytes), which
// takes it past the checksum to the layout checks and, when those pass, to Detour and a few
// queries on the mesh it makes.
#include "fuzz_targets.h"
#include "scratch.h"

#include <DetourNavMesh.h>

#include <cstring>

#include "platform/nav/nav_hash.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_cache.h"
#include "platform/nav_test_scene.h"

namespace pw::fuzz::navcache {

namespace {

// The cache header's layout (nav_mesh_cache.h): magic, version, tile count, key, payload size,
// payload checksum, reserved; 48 bytes. The checksum's seed is the cache's own, held to the files
// NavMeshCache::serialize writes by the regression test.
constexpr std::size_t kHeaderSize = 48, kKeyAt = 16, kPayloadSizeAt = 24, kChecksumAt = 32;
constexpr std::uint64_t kChecksumSeed = 0x3c6ef372fe94f82bull;

void useMesh(NavMeshData data) {
    // Query points from the first tile's own bounds, in Detour's axes and mirrored, since the
    // mesh's queries take the game's axes.
    Vec3 lo(0), hi(0);
    if (!data.tiles.empty()) {
        dtMeshHeader h;
        std::memcpy(&h, data.tileData(0), sizeof h);
        lo = Vec3(h.bmin[0], h.bmin[1], h.bmin[2]);
        hi = Vec3(h.bmax[0], h.bmax[1], h.bmax[2]);
    }
    std::string error;
    std::unique_ptr<NavMesh> mesh = NavMesh::create(std::move(data), NavBuildSettings{}, &error);
    if (!mesh) return;
    const Vec3 mid = (lo + hi) * 0.5f;
    const Vec3 points[] = {mid, Vec3(mid.x, mid.y, -mid.z), lo, hi, Vec3(lo.x, hi.y, -hi.z)};
    NavHit hit;
    NavPath path;
    for (const Vec3& p : points) {
        mesh->samplePosition(p, 10.0f, hit);
        mesh->calculatePath(points[0], p, path);
        mesh->raycast(points[1], p, hit);
    }
}

void tryFile(const std::string& bytes) {
    const std::filesystem::path file = writeBytes(scratchDir() / "navcache" / "fuzz.navmesh",
                                  reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The key the file claims: the caller always knows the key it wants, and a forged file can
    // carry it.
    std::uint64_t key = 0;
    if (bytes.size() >= kKeyAt + 8) std::memcpy(&key, bytes.data() + kKeyAt, 8);
    std::string reason;
    if (std::optional<NavMeshData> data = NavMeshCache::load(file, key, reason)) useMesh(std::move(*data));
}

}  // namespace

bool reseal(std::string& file) {
    if (file.size() < kHeaderSize) return false;
    const std::uint64_t payload = file.size() - kHeaderSize;
    std::memcpy(file.data() + kPayloadSizeAt, &payload, 8);
    NavHash h(kChecksumSeed);
    h.bytes(file.data() + kHeaderSize, payload);
    const std::uint64_t sum = h.digest();
    std::memcpy(file.data() + kChecksumAt, &sum, 8);
    return true;
}

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tryFile(bytes);
    std::string sealed = bytes;
    if (reseal(sealed) && sealed != bytes) tryFile(sealed);
    return 0;
}

std::vector<std::string> generatedSeeds() {
    std::vector<std::string> out;
    auto add = [&](const navtest::Soup& soup, const NavBuildSettings& settings) {
        NavMeshData data = NavMeshBuilder::build(soup.verts, soup.tris, settings);
        if (!data.empty()) out.push_back(NavMeshCache::serialize(data, NavMeshCache::key(soup.verts, soup.tris, settings)));
    };
    NavBuildSettings settings;
    add(navtest::wallAndIsland(), settings);  // one tile per 16 units: several tiles
    navtest::Soup small;
    small.floor(-3, -3, 3, 3);
    small.box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    settings.tileSize = 16;
    settings.vertsPerPoly = 3;
    add(small, settings);
    return out;
}

}  // namespace pw::fuzz::navcache
