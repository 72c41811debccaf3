// BulletSetParentC: a swing attached to its shooter for `duration` seconds. A wall stops it
// unless it penetrates.
#pragma once
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

class BulletSetParentC : public pw::Component {
public:
    float duration = 1;
    bool penetrate = false;
    pw::Asset<pw::ObjectTemplate> hitEffect;  // taken from the carrier at start-up
    bool setRotation = false;
    pw::Vec3 rotationSetTo{0, 0, 0};  // Euler degrees

    static void describe(pw::Describe<BulletSetParentC>& d);
    void start() override;
    void onTriggerEnter(pw::Collider& other) override;
    void touch(pw::SceneObject& other);
};
