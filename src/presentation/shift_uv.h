// ShiftUV: offsets the texture coordinates of its object's mesh once, when it is created, so
// copies of one object do not look identical. Each offset is either drawn at random in [0, 1]
// (from the seeded random source) or the configured value.
//
//   {"type": "ShiftUV", "random_U": true, "random_V": false, "V_Offset": 0.5}
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class ShiftUV : public pw::Component {
public:
    bool random_U = false;
    bool random_V = false;
    float U_Offset = 0;
    float V_Offset = 0;

    static void describe(pw::Describe<ShiftUV>& d);
    void awake() override;
};
