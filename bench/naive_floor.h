// The naive library floor for a crowd of creatures, shared by the world benchmarks: every
// creature is one agent of a bare dtCrowd at the library's default avoidance, updated every
// frame, walking a stand-in pattern of its kind (chase, wander, graze and flee, follow), plus one
// character controller move and one sphere overlap per creature called directly.
#pragma once
#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"

namespace pw::bench {

// Drives a bare Detour crowd and one physics capsule per creature around a moving dog position.
// The constructor gives each creature an agent, a walker record and a body at the same index, and
// that index ties the three together from then on. A step first lets the walkers choose targets
// from the agents' last positions, then updates the crowd, then pulls the bodies after the agents.
enum class Pattern { Chase, Wander, Graze, Follow };

struct FloorKind {
    Pattern pattern;
    Vec2 idle, move;
    float wanderRadius, walkSpeed, runSpeed, notice, keep, fleeRadius, fleeDistance;
};

inline const FloorKind& floorKind(Pattern p) {
    // Rows are picked by enumerator value, so they must stay in the order of Pattern; a row out of
    // place would silently give a creature another kind's numbers.
    static const FloorKind kinds[] = {
        {Pattern::Chase, {2, 2}, {3, 3}, 8, 2, 6, 20, 3, 0, 0},
        {Pattern::Wander, {2, 2}, {3, 3}, 10, 4, 6, 0, 0, 0, 0},
        {Pattern::Graze, {3, 8}, {1, 3}, 4, 1, 6, 0, 0, 6, 10},
        {Pattern::Follow, {2, 2}, {2, 2}, 4, 3.5f, 6, 0, 2.5f, 0, 0},
    };
    return kinds[int(p)];
}

// Runs in an engine whose scene is already loaded (its physics world and navigation mesh); the
// floor adds one capsule per creature and never runs the engine's frame.
class NaiveFloor {
public:
    static constexpr float kReach = 2.0f;

    // Needs at least as many patterns as starts, and a mesh already held by the service, since
    // neither is checked here.
    NaiveFloor(Engine& e, const std::vector<Vec3>& starts, const std::vector<Pattern>& patterns, float dt)
        : m_e(e), m_dt(dt) {
        m_mesh = e.service<NavMeshService>().mesh();
        const int n = int(starts.size());
        m_crowd->init(n, 0.5f, m_mesh->detour());
        m_crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
        // What a NavAgent hands the crowd, every agent at the library's default avoidance.
        m_params.radius = 0.45f;
        m_params.height = 2.0f;
        m_params.maxAcceleration = 8.0f;
        m_params.collisionQueryRange = m_params.radius * 12;
        m_params.pathOptimizationRange = m_params.radius * 30;
        m_params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                               DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        m_params.separationWeight = 2.0f;
        for (int i = 0; i < n; ++i) {
            SceneObject* o = createObject("FloorBody");
            o->setActive(false);
            o->transform().setPosition(starts[std::size_t(i)] + Vec3(0, 0.05f, 0));
            auto* c = o->add<CharacterController>();
            c->center = Vec3(0, 0.6f, 0);
            c->radius = 0.4f;
            c->height = 1.2f;
            c->detectCollisions = false;  // the agents keep the creatures apart
            o->setActive(true);
            m_bodies.push_back(c);
            Vec3 at = starts[std::size_t(i)];
            m_mesh->findNearest(starts[std::size_t(i)], m_mesh->queryExtents(), at);
            m_params.maxSpeed = floorKind(patterns[std::size_t(i)]).walkSpeed;
            // The crowd copies the parameters, so one block serves every agent with just maxSpeed
            // changed. A fresh crowd fills its slots in order, which makes agent i match walker i
            // and body i.
            m_crowd->addAgent(&at.x, &m_params);
            m_walkers.push_back({patterns[std::size_t(i)], at});
            // The first wait is drawn from zero up, not from idle.x, so chasers set off at any
            // time within 2 seconds instead of all together at 2.
            m_walkers.back().timer = draw({0, floorKind(patterns[std::size_t(i)]).idle.y});
        }
    }

    void step(const Vec3& dog) {
        const int n = int(m_walkers.size());
        for (int i = 0; i < n; ++i) walk(i, dog);
        m_crowd->update(m_dt, nullptr);
        PhysicsWorld& physics = m_e.service<PhysicsWorld>();
        for (int i = 0; i < n; ++i) {
            const float* p = m_crowd->getAgent(i)->npos;
            CharacterController* c = m_bodies[std::size_t(i)];
            const Vec3 at = c->transform().position();
            // The sideways move is measured from where the body really is, so one held up by an
            // obstacle tries again next frame. The agent's height is ignored; the fixed drop
            // presses the body downwards.
            c->move(Vec3(p[0] - at.x, -0.2f, p[2] - at.z));
            physics.overlapSphere(c->transform().position() + Vec3(0, 0.6f, 0), kReach, kAllLayers, m_found);
            benchmark::DoNotOptimize(m_found.size());
        }
    }

private:
    struct Walker {
        Pattern pattern;
        Vec3 home;
        bool walking = false, busy = false;
        float timer = 0, repath = 0;
    };

    float draw(Vec2 r) { return std::uniform_real_distribution<float>(std::min(r.x, r.y), std::max(r.x, r.y))(m_rng); }

    // Leaves the agent's old target and speed alone when no mesh point is found near the goal.
    void send(int i, const Vec3& to, float speed) {
        Vec3 p;
        std::uint32_t ref = 0;
        if (!m_mesh->findNearest(to, m_mesh->queryExtents(), p, &ref)) return;
        dtCrowdAgentParams q = m_crowd->getAgent(i)->params;
        q.maxSpeed = speed;
        m_crowd->updateAgentParameters(i, &q);
        m_crowd->requestMoveTarget(i, ref, &p.x);
    }

    void walk(int i, const Vec3& dog) {
        Walker& w = m_walkers[std::size_t(i)];
        const FloorKind& k = floorKind(w.pattern);
        const dtCrowdAgent* ag = m_crowd->getAgent(i);
        const Vec3 here(ag->npos[0], ag->npos[1], ag->npos[2]);
        const float toDog = glm::length(Vec2(here.x - dog.x, here.z - dog.z));
        bool busy = false;
        switch (k.pattern) {
            // A chaser starts within 20 units but gives up only beyond 25, so a dog hovering
            // around 20 does not flip it between chasing and idling.
            case Pattern::Chase: busy = toDog <= k.notice || (w.busy && toDog <= k.notice + 5); break;
            case Pattern::Follow: busy = true; break;
            case Pattern::Graze: busy = toDog <= k.fleeRadius || (w.busy && w.repath > 0); break;
            case Pattern::Wander: break;
        }
        if (busy) {
            w.repath -= m_dt;
            // A creature that has just turned busy asks for a target at once, whatever is left in
            // repath; later requests are spaced out because each one costs a path search.
            if (!w.busy || w.repath <= 0) {
                w.repath = 0.5f;
                if (k.pattern == Pattern::Graze) {
                    Vec3 away = here - dog;
                    away.y = 0;
                    // The tiny x offset keeps normalize from dividing by zero when the creature
                    // stands exactly on the dog; it then heads 10 units along +x.
                    away = glm::normalize(away + Vec3(1e-4f, 0, 0)) * k.fleeDistance;
                    send(i, here + away, k.runSpeed);
                    w.repath = std::max(0.5f, k.fleeDistance / k.runSpeed);
                } else if (toDog > k.keep) {
                    // With keep at 2.5, a follower walks at 3.5 up to 5 units away and runs at 6
                    // beyond that.
                    send(i, dog, (k.pattern == Pattern::Chase || toDog > 2 * k.keep) ? k.runSpeed : k.walkSpeed);
                } else {
                    m_crowd->resetMoveTarget(i);
                }
            }
            // Tested every frame, not just when repath runs out, so the agent stops as soon as it
            // is close. The state test skips agents that were already stopped.
            if (k.keep > 0 && toDog <= k.keep && ag->targetState == DT_CROWDAGENT_TARGET_VALID) m_crowd->resetMoveTarget(i);
        } else if (w.busy) {
            m_crowd->resetMoveTarget(i);
            w.walking = false;
            w.timer = draw(k.idle);
        } else if ((w.timer -= m_dt) <= 0) {
            if (!w.walking) {
                const float angle = std::uniform_real_distribution<float>(0, 6.2831853f)(m_rng);
                // The square root spreads the points evenly over the disc: a draw of 0.25 gives
                // half the radius, which encloses a quarter of the area.
                const float reach = k.wanderRadius * std::sqrt(std::uniform_real_distribution<float>(0, 1)(m_rng));
                send(i, w.home + Vec3(std::cos(angle) * reach, 0, std::sin(angle) * reach), k.walkSpeed);
                w.walking = true;
                w.timer = draw(k.move);
            } else {
                m_crowd->resetMoveTarget(i);
                w.walking = false;
                w.timer = draw(k.idle);
            }
        }
        // Stored last, because the code above compares this frame's state with the previous one.
        w.busy = busy;
    }

    Engine& m_e;
    float m_dt;
    NavMesh* m_mesh = nullptr;
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> m_crowd{dtAllocCrowd(), &dtFreeCrowd};
    dtCrowdAgentParams m_params{};
    std::vector<Walker> m_walkers;
    std::vector<CharacterController*> m_bodies;
    std::vector<Collider*> m_found;
    std::mt19937 m_rng{9};
};

}  // namespace pw::bench
