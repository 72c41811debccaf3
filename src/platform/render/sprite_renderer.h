// SpriteRenderer: a flat picture standing in the world at its object's position, facing the
// camera, `size` world units across before the object's scale (the care screen's items, the kid
// and its effects). Sprites draw after the 3D world, lower `sortingOrder` first; within one
// order, farther from the camera first. The front end draws them; headless runs only keep them.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

class SpriteRenderer : public Component {
public:
    std::string sprite;        // named texture; empty draws the plain colour
    Color color{1, 1, 1, 1};
    Vec2 size{1, 1};
    std::int32_t sortingOrder = 0;

    static void describe(Describe<SpriteRenderer>& d);
};

}  // namespace pw
