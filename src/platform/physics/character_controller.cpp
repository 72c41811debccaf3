// Contents: 1. fields and shape  2. sweeps against one obstacle  3. the move
#include "platform/physics/character_controller.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/terrain_collider.h"

namespace pw {

namespace {
// Gap kept beyond the skin after every contact, so the next sweep starts clear of the surface
// (Bullet's sweeps stop within 0.001 of it).
constexpr float kContactOffset = 0.002f;
constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 3;
}  // namespace

// ---- 1. fields and shape --------------------------------------------------------------------

void CharacterController::describe(Describe<CharacterController>& d) {
    d.field("center", &CharacterController::center);
    d.field("radius", &CharacterController::radius).range(1e-4, kMaxColliderSize);
    d.field("height", &CharacterController::height).range(0, kMaxColliderSize);
    d.field("slopeLimit", &CharacterController::slopeLimit).range(0, 180);
    d.field("stepOffset", &CharacterController::stepOffset).range(0, kMaxColliderSize);
    d.field("skinWidth", &CharacterController::skinWidth).range(0, kMaxColliderSize);
    d.field("minMoveDistance", &CharacterController::minMoveDistance).range(0, kMaxColliderSize);
    d.field("detectCollisions", &CharacterController::detectCollisions);
}

CharacterController::CharacterController() = default;
CharacterController::~CharacterController() = default;

void CharacterController::awake() {
    m_ctl = std::make_unique<ControllerState>();
    checkShape();
}

// The fields that only make sense together; the loader has already kept each within range.
void CharacterController::checkShape() {
    if (height < 2 * radius)
        log::error("physics",
                   "CharacterController on \"{}\": height {} is less than twice the radius {}; the capsule is a "
                   "sphere of radius {} (make height at least {})",
                   object().name(), height, radius, radius, 2 * radius);
    if (stepOffset > std::max(height, 2 * radius))
        log::error("physics", "CharacterController on \"{}\": stepOffset {} is more than the capsule's height {}; "
                   "it climbs at most its own height", object().name(), stepOffset, std::max(height, 2 * radius));
}

Vec3 CharacterController::worldCenter() const {
    return transform().position() + center * transform().lossyScale();
}

float CharacterController::worldRadius() const {
    Vec3 s = glm::abs(transform().lossyScale());
    return std::max(radius * std::max(s.x, s.z), 1e-4f);
}

float CharacterController::worldHeight() const {
    return std::max(height * std::abs(transform().lossyScale().y), 2 * worldRadius());
}

Collider::ShapeKey CharacterController::shapeKey() const {
    return {center.x, center.y, center.z, radius, height, skinWidth, float(detectCollisions), 0, 0, 0};
}

bool CharacterController::buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const {
    if (!(radius > 0) || !(height >= 0) || !(skinWidth >= 0)) {
        why = "the radius must be positive and the height and skin width not negative";
        return false;
    }
    Vec3 s = glm::abs(scale);
    float r = std::max(radius * std::max(s.x, s.z), 1e-4f);
    float h = std::max(height * s.y, 2 * r);
    out.shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
    out.offset = center * scale;
    out.ignoreRotation = true;
    if (!m_ctl) m_ctl = std::make_unique<ControllerState>();
    m_ctl->sweepRadius = r + skinWidth;
    m_ctl->halfSegment = 0.5f * (h - 2 * r);
    m_ctl->sweepShape = std::make_unique<btCapsuleShape>(m_ctl->sweepRadius, h - 2 * r);
    m_ctl->probe.setCollisionShape(m_ctl->sweepShape.get());
    return true;
}

// ---- 2. sweeps against one obstacle ---------------------------------------------------------

namespace {

struct SweepHit {
    float t = 1;  // fraction of the sweep
    Vec3 normal{0};
    Vec3 point{0};
    Collider* collider = nullptr;
    const Obstacle* obstacle = nullptr;
};

// Clearance of a sphere above a terrain: distance to the surface's plane under its centre, less
// its radius (negative inside). False outside the field.
bool terrainClearance(const TerrainCollider& t, const Vec3& c, float radius, float& clearance, Vec3& normal, Vec3& surface) {
    float h;
    if (!t.sample(c.x, c.z, h, &normal)) return false;
    surface = Vec3(c.x, h, c.z);
    clearance = glm::dot(c - surface, normal) - radius;
    return true;
}

// The capsule against a height field: only its bottom sphere can touch a surface without
// overhangs. Marches the path in half cells and solves the contact on the local plane.
bool sweepTerrain(const TerrainCollider& t, const Vec3& from, const Vec3& delta, float radius, float halfSegment,
                  SweepHit& hit) {
    Vec3 b0 = from - Vec3(0, halfSegment, 0);
    float c0 = 0;
    Vec3 n0, s0;
    bool inside0 = terrainClearance(t, b0, radius, c0, n0, s0);
    if (inside0 && c0 < 0) {
        if (glm::dot(delta, n0) >= 0) return false;  // already touching and moving away
        hit = {0, n0, b0 - n0 * radius, nullptr};
        return true;
    }
    float cellX = t.size.x / float(std::max(t.resolution() - 1, 1));
    float cellZ = t.size.z / float(std::max(t.resolution() - 1, 1));
    float along = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    int steps = std::clamp(int(std::ceil(along / (0.5f * std::min(cellX, cellZ)))), 1, 64);
    float tPrev = 0, cPrev = inside0 ? c0 : 1e30f;
    for (int k = 1; k <= steps; ++k) {
        float tk = float(k) / float(steps);
        float ck;
        Vec3 nk, sk;
        if (!terrainClearance(t, b0 + delta * tk, radius, ck, nk, sk)) {
            tPrev = tk;
            cPrev = 1e30f;
            continue;
        }
        if (ck < 0) {
            float dn = glm::dot(delta, nk);
            float tt;
            if (dn < -1e-9f) tt = (radius - glm::dot(b0 - sk, nk)) / dn;
            else if (cPrev < 1e29f) tt = tPrev + (tk - tPrev) * cPrev / (cPrev - ck);
            else tt = tPrev;
            tt = std::clamp(tt, tPrev, tk);
            Vec3 b = b0 + delta * tt;
            hit = {tt, nk, b - nk * radius, nullptr};
            return true;
        }
        tPrev = tk;
        cPrev = ck;
    }
    return false;
}

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    int child = -1;
    ClosestSweep(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

bool sweepBullet(const ControllerState& k, const Obstacle& o, const Vec3& from, const Vec3& delta, SweepHit& hit) {
    btVector3 a = toBt(from), b = toBt(from + delta);
    btTransform ta(btQuaternion::getIdentity(), a), tb(btQuaternion::getIdentity(), b);
    ClosestSweep cb(a, b);
    btCollisionWorld::objectQuerySingle(k.sweepShape.get(), ta, tb, const_cast<btCollisionObject*>(o.co),
                                        o.co->getCollisionShape(), o.co->getWorldTransform(), cb, 0);
    if (!cb.hasHit()) return false;
    Vec3 n = normalizeSafe(toVec(cb.m_hitNormalWorld));
    Vec3 p = toVec(cb.m_hitPointWorld);
    Vec3 at = from + delta * float(cb.m_closestHitFraction);
    if (glm::dot(n, at - p) < 0) n = -n;  // point from the surface at the capsule
    hit.t = float(cb.m_closestHitFraction);
    hit.normal = n;
    hit.point = p;
    hit.collider = o.collider ? o.collider->collider : PhysicsWorld::Impl::colliderOf(o.co, cb.child);
    return true;
}

// Plain ground: a box lying flat (turned about the vertical at most) with the capsule, at both
// ends of `delta`, over the inside of its top face (inset by the capsule's radius) and its
// bottom sphere's centre not below that face. There the box is exactly the plane of its top
// face, which a capsule meets with a little arithmetic instead of a convex sweep. True with the
// face's height.
bool overFlatTop(const Obstacle& o, const Vec3& from, const Vec3& delta, float radius, float halfSegment, float& top) {
    if (!o.collider || o.terrain) return false;
    const btCollisionShape* shape = o.co->getCollisionShape();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const btTransform& t = o.co->getWorldTransform();
    const btMatrix3x3& b = t.getBasis();
    if (std::abs(b[0][1]) > 1e-6f || std::abs(b[2][1]) > 1e-6f || b[1][1] < 1 - 1e-6f) return false;
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    top = float(t.getOrigin().y() + half.y());
    const float hx = float(half.x()) - radius, hz = float(half.z()) - radius;
    if (hx < 0 || hz < 0) return false;
    for (const Vec3& e : {from, from + delta}) {
        if (e.y - halfSegment < top) return false;
        const btVector3 local = t.invXform(btVector3(e.x, t.getOrigin().y(), e.z));
        if (std::abs(float(local.x())) > hx || std::abs(float(local.z())) > hz) return false;
    }
    return true;
}

// The capsule against plain ground (overFlatTop): only a move down can meet the face.
bool sweepFlatTop(float top, const Vec3& from, const Vec3& delta, float radius, float halfSegment, SweepHit& hit) {
    if (delta.y >= 0) return false;
    const float gap = from.y - halfSegment - radius - top;
    if (gap >= -delta.y) return false;
    hit.t = gap <= 0 ? 0.0f : gap / -delta.y;
    hit.normal = Vec3(0, 1, 0);
    hit.point = Vec3(from.x + delta.x * hit.t, top, from.z + delta.z * hit.t);
    return true;
}

// Another upright capsule (a controller's: its rotation is ignored) or a sphere (a collider of
// its own, or a body's only shape): centre, radius and half segment (0 for a sphere). False for
// any other obstacle.
bool roundObstacle(const Obstacle& o, Vec3& center, float& radius, float& halfSegment) {
    const btCollisionShape* shape = o.co->getCollisionShape();
    btTransform at = o.co->getWorldTransform();
    if (o.body) {
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() != 1) return false;
        shape = compound->getChildShape(0);
        at = at * compound->getChildTransform(0);
    } else if (!o.collider) {
        return false;
    }
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        center = toVec(at.getOrigin());
        radius = float(static_cast<const btSphereShape*>(shape)->getRadius());
        halfSegment = 0;
        return true;
    }
    if (!o.collider || !o.collider->controller || shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
    const auto* cap = static_cast<const btCapsuleShape*>(shape);
    if (cap->getUpAxis() != 1) return false;
    center = toVec(at.getOrigin());
    radius = float(cap->getRadius());
    halfSegment = float(cap->getHalfHeight());
    return true;
}

// From the nearest point of one upright segment (centre b, half length hb) to that of another
// (centre a, half length ha): the flat offset and the gap between their heights.
Vec3 segmentOffset(const Vec3& a, float ha, const Vec3& b, float hb) {
    float dy = 0;
    if (a.y - ha > b.y + hb) dy = (a.y - ha) - (b.y + hb);
    else if (a.y + ha < b.y - hb) dy = (a.y + ha) - (b.y - hb);
    return Vec3(a.x - b.x, dy, a.z - b.z);
}

// Two upright capsules (or a capsule and a sphere): the one moving straight sideways or straight
// up or down (the only sweeps a move makes) meets the other where the distance of their segments
// reaches the sum of the radii, solved exactly. False when the sweep is neither, or the two
// stand on one axis (the caller sweeps in full); else true, with `got` telling a hit.
bool sweepCapsules(const Vec3& from, const Vec3& delta, float radius, float halfSegment, const Vec3& other,
                   float otherRadius, float otherHalf, bool& got, SweepHit& hit) {
    const bool flat = delta.y == 0, upright = delta.x == 0 && delta.z == 0;
    if (!flat && !upright) return false;
    const float sum = radius + otherRadius, sum2 = sum * sum;
    got = false;
    float t;
    const Vec3 v0 = segmentOffset(from, halfSegment, other, otherHalf);
    if (glm::dot(v0, v0) <= sum2) {
        t = 0;  // touching already: blocks only when moving in, which the caller tells
    } else if (flat) {
        // The height gap stays; the flat offset h0 + d t reaches the rest of the sum.
        const float k = sum2 - v0.y * v0.y;
        if (k <= 0) return true;
        const Vec2 h0(v0.x, v0.z), d(delta.x, delta.z);
        const float a = glm::dot(d, d), b = 2 * glm::dot(h0, d), c = glm::dot(h0, h0) - k;
        const float disc = b * b - 4 * a * c;
        if (a <= 0 || b >= 0 || disc < 0) return true;
        t = (-b - std::sqrt(disc)) / (2 * a);
    } else {
        // The flat offset stays; the height gap closes to what the sum leaves.
        const float k = sum2 - (v0.x * v0.x + v0.z * v0.z);
        if (k <= 0) return true;
        const float rest = std::sqrt(k);
        const float gap = delta.y > 0 ? (other.y - otherHalf) - (from.y + halfSegment)
                                      : (from.y - halfSegment) - (other.y + otherHalf);
        if (gap <= rest) return true;  // the other is behind the move
        t = (gap - rest) / std::abs(delta.y);
    }
    if (t > 1) return true;
    const Vec3 at = from + delta * t;
    const Vec3 v = segmentOffset(at, halfSegment, other, otherHalf);
    const float len = glm::length(v);
    if (len < 1e-6f) return false;  // on one axis: no direction to tell
    got = true;
    hit.t = t;
    hit.normal = v / len;
    const Vec3 nearOther(at.x - v.x, at.y - v.y, at.z - v.z);  // the other segment's nearest point
    hit.point = nearOther + hit.normal * otherRadius;
    return true;
}

// Nearest blocking hit along `delta` among the obstacles; grazing contacts (moving along or away
// from the surface) do not block.
bool sweep(const ControllerState& k, const Vec3& from, const Vec3& delta, SweepHit& best) {
    if (glm::dot(delta, delta) < 1e-14f) return false;
    bool any = false;
    best.t = 1;
    for (const Obstacle& o : k.obstacles) {
        SweepHit h;
        bool got;
        float top, orad, ohalf;
        Vec3 oc;
        if (o.terrain) {
            got = sweepTerrain(*o.terrain, from, delta, k.sweepRadius, k.halfSegment, h);
            if (got) h.collider = o.terrain;
        } else if (k.shortcuts && overFlatTop(o, from, delta, k.sweepRadius, k.halfSegment, top)) {
            got = sweepFlatTop(top, from, delta, k.sweepRadius, k.halfSegment, h);
            if (got) h.collider = o.collider->collider;
        } else if (k.shortcuts && roundObstacle(o, oc, orad, ohalf) &&
                   sweepCapsules(from, delta, k.sweepRadius, k.halfSegment, oc, orad, ohalf, got, h)) {
            if (got) h.collider = o.collider ? o.collider->collider : PhysicsWorld::Impl::colliderOf(o.co, 0);
        } else {
            got = sweepBullet(k, o, from, delta, h);
        }
        if (!got || h.t > best.t || glm::dot(h.normal, delta) >= 0) continue;
        if (any && h.t == best.t) continue;
        h.obstacle = &o;
        best = h;
        any = true;
    }
    return any;
}

struct DeepestContact : btCollisionWorld::ContactResultCallback {
    float depth = 0;  // most negative distance
    Vec3 normal{0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                             int, int) override {
        if (cp.getDistance() < depth) {
            depth = cp.getDistance();
            normal = toVec(cp.m_normalWorldOnB);  // from the obstacle at the capsule
        }
        return 0;
    }
};

// The normal of the face just inside a contact: a ray straight down a little way past the
// contact point, away from the capsule. On a slope it is the contact's own normal; on the edge
// of a step it is the face on top, which tells an edge from a slope.
bool faceNormalPast(const Obstacle& o, const Vec3& point, const Vec3& capsuleCenter, Vec3& normal) {
    Vec3 inward(point.x - capsuleCenter.x, 0, point.z - capsuleCenter.z);
    inward = normalizeSafe(inward);
    Vec3 at = point + inward * 0.02f;
    btVector3 from = toBt(at + Vec3(0, 0.1f, 0)), to = toBt(at - Vec3(0, 0.3f, 0));
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(o.co), o.co->getCollisionShape(),
                                    o.co->getWorldTransform(), cb);
    if (!cb.hasHit()) return false;
    normal = normalizeSafe(toVec(cb.m_hitNormalWorld));
    if (normal.y < 0) normal = -normal;
    return true;
}

}  // namespace

// ---- 3. the move ----------------------------------------------------------------------------

namespace {

struct Attempt {
    Vec3 p{0};
    CollisionFlags flags = CollisionFlags::None;
    bool ground = false;
    Vec3 groundNormal{0};
    Vec3 groundPoint{0};
    const Obstacle* groundObstacle = nullptr;
    float liftUsed = 0;
    float upDone = 0;  // of the motion's own upward part
    std::vector<ControllerState::Touch> touches;
};

}  // namespace

CollisionFlags CharacterController::move(const Vec3& motion) {
    ColliderState* s = m_state;
    if (!s || !m_world || !isActiveAndEnabled()) {
        if (!m_warnedDisabled) {
            log::debug("physics", "CharacterController on \"{}\": move while disabled does nothing", object().name());
            m_warnedDisabled = true;
        }
        m_flags = CollisionFlags::None;
        m_velocity = Vec3(0);
        return m_flags;
    }
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) {
        log::warn("physics", "CharacterController on \"{}\": move by a motion that is not a finite number is ignored",
                  object().name());
        return m_flags = CollisionFlags::None;
    }
    // Colliders moved by code since the last step or frame are where they are now.
    m_world->impl().syncIfStale();
    s = m_state;
    if (!s) return m_flags = CollisionFlags::None;
    Transform& tr = transform();
    if (shapeKey() != s->key || tr.lossyScale() != s->scale) {
        refresh();  // fields changed in code
        s = m_state;
        if (!s) return m_flags = CollisionFlags::None;
    }
    if (glm::length(motion) < minMoveDistance) {
        m_velocity = Vec3(0);
        return m_flags = CollisionFlags::None;
    }
    PhysicsWorld::Impl& w = m_world->impl();
    ControllerState& k = *m_ctl;
    k.shortcuts = m_shortcuts;
    const Vec3 offset = s->build.offset;
    const Vec3 start = tr.position() + offset;
    const float R = k.sweepRadius, hs = k.halfSegment;

    const Vec3 horiz(motion.x, 0, motion.z);
    const float hlen = glm::length(horiz);
    const float up = std::max(motion.y, 0.0f), down = std::max(-motion.y, 0.0f);
    const float limit = std::clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad;
    const float slopeCos = std::cos(limit);
    const float slopeTan = std::tan(std::min(limit, 80.0f * kDeg2Rad));
    // The lift: a step's height, or the rise of the steepest walkable slope over this distance.
    // Only from the ground and not while moving up.
    float lift = 0;
    if (hlen > 0 && motion.y <= 1e-6f && isGrounded()) lift = std::max(stepOffset, hlen * slopeTan);

    // Broad phase once for the whole move.
    {
        Vec3 lo = glm::min(start, start + motion) - Vec3(R, hs + R, R) - Vec3(0.05f);
        Vec3 hi = glm::max(start, start + motion) + Vec3(R, hs + R, R) + Vec3(0.05f);
        lo.y -= lift;
        hi.y += lift;
        w.gatherObstacles(*s, toBt(lo), toBt(hi), k.obstacles);
    }

    // Out of any overlap first (a teleport, a spawn, or something that moved into the capsule).
    Vec3 p = start;
    for (int iter = 0; iter < kRecoverIterations; ++iter) {
        bool pushed = false;
        for (const Obstacle& o : k.obstacles) {
            if (o.terrain) {
                float c;
                Vec3 n, sfc;
                if (terrainClearance(*o.terrain, p - Vec3(0, hs, 0), R, c, n, sfc) && c < -1e-4f) {
                    // Straight up where the ground is walkable-ish, so standing never creeps downhill.
                    if (n.y > 0.3f) p.y += (-c + kContactOffset) / n.y;
                    else p += n * (-c + kContactOffset);
                    pushed = true;
                }
                continue;
            }
            if (float top; k.shortcuts && overFlatTop(o, p, Vec3(0), R, hs, top)) {
                const float c = p.y - hs - R - top;
                if (c < -1e-4f) {
                    p.y += -c + kContactOffset;
                    pushed = true;
                }
                continue;
            }
            Vec3 oc;
            float orad, ohalf;
            if (k.shortcuts && roundObstacle(o, oc, orad, ohalf)) {
                const Vec3 v = segmentOffset(p, hs, oc, ohalf);
                const float len = glm::length(v), depth = R + orad - len;
                if (len >= 1e-6f) {
                    if (depth > 1e-4f) {
                        p += v / len * (depth + kContactOffset);
                        pushed = true;
                    }
                    continue;
                }
            }
            btVector3 mn, mx;
            o.co->getCollisionShape()->getAabb(o.co->getWorldTransform(), mn, mx);
            Vec3 lo = p - Vec3(R, hs + R, R), hi = p + Vec3(R, hs + R, R);
            if (mn.x() > hi.x || mx.x() < lo.x || mn.y() > hi.y || mx.y() < lo.y || mn.z() > hi.z || mx.z() < lo.z) continue;
            k.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(p)));
            DeepestContact dc;
            w.world.contactPairTest(&k.probe, const_cast<btCollisionObject*>(o.co), dc);
            if (dc.depth < -1e-4f) {
                p += normalizeSafe(dc.normal) * (-dc.depth + kContactOffset);
                pushed = true;
            }
        }
        if (!pushed) break;
    }

    auto touch = [](Attempt& a, const SweepHit& h, const Vec3& dir, float length, int pass) {
        if (h.collider) a.touches.push_back({h.collider, h.point, h.normal, dir, length, pass});
    };
    auto attempt = [&](float liftAmount) {
        Attempt a;
        Vec3 q = p;
        SweepHit h;
        // Up.
        float dUp = up + liftAmount;
        if (dUp > 0) {
            float done = dUp;
            if (sweep(k, q, Vec3(0, dUp, 0), h)) {
                done = h.t * dUp;
                q.y += done;
                q += h.normal * kContactOffset;
                touch(a, h, Vec3(0, 1, 0), done, 0);
                if (done < up - 1e-5f) a.flags |= CollisionFlags::Above;
            } else {
                q.y += dUp;
            }
            a.upDone = std::min(done, up);
            a.liftUsed = std::max(0.0f, done - a.upDone);
        }
        // Sideways, sliding along what blocks.
        Vec3 rem = horiz;
        for (int i = 0; i < kSlideIterations && glm::dot(rem, rem) > 1e-12f; ++i) {
            if (!sweep(k, q, rem, h)) {
                q += rem;
                break;
            }
            q += rem * h.t + h.normal * kContactOffset;
            a.flags |= CollisionFlags::Sides;
            float len = glm::length(rem);
            touch(a, h, rem / len, len * h.t, 1);
            Vec3 left = rem * (1 - h.t);
            // Walls and slopes alike slide horizontally: the side pass never climbs.
            Vec3 nh(h.normal.x, 0, h.normal.z);
            float nhl = glm::length(nh);
            if (nhl < 1e-4f) break;
            nh /= nhl;
            float into = glm::dot(left, nh);
            Vec3 slid = into < 0 ? left - nh * into : left;
            if (glm::dot(slid, horiz) <= 0) break;  // a corner: stop rather than turn back
            rem = slid;
        }
        // Down: the motion's downward part plus the lift.
        float dDown = down + a.liftUsed;
        if (dDown > 0) {
            if (sweep(k, q, Vec3(0, -dDown, 0), h)) {
                float done = h.t * dDown;
                q.y -= done;
                q += h.normal * kContactOffset;
                a.flags |= CollisionFlags::Below;
                a.ground = true;
                a.groundNormal = h.normal;
                a.groundPoint = h.point;
                a.groundObstacle = h.obstacle;
                touch(a, h, Vec3(0, -1, 0), done, 2);
            } else {
                q.y -= dDown;
            }
        }
        a.p = q;
        return a;
    };

    Attempt a = attempt(lift);
    if (a.liftUsed > 1e-6f) {
        bool ok = a.ground;
        if (ok) {
            float gain = a.p.y - p.y - a.upDone;
            bool walkable = a.groundNormal.y >= slopeCos - 1e-4f;
            // What a walkable slope under either end of the move may add over this distance.
            float slopeRise = 0;
            for (const Vec3& n : {a.groundNormal, m_groundNormal})
                if (n.y > 1e-3f && n.y >= slopeCos - 1e-4f)
                    slopeRise = std::max(slopeRise, hlen * std::sqrt(std::max(0.0f, 1 - n.y * n.y)) / n.y);
            // The tolerance covers the contact offsets; it is far below any step worth refusing.
            if (!walkable && gain > 0.01f) ok = false;                         // onto steep ground
            if (gain > std::max(stepOffset, slopeRise) + 0.01f) ok = false;    // higher than a step
            // Come down on an edge: it is a step, whose height is the edge's above the foot.
            if (ok && a.groundNormal.y < 0.999f && a.groundObstacle && !a.groundObstacle->terrain) {
                Vec3 face;
                bool edge = !faceNormalPast(*a.groundObstacle, a.groundPoint, a.p, face) ||
                            glm::dot(face, a.groundNormal) < 0.9994f;
                float foot = p.y - hs - R;
                if (edge && a.groundPoint.y - foot > stepOffset + 0.01f) ok = false;
            }
        }
        if (!ok) a = attempt(0);
    }

    // Place the object and the controller's collider.
    tr.setPosition(a.p - offset);
    w.placeCollider(*s);
    float dt = Time::deltaTime();
    m_velocity = dt > 0 ? (a.p - start) / dt : Vec3(0);
    m_flags = a.flags;
    m_groundNormal = a.ground ? a.groundNormal : Vec3(0);
    m_warnedDisabled = false;

    // One hit per collider and sweep direction, after the move.
    if (!a.touches.empty()) {
        std::vector<ControllerState::Touch> hits;
        for (const auto& t : a.touches) {
            bool seen = false;
            for (const auto& h : hits) seen |= h.collider == t.collider && h.pass == t.pass;
            if (!seen) hits.push_back(t);
        }
        Ref<CharacterController> self(this);
        for (const auto& t : hits) {
            ControllerHit hit;
            hit.controller = self;
            hit.collider = Ref<Collider>(t.collider);
            hit.point = t.point;
            hit.normal = t.normal;
            hit.moveDirection = t.direction;
            hit.moveLength = t.length;
            if (!self || !hit.collider) continue;
            const auto& comps = object().components();
            for (std::size_t i = 0; i < comps.size(); ++i)
                if (comps[i]->isActiveAndEnabled()) comps[i]->onControllerHit(hit);
        }
    }
    return m_flags;
}

PW_COMPONENT(CharacterController)

}  // namespace pw
