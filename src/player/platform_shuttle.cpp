/*
 * Moves an object back and forth between its start position and start plus offset, resting at each
 * end, with an optional spin. The spin comes before the early returns, so it continues during
 * rests and without travel.
 */
#include "player/platform_shuttle.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

void PlatformShuttle::describe(pw::Describe<PlatformShuttle>& d) {
    d.field("offset", &PlatformShuttle::offset);
    d.field("speed", &PlatformShuttle::speed).range(0, 1e4);
    d.field("turnSpeed", &PlatformShuttle::turnSpeed);
    d.field("pause", &PlatformShuttle::pause).range(0, 1e4);
}

void PlatformShuttle::start() { m_start = transform().position(); }

void PlatformShuttle::fixedUpdate() {
    const float dt = pw::Time::deltaTime();
    if (turnSpeed != 0) transform().rotate(pw::Vec3(0, turnSpeed * dt, 0), pw::Space::World);
    const float length = glm::length(offset);
    if (!(length > 0) || !(speed > 0)) return;
    if (m_rest > 0) {
        m_rest -= dt;
        return;
    }
    // Progress is a fraction of the path: with an offset 10 long and speed 2, a crossing takes 5
    // seconds.
    m_along += m_dir * speed * dt / length;
    if (m_along >= 1 || m_along <= 0) {
        // Clamping discards overshoot, so the platform stops exactly on the end point.
        m_along = pw::clamp01(m_along);
        m_dir = -m_dir;
        m_rest = pause;
    }
    transform().setPosition(m_start + offset * m_along);
}

PW_COMPONENT(PlatformShuttle)
