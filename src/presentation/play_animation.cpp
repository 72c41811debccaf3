/*
 * Fills an unset animator reference at start, then asks that animator for one fixed state on every
 * update; without an animator it does nothing.
 */
#include "presentation/play_animation.h"

#include "platform/anim/animator.h"
#include "platform/core/reflect_json.h"

void playAnimation::describe(pw::Describe<playAnimation>& d) { d.field("anim", &playAnimation::anim); }

void playAnimation::start() {
    if (!anim)
        if (pw::Animator* a = get<pw::Animator>()) anim = pw::Ref<pw::Animator>(a);
}

void playAnimation::update() {
    if (pw::Animator* a = anim.get()) a->play("Rex|Stand1B1");
}

PW_COMPONENT(playAnimation)
