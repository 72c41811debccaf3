// RotateObjectWithSwipe: a turntable. Dragging with the secondary mouse button held, or with one
// finger on a touch screen, turns the object about its own axes (a sideways drag about its
// vertical axis, an upward drag about its horizontal axis); otherwise it idles, turning
// `rotationSpeed` degrees about its vertical axis every physics step.
//   {"type": "RotateObjectWithSwipe", "horizontalSpeed": 2, "rotationSpeed": 0.25}
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class RotateObjectWithSwipe : public pw::Component {
public:
    float horizontalSpeed = 1;  // degrees per unit of "Mouse X"
    float verticalSpeed = 1;    // degrees per unit of "Mouse Y"
    float rotationSpeed = 0.25f;  // idle degrees per physics step

    static void describe(pw::Describe<RotateObjectWithSwipe>& d);
    void update() override;
    void fixedUpdate() override;

    // The drag of this frame in the units of the "Mouse X" / "Mouse Y" axes; false when the
    // player is not dragging.
    static bool drag(pw::Vec2& amount);
};
