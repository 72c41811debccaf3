// A ray: an origin and a unit direction.
#pragma once
#include "platform/core/math.h"

namespace pw {

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace pw
