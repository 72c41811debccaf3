#include "creatures/obstacle_probe.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"

void ObstacleProbe::fixedUpdate() {
    const pw::Vec3 from = transform().position() + pw::Vec3(0, height, 0);
    pw::RaycastHit hit;
    if (!pw::engine().service<pw::PhysicsWorld>().raycast(from, transform().forward(), hit, reach)) return;
    pw::SceneObject* o = hit.object();
    if (!o || o == &object() || o->transform().isChildOf(transform())) return;
    object().sendMessage("checkHit", pw::Value(std::string(o->name())));
}

void ObstacleProbe::describe(pw::Describe<ObstacleProbe>& d) {
    d.field("reach", &ObstacleProbe::reach).range(0, 100);
    d.field("height", &ObstacleProbe::height).range(-100, 100);
}

PW_COMPONENT(ObstacleProbe)
