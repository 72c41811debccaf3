// Contents: fields, speed curve, hooks, the update, input change, gravity and jumping, the hit
// handler, platforms.
#include "player/character_motor_c.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"

using pw::Quat;
using pw::Vec3;

// ---- Fields ---------------------------------------------------------------------------------

void CharacterMotorMovement::describe(pw::Describe<CharacterMotorMovement>& d) {
    using M = CharacterMotorMovement;
    d.field("maxForwardSpeed", &M::maxForwardSpeed).range(0, 1e4);
    d.field("maxSidewaysSpeed", &M::maxSidewaysSpeed).range(0, 1e4);
    d.field("maxBackwardsSpeed", &M::maxBackwardsSpeed).range(0, 1e4);
    d.field("slopeSpeedMultiplier", &M::slopeSpeedMultiplier);
    d.field("maxGroundAcceleration", &M::maxGroundAcceleration).range(0, 1e5);
    d.field("maxAirAcceleration", &M::maxAirAcceleration).range(0, 1e5);
    d.field("gravity", &M::gravity);
    d.field("maxFallSpeed", &M::maxFallSpeed).range(0, 1e5);
    d.field("stuntMode", &M::stuntMode);
    d.field("collisionFlags", &M::collisionFlags);
    d.field("velocity", &M::velocity);
    d.field("frameVelocity", &M::frameVelocity);
    d.field("hitPoint", &M::hitPoint);
}

void CharacterMotorJumping::describe(pw::Describe<CharacterMotorJumping>& d) {
    using J = CharacterMotorJumping;
    d.field("enabled", &J::enabled);
    d.field("baseHeight", &J::baseHeight).range(0, 1e4);
    d.field("extraHeight", &J::extraHeight).range(0, 1e4);
    d.field("perpAmount", &J::perpAmount).range(0, 1);
    d.field("steepPerpAmount", &J::steepPerpAmount).range(0, 1);
    d.field("jumping", &J::jumping);
    d.field("holdingJumpButton", &J::holdingJumpButton);
    d.field("lastStartTime", &J::lastStartTime);
    d.field("lastButtonDownTime", &J::lastButtonDownTime);
    d.field("jumpDir", &J::jumpDir);
}

void CharacterMotorMovingPlatform::describe(pw::Describe<CharacterMotorMovingPlatform>& d) {
    using P = CharacterMotorMovingPlatform;
    d.field("enabled", &P::enabled);
    d.field("movementTransfer", &P::movementTransfer);
    d.field("hitPlatform", &P::hitPlatform);
    d.field("activePlatform", &P::activePlatform);
    d.field("activeLocalPoint", &P::activeLocalPoint);
    d.field("activeGlobalPoint", &P::activeGlobalPoint);
    d.field("activeLocalRotation", &P::activeLocalRotation);
    d.field("activeGlobalRotation", &P::activeGlobalRotation);
    d.field("platformVelocity", &P::platformVelocity);
    d.field("newPlatform", &P::newPlatform);
}

void CharacterMotorSliding::describe(pw::Describe<CharacterMotorSliding>& d) {
    using S = CharacterMotorSliding;
    d.field("enabled", &S::enabled);
    d.field("slidingSpeed", &S::slidingSpeed).range(0, 1e4);
    d.field("sidewaysControl", &S::sidewaysControl);
    d.field("speedControl", &S::speedControl);
}

void CharacterMotorC::describe(pw::Describe<CharacterMotorC>& d) {
    using C = CharacterMotorC;
    d.field("canControl", &C::canControl);
    d.field("obstructed", &C::obstructed);
    d.field("limitVelocityY", &C::limitVelocityY);
    d.field("freezeGravity", &C::freezeGravity);
    d.field("playerLandingAnim", &C::playerLandingAnim);
    d.field("useFixedUpdate", &C::useFixedUpdate);
    d.field("inputMoveDirection", &C::inputMoveDirection);
    d.field("inputJump", &C::inputJump);
    d.field("movement", &C::movement);
    d.field("jumping", &C::jumping);
    d.field("movingPlatform", &C::movingPlatform);
    d.field("sliding", &C::sliding);
    d.field("grounded", &C::grounded);
    d.field("groundNormal", &C::groundNormal);
    d.field("lastGroundNormal", &C::lastGroundNormal);
    d.field("controller", &C::controller);
    d.field("rot", &C::rot);
    d.field("smooth", &C::smooth);
    d.op("SetControllable", &C::SetControllable);
    d.op("SetVelocity", &C::SetVelocity);
}

// ---- Speed curve ----------------------------------------------------------------------------

float SpeedCurve::evaluate(float t) const {
    if (keys.empty()) return 1.0f;
    if (!(t > keys.front().time)) return keys.front().value;  // also a NaN angle
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const SpeedCurveKey& a = keys[i - 1];
        const SpeedCurveKey& b = keys[i];
        if (t <= b.time) {
            float span = b.time - a.time;
            return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
        }
    }
    return keys.back().value;
}

// ---- Hooks ----------------------------------------------------------------------------------

namespace {

// The rotation that turns direction `from` onto direction `to` (both unit length).
Quat fromToRotation(const Vec3& from, const Vec3& to) {
    float d = glm::dot(from, to);
    if (d > 0.999999f) return Quat(1, 0, 0, 0);
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(pw::kRight, from);
        if (pw::sqrMagnitude(axis) < 1e-8f) axis = glm::cross(pw::kUp, from);
        return glm::angleAxis(3.14159265f, glm::normalize(axis));
    }
    Vec3 axis = glm::cross(from, to);
    Quat q(1 + d, axis.x, axis.y, axis.z);
    return glm::normalize(q);
}

// Interpolation between rotations along the shorter way, normalised; t clamped to 0..1.
Quat lerpRotation(const Quat& a, Quat b, float t) {
    t = pw::clamp01(t);
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                               a.z + (b.z - a.z) * t));
}

Vec3 horizontal(const Vec3& v) { return Vec3(v.x, 0, v.z); }

// Below this speed (units per second) the motion has no slope to speak of.
constexpr float kMinSlopeSpeed = 0.01f;

}  // namespace

void CharacterMotorC::awake() { controller = get<pw::CharacterController>(); }

float CharacterMotorC::now() const {
    const pw::TimeState& t = pw::engine().time();
    return float(t.inFixedStep ? t.fixedTime : t.time);
}

void CharacterMotorC::fixedUpdate() {
    ++m_fixedSteps;
    const float dt = pw::Time::deltaTime();
    if (movingPlatform.enabled) {
        if (pw::SceneObject* platform = movingPlatform.activePlatform.get()) {
            const pw::Mat4 m = platform->transform().localToWorld();
            if (!movingPlatform.newPlatform && dt > 0) {
                const pw::Vec4 p(movingPlatform.activeLocalPoint, 1);
                movingPlatform.platformVelocity = (Vec3(m * p) - Vec3(movingPlatform.lastMatrix * p)) / dt;
            }
            movingPlatform.lastMatrix = m;
            movingPlatform.newPlatform = false;
        } else {
            movingPlatform.platformVelocity = Vec3(0);
        }
    }
    if (useFixedUpdate) updateMotor();
}

void CharacterMotorC::update() {
    if (!useFixedUpdate) updateMotor();
}

bool CharacterMotorC::TooSteep() const {
    const pw::CharacterController* c = controller.get();
    const float limit = c ? c->slopeLimit : 45.0f;
    return groundNormal.y <= std::cos(limit * pw::kDeg2Rad);
}

bool CharacterMotorC::moveWithPlatform() const {
    return movingPlatform.enabled &&
           (grounded || movingPlatform.movementTransfer == MovementTransferOnJump::PermaLocked) &&
           bool(movingPlatform.activePlatform);
}

bool CharacterMotorC::transfersPlatformVelocity() const {
    return movingPlatform.enabled && (movingPlatform.movementTransfer == MovementTransferOnJump::InitTransfer ||
                                      movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer);
}

float CharacterMotorC::CalculateJumpVerticalSpeed(float targetJumpHeight) const {
    return std::sqrt(std::max(0.0f, 2 * targetJumpHeight * movement.gravity));
}

void CharacterMotorC::SetVelocity(Vec3 velocity) {
    grounded = false;
    movement.velocity = velocity;
    movement.frameVelocity = Vec3(0);
    object().sendMessage("OnExternalVelocity");
}

// ---- The update -----------------------------------------------------------------------------

void CharacterMotorC::updateMotor() {
    const float dt = pw::Time::deltaTime();
    // A zero step (paused, or a frame of no time) would divide by zero below.
    if (!(dt > 0)) return;
    pw::CharacterController* ctl = controller.get();
    if (!ctl) {
        if (!m_warnedNoController) {
            pw::log::warn("player", "CharacterMotorC on \"{}\": no CharacterController on the object; the motor does "
                          "nothing", object().name());
            m_warnedNoController = true;
        }
        return;
    }
    pw::Transform& tr = transform();

    Vec3 velocity = movement.velocity;
    velocity = applyInputVelocityChange(velocity, dt);
    velocity = applyGravityAndJumping(velocity, dt, now());

    // Ride the platform: its movement of the point we stand on, and its turn about the vertical.
    if (moveWithPlatform()) {
        pw::Transform& platform = movingPlatform.activePlatform->transform();
        const Vec3 newGlobalPoint = platform.transformPoint(movingPlatform.activeLocalPoint);
        const Vec3 moveDistance = newGlobalPoint - movingPlatform.activeGlobalPoint;
        // A move shorter than the controller's minimum does nothing but clear its contact
        // flags (the next move would then lose its step lift): such a drift, including the
        // rounding noise of ground that does not move, is applied to the transform directly.
        if (glm::length(moveDistance) >= ctl->minMoveDistance) ctl->move(moveDistance);
        else if (moveDistance != Vec3(0)) tr.setPosition(tr.position() + moveDistance);
        const Quat newGlobalRotation = platform.rotation() * movingPlatform.activeLocalRotation;
        const Quat rotationDiff = newGlobalRotation * glm::inverse(movingPlatform.activeGlobalRotation);
        float yRotation = pw::eulerFromQuat(rotationDiff).y;
        if (yRotation > 180) yRotation -= 360;
        if (std::abs(yRotation) > 1e-4f) tr.rotate(Vec3(0, yRotation, 0));
    }

    const Vec3 lastPosition = tr.position();
    Vec3 offset = velocity * dt;
    // Glue to slopes and steps: push down by at least the step offset while on the ground.
    const float pushDown = std::max(ctl->stepOffset, glm::length(horizontal(offset)));
    if (grounded) offset.y -= pushDown;

    movingPlatform.hitPlatform.reset();
    groundNormal = Vec3(0);
    m_lastOffset = offset;
    movement.collisionFlags = ctl->move(offset);  // the hit handler runs in here
    movement.lastHitPoint = movement.hitPoint;
    lastGroundNormal = groundNormal;

    if (movingPlatform.enabled && movingPlatform.activePlatform != movingPlatform.hitPlatform &&
        movingPlatform.hitPlatform) {
        movingPlatform.activePlatform = movingPlatform.hitPlatform;
        movingPlatform.lastMatrix = movingPlatform.hitPlatform->transform().localToWorld();
        movingPlatform.newPlatform = true;
    }

    // What we actually moved. A wall may slow the horizontal motion but never redirect or speed it.
    const Vec3 oldH = horizontal(velocity);
    const Vec3 moved = (tr.position() - lastPosition) / dt;
    const Vec3 newH = horizontal(moved);
    float vy = moved.y;
    const float oldH2 = pw::sqrMagnitude(oldH);
    const Vec3 keptH = oldH2 > 0 ? oldH * pw::clamp01(glm::dot(newH, oldH) / oldH2) : Vec3(0);
    if (vy < velocity.y - 0.001f) {
        if (vy < 0) vy = velocity.y;  // going down a slope or a step: keep the wanted fall
        else jumping.holdingJumpButton = false;  // a ceiling stopped the rise
    }
    movement.velocity = Vec3(keptH.x, vy, keptH.z);

    if (grounded && !isGroundedTest()) {
        grounded = false;
        if (transfersPlatformVelocity()) {
            movement.frameVelocity = movingPlatform.platformVelocity;
            movement.velocity += movingPlatform.platformVelocity;
        }
        object().sendMessage("OnFall");
        // Undo the glue: we left the ground.
        tr.setPosition(tr.position() + Vec3(0, pushDown, 0));
    } else if (!grounded && isGroundedTest()) {
        grounded = true;
        jumping.jumping = false;
        startRoutine(SubtractNewPlatformVelocity());
        object().sendMessage("OnLand");
        if (playerLandingAnim) object().sendMessage("PlayLandingAnim");
    }

    if (moveWithPlatform()) {
        pw::Transform& platform = movingPlatform.activePlatform->transform();
        const float bottom = ctl->center.y - ctl->height * 0.5f + ctl->radius;
        movingPlatform.activeGlobalPoint = tr.position() + pw::kUp * bottom;
        movingPlatform.activeLocalPoint = platform.inverseTransformPoint(movingPlatform.activeGlobalPoint);
        movingPlatform.activeGlobalRotation = tr.rotation();
        movingPlatform.activeLocalRotation = glm::inverse(platform.rotation()) * tr.rotation();
    }
}

// ---- Input change ---------------------------------------------------------------------------

Vec3 CharacterMotorC::applyInputVelocityChange(Vec3 velocity, float dt) {
    if (!canControl) inputMoveDirection = Vec3(0);
    // The probe's block stops the walk only; what took control away gives it back itself.
    const Vec3 input = obstructed ? Vec3(0) : inputMoveDirection;

    Vec3 desired;
    if (grounded && TooSteep()) {
        // Slide down the fall line; input along it speeds or slows the slide, across it steers.
        const Vec3 down = pw::normalizeSafe(Vec3(groundNormal.x, 0, groundNormal.z));
        const Vec3 along = down * glm::dot(input, down);
        desired = (down + along * sliding.speedControl + (input - along) * sliding.sidewaysControl) * sliding.slidingSpeed;
    } else {
        desired = desiredHorizontalVelocity();
    }

    if (movingPlatform.enabled && movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
        desired += movement.frameVelocity;
        desired.y = 0;
    }

    if (grounded) {
        // Bend the wanted velocity onto the ground plane, keeping its length.
        const Vec3 sideways = glm::cross(pw::kUp, desired);
        desired = pw::normalizeSafe(glm::cross(sideways, groundNormal)) * glm::length(desired);
    } else {
        velocity.y = 0;
    }

    const float maxChange = (grounded ? movement.maxGroundAcceleration : movement.maxAirAcceleration) * dt;
    const Vec3 change = pw::clampMagnitude(desired - velocity, maxChange);
    if (grounded || canControl) velocity += change;
    if (grounded) velocity.y = std::min(velocity.y, 0.0f);
    return velocity;
}

Vec3 CharacterMotorC::desiredHorizontalVelocity() const {
    const Vec3 input = obstructed ? Vec3(0) : inputMoveDirection;
    const Vec3 local = transform().inverseTransformDirection(input);
    float maxSpeed = maxSpeedInDirection(local);
    if (grounded) {
        // The slope of the motion so far; a dog at rest is on the flat (a speck of vertical
        // drift would otherwise read as straight up, where the curve allows no speed at all).
        const float speed = glm::length(movement.velocity);
        const float slopeAngle =
            speed > kMinSlopeSpeed ? std::asin(std::clamp(movement.velocity.y / speed, -1.0f, 1.0f)) * pw::kRad2Deg : 0.0f;
        maxSpeed *= movement.slopeSpeedMultiplier.evaluate(slopeAngle);
    }
    return transform().transformDirection(local * maxSpeed);
}

// The top speed in a local direction lies on an ellipse: the forward (or backward) speed along
// z, the sideways speed along x.
float CharacterMotorC::maxSpeedInDirection(const Vec3& d) const {
    if (d == Vec3(0)) return 0;
    const float side = movement.maxSidewaysSpeed;
    const float along = d.z > 0 ? movement.maxForwardSpeed : movement.maxBackwardsSpeed;
    if (!(side > 0)) {
        // No sideways speed: the ellipse is the forward/backward line.
        const Vec3 n = pw::normalizeSafe(Vec3(d.x, 0, d.z));
        return std::abs(n.z) * along;
    }
    const float m = along / side;
    if (!(m > 0)) {
        const Vec3 n = pw::normalizeSafe(Vec3(d.x, 0, d.z));
        return std::abs(n.x) * side;
    }
    const Vec3 t = pw::normalizeSafe(Vec3(d.x, 0, d.z / m));
    return glm::length(Vec3(t.x, 0, t.z * m)) * side;
}

// ---- Gravity and jumping --------------------------------------------------------------------

Vec3 CharacterMotorC::applyGravityAndJumping(Vec3 velocity, float dt, float t) {
    if (freezeGravity) {
        velocity.y = 0;
        return velocity;
    }
    if (!inputJump || !canControl) {
        jumping.holdingJumpButton = false;
        jumping.lastButtonDownTime = -100;
    }
    if (inputJump && jumping.lastButtonDownTime < 0 && canControl) jumping.lastButtonDownTime = t;

    if (grounded) {
        velocity.y = std::min(0.0f, velocity.y) - movement.gravity * dt;
    } else {
        if (movement.velocity.y > limitVelocityY) movement.velocity.y = limitVelocityY;
        velocity.y = movement.velocity.y - movement.gravity * dt;
        // The held-button boost cancels gravity for extraHeight / launch speed seconds.
        if (jumping.jumping && jumping.holdingJumpButton) {
            const float launch = CalculateJumpVerticalSpeed(jumping.baseHeight);
            if (launch > 0 && t < jumping.lastStartTime + jumping.extraHeight / launch)
                velocity += jumping.jumpDir * movement.gravity * dt;
        }
        velocity.y = std::max(velocity.y, -movement.maxFallSpeed);
    }

    if (grounded) {
        // A press up to 0.2 s before touching down still takes off.
        if (jumping.enabled && canControl && (t - jumping.lastButtonDownTime < 0.2f)) {
            grounded = false;
            jumping.jumping = true;
            jumping.lastStartTime = t;
            jumping.lastButtonDownTime = -100;
            jumping.holdingJumpButton = true;
            const float lean = TooSteep() ? jumping.steepPerpAmount : jumping.perpAmount;
            const Vec3 normal = groundNormal == Vec3(0) ? pw::kUp : groundNormal;
            jumping.jumpDir = pw::normalizeSafe(pw::slerpVec(pw::kUp, normal, lean));
            if (jumping.jumpDir == Vec3(0)) jumping.jumpDir = pw::kUp;
            velocity.y = 0;
            velocity += jumping.jumpDir * CalculateJumpVerticalSpeed(jumping.baseHeight);
            if (transfersPlatformVelocity()) {
                movement.frameVelocity = movingPlatform.platformVelocity;
                velocity += movingPlatform.platformVelocity;
            }
            object().sendMessage("OnJump");
        } else {
            jumping.holdingJumpButton = false;
        }
    }
    return velocity;
}

// ---- The hit handler ------------------------------------------------------------------------

void CharacterMotorC::onControllerHit(const pw::ControllerHit& hit) {
    // Ground: a contact below, found while moving down, higher-facing than any seen this move.
    if (!(hit.normal.y > 0 && hit.normal.y > groundNormal.y && hit.moveDirection.y < 0)) return;
    if (pw::sqrMagnitude(hit.point - movement.lastHitPoint) > 0.001f || lastGroundNormal == Vec3(0))
        groundNormal = hit.normal;
    else
        groundNormal = lastGroundNormal;
    movingPlatform.hitPlatform = hit.object();
    movement.hitPoint = hit.point;
    movement.frameVelocity = Vec3(0);

    // Lean the body toward the ground's slope.
    pw::Transform& tr = transform();
    const Quat body = tr.rotation();
    rot = fromToRotation(tr.up(), glm::normalize(hit.normal)) * body;
    tr.setRotation(lerpRotation(body, rot, pw::Time::deltaTime() * float(smooth)));
}

// ---- Platforms ------------------------------------------------------------------------------

pw::Routine CharacterMotorC::SubtractNewPlatformVelocity() {
    if (!transfersPlatformVelocity()) co_return;
    // A platform just stepped onto: its velocity is only known two steps later. Staying on it
    // keeps the velocity it gave; landing elsewhere drops it.
    if (movingPlatform.newPlatform) {
        pw::Ref<pw::SceneObject> platform = movingPlatform.activePlatform;
        const long due = m_fixedSteps + 2;
        co_await pw::until([this, due] { return m_fixedSteps >= due; });
        if (grounded && platform == movingPlatform.activePlatform) co_return;
    }
    movement.velocity -= movingPlatform.platformVelocity;
}

void SpeedCurveKey::describe(pw::Describe<SpeedCurveKey>& d) {
    d.field("time", &SpeedCurveKey::time);
    d.field("value", &SpeedCurveKey::value);
}

void SpeedCurve::describe(pw::Describe<SpeedCurve>& d) {
    d.field("keys", &SpeedCurve::keys);
}

PW_COMPONENT(CharacterMotorC)
