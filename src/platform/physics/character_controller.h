// CharacterController: an upright capsule moved by move(motion) with move-and-slide. The motion
// splits into three sweeps: up (the upward part plus a lift of `stepOffset`, and of the rise a
// walkable slope could make over the horizontal distance), sideways (sliding along what it hits:
// the slid motion is the projection on the wall, never longer than the motion given) and down
// (the downward part plus the lift). A lifted move that ends on ground steeper than `slopeLimit`,
// higher than the step offset and the walkable slope allow, or on no ground at all, is redone
// without the lift: steep slopes and high steps then block like walls. The capsule keeps
// `skinWidth` between itself and what it touches.
//
// The controller is also the collider others see (ray casts, triggers, rigid bodies). Other
// controllers block it unless either has `detectCollisions` off. A disabled controller is out of
// the world: move() does nothing and returns None.
//
// Each move reports one onControllerHit per collider and sweep direction touched, to the
// components of the controller's object, after the move has finished.
#pragma once
#include <memory>
#include <vector>

#include "platform/physics/collider.h"

namespace pw {

struct ControllerState;

class CharacterController : public Collider {
public:
    Vec3 center{0};
    float radius = 0.5f;
    float height = 2.0f;
    float slopeLimit = 45.0f;  // degrees
    float stepOffset = 0.3f;
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;
    bool detectCollisions = true;

    static void describe(Describe<CharacterController>& d);
    CharacterController();
    ~CharacterController() override;
    void awake() override;

    CollisionFlags move(const Vec3& motion);
    bool isGrounded() const { return hasFlag(m_flags, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return m_flags; }
    Vec3 velocity() const { return m_velocity; }
    // Normal of the ground touched by the last move (zero when none).
    Vec3 groundNormal() const { return m_groundNormal; }

    // Plain ground (a box lying flat with the whole capsule over the inside of its top face) and
    // other controllers' capsules are met by arithmetic instead of a convex sweep, with the same
    // result. Off: every obstacle by the full sweep (for checks that compare the two).
    void setSweepShortcuts(bool on) { m_shortcuts = on; }

    // World-space capsule: centre, radius and total height after the object's scale.
    Vec3 worldCenter() const;
    float worldRadius() const;
    float worldHeight() const;

    ShapeKey shapeKey() const override;
    bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const override;
    bool isController() const override { return true; }

private:
    void checkShape();
    CollisionFlags m_flags = CollisionFlags::None;
    Vec3 m_velocity{0};
    Vec3 m_groundNormal{0};
    bool m_warnedDisabled = false;
    bool m_shortcuts = true;
    mutable std::unique_ptr<ControllerState> m_ctl;  // sweep shape and scratch lists (made with the shape)
};

}  // namespace pw
