/*
 * Turns the object each frame by three per-axis rates scaled by the frame time, so a rate of 90
 * gives a quarter turn per second at any frame rate.
 */
#include "presentation/rotate_object_c.h"

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/core/reflect_json.h"

void RotateObjectC::describe(pw::Describe<RotateObjectC>& d) {
    d.field("rotateX", &RotateObjectC::rotateX);
    d.field("rotateY", &RotateObjectC::rotateY);
    d.field("rotateZ", &RotateObjectC::rotateZ);
}

void RotateObjectC::update() {
    transform().rotate(pw::Vec3(rotateX, rotateY, rotateZ) * pw::Time::deltaTime(), pw::Space::Self);
}

PW_COMPONENT(RotateObjectC)
