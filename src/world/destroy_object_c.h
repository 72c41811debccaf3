// DestroyObjectC: removes a carcass (or any object) `duration` seconds after it is made, with an
// optional effect. Eating pauses the countdown (DestroyEnemy(false)) and starts it again from
// zero when the meal ends (DestroyEnemy(true)); a removal already scheduled waits for the meal too.
#pragma once
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"

class DestroyObjectC : public pw::Component {
public:
    float duration = 0.0f;
    pw::Asset<pw::ObjectTemplate> DestroyEffect;
    float c_time = 0.0f;
    bool destroying = false;  // the countdown runs

    static void describe(pw::Describe<DestroyObjectC>& d);
    void start() override;
    void update() override;

    void DestroyEnemy(bool now);
    void DestroyMe();

private:
    pw::Routine RemoveAfter(float seconds);
    pw::RoutineId m_removal;
};

class DeactivateAfterTime : public pw::Component {
public:
    float DeactiveTime = 5.0f;

    static void describe(pw::Describe<DeactivateAfterTime>& d);
    void start() override;

private:
    pw::Routine Deactivate();
};

class SelfDestruct : public pw::Component {
public:
    float selfdestruct_in = 4.0f;  // 0: never

    static void describe(pw::Describe<SelfDestruct>& d);
    void start() override;
};
