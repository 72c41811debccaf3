// SphereCollider: a sphere of `radius` (scaled by the object's largest scale) at `center`.
#pragma once
#include "platform/physics/collider.h"

namespace pw {

class SphereCollider : public Collider {
public:
    Vec3 center{0};
    float radius = 0.5f;

    static void describe(Describe<SphereCollider>& d);
    ShapeKey shapeKey() const override;
    bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const override;
};

}  // namespace pw
