// HealthBar1: the floating bar over a creature. At start-up it also gives the creature a random
// level, which raises its health and attack.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class StatusC;

class HealthBar1 : public pw::Component {
public:
    pw::Ref<pw::SceneObject> LevelText;      // label
    pw::Ref<pw::SceneObject> _healthSlider;  // filled image
    std::int32_t _currentHealth = 0;
    float _maxHealth = 0;
    std::int32_t MaxLevel = 1;  // levels are drawn from 1 up to MaxLevel - 1
    std::int32_t level = 0;

    static void describe(pw::Describe<HealthBar1>& d);
    void start() override;
    void update() override;

    // Fill shown by the bar (0 without an image).
    float fill() const;

private:
    StatusC* creature() const;
};
