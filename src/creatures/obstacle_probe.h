// ObstacleProbe: a short ray straight ahead of a creature at every fixed step; what it hits is
// passed by name to the creature's "checkHit" (the prey turns from rocks and trees).
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class ObstacleProbe : public pw::Component {
public:
    float reach = 1.5f;   // length of the ray, units
    float height = 0.3f;  // above the creature's position

    static void describe(pw::Describe<ObstacleProbe>& d);

    void fixedUpdate() override;
};
