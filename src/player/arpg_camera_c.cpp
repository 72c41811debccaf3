/*
 * Moves the camera once per late update, in a fixed order: input changes yaw x, pitch y and the
 * distance, the camera's heading eases toward the target's, the body is turned to x, and the
 * camera is placed behind the look point, nearer if a wall is in between. The pitch y feeds aim
 * here, not the camera's tilt, which is lookAngle. start() seeds x and y from the camera's
 * rotation, so input continues from there.
 */
#include "player/arpg_camera_c.h"

#include <algorithm>
#include <cmath>

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

void ARPGcameraC::describe(pw::Describe<ARPGcameraC>& d) {
    using C = ARPGcameraC;
    d.field("target", &C::target);
    d.field("targetBody", &C::targetBody);
    d.field("targetHeight", &C::targetHeight);
    d.field("distance", &C::distance).range(0, 1e5);
    d.field("maxDistance", &C::maxDistance).range(0, 1e5);
    d.field("minDistance", &C::minDistance).range(0, 1e5);
    d.field("xSpeed", &C::xSpeed);
    d.field("ySpeed", &C::ySpeed);
    d.field("yMinLimit", &C::yMinLimit);
    d.field("yMaxLimit", &C::yMaxLimit);
    d.field("zoomRate", &C::zoomRate);
    d.field("rotationDampening", &C::rotationDampening);
    d.field("TurnSpeed", &C::TurnSpeed);
    d.field("x", &C::x);
    d.field("y", &C::y);
    d.field("lookAngle", &C::lookAngle);
    d.field("aim", &C::aim);
    d.field("aimAngle", &C::aimAngle);
    d.field("lockOn", &C::lockOn);
}

float ARPGcameraC::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

namespace {
// An Euler angle (0..360) as the signed angle it stands for (-180..180).
float signedDegrees(float a) { return a > 180 ? a - 360 : a; }
}  // namespace

void ARPGcameraC::start() {
    if (!target) {
        // The dog may be out of play (untagged) while a quest manager holds it.
        if (pw::SceneObject* dog = questDog()) target = dog;
        else target = pw::engine().findWithTag("Player");
    }
    const pw::Vec3 angles = transform().eulerAngles();
    x = angles.y;
    // A camera tilted up by 10 degrees reads 350: that is -10, not a pitch to clamp to the top.
    y = signedDegrees(angles.x);
    if (auto* rb = get<pw::Rigidbody>()) rb->freezeRotation = true;
}

void ARPGcameraC::lateUpdate() {
    pw::SceneObject* t = target.get();
    if (!t || pw::Time::timeScale() == 0) return;
    // Filled once, so if target later becomes a zoom point, steering still turns the same body.
    if (!targetBody) targetBody = target;
    const float dt = pw::Time::deltaTime();

    const float mouseX = pw::Input::getAxis("Mouse X");
    const float mouseY = pw::Input::getAxis("Mouse Y");
    const float steer = pw::Input::getAxis("Horizontal");
    const float forward = pw::Input::getAxis("Vertical");
    x += mouseX * xSpeed * 0.04f;
    // The steering turn per second, the same at any frame rate (6 x 0.1 per frame at 60 fps).
    x += steer * TurnSpeed * 6.0f * dt;
    y -= mouseY * ySpeed * 0.02f;

    // The zoom step grows with the distance: at 4 with zoomRate 80, a scroll of 0.1 over 1/60 s
    // moves it about 0.53.
    distance -= pw::Input::getAxis("Mouse ScrollWheel") * dt * zoomRate * std::abs(distance);
    // std::clamp needs ordered bounds, so a maxDistance below minDistance is raised to it.
    distance = std::clamp(distance, minDistance, std::max(minDistance, maxDistance));
    y = ClampAngle(y, yMinLimit, yMaxLimit);

    pw::Transform& cam = transform();
    const float heading =
        pw::lerpAngle(cam.eulerAngles().y, t->transform().eulerAngles().y, rotationDampening * dt);
    cam.setRotation(pw::quatFromEuler(pw::Vec3(lookAngle, heading, 0)));
    // Uses the undamped yaw x, not the heading; a pitch y of 10 with aimAngle 8 gives 2, which
    // aims higher.
    aim = pw::quatFromEuler(pw::Vec3(y - aimAngle, x, 0));

    if (mouseX != 0 || steer != 0 || forward != 0 || lockOn) {
        if (pw::SceneObject* body = targetBody.get()) {
            const pw::Vec3 e = body->transform().eulerAngles();
            // Replaces only the yaw, so the body keeps its pitch and roll, such as a lean on a
            // slope.
            body->transform().setRotation(pw::quatFromEuler(pw::Vec3(e.x, x, e.z)));
        }
    }

    const pw::Vec3 look = t->transform().position() + pw::Vec3(0, targetHeight, 0);
    // Points where the camera looks, so subtracting it goes behind the look point; read after
    // setRotation to match this frame's heading.
    const pw::Vec3 back = cam.forward();
    pw::Vec3 position = look - back * distance;

    // Pull in before a wall between the look point and the camera, never past the look point.
    const pw::Vec3 toCamera = position - look;
    const float reach = glm::length(toCamera);
    if (reach > 0) {
        pw::PhysicsWorld& physics = pw::engine().service<pw::PhysicsWorld>();
        // The first hit tagged Wall ends the search, so nearer hits must come first in the list.
        for (const pw::RaycastHit& h : physics.raycastAll(look, toCamera / reach, reach)) {
            pw::SceneObject* o = h.object();
            if (!o || !o->compareTag("Wall")) continue;
            hit = h;
            // A wall 2 away puts the camera at 1.72; one 0.2 away puts it on the look point.
            position = look - back * std::max(0.0f, h.distance - kWallClearance);
            break;
        }
    }
    cam.setPosition(position);
}

PW_COMPONENT(ARPGcameraC)
