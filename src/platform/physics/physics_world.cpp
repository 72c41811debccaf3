// Contents: 1. set-up  2. pair rules  3. colliders and bodies in the world  4. transforms
// 5. the step and its events  6. settings  7. queries  8. static geometry
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/terrain_collider.h"

namespace pw {

namespace {
// Caps the ray so that an infinite maxDistance still gives a finite end point; multiplying a
// direction by infinity would put infinities or NaN into the ray test.
constexpr float kMaxRayDistance = 1.0e5f;
// A ray that starts inside a shape reports it at distance 0; such hits are left out.
constexpr float kInsideFraction = 1e-6f;

void eraseValue(std::vector<ColliderState*>& v, ColliderState* s) { std::erase(v, s); }
}  // namespace

// ---- 1. set-up ------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    // Has to be set before the first object is added, because the filter dereferences it whenever
    // the broad phase proposes a pair.
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Static colliders sleep and are never re-boxed; everything that moves stays active.
    world.setForceUpdateAllAabbs(false);
    // One row per layer, where bit b of row a says whether layers a and b collide. All ones: every
    // layer meets every other until setLayerCollision clears a bit.
    for (auto& row : layerRows) row = 0xffffffffu;
}

PhysicsWorld::Impl::~Impl() {
    // The states own the Bullet objects and outlive this destructor, so they are taken out of the
    // Bullet world here while both sides still exist.
    for (RigidbodyState* b : bodies)
        if (b->inWorld) world.removeRigidBody(b->body.get());
    for (ColliderState* s : colliders)
        if (s->co) world.removeCollisionObject(s->co.get());
}

PhysicsWorld::PhysicsWorld() : m(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // Colliders and bodies still here (an engine torn down out of order) let go of the world.
    for (RigidbodyState* b : m->bodies) {
        b->rb->m_state = nullptr;
        b->rb->m_world = nullptr;
    }
    // With both pointers cleared, a collider destroyed later finds no world to leave and does not
    // call back into this one.
    for (ColliderState* s : m->colliders) {
        s->collider->m_state = nullptr;
        s->collider->m_world = nullptr;
    }
    // The lists die with Impl, but the states in them must be deleted after it: ~Impl still reads
    // each state to remove its Bullet object. Hence the copies, then the reset, then the deletes.
    auto colliders = m->colliders;
    auto bodies = m->bodies;
    m.reset();
    for (ColliderState* s : colliders) delete s;
    for (RigidbodyState* b : bodies) delete b;
}

// ---- 2. pair rules --------------------------------------------------------------------------

PhysicsWorld::Impl::Party PhysicsWorld::Impl::party(const btCollisionObject* co) const {
    // The user index tells which kind of state the user pointer holds. A kinematic body counts as
    // moved by physics although it is not dynamic, so it can set off triggers but does not collide
    // with static solids. A standalone collider attached to a body, such as a trigger on a child
    // object, also counts as moved by physics.
    Party p;
    if (co->getUserIndex() == kUserBody) {
        auto* b = static_cast<RigidbodyState*>(co->getUserPointer());
        p.object = b->object;
        p.body = b;
        p.dynamicBody = !b->kinematic;
        p.movesByPhysics = true;
    } else {
        auto* s = static_cast<ColliderState*>(co->getUserPointer());
        p.object = s->object;
        p.collider = s;
        p.trigger = s->trigger;
        p.controller = s->controller != nullptr;
        p.movesByPhysics = s->attached != nullptr || p.controller;
        p.detect = s->controller ? s->controller->detectCollisions : true;
    }
    return p;
}

// True for the same object and for an ancestor with its descendant, in either order. Two siblings
// under one parent are not in the same hierarchy by this test and can meet. The first loop starts
// at `a` itself, so the second can start at the parent of `b`.
bool PhysicsWorld::Impl::sameHierarchy(const SceneObject* a, const SceneObject* b) {
    for (const SceneObject* o = a; o; o = o->parent())
        if (o == b) return true;
    for (const SceneObject* o = b->parent(); o; o = o->parent())
        if (o == a) return true;
    return false;
}

bool PhysicsWorld::Impl::ignored(const Collider& a, const Collider& b) const {
    // Works because `ignoredPairs` is kept sorted and pairKey puts the smaller handle first, so
    // the order of the arguments does not matter.
    return std::binary_search(ignoredPairs.begin(), ignoredPairs.end(), pairKey(a, b));
}

bool PhysicsWorld::Impl::ignoredAny(const Party& a, const Party& b) const {
    if (ignoredPairs.empty()) return false;
    // Runs `f` on the one collider of a standalone party or on each collider of a body. Bullet
    // pairs whole objects, so one ignored collider pair is enough to switch off the entire pair:
    // for bodies of three and two colliders, up to six lookups. A party needs its `collider` or
    // its `body` set before it comes here.
    auto each = [](const Party& p, auto&& f) {
        if (p.collider) return f(*p.collider->collider);
        for (ColliderState* s : p.body->colliders)
            if (f(*s->collider)) return true;
        return false;
    };
    return each(a, [&](const Collider& ca) { return each(b, [&](const Collider& cb) { return ignored(ca, cb); }); });
}

// Whether `other` is what the trigger `t` listens for (everything unless it meets one object only).
bool PhysicsWorld::Impl::heardBy(const Party& t, const Party& other) {
    if (!t.trigger || !t.collider) return true;
    const SceneObject* only = t.collider->collider->meetsOnly.get();
    if (!only) return true;
    // Starts at the object itself, so the colliders on `only` and those on its descendants are
    // both heard.
    for (const SceneObject* o = other.object; o; o = o->parent())
        if (o == only) return true;
    return false;
}

// The one set of rules for contacts, symmetric in its arguments. The broad phase asks it when a
// pair forms, and the event code asks again for each touching pair, because layers, ignored pairs
// and `detectCollisions` can change while a pair exists. A body without colliders has just a small
// placeholder sphere, which must not touch anything, so it is refused first.
bool PhysicsWorld::Impl::pairAllowed(const Party& a, const Party& b) const {
    if ((a.body && a.body->colliders.empty()) || (b.body && b.body->colliders.empty())) return false;
    if (!layersCollide(a.object->layer(), b.object->layer())) return false;
    if (sameHierarchy(a.object, b.object)) return false;
    if (a.trigger || b.trigger) {
        // A trigger meets what physics moves; two colliders moved only by code never meet.
        if (!a.movesByPhysics && !b.movesByPhysics) return false;
        if (!heardBy(a, b) || !heardBy(b, a)) return false;
    } else {
        // Contacts are solved only for dynamic bodies; controllers sweep on their own.
        if (!a.dynamicBody && !b.dynamicBody) return false;
        if ((a.controller && !a.detect) || (b.controller && !b.detect)) return false;
    }
    return !ignoredAny(a, b);
}

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // An object without a user pointer has no state to judge by, and party() would dereference
    // null.
    if (!a || !b || !a->getUserPointer() || !b->getUserPointer()) return false;
    return impl->pairAllowed(impl->party(a), impl->party(b));
}

Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* co, int child) {
    if (co->getUserIndex() == kUserBody) {
        auto* b = static_cast<RigidbodyState*>(co->getUserPointer());
        if (b->colliders.empty()) return nullptr;
        // Callers pass -1 when Bullet gave no child index; the body's first collider then stands
        // for the whole body. The index maps straight to `colliders` because rebuildBody adds the
        // compound's children in that order.
        if (child < 0 || child >= int(b->colliders.size())) child = 0;
        return b->colliders[child]->collider;
    }
    return static_cast<ColliderState*>(co->getUserPointer())->collider;
}

// ---- 3. colliders and bodies in the world ---------------------------------------------------

namespace {
// Finds the nearest rigid body that is in the world, from the object itself upwards. Bodies
// without a state are passed over, which is why addBody sets the state and removeBody clears it
// before they refresh the attachments.
Rigidbody* bodyAbove(SceneObject& o) {
    for (SceneObject* p = &o; p; p = p->parent())
        for (Rigidbody* rb : p->getAll<Rigidbody>())
            if (rb->state()) return rb;
    return nullptr;
}
// Decides between the body's compound and a collision object of its own. A solid on a child of the
// body's object is attached to the body but stays standalone, as do triggers, controllers and
// terrain.
bool joinsBody(const ColliderState& s) {
    return s.attached && !s.trigger && !s.controller && !s.terrain && &s.attached->object() == s.object;
}
bool rebuildInto(ColliderState& s, bool wantConvex) {
    // Built aside and moved in on success, so a failed build leaves the old shape in use. Success
    // destroys the old shape, so callers first take whatever collides with it out of the world.
    ShapeBuild nb;
    nb.wantConvex = wantConvex;
    std::string why;
    if (!s.collider->buildShape(nb, s.scale, why)) return false;
    s.build = std::move(nb);
    return true;
}
}  // namespace

RigidbodyState* PhysicsWorld::Impl::bodyOn(SceneObject& o) const {
    for (RigidbodyState* b : bodies)
        if (b->object == &o) return b;
    return nullptr;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.m_state) return;
    auto* s = new ColliderState;
    s->collider = &c;
    s->object = &c.object();
    s->controller = c.isController() ? static_cast<CharacterController*>(&c) : nullptr;
    s->terrain = dynamic_cast<TerrainCollider*>(&c);
    s->trigger = !s->controller && c.isTrigger;
    s->staticObject = s->object->isStatic() && !s->controller;
    // Must come before joinsBody below, which reads it.
    s->attached = bodyAbove(*s->object);
    s->scale = s->object->transform().lossyScale();
    s->key = c.shapeKey();
    // A triangle mesh with a bounding-volume tree cannot serve as the shape of a dynamic body in
    // Bullet, so such members are built convex. Kinematic bodies and standalone colliders keep the
    // full triangles.
    s->build.wantConvex = joinsBody(*s) && !s->attached->isKinematic;
    std::string why;
    // On failure `m_state` has not been set yet, so the collider reads as not in the world and
    // nothing needs undoing.
    if (!c.buildShape(s->build, s->scale, why)) {
        log::error("physics", "{} on \"{}\": {}; it is left out of the world", c.className(), s->object->name(), why);
        delete s;
        return;
    }
    c.m_state = s;
    c.m_world = this;
    m->colliders.push_back(s);
    m->byObject[s->object].push_back(s);
    if (s->terrain) m->terrains.push_back(s->terrain);
    if (joinsBody(*s)) m->attachToBody(*s, *s->attached->state());
    else m->addStandalone(*s);
}

void PhysicsWorld::removeCollider(Collider& c, bool keepContacts) {
    ColliderState* s = c.m_state;
    if (!s) return;
    // The remembered trigger contacts hold raw collider pointers, so they must not outlast the
    // collider. As Exit events come from that list, a collider that leaves this way causes none;
    // refresh() keeps the records because it adds the collider straight back.
    if (!keepContacts) m->forgetPairsOf(c);
    // Mirrors the choice made on adding: out of the compound or out of the world. Either way
    // Bullet stops using the shape before `delete s` frees it.
    if (s->body) m->detachFromBody(*s);
    else m->removeStandalone(*s);
    eraseValue(m->colliders, s);
    if (auto it = m->byObject.find(s->object); it != m->byObject.end()) {
        eraseValue(it->second, s);
        if (it->second.empty()) m->byObject.erase(it);
    }
    if (s->terrain) std::erase(m->terrains, s->terrain);
    c.m_state = nullptr;
    c.m_world = nullptr;
    delete s;
}

void PhysicsWorld::Impl::addStandalone(ColliderState& s) {
    s.co = std::make_unique<btCollisionObject>();
    s.co->setCollisionShape(s.build.shape.get());
    s.co->setUserPointer(&s);
    s.co->setUserIndex(kUserCollider);
    int flags = 0;
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= s.staticObject ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    s.co->setCollisionFlags(flags);
    s.co->setFriction(0.6f);
    // Static solids sleep (Bullet skips their boxes); triggers and moving colliders stay awake so
    // their pairs are always tested.
    s.co->forceActivationState(s.staticObject && !s.trigger ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    // The record is appended first because placeCollider fills it through `queryIndex`. At that
    // point the object has no proxy, so placeCollider skips the box update; adding the object
    // computes the box from the transform just set.
    s.queryIndex = int(queryRecords.size());
    queryRecords.emplace_back();
    queryOwners.push_back({&s, s.collider});
    placeCollider(s);
    // Decided once, on adding. Removal relies on the same flag to know whether the object sits in
    // `listeners` or in the Bullet world.
    s.listener = s.trigger && s.collider->meetsOnly;
    if (s.listener) listeners.push_back(&s);
    else world.addCollisionObject(s.co.get());
    // Adding the object creates its proxy with Bullet's default group and mask, so the stamp must
    // come after it. A listener has no proxy and stampProxy returns at once.
    stampProxy(s.co.get());
    if (!s.staticObject) {
        s.movingIndex = int(moving.size());
        moving.push_back(&s);
    }
}

void PhysicsWorld::Impl::removeStandalone(ColliderState& s) {
    // A collider inside a body has no object of its own, and no query record or moving entry
    // either.
    if (!s.co) return;
    if (s.listener) eraseValue(listeners, &s);
    else world.removeCollisionObject(s.co.get());
    s.co.reset();
    if (s.queryIndex >= 0) {
        const std::size_t i = std::size_t(s.queryIndex);
        // Fills the gap with the last record so that the array stays dense. With five records and
        // index 1 removed, record 4 moves to slot 1, its owner's index becomes 1 and its proxy is
        // stamped again; without the stamp, sphere queries would still look in slot 4. If `s` is
        // itself the last, the copies change nothing and no stamp is needed.
        QueryOwner last = queryOwners.back();
        queryRecords[i] = queryRecords.back();
        queryOwners[i] = last;
        last.state->queryIndex = s.queryIndex;
        queryRecords.pop_back();
        queryOwners.pop_back();
        if (last.state != &s && last.state->co) stampProxy(last.state->co.get());
        s.queryIndex = -1;
    }
    if (s.movingIndex >= 0) {
        // The same swap for the moving list. `last` may be `s`, so its index is reset to -1 after
        // the swap, not before.
        ColliderState* last = moving.back();
        moving[s.movingIndex] = last;
        last->movingIndex = s.movingIndex;
        moving.pop_back();
        s.movingIndex = -1;
    }
}

void PhysicsWorld::addBody(Rigidbody& rb) {
    if (rb.m_state) return;
    auto* b = new RigidbodyState;
    b->rb = &rb;
    b->object = &rb.object();
    b->kinematic = rb.isKinematic;
    rb.m_state = b;
    rb.m_world = this;
    m->bodies.push_back(b);
    // Reads the state set above: from here on, colliders on this object and below it can find the
    // new body.
    m->refreshAttachments(*b->object);
    // Non-trigger colliders on the same object become the body's shape.
    for (ColliderState* s : m->colliders) {
        // Two rigid bodies can sit on one object; a collider joins the one that bodyAbove names,
        // so another body's members are skipped.
        if (s->object != b->object || !joinsBody(*s) || s->attached != &rb) continue;
        m->removeStandalone(*s);
        // The shape was made for a standalone collider, so a mesh may need to become a hull now.
        // The members are gathered first and the compound is built once, after the loop.
        rebuildInto(*s, !rb.isKinematic);
        s->body = b;
        b->colliders.push_back(s);
    }
    m->rebuildBody(*b);
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    RigidbodyState* b = rb.m_state;
    if (!b) return;
    // The body leaves the world before its members get new shapes, since that frees the shapes its
    // compound points at.
    if (b->inWorld) m->world.removeRigidBody(b->body.get());
    b->inWorld = false;
    rb.m_state = nullptr;
    rb.m_world = nullptr;
    std::erase(m->bodies, b);
    // Moved out so that the members can be handed on one by one while the state itself still
    // exists; it is deleted at the end.
    auto members = std::move(b->colliders);
    b->colliders.clear();
    m->refreshAttachments(*b->object);
    for (ColliderState* s : members) {
        s->body = nullptr;
        // Members are no longer tied to a dynamic body, so a mesh that collided as its hull gets
        // its triangles back.
        rebuildInto(*s, false);
        if (s->attached && joinsBody(*s)) m->attachToBody(*s, *s->attached->state());
        else m->addStandalone(*s);
    }
    delete b;
}

void PhysicsWorld::Impl::refreshAttachments(SceneObject& root) {
    // Looks at every collider in the world and walks up its parents, so the cost grows with their
    // number and depth. Colliders outside `root` keep their attachment.
    for (ColliderState* s : colliders) {
        bool inside = false;
        for (SceneObject* o = s->object; o; o = o->parent())
            if (o == &root) inside = true;
        if (inside) s->attached = bodyAbove(*s->object);
    }
}

void PhysicsWorld::Impl::attachToBody(ColliderState& s, RigidbodyState& b) {
    s.body = &b;
    b.colliders.push_back(&s);
    rebuildBody(b);
}

void PhysicsWorld::Impl::detachFromBody(ColliderState& s) {
    RigidbodyState* b = s.body;
    s.body = nullptr;
    std::erase(b->colliders, &s);
    // Done at once because the caller goes on to delete `s`, and the old compound still points at
    // its shape. If that was the last member, the body falls back to the placeholder sphere.
    rebuildBody(*b);
}

void PhysicsWorld::Impl::rebuildBody(RigidbodyState& b) {
    Rigidbody& rb = *b.rb;
    // Bullet sorts a body into static or moving, gives it gravity and creates its proxy when it is
    // added. Shape, mass and flags are therefore changed between removal and re-adding.
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    // Children go in with the order of `colliders`, which colliderOf needs to turn a child index
    // back into a collider. Each has its offset and no rotation of its own, because all members
    // are on the body's object.
    b.compound = std::make_unique<btCompoundShape>(true, int(b.colliders.size()));
    for (ColliderState* s : b.colliders)
        b.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(s->build.offset)), s->build.shape.get());
    btCollisionShape* shape = b.compound.get();
    // Bullet needs some shape for the inertia and the bounding box. The sphere is there for that
    // alone: the pair rules and the queries leave out bodies without colliders.
    if (b.colliders.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = b.placeholder.get();
    }
    b.kinematic = rb.isKinematic;
    // Bullet takes zero mass to mean immovable. The floor keeps a dynamic body whose mass field is
    // zero or negative from becoming static.
    float mass = b.kinematic ? 0.0f : std::max(rb.mass, 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    Transform& t = b.object->transform();
    b.position = t.position();
    b.rotation = t.rotation();
    btTransform pose(toBt(b.rotation), toBt(b.position));
    // The Bullet body is made once and then reused, so its velocity carries over when a collider
    // joins or leaves.
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform = pose;
        ci.m_friction = 0.6f;
        b.body = std::make_unique<btRigidBody>(ci);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kUserBody);
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
        b.body->setWorldTransform(pose);
        // Setting the interpolation pose as well keeps Bullet from seeing a jump between the old
        // pose and the new one.
        b.body->setInterpolationWorldTransform(pose);
    }
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    // A kinematic body must not fall asleep, since code may move it at any step. A dynamic one is
    // woken, because its shape or mass may have changed under it.
    b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.body->updateInertiaTensor();
    // Stores the raw field, not the value raised to the floor above. syncBodiesIn compares it with
    // the field, and a mass of 0 would otherwise force a rebuild at every step.
    b.mass = rb.mass;
    // Before addRigidBody, which hands out the world's gravity unless the flag set in there
    // forbids it.
    applyBodySettings(b);
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    stampProxy(b.body.get());
    if (!b.gravity) b.body->setGravity(btVector3(0, 0, 0));
    // A velocity set while there was no Bullet body to take it is applied now, once.
    if (rb.m_hasPendingVelocity) {
        b.body->setLinearVelocity(toBt(rb.m_pendingVelocity));
        rb.m_hasPendingVelocity = false;
    }
}

void PhysicsWorld::Impl::applyBodySettings(RigidbodyState& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Bullet multiplies the velocity by (1 - damping)^dt, so this damping leaves exp(-drag * dt)
    // after any step length. A drag of 0.5 gives a damping of about 0.39 and leaves about 61 % of
    // the speed after one second. The cached values start at -1, so a drag of zero or more is
    // applied on the first call.
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
        // Damping per second as a fraction kept: exp(-drag) of the speed remains after a second.
        body.setDamping(1.0f - std::exp(-rb.drag), 1.0f - std::exp(-rb.angularDrag));
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
    }
    if (rb.freezeRotation != b.freeze || b.mass < 0) {
        body.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
        if (rb.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
        b.freeze = rb.freezeRotation;
    }
    b.gravity = rb.useGravity;
    // Without this flag Bullet would overwrite the zero gravity when the body is added or the
    // world's gravity changes.
    int f = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!b.gravity) f |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(f);
    body.setGravity(b.gravity && !b.kinematic ? world.getGravity() : btVector3(0, 0, 0));
}

// ---- 4. transforms --------------------------------------------------------------------------

void PhysicsWorld::Impl::placeCollider(ColliderState& s) {
    Transform& t = s.object->transform();
    // The pose stored here is what syncMoving compares with the transform to see whether the
    // collider has moved.
    s.position = t.position();
    s.rotation = t.rotation();
    if (s.terrain) s.terrain->setOrigin(s.position);
    if (!s.co) return;
    btTransform w;
    // An upright shape ignores the object's rotation for its offset as well: the offset is added
    // along the world axes. Other shapes turn the offset with the object.
    if (s.build.ignoreRotation) w = btTransform(btQuaternion::getIdentity(), toBt(s.position + s.build.offset));
    else w = btTransform(toBt(s.rotation), toBt(s.position + s.rotation * s.build.offset));
    s.co->setWorldTransform(w);
    // No handle means the object is just being added or is a listener; neither has a box in the
    // broad phase to update.
    if (s.co->getBroadphaseHandle()) world.updateSingleAabb(s.co.get());
    if (s.queryIndex < 0) return;
    QueryRecord& q = queryRecords[std::size_t(s.queryIndex)];
    const btCollisionShape* shape = s.build.shape.get();
    QueryShape kind = QueryShape::Other;
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            kind = QueryShape::Sphere;
            btVector3 o = w.getOrigin();
            q = {o.x(), o.y(), o.z(), static_cast<const btSphereShape*>(shape)->getRadius(), 0, 0, 0, 0};
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(shape);
            btVector3 axis(0, 0, 0);
            // Bullet's half height runs from the centre to the centre of an end cap. A capsule 2
            // high with radius 0.5 has a half height of 0.5, so the segment goes from -0.5 to 0.5
            // along its axis, |d|^2 is 1 and the stored inverse is 1. A segment of zero length
            // stores 0 instead of dividing by zero.
            axis[cap->getUpAxis()] = cap->getHalfHeight();
            kind = QueryShape::Capsule;
            btVector3 a = w * -axis, d = w * axis - a;
            float l2 = d.length2();
            q = {a.x(), a.y(), a.z(), cap->getRadius(), d.x(), d.y(), d.z(), l2 > 0 ? 1.0f / l2 : 0.0f};
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            kind = QueryShape::Box;
            // Just the half extents: a box also needs its rotation, which the query takes from the
            // collision object.
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            q = {0, 0, 0, 0, h.x(), h.y(), h.z(), 0};
            break;
        }
        default: break;
    }
    // The kind is part of the proxy's mask. The other parts do not change when a collider is
    // placed, so a move that keeps the kind needs no new stamp.
    if (kind != s.queryShape) {
        s.queryShape = kind;
        if (s.co) stampProxy(s.co.get());
    }
}

void PhysicsWorld::Impl::stampProxy(const btCollisionObject* co) {
    btBroadphaseProxy* p = const_cast<btBroadphaseProxy*>(co->getBroadphaseHandle());
    if (!p) return;
    // A body stands for several colliders, so it has no single record: the body bit sends queries
    // to its member list instead.
    if (co->getUserIndex() == kUserBody) {
        auto* b = static_cast<const RigidbodyState*>(co->getUserPointer());
        p->m_collisionFilterGroup = int(layerBit(b->object->layer()));
        p->m_collisionFilterMask = kProxyBody;
        return;
    }
    auto* s = static_cast<const ColliderState*>(co->getUserPointer());
    p->m_collisionFilterGroup = int(layerBit(s->object->layer()));
    // For example, a box trigger with record 5 gets (5 << 4) | (2 << 2) | 1 = 89. The query takes
    // it apart again: 89 >> 4 is 5 and (89 >> 2) & 3 is 2. The four kinds just fit the two bits
    // between the flags and the index.
    p->m_collisionFilterMask = (s->queryIndex << kProxyIndexShift) | (int(s->queryShape) << kProxyKindShift) |
                               (s->trigger ? kProxyTrigger : 0);
}

void PhysicsWorld::Impl::stampLayers() {
    // Covers static colliders and bodies as well as moving ones, and rewrites the group alone, so
    // the packed mask stays as it is.
    for (ColliderState* s : colliders)
        if (s->co && s->co->getBroadphaseHandle())
            s->co->getBroadphaseHandle()->m_collisionFilterGroup = int(layerBit(s->object->layer()));
    for (RigidbodyState* b : bodies)
        if (b->inWorld && b->body->getBroadphaseHandle())
            b->body->getBroadphaseHandle()->m_collisionFilterGroup = int(layerBit(b->object->layer()));
}

void PhysicsWorld::Impl::syncMoving() {
    syncedFrame = engine().time().frameCount;
    syncedSteps = fixedSteps;
    // refresh() removes and re-adds a collider, which reorders `moving`; the changed ones are
    // therefore collected here and refreshed after the loop.
    std::vector<Collider*> changed;
    for (ColliderState* s : moving) {
        Transform& t = s->object->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (s->collider->shapeKey() != s->key || t.lossyScale() != s->scale) {
            changed.push_back(s->collider);
            continue;
        }
        // An exact comparison: placeCollider stored the very values the transform returned, so an
        // object at rest compares equal.
        if (p != s->position || q != s->rotation) placeCollider(*s);
    }
    for (Collider* c : changed) c->refresh();
    // Layers may change at any time; queries read them from the proxies.
    stampLayers();
}

void PhysicsWorld::Impl::syncIfStale() {
    // Queries share one sync per frame and fixed step: ten ray casts in a row re-read the
    // transforms once. Objects moved between two queries of the same frame are seen at their old
    // place unless syncTransforms() is called. Both counters start at -1, so the first query
    // always syncs.
    if (engine().time().frameCount != syncedFrame || fixedSteps != syncedSteps) syncMoving();
}

void PhysicsWorld::syncTransforms() { m->syncMoving(); }

void PhysicsWorld::Impl::syncBodiesIn() {
    for (RigidbodyState* b : bodies) {
        Rigidbody& rb = *b->rb;
        // Mass and the kinematic switch change the inertia, the flags and how Bullet files the
        // body, so they need a full rebuild, which also reads the pose from the transform. The
        // settings below can be changed in place.
        if (rb.isKinematic != b->kinematic || rb.mass != b->mass) {
            rebuildBody(*b);
            continue;
        }
        if (rb.drag != b->drag || rb.angularDrag != b->angularDrag || rb.freezeRotation != b->freeze ||
            rb.useGravity != b->gravity)
            applyBodySettings(*b);
        btRigidBody& body = *b->body;
        Transform& t = b->object->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        // syncBodiesOut stored the pose as the transform gave it back, so any difference means
        // that code has moved the object since.
        bool moved = p != b->position || q != b->rotation;
        if (b->hasMoveTarget) {
            p = b->movePosition;
            q = b->moveRotation;
            b->hasMoveTarget = false;
            moved = true;
            // The object is put at the target here because syncBodiesOut leaves kinematic bodies
            // alone.
            if (b->kinematic) {
                t.setPosition(p);
                t.setRotation(q);
            }
        }
        if (!moved) continue;
        btTransform pose(toBt(q), toBt(p));
        body.setWorldTransform(pose);
        // A kinematic body keeps its previous pose for the velocity Bullet derives; a dynamic
        // one moved by code is teleported.
        if (!b->kinematic) {
            body.setInterpolationWorldTransform(pose);
            // A sleeping body would otherwise hang at its new place without falling.
            body.activate(true);
        }
        b->position = t.position();
        b->rotation = t.rotation();
        if (!b->kinematic) {
            // Keep exactly what the transform holds, so the next step sees no move by code.
            b->position = p;
            b->rotation = q;
            t.setPosition(p);
            t.setRotation(q);
            b->position = t.position();
            b->rotation = t.rotation();
        }
    }
}

void PhysicsWorld::Impl::syncBodiesOut() {
    for (RigidbodyState* b : bodies) {
        // Kinematic bodies follow their transform, not the other way round, and a sleeping body
        // has not moved.
        if (b->kinematic || !b->body->isActive()) continue;
        const btTransform& w = b->body->getWorldTransform();
        Transform& t = b->object->transform();
        t.setPosition(toVec(w.getOrigin()));
        t.setRotation(toQuat(w.getRotation()));
        // Read back from the transform, not taken from Bullet: the conversion to local space and
        // back can change the last digits, and the next step would take that difference for a move
        // by code.
        b->position = t.position();
        b->rotation = t.rotation();
    }
}

// ---- 5. the step and its events -------------------------------------------------------------

void PhysicsWorld::fixedStep(float dt) {
    if (dt <= 0) return;
    // Transforms go in before the step and come out after it, so event handlers see the poses the
    // step produced.
    m->syncMoving();
    m->syncBodiesIn();
    // Zero substeps makes Bullet advance once by exactly `dt`, without its own accumulator or
    // interpolation. Splitting time into fixed steps is left to the caller.
    m->world.stepSimulation(dt, 0, dt);
    m->syncBodiesOut();
    // Counted before the events go out, so the first query made by a handler re-reads the
    // transforms the bodies have just moved.
    ++m->fixedSteps;
    m->collectAndDispatch();
}

namespace {

struct Contact {
    PairKey key;
    Collider* a;
    Collider* b;
    // An index into the dispatcher's current list; -1 for listener contacts, which have no
    // manifold there.
    int manifold;  // collisions: where the points are
};

enum class EventKind { Enter, Stay, Exit, Collide };

struct Event {
    EventKind kind;
    // References, not raw pointers: an earlier handler may destroy a collider before its own event
    // comes up, and the reference then reads empty.
    Ref<Collider> a, b;
    Collision forA, forB;  // collisions only
};

// The objects that hear about a collider's contacts: its own, and its rigid body's.
template <class F>
void eachReceiver(Collider& c, F&& f) {
    SceneObject& o = c.object();
    auto call = [&](SceneObject& target) {
        const auto& comps = target.components();
        // Handlers may add or remove components during the loop. The count taken here leaves out
        // those added meanwhile, the second test stops at a list that has shrunk, and indexing
        // survives a reallocation.
        const std::size_t n = comps.size();
        for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
            Component* comp = comps[i].get();
            if (comp->isActiveAndEnabled()) f(*comp);
        }
    };
    call(o);
    // Looked up after the collider's own object has been told, so a body removed by those handlers
    // is not used. When body and collider share an object, its components hear the event once.
    Rigidbody* rb = c.attachedRigidbody();
    if (rb && &rb->object() != &o && !rb->object().destroyed()) call(rb->object());
}

Vec3 velocityOf(Collider& c) {
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) return cc->velocity();
    if (Rigidbody* rb = c.attachedRigidbody()) return rb->velocity();
    return Vec3(0);
}

}  // namespace

namespace {

struct AnyContact : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    int child = -1;  // the other side's compound child
    bool otherIsB = true;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int index0,
                             const btCollisionObjectWrapper*, int, int index1) override {
        if (cp.getDistance() <= 0 && !touching) {
            touching = true;
            // The child of the first touching point is kept; later points of the same test do not
            // replace it.
            child = otherIsB ? index1 : index0;
        }
        return 0;
    }
};

// The colliders in the world on `o` and below it.
void collidersUnder(SceneObject& o, std::vector<Collider*>& out) {
    // Asks inWorld() and not for a collision object, so colliders that are part of a body are
    // found too.
    for (Collider* c : o.getAll<Collider>())
        if (c->inWorld()) out.push_back(c);
    for (Transform* child : o.transform().children()) collidersUnder(child->object(), out);
}

}  // namespace

void PhysicsWorld::Impl::addListenerContacts(std::vector<ListenerContact>& out) {
    // Listeners mostly meet the same object (the dog): its colliders are gathered once for a run
    // of listeners that name it, and a pair whose bounding boxes are apart is not tested.
    std::vector<Collider*> targets;
    SceneObject* gatheredFor = nullptr;
    for (ColliderState* s : listeners) {
        SceneObject* only = s->collider->meetsOnly.get();
        if (!only || !s->co) continue;
        if (only != gatheredFor) {
            targets.clear();
            collidersUnder(*only, targets);
            gatheredFor = only;
        }
        const Party me = party(s->co.get());
        btVector3 lo, hi;
        // A listener has no box in the broad phase, so its bounds are worked out here and compared
        // with the boxes the targets do have there.
        s->co->getCollisionShape()->getAabb(s->co->getWorldTransform(), lo, hi);
        for (Collider* c : targets) {
            ColliderState* t = c->state();
            // A target inside a body is tested through the whole body. Two members of one body can
            // thus report the same pair twice; collectAndDispatch removes the duplicates.
            const btCollisionObject* other = t->co ? t->co.get() : (t->body ? t->body->body.get() : nullptr);
            if (!other || t->listener || !other->getBroadphaseHandle()) continue;
            const btBroadphaseProxy* box = other->getBroadphaseHandle();
            if (!TestAabbAgainstAabb2(lo, hi, box->m_aabbMin, box->m_aabbMax)) continue;
            if (!pairAllowed(me, party(other))) continue;
            AnyContact cb;
            // Runs Bullet's exact test for this pair at once, as no manifold exists for an object
            // outside the world.
            world.contactPairTest(s->co.get(), const_cast<btCollisionObject*>(other), cb);
            if (!cb.touching) continue;
            Collider* touched = colliderOf(other, t->body ? cb.child : -1);
            if (touched) out.push_back({s->collider, touched});
        }
    }
}

// Turns the step's contacts into events in four stages: collect the touching pairs, sort them and
// drop duplicates, compare them with the pairs of the previous step, then call the components. The
// remembered pairs are replaced before the first handler runs, so handlers that remove colliders
// or switch pairs off edit the new lists.
void PhysicsWorld::Impl::collectAndDispatch() {
    std::vector<Contact> triggers, touches;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
        const int points = mf->getNumContacts();
        int touching = -1;
        // A manifold lives as long as the bounding boxes overlap and can hold points that are
        // still apart, so a pair counts as touching when some point has a distance of zero or
        // less.
        for (int k = 0; k < points; ++k)
            if (mf->getContactPoint(k).getDistance() <= 0) {
                touching = k;
                break;
            }
        if (touching < 0) continue;
        const btCollisionObject* o0 = mf->getBody0();
        const btCollisionObject* o1 = mf->getBody1();
        if (!o0->getUserPointer() || !o1->getUserPointer()) continue;
        Party p0 = party(o0), p1 = party(o1);
        if (!pairAllowed(p0, p1)) continue;  // switched off since the pair was made
        const btManifoldPoint& pt = mf->getContactPoint(touching);
        // For a body the point's index names the compound child. For a standalone collider it may
        // be a triangle number, so -1 is passed instead.
        Collider* a = colliderOf(o0, p0.body ? pt.m_index0 : -1);
        Collider* b = colliderOf(o1, p1.body ? pt.m_index1 : -1);
        if (!a || !b) continue;
        Contact c{pairKey(*a, *b), a, b, i};
        if (p0.trigger || p1.trigger) triggers.push_back(c);
        else touches.push_back(c);
    }
    {
        std::vector<ListenerContact>& heard = scratchHeard;
        heard.clear();
        addListenerContacts(heard);
        for (const ListenerContact& h : heard) triggers.push_back({pairKey(*h.trigger, *h.other), h.trigger, h.other, -1});
    }
    auto byKey = [](const Contact& x, const Contact& y) { return x.key < y.key; };
    auto sameKey = [](const Contact& x, const Contact& y) { return x.key == y.key; };
    // The comparison below needs both lists sorted by key, with each pair once.
    std::sort(triggers.begin(), triggers.end(), byKey);
    triggers.erase(std::unique(triggers.begin(), triggers.end(), sameKey), triggers.end());
    std::sort(touches.begin(), touches.end(), byKey);
    touches.erase(std::unique(touches.begin(), touches.end(), sameKey), touches.end());

    std::vector<Event> events;
    // Trigger pairs: enter, stay, exit against the previous step.
    {
        std::size_t i = 0, j = 0;
        // Walks both sorted lists together. With A and C remembered and B and C touching now, A
        // comes out as Exit, B as Enter and C as Stay. The end-of-list tests come first so that
        // neither list is read past its end.
        while (i < triggers.size() || j < triggerContacts.size()) {
            if (j == triggerContacts.size() || (i < triggers.size() && triggers[i].key < triggerContacts[j].key)) {
                events.push_back({EventKind::Enter, triggers[i].a, triggers[i].b, {}, {}});
                ++i;
            } else if (i == triggers.size() || triggerContacts[j].key < triggers[i].key) {
                events.push_back({EventKind::Exit, triggerContacts[j].a, triggerContacts[j].b, {}, {}});
                ++j;
            } else {
                events.push_back({EventKind::Stay, triggers[i].a, triggers[i].b, {}, {}});
                ++i;
                ++j;
            }
        }
    }
    // Collisions: the first step of a contact.
    for (const Contact& c : touches) {
        // `collisionPairs` was filled from a sorted list, and erasing from it keeps the order, so
        // a binary search is enough.
        if (std::binary_search(collisionPairs.begin(), collisionPairs.end(), c.key)) continue;
        btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(c.manifold);
        Event e{EventKind::Collide, c.a, c.b, {}, {}};
        Vec3 va = velocityOf(*c.a), vb = velocityOf(*c.b);
        e.forA.collider = c.b;
        e.forA.rigidbody = c.b->attachedRigidbody();
        // Own velocity minus the other's. If `a` moves at 2 towards a wall at rest, its side is
        // told 2 and the wall's side -2.
        e.forA.relativeVelocity = va - vb;
        e.forB.collider = c.a;
        e.forB.rigidbody = c.a->attachedRigidbody();
        e.forB.relativeVelocity = vb - va;
        // The points are copied now because a handler that removes a collider can free the
        // manifold they live in.
        for (int k = 0; k < mf->getNumContacts(); ++k) {
            const btManifoldPoint& pt = mf->getContactPoint(k);
            if (pt.getDistance() > 0) continue;
            // A contact names body 0's collider first; Bullet's normal points from body 1 at body 0.
            Vec3 n = toVec(pt.m_normalWorldOnB);
            Vec3 p = toVec(pt.getPositionWorldOnA());
            e.forA.contacts.push_back({p, n, pt.getDistance()});
            e.forB.contacts.push_back({p, -n, pt.getDistance()});
        }
        events.push_back(std::move(e));
    }

    // Must stay ahead of the dispatch: filled afterwards, the lists would take back pairs of
    // colliders that a handler has just removed, with pointers to objects that may be gone.
    triggerContacts.clear();
    for (const Contact& c : triggers) triggerContacts.push_back({c.key, c.a, c.b});
    collisionPairs.clear();
    for (const Contact& c : touches) collisionPairs.push_back(c.key);

    // Dispatch: handlers may disable, remove or switch off anything; each event checks that
    // both colliders are still in the world.
    for (Event& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b || !a->inWorld() || !b->inWorld()) continue;
        // The world test is repeated for each component, since one handler can take either
        // collider out before the next is called. The side of `a` is told first, then the side of
        // `b`.
        auto both = [&](auto&& onA, auto&& onB) {
            eachReceiver(*a, [&](Component& c) {
                if (a->inWorld() && b->inWorld()) onA(c);
            });
            eachReceiver(*b, [&](Component& c) {
                if (a->inWorld() && b->inWorld()) onB(c);
            });
        };
        switch (e.kind) {
            case EventKind::Enter: both([&](Component& c) { c.onTriggerEnter(*b); }, [&](Component& c) { c.onTriggerEnter(*a); }); break;
            case EventKind::Stay: both([&](Component& c) { c.onTriggerStay(*b); }, [&](Component& c) { c.onTriggerStay(*a); }); break;
            case EventKind::Exit: both([&](Component& c) { c.onTriggerExit(*b); }, [&](Component& c) { c.onTriggerExit(*a); }); break;
            case EventKind::Collide:
                both([&](Component& c) { c.onCollisionEnter(e.forA); }, [&](Component& c) { c.onCollisionEnter(e.forB); });
                break;
        }
    }
}

void PhysicsWorld::Impl::forgetPairsOf(const Collider& c) {
    // Works from the handle alone, so refresh() can call it when the collider has no state any
    // more.
    std::uint64_t k = handleKey(c);
    std::erase_if(triggerContacts, [k](const TriggerContact& t) { return t.key.a == k || t.key.b == k; });
    std::erase_if(collisionPairs, [k](const PairKey& p) { return p.a == k || p.b == k; });
}

void PhysicsWorld::sceneLoaded(const std::string&) {
    // Switched-off pairs of colliders that are gone.
    std::erase_if(m->ignoredPairs, [](const PairKey& p) {
        auto alive = [](std::uint64_t key) {
            // Undoes handleKey: the index is in the upper 32 bits and the generation in the lower,
            // so index 3 with generation 2 is 0x300000002. Erasing keeps the remaining pairs
            // sorted, as the binary searches require.
            return HandleTable::lookupCurrent(Handle{std::uint32_t(key >> 32), std::uint32_t(key)}) != nullptr;
        };
        return !alive(p.a) || !alive(p.b);
    });
}

// ---- 6. settings ----------------------------------------------------------------------------

Vec3 PhysicsWorld::gravity() const { return toVec(m->world.getGravity()); }

void PhysicsWorld::setGravity(const Vec3& g) {
    m->world.setGravity(toBt(g));
    // Bullet passes new gravity to active bodies only, so each body is given it here, sleeping
    // ones included. Bodies that opted out get zero again.
    for (RigidbodyState* b : m->bodies) m->applyBodySettings(*b);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("physics", "setLayerCollision: layers are 0..31 (got {} and {})", a, b);
        return;
    }
    // Nothing to change, so the walk over all objects or pairs below is skipped.
    if (layerCollision(a, b) == collide) return;
    auto set = [&](int r, int c) {
        if (collide) m->layerRows[r] |= 1u << c;
        else m->layerRows[r] &= ~(1u << c);
    };
    set(a, b);
    set(b, a);
    if (collide) {
        // New pairs: have the broadphase look at everything again.
        btCollisionObjectArray& all = m->world.getCollisionObjectArray();
        // Pairs the filter turned down are not proposed again while the boxes merely stay
        // overlapped. Recreating each proxy makes the broad phase find them.
        for (int i = 0; i < all.size(); ++i) {
            m->world.refreshBroadphaseProxy(all[i]);
            m->stampProxy(all[i]);
        }
        return;
    }
    btOverlappingPairCache* cache = m->world.getPairCache();
    btBroadphasePairArray pairs = cache->getOverlappingPairArray();  // copy: removal edits it
    // The filter is not asked again about a pair that already exists, so pairs the new table
    // forbids are taken out by hand.
    for (int i = 0; i < pairs.size(); ++i)
        if (!m->filter.needBroadphaseCollision(pairs[i].m_pProxy0, pairs[i].m_pProxy1))
            cache->removeOverlappingPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1, &m->dispatcher);
    // The pairs are dropped without an Exit event.
    std::erase_if(m->triggerContacts, [&](const Impl::TriggerContact& t) {
        return !m->layersCollide(t.a->object().layer(), t.b->object().layer());
    });
}

bool PhysicsWorld::layerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return m->layersCollide(a, b);
}

namespace {
// The Bullet object that stands for a collider: its own, or that of the body it is part of; null
// when it is not in the world.
btCollisionObject* worldObjectOf(const Collider& c) {
    ColliderState* s = c.state();
    if (!s) return nullptr;
    if (s->co) return s->co.get();
    return s->body ? s->body->body.get() : nullptr;
}
}  // namespace

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    PairKey key = pairKey(a, b);
    // The insertion point doubles as the presence test and keeps the list sorted. Repeating a call
    // changes nothing.
    auto it = std::lower_bound(m->ignoredPairs.begin(), m->ignoredPairs.end(), key);
    bool present = it != m->ignoredPairs.end() && *it == key;
    if (ignore == present) return;
    btCollisionObject* oa = worldObjectOf(a);
    btCollisionObject* ob = worldObjectOf(b);
    if (ignore) {
        m->ignoredPairs.insert(it, key);
        // Forgetting the contact ends it without an Exit event. If the pair is allowed again while
        // touching, it starts over with Enter.
        std::erase_if(m->triggerContacts, [&](const Impl::TriggerContact& t) { return t.key == key; });
        std::erase(m->collisionPairs, key);
        // The cached pair has to go as well, as the filter is consulted just when a pair forms.
        // With colliders inside bodies this separates the two whole bodies, matching ignoredAny.
        if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle())
            m->world.getPairCache()->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), &m->dispatcher);
    } else {
        m->ignoredPairs.erase(it);
        // Recreating one of the two proxies is enough for the pair to be found again.
        if (oa && oa->getBroadphaseHandle()) {
            m->world.refreshBroadphaseProxy(oa);
            m->stampProxy(oa);
        }
    }
}

bool PhysicsWorld::isIgnoringCollision(const Collider& a, const Collider& b) const { return m->ignored(a, b); }

// ---- 7. queries -----------------------------------------------------------------------------

namespace {

bool passes(const PhysicsWorld::Impl& w, const btCollisionObject* co, LayerMask mask, bool triggers) {
    if (!co->getUserPointer()) return false;
    // The same candidate rules serve both ray callbacks. Overriding needsCollision replaces
    // Bullet's group and mask test, which would misread the packed proxy fields.
    auto p = w.party(co);
    if (!(mask & layerBit(p.object->layer()))) return false;
    if (p.trigger && !triggers) return false;
    if (p.body && p.body->colliders.empty()) return false;
    return true;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    const PhysicsWorld::Impl* w;
    LayerMask mask;
    bool triggers;
    int child = -1;
    ClosestRay(const PhysicsWorld::Impl* impl, const btVector3& from, const btVector3& to, LayerMask m, bool t)
        : ClosestRayResultCallback(from, to), w(impl), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return passes(*w, static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Returning the fraction unchanged drops this hit and lets the ray go on to whatever lies
        // behind. The limit is a share of the ray's length: 0.001 units on a ray of 1000.
        if (r.m_hitFraction < kInsideFraction) return m_closestHitFraction;
        // For a compound Bullet puts the child's number in this field, and for a mesh the
        // triangle's. colliderOf uses it for bodies alone, so the two meanings do not clash.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl* w;
    LayerMask mask;
    bool triggers;
    btVector3 from, to;
    struct Hit {
        const btCollisionObject* co;
        int child;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    AllRays(const PhysicsWorld::Impl* impl, const btVector3& f, const btVector3& t, LayerMask m, bool tr)
        : w(impl), mask(m), triggers(tr), from(f), to(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return passes(*w, static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction < kInsideFraction) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1,
                        float(r.m_hitFraction), n});
        m_collisionObject = r.m_collisionObject;
        // Leaving the closest fraction as it was keeps Bullet from shortening the ray, so farther
        // hits are reported too.
        return m_closestHitFraction;  // keep looking
    }
};

}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                           RaycastHit& hit, bool includeTriggers) {
    float len = glm::length(direction);
    // The negated tests also turn away NaN. The direction need not be a unit vector, and `hit`
    // stays untouched whenever the answer is false.
    if (!(len > 1e-12f) || !(maxDistance > 0)) return false;
    m->syncIfStale();
    float dist = std::min(maxDistance, kMaxRayDistance);
    Vec3 dir = direction / len;
    btVector3 from = toBt(origin), to = toBt(origin + dir * dist);
    ClosestRay cb(m.get(), from, to, mask, includeTriggers);
    m->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    Collider* c = Impl::colliderOf(cb.m_collisionObject, cb.child);
    if (!c) return false;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = normalizeSafe(toVec(cb.m_hitNormalWorld));
    // The fraction is relative to the capped length: 0.25 on a ray cut to 40 is a distance of 10.
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.collider = c;
    return true;
}

bool PhysicsWorld::linecast(const Vec3& from, const Vec3& to, LayerMask mask, RaycastHit& hit, bool includeTriggers) {
    Vec3 d = to - from;
    float len = glm::length(d);
    if (!(len > 1e-12f)) return false;
    return raycast(from, d / len, len, mask, hit, includeTriggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, bool includeTriggers) {
    std::vector<RaycastHit> out;
    float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return out;
    m->syncIfStale();
    float dist = std::min(maxDistance, kMaxRayDistance);
    Vec3 dir = direction / len;
    btVector3 from = toBt(origin), to = toBt(origin + dir * dist);
    AllRays cb(m.get(), from, to, mask, includeTriggers);
    m->world.rayTest(from, to, cb);
    for (const auto& h : cb.hits) {
        Collider* c = Impl::colliderOf(h.co, h.child);
        if (!c) continue;
        float d = h.fraction * dist;
        // A mesh can be hit in several triangles, but each collider is listed once, at its nearest
        // hit. On a ray of length 10, a hit at fraction 0.6 is replaced by a later one at 0.2, and
        // the distance becomes 2. Hits arrive in no set order, hence the sort at the end.
        auto same = std::find_if(out.begin(), out.end(), [&](const RaycastHit& r) { return r.collider.get() == c; });
        if (same != out.end() && same->distance <= d) continue;
        RaycastHit r;
        r.point = origin + dir * d;
        r.normal = normalizeSafe(toVec(h.normal));
        r.distance = d;
        r.collider = c;
        if (same != out.end()) *same = r;
        else out.push_back(r);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

namespace {

struct Gather : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

float segmentDistanceSq(const btVector3& p, const btVector3& a, const btVector3& b) {
    btVector3 ab = b - a;
    // The parameter is limited to the segment, so beyond an end that end is the nearest point.
    // From (0, -1, 0) to (0, 1, 0) with p at (3, 2, 0), t is 6 / 4, cut to 1, and the squared
    // distance is 9 + 1 = 10. A segment of zero length counts as a point, which avoids dividing by
    // zero.
    float t = ab.length2() > 0 ? std::clamp(float((p - a).dot(ab) / ab.length2()), 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length2();
}

}  // namespace

// Whether a sphere touches one shape, by the shape's own geometry where that is simple.
static bool sphereTouches(PhysicsWorld::Impl& w, const ColliderState& s, const btCollisionShape* shape,
                          const btTransform& t, const btVector3& c, float r) {
    // Each case includes exact contact. The caller passes shape and pose separately, so one child
    // of a body can be tested without the rest of its compound.
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            float R = static_cast<const btSphereShape*>(shape)->getRadius() + r;
            return (c - t.getOrigin()).length2() <= R * R;
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 local = t.invXform(c);
            btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            // The nearest point of the box, in the box's own axes. With half extents of 1 and a
            // centre at (3, 0.5, 0) it is (1, 0.5, 0), so a sphere touches from radius 2 on. A
            // centre inside the box is its own nearest point, at distance 0.
            btVector3 q(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                        std::clamp(local.z(), -half.z(), half.z()));
            return (local - q).length2() <= r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(shape);
            btVector3 local = t.invXform(c);
            btVector3 axis(0, 0, 0);
            axis[cap->getUpAxis()] = cap->getHalfHeight();
            float R = cap->getRadius() + r;
            return segmentDistanceSq(local, -axis, axis) <= R * R;
        }
        case TERRAIN_SHAPE_PROXYTYPE: {
            const TerrainCollider* tc = s.terrain;
            if (!tc) break;
            Vec3 o = tc->origin();
            // The point of the terrain's rectangle nearest to the centre, seen from above. A
            // sphere beyond the edge is tested against the height there, provided its radius
            // reaches that far.
            float cx = std::clamp(float(c.x()), o.x, o.x + tc->size.x), cz = std::clamp(float(c.z()), o.z, o.z + tc->size.z);
            float dx = cx - c.x(), dz = cz - c.z();
            if (dx * dx + dz * dz > r * r) return false;
            float h;
            Vec3 n;
            if (!tc->sample(cx, cz, h, &n)) return false;
            // Below the surface counts as touching: the field is solid underneath.
            return glm::dot(toVec(c) - Vec3(cx, h, cz), n) <= r;
        }
        default: break;
    }
    // Meshes and hulls: Bullet's contact test against a probe sphere.
    btSphereShape probeShape(r);
    btCollisionObject probe;
    probe.setCollisionShape(&probeShape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    // Probe and target exist for this test and never enter the world, so they need no user
    // pointers, and the pair rules are not consulted.
    btCollisionObject target;
    target.setCollisionShape(const_cast<btCollisionShape*>(shape));
    target.setWorldTransform(t);
    struct Any : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() <= 0) hit = true;
            return 0;
        }
    } any;
    w.world.contactPairTest(&probe, &target, any);
    return any.hit;
}

namespace {

// Tests each collider the broad phase finds, as it finds it.
struct OverlapSphere : btBroadphaseAabbCallback {
    PhysicsWorld::Impl* w;
    std::vector<Collider*>* out;
    btVector3 c;
    float cx, cy, cz, r;
    LayerMask mask;
    bool triggers;
    bool process(const btBroadphaseProxy* proxy) override {
        const int flags = proxy->m_collisionFilterMask;
        // The group holds the layer bit as an int; the cast back to unsigned makes layer 31, the
        // sign bit, compare correctly. Each path returns true because false would end the search.
        if (!(mask & LayerMask(proxy->m_collisionFilterGroup))) return true;
        if (flags & kProxyBody) {
            body(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
        if ((flags & kProxyTrigger) && !triggers) return true;
        const std::size_t index = std::size_t(flags >> kProxyIndexShift);
        const QueryRecord& q = w->queryRecords[index];
        bool touches;
        switch (QueryShape((flags >> kProxyKindShift) & 3)) {
            case QueryShape::Sphere: {
                float x = cx - q.ax, y = cy - q.ay, z = cz - q.az, R = q.radius + r;
                touches = x * x + y * y + z * z <= R * R;
                break;
            }
            case QueryShape::Capsule: {
                float x = cx - q.ax, y = cy - q.ay, z = cz - q.az, R = q.radius + r;
                // The stored inverse saves a division for each candidate, and its 0 for a point
                // capsule gives t = 0, a plain sphere test. With the first end at (0, -0.5, 0), a
                // segment of (0, 1, 0) and the centre at (1, 0.2, 0), t is 0.7 and what remains is
                // (1, 0, 0), so the two touch if their radii add up to at least 1.
                float t = std::clamp((x * q.dx + y * q.dy + z * q.dz) * q.invLength2, 0.0f, 1.0f);
                x -= q.dx * t;
                y -= q.dy * t;
                z -= q.dz * t;
                touches = x * x + y * y + z * z <= R * R;
                break;
            }
            case QueryShape::Box: {
                auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                btVector3 local = co->getWorldTransform().invXform(c);
                btVector3 p(std::clamp(local.x(), -q.dx, q.dx), std::clamp(local.y(), -q.dy, q.dy),
                            std::clamp(local.z(), -q.dz, q.dz));
                touches = (local - p).length2() <= r * r;
                break;
            }
            default: {
                auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // The record has no geometry for this kind. Its index still leads to the owner's
                // state, which terrain needs for its height samples.
                touches = sphereTouches(*w, *w->queryOwners[index].state, co->getCollisionShape(), co->getWorldTransform(), c, r);
                break;
            }
        }
        if (touches) out->push_back(w->queryOwners[index].collider);
        return true;
    }
    void body(const btCollisionObject* co) {
        auto* b = static_cast<const RigidbodyState*>(co->getUserPointer());
        if (!(mask & layerBit(b->object->layer()))) return;
        const btTransform& t = co->getWorldTransform();
        // Each member is tested by its own shape, so one body can add several colliders to the
        // result, or none even though its box was hit.
        for (ColliderState* s : b->colliders)
            if (sphereTouches(*w, *s, s->build.shape.get(), t * btTransform(btQuaternion::getIdentity(), toBt(s->build.offset)), c, r))
                out->push_back(s->collider);
    }
};

}  // namespace

int PhysicsWorld::overlapSphere(const Vec3& center, float radius, LayerMask mask, std::vector<Collider*>& out,
                                bool includeTriggers) {
    out.clear();
    // Refuses negative and NaN radii after clearing the list, so the caller does not read old
    // results. Radius 0 is allowed and tests a single point.
    if (!(radius >= 0)) return 0;
    m->syncIfStale();
    OverlapSphere q;
    q.w = m.get();
    q.out = &out;
    q.c = toBt(center);
    q.cx = center.x;
    q.cy = center.y;
    q.cz = center.z;
    q.r = radius;
    q.mask = mask;
    q.triggers = includeTriggers;
    btVector3 ext(radius, radius, radius);
    // The broad phase compares boxes, so candidates near the corners of this cube can still miss
    // the sphere; process() decides exactly.
    m->broadphase.aabbTest(q.c - ext, q.c + ext, q);
    // Listening triggers are out of the broad phase; they are few.
    if (includeTriggers)
        for (ColliderState* s : m->listeners)
            if ((mask & layerBit(s->object->layer())) && s->co &&
                sphereTouches(*m, *s, s->co->getCollisionShape(), s->co->getWorldTransform(), q.c, radius))
                out.push_back(s->collider);
    return int(out.size());
}

// Tests the colliders on this very object, not those of its children, and takes in triggers and
// every layer. The sync happens before the list is looked up, so the nested calls find nothing
// stale and do not change the list during the loop.
bool PhysicsWorld::touchesSphere(const SceneObject& o, const Vec3& center, float radius) {
    if (!(radius >= 0)) return false;
    m->syncIfStale();
    auto it = m->byObject.find(&o);
    if (it == m->byObject.end()) return false;
    for (const ColliderState* s : it->second)
        if (touchesSphere(*s->collider, center, radius)) return true;
    return false;
}

bool PhysicsWorld::touchesSphere(const Collider& c, const Vec3& center, float radius) {
    if (!(radius >= 0) || !c.state()) return false;
    m->syncIfStale();
    // Read again after the sync, which may have rebuilt the collider: the earlier state could be
    // deleted, or the collider could have dropped out of the world.
    const ColliderState* s = c.state();
    if (!s) return false;
    const btVector3 at = toBt(center);
    if (s->co) return sphereTouches(*m, *s, s->co->getCollisionShape(), s->co->getWorldTransform(), at, radius);
    if (s->body && s->body->body) {
        const btTransform t = s->body->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(s->build.offset));
        return sphereTouches(*m, *s, s->build.shape.get(), t, at, radius);
    }
    return false;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, LayerMask mask, bool includeTriggers) {
    std::vector<Collider*> out;
    overlapSphere(center, radius, mask, out, includeTriggers);
    return out;
}

TerrainCollider* PhysicsWorld::terrainAt(float x, float z) const {
    // Where terrains overlap, the one that joined the world first answers.
    for (TerrainCollider* t : m->terrains)
        if (t->covers(x, z)) return t;
    return nullptr;
}

TerrainCollider* PhysicsWorld::activeTerrain() const { return m->terrains.empty() ? nullptr : m->terrains.front(); }

float PhysicsWorld::terrainHeight(float x, float z) const {
    const_cast<Impl&>(*m).syncIfStale();
    TerrainCollider* t = terrainAt(x, z);
    // Also the answer where no terrain covers the point, which looks the same as ground at height
    // 0; terrainAt tells the two apart.
    float h = 0;
    if (t) t->sample(x, z, h);
    return h;
}

void PhysicsWorld::Impl::gatherObstacles(const ColliderState& self, const btVector3& mn, const btVector3& mx,
                                         std::vector<Obstacle>& out) {
    out.clear();
    // One scratch list for the whole world, reused to avoid allocating for each move, so a second
    // gather must not start while this one runs.
    auto& found = scratchObjects;
    found.clear();
    Gather g;
    g.out = &found;
    broadphase.aabbTest(mn, mx, g);
    const int layer = self.object->layer();
    const bool detect = self.controller && self.controller->detectCollisions;
    for (const btCollisionObject* co : found) {
        if (co == self.co.get() || !co->getUserPointer()) continue;
        // Similar to pairAllowed, but without asking for a dynamic body, because a controller has
        // to stop at static walls too. Triggers never block it, and another controller does so
        // when both have `detectCollisions` on.
        Party p = party(co);
        if (p.trigger || (p.body && p.body->colliders.empty())) continue;
        if (!layersCollide(layer, p.object->layer()) || sameHierarchy(self.object, p.object)) continue;
        if (p.controller && (!p.detect || !detect)) continue;
        if (!ignoredPairs.empty()) {
            // A party with just the collider filled in is enough, as ignoredAny reads nothing else
            // from it.
            Party me;
            me.collider = const_cast<ColliderState*>(&self);
            if (ignoredAny(me, p)) continue;
        }
        out.push_back({co, p.collider, p.body, p.collider ? p.collider->terrain : nullptr});
    }
}

// ---- 8. static geometry ---------------------------------------------------------------------

namespace {

struct TriangleSink {
    std::vector<float>& verts;
    std::vector<int>& tris;
    int add(const btVector3& v) {
        // Vertices are appended to the caller's arrays and the index counts from their start: with
        // 9 floats present after the insert, the new vertex is number 2.
        verts.insert(verts.end(), {float(v.x()), float(v.y()), float(v.z())});
        return int(verts.size() / 3) - 1;
    }
    void tri(int a, int b, int c) { tris.insert(tris.end(), {a, b, c}); }
};

// A latitude-longitude tessellation of a sphere (or capsule, split at its equator by `half`
// along `axis`), wound outward.
void roundShape(TriangleSink& sink, const btTransform& t, float radius, int axis, float half) {
    constexpr int kRings = 6, kSegments = 10;
    int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    std::vector<int> ids;
    for (int r = 0; r <= kRings; ++r) {
        // Seven rings of ten points from pole to pole. Rings 0 to 3 are shifted by `half` towards
        // the +axis end and rings 4 to 6 the other way, so the band between rings 3 and 4 bridges
        // the straight part of a capsule. For a sphere `half` is 0 and nothing shifts.
        float theta = 3.14159265f * float(r) / kRings;  // from the +axis pole
        float along = std::cos(theta) * radius + (r <= kRings / 2 ? half : -half);
        float ring = std::sin(theta) * radius;
        for (int s = 0; s < kSegments; ++s) {
            float phi = 6.2831853f * float(s) / kSegments;
            btVector3 p(0, 0, 0);
            p[axis] = along;
            p[a1] = ring * std::cos(phi);
            p[a2] = ring * std::sin(phi);
            ids.push_back(sink.add(t * p));
        }
    }
    btVector3 centre = t.getOrigin();
    // Makes the triangle face away from the shape: its normal is compared with the direction from
    // the nearest point on the axis segment, and two corners are swapped if it points inwards.
    // Callers may therefore pass corners in either order, whichever axis the capsule runs along.
    auto wound = [&](int a, int b, int c) {
        auto at = [&](int i) { return btVector3(sink.verts[i * 3], sink.verts[i * 3 + 1], sink.verts[i * 3 + 2]); };
        btVector3 n = (at(b) - at(a)).cross(at(c) - at(a));
        btVector3 mid = (at(a) + at(b) + at(c)) / 3;
        btVector3 axisW = t.getBasis().getColumn(axis);
        btVector3 onAxis = centre + axisW * std::clamp(float((mid - centre).dot(axisW)), -half, half);
        // All points of a pole ring coincide, so one triangle of each quad there has no area and
        // is dropped.
        if (n.length2() < 1e-12f) return;
        if (n.dot(mid - onAxis) < 0) sink.tri(a, c, b);
        else sink.tri(a, b, c);
    };
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            int s1 = (s + 1) % kSegments;
            int i00 = ids[r * kSegments + s], i01 = ids[r * kSegments + s1];
            int i10 = ids[(r + 1) * kSegments + s], i11 = ids[(r + 1) * kSegments + s1];
            wound(i00, i10, i11);
            wound(i00, i11, i01);
        }
}

void boxShape(TriangleSink& sink, const btTransform& t, const btVector3& half) {
    // Each face: normal n, tangents u and v with cross(u, v) = n.
    static const int faces[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // The tangents are swapped on the negative sides so that the corners still run
    // counter-clockwise from outside: the first row has y cross z = +x, the second z cross y = -x.
    static const float signs[6] = {1, -1, 1, -1, 1, -1};
    for (int f = 0; f < 6; ++f) {
        btVector3 n(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
        n[faces[f][0]] = signs[f] * half[faces[f][0]];
        u[faces[f][1]] = half[faces[f][1]];
        v[faces[f][2]] = half[faces[f][2]];
        // Faces do not share corners, so a box adds 24 vertices and 12 triangles.
        int a = sink.add(t * (n - u - v)), b = sink.add(t * (n + u - v)), c = sink.add(t * (n + u + v)),
            d = sink.add(t * (n - u + v));
        sink.tri(a, b, c);
        sink.tri(a, c, d);
    }
}

void shapeTriangles(TriangleSink& sink, const ColliderState& s, const btCollisionShape* shape, const btTransform& t) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            boxShape(sink, t, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            roundShape(sink, t, static_cast<const btSphereShape*>(shape)->getRadius(), 1, 0);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            roundShape(sink, t, c->getRadius(), c->getUpAxis(), c->getHalfHeight());
            break;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            const auto& v = s.build.verts;
            // Mesh indices count from the mesh's own first vertex, so they are shifted past what
            // the arrays already hold: with 24 vertices present, index 2 becomes 26. The stored
            // vertices already include the scale, and the transform adds rotation and position.
            int base = int(sink.verts.size() / 3);
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) sink.add(t * btVector3(v[i], v[i + 1], v[i + 2]));
            for (std::size_t i = 0; i + 2 < s.build.indices.size(); i += 3)
                sink.tri(base + s.build.indices[i], base + s.build.indices[i + 1], base + s.build.indices[i + 2]);
            break;
        }
        case TERRAIN_SHAPE_PROXYTYPE: {
            const TerrainCollider* tc = s.terrain;
            if (!tc) break;
            const int res = tc->resolution();
            const auto& h = tc->samples();
            Vec3 o = tc->origin();
            // `res` samples along an edge make res - 1 cells: 101 samples over a size of 100 are 1
            // apart.
            float cx = tc->size.x / float(res - 1), cz = tc->size.z / float(res - 1);
            int base = int(sink.verts.size() / 3);
            sink.verts.reserve(sink.verts.size() + std::size_t(res) * res * 3);
            for (int j = 0; j < res; ++j)
                for (int i = 0; i < res; ++i)
                    sink.verts.insert(sink.verts.end(), {o.x + cx * i, o.y + h[std::size_t(j) * res + i], o.z + cz * j});
            for (int j = 0; j + 1 < res; ++j)
                for (int i = 0; i + 1 < res; ++i) {
                    // Samples are stored row by row along x, so the next one in z is `res` further
                    // on. With three samples per row, the first cell has the corners 0, 1, 3 and
                    // 4.
                    int v00 = base + j * res + i, v10 = v00 + 1, v01 = v00 + res, v11 = v01 + 1;
                    sink.tri(v00, v01, v10);  // the split Bullet uses, wound up
                    sink.tri(v10, v01, v11);
                }
            break;
        }
        default: break;  // hulls and others are not static scenery
    }
}

}  // namespace

void PhysicsWorld::collectStaticTriangles(std::vector<float>& verts, std::vector<int>& tris) const {
    // Brings colliders with changed fields up to date first, so their current shapes are exported.
    const_cast<Impl&>(*m).syncIfStale();
    TriangleSink sink{verts, tris};
    for (const ColliderState* s : m->colliders) {
        // Body members have no collision object of their own and are left out with triggers and
        // controllers. Terrain is exported even if its object is not marked static. The arrays are
        // appended to, not cleared, so a caller can gather geometry from several sources.
        if (s->trigger || s->controller || s->body || !s->co) continue;
        if (!s->terrain && !s->object->isStatic()) continue;
        shapeTriangles(sink, *s, s->build.shape.get(), s->co->getWorldTransform());
    }
}

}  // namespace pw
