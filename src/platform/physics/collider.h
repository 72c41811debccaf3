// Collider: the base of every collision shape on a scene object (box, sphere, capsule, mesh,
// terrain, and the character controller's capsule). A collider joins the physics world while it
// is enabled on an active object and follows its object's transform: colliders on objects marked
// static are placed once, others are re-read before each physics step and query batch. A
// non-trigger collider on the object of a Rigidbody becomes part of that body.
#pragma once
#include <array>

#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

namespace pw {

class PhysicsWorld;
struct ColliderState;
struct ShapeBuild;

// A size along three axes: a vector that a file may not make negative.
struct Size3 : Vec3 {
    using Vec3::Vec3;
    Size3(const Vec3& v) : Vec3(v) {}
};

template <>
struct FieldCodec<Size3> {
    static bool read(Size3& out, const Json& j, LoadContext& ctx, const std::string& path);
    static Json write(const Size3& v);
};

// Largest useful size: keeps a mistyped value from making a shape Bullet cannot handle.
inline constexpr double kMaxColliderSize = 1.0e5;

class Collider : public Component {
public:
    bool isTrigger = false;  // reports enter/stay/exit instead of blocking
    // A trigger that listens for one body only (a creature's detection volume and the dog) meets
    // only this object and what is under it, so the world never pairs it with anything else.
    // Empty: it meets everything. Set in code, then refresh().
    Ref<SceneObject> meetsOnly;

    static void describe(Describe<Collider>& d);

    ~Collider() override;
    void onEnable() override;
    void onDisable() override;

    // World-space box around the shape (the object's position when not in the world).
    Bounds bounds() const;
    // The rigid body that moves this collider: on its own object or the nearest ancestor.
    Rigidbody* attachedRigidbody() const;
    bool inWorld() const { return m_state != nullptr; }
    // Applies field changes made in code at once (moving colliders also notice them by themselves
    // at the next step; colliders on static objects only through this).
    void refresh();

    // ---- used by the physics world ----
    // Numbers that shape the collider; a change rebuilds its shape.
    using ShapeKey = std::array<float, 10>;
    virtual ShapeKey shapeKey() const = 0;
    // Builds the Bullet shape for the given world scale; false (with `why`) when the fields cannot
    // make one.
    virtual bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const = 0;
    virtual bool isController() const { return false; }
    ColliderState* state() const { return m_state; }

protected:
    friend class PhysicsWorld;
    ColliderState* m_state = nullptr;
    PhysicsWorld* m_world = nullptr;
};

}  // namespace pw
