/*
 * Builds a Bullet sphere from a centre and radius, refusing a negative or NaN radius; the centre
 * becomes the shape's offset.
 */
#include "platform/physics/sphere_collider.h"

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"

namespace pw {

void SphereCollider::describe(Describe<SphereCollider>& d) {
    d.base<Collider>();
    d.field("center", &SphereCollider::center);
    d.field("radius", &SphereCollider::radius).range(0, kMaxColliderSize);
}

Collider::ShapeKey SphereCollider::shapeKey() const {
    return {center.x, center.y, center.z, radius, float(isTrigger), 0, 0, 0, 0, 0};
}

bool SphereCollider::buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const {
    if (!(radius >= 0)) {
        why = "the radius cannot be negative";
        return false;
    }
    Vec3 s = glm::abs(scale);
    // The largest absolute scale wins: radius 0.5 under scale (1, -2, 3) gives 1.5. The floor
    // keeps a zero radius from making an empty sphere.
    float r = std::max(radius * std::max({s.x, s.y, s.z}), 1e-4f);
    out.shape = std::make_unique<btSphereShape>(r);
    out.offset = center * scale;
    return true;
}

PW_COMPONENT(SphereCollider)

}  // namespace pw
