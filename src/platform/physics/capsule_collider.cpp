/*
 * Builds a Bullet capsule along the chosen axis from the radius, total height and object's scale,
 * refusing negative dimensions.
 */
#include "platform/physics/capsule_collider.h"

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"

namespace pw {

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    d.base<Collider>();
    d.field("center", &CapsuleCollider::center);
    d.field("radius", &CapsuleCollider::radius).range(0, kMaxColliderSize);
    d.field("height", &CapsuleCollider::height).range(0, kMaxColliderSize);
    d.field("direction", &CapsuleCollider::direction);
}

// Holds every field buildShape reads; one left out could change without the key showing it.
Collider::ShapeKey CapsuleCollider::shapeKey() const {
    return {center.x, center.y, center.z, radius, height, float(direction), float(isTrigger), 0, 0, 0};
}

bool CapsuleCollider::buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const {
    // The negated comparisons also refuse NaN, which `radius < 0` would let through.
    if (!(radius >= 0) || !(height >= 0)) {
        why = "the radius and height cannot be negative";
        return false;
    }
    int axis = std::clamp(int(direction), 0, 2);
    Vec3 s = glm::abs(scale);
    // The cross-section stays round, so the larger scale across the axis wins: radius 0.5 and
    // height 2 along Y at scale (1, 2, 3) give r 1.5, h 4 and between 1.
    float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    float r = std::max(radius * across, 1e-4f);
    float h = std::max(height * s[axis], 2 * r);
    float between = h - 2 * r;  // distance between the two sphere centres
    if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, between);
    else if (axis == 1) out.shape = std::make_unique<btCapsuleShape>(r, between);
    else out.shape = std::make_unique<btCapsuleShapeZ>(r, between);
    out.offset = center * scale;
    return true;
}

PW_COMPONENT(CapsuleCollider)

}  // namespace pw
