// Water: a flat, see-through surface centred on its object (ponds, rivers, the sea), with a
// gentle shimmer. Swimming and drinking are the game's business (tag "Swim"); this only draws.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

class Water : public Component {
public:
    Vec2 size{20, 20};                       // metres along X and Z before the object's scale
    Color color{0.22f, 0.45f, 0.72f, 0.72f};  // alpha: how much of the bottom shows through
    float waveHeight = 0.04f;                // metres of bob of the surface
    float waveSpeed = 1.0f;

    static void describe(Describe<Water>& d);
    void onEnable() override;
    void onDisable() override;
};

}  // namespace pw
