/*
 * Flies a carrier in a straight line and ends it on an enemy or when its time runs out. Start
 * takes the hit effect from the BulletStatusC beside it, update moves the transform, and touch
 * handles contacts. Damage is not dealt here.
 */
#include "combat/bullet_shot_c.h"

#include "combat/bullet_status_c.h"
#include "combat/contact.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/rigidbody.h"

void BulletShotC::describe(pw::Describe<BulletShotC>& d) {
    d.field("Speed", &BulletShotC::Speed);
    d.field("relativeDirection", &BulletShotC::relativeDirection);
    d.field("duration", &BulletShotC::duration);
    d.field("shooterTag", &BulletShotC::shooterTag);
    d.field("hitEffect", &BulletShotC::hitEffect);
}

void BulletShotC::start() {
    if (auto* carrier = get<BulletStatusC>()) hitEffect = carrier->hitEffect;
    // The flight is moved here, not by the physics step.
    if (auto* body = get<pw::Rigidbody>()) body->isKinematic = true;
    pw::destroy(&object(), duration);
}

void BulletShotC::update() {
    // The direction is turned by the current rotation and not normalized, so its length scales the
    // speed. At length 1 and Speed 20, a 0.02 s frame moves 0.4 units.
    transform().setPosition(transform().position() +
                            transform().rotation() * relativeDirection * Speed * pw::Time::deltaTime());
}

void BulletShotC::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

void BulletShotC::touch(pw::SceneObject& other) {
    if (!other.compareTag("Enemy")) return;
    if (hitEffect) pw::instantiate(hitEffect, other.transform().position(), other.transform().rotation());
    pw::destroy(&object());
}

PW_COMPONENT(BulletShotC)
