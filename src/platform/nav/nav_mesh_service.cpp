// Contents: 1. mesh and cache  2. queries  3. agents in the crowd  4. the frame's agent update
//           5. level of detail
#include "platform/nav/nav_mesh_service.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_cache.h"
#include "platform/nav/nav_mesh_settings.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/paths.h"
#include "platform/ui/camera.h"

namespace pw {

namespace {

constexpr float kArriveEpsilon = 0.05f;     // an agent this close to its stop point has arrived
constexpr float kFollowStep = 2.0f;         // hand moves up to this far follow the mesh surface
constexpr int kFirstCrowdCapacity = 64;
constexpr float kIdleSpeedSq = 1e-4f;       // slower than 1 cm/s: standing
// Avoidance set 0 is the library's default (full); set 1 samples 6 velocities a pass, 2 passes.
constexpr unsigned char kFullAvoidance = 0, kReducedAvoidance = 1;
constexpr unsigned char kUpdateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Vec3 toVec(const float* p) { return Vec3(p[0], p[1], p[2]); }

}  // namespace

void NavMeshService::CrowdFree::operator()(dtCrowd* c) const { dtFreeCrowd(c); }

NavMeshService::NavMeshService() = default;

NavMeshService::~NavMeshService() {
    for (NavAgent* a : m_agents) {
        a->m_service = nullptr;
        a->m_slot = -1;
        a->m_crowdIndex = -1;
    }
}

// ---- 1. Mesh and cache ----------------------------------------------------------------------

NavBuildSettings NavMeshService::sceneSettings() const {
    if (auto* s = engine().findObjectOfType<NavMeshSettings>()) return s->settings();
    return NavBuildSettings{};
}

bool NavMeshService::rebuild() {
    std::vector<float> verts;
    std::vector<int> tris;
    if (m_source) m_source(verts, tris);
    else if (auto* physics = engine().findService<PhysicsWorld>()) physics->collectStaticTriangles(verts, tris);
    return buildFrom(verts, tris, sceneSettings());
}

bool NavMeshService::buildFrom(const std::vector<float>& verts, const std::vector<int>& tris,
                               const NavBuildSettings& settings) {
    dropMesh();
    m_meshSceneId = engine().sceneId();
    if (tris.empty()) {
        log::info("nav", "NavMeshService: no static geometry; no navigation mesh");
        return false;
    }
    const std::uint64_t key = NavMeshCache::key(verts, tris, settings);
    const std::filesystem::path file = NavMeshCache::pathFor(key);
    m_stats.lastCacheFile = file;

    // The cache first: a file for exactly this geometry and these settings.
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec)) {
        auto t0 = std::chrono::steady_clock::now();
        std::string reason;
        if (auto data = NavMeshCache::load(file, key, reason)) {
            if (auto mesh = NavMesh::create(std::move(*data), settings, &reason)) {
                m_stats.lastLoadMs = msSince(t0);
                ++m_stats.cacheLoads;
                log::info("nav", "NavMeshService: loaded mesh from cache {} ({} tiles, {} polygons) in {:.1f} ms",
                          file.filename().string(), mesh->tileCount(), mesh->polyCount(), m_stats.lastLoadMs);
                setMesh(std::move(mesh));
                return true;
            }
        }
        ++m_stats.cacheRejected;
        log::warn("nav", "NavMeshService: damaged navigation cache {} ({}); rebuilding", file.string(), reason);
    }

    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    NavMeshData data = NavMeshBuilder::build(verts, tris, settings, &error);
    m_stats.lastBuildMs = msSince(t0);
    ++m_stats.builds;
    if (!error.empty()) {
        log::error("nav", "NavMeshService: building the navigation mesh failed: {}", error);
        return false;
    }
    if (data.empty()) {
        log::info("nav", "NavMeshService: nothing walkable in {} triangles; no navigation mesh", tris.size() / 3);
        return false;
    }
    // Written before Detour takes the tiles over (it writes its links into them).
    if (!file.empty()) {
        std::string werr;
        createPrivateDirectories(file.parent_path(), &werr);
        if (!writeFileAtomic(file, NavMeshCache::serialize(data, key), &werr))
            log::warn("nav", "NavMeshService: cannot write navigation cache {}: {}", file.string(), werr);
    }
    auto mesh = NavMesh::create(std::move(data), settings, &error);
    if (!mesh) {
        log::error("nav", "NavMeshService: the built navigation mesh was refused: {}", error);
        return false;
    }
    log::info("nav", "NavMeshService: built mesh ({} tiles, {} polygons) in {:.1f} ms", mesh->tileCount(),
              mesh->polyCount(), m_stats.lastBuildMs);
    setMesh(std::move(mesh));
    return true;
}

void NavMeshService::ensureMesh() {
    if (!m_loadPending && m_meshSceneId != engine().sceneId()) rebuild();
}

bool NavMeshService::hasMesh() {
    ensureMesh();
    return m_mesh != nullptr;
}

NavMesh* NavMeshService::mesh() {
    ensureMesh();
    return m_mesh.get();
}

void NavMeshService::setMesh(std::unique_ptr<NavMesh> mesh) {
    m_mesh = std::move(mesh);
    int need = kFirstCrowdCapacity;
    while (need < int(m_agents.size())) need *= 2;
    if (!makeCrowd(need)) return;
    for (NavAgent* a : m_agents) place(*a);
}

void NavMeshService::dropMesh() {
    m_crowd.reset();
    m_crowdCapacity = 0;
    for (NavAgent* a : m_agents) a->m_crowdIndex = -1;
    m_mesh.reset();
}

bool NavMeshService::makeCrowd(int capacity) {
    m_crowd.reset();
    m_crowdCapacity = 0;
    for (NavAgent* a : m_agents) a->m_crowdIndex = -1;
    if (!m_mesh) return false;
    std::unique_ptr<dtCrowd, CrowdFree> crowd(dtAllocCrowd());
    float maxRadius = m_mesh->settings().agentRadius;
    for (NavAgent* a : m_agents) maxRadius = std::max(maxRadius, a->radius);
    if (!crowd || !crowd->init(capacity, maxRadius, m_mesh->detour())) {
        log::error("nav", "NavMeshService: the crowd of {} agents could not be set up", capacity);
        return false;
    }
    dtQueryFilter* f = crowd->getEditableFilter(0);
    f->setIncludeFlags(0xffff);
    f->setExcludeFlags(0);
    dtObstacleAvoidanceParams reduced = *crowd->getObstacleAvoidanceParams(kFullAvoidance);
    reduced.adaptiveDivs = 5;
    reduced.adaptiveRings = 1;
    reduced.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(kReducedAvoidance, &reduced);
    m_crowd = std::move(crowd);
    m_crowdCapacity = capacity;
    return true;
}

// ---- 2. Queries -----------------------------------------------------------------------------

bool NavMeshService::samplePosition(const Vec3& p, float maxDistance, NavHit& out) {
    out = NavHit{};
    NavMesh* m = mesh();
    return m && m->samplePosition(p, maxDistance, out);
}

NavPathStatus NavMeshService::calculatePath(const Vec3& from, const Vec3& to, NavPath& out) {
    out.clear();
    NavMesh* m = mesh();
    return m ? m->calculatePath(from, to, out) : NavPathStatus::Invalid;
}

bool NavMeshService::raycast(const Vec3& from, const Vec3& to, NavHit& out) {
    NavMesh* m = mesh();
    if (!m) {
        out = NavHit{};
        out.position = from;
        out.hit = true;
        return true;
    }
    return m->raycast(from, to, out);
}

// ---- 3. Agents in the crowd -----------------------------------------------------------------

void NavMeshService::addAgent(NavAgent& a) {
    if (a.m_slot >= 0) return;
    a.m_service = this;
    a.m_slot = int(m_agents.size());
    a.m_crowdIndex = -1;
    m_agents.push_back(&a);
    // No build from here: while a scene is being activated its geometry is not all there yet
    // (the mesh comes with sceneLoaded, or with the first query or frame).
    place(a);
}

void NavMeshService::removeAgent(NavAgent& a) {
    if (a.m_slot < 0) return;
    if (m_crowd && a.m_crowdIndex >= 0) m_crowd->removeAgent(a.m_crowdIndex);
    a.m_crowdIndex = -1;
    NavAgent* last = m_agents.back();
    m_agents[std::size_t(a.m_slot)] = last;
    last->m_slot = a.m_slot;
    m_agents.pop_back();
    a.m_slot = -1;
    a.m_service = nullptr;
}

Vec3 NavMeshService::agentExtents(const NavAgent& a) const {
    const Vec3& e = m_mesh->queryExtents();
    return Vec3(std::max(a.radius * 2, e.x), std::max(a.height, e.y), std::max(a.radius * 2, e.z));
}

void NavMeshService::pushParams(NavAgent& a, bool force) {
    if (!force && a.m_pushedRadius == a.radius && a.m_pushedHeight == a.height && a.m_pushedAccel == a.acceleration)
        return;
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof p);
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = a.m_stopped ? 0.0f : std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = kUpdateFlags;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.separationWeight = 2.0f;
    p.userData = &a;
    m_crowd->updateAgentParameters(a.m_crowdIndex, &p);
    a.m_pushedRadius = a.radius;
    a.m_pushedHeight = a.height;
    a.m_pushedAccel = a.acceleration;
}

bool NavMeshService::place(NavAgent& a) {
    if (a.m_crowdIndex >= 0) return true;
    if (!m_crowd || !m_mesh) return false;
    const Vec3 objectPos = a.transform().position();
    Vec3 onMesh;
    if (!m_mesh->findNearest(objectPos - Vec3(0, a.baseOffset, 0), agentExtents(a), onMesh)) return false;
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    a.m_crowdIndex = m_crowd->addAgent(&onMesh.x, &p);
    if (a.m_crowdIndex < 0) {
        // The crowd is full: a crowd twice the size takes every agent over, each keeping its
        // place and destination.
        std::vector<std::pair<NavAgent*, Vec3>> keep;
        for (NavAgent* other : m_agents)
            if (other->m_crowdIndex >= 0) keep.emplace_back(other, toVec(m_crowd->getAgent(other->m_crowdIndex)->npos));
        if (!makeCrowd(m_crowdCapacity * 2)) return false;
        for (auto& [other, where] : keep) {
            dtCrowdAgentParams q{};
            q.radius = std::max(other->radius, 0.01f);
            q.height = std::max(other->height, 0.01f);
            other->m_crowdIndex = m_crowd->addAgent(&where.x, &q);
            if (other->m_crowdIndex < 0) continue;
            pushParams(*other, true);
            if (other->m_hasDestination && !other->m_arrived) requestTarget(*other);
            else if (other->m_velocityRequest) requestVelocity(*other, other->m_wantedVelocity);
        }
        a.m_crowdIndex = m_crowd->addAgent(&onMesh.x, &p);
        if (a.m_crowdIndex < 0) return false;
    }
    pushParams(a, true);
    a.transform().setPosition(onMesh + Vec3(0, a.baseOffset, 0));
    a.m_written = a.transform().position();
    a.m_owedDt = 0;
    if (a.m_hasDestination && !a.m_arrived) requestTarget(a);
    else if (a.m_velocityRequest) requestVelocity(a, a.m_wantedVelocity);
    return true;
}

bool NavMeshService::requestTarget(NavAgent& a) {
    if (!m_crowd || a.m_crowdIndex < 0) return false;
    Vec3 target;
    std::uint32_t ref = 0;
    if (!m_mesh->findNearest(a.m_requested, agentExtents(a), target, &ref)) return false;
    if (!m_crowd->requestMoveTarget(a.m_crowdIndex, ref, &target.x)) return false;
    a.m_target = target;
    a.m_hasDestination = true;
    a.m_arrived = false;
    a.m_remainingValid = false;
    return true;
}

bool NavMeshService::requestVelocity(NavAgent& a, const Vec3& velocity) {
    if (!m_crowd || a.m_crowdIndex < 0) return false;
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z)) return false;
    if (!m_crowd->requestMoveVelocity(a.m_crowdIndex, &velocity.x)) return false;
    a.m_velocityRequest = true;
    a.m_wantedVelocity = velocity;
    return true;
}

bool NavMeshService::warp(NavAgent& a, const Vec3& position, bool keepDestination) {
    if (!m_crowd || !m_mesh) return false;
    Vec3 onMesh;
    if (!m_mesh->findNearest(position - Vec3(0, a.baseOffset, 0), agentExtents(a), onMesh)) {
        // Put out of reach of the mesh by hand: off it until the object comes back. A warp asked
        // for by game code that finds no mesh changes nothing.
        if (keepDestination && a.m_crowdIndex >= 0) {
            m_crowd->removeAgent(a.m_crowdIndex);
            a.m_crowdIndex = -1;
            a.m_remainingValid = false;
        }
        return false;
    }
    if (a.m_crowdIndex >= 0) m_crowd->removeAgent(a.m_crowdIndex);
    a.m_crowdIndex = -1;
    if (!keepDestination) {
        a.m_hasDestination = false;
        a.m_velocityRequest = false;
        a.m_arrived = false;
    }
    a.m_remainingValid = false;
    a.transform().setPosition(onMesh + Vec3(0, a.baseOffset, 0));
    return place(a);
}

float NavMeshService::corridorLength(NavAgent& a) {
    const dtCrowdAgent* ca = m_crowd->getAgent(a.m_crowdIndex);
    const dtPathCorridor& c = ca->corridor;
    const int npath = c.getPathCount();
    if (npath <= 0) return glm::length(a.m_target - toVec(ca->npos));
    const int maxStraight = npath * 2 + 4;
    m_scratch.resize(std::size_t(maxStraight) * 3);
    int n = 0;
    dtStatus st = m_mesh->query()->findStraightPath(c.getPos(), c.getTarget(), c.getPath(), npath, m_scratch.data(),
                                                    nullptr, nullptr, &n, maxStraight, 0);
    if (dtStatusFailed(st) || n <= 0) return glm::length(toVec(c.getTarget()) - toVec(ca->npos));
    float len = glm::length(toVec(m_scratch.data()) - toVec(ca->npos));
    for (int i = 1; i < n; ++i) len += glm::length(toVec(&m_scratch[std::size_t(i) * 3]) - toVec(&m_scratch[std::size_t(i - 1) * 3]));
    return len;
}

// ---- 4. The frame's agent update ------------------------------------------------------------

void NavMeshService::followObject(NavAgent& a, const Vec3& objectPos) {
    // The object was moved by game code since the last update: follow it. A short move slides
    // along the mesh surface (the path corridor stays valid); a jump re-places the agent. A walk
    // under way goes on from there; one that has arrived is not restarted.
    const Vec3 want = objectPos - Vec3(0, a.baseOffset, 0);
    dtCrowdAgent* ca = m_crowd->getEditableAgent(a.m_crowdIndex);
    const Vec3 from = toVec(ca->npos);
    const Vec3 d = want - from;
    if (d.x * d.x + d.z * d.z <= kFollowStep * kFollowStep && std::abs(d.y) <= a.height &&
        ca->state == DT_CROWDAGENT_STATE_WALKING && ca->corridor.getPathCount() > 0) {
        if (ca->corridor.movePosition(&want.x, m_mesh->query(), &m_mesh->filter())) {
            // The mesh edges round it are looked up again by the crowd once it has moved far
            // enough from where they were (as for its own walking), not after every hand move.
            dtVcopy(ca->npos, ca->corridor.getPos());
            a.m_remainingValid = false;
            return;
        }
    }
    warp(a, objectPos, true);
}

void NavMeshService::steer(NavAgent& a) {
    dtCrowdAgent* ca = m_crowd->getEditableAgent(a.m_crowdIndex);
    float top = a.m_stopped ? 0.0f : std::max(a.speed, 0.0f);
    // Braking: from the corners seen at the last update, when the path's end is among them,
    // cap the speed so the agent can still stop at the stopping distance.
    if (top > 0 && a.autoBraking && a.m_hasDestination && !a.m_arrived && ca->targetState == DT_CROWDAGENT_TARGET_VALID &&
        ca->ncorners > 0 && (ca->cornerFlags[ca->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        float left = dtVdist(ca->npos, &ca->cornerVerts[0]);
        for (int i = 1; i < ca->ncorners; ++i) left += dtVdist(&ca->cornerVerts[(i - 1) * 3], &ca->cornerVerts[i * 3]);
        const float toStop = std::max(0.0f, left - a.stoppingDistance);
        const float brake = std::sqrt(2.0f * std::max(a.acceleration, 0.01f) * toStop);
        top = std::min(top, std::max(brake, 0.05f * top));
    }
    ca->params.maxSpeed = top;
    // Velocity sampling needs a speed to sample within; a standing agent only keeps apart.
    ca->params.updateFlags = top > 0 ? kUpdateFlags : (kUpdateFlags & ~DT_CROWD_OBSTACLE_AVOIDANCE);
}

void NavMeshService::afterUpdate(NavAgent& a, float dt) {
    const dtCrowdAgent* ca = m_crowd->getAgent(a.m_crowdIndex);
    Transform& t = a.transform();
    t.setPosition(toVec(ca->npos) + Vec3(0, a.baseOffset, 0));
    a.m_written = t.position();
    const Vec3 flat(ca->vel[0], 0, ca->vel[2]);
    if (a.angularSpeed > 0 && glm::dot(flat, flat) > 1e-4f)
        t.setRotation(rotateTowards(t.rotation(), lookRotation(flat), a.angularSpeed * dt));
    a.m_remainingValid = false;
    if (ca->targetState == DT_CROWDAGENT_TARGET_VALID)
        a.m_status = ca->corridor.getLastPoly() == ca->targetRef ? NavPathStatus::Complete : NavPathStatus::Partial;
    else if (ca->targetState == DT_CROWDAGENT_TARGET_FAILED)
        a.m_status = NavPathStatus::Invalid;

    // Arrival: within the stopping distance along the path; the agent stops steering and brakes.
    if (a.m_hasDestination && !a.m_arrived && ca->targetState == DT_CROWDAGENT_TARGET_VALID) {
        const float stopAt = std::max(a.stoppingDistance, kArriveEpsilon);
        float left = -1;
        if (ca->ncorners == 0) {
            left = dtVdist(ca->npos, ca->corridor.getTarget());
        } else {
            float sum = dtVdist(ca->npos, &ca->cornerVerts[0]);
            for (int i = 1; i < ca->ncorners; ++i) sum += dtVdist(&ca->cornerVerts[(i - 1) * 3], &ca->cornerVerts[i * 3]);
            if (ca->cornerFlags[ca->ncorners - 1] & DT_STRAIGHTPATH_END) left = sum;
            else if (sum <= stopAt) left = corridorLength(a);  // rare: a winding path end
        }
        if (left >= 0 && left <= stopAt) {
            a.m_arrived = true;
            m_crowd->resetMoveTarget(a.m_crowdIndex);
        }
    }
}

void NavMeshService::animate(float dt) {
    if (m_agents.empty() || dt <= 0) return;
    ensureMesh();
    if (!m_crowd) return;
    ++m_frame;
    gatherFocus();
    m_detailCounts = {};
    m_left.clear();
    m_scaled.clear();
    for (std::size_t i = 0; i < m_agents.size(); ++i) {
        NavAgent& a = *m_agents[i];
        a.m_leftOut = false;
        if (a.m_crowdIndex < 0 && !place(a)) continue;
        const Vec3 p = a.transform().position();
        const bool followed = p != a.m_written && a.m_crowdIndex >= 0;
        if (followed) followObject(a, p);
        if (a.m_crowdIndex < 0) continue;
        pushParams(a, false);
        steer(a);
        chooseDetail(a, i, followed);
    }
    // Agents left out are switched off in the crowd for the length of this update only: nothing
    // can hand their slots to another agent meanwhile, and they come back as they were.
    for (NavAgent* a : m_left) m_crowd->getEditableAgent(a->m_crowdIndex)->active = false;
    // An agent updated every few frames moves for all the time it was left out: its speed (and
    // the speed it may change by) is scaled for this update and scaled back after it.
    for (NavAgent* a : m_scaled) {
        dtCrowdAgent* ca = m_crowd->getEditableAgent(a->m_crowdIndex);
        const float s = (a->m_owedDt + dt) / dt;
        ca->params.maxSpeed *= s;
        ca->params.maxAcceleration *= s * s;
        dtVscale(ca->vel, ca->vel, s);
    }
    m_crowd->update(dt, nullptr);
    for (NavAgent* a : m_left) m_crowd->getEditableAgent(a->m_crowdIndex)->active = true;
    for (NavAgent* a : m_scaled) {
        dtCrowdAgent* ca = m_crowd->getEditableAgent(a->m_crowdIndex);
        const float s = (a->m_owedDt + dt) / dt;
        ca->params.maxSpeed /= s;
        ca->params.maxAcceleration = std::max(a->acceleration, 0.0f);
        dtVscale(ca->vel, ca->vel, 1 / s);
        dtVscale(ca->nvel, ca->nvel, 1 / s);
        dtVscale(ca->dvel, ca->dvel, 1 / s);
    }
    for (NavAgent* a : m_agents) {
        if (a->m_crowdIndex < 0) continue;
        if (a->m_leftOut) {
            if (a->m_detail == NavDetail::Distant) a->m_owedDt += dt;
            continue;
        }
        afterUpdate(*a, a->m_owedDt + dt);
        a->m_owedDt = 0;
    }
}

// ---- 5. Level of detail ---------------------------------------------------------------------

void NavMeshService::setDetail(const Detail& d) {
    m_detail = d;
    m_detail.nearRadius = std::clamp(std::isfinite(d.nearRadius) ? d.nearRadius : 0.0f, 0.0f, 1000.0f);
    m_detail.midRadius = std::clamp(std::isfinite(d.midRadius) ? d.midRadius : 0.0f, m_detail.nearRadius, 1000.0f);
    m_detail.farPeriod = std::clamp(d.farPeriod, 1, 16);
    m_detail.cameraRadius = std::clamp(std::isfinite(d.cameraRadius) ? d.cameraRadius : 0.0f, 0.0f, 1000.0f);
}

void NavMeshService::gatherFocus() {
    m_focusCount = 0;
    if (!m_detail.enabled) return;
    if (SceneObject* dog = engine().findWithTag("Player"); dog && dog->activeInHierarchy()) {
        m_focusScale[m_focusCount] = 1;
        m_focus[m_focusCount++] = dog->transform().position();
    }
    // Distances to the camera count as if its ranges were nearRadius and midRadius.
    const float camScale = m_detail.cameraRadius > 0 ? m_detail.nearRadius / m_detail.cameraRadius : 0.0f;
    Transform* cam = nullptr;
    if (Camera* c = Camera::main()) cam = &c->transform();
    else if (SceneObject* o = engine().findWithTag("MainCamera")) cam = &o->transform();
    if (cam && camScale > 0) {
        m_focusScale[m_focusCount] = camScale * camScale;
        m_focus[m_focusCount++] = cam->position();
    }
}

float NavMeshService::focusDistanceSq(const Vec3& p) const {
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < m_focusCount; ++i) {
        const float dx = p.x - m_focus[i].x, dz = p.z - m_focus[i].z;
        best = std::min(best, (dx * dx + dz * dz) * m_focusScale[i]);
    }
    return best;
}

void NavMeshService::chooseDetail(NavAgent& a, std::size_t slot, bool followed) {
    dtCrowdAgent* ca = m_crowd->getEditableAgent(a.m_crowdIndex);
    ca->params.obstacleAvoidanceType = kFullAvoidance;
    ca->params.collisionQueryRange = std::max(a.radius, 0.01f) * 12.0f;
    // Without a focus point (tools, tests, scenes without a dog or camera) every agent is near.
    const float d2 = m_focusCount ? focusDistanceSq(toVec(ca->npos)) : 0.0f;
    const float nearSq = m_detail.nearRadius * m_detail.nearRadius;
    const float midSq = m_detail.midRadius * m_detail.midRadius;
    if (d2 <= nearSq) {
        a.m_owedDt = 0;  // time owed from farther out is not caught up with near the player
        a.m_detail = NavDetail::Full;
        ++m_detailCounts.full;
        return;
    }
    // A path being looked for, a velocity request (its speed is not the agent's to scale) or a
    // hand move just followed is updated every frame.
    const unsigned char ts = ca->targetState;
    const bool settled = !followed && (ts == DT_CROWDAGENT_TARGET_NONE || ts == DT_CROWDAGENT_TARGET_VALID ||
                                       ts == DT_CROWDAGENT_TARGET_FAILED);
    const bool standing = dtVlenSqr(ca->vel) < kIdleSpeedSq && dtVlenSqr(ca->dvel) < kIdleSpeedSq;
    const bool idle = settled && standing && (ts != DT_CROWDAGENT_TARGET_VALID || ca->params.maxSpeed <= 0);
    if (idle) {
        // Idle away from the focus points: out of the update until it is sent somewhere, stops
        // being stopped, is moved by hand or a focus point comes near.
        ca->vel[0] = ca->vel[1] = ca->vel[2] = 0;
        a.m_owedDt = 0;
        a.m_detail = NavDetail::Parked;
        a.m_leftOut = true;
        m_left.push_back(&a);
        ++m_detailCounts.parked;
        return;
    }
    // Farther out the agent looks for neighbours and mesh edges within half the near range.
    ca->params.collisionQueryRange = std::max(a.radius, 0.01f) * 6.0f;
    if (d2 <= midSq) {
        a.m_owedDt = 0;
        ca->params.obstacleAvoidanceType = kReducedAvoidance;
        // With nothing to avoid last time (no neighbour, no mesh edge near) the way it wants to
        // go is safe: no sampling, which with fewer samples would also slow it down.
        if (ca->nneis == 0 && ca->boundary.getSegmentCount() == 0) ca->params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
        a.m_detail = NavDetail::Reduced;
        ++m_detailCounts.reduced;
        return;
    }
    ca->params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
    a.m_detail = NavDetail::Distant;
    ++m_detailCounts.distant;
    // Spread over the frames by slot, so each frame updates about the same share.
    if (settled && m_detail.farPeriod > 1 && (m_frame + std::uint32_t(slot)) % std::uint32_t(m_detail.farPeriod) != 0) {
        a.m_leftOut = true;
        m_left.push_back(&a);
    } else if (a.m_owedDt > 0) {
        m_scaled.push_back(&a);
    }
}

void NavMeshService::sceneUnloading() {
    dropMesh();
    m_loadPending = true;
}

void NavMeshService::sceneLoaded(const std::string&) {
    m_loadPending = false;
    rebuild();
}

}  // namespace pw
