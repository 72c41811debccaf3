/*
 * Implements rotation, angle, easing and vector helpers as functions without shared state. Angles
 * come in and go out as degrees, with radians used only around the trigonometric calls. The angle
 * helpers build on repeat() and deltaAngle(), and rotateTowards() on angleBetween(). Near-zero
 * lengths are handled before the divisions they would spoil.
 */
#include "platform/core/math.h"

#include <glm/gtx/quaternion.hpp>

namespace pw {

Quat quatFromEuler(const Vec3& d) {
    Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    // The rightmost factor acts first. eulerFromQuat takes its matrix terms from this same
    // product, so the two must change together.
    return qy * qx * qz;
}

static float wrap360(float a) {
    // fmod keeps the sign: -90 stays -90 and becomes 270 below. A tiny negative angle plus 360 can
    // round to 360 itself, so values that close to the top become 0.
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}

// The asin limits pitch to -90..90 before wrapping, so the angles may differ from those put in
// while the rotation is the same: (120, 0, 0) comes back as (60, 180, 180).
Vec3 eulerFromQuat(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Rotation matrix of R = Ry * Rx * Rz; m[col][row] in glm.
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];  // -R(1,2)
    // Rounding can push the term just past 1, where asin gives NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);  // R(0,2), R(2,2)
        z = std::atan2(m[0][1], m[1][1]);  // R(1,0), R(1,1)
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat angleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, normalizeSafe(axis));
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    Vec3 f = normalizeSafe(forwardIn);
    if (f == Vec3(0)) return Quat(1, 0, 0, 0);
    Vec3 up = normalizeSafe(upIn);
    Vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        // Forward parallel to up: pick any perpendicular right.
        r = glm::cross(std::abs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the absolute value picks the shorter way, 0 to 180
    // degrees.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

float angleBetween(const Vec3& a, const Vec3& b) {
    float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (den < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = angleBetween(from, to);
    Vec3 c = glm::cross(from, to);
    // About +Y, from +Z to +X is +90 and the reverse is -90.
    return glm::dot(axis, c) < 0 ? -a : a;
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle < 1e-4f) return to;
    // For 90 degrees to go and a limit of 30, this goes a third of the way.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float moveTowards(float c, float t, float d) {
    if (std::abs(t - c) <= d) return t;
    return c + (t > c ? d : -d);
}

Vec3 moveTowards(const Vec3& c, const Vec3& t, float d) {
    Vec3 delta = t - c;
    float len = glm::length(delta);
    if (len <= d || len < 1e-9f) return t;
    return c + delta / len * d;
}

float repeat(float t, float length) {
    // floor makes negatives wrap upwards: repeat(-30, 360) is 330. The length must be above zero;
    // the clamp absorbs rounding.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // With length 10, t = 13 gives 10 - 3 = 7.
    return length - std::abs(t - length);
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    // From 350 to 10, repeat gives 20; from 10 to 350 it gives 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowardsAngle(float current, float target, float maxDelta) {
    float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Aiming at current + d keeps to the short way: 350 towards 10 by 5 gives 355. The result is
    // not wrapped and can pass 360.
    return moveTowards(current, current + d, maxDelta);
}

// One step of a critically damped spring, with e approximating exp(-x). The caller must keep
// velocity between calls, since each step reads and updates it.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance still to cover is what limits the speed; target moves along with it.
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Reaching or passing the real target ends the motion there with zero velocity, so it does not
    // swing back.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0.0f;
    }
    return out;
}

float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

Vec3 normalizeSafe(const Vec3& v) {
    float l2 = glm::dot(v, v);
    if (l2 < 1e-20f) return Vec3(0);
    return v / std::sqrt(l2);
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& n) {
    float n2 = glm::dot(n, n);
    if (n2 < 1e-20f) return v;
    // Dividing by n2 means the normal need not be unit length.
    return v - n * (glm::dot(v, n) / n2);
}

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
    float l2 = glm::dot(v, v);
    if (l2 > maxLength * maxLength) return v / std::sqrt(l2) * maxLength;
    return v;
}

// Turns the direction and blends the length separately: lengths 2 and 4 at t = 0.5 give length 3,
// halfway round the angle. A near-zero vector has no usable direction, so that case blends in a
// straight line.
Vec3 slerpVec(const Vec3& a, const Vec3& b, float t) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return a + (b - a) * clamp01(t);
    Quat q = glm::rotation(a / la, b / lb);
    Quat part = glm::slerp(Quat(1, 0, 0, 0), q, clamp01(t));
    return part * (a / la) * (la + (lb - la) * clamp01(t));
}

}  // namespace pw
