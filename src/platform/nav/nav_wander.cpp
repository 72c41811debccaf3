/*
 * Moves a creature that either strolls and rests around its starting point or reacts to a target.
 * start() fixes the home point and looks up the agent, the target and the animator parameter;
 * update() then decides whether the target matters and runs the matching branch. Strolling,
 * following and fleeing hand a destination to the NavAgent through sendTo, while a chase moves the
 * transform itself with the agent stopped. m_busy carries the last frame's decision, so the
 * branches can tell entering and leaving from carrying on.
 */
#include "platform/nav/nav_wander.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"

namespace pw {

namespace {
constexpr float kLetGo = 5;  // a chased target this much beyond noticeRadius is let go
constexpr float kTau = 6.28318530718f;

// The order of the two ends does not matter: (5, 2) draws from the same span as (2, 5).
float draw(const Vec2& r) { return Random::range(std::min(r.x, r.y), std::max(r.x, r.y)); }
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

void NavWander::describe(Describe<NavWander>& d) {
    d.field("pattern", &NavWander::pattern);
    d.field("target", &NavWander::target);
    d.field("idleTime", &NavWander::idleTime);
    d.field("moveTime", &NavWander::moveTime);
    d.field("wanderRadius", &NavWander::wanderRadius).range(0, 10000);
    d.field("walkSpeed", &NavWander::walkSpeed).range(0, 1000);
    d.field("runSpeed", &NavWander::runSpeed).range(0, 1000);
    d.field("noticeRadius", &NavWander::noticeRadius).range(0, 10000);
    d.field("keepDistance", &NavWander::keepDistance).range(0, 10000);
    d.field("fleeRadius", &NavWander::fleeRadius).range(0, 10000);
    d.field("fleeDistance", &NavWander::fleeDistance).range(0, 10000);
    d.field("repathInterval", &NavWander::repathInterval).range(0.02, 60);
    d.field("speedParameter", &NavWander::speedParameter);
}

void NavWander::start() {
    // Strolls are picked around this point, so a creature drawn away by its target heads back on
    // its next stroll.
    m_home = transform().position();
    m_agent = get<NavAgent>();
    if (!target) target = engine().findWithTag("Player");
    if (!speedParameter.empty())
        if (auto* a = get<Animator>()) m_speedParam = a->param(speedParameter);
    // Creatures that start together do not all set off on the same frame.
    m_doing = Doing::Standing;
    // Drawn from zero, not from the shorter idle time: (2, 5) gives a first wait of 0 to 5
    // seconds.
    m_timer = Random::range(0.0f, std::max(idleTime.x, idleTime.y));
}

// Also lifts the stop that a chase puts on the agent. False without an agent or when the
// destination is refused.
bool NavWander::sendTo(const Vec3& p, float speed, float stopAt) {
    NavAgent* a = m_agent.get();
    if (!a) return false;
    a->speed = speed;
    a->stoppingDistance = stopAt;
    a->setStopped(false);
    return a->setDestination(p);
}

void NavWander::wanderStep(float dt) {
    m_timer -= dt;
    if (m_timer > 0) return;
    if (m_doing == Doing::Standing) {
        const float angle = Random::range(0.0f, kTau);
        // The square root spreads the spots evenly over the disc: with radius 10, a value of 0.25
        // gives 5, and that inner circle holds a quarter of the area.
        const float reach = wanderRadius * std::sqrt(Random::value());
        const Vec3 to = m_home + Vec3(std::cos(angle) * reach, 0, std::sin(angle) * reach);
        m_doing = sendTo(to, walkSpeed, 0) ? Doing::Walking : Doing::Standing;
        // Limits the walk: on expiry the path is dropped, arrived or not. After a refused
        // destination it is the wait before the next try.
        m_timer = draw(moveTime);
    } else {
        if (NavAgent* a = m_agent.get()) a->resetPath();
        m_doing = Doing::Standing;
        m_timer = draw(idleTime);
    }
}

void NavWander::update() {
    NavAgent* a = m_agent.get();
    if (!a) return;
    const float dt = Time::deltaTime();
    const Vec3 here = transform().position();
    SceneObject* t = target.get();
    const bool hasTarget = t && t->activeInHierarchy() && pattern != WanderPattern::Wander;
    const float toTarget = hasTarget ? flatDistance(here, t->transform().position()) : 0.0f;

    bool busy = false;
    if (hasTarget) {
        switch (pattern) {
            // The wider limit while chasing prevents flicker at the edge: with noticeRadius 10 a
            // chase starts at 10 and holds up to 15.
            case WanderPattern::Chase: busy = toTarget <= noticeRadius || (m_busy && toTarget <= noticeRadius + kLetGo); break;
            case WanderPattern::Follow: busy = true; break;
            case WanderPattern::Graze: busy = toTarget <= fleeRadius || (m_busy && m_repath > 0); break;
            case WanderPattern::Wander: break;
        }
    }
    if (busy && pattern == WanderPattern::Chase) {
        // Runs straight at the target by hand, facing it; the agent stands and follows the
        // moves along the mesh (and keeps the creature apart from the others).
        if (!m_busy) {
            a->resetPath();
            a->setStopped(true);
        }
        Vec3 to = t->transform().position() - here;
        to.y = 0;
        const float len = glm::length(to);
        if (len > 1e-4f) transform().setRotation(lookRotation(to / len));
        if (len > keepDistance) {
            // The step is capped to end exactly at keepDistance: 2.1 away with keepDistance 2, it
            // moves 0.1 even if runSpeed * dt is 0.6.
            transform().setPosition(here + to / len * std::min(runSpeed * dt, len - keepDistance));
            m_doing = Doing::Running;
        } else {
            m_doing = Doing::Standing;
        }
    } else if (busy) {
        m_repath -= dt;
        if (!m_busy || m_repath <= 0) {
            m_repath = repathInterval;
            const Vec3 tp = t->transform().position();
            if (pattern == WanderPattern::Graze) {
                Vec3 away = here - tp;
                away.y = 0;
                // Straight above or below the target there is no direction to normalize, so it
                // runs the way it faces.
                if (glm::dot(away, away) < 1e-6f) away = transform().forward();
                away = glm::normalize(away) * fleeDistance;
                sendTo(here + away, runSpeed, 0);
                // Time to cover the distance: 8 at speed 4 waits 2 seconds. The 0.1 floor avoids
                // dividing by zero.
                m_repath = std::max(repathInterval, fleeDistance / std::max(runSpeed, 0.1f));
                m_doing = Doing::Running;
            } else if (toTarget > keepDistance) {
                // With keepDistance 3 it runs beyond 6, walks between 3 and 6, and stands within
                // 3.
                const bool far = toTarget > 2 * keepDistance;
                sendTo(tp, far ? runSpeed : walkSpeed, keepDistance);
                m_doing = far ? Doing::Running : Doing::Walking;
            } else {
                a->resetPath();
                m_doing = Doing::Standing;
            }
        }
    } else if (m_busy) {
        // Back from the target to wandering, from a stand.
        a->setStopped(false);
        a->resetPath();
        m_doing = Doing::Standing;
        // The timer does not count down while busy, so a fresh rest replaces the stale remainder.
        m_timer = draw(idleTime);
    } else {
        wanderStep(dt);
    }
    // Stored after the branches, which compare against the previous frame's value.
    m_busy = busy;

    if (m_speedParam) {
        // A running chase moves the transform by hand, so runSpeed is reported instead of the
        // stopped agent's velocity.
        const float speed = m_doing == Doing::Running && pattern == WanderPattern::Chase && busy
                                ? runSpeed
                                : glm::length(Vec2(a->velocity().x, a->velocity().z));
        m_speedParam.setFloat(speed);
    }
}

PW_COMPONENT(NavWander)

}  // namespace pw
