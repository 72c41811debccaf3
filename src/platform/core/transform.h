// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
#pragma once
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pw {

class SceneObject;

enum class Space { Self, World };

// Only the local values are stored; world values are worked out through the parents when asked
// for. Moving a parent therefore moves its descendants with no update step, but a world read costs
// more the deeper the object sits.
class Transform {
public:
    explicit Transform(SceneObject& owner) : m_owner(owner) {}

    SceneObject& object() const { return m_owner; }

    // Local (relative to the parent).
    const Vec3& localPosition() const { return m_localPosition; }
    const Quat& localRotation() const { return m_localRotation; }
    const Vec3& localScale() const { return m_localScale; }
    void setLocalPosition(const Vec3& p) { m_localPosition = p; }
    void setLocalRotation(const Quat& q) { m_localRotation = glm::normalize(q); }
    void setLocalScale(const Vec3& s) { m_localScale = s; }
    // Derived from the quaternion, so the angles read back can differ from those set while
    // describing the same rotation.
    Vec3 localEulerAngles() const { return eulerFromQuat(m_localRotation); }
    void setLocalEulerAngles(const Vec3& deg) { m_localRotation = quatFromEuler(deg); }

    // World.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const Vec3& deg) { setRotation(quatFromEuler(deg)); }
    Vec3 lossyScale() const;
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    void setForward(const Vec3& f) { setRotation(lookRotation(f)); }

    // In Self space the delta is turned by the object's rotation but not scaled, so its length is
    // the distance moved in the world.
    void translate(const Vec3& delta, Space space = Space::Self);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& target, const Vec3& up = kUp);

    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    // Directions use the rotation alone and keep their length; transformVector also applies scale,
    // and transformPoint applies scale and position.
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 transformVector(const Vec3& v) const;
    Vec3 inverseTransformVector(const Vec3& v) const;

    // Hierarchy.
    Transform* parent() const { return m_parent; }
    // With worldPositionStays false the local values are kept, so the object moves along with its
    // new parent's frame. A parent that is this transform or one of its descendants is ignored,
    // which keeps the hierarchy free of cycles.
    void setParent(Transform* parent, bool worldPositionStays = true);
    // Refers to the live list: setParent and setSiblingIndex change it, so copy it before calling
    // them in a loop over it.
    const std::vector<Transform*>& children() const { return m_children; }
    std::size_t childCount() const { return m_children.size(); }
    Transform* child(std::size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
    // Finds a descendant by name or by a path of names separated by '/'.
    Transform* find(std::string_view path) const;
    Transform* root();
    // Also true when other is this transform itself.
    bool isChildOf(const Transform& other) const;
    int siblingIndex() const;
    // Does nothing on a transform without a parent, for which siblingIndex gives 0.
    void setSiblingIndex(int index);

private:
    friend class SceneObject;
    friend class Engine;
    friend class TreeCopier;
    SceneObject& m_owner;
    Vec3 m_localPosition{0};
    // The first component is w, so this is the identity rotation.
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localScale{1};
    Transform* m_parent = nullptr;
    // Mirrors the children's m_parent: setParent updates both sides together. The order is the
    // sibling order.
    std::vector<Transform*> m_children;
};

}  // namespace pw
