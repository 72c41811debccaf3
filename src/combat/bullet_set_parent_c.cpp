/*
 * Turns an attack carrier into a swing that moves with its shooter. Start takes the effect and
 * shooter from the BulletStatusC on the same object, places and parents the swing, then starts its
 * lifetime. Contacts go through touch, which reacts to walls alone.
 */
#include "combat/bullet_set_parent_c.h"

#include "combat/bullet_status_c.h"
#include "combat/contact.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"

void BulletSetParentC::describe(pw::Describe<BulletSetParentC>& d) {
    d.field("duration", &BulletSetParentC::duration);
    d.field("penetrate", &BulletSetParentC::penetrate);
    d.field("hitEffect", &BulletSetParentC::hitEffect);
    d.field("setRotation", &BulletSetParentC::setRotation);
    d.field("rotationSetTo", &BulletSetParentC::rotationSetTo);
}

void BulletSetParentC::start() {
    pw::SceneObject* shooter = nullptr;
    if (auto* carrier = get<BulletStatusC>()) {
        hitEffect = carrier->hitEffect;
        shooter = carrier->shooter.get();
    }
    if (setRotation) transform().setEulerAngles(rotationSetTo);
    if (shooter) {
        object().setParent(shooter);
        pw::Vec3 p = transform().position();
        // Only z comes from the shooter: a swing at (2, 1, 5) with its shooter at z 3 moves to (2,
        // 1, 3).
        transform().setPosition({p.x, p.y, shooter->transform().position().z});
    }
    pw::destroy(&object(), duration);
}

void BulletSetParentC::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

void BulletSetParentC::touch(pw::SceneObject& other) {
    if (!other.compareTag("Wall")) return;
    if (hitEffect && !penetrate) pw::instantiate(hitEffect, transform().position(), transform().rotation());
    if (!penetrate) pw::destroy(&object());
}

PW_COMPONENT(BulletSetParentC)
