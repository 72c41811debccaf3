// Contents: 1. tile data storage  2. Recast pipeline for one tile  3. the tiled build
#include "platform/nav/nav_mesh_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/log.h"

namespace pw {

// ---- 1. Tile data storage -------------------------------------------------------------------

std::size_t NavMeshData::addTile(const unsigned char* data, std::size_t size) {
    // Storage grows in 8-byte words, so each tile starts 8-byte aligned. A tile of 13 bytes takes
    // 2 words, while its entry keeps the true size of 13. Entries hold offsets because the resize
    // may move the storage.
    const std::size_t offset = storage.size() * sizeof(std::uint64_t);
    storage.resize(storage.size() + (size + 7) / 8);
    std::memcpy(reinterpret_cast<unsigned char*>(storage.data()) + offset, data, size);
    tiles.push_back({offset, size});
    return tiles.size() - 1;
}

namespace {

// ---- 2. Recast pipeline for one tile --------------------------------------------------------

// Keeps the first error Recast reports, so a failed build can say why.
class BuildContext : public rcContext {
public:
    // Logging stays on because doLog is how errors are caught; the timers are not needed.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, std::size_t(std::max(0, len)));
    }
};

// Recast objects must go back through Recast's own free functions. These deleters let unique_ptr
// do so on each early return of buildTile.
struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The query filter lets a polygon through only if it has at least one included flag, so a polygon
// with flags 0 could not be walked.
enum : unsigned short { kFlagWalk = 1 };

// Either `data` is set, and whoever collects the result must dtFree it, or `error` is set, or
// neither, which means the tile has nothing to walk on.
struct TileResult {
    unsigned char* data = nullptr;  // dtAlloc'd by Detour
    int size = 0;
    std::string error;
};

// Shared by the worker threads and only read by them. The pointers borrow from the caller of build
// and from its locals, which stay alive until the workers are done.
struct TileJob {
    const NavBuildSettings* settings;
    rcConfig base;
    const float* verts;
    int nverts;
    float tileWorld;  // tile side in world units
    int maxPolysPerTile;
};

// Runs one tile from triangles to Detour data: voxels, walkable spans, regions, contours,
// polygons, height detail. `areas` is scratch space that the calling thread reuses from tile to
// tile.
TileResult buildTile(const TileJob& job, int tx, int ty, const int* tris, int ntris,
                     std::vector<unsigned char>& areas) {
    TileResult out;
    BuildContext ctx;
    rcConfig cfg = job.base;
    const float border = float(cfg.borderSize) * cfg.cs;
    // The tile's box is grown by the border on each side. With tiles of 16 units, a border of 5
    // cells of 0.25 and the grid starting at 0, tile 1 covers 14.75 to 33.25, which is the 74
    // cells set below.
    cfg.bmin[0] = job.base.bmin[0] + float(tx) * job.tileWorld - border;
    cfg.bmin[2] = job.base.bmin[2] + float(ty) * job.tileWorld - border;
    cfg.bmax[0] = job.base.bmin[0] + float(tx + 1) * job.tileWorld + border;
    cfg.bmax[2] = job.base.bmin[2] + float(ty + 1) * job.tileWorld + border;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;

    auto fail = [&](const char* stage) {
        out.error = std::string(stage) + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
        return out;
    };

    std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the height field");
    // Recast only marks the triangles that are flat enough and leaves the others alone, so marks
    // from the previous tile must be cleared first.
    areas.assign(std::size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, job.verts, job.nverts, tris, ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, job.verts, job.nverts, tris, areas.data(), ntris, *solid, cfg.walkableClimb))
        return fail("rasterising triangles failed");
    // This filter makes low obstacles walkable, while the next two take walkable spans away. Run
    // last, it could bring back spans they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("building the compact height field failed");
    // The later stages need only the compact form, so the large voxel grid is released early;
    // several threads may each hold one.
    solid.reset();
    if (chf->spanCount == 0) return out;  // nothing here
    // Pulls the walkable area back from walls by the agent's radius, so that the agent can be
    // treated as a point on the finished mesh.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding the walkable area failed");
    // The region step reads this distance field, so it has to come first.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("building the distance field failed");
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("building regions failed");

    std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("building contours failed");
    if (cset->nconts == 0) return out;

    std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons failed");
    std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("building the detail mesh failed");
    // The detail mesh samples its heights from the compact field, so the field cannot be released
    // before this point.
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0) return out;
    // Recast and Detour index a tile's vertices with 16 bits, and Recast keeps 0xffff to mean "no
    // vertex".
    if (pmesh->nverts >= 0xffff) return fail("too many vertices in one tile (lower tileSize)");
    // A higher polygon number would not fit in the polygon bits of a reference.
    if (pmesh->npolys > job.maxPolysPerTile) return fail("too many polygons in one tile (lower tileSize)");

    for (int i = 0; i < pmesh->npolys; ++i) {
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
        pmesh->flags[i] = kFlagWalk;
    }

    dtNavMeshCreateParams params;
    // The zeroes also mean that the tile has no off-mesh connections.
    std::memset(&params, 0, sizeof params);
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these three in world units, unlike the cell counts in cfg.
    params.walkableHeight = job.settings->agentHeight;
    params.walkableRadius = job.settings->agentRadius;
    params.walkableClimb = job.settings->maxClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    // The polygon mesh's bounds leave out the border, whereas those in cfg include it;
    // neighbouring tiles must meet edge to edge.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return fail("creating Detour tile data failed");
    return out;
}

// The smallest number of bits that can number v things: 1 gives 0, 5 gives 3 and 8 gives 3.
int ceilLog2(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

}  // namespace

// ---- 3. The tiled build ---------------------------------------------------------------------

NavMeshData NavMeshBuilder::build(const std::vector<float>& verts, const std::vector<int>& tris,
                                  const NavBuildSettings& s, std::string* error) {
    // An empty result can mean failure or simply no walkable ground; only the error text tells
    // them apart, which is why it is cleared at the start.
    NavMeshData result;
    auto failWith = [&](std::string why) {
        if (error) *error = std::move(why);
        return NavMeshData{};
    };
    if (error) error->clear();
    if (verts.size() % 3 != 0) return failWith("vertex array length is not a multiple of 3");
    if (tris.size() % 3 != 0) return failWith("index array length is not a multiple of 3");
    // Written as negated comparisons so that a NaN setting is refused as well.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentRadius > 0) || !(s.agentHeight > 0) ||
        !(s.maxClimb >= 0) || !(s.maxSlope >= 0 && s.maxSlope < 90) || s.tileSize < 16 || s.vertsPerPoly < 3 ||
        s.vertsPerPoly > DT_VERTS_PER_POLYGON)
        return failWith("build settings out of range");
    const int nverts = int(verts.size() / 3);
    const int ntris = int(tris.size() / 3);
    if (ntris == 0) return result;
    for (int i : tris)
        if (i < 0 || i >= nverts) return failWith("triangle index " + std::to_string(i) + " out of range");

    // Bounds of the referenced vertices (a bad coordinate would poison the whole grid).
    float bmin[3] = {INFINITY, INFINITY, INFINITY}, bmax[3] = {-INFINITY, -INFINITY, -INFINITY};
    // Walks the indices rather than the vertex array, so a vertex that no triangle uses neither
    // widens the grid nor fails the build.
    for (int i : tris) {
        const float* v = &verts[std::size_t(i) * 3];
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(v[k])) return failWith("vertex " + std::to_string(i) + " is not a finite number");
            bmin[k] = std::min(bmin[k], v[k]);
            bmax[k] = std::max(bmax[k], v[k]);
        }
    }

    rcConfig base;
    std::memset(&base, 0, sizeof base);
    base.cs = s.cellSize;
    base.ch = s.cellHeight;
    base.walkableSlopeAngle = s.maxSlope;
    // Height and radius round up and the climb rounds down, so rounding errs against the agent: a
    // radius of 0.6 with cells of 0.25 becomes 3 cells, and a climb of 0.45 with cells 0.1 high
    // becomes 4.
    base.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
    base.walkableClimb = int(std::floor(s.maxClimb / s.cellHeight));
    base.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    base.maxEdgeLen = int(s.edgeMaxLength / s.cellSize);
    base.maxSimplificationError = s.edgeMaxError;
    // The setting is the side of a square and Recast wants its area: 8 becomes 64 cells.
    base.minRegionArea = int(s.regionMinSize * s.regionMinSize);
    base.mergeRegionArea = int(s.regionMergeSize * s.regionMergeSize);
    base.maxVertsPerPoly = s.vertsPerPoly;
    base.tileSize = s.tileSize;
    // Erosion near a tile's edge depends on walls in the next tile, so the border must cover the
    // agent's radius; the 3 extra cells are padding. The defaults give 2 + 3 = 5 cells.
    base.borderSize = base.walkableRadius + 3;
    base.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
    base.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    // Room above the highest floor for the agent to stand.
    bmax[1] += s.agentHeight;
    rcVcopy(base.bmin, bmin);
    rcVcopy(base.bmax, bmax);

    const float tileWorld = float(s.tileSize) * s.cellSize;
    // A span of 40 units with tiles of 16 needs 3. Geometry with no extent along an axis, such as
    // a wall seen edge-on, still gets one tile.
    const int tilesX = std::max(1, int(std::ceil((bmax[0] - bmin[0]) / tileWorld)));
    const int tilesZ = std::max(1, int(std::ceil((bmax[2] - bmin[2]) / tileWorld)));
    // Widened before multiplying, so that two large counts do not overflow an int ahead of the
    // limit check.
    const long long tileCount = (long long)tilesX * tilesZ;
    // 32-bit polygon references: tile bits + polygon bits <= 22 (Detour keeps 10 salt bits).
    if (tileCount > (1 << 14))
        return failWith("the geometry spans " + std::to_string(tileCount) + " tiles; raise tileSize or cellSize");
    // Five tiles take 3 bits and leave 19 for polygons; the limit of 16384 tiles takes 14 and
    // leaves 8, or 256 polygons per tile.
    const int tileBits = ceilLog2(unsigned(tileCount));
    const int polyBits = 22 - tileBits;

    // Bin the triangles by the tiles (with their borders) that their bounds touch: two passes
    // into one flat list.
    const float border = float(base.borderSize) * s.cellSize;
    auto tileRange = [&](int t, int& x0, int& x1, int& z0, int& z1) {
        float mn[2] = {INFINITY, INFINITY}, mx[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            const float* v = &verts[std::size_t(tris[std::size_t(t) * 3 + k]) * 3];
            mn[0] = std::min(mn[0], v[0]);
            mx[0] = std::max(mx[0], v[0]);
            mn[1] = std::min(mn[1], v[2]);
            mx[1] = std::max(mx[1], v[2]);
        }
        // The clamp matters at the outer edges, where the border reaches past the grid: with 3
        // tiles of 16 units and a border of 1.25, a triangle touching 48 would land in tile 3 and
        // is put back into tile 2.
        x0 = std::clamp(int(std::floor((mn[0] - border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        x1 = std::clamp(int(std::floor((mx[0] + border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        z0 = std::clamp(int(std::floor((mn[1] - border - bmin[2]) / tileWorld)), 0, tilesZ - 1);
        z1 = std::clamp(int(std::floor((mx[1] + border - bmin[2]) / tileWorld)), 0, tilesZ - 1);
    };
    // Counts go one place to the right, so the running sum below turns them into start positions:
    // counts of 2, 0 and 3 become 0, 2, 2, 5, and tile 2 owns entries 2 to 4.
    std::vector<std::size_t> start(std::size_t(tileCount) + 1, 0);
    for (int t = 0; t < ntris; ++t) {
        int x0, x1, z0, z1;
        tileRange(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++start[std::size_t(z) * tilesX + x + 1];
    }
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int> binned(start.back() * 3);
    {
        // A moving write position for each tile, copied so that `start` keeps the boundaries the
        // workers read. Both passes must use the same tileRange, or entries would spill into the
        // next tile.
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (int t = 0; t < ntris; ++t) {
            int x0, x1, z0, z1;
            tileRange(t, x0, x1, z0, z1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    std::size_t at = fill[std::size_t(z) * tilesX + x]++;
                    std::memcpy(&binned[at * 3], &tris[std::size_t(t) * 3], 3 * sizeof(int));
                }
        }
    }

    TileJob job{&s, base, verts.data(), nverts, tileWorld, 1 << polyBits};
    std::vector<TileResult> results(static_cast<std::size_t>(tileCount));
    // Tiles are independent: build them on a few threads; the result does not depend on how many.
    std::atomic<long long> next{0};
    // Each worker claims the next tile number from the atomic counter and writes only to that
    // tile's slot. The results vector already has its full size, so no lock is needed.
    auto worker = [&] {
        std::vector<unsigned char> areas;
        for (long long i; (i = next.fetch_add(1)) < tileCount;) {
            const std::size_t n = start[std::size_t(i) + 1] - start[std::size_t(i)];
            if (n == 0) continue;
            results[std::size_t(i)] = buildTile(job, int(i % tilesX), int(i / tilesX), &binned[start[std::size_t(i)] * 3],
                                                int(n), areas);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
    if (threads <= 1 || tileCount < 4) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < std::min<unsigned>(threads, unsigned(tileCount)); ++t) pool.emplace_back(worker);
        // The results may be read only after all workers have finished, and the workers use locals
        // of this function by reference.
        for (auto& t : pool) t.join();
    }

    std::string firstError;
    // Going through the tiles in order keeps the stored layout and the reported error the same
    // however the threads were scheduled.
    for (std::size_t i = 0; i < results.size(); ++i) {
        TileResult& r = results[i];
        if (!r.error.empty() && firstError.empty())
            firstError = "tile " + std::to_string(i % std::size_t(tilesX)) + "," + std::to_string(i / std::size_t(tilesX)) +
                         ": " + r.error;
        if (r.data && firstError.empty()) result.addTile(r.data, std::size_t(r.size));
        // Freed whether or not the tile was copied, so a failed build does not leak the tiles that
        // succeeded.
        if (r.data) dtFree(r.data);
    }
    if (!firstError.empty()) return failWith(firstError);
    if (result.empty()) return result;

    // Tile 0,0 starts at this corner without its border, matching the positions used in buildTile.
    rcVcopy(result.origin, bmin);
    result.tileWidth = tileWorld;
    result.tileHeight = tileWorld;
    // Detour derives its bit split from these two limits, so both are powers of two: 5 tiles give
    // 8 and 524288.
    result.maxTiles = 1 << tileBits;
    result.maxPolys = 1 << polyBits;
    return result;
}

}  // namespace pw
