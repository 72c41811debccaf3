/*
 * Turns an object by drags in the frame update and by a constant idle step in the fixed update.
 * Both ask the same drag test, so exactly one of them applies to a given input state.
 */
#include "presentation/rotate_object_with_swipe.h"

#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/core/reflect_json.h"

namespace {
// A finger's movement reads like the mouse axes: 0.1 per pixel.
constexpr float kAxisPerPixel = 0.1f;
}  // namespace

void RotateObjectWithSwipe::describe(pw::Describe<RotateObjectWithSwipe>& d) {
    d.field("horizontalSpeed", &RotateObjectWithSwipe::horizontalSpeed);
    d.field("verticalSpeed", &RotateObjectWithSwipe::verticalSpeed);
    d.field("rotationSpeed", &RotateObjectWithSwipe::rotationSpeed);
}

bool RotateObjectWithSwipe::drag(pw::Vec2& amount) {
    // Zeroed first, so a finger that rests on the screen reports a drag of no movement: the object
    // then stays still instead of idling.
    amount = pw::Vec2(0);
    if (pw::Input::getMouseButton(1)) {
        amount = pw::Vec2(pw::Input::getAxis("Mouse X"), pw::Input::getAxis("Mouse Y"));
        return true;
    }
    // Touch is read only when the mouse button is up, and two or more fingers do not count as a
    // drag.
    if (pw::Input::touchCount() == 1) {
        const pw::Touch t = pw::Input::getTouch(0);
        if (t.phase == pw::TouchPhase::Moved) amount = t.deltaPosition * kAxisPerPixel;
        return true;
    }
    return false;
}

void RotateObjectWithSwipe::update() {
    // The drag is read once per frame, where the input of the frame is.
    pw::Vec2 a;
    if (drag(a)) transform().rotate(pw::Vec3(-verticalSpeed * a.y, -horizontalSpeed * a.x, 0), pw::Space::Self);
}

void RotateObjectWithSwipe::fixedUpdate() {
    pw::Vec2 a;
    if (!drag(a)) transform().rotate(pw::Vec3(0, rotationSpeed, 0), pw::Space::Self);
}

PW_COMPONENT(RotateObjectWithSwipe)
