// ObstacleProbe: a short ray straight ahead of a creature; what it hits is passed by name to the
// creature's "checkHit" (the prey turns from rocks and trees). The ray is cast every other fixed
// step, half of the probes on each, and reaches on by the distance the creature covered over the
// last two steps, so an obstacle is still seen no later than by a ray every step.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/math.h"

class ObstacleProbe : public pw::Component {
public:
    float reach = 1.5f;   // length of the ray, units
    float height = 0.3f;  // above the creature's position

    static void describe(pw::Describe<ObstacleProbe>& d);

    void start() override;
    void fixedUpdate() override;

private:
    static constexpr int kEvery = 2;  // fixed steps from one ray to the next
    int m_wait = 0;                   // steps left until the next ray
    bool m_hasLast = false;
    pw::Vec3 m_last{0};  // where the last ray was cast from
};
