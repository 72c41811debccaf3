#include "player/damage_popup_c.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

void DamagePopupC::describe(pw::Describe<DamagePopupC>& d) {
    d.field("targetScreenPosition", &DamagePopupC::targetScreenPosition);
    d.field("damage", &DamagePopupC::damage);
    d.field("fontStyle", &DamagePopupC::fontStyle);
    d.field("duration", &DamagePopupC::duration).range(0, 60);
    d.field("glide", &DamagePopupC::glide);
}

void DamagePopupC::start() {
    pw::destroy(&object(), duration);
    startRoutine(Glide());
}

pw::Routine DamagePopupC::Glide() {
    for (;;) {
        co_await pw::wait(0.03);
        glide += 2;
    }
}

PW_COMPONENT(DamagePopupC)
