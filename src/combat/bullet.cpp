/*
 * Moves the object 0.1 units along its own forward axis at each update, while trigger contacts are
 * resolved to an object and passed to touch.
 */
#include "combat/bullet.h"

#include "combat/contact.h"
#include "platform/core/engine.h"

void Bullet::start() { pw::destroy(&object(), 10.0f); }

void Bullet::update() { transform().setPosition(transform().position() + transform().forward() * 0.1f); }

void Bullet::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

void Bullet::touch(pw::SceneObject& other) {
    if (other.name() != "Cube") return;
    pw::destroy(&other);
    pw::destroy(&object());
}

PW_COMPONENT(Bullet)
