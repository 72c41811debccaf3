/*
 * Turns a built mesh into one flat byte image and turns such a file back into a mesh. Writing
 * fills the payload first and the header last, because the checksum covers the finished payload.
 * Reading pulls the whole file into the mesh's own storage, then checks it from the outside in:
 * header, checksum, mesh parameters, tile table, and at last the inside of each tile. Each step
 * relies on the bounds proved by the one before, so the order of the checks matters. The first
 * failed check ends the load with a reason and no mesh.
 */
#include "platform/nav/nav_mesh_cache.h"

#include <DetourNavMesh.h>
#include <spdlog/fmt/fmt.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/nav/nav_hash.h"
#include "platform/storage/paths.h"

namespace pw {

namespace {

constexpr char kMagic[8] = {'P', 'W', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kParamsSize = 32;
constexpr std::size_t kTableEntry = 16;
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t(1) << 31;  // far above any real mesh

// Copied to and from the file byte for byte, so the order and width of the fields are the file
// format. They pack without padding: 8 + 4 + 4 + 4 * 8 = 48. A change here needs a new
// kFormatVersion.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t tileCount;
    std::uint64_t key;
    std::uint64_t payloadSize;
    std::uint64_t checksum;
    std::uint64_t reserved;
};
static_assert(sizeof(Header) == kHeaderSize);

struct Params {
    float origin[3];
    float tileWidth, tileHeight;
    std::int32_t maxTiles, maxPolys;
    // Fills 28 bytes up to 32, so the tile table starts at 48 + 32 = 80, a multiple of 8.
    std::uint32_t reserved;
};
static_assert(sizeof(Params) == kParamsSize);

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
std::size_t align8(std::size_t n) { return (n + 7) & ~std::size_t(7); }
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The seed is part of the format: with another one, files already written would fail their
// checksum.
std::uint64_t checksum(const unsigned char* p, std::size_t n) {
    NavHash h(0x3c6ef372fe94f82bull);
    h.bytes(p, n);
    return h.digest();
}

// The size Detour's tile layout gives for the counts in a tile header (what addTile reads).
std::size_t detourTileSize(const dtMeshHeader& h) {
    // The terms follow the order of the sections in a tile, each rounded up to 4 bytes. Needs
    // countsSane first: a negative count cast to size_t would become a huge number.
    return align4(sizeof(dtMeshHeader)) + align4(sizeof(float) * 3 * std::size_t(h.vertCount)) +
           align4(sizeof(dtPoly) * std::size_t(h.polyCount)) + align4(sizeof(dtLink) * std::size_t(h.maxLinkCount)) +
           align4(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount)) +
           align4(sizeof(float) * 3 * std::size_t(h.detailVertCount)) +
           align4(sizeof(unsigned char) * 4 * std::size_t(h.detailTriCount)) +
           align4(sizeof(dtBVNode) * std::size_t(h.bvNodeCount)) +
           align4(sizeof(dtOffMeshConnection) * std::size_t(h.offMeshConCount));
}

bool countsSane(const dtMeshHeader& h) {
    return h.vertCount >= 0 && h.polyCount >= 0 && h.maxLinkCount >= 0 && h.detailMeshCount >= 0 &&
           h.detailVertCount >= 0 && h.detailTriCount >= 0 && h.bvNodeCount >= 0 && h.offMeshConCount >= 0;
}

// `n` counts floats, not points: ten vertices are passed as 30.
bool finite(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Everything addTile and the queries read by index, checked against the tile's own counts and
// Detour's limits, in the layout Recast writes: ground polygons first (one detail mesh each),
// then one polygon per off-mesh connection. `len` already matches the counts. Empty when sound.
// At most 2^16 tiles: more than any scene's grid needs, and Detour's tile table stays a few MB.
constexpr int kMaxTileBits = 16;

// Stops at the first problem and returns its text, which load puts behind the tile's number. The
// blob is read in place, so `data` must be aligned for the Detour structs.
std::string tileProblem(const unsigned char* data, int maxPolys) {
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    const unsigned char* at = data + align4(sizeof(dtMeshHeader));
    // Returns the start of the current section and steps over it. The calls below must therefore
    // keep the tile's section order, and a section that isn't needed must still be taken.
    auto take = [&](std::size_t bytes) {
        const unsigned char* here = at;
        at += align4(bytes);
        return here;
    };
    const auto* verts = reinterpret_cast<const float*>(take(sizeof(float) * 3 * std::size_t(h.vertCount)));
    const auto* polys = reinterpret_cast<const dtPoly*>(take(sizeof(dtPoly) * std::size_t(h.polyCount)));
    take(sizeof(dtLink) * std::size_t(h.maxLinkCount));  // written by addTile, never read from the file
    const auto* details = reinterpret_cast<const dtPolyDetail*>(take(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount)));
    const auto* detailVerts = reinterpret_cast<const float*>(take(sizeof(float) * 3 * std::size_t(h.detailVertCount)));
    const auto* detailTris = take(4 * std::size_t(h.detailTriCount));
    const auto* nodes = reinterpret_cast<const dtBVNode*>(take(sizeof(dtBVNode) * std::size_t(h.bvNodeCount)));
    const auto* cons = reinterpret_cast<const dtOffMeshConnection*>(take(sizeof(dtOffMeshConnection) * std::size_t(h.offMeshConCount)));

    // A polygon reference keeps the polygon's index in its low bits, sized by maxPolys. With 1024
    // allowed, index 1024 would spill into the tile bits.
    if (h.polyCount > maxPolys) return "more polygons than the mesh allows";
    // addTile chains the links into a free list and writes to the last one, so there must be at
    // least one.
    if (h.maxLinkCount < 1) return "no room for links";
    // For example, 12 polygons with offMeshBase 10 need exactly 2 connections.
    if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.polyCount - h.offMeshBase != h.offMeshConCount)
        return "off-mesh connections do not match the polygons";
    // The detail loop below also uses its index on `polys`; this equality keeps that index in
    // range.
    if (h.detailMeshCount != h.offMeshBase) return "detail meshes do not match the polygons";
    if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) || !std::isfinite(h.walkableHeight) ||
        !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
        return "bad tile bounds";
    if (!finite(verts, 3 * std::size_t(h.vertCount)) || !finite(detailVerts, 3 * std::size_t(h.detailVertCount)))
        return "bad vertex coordinates";

    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        const bool offMesh = i >= h.offMeshBase;
        if (p.getType() != (offMesh ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND))
            return "polygon " + std::to_string(i) + " has the wrong type";
        // An off-mesh polygon is just the segment between its two end points.
        if (offMesh ? p.vertCount != 2 : (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON))
            return "polygon " + std::to_string(i) + " has " + std::to_string(p.vertCount) + " vertices";
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return "polygon " + std::to_string(i) + " names a missing vertex";
            // 0 is an edge without a neighbour, otherwise the value is the neighbour's index plus
            // one. So `n == polyCount` is valid and names the last polygon. With DT_EXT_LINK set,
            // the low bits hold the side of the tile (0 to 7) that the portal lies on.
            const unsigned short n = p.neis[k];
            if (n & DT_EXT_LINK) {
                if ((n & ~DT_EXT_LINK) > 7) return "polygon " + std::to_string(i) + " has a bad portal side";
            } else if (n > h.polyCount) {
                return "polygon " + std::to_string(i) + " names a missing neighbour";
            }
        }
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        const dtPolyDetail& d = details[i];
        // Summed as size_t, so a base near the 32-bit limit can't wrap round to a small number and
        // pass.
        if (std::size_t(d.vertBase) + d.vertCount > std::size_t(h.detailVertCount) ||
            std::size_t(d.triBase) + d.triCount > std::size_t(h.detailTriCount))
            return "detail mesh " + std::to_string(i) + " runs past its arrays";
        // Detail triangles number the polygon's own vertices first, then the extra detail
        // vertices. With 4 and 3 of them, 0-3 are the polygon's, 4-6 the detail mesh's, and 7 is
        // refused.
        const int corners = polys[i].vertCount + d.vertCount;
        // Detour's closest-point queries walk a polygon's detail triangles for an edge on the
        // polygon's boundary and read it without checking that one was found.
        bool boundary = false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = detailTris + 4 * (std::size_t(d.triBase) + t);
            if (tri[0] >= corners || tri[1] >= corners || tri[2] >= corners)
                return "detail mesh " + std::to_string(i) + " names a missing vertex";
            for (int e = 0; e < 3; ++e) boundary |= dtGetDetailTriEdgeFlags(tri[3], e) == DT_DETAIL_EDGE_BOUNDARY;
        }
        // Also refuses a detail mesh with no triangles at all, as `boundary` then stays false.
        if (!boundary) return "detail mesh " + std::to_string(i) + " has no triangle on its polygon's edge";
    }
    if (h.bvNodeCount > 0 && !(h.bvQuantFactor > 0)) return "bad tile bounds";
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const int n = nodes[i].i;
        // A leaf names a polygon; an inner node skips forward over its subtree.
        if (n >= 0 ? n >= h.polyCount : std::int64_t(i) - std::int64_t(n) > std::int64_t(h.bvNodeCount))
            return "bounding volume node " + std::to_string(i) + " points outside the tile";
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        const dtOffMeshConnection& c = cons[i];
        // `poly` must name one of the off-mesh polygons at the end of the list. `pos` holds both
        // end points, hence six floats. Side 0xff stands for an end point that isn't beyond any
        // side of the tile.
        if (c.poly < h.offMeshBase || c.poly >= h.polyCount || !finite(c.pos, 6) || !std::isfinite(c.rad) ||
            c.rad < 0 || (c.side > 7 && c.side != 0xff))
            return "off-mesh connection " + std::to_string(i) + " is malformed";
    }
    return {};
}

}  // namespace

std::uint64_t NavMeshCache::key(const std::vector<float>& verts, const std::vector<int>& tris,
                                const NavBuildSettings& settings) {
    // Hashes the raw arrays in their given order, so the same triangles listed in another order
    // get another key and another file. Each length goes in before its data, so that values moved
    // from the end of one array to the start of the next can't look the same.
    NavHash h(settings.hash(0x9b05688c2b3e6c1full));
    h.value(kFormatVersion);
    h.value(int(DT_NAVMESH_VERSION));
    h.value(std::uint64_t(verts.size()));
    h.bytes(verts.data(), verts.size() * sizeof(float));
    h.value(std::uint64_t(tris.size()));
    h.bytes(tris.data(), tris.size() * sizeof(int));
    return h.digest();
}

std::filesystem::path NavMeshCache::pathFor(std::uint64_t key) {
    // Padded with zeros to a fixed width: key 0x2a gives "navmesh/000000000000002a.navmesh".
    return DataDir::file(fmt::format("navmesh/{:016x}.navmesh", key), DataKind::Cache);
}

std::string NavMeshCache::serialize(const NavMeshData& data, std::uint64_t key) {
    const std::size_t n = data.tiles.size();
    // Two tiles of 100 and 64 bytes: the blobs start at 48 + 32 + 2 * 16 = 112, the second lies at
    // 112 + 104 = 216, and the total is 280.
    const std::size_t blobsAt = kHeaderSize + kParamsSize + n * kTableEntry;
    std::size_t total = blobsAt;
    for (const auto& t : data.tiles) total += align8(t.size);
    // Filled with zeros, so the padding between blobs is the same on every run and so is the
    // checksum over it.
    std::string out(total, '\0');
    auto* base = reinterpret_cast<unsigned char*>(out.data());

    Params params{};
    std::memcpy(params.origin, data.origin, sizeof params.origin);
    params.tileWidth = data.tileWidth;
    params.tileHeight = data.tileHeight;
    params.maxTiles = data.maxTiles;
    params.maxPolys = data.maxPolys;
    std::memcpy(base + kHeaderSize, &params, sizeof params);

    std::size_t at = blobsAt;
    for (std::size_t i = 0; i < n; ++i) {
        // The offset counts from the start of the file, and the size is the real one without
        // padding: load compares it with the size Detour's layout gives.
        const std::uint64_t entry[2] = {at, data.tiles[i].size};
        std::memcpy(base + kHeaderSize + kParamsSize + i * kTableEntry, entry, sizeof entry);
        std::memcpy(base + at, data.tileData(i), data.tiles[i].size);
        at += align8(data.tiles[i].size);
    }

    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kFormatVersion;
    h.tileCount = std::uint32_t(n);
    h.key = key;
    h.payloadSize = total - kHeaderSize;
    h.checksum = checksum(base + kHeaderSize, total - kHeaderSize);
    std::memcpy(base, &h, sizeof h);
    return out;
}

void NavMeshCache::reseal(std::string& file) {
    // Too short to hold a header: left as it is.
    if (file.size() < kHeaderSize) return;
    auto* base = reinterpret_cast<unsigned char*>(file.data());
    // Only the size and checksum change. Version, key and tile count keep what the file holds, so
    // an edit to those still meets its own check in load.
    Header h;
    std::memcpy(&h, base, sizeof h);
    h.payloadSize = file.size() - kHeaderSize;
    h.checksum = checksum(base + kHeaderSize, file.size() - kHeaderSize);
    std::memcpy(base, &h, sizeof h);
}

// On success `reason` is left empty. The mesh is returned only after every tile has passed, so a
// caller never gets part of one.
std::optional<NavMeshData> NavMeshCache::load(const std::filesystem::path& path, std::uint64_t key,
                                              std::string& reason) {
    reason.clear();
    auto refuse = [&](std::string why) -> std::optional<NavMeshData> {
        reason = std::move(why);
        return std::nullopt;
    };
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // Any failure to get the size ends up here, not just an absent file.
    if (ec) return refuse("missing");
    // From here on the header and the parameters can be copied without reading past the end.
    if (size < kHeaderSize + kParamsSize) return refuse("too short");
    if (size > kMaxFileSize) return refuse("too large");

    NavMeshData data;
    // Whole 8-byte words, rounded up: 100 bytes take 13. The file is kept complete with its
    // header, so offsets in the file are also offsets in `storage` and no blob has to be moved to
    // be aligned.
    data.storage.resize(std::size_t((size + 7) / 8));
    auto* base = reinterpret_cast<unsigned char*>(data.storage.data());
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!f) return refuse("cannot be opened");
        // A file that shrank after its size was taken gives a short read and is refused.
        if (std::fread(base, 1, std::size_t(size), f.get()) != std::size_t(size)) return refuse("cannot be read");
    }

    Header h;
    std::memcpy(&h, base, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return refuse("bad magic");
    if (h.version != kFormatVersion) return refuse("format version " + std::to_string(h.version));
    // The key is checked inside the file as well, since a file can be copied or renamed to another
    // mesh's name.
    if (h.key != key) return refuse("built for other geometry");
    if (h.payloadSize != size - kHeaderSize) return refuse("wrong size");
    const std::size_t n = h.tileCount;
    const std::size_t blobsAt = kHeaderSize + kParamsSize + n * kTableEntry;
    // Bounds the tile table before the loop below reads it. A mesh without tiles can be serialized
    // but is refused here.
    if (n == 0 || blobsAt > size) return refuse("wrong size");
    // Runs over the whole payload, so it comes after the cheap header checks.
    if (checksum(base + kHeaderSize, std::size_t(size) - kHeaderSize) != h.checksum) return refuse("checksum mismatch");

    Params params;
    std::memcpy(&params, base + kHeaderSize, sizeof params);
    for (float v : {params.origin[0], params.origin[1], params.origin[2], params.tileWidth, params.tileHeight})
        if (!std::isfinite(v)) return refuse("bad mesh parameters");
    // The signs are tested before maxTiles is cast to size_t, where a negative number would look
    // huge. Each tile in the file needs a slot in the mesh.
    if (!(params.tileWidth > 0) || !(params.tileHeight > 0) || params.maxTiles <= 0 || params.maxPolys <= 0 ||
        std::size_t(params.maxTiles) < n)
        return refuse("bad mesh parameters");
    // As the builder writes them: powers of two whose bits fit a 32-bit polygon reference beside
    // Detour's salt (tile bits + polygon bits = 22 at most), so Detour's tables stay small.
    auto bitsOf = [](std::int32_t v) {
        // Gives the exponent of a power of two, else -1: 1024 gives 10, 1 gives 0, and 1000 stops
        // at 10 but 1024 differs from it. The shift is 64-bit because values above 2^30 need 2^31,
        // which doesn't fit an int.
        int b = 0;
        while ((std::int64_t(1) << b) < v) ++b;
        return (std::int64_t(1) << b) == v ? b : -1;
    };
    const int tileBits = bitsOf(params.maxTiles), polyBits = bitsOf(params.maxPolys);
    if (tileBits < 0 || polyBits < 0 || tileBits + polyBits > 22 || tileBits > kMaxTileBits)
        return refuse("bad mesh parameters");
    std::memcpy(data.origin, params.origin, sizeof data.origin);
    data.tileWidth = params.tileWidth;
    data.tileHeight = params.tileHeight;
    data.maxTiles = params.maxTiles;
    data.maxPolys = params.maxPolys;

    data.tiles.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t entry[2];
        std::memcpy(entry, base + kHeaderSize + kParamsSize + i * kTableEntry, sizeof entry);
        const std::uint64_t off = entry[0], len = entry[1];
        // `off > size` is tested before `size - off`, which would otherwise wrap, and `off + len`
        // is avoided as it could overflow. In a file of 1000 bytes, offset 840 with length 200
        // fails, as only 160 are left.
        if (off % 8 != 0 || off < blobsAt || len < sizeof(dtMeshHeader) || off > size || len > size - off)
            return refuse("bad tile table");
        dtMeshHeader th;
        std::memcpy(&th, base + off, sizeof th);
        if (th.magic != DT_NAVMESH_MAGIC) return refuse("bad tile magic");
        if (th.version != DT_NAVMESH_VERSION) return refuse("tile version " + std::to_string(th.version));
        // The order matters: the size is worked out only from counts that aren't negative. An
        // exact match means the sections tileProblem steps through end where the blob ends.
        if (!countsSane(th) || detourTileSize(th) != len) return refuse("tile " + std::to_string(i) + " has the wrong size");
        if (std::string why = tileProblem(base + off, params.maxPolys); !why.empty())
            return refuse("tile " + std::to_string(i) + ": " + why);
        data.tiles[i] = {std::size_t(off), std::size_t(len)};
    }
    return data;
}

}  // namespace pw
