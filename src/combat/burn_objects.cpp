#include "combat/burn_objects.h"

#include "combat/contact.h"
#include "platform/core/engine.h"
#include "player/field_access.h"

void burnObjects::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

void burnObjects::touch(pw::SceneObject& other) {
    if (!other.compareTag("CanBurn")) return;
    if (firePrefab)
        if (pw::SceneObject* fire = pw::instantiate(firePrefab)) fire->transform().setPosition(other.transform().position());
    // Its collider stops being a trigger.
    for (const auto& c : other.components())
        if (!c->destroyed()) field_access::set(*c, "isTrigger", false);
}

PW_COMPONENT(burnObjects)
