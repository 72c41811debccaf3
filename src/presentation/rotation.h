// Rotation: spins about the object's own axes for `time` seconds, then reverses and spins back
// as long, and so on. With `isbool` cleared the first change instead triples the speed (and
// sets `isbool`, so it reverses from then on).
//   {"type": "Rotation", "rotationSpeed": [0, 30, 0], "time": 10}
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

class Rotation : public pw::Component {
public:
    pw::Vec3 rotationSpeed{0};  // degrees per second about x, y, z
    bool isbool = true;
    float time = 10;            // seconds left of the current leg
    float temp = 0;             // length of a leg, taken from `time` at start-up

    static void describe(pw::Describe<Rotation>& d);
    void start() override;
    void update() override;
};
