/*
 * Computes world position, rotation and scale from the local values each node stores, and edits
 * the parent and child links. World reads walk up through m_parent on each call and nothing is
 * cached; world setters go the other way, converting into the parent's space and storing the local
 * result. Both depend on the current parent, so setParent reads the world pose before it changes
 * the links and writes it back afterwards.
 */
#include "platform/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "platform/core/scene_object.h"

namespace pw {

// Scale applies first, then rotation, then translation, and the parent's matrix last. In another
// order the object's own scale would stretch its offset from the parent.
Mat4 Transform::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1), m_localPosition) * glm::mat4_cast(m_localRotation) *
                 glm::scale(Mat4(1), m_localScale);
    return m_parent ? m_parent->localToWorld() * local : local;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
    if (!m_parent) return m_localPosition;
    return Vec3(m_parent->localToWorld() * Vec4(m_localPosition, 1));
}

// With an unrotated, unscaled parent at (10, 0, 0), a world p of (12, 0, 0) is stored as local (2,
// 0, 0).
void Transform::setPosition(const Vec3& p) {
    m_localPosition = m_parent ? Vec3(m_parent->worldToLocal() * Vec4(p, 1)) : p;
}

Quat Transform::rotation() const {
    return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
}

void Transform::setRotation(const Quat& q) {
    // Cancels the parent's rotation on the left, so that rotation() gives q again. Normalizing
    // keeps rounding errors from building up over repeated turns.
    m_localRotation = glm::normalize(m_parent ? glm::inverse(m_parent->rotation()) * q : q);
}

// A product per axis that ignores rotations between the levels: parent (2, 2, 2) and local (1, 3,
// 1) give (2, 6, 2).
Vec3 Transform::lossyScale() const {
    return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale;
}

void Transform::translate(const Vec3& d, Space space) {
    setPosition(position() + (space == Space::Self ? rotation() * d : d));
}

void Transform::rotate(const Vec3& euler, Space space) {
    Quat q = quatFromEuler(euler);
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    if (space == Space::Self) m_localRotation = glm::normalize(m_localRotation * q);
    else setRotation(q * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    Quat q = angleAxis(degrees, axis);
    if (space == Space::Self) m_localRotation = glm::normalize(m_localRotation * q);
    else setRotation(q * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = angleAxis(degrees, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays as it is.
    if (glm::dot(d, d) < 1e-12f) return;
    setRotation(lookRotation(d, up));
}

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
Vec3 Transform::transformVector(const Vec3& v) const { return Vec3(localToWorld() * Vec4(v, 0)); }
Vec3 Transform::inverseTransformVector(const Vec3& v) const { return Vec3(worldToLocal() * Vec4(v, 0)); }

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent || parent == this) return;
    if (parent && parent->isChildOf(*this)) return;  // no cycles
    // Must be read before the links change, since all three are computed through m_parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (m_parent) std::erase(m_parent->m_children, this);
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        // Divides the new parent's scale out: world 6 under a parent of 2 becomes local 3. On an
        // axis where the parent's scale is 0, the world value is stored undivided.
        Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
        m_localScale = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    m_owner.refreshActive(parent ? parent->m_owner.activeInHierarchy() : true);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        // Each part is matched against direct children only and the first match wins, without
        // going back to try a later child of the same name. An empty path returns this transform.
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->m_children)
            if (c->m_owner.name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &other) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!m_parent) return 0;
    auto& c = m_parent->m_children;
    return int(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!m_parent) return;
    auto& c = m_parent->m_children;
    std::erase(c, this);
    // Clamped after the removal, so the index counts places among the other siblings: moving A in
    // [A, B, C] to 5 clamps to 2 and gives [B, C, A].
    index = std::clamp(index, 0, int(c.size()));
    c.insert(c.begin() + index, this);
}

}  // namespace pw
