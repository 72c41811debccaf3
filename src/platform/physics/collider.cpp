/*
 * Connects colliders to the physics world: enabling one registers it, disabling or destroying it
 * takes it out, and refresh() does both in turn so that changed fields take effect. The world sets
 * `m_state` and `m_world` while a collider is registered, so the functions here read a null
 * `m_state` as "not in the world" and fall back on the transform or the object hierarchy. The hit
 * and collision helpers reach objects through the collider reference and give null once it is
 * empty. Size3 fields are range-checked as they are loaded.
 */
#include "platform/physics/collider.h"

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pw {

Collider::~Collider() {
    // Removed without onDisable (an engine torn down first): leave the world anyway.
    if (m_state && m_world && Engine::exists() && Engine::current().findService<PhysicsWorld>() == m_world)
        m_world->removeCollider(*this);
}

void Collider::onEnable() { engine().service<PhysicsWorld>().addCollider(*this); }

void Collider::onDisable() {
    if (m_world) m_world->removeCollider(*this);
}

void Collider::refresh() {
    if (!m_world) return;
    // removeCollider clears `m_world`, so the pointer is kept here for the re-add.
    PhysicsWorld* w = m_world;
    // Keeping the contacts means that a collider which comes back still touching the same trigger
    // gets a Stay at the next step, not a second Enter.
    w->removeCollider(*this, true);
    if (isActiveAndEnabled()) w->addCollider(*this);
    // Not back (disabled meanwhile, or fields that make no shape): its contacts end here.
    if (!m_state) w->m->forgetPairsOf(*this);
}

Bounds Collider::bounds() const {
    Bounds b;
    if (!m_state) {
        b.min = b.max = const_cast<Collider*>(this)->transform().position();
        return b;
    }
    btVector3 mn, mx;
    if (m_state->co) {
        m_state->co->getCollisionShape()->getAabb(m_state->co->getWorldTransform(), mn, mx);
    } else if (m_state->body && m_state->body->body) {
        // The same product of body pose and child offset that places the shape inside the
        // compound, so the box matches what the body collides with.
        btTransform t = m_state->body->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(m_state->build.offset));
        m_state->build.shape->getAabb(t, mn, mx);
    } else {
        b.min = b.max = const_cast<Collider*>(this)->transform().position();
        return b;
    }
    b.min = toVec(mn);
    b.max = toVec(mx);
    return b;
}

Rigidbody* Collider::attachedRigidbody() const {
    if (m_state) return m_state->attached;
    return object().getInParent<Rigidbody>();
}

// ---- event and hit helpers ------------------------------------------------------------------

SceneObject* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->object().transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

SceneObject* ControllerHit::object() const { return collider ? &collider->object() : nullptr; }
Transform* ControllerHit::transform() const { return collider ? &collider->object().transform() : nullptr; }
Rigidbody* ControllerHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

SceneObject* Collision::object() const { return collider ? &collider->object() : nullptr; }
Transform* Collision::transform() const { return collider ? &collider->object().transform() : nullptr; }

}  // namespace pw

namespace pw {

bool FieldCodec<Size3>::read(Size3& out, const Json& j, LoadContext& ctx, const std::string& path) {
    Vec3 v;
    if (!FieldCodec<Vec3>::read(v, j, ctx, path)) return false;
    // Written as a negated comparison so that NaN fails too; it then gets the second message,
    // because NaN < 0 is also false. `out` is assigned after all three axes pass, so a rejected
    // value leaves it unchanged.
    for (int i = 0; i < 3; ++i)
        if (!(v[i] >= 0) || v[i] > kMaxColliderSize) {
            ctx.error(path, v[i] < 0 ? "a size cannot be negative (got " + j.dump() + ")"
                                     : "a size must be a number up to 100000 (got " + j.dump() + ")");
            return false;
        }
    out = Size3(v);
    return true;
}

Json FieldCodec<Size3>::write(const Size3& v) {
    return FieldCodec<Vec3>::write(v);
}

void Collider::describe(Describe<Collider>& d) {
    d.field("isTrigger", &Collider::isTrigger);
}

}  // namespace pw
