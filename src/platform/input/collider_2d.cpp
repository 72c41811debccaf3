/*
 * Works out the world shape of 2D colliders, tests them for overlap and reports new trigger
 * contacts. Colliders join the service's list when enabled and leave it when disabled. Each fixed
 * step first forgets pairs that have parted, then collects new ones, and only then calls the
 * receivers. m_touching carries the known pairs from step to step, which is what makes a lasting
 * contact report just once.
 */
#include "platform/input/collider_2d.h"

#include "platform/core/reflect_json.h"

#include <algorithm>

namespace pw {

namespace {
bool live(const Collider2D* c) { return c && c->enabled() && !c->destroyed() && c->object().activeInHierarchy(); }
}  // namespace

// The offset is scaled with its sign, so a negative scale mirrors it: position 5, offset 1 and
// scale 2 give 7, scale -2 gives 3.
Vec2 Collider2D::center() const {
    Vec3 s = transform().lossyScale();
    Vec3 p = transform().position();
    return Vec2(p.x + offset.x * s.x, p.y + offset.y * s.y);
}

Vec2 Collider2D::halfExtents() const {
    Vec3 s = transform().lossyScale();
    // Absolute values, because a mirrored object would otherwise have a negative extent and fail
    // every comparison: size 1 at scale -3 gives 1.5.
    return Vec2(std::abs(size.x * s.x), std::abs(size.y * s.y)) * 0.5f;
}

float Collider2D::worldRadius() const {
    Vec3 s = transform().lossyScale();
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}

float Collider2D::planeZ() const { return transform().position().z; }

bool Collider2D::overlapPoint(Vec2 p) const {
    Vec2 c = center();
    // Compares squared distances, which needs no square root. A point exactly on the edge counts
    // as inside, for boxes too.
    if (shape == Shape2D::Circle) return glm::dot(p - c, p - c) <= worldRadius() * worldRadius();
    Vec2 h = halfExtents();
    return std::abs(p.x - c.x) <= h.x && std::abs(p.y - c.y) <= h.y;
}

// Works in x and y only, so colliders at different z can overlap. Shapes that just touch count:
// circles of radius 1 and 0.5 at distance 1.5 compare 2.25 with 2.25.
bool Collider2D::overlaps(const Collider2D& o) const {
    Vec2 a = center(), b = o.center();
    if (shape == Shape2D::Circle && o.shape == Shape2D::Circle) {
        float r = worldRadius() + o.worldRadius();
        return glm::dot(a - b, a - b) <= r * r;
    }
    if (shape == Shape2D::Box && o.shape == Shape2D::Box) {
        Vec2 ha = halfExtents(), hb = o.halfExtents();
        return std::abs(a.x - b.x) <= ha.x + hb.x && std::abs(a.y - b.y) <= ha.y + hb.y;
    }
    // Box and circle: the circle's centre against the nearest point of the box.
    const Collider2D& box = shape == Shape2D::Box ? *this : o;
    const Collider2D& circle = shape == Shape2D::Box ? o : *this;
    Vec2 c = circle.center(), bc = box.center(), h = box.halfExtents();
    // A box of half extent 1 at the origin and a circle at (3, 0) give (1, 0), so a radius of 2
    // just reaches it. A centre inside the box is its own nearest point, at distance 0.
    Vec2 nearest = glm::clamp(c, bc - h, bc + h);
    float r = circle.worldRadius();
    return glm::dot(c - nearest, c - nearest) <= r * r;
}

void Collider2D::onEnable() { Engine::current().service<Collider2DService>().add(this); }
void Collider2D::onDisable() { Engine::current().service<Collider2DService>().remove(this); }

void Collider2D::describe(Describe<Collider2D>& d) {
    d.field("shape", &Collider2D::shape);
    d.field("offset", &Collider2D::offset);
    d.field("size", &Collider2D::size);
    d.field("radius", &Collider2D::radius);
    d.field("isTrigger", &Collider2D::isTrigger);
}

PW_COMPONENT(Collider2D)

namespace {

// Tells one side of a pair; fixedStep calls it twice with the arguments swapped so both objects
// hear of the contact.
void report(Collider2D& to, Collider2D& other) {
    SceneObject& o = to.object();
    // Walk by index: a receiver may add components.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        if (c->isActiveAndEnabled()) c->onTriggerEnter2D(other);
    }
}
}  // namespace

// Also drops references that have gone null. Touching pairs are left for the next fixedStep, which
// forgets those no longer live.
void Collider2DService::remove(Collider2D* c) {
    std::erase_if(m_all, [c](const Ref<Collider2D>& r) { return !r || r.get() == c; });
}

// The result holds plain pointers, so use it before anything can destroy a collider.
std::vector<Collider2D*> Collider2DService::colliders() {
    std::erase_if(m_all, [](const Ref<Collider2D>& r) { return !r; });
    std::vector<Collider2D*> out;
    for (auto& r : m_all)
        if (live(r.get())) out.push_back(r.get());
    return out;
}

void Collider2DService::fixedStep(float) {
    std::vector<Collider2D*> all = colliders();
    // Pairs that stopped touching (or whose collider went) are forgotten; they can enter again.
    std::erase_if(m_touching, [](const auto& p) {
        Collider2D* a = p.first.get();
        Collider2D* b = p.second.get();
        return !live(a) || !live(b) || !a->overlaps(*b);
    });
    // Held as Ref, since a receiver may destroy a collider whose pair has not been reported yet.
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> entered;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            Collider2D* a = all[i];
            Collider2D* b = all[j];
            // Colliders on the same object never report each other, and a pair without a trigger
            // is not tracked at all.
            if (&a->object() == &b->object() || !(a->isTrigger || b->isTrigger)) continue;
            if (!a->overlaps(*b)) continue;
            // Matches either order, because a collider that is disabled and enabled again moves to
            // the end of the list and can swap places in the pair.
            bool known = std::any_of(m_touching.begin(), m_touching.end(), [&](const auto& p) {
                return (p.first.get() == a && p.second.get() == b) || (p.first.get() == b && p.second.get() == a);
            });
            if (!known) entered.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b)});
        }
    // Report after the scan, so receivers that move or remove objects do not disturb it.
    for (auto& [ra, rb] : entered) {
        m_touching.push_back({ra, rb});
        if (ra && rb) report(*ra, *rb);
        // Checked again because the first report may have destroyed either collider.
        if (ra && rb) report(*rb, *ra);
    }
}

}  // namespace pw
