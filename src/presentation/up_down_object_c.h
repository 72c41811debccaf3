// UpDownObjectC: moves the object back and forth along its own axes: for `duration` seconds at
// (moveX, moveY, moveZ) units per second, then as long back, and so on. The offset follows the
// phase of that triangle wave in game time, so however long it runs it never drifts from its
// path. `wait` reads the seconds into the current leg.
//   {"type": "UpDownObjectC", "moveY": 0.5, "duration": 1}
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class UpDownObjectC : public pw::Component {
public:
    float moveX = 0;
    float moveY = 5;
    float moveZ = 0;
    float wait = 0;
    float duration = 1;

    static void describe(pw::Describe<UpDownObjectC>& d);
    void update() override;

    // Seconds along the path at `elapsed` seconds of motion: 0 .. duration and back to 0.
    static double travelAt(double elapsed, double duration);

private:
    double m_elapsed = 0;  // game seconds of motion
    double m_travel = 0;   // seconds along the path already applied
};
