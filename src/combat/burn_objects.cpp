/*
 * Spawns firePrefab at the position of a "CanBurn" object that enters the volume, then turns that
 * object's collider solid.
 */
#include "combat/burn_objects.h"

#include "combat/contact.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/collider.h"

void burnObjects::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

void burnObjects::touch(pw::SceneObject& other) {
    if (!other.compareTag("CanBurn")) return;
    // The fire is optional: with no prefab set, the collider below is still made solid.
    if (firePrefab)
        if (pw::SceneObject* fire = pw::instantiate(firePrefab)) fire->transform().setPosition(other.transform().position());
    // Its collider stops being a trigger.
    if (auto* c = other.get<pw::Collider>()) c->isTrigger = false;
}

void burnObjects::describe(pw::Describe<burnObjects>& d) {
    d.field("firePrefab", &burnObjects::firePrefab);
}

PW_COMPONENT(burnObjects)
