// The navigation mesh: build from triangles, nearest-point queries, paths, ray casts, and the
// cache file (reused, and rebuilt when damaged).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <cstring>

#include <DetourNavMesh.h>

#include "nav_test_scene.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh_cache.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

// Each test gets a fresh engine and a mesh that SetUp has just built from the wall-and-island
// scene, with its cache file already on disk. The tests lean on that start: one build counted, no
// cache loads, and nav.stats().lastCacheFile naming a file they can read, damage or reuse.
class NavMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // Without this a file from an earlier test or run could be loaded instead of built, and
        // the build counts the tests start from would be off. The error code overload keeps a
        // missing folder from throwing.
        std::filesystem::remove_all(DataDir::file("navmesh"), ec);
        scene = navtest::wallAndIsland();
        ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, settings));
    }
    // Must stay above nav: members are initialised in the order they are declared, and nav is a
    // reference fetched from this engine.
    Engine e;
    NavMeshService& nav = e.service<NavMeshService>();
    NavBuildSettings settings;
    navtest::Soup scene;
};

TEST_F(NavMeshTest, BuildsTilesOverTheFloorAndIsland) {
    ASSERT_TRUE(nav.hasMesh());
    EXPECT_GT(nav.mesh()->tileCount(), 1);  // 60 units wide at 16 units per tile
    EXPECT_GT(nav.mesh()->polyCount(), 4);
    // One build, not a cache load, because SetUp cleared the folder first.
    EXPECT_EQ(nav.stats().builds, 1);
}

TEST_F(NavMeshTest, SamplePositionFindsOnlyWithinTheRadius) {
    struct Case {
        const char* what;
        Vec3 p;
        float radius;
        bool found;
        Vec3 expect;  // when found (x, z within a cell; y on the floor)
    };
    // The mesh border lies one agent radius inside the floor's edge at x = 20. A query at x = 21
    // is therefore 1 + agentRadius away from it, which has to fit in that case's radius of 2,
    // while from x = 23 even the bare floor edge is 3 away.
    const float edge = 20 - settings.agentRadius;  // the floor's border, kept clear by the radius
    // The radius limits the full 3D distance, so a point 1.5 above the floor needs a radius above
    // 1.5. The point between floor and island is about 7 from the floor's corner at (20, 20), well
    // beyond its radius of 3. A zero or negative radius and a NaN coordinate must give a plain
    // miss, while an infinite radius is a valid request.
    const Case cases[] = {
        {"on the floor", {5, 0, 5}, 1, true, {5, 0, 5}},
        {"above the floor", {5, 1.5f, 5}, 2, true, {5, 0, 5}},
        {"past the edge, in reach", {21, 0, 3}, 2, true, {edge, 0, 3}},
        {"past the edge, out of reach", {23, 0, 3}, 2, false, {}},
        {"inside the wall", {0, 1, 0}, 1.5f, true, {-0.75f, 0, 0}},
        {"between floor and island", {25, 0, 25}, 3, false, {}},
        {"far below", {5, -10, 5}, 5, false, {}},
        {"zero radius off the mesh", {5, 0.5f, 5}, 0, false, {}},
        {"negative radius", {5, 0, 5}, -1, false, {}},
        {"not a number", {NAN, 0, 0}, 5, false, {}},
        {"infinite radius", {5, 3, 5}, INFINITY, true, {5, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavHit hit;
        // A value no case expects, so a miss that leaves the output untouched is caught by the
        // zero check below.
        hit.position = Vec3(99);
        EXPECT_EQ(nav.samplePosition(c.p, c.radius, hit), c.found);
        EXPECT_EQ(hit.hit, c.found);
        if (c.found) {
            // Compared without sign because the point in the middle of the wall is equally far
            // from both faces: -0.75 and 0.75 are both right answers. The slack of one and a half
            // cells is there because the mesh border follows the voxel grid, not the exact edge.
            EXPECT_NEAR(std::abs(hit.position.x), std::abs(c.expect.x), settings.cellSize * 1.5f);
            EXPECT_NEAR(hit.position.z, c.expect.z, settings.cellSize * 1.5f);
            EXPECT_NEAR(hit.position.y, c.expect.y, 0.3f);
            EXPECT_NEAR(hit.distance, glm::length(hit.position - c.p), 1e-3f);
            EXPECT_LE(hit.distance, c.radius);
        } else {
            EXPECT_EQ(hit.position, Vec3(0));  // nothing half-written
        }
    }
}

TEST_F(NavMeshTest, PathsAroundTheWallToTheIslandAndOffTheMesh) {
    NavPath path;
    // Around the wall: the straight line is blocked, the path turns at one of its ends.
    ASSERT_EQ(nav.calculatePath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Complete);
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    // Start, at least one turn at the wall's end, and the goal.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -10, 0.3f);
    EXPECT_NEAR(path.corners.back().x, 10, 0.3f);
    // The shortest way round a wall of no thickness ending at z = 8 or -8 is two legs of sqrt(10 *
    // 10 + 8 * 8), about 12.8 each. The real path also keeps clear of the wall, so it must be
    // longer than 25.6.
    EXPECT_GT(path.length(), 2 * std::sqrt(10.0f * 10 + 8 * 8));
    // A corner has to be clear of the wall in at least one axis. The limits lie a quarter unit
    // outside the wall's own half sizes of 0.25 and 8, less than the full clearance, which leaves
    // room for voxel rounding.
    for (const Vec3& c : path.corners) EXPECT_TRUE(std::abs(c.x) > 0.5f || std::abs(c.z) > 8.25f) << c.x << "," << c.z;

    // To the island: only partly, ending on the main floor at the point nearest the island.
    ASSERT_EQ(nav.calculatePath({-10, 0, 0}, {35, 0, 35}, path), NavPathStatus::Partial);
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_LE(path.corners.back().x, 20.0f);
    EXPECT_LE(path.corners.back().z, 20.0f);
    // Together with the upper limits this puts the end in the floor's corner facing the island, so
    // a path that merely stops somewhere along the way fails.
    EXPECT_GT(path.corners.back().x, 15.0f);
    EXPECT_GT(path.corners.back().z, 15.0f);

    // Either end off the mesh: invalid, no corners.
    const std::pair<Vec3, Vec3> off[] = {{{-10, 0, 0}, {100, 0, 100}}, {{100, 0, 100}, {-10, 0, 0}},
                                         {{-10, 0, 0}, {25, 0, 25}}, {{-10, 0, 0}, {NAN, 0, 0}}};
    for (auto& [from, to] : off) {
        // Filled with stale corners first, so the check proves that a failed query clears a path
        // object that is being reused.
        path.corners.assign(3, Vec3(1));
        EXPECT_EQ(nav.calculatePath(from, to, path), NavPathStatus::Invalid);
        EXPECT_TRUE(path.corners.empty());
    }
}

TEST_F(NavMeshTest, RaycastStopsAtTheWall) {
    NavHit hit;
    ASSERT_TRUE(nav.raycast({-10, 0, 0}, {10, 0, 0}, hit));
    // A true result means the way is blocked. The ray stops where the mesh ends, one agent radius
    // before the wall's face at x = -0.25, not at the face itself.
    EXPECT_NEAR(hit.position.x, -0.25f - settings.agentRadius, settings.cellSize * 1.5f);
    // The normal points back towards the side the ray came from.
    EXPECT_NEAR(hit.normal.x, -1, 0.05f);
    EXPECT_FALSE(nav.raycast({-10, 0, -12}, {10, 0, -12}, hit));  // past the wall's end
    // A start off the mesh counts as blocked at once, with the hit at the start point, so a caller
    // that moves to the hit position stays where it is.
    EXPECT_TRUE(nav.raycast({100, 0, 0}, {0, 0, 0}, hit));      // starts off the mesh
    EXPECT_EQ(hit.position, Vec3(100, 0, 0));
}

TEST_F(NavMeshTest, TheCacheIsReusedForTheSameGeometryAndSettings) {
    const auto file = nav.stats().lastCacheFile;
    ASSERT_TRUE(std::filesystem::exists(file));
    // Cleared so that the message looked for below can come only from the second build.
    log::clear();
    ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, settings));
    EXPECT_EQ(nav.stats().builds, 1);
    EXPECT_EQ(nav.stats().cacheLoads, 1);
    EXPECT_TRUE(log::contains("loaded mesh from cache"));
    NavPath path;
    // The mesh read from the file has to answer queries as well, not just load.
    EXPECT_EQ(nav.calculatePath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Complete);

    // Other settings or other geometry: another key, another file, a new build.
    NavBuildSettings wider = settings;
    wider.agentRadius = 1.0f;
    ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, wider));
    EXPECT_EQ(nav.stats().builds, 2);
    EXPECT_NE(nav.stats().lastCacheFile, file);
    NavHit hit;
    ASSERT_TRUE(nav.samplePosition({21, 0, 3}, 3, hit));
    // With a radius of 1 the border moves in to 20 - 1 = 19, which is 2 from the query point and
    // so within its radius of 3.
    EXPECT_NEAR(hit.position.x, 19.0f, settings.cellSize * 1.5f);  // the wider agent keeps farther off
    scene.box({5, 0, 5}, {6, 2, 6});
    // Back to the first settings, whose file is still on disk: only the added box can make the key
    // differ here, so a third build shows that the geometry is part of it.
    ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, settings));
    EXPECT_EQ(nav.stats().builds, 3);
}

std::string readAll(const std::filesystem::path& p) { return *readFile(p); }

// Binary mode keeps the bytes as given, and truncation stops the tail of a longer old file from
// surviving. The stream is a temporary, so the file is closed before the next statement reads it.
void writeAll(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(NavMeshTest, ADamagedCacheIsRebuiltAndReplaced) {
    const auto file = nav.stats().lastCacheFile;
    const std::string good = readAll(file);
    const std::uint64_t key = NavMeshCache::key(scene.verts, scene.tris, settings);
    // A file that passes every check of its own but that Detour refuses: one tile twice.
    std::string twice;
    {
        std::string why;
        auto data = NavMeshCache::load(file, key, why);
        ASSERT_TRUE(data) << why;
        // Copied out first, so that addTile is not handed a pointer into the very data it is
        // adding to.
        std::vector<unsigned char> first(data->tileData(0), data->tileData(0) + data->tiles[0].size);
        data->addTile(first.data(), first.size());
        twice = NavMeshCache::serialize(*data, key);
    }
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string badMagic = good, flipped = good, grown = good + "extra";
    badMagic[0] = 'X';
    // An XOR with a non-zero value is sure to change the byte, while the file keeps its length, so
    // the size check cannot be what refuses it.
    flipped[good.size() / 2] ^= 0x5a;
    const Damage damages[] = {
        {"bad magic", badMagic},
        {"truncated", good.substr(0, good.size() - 100)},
        {"empty", ""},
        {"wrong size", grown},
        {"checksum mismatch", flipped},
        {"refused by Detour", twice},
    };
    int builds = nav.stats().builds;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        writeAll(file, d.bytes);
        log::clear();
        ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, settings));
        // Exactly one build per damaged file: the count starts at the one from SetUp and goes up
        // by one each round.
        EXPECT_EQ(nav.stats().builds, ++builds);
        EXPECT_TRUE(log::contains("damaged navigation cache"));
        // Replaced by a good file (the build is repeatable, so byte for byte the first one).
        EXPECT_EQ(readAll(file), good);
        NavPath path;
        EXPECT_EQ(nav.calculatePath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Complete);
    }
    // Equal to the number of damages, so the build in SetUp, which found no file at all, is not
    // counted as a rejection.
    EXPECT_EQ(nav.stats().cacheRejected, int(std::size(damages)));
    // No temporary file is left behind.
    int files = 0;
    // Adds one for each regular file. SetUp emptied the folder and all rounds share one key, so a
    // single file must remain.
    for (auto& entry : std::filesystem::directory_iterator(file.parent_path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Files forged to pass the checksum (it catches damage, not forgery), each changing what Detour
// follows by index. Every one is refused with its reason and the mesh is rebuilt. Each forgery
// is also kept in tests/fixtures/regressions/nav_cache (written by this test when
// PAWPRINT_WRITE_NAV_FORGERIES names a folder), which the next test reads.
TEST_F(NavMeshTest, AForgedCacheThatPassesTheChecksumIsRefusedAndRebuilt) {
    const auto file = nav.stats().lastCacheFile;
    const std::string good = readAll(file);
    const std::uint64_t key = NavMeshCache::key(scene.verts, scene.tris, settings);
    std::string why;
    auto data = NavMeshCache::load(file, key, why);
    ASSERT_TRUE(data) << why;
    const std::size_t tileAt = data->tiles[0].offset;
    const dtMeshHeader h0 = *reinterpret_cast<const dtMeshHeader*>(data->tileData(0));
    // These make sure the forgeries below have something to spoil. More than one polygon is needed
    // because the last forgery lowers the allowed number to 1, which a tile of one polygon would
    // still satisfy.
    ASSERT_GT(h0.polyCount, 1);
    ASSERT_GT(h0.bvNodeCount, 0);
    ASSERT_GT(h0.detailTriCount, 0);

    // The parts of tile 0 in the file, in Detour's layout.
    auto a4 = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    // Each offset is built on the one before, in the order header, vertices, polygons, links,
    // detail meshes, detail vertices, detail triangles, tree nodes. A wrong size in one step would
    // send all later forgeries to the wrong bytes. The 12 is three floats per vertex, the 4 four
    // bytes per detail triangle.
    const std::size_t vertsAt = tileAt + a4(sizeof(dtMeshHeader));
    const std::size_t polysAt = vertsAt + a4(12 * std::size_t(h0.vertCount));
    const std::size_t linksAt = polysAt + a4(sizeof(dtPoly) * std::size_t(h0.polyCount));
    const std::size_t detailAt = linksAt + a4(sizeof(dtLink) * std::size_t(h0.maxLinkCount));
    const std::size_t detailTrisAt = detailAt + a4(sizeof(dtPolyDetail) * std::size_t(h0.detailMeshCount)) +
                                     a4(12 * std::size_t(h0.detailVertCount));
    const std::size_t nodesAt = detailTrisAt + a4(4 * std::size_t(h0.detailTriCount));
    // The pointers from these helpers lead into the string passed in and hold only while it is not
    // resized. The forgeries overwrite bytes in place and keep the length.
    auto at = [](std::string& f, std::size_t offset) { return reinterpret_cast<unsigned char*>(f.data()) + offset; };
    auto header = [&](std::string& f) { return reinterpret_cast<dtMeshHeader*>(at(f, tileAt)); };
    auto poly = [&](std::string& f, int i) { return reinterpret_cast<dtPoly*>(at(f, polysAt + sizeof(dtPoly) * i)); };

    struct Forgery {
        const char* name;
        // A part of the message load must give, which shows that the intended check refused the
        // file and not some other one.
        const char* reason;
        std::function<void(std::string&)> forge;
    };
    // Most values sit just past a limit. Vertex indices run from 0 to vertCount - 1, so vertCount
    // itself is the first bad one. Neighbours are stored as index + 1, with 0 for none, so
    // polyCount + 1 is the first missing one. In a tree node a value of zero or more is a polygon
    // index and a negative one a distance to skip ahead; the smallest int is special because it
    // cannot be negated.
    const Forgery forgeries[] = {
        {"poly_255_vertices", "has 255 vertices", [&](std::string& f) { poly(f, 0)->vertCount = 255; }},
        {"poly_one_vertex", "has 1 vertices", [&](std::string& f) { poly(f, 0)->vertCount = 1; }},
        {"poly_missing_vertex", "names a missing vertex",
         [&](std::string& f) { poly(f, 0)->verts[1] = (unsigned short)h0.vertCount; }},
        {"poly_missing_neighbour", "names a missing neighbour",
         [&](std::string& f) { poly(f, 0)->neis[0] = (unsigned short)(h0.polyCount + 1); }},
        {"poly_portal_side_9", "bad portal side", [&](std::string& f) { poly(f, 0)->neis[0] = DT_EXT_LINK | 9; }},
        {"poly_off_mesh_type", "wrong type", [&](std::string& f) { poly(f, 0)->setType(DT_POLYTYPE_OFFMESH_CONNECTION); }},
        {"vertex_nan", "bad vertex coordinates",
         [&](std::string& f) { reinterpret_cast<float*>(at(f, vertsAt))[1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"detail_past_its_vertices", "runs past its arrays",
         [&](std::string& f) { reinterpret_cast<dtPolyDetail*>(at(f, detailAt))->vertBase = unsigned(h0.detailVertCount) + 1; }},
        {"detail_triangle_missing_vertex", "names a missing vertex", [&](std::string& f) { at(f, detailTrisAt)[0] = 250; }},
        {"bv_leaf_past_polygons", "points outside the tile",
         [&](std::string& f) { reinterpret_cast<dtBVNode*>(at(f, nodesAt))->i = h0.polyCount; }},
        {"bv_escape_past_end", "points outside the tile",
         [&](std::string& f) { reinterpret_cast<dtBVNode*>(at(f, nodesAt))->i = -(h0.bvNodeCount + 5); }},
        {"bv_escape_int_min", "points outside the tile",
         [&](std::string& f) { reinterpret_cast<dtBVNode*>(at(f, nodesAt))->i = std::numeric_limits<int>::min(); }},
        {"off_mesh_base_beyond", "off-mesh connections do not match",
         [&](std::string& f) { header(f)->offMeshBase = h0.polyCount + 1; }},
        {"off_mesh_polygon_without_connection", "off-mesh connections do not match",
         [&](std::string& f) { header(f)->offMeshBase = h0.polyCount - 1; }},
        {"bounds_infinite", "bad tile bounds",
         [&](std::string& f) { header(f)->bmax[1] = std::numeric_limits<float>::infinity(); }},
        {"more_polygons_than_allowed", "more polygons than the mesh allows",
         [&](std::string& f) { std::int32_t one = 1; std::memcpy(at(f, 48 + 24), &one, 4); }},  // Params::maxPolys
    };
    const char* keep = std::getenv("PAWPRINT_WRITE_NAV_FORGERIES");
    int builds = nav.stats().builds;
    for (const Forgery& fg : forgeries) {
        SCOPED_TRACE(fg.name);
        // A fresh copy each time, so a file carries one forgery and the reason can be tied to it.
        std::string forged = good;
        fg.forge(forged);
        // Recomputes the checksum over the altered bytes. Without it the file would be refused as
        // damaged before the check under test is reached.
        NavMeshCache::reseal(forged);
        if (keep) writeAll(std::filesystem::path(keep) / (std::string(fg.name) + ".navmesh"), forged);
        writeAll(file, forged);
        // Loaded directly first, because this call hands back the reason. The service is then
        // given the same file to show that it falls back to a build.
        EXPECT_FALSE(NavMeshCache::load(file, key, why));
        EXPECT_NE(why.find(fg.reason), std::string::npos) << why;

        log::clear();
        ASSERT_TRUE(nav.buildFrom(scene.verts, scene.tris, settings));
        EXPECT_EQ(nav.stats().builds, ++builds);
        EXPECT_TRUE(log::contains("damaged navigation cache"));
        // The rebuild also put the good file back, which is why the forged one is written anew in
        // each round.
        EXPECT_EQ(readAll(file), good);
        NavPath path;
        EXPECT_EQ(nav.calculatePath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Complete);
    }
    // The untouched file, resealed, still loads: the checks refuse forgeries, not the builder's output.
    std::string same = good;
    // Resealing unchanged bytes must change nothing, so the refusals above come from the forged
    // fields and not from reseal itself.
    NavMeshCache::reseal(same);
    EXPECT_EQ(same, good);
}

// Every kept regression input: refused with a reason, or (should one ever pass every check)
// handed to Detour and queried without harm.
TEST(NavMeshCacheRegressions, EveryKeptInputIsRefusedOrLoadsSafely) {
    Engine e;
    const auto dir = std::filesystem::path(PAWPRINT_REGRESSIONS_DIR) / "navcache";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".navmesh") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = readAll(entry.path());
        std::uint64_t key = 0;
        // Passing the file's own key keeps it from being refused merely for belonging to another
        // mesh, so the deeper checks get their turn. The key takes bytes 16 to 23, hence the
        // minimum of 24; a shorter file is tried with key 0.
        if (bytes.size() >= 24) std::memcpy(&key, bytes.data() + 16, sizeof key);  // the key the file claims
        std::string why;
        auto data = NavMeshCache::load(entry.path(), key, why);
        if (!data) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        // A refusal by Detour at this point is an accepted outcome too, so there is no else
        // branch.
        if (auto mesh = NavMesh::create(std::move(*data), NavBuildSettings{}, &why)) {
            NavPath path;
            // The result does not matter, as a kept input may hold any geometry. What counts is
            // that the query returns.
            mesh->calculatePath({-10, 0, 0}, {10, 0, 0}, path);
        }
    }
    // Without this an empty folder would let the test pass having checked nothing.
    EXPECT_GT(files, 0) << "no regression inputs in " << dir;
}

TEST(NavMeshBuilderTest, RejectsMalformedInputAndBuildsNothingFromNothing) {
    NavBuildSettings s;
    std::string error;
    navtest::Soup soup;
    soup.floor(0, 0, 10, 10);
    struct Case {
        const char* what;
        std::vector<float> verts;
        std::vector<int> tris;
        // Whether an error text is expected. The data is empty in all cases, so the text is what
        // tells malformed input from input with nothing to build.
        bool fails;
    };
    std::vector<float> nanVerts = soup.verts;
    // Vertices are flat x, y, z triples, so index 4 is the height of the second vertex.
    nanVerts[4] = NAN;
    const Case cases[] = {
        {"index out of range", soup.verts, {0, 1, 99}, true},
        {"negative index", soup.verts, {0, -1, 2}, true},
        {"ragged vertex array", {0, 0}, {}, true},
        {"ragged index array", soup.verts, {0, 1}, true},
        {"not a number", nanVerts, soup.tris, true},
        {"no triangles", soup.verts, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshData data = NavMeshBuilder::build(c.verts, c.tris, s, &error);
        EXPECT_TRUE(data.empty());
        // The string is shared by all cases, and the one without triangles comes after failing
        // ones, so build has to clear an old error as well as set a new one.
        EXPECT_EQ(!error.empty(), c.fails) << error;
    }
    // A wall alone (all triangles steep) has nothing walkable.
    navtest::Soup wall;
    wall.quad({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, kForward);
    EXPECT_TRUE(NavMeshBuilder::build(wall.verts, wall.tris, s, &error).empty());
    EXPECT_TRUE(error.empty());
    // A floor facing down is not walked on.
    navtest::Soup ceiling;
    ceiling.quad({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, -kUp);
    EXPECT_TRUE(NavMeshBuilder::build(ceiling.verts, ceiling.tris, s, &error).empty());
}

TEST(NavMeshServiceTest, WithoutGeometryQueriesFindNothing) {
    Engine e;
    auto& nav = e.service<NavMeshService>();
    EXPECT_FALSE(nav.hasMesh());
    NavHit hit;
    EXPECT_FALSE(nav.samplePosition({0, 0, 0}, 100, hit));
    NavPath path;
    EXPECT_EQ(nav.calculatePath({0, 0, 0}, {1, 0, 1}, path), NavPathStatus::Invalid);
    // With no mesh a ray counts as blocked, just like one that starts off the mesh, so callers do
    // not take a missing mesh for a clear way.
    EXPECT_TRUE(nav.raycast({0, 0, 0}, {1, 0, 0}, hit));
}

}  // namespace
