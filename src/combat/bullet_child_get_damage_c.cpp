#include "combat/bullet_child_get_damage_c.h"

#include "combat/bullet_status_c.h"

void BulletChildGetDamageC::start() {
    auto* own = get<BulletStatusC>();
    auto* parent = master ? master->get<BulletStatusC>() : nullptr;
    if (!own || !parent) return;
    own->totalDamage = parent->totalDamage;
    own->shooterTag = parent->shooterTag;
}

PW_COMPONENT(BulletChildGetDamageC)
