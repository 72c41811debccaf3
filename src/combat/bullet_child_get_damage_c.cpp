/*
 * Copies the damage total and side from the master's carrier once, at start-up, so the master's
 * values must be set by then; without both carriers nothing changes.
 */
#include "combat/bullet_child_get_damage_c.h"

#include "combat/bullet_status_c.h"
#include "platform/core/reflect_json.h"

void BulletChildGetDamageC::start() {
    auto* own = get<BulletStatusC>();
    auto* parent = master ? master->get<BulletStatusC>() : nullptr;
    if (!own || !parent) return;
    own->totalDamage = parent->totalDamage;
    own->shooterTag = parent->shooterTag;
}

void BulletChildGetDamageC::describe(pw::Describe<BulletChildGetDamageC>& d) {
    d.field("master", &BulletChildGetDamageC::master);
}

PW_COMPONENT(BulletChildGetDamageC)
