// The navigation mesh cache: one file per mesh in the data directory, named by a hash of the
// geometry and the build settings, so a changed scene or setting never reads a stale mesh.
//
// File layout (native byte order, all offsets 8-byte aligned):
//   header   magic "PWNAVMSH", format version, tile count, key, payload size, payload checksum
//   payload  mesh parameters, a table of (offset, size) per tile, then the Detour tile blobs
// A file that fails any check (magic, version, key, size, checksum, tile layout) is refused with
// the reason; the caller rebuilds and replaces it. The checksum catches damage, not forgery, so
// each tile is also checked before Detour sees it: its counts against its size, and every index
// Detour follows (polygon vertices at most DT_VERTS_PER_POLYGON and within the tile, neighbours,
// detail meshes and triangles, bounding-volume nodes, off-mesh connections) against the tile's
// own counts, with finite coordinates.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/nav_mesh_builder.h"

namespace pw {

class NavMeshCache {
public:
    static constexpr std::uint32_t kFormatVersion = 1;

    // Key of a mesh: the geometry, the settings, the file format and the Detour data version.
    static std::uint64_t key(const std::vector<float>& verts, const std::vector<int>& tris,
                             const NavBuildSettings& settings);
    // "navmesh/<16 hex digits>.navmesh" in the data directory.
    static std::filesystem::path pathFor(std::uint64_t key);

    static std::string serialize(const NavMeshData& data, std::uint64_t key);
    // Rewrites the payload size and checksum in a file's header to match its payload: for tools
    // and tests that change a file on purpose.
    static void reseal(std::string& file);
    // The mesh stored at `path` for `key`; nullopt with `reason` set when the file is missing
    // or damaged.
    static std::optional<NavMeshData> load(const std::filesystem::path& path, std::uint64_t key,
                                           std::string& reason);
};

}  // namespace pw
