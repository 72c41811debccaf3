/*
 * Calls OnDamage on a "Player" object's StatusC once for each trigger enter, not continuously
 * while it stays inside; a player object without StatusC is passed over.
 */
#include "combat/damage_area_c.h"

#include "combat/contact.h"
#include "platform/core/reflect_json.h"
#include "player/status_c.h"

void DamageAreaC::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

void DamageAreaC::touch(pw::SceneObject& other) {
    if (!other.compareTag("Player")) return;
    if (auto* s = other.get<StatusC>()) s->OnDamage(damage, 0);
}

void DamageAreaC::describe(pw::Describe<DamageAreaC>& d) {
    d.field("damage", &DamageAreaC::damage);
}

PW_COMPONENT(DamageAreaC)
