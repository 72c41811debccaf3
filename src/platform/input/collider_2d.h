// Collider2D: a flat box or circle on a world object, in the plane of its z (x right, y up), for
// sprite-like objects seen by a camera (the care screen's items and drop zones). A pointer press
// over it gives pointer events to the object's components; two overlapping 2D colliders of which
// at least one is a trigger report onTriggerEnter2D once to each other's object when they start
// to overlap (checked every fixed step). Rotation is ignored: boxes stay axis-aligned.
#pragma once
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/ui/rect.h"

namespace pw {

enum class Shape2D { Box, Circle };

template <>
struct EnumNames<Shape2D> {
    static constexpr std::array<std::string_view, 2> names{"Box", "Circle"};
};

class Collider2D : public Component {
public:
    Shape2D shape = Shape2D::Box;
    Vec2 offset{0, 0};
    Vec2 size{1, 1};       // box, before the object's scale
    float radius = 0.5f;   // circle, scaled by the larger of the object's x and y scale
    bool isTrigger = false;

    // World-space centre and extent in the object's plane.
    Vec2 center() const;
    Vec2 halfExtents() const;  // box
    float worldRadius() const; // circle
    float planeZ() const;
    bool overlapPoint(Vec2 p) const;
    bool overlaps(const Collider2D& other) const;

    void onEnable() override;
    void onDisable() override;

    static void describe(Describe<Collider2D>& d);
};

// Tracks touching pairs and reports new ones; created with the first 2D collider.
class Collider2DService : public EngineService {
public:
    void fixedStep(float dt) override;
    void sceneUnloading() override { m_touching.clear(); }
    Subsystem subsystem() const override { return Subsystem::Physics; }
    void add(Collider2D* c) { m_all.push_back(Ref<Collider2D>(c)); }
    void remove(Collider2D* c);
    // The enabled 2D colliders on active objects.
    std::vector<Collider2D*> colliders();

private:
    std::vector<Ref<Collider2D>> m_all;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> m_touching;
};

}  // namespace pw
