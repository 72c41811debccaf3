// Maths types and the game's conventions. World axes: +X right, +Y up, +Z forward (a left-handed
// frame, as the game's content is authored); the renderer converts for OpenGL. Angles in the
// game are degrees; Euler rotations apply Z, then X, then Y.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace pw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

inline constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
inline constexpr float kRad2Deg = 180.0f / 3.14159265358979f;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

// Rotation from Euler angles in degrees (Z first, then X, then Y).
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation that looks along `forward` with `up` as close to up as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float angleBetween(const Quat& a, const Quat& b);   // degrees
float angleBetween(const Vec3& a, const Vec3& b);   // degrees, 0..180
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);  // degrees

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float deltaAngle(float current, float target);  // shortest difference in degrees, -180..180
float lerpAngle(float a, float b, float t);
float moveTowardsAngle(float current, float target, float maxDelta);
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float repeat(float t, float length);
float pingPong(float t, float length);
float inverseLerp(float a, float b, float v);
inline float sqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
Vec3 normalizeSafe(const Vec3& v);  // zero for a (near-)zero vector
Vec3 projectOnPlane(const Vec3& v, const Vec3& normal);
Vec3 clampMagnitude(const Vec3& v, float maxLength);
Vec3 slerpVec(const Vec3& a, const Vec3& b, float t);

}  // namespace pw
