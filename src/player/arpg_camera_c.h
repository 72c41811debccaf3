// ARPGcameraC: the follow camera. It trails the target at a fixed height and distance, swings
// with the look axes, zooms between limits, pulls in in front of walls, and turns the target's
// body to the camera's yaw whenever the player steers, so the camera's heading then follows the
// body with damping. It places itself after all other per-frame work (late update).
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

class ARPGcameraC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> target;      // what the camera follows (the dog, or a zoom point)
    pw::Ref<pw::SceneObject> targetBody;  // the body steering turns; the target when not set
    float targetHeight = 1.2f;            // height of the look point above the target
    float distance = 4;                   // behind the look point
    float maxDistance = 6;
    float minDistance = 1;
    float xSpeed = 20;   // sensitivity of "Mouse X"
    float ySpeed = 120;  // sensitivity of "Mouse Y"
    float yMinLimit = -10;
    float yMaxLimit = 70;
    float zoomRate = 80;
    float rotationDampening = 3;  // rate at which the heading follows the target's
    float TurnSpeed = 30;         // yaw rate from the steering axis
    float x = 0;                  // yaw from input, degrees
    float y = 0;                  // pitch from input, degrees
    float lookAngle = 0;          // fixed tilt of the camera, degrees
    pw::Quat aim{1, 0, 0, 0};     // aim direction for aimed shots
    float aimAngle = 8;
    bool lockOn = false;          // the body turns to the camera yaw even without input
    pw::RaycastHit hit;           // last wall probe

    // What the wall pull-in keeps between the camera and a wall.
    static constexpr float kWallClearance = 0.28f;

    static void describe(pw::Describe<ARPGcameraC>& d);
    void start() override;
    void lateUpdate() override;

    // Wraps the angle by one turn when beyond +-360, then clamps it to [min, max].
    static float ClampAngle(float angle, float min, float max);
};
