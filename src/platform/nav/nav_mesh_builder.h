// Builds a tiled navigation mesh (Recast voxelisation, Detour tile data) from a triangle soup:
// the static geometry of a scene. The result is plain bytes, ready to be cached on disk or handed
// to NavMesh::create.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/nav/nav_build_settings.h"

namespace pw {

// Detour tile blobs and the parameters of the mesh that holds them. Each blob lives in `storage`
// at `offset` (8-byte aligned, as Detour reads it in place).
struct NavMeshData {
    struct Tile {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    float origin[3] = {0, 0, 0};
    float tileWidth = 0, tileHeight = 0;
    int maxTiles = 0, maxPolys = 0;
    std::vector<Tile> tiles;
    std::vector<std::uint64_t> storage;

    bool empty() const { return tiles.empty(); }
    unsigned char* tileData(std::size_t i) {
        return reinterpret_cast<unsigned char*>(storage.data()) + tiles[i].offset;
    }
    const unsigned char* tileData(std::size_t i) const {
        return reinterpret_cast<const unsigned char*>(storage.data()) + tiles[i].offset;
    }
    // Appends a blob (copied) and returns its index.
    std::size_t addTile(const unsigned char* data, std::size_t size);
};

class NavMeshBuilder {
public:
    // `verts` holds x, y, z per vertex; `tris` three vertex indices per triangle. A triangle is
    // walkable on the side its normal (v1 - v0) x (v2 - v0) points to (clockwise seen from
    // above in the game's axes). Returns an empty mesh when nothing is walkable, and also, with
    // `error` set, when the input is malformed or a Recast stage fails.
    static NavMeshData build(const std::vector<float>& verts, const std::vector<int>& tris,
                             const NavBuildSettings& settings, std::string* error = nullptr);
};

}  // namespace pw
