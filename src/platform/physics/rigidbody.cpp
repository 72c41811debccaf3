/*
 * Gives game code one interface to a Bullet rigid body, whether or not the body exists yet.
 * Enabling the component hands it to PhysicsWorld and disabling takes it out; in between, calls go
 * through the shared m_state to the Bullet body. Without a body, linear velocity is kept as
 * pending, while forces and spin are dropped. Moves are stored in m_state as a target pose, or
 * written straight to the transform when there is no state.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"

namespace pw {

void Rigidbody::describe(Describe<Rigidbody>& d) {
    d.field("mass", &Rigidbody::mass).range(1e-6, 1e9);
    d.field("drag", &Rigidbody::drag).range(0, 1e6);
    d.field("angularDrag", &Rigidbody::angularDrag).range(0, 1e6);
    d.field("useGravity", &Rigidbody::useGravity);
    d.field("isKinematic", &Rigidbody::isKinematic);
    d.field("freezeRotation", &Rigidbody::freezeRotation);
    // The serialized "velocity" is the starting value read in onEnable, not the live velocity.
    d.field("velocity", &Rigidbody::startVelocity);
    d.op("WakeUp", &Rigidbody::wakeUp);
}

Rigidbody::~Rigidbody() {
    // m_world may already be gone, so it is compared with the current engine's service before it
    // is dereferenced.
    if (m_state && m_world && Engine::exists() && Engine::current().findService<PhysicsWorld>() == m_world)
        m_world->removeBody(*this);
}

void Rigidbody::onEnable() {
    // A velocity set before enabling wins over the serialized one, even if it was zero, because
    // the flag is tested and not the value.
    if (startVelocity != Vec3(0) && !m_hasPendingVelocity) {
        m_pendingVelocity = startVelocity;
        m_hasPendingVelocity = true;
    }
    engine().service<PhysicsWorld>().addBody(*this);
}

void Rigidbody::onDisable() {
    if (m_world) m_world->removeBody(*this);
}

Vec3 Rigidbody::velocity() const {
    if (!m_state || !m_state->body) return m_pendingVelocity;
    return toVec(m_state->body->getLinearVelocity());
}

void Rigidbody::setVelocity(const Vec3& v) {
    if (!m_state || !m_state->body) {
        m_pendingVelocity = v;
        m_hasPendingVelocity = true;
        return;
    }
    m_state->body->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, so a nonzero velocity must wake it; writing zero lets
    // it sleep on.
    if (v != Vec3(0)) m_state->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    if (!m_state || !m_state->body) return Vec3(0);
    return toVec(m_state->body->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (!m_state || !m_state->body) return;
    m_state->body->setAngularVelocity(toBt(w));
    if (w != Vec3(0)) m_state->body->activate(true);
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    if (!m_state || !m_state->body || isKinematic) return;
    btRigidBody& b = *m_state->body;
    b.activate(true);
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(toBt(f)); break;
        // Bullet divides force by mass, so scaling first cancels it: with mass 2, an acceleration
        // of 10 is applied as a force of 20.
        case ForceMode::Acceleration: b.applyCentralForce(toBt(f * mass)); break;
        case ForceMode::Impulse: b.applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + toBt(f)); break;
    }
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    if (!m_state || !m_state->body || isKinematic || freezeRotation) return;
    btRigidBody& b = *m_state->body;
    b.activate(true);
    switch (mode) {
        case ForceMode::Force: b.applyTorque(toBt(t)); break;
        case ForceMode::Acceleration: b.applyTorque(toBt(t * mass)); break;
        case ForceMode::Impulse: b.applyTorqueImpulse(toBt(t)); break;
        case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + toBt(t)); break;
    }
}

void Rigidbody::movePosition(const Vec3& p) {
    if (!m_state) {
        transform().setPosition(p);
        return;
    }
    // The first move call fills the other half of the target from the current pose; a later one
    // keeps what moveRotation stored, so both combine.
    if (!m_state->hasMoveTarget) m_state->moveRotation = transform().rotation();
    m_state->hasMoveTarget = true;
    m_state->movePosition = p;
}

void Rigidbody::moveRotation(const Quat& q) {
    if (!m_state) {
        transform().setRotation(q);
        return;
    }
    if (!m_state->hasMoveTarget) m_state->movePosition = transform().position();
    m_state->hasMoveTarget = true;
    m_state->moveRotation = glm::normalize(q);
}

Vec3 Rigidbody::position() const {
    if (!m_state || !m_state->body) return transform().position();
    return toVec(m_state->body->getWorldTransform().getOrigin());
}

bool Rigidbody::isSleeping() const {
    return m_state && m_state->body && m_state->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (m_state && m_state->body) m_state->body->activate(true);
}

void Rigidbody::sleep() {
    if (m_state && m_state->body && !isKinematic) {
        // Velocities are cleared first, so a later wake-up does not resume the old motion.
        m_state->body->setLinearVelocity(btVector3(0, 0, 0));
        m_state->body->setAngularVelocity(btVector3(0, 0, 0));
        m_state->body->setActivationState(ISLAND_SLEEPING);
    }
}

PW_COMPONENT(Rigidbody)

}  // namespace pw
