#include "creatures/obstacle_probe.h"

#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"

void ObstacleProbe::start() {
    // Neighbours spawned together take turns by where they stand, the same for every run.
    const pw::Vec3 p = transform().position();
    m_wait = int(std::fmod(std::fabs(std::floor(p.x * 2.0f) + std::floor(p.z * 2.0f)), float(kEvery)));
    m_hasLast = false;
}

void ObstacleProbe::fixedUpdate() {
    if (m_wait > 0) {
        --m_wait;
        return;
    }
    m_wait = kEvery - 1;
    const pw::Vec3 at = transform().position();
    // Until the next ray the creature goes on about as far as it went since the last one.
    const float ahead = m_hasLast ? glm::length(at - m_last) : 0.0f;
    m_last = at;
    m_hasLast = true;
    const pw::Vec3 from = at + pw::Vec3(0, height, 0);
    pw::RaycastHit hit;
    if (!pw::engine().service<pw::PhysicsWorld>().raycast(from, transform().forward(), hit, reach + ahead)) return;
    pw::SceneObject* o = hit.object();
    if (!o || o == &object() || o->transform().isChildOf(transform())) return;
    object().sendMessage("checkHit", pw::Value(std::string(o->name())));
}

void ObstacleProbe::describe(pw::Describe<ObstacleProbe>& d) {
    d.field("reach", &ObstacleProbe::reach).range(0, 100);
    d.field("height", &ObstacleProbe::height).range(-100, 100);
}

PW_COMPONENT(ObstacleProbe)
