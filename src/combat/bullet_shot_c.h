// BulletShotC: a carrier's straight flight. It flies along `relativeDirection` (in its own frame)
// at `Speed`, lives `duration` seconds and ends at the first enemy it meets.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

class BulletShotC : public pw::Component {
public:
    float Speed = 20;
    pw::Vec3 relativeDirection{0, 0, 1};
    float duration = 1;
    std::string shooterTag = "Player";
    pw::Asset<pw::ObjectTemplate> hitEffect;  // taken from the carrier at start-up

    static void describe(pw::Describe<BulletShotC>& d);
    void start() override;
    void update() override;
    void onTriggerEnter(pw::Collider& other) override;
    void touch(pw::SceneObject& other);
};
