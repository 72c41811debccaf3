/*
 * Turns built tile data into a live Detour mesh and answers point, path and ray queries on it.
 * Creation takes the data over, adds each tile and prepares one query object and one filter that
 * all later calls share. Path and ray queries first snap their start onto the mesh through
 * findNearest, then let Detour walk from polygon to polygon. They write into scratch buffers kept
 * in the object, so two such calls on one mesh must not run at the same time.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cfloat>
#include <cmath>

namespace pw {

// The scratch vector of 32-bit values is handed to Detour as its polygon reference array, which
// only works while both types have the same size.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "NavMesh stores 32-bit polygon references");

namespace {

constexpr int kMaxNodes = 8192;      // A* node pool of one query
// A corridor cut off at this length ends on another polygon than the goal's, so calculatePath
// reports it as Partial.
constexpr int kMaxPathPolys = 2048;  // longest corridor a path query returns

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The nearest point of any polygon touched by the query box, by true distance (Detour's own
// nearest-polygon search prefers polygons straight below the point).
class NearestPoint : public dtPolyQuery {
public:
    // Keeps the pointer and does not copy the point, so the centre must outlive the query.
    NearestPoint(const dtNavMeshQuery& q, const float* center) : m_q(q), m_center(center) {}
    // Detour may call this several times in one query, with a batch of polygons each time; the
    // best candidate therefore lives in the members and carries over between calls.
    void process(const dtMeshTile*, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            // Off-mesh connections are links between places, not ground to stand on.
            if (polys[i]->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            float pt[3];
            if (dtStatusFailed(m_q.closestPointOnPoly(refs[i], m_center, pt, nullptr))) continue;
            const float dx = pt[0] - m_center[0], dy = pt[1] - m_center[1], dz = pt[2] - m_center[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < bestD2) {
                bestD2 = d2;
                best = refs[i];
                bestPt[0] = pt[0];
                bestPt[1] = pt[1];
                bestPt[2] = pt[2];
            }
        }
    }
    float bestD2 = FLT_MAX;
    dtPolyRef best = 0;
    float bestPt[3] = {0, 0, 0};

private:
    const dtNavMeshQuery& m_q;
    const float* m_center;
};

}  // namespace

// Starts at the second corner, so a path with no corner or a single one has length 0.
float NavPath::length() const {
    float len = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) len += glm::length(corners[i] - corners[i - 1]);
    return len;
}

// Each failure returns through fail, which drops the half-built object; its destructor then frees
// whatever was allocated so far.
std::unique_ptr<NavMesh> NavMesh::create(NavMeshData data, const NavBuildSettings& settings, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<NavMesh> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (data.empty()) return fail("the mesh has no tiles");
    std::unique_ptr<NavMesh> m(new NavMesh);
    // The data must reach its final place before the tiles are added, because Detour keeps
    // pointers into it.
    m->m_data = std::move(data);
    m->m_settings = settings;
    m->m_mesh = dtAllocNavMesh();
    m->m_query = dtAllocNavMeshQuery();
    if (!m->m_mesh || !m->m_query) return fail("out of memory");

    dtNavMeshParams params;
    dtVcopy(params.orig, m->m_data.origin);
    params.tileWidth = m->m_data.tileWidth;
    params.tileHeight = m->m_data.tileHeight;
    params.maxTiles = m->m_data.maxTiles;
    params.maxPolys = m->m_data.maxPolys;
    // The negated comparisons also refuse NaN, which a plain "<= 0" would let through.
    if (!(params.tileWidth > 0) || !(params.tileHeight > 0) || params.maxTiles <= 0 || params.maxPolys <= 0 ||
        std::size_t(params.maxTiles) < m->m_data.tiles.size())
        return fail("bad mesh parameters");
    if (dtStatusFailed(m->m_mesh->init(&params))) return fail("Detour refused the mesh parameters");
    for (std::size_t i = 0; i < m->m_data.tiles.size(); ++i) {
        // Flags 0: the tiles stay owned by m_data.
        dtStatus st = m->m_mesh->addTile(m->m_data.tileData(i), int(m->m_data.tiles[i].size), 0, 0, nullptr);
        if (dtStatusFailed(st)) {
            const char* why = dtStatusDetail(st, DT_WRONG_MAGIC)     ? "bad magic"
                              : dtStatusDetail(st, DT_WRONG_VERSION) ? "wrong version"
                              : dtStatusDetail(st, DT_OUT_OF_MEMORY) ? "out of memory"
                                                                     : "tile rejected";
            return fail("Detour refused tile " + std::to_string(i) + " (" + why + ")");
        }
        // A tile blob begins with its header, which is read only after Detour has accepted the
        // magic and version.
        const dtMeshHeader* h = reinterpret_cast<const dtMeshHeader*>(m->m_data.tileData(i));
        m->m_polyCount += h->polyCount;
        m->m_boundsMin = glm::min(m->m_boundsMin, Vec3(h->bmin[0], h->bmin[1], h->bmin[2]));
        m->m_boundsMax = glm::max(m->m_boundsMax, Vec3(h->bmax[0], h->bmax[1], h->bmax[2]));
    }
    m->m_tileCount = int(m->m_data.tiles.size());
    if (dtStatusFailed(m->m_query->init(m->m_mesh, kMaxNodes))) return fail("Detour query set-up failed");
    m->m_filter = std::make_unique<dtQueryFilter>();
    m->m_filter->setIncludeFlags(0xffff);
    m->m_filter->setExcludeFlags(0);
    // With an agentRadius of 0.5, a cellSize of 0.25 and an agentHeight of 2, the half box is 1
    // sideways and 2 up and down.
    m->m_extents = Vec3(std::max(settings.agentRadius * 2, settings.cellSize * 2), std::max(settings.agentHeight, 0.5f),
                        std::max(settings.agentRadius * 2, settings.cellSize * 2));
    return m;
}

NavMesh::~NavMesh() {
    // The query refers to the mesh, so it goes first; m_data, which holds the tiles, is destroyed
    // after this body. Either pointer may still be null when create failed early.
    dtFreeNavMeshQuery(m_query);
    dtFreeNavMesh(m_mesh);
}

bool NavMesh::findNearest(const Vec3& p, const Vec3& halfExtents, Vec3& onMesh, std::uint32_t* polyRef) {
    if (!finite(p) || !finite(halfExtents)) return false;
    dtPolyRef ref = 0;
    float pt[3];
    // Detour reports success with a zero reference when the box holds no polygon, hence the second
    // test.
    if (dtStatusFailed(m_query->findNearestPoly(&p.x, &halfExtents.x, m_filter.get(), &ref, pt)) || !ref) return false;
    onMesh = Vec3(pt[0], pt[1], pt[2]);
    if (polyRef) *polyRef = ref;
    return true;
}

bool NavMesh::samplePosition(const Vec3& p, float maxDistance, NavHit& out) {
    out = NavHit{};
    if (!finite(p) || std::isnan(maxDistance) || maxDistance < 0) return false;
    // The search box, cut down to the mesh's bounds (so any radius, even infinite, stays cheap).
    const float r = std::max(maxDistance, 1e-3f);
    // With p.y at 5, a radius of 10 and a mesh from 0 to 2, the box runs from 0 to 2 in height.
    const Vec3 lo = glm::max(p - Vec3(r), m_boundsMin), hi = glm::min(p + Vec3(r), m_boundsMax);
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;
    const Vec3 center = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    // Distances are taken from p itself, since the centre of the cut-down box may lie elsewhere.
    NearestPoint nearest(*m_query, &p.x);
    if (dtStatusFailed(m_query->queryPolygons(&center.x, &half.x, m_filter.get(), &nearest)) || !nearest.best)
        return false;
    const float d = std::sqrt(nearest.bestD2);
    // The box reaches further than the radius at its corners: for a maxDistance of 1, a point 0.9
    // away on both x and z is inside the box but about 1.27 from p.
    if (d > maxDistance) return false;
    out.position = Vec3(nearest.bestPt[0], nearest.bestPt[1], nearest.bestPt[2]);
    out.distance = d;
    out.hit = true;
    return true;
}

NavPathStatus NavMesh::calculatePath(const Vec3& from, const Vec3& to, NavPath& out) {
    out.clear();
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    // After clear() the status is Invalid, so the early returns here and below report exactly
    // that.
    if (!findNearest(from, m_extents, start, &startRef) || !findNearest(to, m_extents, end, &endRef))
        return out.status;
    m_polys.resize(kMaxPathPolys);
    int npolys = 0;
    dtStatus st = m_query->findPath(startRef, endRef, &start.x, &end.x, m_filter.get(), m_polys.data(), &npolys,
                                    kMaxPathPolys);
    if (dtStatusFailed(st) || npolys <= 0) return out.status;
    // When the goal cannot be reached, Detour still succeeds and returns the corridor that came
    // nearest, so only its last polygon tells.
    bool partial = m_polys[std::size_t(npolys) - 1] != endRef;
    if (partial) {
        float nearest[3];
        if (dtStatusFailed(m_query->closestPointOnPoly(m_polys[std::size_t(npolys) - 1], &end.x, nearest, nullptr)))
            return out.status;
        // The end must lie on the corridor's last polygon, so it moves to the point there closest
        // to the wanted goal.
        end = Vec3(nearest[0], nearest[1], nearest[2]);
    }
    // Leaves room beyond one corner per polygon: 10 polygons give 24 corners, or 72 floats.
    const int maxStraight = npolys * 2 + 4;
    m_straight.resize(std::size_t(maxStraight) * 3);
    int nstraight = 0;
    st = m_query->findStraightPath(&start.x, &end.x, m_polys.data(), npolys, m_straight.data(), nullptr, nullptr,
                                   &nstraight, maxStraight, 0);
    if (dtStatusFailed(st) || nstraight <= 0) return out.status;
    out.corners.reserve(std::size_t(nstraight));
    for (int i = 0; i < nstraight; ++i)
        out.corners.emplace_back(m_straight[std::size_t(i) * 3], m_straight[std::size_t(i) * 3 + 1],
                                 m_straight[std::size_t(i) * 3 + 2]);
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return out.status;
}

bool NavMesh::raycast(const Vec3& from, const Vec3& to, NavHit& out) {
    out = NavHit{};
    dtPolyRef startRef = 0;
    Vec3 start;
    // Without a usable start or goal the walk counts as blocked at once, with distance 0.
    if (!finite(to) || !findNearest(from, m_extents, start, &startRef)) {
        out.position = finite(from) ? from : Vec3(0);
        out.hit = true;
        return true;
    }
    dtRaycastHit hit;
    m_polys.resize(kMaxPathPolys);
    hit.path = m_polys.data();
    hit.maxPath = kMaxPathPolys;
    if (dtStatusFailed(m_query->raycast(startRef, &start.x, &to.x, m_filter.get(), 0, &hit, 0))) {
        out.position = start;
        out.hit = true;
        return true;
    }
    // Detour sets t to FLT_MAX when nothing stops the ray; `out` then stays cleared.
    if (hit.t >= FLT_MAX * 0.5f) return false;  // reached `to`
    // t is the fraction of the way walked: from x = 0 towards x = 10, a t of 0.25 gives x = 2.5.
    // The height is merely interpolated between the two ends.
    Vec3 p = start + (to - start) * hit.t;
    // The hit lies on the last polygon walked; take its surface height there.
    if (hit.pathCount > 0) {
        float h = p.y;
        if (dtStatusSucceed(m_query->getPolyHeight(hit.path[hit.pathCount - 1], &p.x, &h))) p.y = h;
    }
    out.position = p;
    out.normal = Vec3(hit.hitNormal[0], hit.hitNormal[1], hit.hitNormal[2]);
    // Measured from the snapped start, not from `from`.
    out.distance = glm::length(p - start);
    out.hit = true;
    return true;
}

}  // namespace pw
