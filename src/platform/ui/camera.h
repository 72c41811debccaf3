// Camera: a perspective (or orthographic) view from its object's transform, looking along the
// object's forward (+Z). Headless runs use the same maths as the window: the aspect comes from
// the screen size (1920 x 1080 unless the front end sets the window's), so world-to-screen and
// screen-to-ray give the same answers in tests as on screen.
//
// Screen points are pixels, origin at the bottom left, y up; their z is the distance in front of
// the camera along its forward axis. viewMatrix() maps world to camera space (x right, y up,
// +z forward, as the world's axes); projectionMatrix() maps camera space to clip space with depth
// -1 (near) .. 1 (far), so projection * view serves a renderer as is.
#pragma once
#include "platform/core/scene_object.h"
#include "platform/core/math.h"
#include "platform/ui/ray.h"

namespace pw {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees (1..179)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float aspect = 0.0f;  // width / height; 0 follows the screen
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units
    int depth = 0;                  // cameras with a higher depth draw later (on top)
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* main();

    float effectiveAspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    Vec3 worldToViewportPoint(const Vec3& world) const;  // x, y in 0..1, z = depth
    Vec3 worldToScreenPoint(const Vec3& world) const;
    Vec3 viewportToWorldPoint(const Vec3& viewport) const;
    Vec3 screenToWorldPoint(const Vec3& screen) const;  // z: distance in front of the camera
    Ray viewportPointToRay(Vec2 viewport) const;
    Ray screenPointToRay(Vec2 screen) const;

    static void describe(Describe<Camera>& d);
};

}  // namespace pw
