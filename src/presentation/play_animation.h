// playAnimation: holds a model in its standing pose by playing the state "Rex|Stand1B1" of its
// animator every frame. `anim` defaults to the object's own animator.
#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace pw {
class Animator;
}

class playAnimation : public pw::Component {
public:
    pw::Ref<pw::Animator> anim;

    static void describe(pw::Describe<playAnimation>& d);
    void start() override;
    void update() override;
};
