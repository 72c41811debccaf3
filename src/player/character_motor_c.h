// CharacterMotorC: moves a character through its character controller. It turns a desired move
// direction and a jump request into velocity with acceleration limits, gravity, jumping with a
// held-button boost, sliding down ground too steep to stand on and riding moving platforms, and
// tilts the body to the ground it stands on. The player dog, companions and some creatures carry
// it; the character status switches it off at death.
//
// Messages to the object's own components (no receiver required): "OnJump" at take-off, "OnFall"
// when leaving the ground, "OnLand" on touching down, "PlayLandingAnim" on touching down when
// `playerLandingAnim` is set, "OnExternalVelocity" after SetVelocity.
//
// Contents: speed curve, the four records, the motor.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

namespace pw {
class CharacterController;
}

// ---- Speed curve ----------------------------------------------------------------------------

// A speed factor over a slope angle in degrees: keys joined by straight lines, held flat before
// the first and after the last key.
struct SpeedCurveKey {
    float time = 0;   // slope angle, degrees (negative downhill)
    float value = 1;  // speed factor

    static void describe(pw::Describe<SpeedCurveKey>& d);
};

struct SpeedCurve {
    std::vector<SpeedCurveKey> keys;  // in ascending time

    static void describe(pw::Describe<SpeedCurve>& d);
    // 1 for a curve without keys.
    float evaluate(float time) const;
};

// ---- Records --------------------------------------------------------------------------------

struct CharacterMotorMovement {
    float maxForwardSpeed = 6;    // units per second
    float maxSidewaysSpeed = 6;
    float maxBackwardsSpeed = 6;
    // Speed factor over the slope angle of the motion: full speed on the flat and downhill,
    // none straight up.
    SpeedCurve slopeSpeedMultiplier{{{-90, 1}, {0, 1}, {90, 0}}};
    float maxGroundAcceleration = 30;  // units per second squared
    float maxAirAcceleration = 20;
    float gravity = 10;
    float maxFallSpeed = 20;
    bool stuntMode = false;
    pw::CollisionFlags collisionFlags = pw::CollisionFlags::None;  // of the last move: 2 above, 4 below
    pw::Vec3 velocity{0};
    pw::Vec3 frameVelocity{0};  // inherited from a platform
    pw::Vec3 hitPoint{0};
    pw::Vec3 lastHitPoint{pw::kInfinity, 0, 0};

    static void describe(pw::Describe<CharacterMotorMovement>& d);
};

struct CharacterMotorJumping {
    bool enabled = true;
    float baseHeight = 1.0f;    // height a tap reaches
    float extraHeight = 4.1f;   // added while the button is held
    float perpAmount = 0;       // lean of a jump toward the ground normal on normal ground
    float steepPerpAmount = 0.5f;  // ... and on too-steep ground
    bool jumping = false;
    bool holdingJumpButton = false;
    float lastStartTime = 0;          // time of the last take-off
    float lastButtonDownTime = -100;  // time the button went down (-100: not held)
    pw::Vec3 jumpDir{0, 1, 0};

    static void describe(pw::Describe<CharacterMotorJumping>& d);
};

// What a jump keeps of the platform's velocity.
enum class MovementTransferOnJump { None, InitTransfer, PermaTransfer, PermaLocked };

template <>
struct pw::EnumNames<MovementTransferOnJump> {
    static constexpr std::array<std::string_view, 4> names{"None", "InitTransfer", "PermaTransfer", "PermaLocked"};
};

struct CharacterMotorMovingPlatform {
    bool enabled = true;
    MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;
    pw::Ref<pw::SceneObject> hitPlatform;     // ground touched in this step
    pw::Ref<pw::SceneObject> activePlatform;  // ground ridden
    pw::Vec3 activeLocalPoint{0};
    pw::Vec3 activeGlobalPoint{0};
    pw::Quat activeLocalRotation{1, 0, 0, 0};
    pw::Quat activeGlobalRotation{1, 0, 0, 0};
    pw::Mat4 lastMatrix{1};  // the platform's local-to-world matrix at the previous step
    pw::Vec3 platformVelocity{0};
    bool newPlatform = false;

    static void describe(pw::Describe<CharacterMotorMovingPlatform>& d);
};

struct CharacterMotorSliding {
    bool enabled = true;
    float slidingSpeed = 15;
    float sidewaysControl = 1.0f;  // how much sideways input steers a slide
    float speedControl = 0.4f;     // how much input along the slope speeds or slows it

    static void describe(pw::Describe<CharacterMotorSliding>& d);
};

// ---- The motor ------------------------------------------------------------------------------

class CharacterMotorC : public pw::Component {
public:
    bool canControl = true;        // input moves the character while set
    bool obstructed = false;       // an obstruction probe sees a blocking obstacle ahead
    float limitVelocityY = 5;      // cap on the upward speed carried while airborne
    bool freezeGravity = false;    // vertical velocity held at zero (the double jump)
    bool playerLandingAnim = false;
    bool useFixedUpdate = true;    // update in the physics step, else every frame
    pw::Vec3 inputMoveDirection{0};  // world space, length 0..1
    bool inputJump = false;          // jump button held
    CharacterMotorMovement movement;
    CharacterMotorJumping jumping;
    CharacterMotorMovingPlatform movingPlatform;
    CharacterMotorSliding sliding;
    bool grounded = true;
    pw::Vec3 groundNormal{0};
    pw::Vec3 lastGroundNormal{0};
    pw::Ref<pw::CharacterController> controller;  // on this object, taken at creation
    pw::Quat rot{1, 0, 0, 0};  // target rotation of the slope tilt
    std::int32_t smooth = 3;   // speed of the slope tilt

    static void describe(pw::Describe<CharacterMotorC>& d);
    void awake() override;
    void fixedUpdate() override;
    void update() override;
    void onControllerHit(const pw::ControllerHit& hit) override;

    bool IsJumping() const { return jumping.jumping; }
    bool IsSliding() const { return grounded && sliding.enabled && TooSteep(); }
    bool IsTouchingCeiling() const { return pw::hasFlag(movement.collisionFlags, pw::CollisionFlags::Above); }
    bool IsGrounded() const { return grounded; }
    bool TooSteep() const;
    pw::Vec3 GetDirection() const { return inputMoveDirection; }
    void SetControllable(bool controllable) { canControl = controllable; }
    void SetVelocity(pw::Vec3 velocity);
    // Launch speed that reaches `targetJumpHeight` against this motor's gravity.
    float CalculateJumpVerticalSpeed(float targetJumpHeight) const;

    // The offset handed to the controller by the last update (benchmarks replay it).
    const pw::Vec3& lastMoveOffset() const { return m_lastOffset; }

private:
    void updateMotor();
    pw::Vec3 applyInputVelocityChange(pw::Vec3 velocity, float dt);
    pw::Vec3 applyGravityAndJumping(pw::Vec3 velocity, float dt, float now);
    pw::Vec3 desiredHorizontalVelocity() const;
    float maxSpeedInDirection(const pw::Vec3& localDirection) const;
    bool moveWithPlatform() const;
    bool transfersPlatformVelocity() const;
    bool isGroundedTest() const { return groundNormal.y > 0.01f; }
    float now() const;
    pw::Routine SubtractNewPlatformVelocity();

    pw::Vec3 m_lastOffset{0};
    long m_fixedSteps = 0;  // physics steps seen, for waits counted in steps
    bool m_warnedNoController = false;
};
