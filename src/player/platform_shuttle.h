// PlatformShuttle: moves its object to and fro between its start and `offset` from it at
// `speed`, turning about the vertical at `turnSpeed`, once per physics step: a moving platform
// for the dog to ride (the motor reads its motion from its transform).
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/math.h"

class PlatformShuttle : public pw::Component {
public:
    pw::Vec3 offset{6, 0, 0};  // the far end, from the start
    float speed = 2;           // units per second
    float turnSpeed = 0;       // degrees per second about the vertical
    float pause = 0.5f;        // seconds of rest at each end

    static void describe(pw::Describe<PlatformShuttle>& d);
    void start() override;
    void fixedUpdate() override;

private:
    pw::Vec3 m_start{0};
    float m_along = 0;   // 0 at the start .. 1 at the far end
    float m_dir = 1;
    float m_rest = 0;
};
