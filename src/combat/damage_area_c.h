// DamageAreaC: a fixed hazard that hurts the player on entering it.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class DamageAreaC : public pw::Component {
public:
    std::int32_t damage = 50;

    static void describe(pw::Describe<DamageAreaC>& d);
    void onTriggerEnter(pw::Collider& other) override;
    void touch(pw::SceneObject& other);
};
