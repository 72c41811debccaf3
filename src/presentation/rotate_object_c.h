// RotateObjectC: a steady spin about the object's own axes, in degrees per second of game time.
//   {"type": "RotateObjectC", "rotateY": 90}
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class RotateObjectC : public pw::Component {
public:
    float rotateX = 0;
    float rotateY = 5;
    float rotateZ = 0;

    static void describe(pw::Describe<RotateObjectC>& d);
    void update() override;
};
