// SnakeControlScript: drives a snake's state machine from the input axes and buttons at every
// fixed step. It moves nothing: the snake's motion comes from its animations.
#pragma once
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/physics/capsule_collider.h"

class SnakeControlScript : public pw::Component {
public:
    // The state machine's hash of "Base Layer.Idle".
    static inline const int idleState = pw::Animator::stringToHash("Base Layer.Idle");

    float animSpeed = 1;     // playback speed of the state machine
    float lookSmoother = 3;  // not read
    pw::Ref<pw::Animator> anim;
    pw::AnimatorStateInfo currentBaseState;  // base layer state, refreshed every step
    pw::Ref<pw::CapsuleCollider> col;

    static void describe(pw::Describe<SnakeControlScript>& d);

    void start() override;
    void fixedUpdate() override;
};
