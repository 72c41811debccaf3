// A pointer (a finger or the mouse's left button) pressing, dragging over or releasing an object:
// the event components get in onPointerDown / onPointerDrag / onPointerUp. Pointer events go to
// world objects with a 2D collider (or a collider the world pick finds) under the pointer when no
// screen object caught the press; drag comes every frame while the pointer stays down, and up
// goes to the object that got the down.
#pragma once
#include "platform/core/math.h"

namespace pw {

class SceneObject;

struct PointerEvent {
    int pointerId = 0;        // the touch's finger id (the mouse is finger 0)
    Vec2 position{0};         // screen point now (pixels, bottom-left origin)
    Vec2 delta{0};            // movement since the last event of this press
    Vec2 pressPosition{0};    // where the press started
    Vec3 worldPosition{0};    // where the press met the object, in the world
    SceneObject* target = nullptr;
};

}  // namespace pw
