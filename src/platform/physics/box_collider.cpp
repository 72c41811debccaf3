/*
 * Turns the box's size and centre into a Bullet box shape at the object's scale, and supplies a
 * key of the values that shape depends on.
 */
#include "platform/physics/box_collider.h"

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"

namespace pw {

void BoxCollider::describe(Describe<BoxCollider>& d) {
    d.base<Collider>();
    d.field("center", &BoxCollider::center);
    d.field("size", &BoxCollider::size);
}

Collider::ShapeKey BoxCollider::shapeKey() const {
    return {center.x, center.y, center.z, size.x, size.y, size.z, float(isTrigger), 0, 0, 0};
}

bool BoxCollider::buildShape(ShapeBuild& out, const Vec3& scale, std::string&) const {
    // A mirrored scale still gives positive extents (size 2 at scale -3 gives 3), and a zero size
    // keeps a half extent of 0.001.
    Vec3 half = glm::max(glm::abs(Vec3(size) * scale) * 0.5f, Vec3(1e-3f));
    auto box = std::make_unique<btBoxShape>(toBt(half));
    // Bullet's rounding margin lies inside the box; keep it small against thin boxes.
    box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    out.shape = std::move(box);
    out.offset = center * scale;
    return true;
}

PW_COMPONENT(BoxCollider)

}  // namespace pw
