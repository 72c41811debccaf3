/*
 * Resolves two object references at start, then each frame aims the first object at the second and
 * orbits it around that position. A frame with either reference empty is skipped.
 */
#include "presentation/rotate_camera_around.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/ui/camera.h"
#include "platform/core/reflect_json.h"

void RotateCameraAround::describe(pw::Describe<RotateCameraAround>& d) {
    d.field("cam", &RotateCameraAround::cam);
    d.field("ObjectLookAt", &RotateCameraAround::ObjectLookAt);
    d.field("speed", &RotateCameraAround::speed);
}

void RotateCameraAround::start() {
    if (!cam)
        if (pw::Camera* c = pw::Camera::main()) cam = pw::Ref<pw::SceneObject>(&c->object());
    if (!ObjectLookAt) ObjectLookAt = pw::Ref<pw::SceneObject>(&object());
}

void RotateCameraAround::update() {
    pw::SceneObject* c = cam.get();
    pw::SceneObject* target = ObjectLookAt.get();
    if (!c || !target) return;
    const pw::Vec3 centre = target->transform().position();
    c->transform().lookAt(centre);
    // Scaling by the frame time keeps the orbit independent of the frame rate: speed 10 makes a
    // full turn in 36 seconds.
    c->transform().rotateAround(centre, pw::Vec3(0, 1, 0), speed * pw::Time::deltaTime());
}

PW_COMPONENT(RotateCameraAround)
