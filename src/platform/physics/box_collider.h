// BoxCollider: an oriented box, `size` wide along the object's axes, centred at `center`.
#pragma once
#include "platform/physics/collider.h"

namespace pw {

class BoxCollider : public Collider {
public:
    Vec3 center{0};
    Size3 size{1, 1, 1};

    static void describe(Describe<BoxCollider>& d);
    ShapeKey shapeKey() const override;
    bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const override;
};

}  // namespace pw
