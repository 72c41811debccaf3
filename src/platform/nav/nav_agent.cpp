/*
 * Gives a component control of an agent in a Detour crowd, which the nav mesh service owns access
 * to. An agent is steered either towards a destination or by a velocity, and a request accepted
 * for one cancels the other. Calls that need the mesh first have the service place the agent and
 * give up if it can't. The queries read the crowd's agent through m_crowdIndex, which is negative
 * while there is none.
 */
#include "platform/nav/nav_agent.h"

#include <DetourCrowd.h>

#include <limits>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/nav/nav_mesh_service.h"

namespace pw {

namespace {

// The three states in which the crowd is still working on a path to the target.
bool pending(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

void NavAgent::describe(Describe<NavAgent>& d) {
    d.field("speed", &NavAgent::speed).range(0, 1000);
    d.field("angularSpeed", &NavAgent::angularSpeed).range(0, 100000);
    d.field("acceleration", &NavAgent::acceleration).range(0, 10000);
    d.field("stoppingDistance", &NavAgent::stoppingDistance).range(0, 10000);
    d.field("radius", &NavAgent::radius).range(0.01, 100);
    d.field("height", &NavAgent::height).range(0.01, 100);
    d.field("baseOffset", &NavAgent::baseOffset);
    d.field("autoBraking", &NavAgent::autoBraking);
    d.op("SetDestination", &NavAgent::SetDestination);
    d.op("Warp", &NavAgent::Warp);
    d.op("ResetPath", &NavAgent::ResetPath);
    d.op("SetStopped", &NavAgent::SetStopped);
    d.op("SetVelocity", &NavAgent::SetVelocity);
}

void NavAgent::onEnable() { engine().service<NavMeshService>().addAgent(*this); }

void NavAgent::onDisable() {
    if (m_service) m_service->removeAgent(*this);
    // Switched off, an agent forgets where it was going (switched on, it is sent anew).
    m_hasDestination = false;
    m_velocityRequest = false;
    m_arrived = false;
    m_status = NavPathStatus::Invalid;
}

bool NavAgent::setDestination(const Vec3& target) {
    if (!m_service || !m_service->hasMesh() || !m_service->place(*this)) return false;
    // The service is handed just the agent, so the target travels in m_requested. The old values
    // are kept to put back if the request is refused, leaving an earlier destination as it was.
    const Vec3 before = m_requested;
    const bool had = m_hasDestination;
    m_requested = target;
    if (!m_service->requestTarget(*this)) {
        m_requested = before;
        m_hasDestination = had;
        return false;
    }
    // Cleared only once the target is accepted, so a refused one does not cancel a velocity
    // request.
    m_velocityRequest = false;
    return true;
}

bool NavAgent::setVelocity(const Vec3& velocity) {
    if (!m_service || !m_service->hasMesh() || !m_service->place(*this)) return false;
    if (!m_service->requestVelocity(*this, velocity)) return false;
    // From here the velocity is in force, so the destination and all that was known about its path
    // are dropped. A refused request returns above and changes none of it.
    m_hasDestination = false;
    m_arrived = false;
    m_remainingValid = false;
    m_status = NavPathStatus::Invalid;
    return true;
}

// Without a destination this is the agent's own position, so a caller must not take it as proof
// that one is set.
Vec3 NavAgent::destination() const { return m_hasDestination ? m_target : transform().position(); }

float NavAgent::remainingDistance() {
    // Zero also means there is no destination or no crowd agent, so it does not by itself show an
    // arrival.
    if (!m_service || m_crowdIndex < 0 || !m_hasDestination) return 0.0f;
    // The distance is worked out once and reused until m_remainingValid is cleared, which spares
    // measuring the corridor on each call.
    if (m_remainingValid) return m_remaining;
    const dtCrowdAgent* ca = m_service->crowd()->getAgent(m_crowdIndex);
    const Vec3 pos(ca->npos[0], ca->npos[1], ca->npos[2]);
    if (m_arrived) {
        const float* t = ca->corridor.getTarget();
        m_remaining = glm::length(Vec3(t[0], t[1], t[2]) - pos);
    } else if (ca->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        // Infinity keeps a test such as "within stopping distance" from passing for a target that
        // can't be reached.
        m_remaining = std::numeric_limits<float>::infinity();
    } else if (pending(ca->targetState) && !ca->targetReplan) {
        m_remaining = glm::length(m_target - pos);  // no path yet: the straight distance
    } else {
        m_remaining = m_service->corridorLength(*this);
    }
    m_remainingValid = true;
    return m_remaining;
}

bool NavAgent::hasPath() const {
    if (!m_service || m_crowdIndex < 0 || !m_hasDestination || m_arrived) return false;
    const dtCrowdAgent* ca = m_service->crowd()->getAgent(m_crowdIndex);
    // A path being replanned still counts, so hasPath and pathPending can both be true at once.
    return ca->targetState == DT_CROWDAGENT_TARGET_VALID || (pending(ca->targetState) && ca->targetReplan);
}

bool NavAgent::pathPending() const {
    if (!m_service || m_crowdIndex < 0 || !m_hasDestination || m_arrived) return false;
    return pending(m_service->crowd()->getAgent(m_crowdIndex)->targetState);
}

NavPathStatus NavAgent::pathStatus() const { return m_status; }

Vec3 NavAgent::velocity() const {
    if (!m_service || m_crowdIndex < 0) return Vec3(0);
    const float* v = m_service->crowd()->getAgent(m_crowdIndex)->vel;
    return Vec3(v[0], v[1], v[2]);
}

bool NavAgent::warp(const Vec3& position) {
    if (!m_service || !m_service->warp(*this, position, false)) return false;
    // Reset only after the warp succeeds; a failed one leaves the status alone.
    m_status = NavPathStatus::Invalid;
    return true;
}

void NavAgent::resetPath() {
    // The crowd is told only if the agent is in it, but the flags below are cleared either way.
    if (m_service && m_crowdIndex >= 0) m_service->crowd()->resetMoveTarget(m_crowdIndex);
    m_hasDestination = false;
    m_velocityRequest = false;
    m_arrived = false;
    m_remainingValid = false;
    m_status = NavPathStatus::Invalid;
}

bool NavAgent::isOnNavMesh() const {
    if (!m_service || m_crowdIndex < 0) return false;
    // An agent can have a place in the crowd and still not stand on the mesh; Detour marks that
    // with the invalid state.
    return m_service->crowd()->getAgent(m_crowdIndex)->state != DT_CROWDAGENT_STATE_INVALID;
}

NavPathStatus NavAgent::calculatePath(const Vec3& target, NavPath& out) {
    // Cleared first, so an early return hands back an empty path and not what the caller had in
    // it.
    out.clear();
    if (!m_service || !m_service->hasMesh() || !m_service->place(*this)) return out.status;
    // The path starts where the crowd has the agent, not at the transform's position.
    const float* p = m_service->crowd()->getAgent(m_crowdIndex)->npos;
    return m_service->mesh()->calculatePath(Vec3(p[0], p[1], p[2]), target, out);
}

PW_COMPONENT(NavAgent)

}  // namespace pw
