// Rigidbody: moves its object by Bullet's dynamics. The non-trigger colliders on the same object
// make up its shape (colliders on child objects follow the child's transform on their own). A
// kinematic body follows its transform and pushes dynamic ones; a dynamic body writes its pose
// back to the transform after each physics step, and a transform moved by code teleports it.
#pragma once
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

namespace pw {

struct RigidbodyState;
class PhysicsWorld;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

template <>
struct EnumNames<ForceMode> {
    static constexpr std::array<std::string_view, 4> names{"Force", "Acceleration", "Impulse", "VelocityChange"};
};

class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;          // linear damping, per second
    float angularDrag = 0.05f;  // angular damping, per second
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    Vec3 startVelocity{0};  // "velocity" in files: the velocity it starts with

    static void describe(Describe<Rigidbody>& d);
    ~Rigidbody() override;
    void onEnable() override;
    void onDisable() override;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const Vec3& w);
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // Moves the body there at the next step (a kinematic body sweeps, pushing dynamic ones).
    void movePosition(const Vec3& position);
    void moveRotation(const Quat& rotation);
    Vec3 position() const;
    bool isSleeping() const;
    void wakeUp();
    void sleep();

    RigidbodyState* state() const { return m_state; }

private:
    friend class PhysicsWorld;
    RigidbodyState* m_state = nullptr;
    PhysicsWorld* m_world = nullptr;
    Vec3 m_pendingVelocity{0};  // set before the body joins the world
    bool m_hasPendingVelocity = false;
};

}  // namespace pw
