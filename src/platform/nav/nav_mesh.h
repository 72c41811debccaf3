// A navigation mesh ready for queries: the Detour mesh over NavMeshData's tile blobs, and the
// queries game code asks for. A query that cannot be answered (a point off the mesh, a
// non-finite input) reports "not found" and leaves nothing half-written.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/nav/nav_mesh_builder.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace pw {

enum class NavPathStatus { Complete, Partial, Invalid };

template <>
struct EnumNames<NavPathStatus> {
    static constexpr std::array<std::string_view, 3> names{"Complete", "Partial", "Invalid"};
};

// A point found on the mesh (samplePosition) or where a walk along the mesh is blocked
// (raycast).
struct NavHit {
    Vec3 position{0};
    Vec3 normal{0};       // raycast: the boundary's normal (flat); samplePosition: zero
    float distance = 0;   // from the query point
    bool hit = false;
};

// A path as the corners of the straight walk from start to end, both included.
struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vec3> corners;
    void clear() {
        status = NavPathStatus::Invalid;
        corners.clear();
    }
    float length() const;
};

class NavMesh {
public:
    // Takes the data over; nullptr (with `error` set) when Detour rejects it.
    static std::unique_ptr<NavMesh> create(NavMeshData data, const NavBuildSettings& settings,
                                           std::string* error = nullptr);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The nearest mesh point within `maxDistance` of `p`; false (and `out` cleared) when there
    // is none.
    bool samplePosition(const Vec3& p, float maxDistance, NavHit& out);
    // The path from `from` to `to`, both first moved onto the mesh within an agent's reach
    // (queryExtents). Complete: it reaches `to`; Partial: it ends at the reachable point
    // nearest `to`; Invalid: either end is off the mesh (no corners).
    NavPathStatus calculatePath(const Vec3& from, const Vec3& to, NavPath& out);
    // Walks the straight line from `from` towards `to` along the mesh; true when a mesh border
    // blocks it (`out` holds where), false when it gets through. A start off the mesh counts as
    // blocked at the start.
    bool raycast(const Vec3& from, const Vec3& to, NavHit& out);

    // The nearest polygon within a box, for agents: false when there is none.
    bool findNearest(const Vec3& p, const Vec3& halfExtents, Vec3& onMesh, std::uint32_t* polyRef = nullptr);
    // How far from a point the queries look for the mesh (half box): the agent's radius
    // sideways, its height up and down.
    const Vec3& queryExtents() const { return m_extents; }

    int tileCount() const { return m_tileCount; }
    int polyCount() const { return m_polyCount; }
    const NavBuildSettings& settings() const { return m_settings; }
    dtNavMesh* detour() { return m_mesh; }
    dtNavMeshQuery* query() { return m_query; }
    const dtQueryFilter& filter() const { return *m_filter; }

private:
    NavMesh() = default;
    NavMeshData m_data;  // the tiles point into this; it outlives m_mesh
    NavBuildSettings m_settings;
    dtNavMesh* m_mesh = nullptr;
    dtNavMeshQuery* m_query = nullptr;
    std::unique_ptr<dtQueryFilter> m_filter;
    Vec3 m_extents{1};
    Vec3 m_boundsMin{INFINITY}, m_boundsMax{-INFINITY};
    int m_tileCount = 0, m_polyCount = 0;
    std::vector<std::uint32_t> m_polys;   // path query scratch
    std::vector<float> m_straight;
};

}  // namespace pw
