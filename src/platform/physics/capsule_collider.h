// CapsuleCollider: a capsule of `radius` and total `height` (end to end) along one of the object's
// axes, at `center`. A height below twice the radius makes a sphere.
#pragma once
#include "platform/physics/collider.h"

namespace pw {

enum class CapsuleDirection { X, Y, Z };

template <>
struct EnumNames<CapsuleDirection> {
    static constexpr std::array<std::string_view, 3> names{"X", "Y", "Z"};
};

class CapsuleCollider : public Collider {
public:
    Vec3 center{0};
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleDirection direction = CapsuleDirection::Y;

    static void describe(Describe<CapsuleCollider>& d);
    ShapeKey shapeKey() const override;
    bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const override;
};

}  // namespace pw
