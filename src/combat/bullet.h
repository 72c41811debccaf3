// Bullet: a simple test projectile. It creeps forward for 10 seconds and takes out the first
// object named "Cube" it meets, with itself.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class Bullet : public pw::Component {
public:
    void start() override;
    void update() override;
    void onTriggerEnter(pw::Collider& other) override;
    void touch(pw::SceneObject& other);
};
