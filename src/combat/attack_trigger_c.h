// AttackTriggerC: the player's fighting component. The state it shows the dog's drivers and the
// creatures (the two camera rigs the quest screens switch between, busy flags, model, animation
// mode, aiming, howl) is PlayerAttackState's; here is the hit reaction the damage carriers call.
// Waits for the attack controller: combos, skills, special attacks, howl and its routines.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/player_attack_state.h"

class AttackTriggerC : public PlayerAttackState {
public:
    static void describe(pw::Describe<AttackTriggerC>& d) {
        describeState(d);
        d.op("Flinch", &AttackTriggerC::Flinch);
    }

    // Hit by a damage carrier with flinch set. Waits for the attack controller's knock-back,
    // hurt pose and camera shake.
    void Flinch(pw::Vec3 dir) {}
};
