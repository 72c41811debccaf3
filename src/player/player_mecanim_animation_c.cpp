#include "player/player_mecanim_animation_c.h"

#include "platform/anim/animator.h"
#include "platform/core/scene_object.h"

void PlayerMecanimAnimationC::describe(pw::Describe<PlayerMecanimAnimationC>& d) {
    d.op("PlayAnim", &PlayerMecanimAnimationC::PlayAnim);
}

void PlayerMecanimAnimationC::PlayAnim(std::string name) {
    if (auto* a = object().getInChildren<pw::Animator>()) a->play(name);
}

PW_COMPONENT(PlayerMecanimAnimationC)
