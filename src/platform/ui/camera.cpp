/*
 * Turns a camera's placement and lens fields into matrices and uses them to convert points between
 * world, viewport and screen. Going out, a world point is multiplied by the view and projection
 * matrices and divided by w; coming back, the inverse of their product gives a ray, and a point is
 * found by walking along it. The screen variants just rescale by the screen size and hand over to
 * the viewport ones. Matrices are rebuilt on each call, so a changed field takes effect at once.
 */
#include "platform/ui/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"

namespace pw {

Camera* Camera::main() {
    for (SceneObject* o : Engine::current().findAllWithTag("MainCamera"))
        for (Camera* c : o->getAll<Camera>())
            if (c->enabled()) return c;
    return nullptr;
}

float Camera::effectiveAspect() const {
    if (aspect > 0) return aspect;
    Vec2 s = Screen::size();
    return s.y > 0 ? s.x / s.y : 16.0f / 9.0f;
}

Mat4 Camera::viewMatrix() const {
    // The inverse of the camera's placement without scale: a scaled camera object still sees the
    // world at its true size.
    Mat4 m = glm::mat4_cast(glm::inverse(transform().rotation()));
    // glm::translate multiplies on the right, so a point is first moved by minus the position and
    // then rotated.
    return glm::translate(m, -transform().position());
}

Mat4 Camera::projectionMatrix() const {
    float a = effectiveAspect();
    // Keeps the depth range above zero whatever the fields hold: near 0.3 with far 0.1 gives far
    // 0.301.
    float n = std::max(1e-4f, nearClipPlane), f = std::max(n + 1e-3f, farClipPlane);
    if (orthographic) {
        float h = orthographicSize, w = h * a;
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), a, n, f);
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec4 c = viewMatrix() * Vec4(world, 1.0f);
    float depthAlong = c.z;
    Vec4 clip = projectionMatrix() * c;
    // A point behind the camera still gets a finite answer (mirrored), with a negative depth that
    // tells the caller it is not visible.
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depthAlong);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    Vec3 v = worldToViewportPoint(world);
    Vec2 s = Screen::size();
    return Vec3(v.x * s.x, v.y * s.y, v.z);
}

Vec3 Camera::viewportToWorldPoint(const Vec3& viewport) const {
    Ray r = viewportPointToRay(Vec2(viewport.x, viewport.y));
    // z is measured along the camera's forward axis, not along the ray.
    float along = glm::dot(r.direction, transform().forward());
    if (orthographic) return r.origin + r.direction * (viewport.z - nearClipPlane);
    // The ray is longer than its forward part: at 60 degrees off the axis `along` is 0.5, so z =
    // 10 needs 20 units.
    return transform().position() + r.direction * (viewport.z / std::max(along, 1e-6f));
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    Vec2 s = Screen::size();
    return viewportToWorldPoint(Vec3(screen.x / s.x, screen.y / s.y, screen.z));
}

Ray Camera::viewportPointToRay(Vec2 viewport) const {
    Mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    Vec2 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1);
    // Clip depth runs from -1 at the near plane to 1 at the far plane, matching the _NO
    // projections above.
    Vec4 nearP = inv * Vec4(ndc, -1, 1);
    Vec4 farP = inv * Vec4(ndc, 1, 1);
    Vec3 a = Vec3(nearP) / nearP.w, b = Vec3(farP) / farP.w;
    Ray r;
    r.origin = a;
    r.direction = normalizeSafe(b - a);
    return r;
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    Vec2 s = Screen::size();
    return viewportPointToRay(Vec2(screen.x / s.x, screen.y / s.y));
}

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView).range(1, 179);
    d.field("nearClipPlane", &Camera::nearClipPlane);
    d.field("farClipPlane", &Camera::farClipPlane);
    d.field("aspect", &Camera::aspect);
    d.field("orthographic", &Camera::orthographic);
    d.field("orthographicSize", &Camera::orthographicSize);
    d.field("depth", &Camera::depth);
    d.field("backgroundColor", &Camera::backgroundColor);
}

PW_COMPONENT(Camera)

}  // namespace pw
