// Value types of the physics service: layer masks, bounds, ray hits, controller hits, collisions
// and the controller's collision flags. They define the event types that core/component.h only
// declares (ControllerHit, Collision).
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace pw {

class Collider;
class Rigidbody;
class CharacterController;
class SceneObject;
class Transform;

// One bit per object layer (0..31).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
// Layer 2 is left out of ray casts unless a mask names it.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr LayerMask kDefaultRaycastLayers = ~(LayerMask(1) << kIgnoreRaycastLayer);
inline constexpr LayerMask layerBit(int layer) { return LayerMask(1) << (layer & 31); }
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min{0};
    Vec3 max{0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    bool contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
};

// What a ray or line cast hit. The collider reads empty once it is removed.
struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Ref<Collider> collider;
    SceneObject* object() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

// Bits returned by CharacterController::move.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) { return CollisionFlags(unsigned(a) | unsigned(b)); }
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
inline bool hasFlag(CollisionFlags set, CollisionFlags f) { return (unsigned(set) & unsigned(f)) != 0; }
template <class T>
struct EnumFlags;  // reflect.h: a field of CollisionFlags takes any combination of the bits
template <>
struct EnumFlags<CollisionFlags> {
    static constexpr unsigned long long mask = 7;
};

// One contact of a controller's move, reported to the moving object's components.
struct ControllerHit {
    Ref<CharacterController> controller;
    Ref<Collider> collider;  // what was touched
    Vec3 point{0};
    Vec3 normal{0};          // surface normal at the contact, pointing at the controller
    Vec3 moveDirection{0};   // direction of the sweep that made the contact (unit)
    float moveLength = 0;    // distance travelled by that sweep
    SceneObject* object() const;        // the touched collider's object
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};  // points from the other collider at this one
    float separation = 0;
};

// First contact between a rigid body and another collider, reported to both objects.
struct Collision {
    Ref<Collider> collider;    // the other collider
    Ref<Rigidbody> rigidbody;  // the other's rigid body, if any
    Vec3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;
    SceneObject* object() const;
    Transform* transform() const;
};

}  // namespace pw
