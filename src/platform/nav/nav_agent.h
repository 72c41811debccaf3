// NavAgent: moves its object over the navigation mesh towards a destination, avoiding other
// agents. All agents walk in one DetourCrowd owned by NavMeshService, which updates them once
// per frame in the animation phase (after update and routines) and then places each object:
// position = the agent's point on the mesh raised by baseOffset; rotation turned towards the
// velocity by angularSpeed.
//
// State read by game code (remainingDistance, hasPath, velocity...) is that of the last crowd
// update, plus whatever this frame's calls changed. Moving the object by hand is allowed: the
// agent follows it at its next update (along the mesh for a short move, re-placed for a jump)
// and keeps its destination.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_mesh.h"

namespace pw {

// How the crowd handled an agent in its last update (see NavMeshService, level of detail).
enum class NavDetail : std::uint8_t {
    Full,     // near a focus point: the library's full obstacle avoidance, every frame
    Reduced,  // fewer velocity samples, every frame
    Distant,  // no velocity sampling, updated every few frames
    Parked,   // idle away from the focus points: left out of the update
};

class NavMeshService;

class NavAgent : public Component {
public:
    float speed = 3.5f;             // top speed, units/s
    float angularSpeed = 120.0f;    // turning towards the velocity, degrees/s
    float acceleration = 8.0f;      // units/s^2
    float stoppingDistance = 0.0f;  // arrives this far (along the path) from the destination
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;        // height of the object above its point on the mesh
    bool autoBraking = true;        // slow down so as to stop at the stopping distance

    static void describe(Describe<NavAgent>& d);

    // Sends the agent to the mesh point nearest `target`. False when the agent is not on the
    // mesh or `target` has no mesh point within its reach; the previous path is then kept.
    bool setDestination(const Vec3& target);
    // Moves at `velocity` over the mesh with no path (it slides along the mesh edges) until the
    // next setDestination or resetPath. False when the agent is not on the mesh.
    bool setVelocity(const Vec3& velocity);
    // Where the agent is going (on the mesh), or its own position without a destination.
    Vec3 destination() const;
    // A stopped agent brakes and stands, keeping its path; cleared, it walks on.
    bool isStopped() const { return m_stopped; }
    void setStopped(bool stopped) { m_stopped = stopped; }
    // Along the path from the agent to its destination: 0 without a destination, the straight
    // distance while the path is being computed, infinity when no path was found.
    float remainingDistance();
    bool hasPath() const;
    bool pathPending() const;
    NavPathStatus pathStatus() const;
    Vec3 velocity() const;
    // Puts the agent at the mesh point nearest `position` and drops its path; false, with
    // nothing changed, when no mesh point is within its reach.
    bool warp(const Vec3& position);
    void resetPath();
    bool isOnNavMesh() const;
    // A path from the agent's point on the mesh to `target`, without following it.
    NavPathStatus calculatePath(const Vec3& target, NavPath& out);
    NavDetail detail() const { return m_detail; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavMeshService;
    // Bound operations (scripts, scene bindings).
    void SetDestination(Vec3 target) { setDestination(target); }
    void Warp(Vec3 position) { warp(position); }
    void ResetPath() { resetPath(); }
    void SetStopped(bool stopped) { setStopped(stopped); }
    void SetVelocity(Vec3 velocity) { setVelocity(velocity); }

    NavMeshService* m_service = nullptr;
    int m_slot = -1;         // index in the service's agent list
    int m_crowdIndex = -1;   // index in the crowd; -1 while off the mesh
    bool m_stopped = false;
    bool m_hasDestination = false;
    bool m_velocityRequest = false;  // moving by setVelocity at m_wantedVelocity
    Vec3 m_wantedVelocity{0};
    bool m_arrived = false;
    Vec3 m_requested{0};     // what setDestination was given
    Vec3 m_target{0};        // its point on the mesh
    Vec3 m_written{0};       // the object's position as the service last left it
    // Parameters last handed to the crowd.
    float m_pushedRadius = -1, m_pushedHeight = -1, m_pushedAccel = -1;
    NavPathStatus m_status = NavPathStatus::Invalid;
    // remainingDistance, computed at most once per crowd update.
    float m_remaining = 0;
    bool m_remainingValid = false;
    // Level of detail: how the last update treated the agent, and game time it has not been
    // updated for (an agent updated every few frames catches up by that much).
    NavDetail m_detail = NavDetail::Full;
    bool m_leftOut = false;
    float m_owedDt = 0;
};

}  // namespace pw
